#pragma once
// The mapping between the output layout (logical units) and the one X11
// coordinate space (pixels), one region per output, and the private
// xdg-output manager through which only Xwayland learns the outputs in X
// coordinates.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wayland-server-core.h>

extern "C" {
#include <wlr/util/box.h>
}

struct wlr_output;
struct wlr_output_layout;

namespace halvoren {

// One output's place in both coordinate spaces. Rounding is to the nearest
// integer, halves away from zero.
struct XwaylandRegion {
    wlr_box layoutBox{};
    wlr_box xBox{};
    double scale = 1.0;

    int toX(int lx) const;
    int toY(int ly) const;
    int toLayoutX(int x) const;
    int toLayoutY(int y) const;
    int toXWidth(int width) const;
    int toXHeight(int height) const;
    int toLayoutWidth(int width) const;
    int toLayoutHeight(int height) const;

    // Both boxes equal and the scales compare equal (never for NaN).
    bool operator==(const XwaylandRegion& other) const;
};

class XwaylandOutputs {
public:
    XwaylandOutputs(wl_display* display, wlr_output_layout* layout, bool nativeResolution);
    ~XwaylandOutputs();
    XwaylandOutputs(const XwaylandOutputs&) = delete;
    XwaylandOutputs& operator=(const XwaylandOutputs&) = delete;

    // Whether a client sees a "zxdg_output_manager_v1" global: Xwayland sees
    // only this private one, every other client only the ordinary one.
    bool advertise(const wl_client* client, const wl_global* global, const wl_client* xwaylandClient) const;

    // Recomputes the regions from the output layout and updates the bound
    // xdg-output objects; true when anything changed.
    bool update();

    // The output's region; without one, the region whose layout box is
    // nearest to the layout point; the default region without outputs.
    XwaylandRegion region(const wlr_output* output, int lx, int ly) const;
    // The region whose X box is nearest to the X point.
    XwaylandRegion regionAtX(int x, int y) const;
    // The output's X box; empty without a region.
    wlr_box xBox(const wlr_output* output) const;
    // The connector name of the first output matching the configured name;
    // nothing for an empty name, an empty string when none matches.
    std::optional<std::string> primaryOutput(std::string_view name) const;
    // The largest output scale in native-resolution mode, else 1.0.
    double x11Scale() const { return x11Scale_; }

    struct Entry;

private:
    struct Placed {
        wlr_output* output = nullptr;
        XwaylandRegion region;
    };

    static void onBind(wl_client* client, void* data, uint32_t version, uint32_t id);
    static void handleGetXdgOutput(wl_client* client, wl_resource* manager, uint32_t id, wl_resource* output);
    static void onResourceDestroy(wl_resource* resource);
    static void onManagerDestroy(wl_resource* resource);
    XwaylandRegion nearest(wlr_box XwaylandRegion::* box, int x, int y) const;
    void send(Entry& entry, bool initial);
    void forget(Entry* entry);

    wlr_output_layout* layout_;
    wl_global* global_ = nullptr;
    bool nativeResolution_;
    double x11Scale_ = 1.0;
    XwaylandRegion default_;
    std::vector<Placed> regions_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<wl_resource*> managers_;
};

} // namespace halvoren
