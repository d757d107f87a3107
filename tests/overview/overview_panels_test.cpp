// Panels and overlays above the open overview keep the pointer: an in-tree
// layer client that reports what its pointer gets, and waybar, with an
// in-process mouse on the headless server.

#include "overview_fixture.hpp"

#include <algorithm>
#include <sstream>
#include <string>

#include <linux/input-event-codes.h>

#include "view/layer_surface.hpp"

using namespace halvoren;
using halvoren::test::OverviewTest;
using halvoren::test::TestTouchpad;

namespace {

// Each test maps a bar at the top edge, opens the overview, moves the pointer from the middle of
// the output onto the bar and clicks. What the bar received is read back from a log file its
// client writes. The length of that log, taken just before the pointer moves onto the bar, is
// where the searches start, so earlier events can't satisfy them. Every wait goes through the
// compositor's dispatching, with the condition checked again as the client's output arrives.
class OverviewPanels : public OverviewTest {
protected:
    // The only client's layer surface is mapped.
    bool layerMapped() {
        for (const auto& layer : server().layerSurfaces)
            if (layer->mapped) return true;
        return false;
    }
    // The file is read afresh on each check because the client is still writing it. An offset at
    // or past the end finds nothing, so the wait goes on until the file grows or the limit passes.
    bool logged(const std::string& path, size_t from, const std::string& text) {
        return compositor->dispatchUntil([&] { return test::readFile(path).find(text, from) != std::string::npos; },
                                         10000);
    }
};

TEST_F(OverviewPanels, APanelOrOverlayAboveTheOverviewGetsMotionAndClicks) {
    ASSERT_NE(open("term"), nullptr);
    TestTouchpad mouse(server(), "test mouse");
    const wlr_box out = output().layoutBox();
    struct Case {
        const char* nameSpace;
        const char* layer;
    };
    for (const Case& c : {Case{"top-panel", "2"}, Case{"overlay-panel", "3"}}) {
        SCOPED_TRACE(c.nameSpace);
        // A 40 px bar along the top edge of the output.
        const std::string log = compositor->dir().file(std::string(c.nameSpace) + ".out");
        const pid_t panel =
            compositor->spawn({LAYER_CLIENT, c.nameSpace, c.layer, "13", "40", "0", "40", "00ff00", "0"}, log);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return layerMapped(); }));
        // Starting away from the bar makes the later move a crossing, which is what produces an
        // enter event after the noted offset.
        pointAt(mouse, out.x + out.width / 2.0, out.y + out.height / 2.0);
        ASSERT_TRUE(act({"overview-open"}));
        ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().isOpen(); }));
        const size_t from = test::readFile(log).size();
        pointAt(mouse, out.x + out.width / 2.0, out.y + 20);
        // Enter carries its own position, so a motion event needs a further move within the bar.
        mouse.move(3, 1);
        EXPECT_TRUE(logged(log, from, "pointer enter")) << test::readFile(log);
        EXPECT_TRUE(logged(log, from, "pointer motion")) << test::readFile(log);
        mouse.button(BTN_LEFT, true);
        mouse.button(BTN_LEFT, false);
        // 272 is BTN_LEFT, with 1 for pressed and 0 for released. Matching both lines as one
        // string also requires that nothing is logged between them.
        EXPECT_TRUE(logged(log, from, "pointer button 272 1\npointer button 272 0")) << test::readFile(log);
        EXPECT_TRUE(overview().isOpen()) << "the click was the panel's, not the overview's";
        // Back over the overview the panel lets the pointer go.
        pointAt(mouse, out.x + out.width / 2.0, out.y + out.height / 2.0);
        EXPECT_TRUE(logged(log, from, "pointer leave")) << test::readFile(log);
        ASSERT_TRUE(act({"overview-close"}));
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
        compositor->stop(panel);
        // layerMapped() accepts any mapped layer, so a panel left over from this pass would end
        // the next pass's wait before its own panel is up.
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !layerMapped(); }));
    }
}

TEST_F(OverviewPanels, WaybarAboveTheOverviewGetsThePointer) {
    for (const char* program : {"waybar", "dbus-run-session"})
        if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
    ASSERT_NE(open("term"), nullptr);
    compositor->dir().write("waybar.json", R"({"layer":"top","position":"top","height":30,"modules-left":["clock"]})");
    compositor->dir().write("waybar.css", "window#waybar { background: #0000ff; }");
    // The protocol log on standard error shows the events waybar receives.
    const std::string log = compositor->dir().file("waybar.log");
    // The arguments after the script become $0, $1 and $2, so the quoted paths reach waybar whole
    // even with spaces in them.
    compositor->spawn({"sh", "-c", "WAYLAND_DEBUG=client exec dbus-run-session waybar -c \"$0\" -s \"$1\" 2>\"$2\"",
                       compositor->dir().file("waybar.json"), compositor->dir().file("waybar.css"), log});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return layerMapped(); }));
    TestTouchpad mouse(server(), "test mouse");
    const wlr_box out = output().layoutBox();
    pointAt(mouse, out.x + out.width / 2.0, out.y + out.height / 2.0);
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().isOpen() && !overview().hasActiveAnimations(); }));
    const size_t from = test::readFile(log).size();
    // 15 is half of the bar's configured height of 30.
    pointAt(mouse, out.x + out.width / 2.0, out.y + 15);
    mouse.move(2, 0);
    mouse.button(BTN_LEFT, true);
    mouse.button(BTN_LEFT, false);
    // Requests the client sends are logged with "->", events it receives without. A line holding
    // "wl_pointer#21.motion(" counts as motion, while "-> wl_pointer#21.set_cursor(" never counts.
    auto received = [&](const std::string& event) {
        return compositor->dispatchUntil(
            [&] {
                // substr throws when its start lies past the end, hence the clamp to the file's
                // size.
                std::istringstream lines(test::readFile(log).substr(std::min(from, test::readFile(log).size())));
                for (std::string line; std::getline(lines, line);)
                    if (line.find("wl_pointer#") != std::string::npos &&
                        line.find("." + event + "(") != std::string::npos && line.find("->") == std::string::npos)
                        return true;
                return false;
            },
            10000);
    };
    EXPECT_TRUE(received("enter"));
    EXPECT_TRUE(received("motion"));
    EXPECT_TRUE(received("button"));
    EXPECT_TRUE(overview().isOpen());
}

} // namespace
