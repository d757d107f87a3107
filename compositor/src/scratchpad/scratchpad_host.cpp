// The server's side of the scratchpads: what the manager may ask of it.

#include <memory>

#include "server/scene.hpp"

#include "effects/effect_registry.hpp"
#include "input/cursor.hpp"
#include "overview/overview.hpp"
#include "scratchpad/scratchpad_host.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"

namespace halvoren {
namespace {

class ServerScratchpadHost final : public ScratchpadHost {
public:
    explicit ServerScratchpadHost(Server& server) : server_(server) {}

    Output* enabledOutputNamed(std::string_view name) const override {
        return name.empty() ? nullptr : server_.outputFromName(name);
    }
    Workspace* displacedDestination(const std::shared_ptr<const DisplacedWorkspace>& record,
                                    Output* preferred) override {
        return server_.displacedWorkspaceDestination(record, preferred, nullptr);
    }
    void scheduleDisplacedRestore() override { server_.scheduleDisplacedViewRestore(); }
    void focusWindow(View* view, FocusReason reason) override {
        if (server_.focusManager) server_.focusManager->focusView(view, reason);
    }
    void refocusOutput(Output* output) override {
        if (server_.focusManager) server_.focusManager->refocus(output);
    }
    void refocusAnywhere() override {
        if (server_.focusManager) server_.focusManager->refocus();
    }
    void clearKeyboardFocus() override {
        if (server_.focusManager) server_.focusManager->clearKeyboardFocus();
    }
    bool exclusiveKeyboardLayer() const override {
        return server_.focusManager && server_.focusManager->exclusiveKeyboardLayer();
    }
    bool sessionLocked() const override { return server_.locked; }
    void spawnCommand(const char* command, const char* label) override { server_.spawn(command, label, true); }
    void scheduleWindowsEvent() override { server_.scheduleIpcWindowsEvent(); }
    bool draggingWindow(const View* view) const override {
        return view && server_.cursor && server_.cursor->grabbedView() == view;
    }
    void endPointerDrag() override {
        if (server_.cursor) server_.cursor->resetMode();
    }
    bool carryingWindow(const View* view) const override {
        return server_.cursor && server_.cursor->isDraggingView(view);
    }
    bool overviewActive() const override { return server_.overview && server_.overview->isOpen(); }
    void bindBackdropEffect(wlr_scene_node* node, const AnimatedValue& progress) override {
        if (server_.effectRegistry && node)
            server_.effectRegistry->bindAnimationEffect(node, AnimationEvent::Scratchpad, progress, 0.0f);
    }
    void registerAnimated(Animatable* animatable) override { server_.registerAnimatable(animatable); }
    void unregisterAnimated(Animatable* animatable) override { server_.unregisterAnimatable(animatable); }

private:
    Server& server_;
};

} // namespace

void Server::createScratchpads() {
    scratchpadHost = std::make_unique<ServerScratchpadHost>(*this);
    scratchpads = std::make_unique<ScratchpadManager>(*scratchpadHost, scratchpadTree);
}

void Server::destroyScratchpads() {
    scratchpads.reset();
    scratchpadHost.reset();
}

} // namespace halvoren
