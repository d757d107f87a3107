#pragma once
// The fixture of the overview tests: a headless compositor with the default
// bindings, real terminals, grim screenshots and in-process pointers.

#include <gtest/gtest.h>

#include <cmath>

#include <linux/input-event-codes.h>

#include "live_compositor.hpp"
#include "ppm_image.hpp"
#include "server/scene.hpp"
#include "touch_tablet_devices.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
}

#include "config/config_store.hpp"
#include "keybinds/default_keybinds.hpp"
#include "input/cursor.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren::test {

inline constexpr uint32_t kFootBackground = 0x242424;

class OverviewTest : public ::testing::Test {
protected:
    void SetUp() override { start(LayoutMode::Scrolling); }

    // `prepare` may load a configuration first; the layout and the default
    // bindings are set over it.
    void start(LayoutMode mode, const std::function<void()>& prepare = {}) {
        for (const char* program : {"foot", "wtype", "grim"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        compositor = std::make_unique<LiveCompositor>([mode, prepare] {
            if (prepare) prepare();
            Config& cfg = configStore().config;
            cfg.layout.mode = mode;
            cfg.keybinds = defaultKeybinds();
        });
    }

    View* open(const std::string& appId) {
        return compositor->openFocused({"foot", "-a", appId, "-o", "main.initial-window-size-pixels=500x400"});
    }

    Server& server() { return compositor->server(); }
    Overview& overview() { return *server().overview; }
    Output& output() { return *server().outputs.front(); }
    WorkspaceGroup& group() { return *output().workspaceGroup; }

    bool act(const std::vector<std::string>& words) { return compositor->msg(words).status == 0; }

    // wtype's keyboard may lose its very first key: a throwaway Shift comes first.
    int type(const std::vector<std::string>& keys) {
        std::vector<std::string> argv{"wtype", "-s", "600", "-k", "Shift_L", "-s", "200"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        return compositor->run(argv).status;
    }

    Overview::Card* cardOf(const View* view) { return overview().findCard(view); }

    // A screenshot that `ready` accepts, retried while frames are pending.
    bool grim(test::Image& image, const std::function<bool(const test::Image&)>& ready) {
        const std::string shot = compositor->dir().file("shot.ppm");
        return compositor->dispatchUntil([&] {
            if (compositor->run({"grim", "-t", "ppm", shot}).status != 0) return false;
            image = test::readPpm(shot);
            return image.width > 0 && ready(image);
        });
    }

    // The pointer at a point of the layout, moved there by a device.
    void pointAt(TestTouchpad& mouse, double x, double y) {
        wlr_cursor* cursor = server().cursor->wlrCursor;
        wlr_cursor_warp_closest(cursor, nullptr, x - 1, y);
        mouse.move(1, 0);
    }

    // The middle of the gap after a workspace's preview on the first output,
    // where a dropped card makes a new workspace.
    std::pair<double, double> gapAfterPreview(size_t index) {
        Overview::OutputState* state = overview().stateFor(&output());
        Overview::PreviewMetrics metrics;
        if (!state || !overview().previewMetrics(*state, overview().zoom(), metrics)) return {0.0, 0.0};
        const wlr_box shown = Overview::previewBox(metrics, state->rowAnimation.current, index);
        if (metrics.axis == 1) return {shown.x + shown.width + metrics.gap / 2.0, shown.y + shown.height / 2.0};
        return {shown.x + shown.width / 2.0, shown.y + shown.height + metrics.gap / 2.0};
    }

    // Presses the left button on the middle of a window's card and carries
    // the pointer to a point in ten steps: the card is dragged there.
    void dragCardTo(TestTouchpad& mouse, const View* view, double x, double y) {
        const Overview::Card* card = cardOf(view);
        if (!card) return;
        pointAt(mouse, card->box.x + card->box.width / 2.0, card->box.y + card->box.height / 2.0);
        mouse.button(BTN_LEFT, true);
        const double sx = server().cursor->wlrCursor->x, sy = server().cursor->wlrCursor->y;
        for (int i = 1; i <= 10; ++i) mouse.move((x - sx) / 10, (y - sy) / 10);
    }

    // One pointer frame of scrolling: a wheel turned by notches (`dx`, `dy`
    // in notches) or fingers on a touchpad (in touchpad units; `lift` sends
    // the zero deltas of fingers leaving).
    void scroll(TestTouchpad& device, wl_pointer_axis_source source, double dx, double dy, bool lift = false) {
        const bool wheel = source == WL_POINTER_AXIS_SOURCE_WHEEL;
        device.wait(8);
        for (const auto& [orientation, value] :
             {std::pair{WL_POINTER_AXIS_HORIZONTAL_SCROLL, dx}, std::pair{WL_POINTER_AXIS_VERTICAL_SCROLL, dy}}) {
            if (value == 0.0 && !lift) continue;
            wlr_pointer_axis_event event{};
            event.pointer = &device.pointer;
            event.time_msec = device.time();
            event.source = source;
            event.orientation = orientation;
            event.relative_direction = WL_POINTER_AXIS_RELATIVE_DIRECTION_IDENTICAL;
            event.delta = wheel ? 15.0 * value : value;
            event.delta_discrete = wheel ? int32_t(120 * value) : 0;
            wl_signal_emit_mutable(&device.pointer.events.axis, &event);
        }
        wl_signal_emit_mutable(&device.pointer.events.frame, nullptr);
    }

    std::unique_ptr<LiveCompositor> compositor;
};

} // namespace halvoren::test
