#pragma once
// The compositor with an in-process mouse and keyboard and windows of the
// in-tree grab client: what the tests of moves, resizes and drops share.

#include <linux/input-event-codes.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "pointer_fixture.hpp"
#include "test_devices.hpp"

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_seat.h>
}

#include "input/seat.hpp"
#include "output/output.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren::test {

inline constexpr const char* kBaseConfig =
    "[general]\nmod_key = \"super\"\n\n[colors]\ninsert_hint = \"#ff0000ff\"\n\n";

class GrabLive : public PointerLive {
protected:
    void startWith(const std::string& layoutMode, const std::string& extra = {}) {
        start(std::string(kBaseConfig) + "[layout]\nmode = \"" + layoutMode + "\"\n" + extra);
        keyboard = std::make_unique<TestKeyboard>(compositor->server(), "test keyboard");
    }
    void TearDown() override {
        keyboard.reset();
        PointerLive::TearDown();
    }

    // A window of the in-tree grab client; `mode` "move" or "resize".
    View* open(const std::string& appId, const std::string& mode = "move", uint32_t edges = 0,
               const std::string& limits = "1 1 0 0") {
        std::vector<std::string> argv{GRAB_CLIENT, appId, mode, std::to_string(edges)};
        for (size_t at = 0, next; at < limits.size(); at = next + 1) {
            next = limits.find(' ', at);
            if (next == std::string::npos) next = limits.size();
            argv.push_back(limits.substr(at, next - at));
        }
        pid_t pid = 0;
        View* view = compositor->openFocused(argv, &pid);
        pids[appId] = pid;
        if (view) compositor->dispatchUntil([&] { return view->geometryBox().width > 0; });
        return view;
    }

    // A foot terminal with this app_id, mapped and focused.
    View* openFoot(const std::string& appId) {
        pid_t pid = 0;
        View* view = compositor->openFocused({"foot", "-a", appId}, &pid);
        pids[appId] = pid;
        if (view) compositor->dispatchUntil([&] { return view->geometryBox().width > 0; });
        settle();
        return view;
    }

    void holdModifier(bool held) { keyboard->key(KEY_LEFTMETA, held); }
    // Motion in small steps, as a hand moves a mouse.
    void drag(double dx, double dy, int steps = 10) {
        for (int i = 0; i < steps; ++i) mouse->move(dx / steps, dy / steps);
        compositor->dispatch(20);
    }
    void pointAt(double x, double y) {
        cursor().warpTo(x, y);
        compositor->dispatch(20);
    }
    void pointInto(const View* view, double fx = 0.5, double fy = 0.5) {
        const wlr_box box = view->targetBox();
        pointAt(box.x + box.width * fx, box.y + box.height * fy);
    }
    // A scrolling strip of two columns, "first" and "second".
    std::pair<View*, View*> openStrip() {
        startWith("scrolling");
        View* first = open("first");
        View* second = open("second");
        settle();
        return {first, second};
    }
    // The in-tree grab client's tab window and the tab it tears off and
    // carries in its own drag once the left button goes down over the tab
    // window; its report goes to `out`.
    std::pair<View*, View*> openCarriedTab(const std::string& out) {
        compositor->spawn({GRAB_CLIENT, "tabs", "carry", "0", "1", "1", "0", "0"}, out);
        View* source = nullptr;
        View* torn = nullptr;
        compositor->dispatchUntil([&] {
            source = compositor->mappedView("tabs");
            torn = compositor->mappedView("tabs-torn");
            return source && torn;
        });
        settle();
        return {source, torn};
    }
    // The grab client's "dnd-source", which starts a drag of text at the
    // press, and its "dnd-target" in `targetMode` ("drop" or "late"), both
    // mapped, their reports going to `sent` and `received`; nulls when they
    // did not map.
    std::pair<View*, View*> openDragPair(const std::string& targetMode, const std::string& sent,
                                         const std::string& received) {
        compositor->spawn({GRAB_CLIENT, "dnd-source", "drag", "0", "1", "1", "0", "0"}, sent);
        compositor->spawn({GRAB_CLIENT, "dnd-target", targetMode, "0", "1", "1", "0", "0"}, received);
        View* source = nullptr;
        View* target = nullptr;
        const bool mapped = compositor->dispatchUntil([&] {
            source = compositor->mappedView("dnd-source");
            target = compositor->mappedView("dnd-target");
            return source && target && source->geometryBox().width > 0 && target->geometryBox().width > 0;
        });
        if (!mapped || !settle()) return {nullptr, nullptr};
        return {source, target};
    }
    // In a scrolling layout, the grab client's drag dropped from its source
    // on its target in `targetMode`, with the reports in `dropSent` and
    // `dropReceived`; false when the windows did not map or no drag began.
    bool dropBetweenClients(const std::string& targetMode) {
        startWith("scrolling");
        dropSent = dir.file("source.out");
        dropReceived = dir.file("target.out");
        std::tie(dropSource, dropTarget) = openDragPair(targetMode, dropSent, dropReceived);
        return dropSource && dragOnto(dropSource, dropTarget);
    }
    // Whether a client's report comes to hold the text.
    bool reportSays(const std::string& path, const std::string& text) {
        return compositor->dispatchUntil([&] { return readFile(path).find(text) != std::string::npos; }, 10000);
    }
    // The left button down over the source, the drag it starts carried to
    // the target's middle and let go; false when no drag began.
    bool dragOnto(const View* source, const View* target) {
        pointInto(source);
        mouse->button(BTN_LEFT, true);
        if (!compositor->dispatchUntil([&] { return compositor->server().seat->wlrSeat->drag != nullptr; }, 10000))
            return false;
        const wlr_box box = target->targetBox();
        dragTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
        mouse->button(BTN_LEFT, false);
        return true;
    }
    // Main modifier and left button down over the window.
    void pickUp(const View* view, double fx = 0.5, double fy = 0.5) {
        pointInto(view, fx, fy);
        holdModifier(true);
        mouse->button(BTN_LEFT, true);
    }
    void drop(uint32_t button = BTN_LEFT) {
        mouse->button(button, false);
        holdModifier(false);
    }
    // Drags the picked-up window to a layout point.
    void dragTo(double x, double y) { drag(x - cursor().wlrCursor->x, y - cursor().wlrCursor->y); }
    Workspace& workspace() { return *compositor->server().outputs.front()->workspaceGroup->active; }
    // Until the shown workspace is arranged and nothing of it moves.
    bool settle() { return compositor->settle(workspace()); }
    bool settled(const View* view, int width, int height) {
        return compositor->dispatchUntil(
            [&] {
                const wlr_box box = view->geometryBox();
                return box.width == width && box.height == height;
            },
            10000);
    }

    std::unique_ptr<TestKeyboard> keyboard;
    // The windows and reports of dropBetweenClients.
    View* dropSource = nullptr;
    View* dropTarget = nullptr;
    std::string dropSent, dropReceived;
    std::map<std::string, pid_t> pids;
};

} // namespace halvoren::test
