// The colour-management server's view of the compositor, and the colour
// queries the rest of the compositor asks the server.

#include <optional>
#include <stdexcept>

#include "color/color_host.hpp"
#include "color/color_manager.hpp"
#include "output/output.hpp"
#include "server/scene.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

extern "C" {
#include <wlr/render/wlr_renderer.h>
#include <wlr/types/wlr_compositor.h>
}

namespace halvoren {
namespace {

// The window whose root surface is this surface's root, mapped or not.
View* anyWindowOf(wlr_surface* surface) {
    return surface ? View::fromSurface(wlr_surface_get_root_surface(surface)) : nullptr;
}

// The mapped window whose root surface is this surface's root.
View* windowOf(wlr_surface* surface) {
    View* view = anyWindowOf(surface);
    return view && view->mapped ? view : nullptr;
}

class ServerColorHost final : public ColorHost {
public:
    explicit ServerColorHost(Server& server) : server_(server) {}

    wl_display* colorDisplay() override { return server_.display; }
    wlr_renderer* colorRenderer() override { return server_.renderer; }
    wlr_scene* colorMainScene() override { return server_.scene; }
    bool colorStopping() const override { return server_.stopping; }

    std::optional<OutputColorState> outputColorState(wlr_output* output) override {
        const Output* managed = server_.outputFromWlr(output);
        if (!managed) return std::nullopt;
        return OutputColorState{managed->sdrWhite(), managed->automaticHdrAvailable()};
    }

    // A window that has not mapped yet is on no output: it is described for
    // the output it will open on (where the first configure sized it), not
    // for the output under the centre of a box not yet placed.
    wlr_output* windowOutput(wlr_surface* surface) override {
        View* view = anyWindowOf(surface);
        Output* output = !view ? nullptr : view->mapped ? view->currentOutput() : view->openingOutput();
        return output ? output->wlrOutput : nullptr;
    }

    void updateWindowHdr(wlr_surface* surface) override {
        View* view = windowOf(surface);
        if (Output* output = view ? view->currentOutput() : nullptr) output->updateHdr();
    }

    wlr_output* preferredColorOutput() override { return server_.preferredOutput(); }

private:
    Server& server_;
};

struct HdrSearch {
    const ColorManager* manager;
    wlr_surface* found;
};

void findHdrSurface(wlr_surface* surface, int, int, void* data) {
    auto* search = static_cast<HdrSearch*>(data);
    if (!search->found && search->manager->surfaceRequiresHdrOutput(surface)) search->found = surface;
}

} // namespace

void Server::createColorManager() {
    if (!renderer->features.input_color_transform) return;
    colorHost = std::make_unique<ServerColorHost>(*this);
    colorManager = std::make_unique<ColorManager>(*colorHost);
    if (!colorManager->valid()) throw std::runtime_error("failed to create color-management manager");
}

const ColorDescription* Server::surfaceImageDescription(wlr_surface* surface) const {
    return colorManager && surface ? colorManager->surfaceDescription(surface) : nullptr;
}

const ColorDescription* Server::surfaceTreeHdrDescription(wlr_surface* surface) const {
    if (!colorManager || !surface) return nullptr;
    HdrSearch search{colorManager.get(), nullptr};
    wlr_surface_for_each_surface(surface, findHdrSurface, &search);
    return search.found ? colorManager->surfaceDescription(search.found) : nullptr;
}

void Server::updateColorPreferences() {
    if (colorManager) colorManager->updatePreferredDescriptions();
}

} // namespace halvoren
