// The overview on the headless server with real terminals: the actions and
// Mod+o open it, the control channel reports it, grim sees the strip and the
// cards where the preview geometry puts them, letters, arrows and Return
// choose a window, the pointer clicks and drags cards, windows that come and
// go while it is open follow, and a four-finger swipe toggles it.

#include "overview_fixture.hpp"

#include <linux/input-event-codes.h>

#include <nlohmann/json.hpp>

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output_layout.h>
}

#include "input/cursor.hpp"
#include "input/gestures.hpp"
#include "view/focus_manager.hpp"
#include "view/surface_effects.hpp"
#include "server/close_snapshot.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;
using halvoren::test::OverviewTest;
using halvoren::test::TestTouchpad;

namespace {

using halvoren::test::kFootBackground;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

TEST_F(OverviewTest, TheActionsOpenAndCloseItAndTheEventReportsEachChange) {
    ASSERT_TRUE(open("ov-a"));
    const std::string events = compositor->dir().file("events");
    const pid_t subscriber =
        compositor->spawn({"sh", "-c", std::string(BRIVELWC_BIN) + " subscribe overview > " + events});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !lines(test::readFile(events)).empty(); }));
    auto opens = [&] {
        std::vector<bool> values;
        for (const std::string& line : lines(test::readFile(events))) {
            const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
            if (event.is_object() && event["event"] == "overview") values.push_back(event["data"]["open"]);
        }
        return values;
    };
    EXPECT_EQ(opens(), std::vector<bool>{false});

    ASSERT_TRUE(act({"overview-open"}));
    EXPECT_TRUE(overview().isOpen());
    EXPECT_FALSE(server().workspaceTree->node.enabled);
    EXPECT_TRUE(server().overviewTree->node.enabled);
    // Opening an open overview changes nothing and reports nothing new.
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_TRUE(act({"overview-toggle"}));
    EXPECT_FALSE(overview().isOpen());
    EXPECT_TRUE(server().workspaceTree->node.enabled);
    ASSERT_TRUE(act({"overview-toggle"}));
    ASSERT_TRUE(act({"overview-close"}));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return opens().size() == 5; })) << test::readFile(events);
    EXPECT_EQ(opens(), (std::vector<bool>{false, true, false, true, false}));
    compositor->stop(subscriber);
}

TEST_F(OverviewTest, ModOOpensItAndEscapeClosesIt) {
    View* a = open("ov-a");
    ASSERT_TRUE(a);
    ASSERT_EQ(compositor->run({"wtype", "-s", "1500", "-M", "logo", "-k", "o", "-m", "logo"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().isOpen(); }));
    // The overview holds the keyboard: the terminal has no focus while it is open.
    EXPECT_EQ(server().seatFocusedSurface(), nullptr);
    ASSERT_EQ(type({"-k", "Escape"}), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return server().seatFocusedSurface() == a->rootSurface(); }));
}

TEST_F(OverviewTest, TheStripAndTheCardsLieWhereThePreviewGeometryPutsThem) {
    View* a = open("ov-a");
    View* b = open("ov-b");
    ASSERT_TRUE(a && b);
    compositor->dispatch(200);
    ASSERT_TRUE(act({"overview-open"}));
    const wlr_box out = output().layoutBox();
    const double zoom = Overview::settledZoomValue();
    ASSERT_EQ(zoom, 0.5);
    const int pw = int(std::lround(out.width * zoom)), ph = int(std::lround(out.height * zoom));
    const int px = int(std::lround((out.width - pw) * 0.5 + out.x));
    const int py = int(std::lround((out.height - ph) * 0.5 + out.y));
    const bool horizontal = group().workspaceAxis() == 1;
    const int gap = int(std::lround(zoom * (horizontal ? out.width : out.height) * 0.1));

    for (View* view : {a, b}) {
        Overview::Card* card = cardOf(view);
        ASSERT_NE(card, nullptr);
        const wlr_box expected{px + int(std::lround((view->presentedBox.x - out.x) * zoom)),
                               py + int(std::lround((view->presentedBox.y - out.y) * zoom)),
                               int(std::lround(view->presentedBox.width * zoom)),
                               int(std::lround(view->presentedBox.height * zoom))};
        EXPECT_EQ(card->box.x, expected.x);
        EXPECT_EQ(card->box.y, expected.y);
        EXPECT_EQ(card->box.width, expected.width);
        EXPECT_EQ(card->box.height, expected.height);
    }
    // The next workspace's preview starts one pitch further along the strip.
    const Overview::PreviewMetrics metrics{out, out, zoom, horizontal ? 1 : 0, pw, ph, px, py, gap};
    const wlr_box next = Overview::previewBox(metrics, double(group().active->index), group().active->index + 1);
    EXPECT_EQ(horizontal ? next.x : next.y, (horizontal ? px + pw : py + ph) + gap);

    // The screen: the terminals shrunk into their cards, the tinted desktop around them.
    const Overview::Card* card = cardOf(a);
    const int cx = card->box.x + card->box.width / 2, cy = card->box.y + card->box.height / 2;
    test::Image image;
    EXPECT_TRUE(grim(image, [&](const test::Image& shot) {
        return shot.at(cx - out.x, cy - out.y) == kFootBackground && shot.at(2, 2) != kFootBackground;
    })) << std::hex << image.at(cx - out.x, cy - out.y) << " " << image.at(2, 2);
    // Outside the centred preview nothing of the terminals is drawn, nor
    // below a card: the terminal is shrunk, not cropped.
    EXPECT_NE(image.at(px - 5 - out.x, py + ph / 2 - out.y), kFootBackground);
    const int below = card->box.y + card->box.height + 2;
    ASSERT_LT(below, py + ph);
    EXPECT_NE(image.at(cx - out.x, below - out.y), kFootBackground);
}

TEST_F(OverviewTest, TypingACardsLetterFocusesItsWindowAndCloses) {
    View* a = open("ov-a");
    View* b = open("ov-b");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(compositor->focusedView(), b);
    ASSERT_TRUE(act({"overview-open"}));
    Overview::Card* card = cardOf(a);
    ASSERT_NE(card, nullptr);
    ASSERT_FALSE(card->label.empty());
    ASSERT_NE(card->label, cardOf(b)->label);
    EXPECT_NE(card->badgeTree, nullptr);
    ASSERT_EQ(type({card->label}), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    EXPECT_EQ(compositor->focusedView(), a);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return server().seatFocusedSurface() == a->rootSurface(); }));
}

TEST_F(OverviewTest, LabelsFollowTheAlphabetAndTypedLettersNarrowThem) {
    struct Case {
        const char* alphabet;
        uint64_t count;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"abc", 2, {"a", "b"}},
        {"abc", 4, {"a", "b", "ca", "cb"}},
        {"abc", 6, {"a", "b", "ca", "cb", "cca", "ccb"}},
        {"ab", 4, {"a", "ba", "bba", "bbb"}},
        {"1234567890", 12, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "01", "02", "03"}},
        {"a", 3, {}},
        {"abc", 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(shortcutLabels(c.count, c.alphabet), c.labels) << c.alphabet << " " << c.count;

    // With a two-letter alphabet three windows get a, ba and bb: "b" narrows
    // the badges to two, a letter outside the alphabet is not taken.
    configStore().config.overview.shortcut_keys = "ab";
    View* views[3]{};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(views[i] = open("ov-" + std::to_string(i)));
    ASSERT_TRUE(act({"overview-open"}));
    std::vector<std::string> labels;
    for (View* view : views) labels.push_back(cardOf(view)->label);
    std::ranges::sort(labels);
    EXPECT_EQ(labels, (std::vector<std::string>{"a", "ba", "bb"}));
    EXPECT_FALSE(overview().handleShortcutKey('z'));
    EXPECT_TRUE(overview().handleShortcutKey('b'));
    EXPECT_EQ(overview().shortcutInput(), "b");
    for (View* view : views) {
        Overview::Card* card = cardOf(view);
        EXPECT_EQ(card->labelMatch, card->label == "a" ? Overview::kNoMatch : 1u) << card->label;
    }
    EXPECT_TRUE(overview().handleShortcutKey(0xff08));  // BackSpace
    EXPECT_EQ(overview().shortcutInput(), "");
    EXPECT_TRUE(overview().isOpen());
}

TEST_F(OverviewTest, ArrowsMoveTheFocusAndReturnClosesOntoIt) {
    View* a = open("ov-a");
    View* b = open("ov-b");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(compositor->focusedView(), b);
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_EQ(type({"-k", "Left"}), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return a->workspace->focused == a; }));
    EXPECT_TRUE(overview().isOpen());
    // The keyboard stays with the overview while it is open.
    EXPECT_EQ(server().seatFocusedSurface(), nullptr);
    ASSERT_EQ(type({"-k", "Return"}), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return server().seatFocusedSurface() == a->rootSurface(); }));
}

TEST_F(OverviewTest, AnArrowPastTheLastColumnStepsToTheNextWorkspace) {
    View* a = open("ov-a");
    ASSERT_TRUE(a);
    ASSERT_GT(group().workspaces.size(), 1u);
    Workspace* first = group().active;
    ASSERT_TRUE(act({"overview-open"}));
    const bool horizontal = group().workspaceAxis() == 1;
    ASSERT_EQ(type({"-k", horizontal ? "Right" : "Down"}), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return group().active != first; }));
    EXPECT_EQ(group().active->index, first->index + 1);
    EXPECT_TRUE(overview().isOpen());
    EXPECT_EQ(overview().stateFor(&output())->rowAnimation.current, double(group().active->index));
}

TEST_F(OverviewTest, WindowsOpeningAndClosingWhileItIsOpenGainAndLoseCards) {
    View* a = open("ov-a");
    ASSERT_TRUE(a);
    ASSERT_TRUE(act({"overview-open"}));
    const size_t before = overview().stateFor(&output())->cards.size();
    compositor->spawn({"foot", "-a", "ov-late"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("ov-late") != nullptr; }));
    View* late = compositor->mappedView("ov-late");
    EXPECT_TRUE(overview().isOpen());
    ASSERT_NE(cardOf(late), nullptr);
    EXPECT_EQ(overview().stateFor(&output())->cards.size(), before + 1);
    EXPECT_FALSE(cardOf(late)->label.empty());
    late->requestClose();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("ov-late") == nullptr; }));
    EXPECT_EQ(overview().stateFor(&output())->cards.size(), before);
    EXPECT_TRUE(overview().isOpen());
}

TEST_F(OverviewTest, AWindowClosingInTheOverviewAnimatesOutAtItsCard) {
    View* a = open("ov-a");
    View* b = open("ov-b");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(act({"overview-open"}));
    // Only the close animation runs, slowly enough to be seen.
    Config& cfg = configStore().config;
    cfg.animation.enabled = true;
    cfg.animation.overview.enabled = false;
    cfg.animation.windows_out.duration_ms = 5000;
    const wlr_box box = cardOf(b)->box;
    b->requestClose();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("ov-b") == nullptr; }));
    EXPECT_EQ(cardOf(b), nullptr);
    ASSERT_EQ(server().closeSnapshots.size(), 1u);
    // The copy stands where the card was, in the overview's tree.
    int x = 0, y = 0;
    wlr_scene_tree* copy = server().closeSnapshots.front()->root;
    ASSERT_NE(copy, nullptr);
    wlr_scene_node_coords(&copy->node, &x, &y);
    EXPECT_EQ(copy->node.parent, server().overviewTree);
    EXPECT_EQ(x, box.x);
    EXPECT_EQ(y, box.y);
}

TEST_F(OverviewTest, ClickingACardFocusesItsWindow) {
    View* a = open("ov-a");
    View* b = open("ov-b");
    ASSERT_TRUE(a && b);
    TestTouchpad mouse(server(), "test mouse");
    compositor->dispatch(100);
    ASSERT_TRUE(act({"overview-open"}));
    const Overview::Card* card = cardOf(a);
    ASSERT_NE(card, nullptr);
    pointAt(mouse, card->box.x + card->box.width / 2.0, card->box.y + card->box.height / 2.0);
    mouse.button(BTN_LEFT, true);
    // Nine pixels is still a click.
    mouse.move(9, 0);
    mouse.button(BTN_LEFT, false);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    EXPECT_EQ(compositor->focusedView(), a);
}

// A touch and a pen tip on a card both choose it as a click would.
TEST_F(OverviewTest, ATouchOrAPenTipOnACardFocusesItsWindow) {
    View* a = open("ov-a");
    View* b = open("ov-b");
    ASSERT_TRUE(a && b);
    test::TestTouch touch(server(), "test touch");
    test::TestTablet tablet(server(), "test tablet");
    compositor->dispatch(100);
    wlr_box layout{};
    wlr_output_layout_get_box(server().outputLayout, nullptr, &layout);
    for (const bool pen : {false, true}) {
        View* chosen = pen ? b : a;
        ASSERT_TRUE(act({"overview-open"}));
        const Overview::Card* card = cardOf(chosen);
        ASSERT_NE(card, nullptr);
        const double fx = (card->box.x + card->box.width / 2.0 - layout.x) / layout.width;
        const double fy = (card->box.y + card->box.height / 2.0 - layout.y) / layout.height;
        if (pen) {
            tablet.proximity(true, fx, fy);
            tablet.tip(true);
            tablet.tip(false);
            tablet.proximity(false, fx, fy);
        } else {
            touch.down(0, fx, fy);
            touch.up(0);
        }
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); })) << (pen ? "pen" : "touch");
        EXPECT_EQ(compositor->focusedView(), chosen) << (pen ? "pen" : "touch");
    }
}

TEST_F(OverviewTest, DraggingACardOntoAnotherWorkspaceMovesItsWindow) {
    View* a = open("ov-a");
    View* b = open("ov-b");
    ASSERT_TRUE(a && b);
    ASSERT_GT(group().workspaces.size(), 1u);
    Workspace* source = a->workspace;
    TestTouchpad mouse(server(), "test mouse");
    compositor->dispatch(100);
    ASSERT_TRUE(act({"overview-open"}));
    Overview::OutputState* state = overview().stateFor(&output());
    Overview::PreviewMetrics metrics;
    ASSERT_TRUE(overview().previewMetrics(*state, overview().zoom(), metrics));
    const wlr_box next = Overview::previewBox(metrics, state->rowAnimation.current, source->index + 1);
    // The pointer travels to the middle of the next preview, visible or just past the edge.
    wlr_box target = next;
    wlr_box clipped;
    ASSERT_TRUE(wlr_box_intersection(&clipped, &target, &metrics.outputBox));
    dragCardTo(mouse, a, clipped.x + clipped.width / 2.0, clipped.y + clipped.height / 2.0);
    EXPECT_TRUE(overview().dragging());
    mouse.button(BTN_LEFT, false);
    EXPECT_FALSE(overview().dragging());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return a->workspace && a->workspace->index == source->index + 1; }));
    EXPECT_TRUE(overview().isOpen());
    ASSERT_NE(cardOf(a), nullptr);
    EXPECT_EQ(cardOf(a)->workspaceIndex, a->workspace->index);
    EXPECT_EQ(b->workspace, source);
}

// Counts the commits of a surface.
struct CommitCounter {
    explicit CommitCounter(wlr_surface* surface) {
        listener.notify = [](wl_listener* l, void*) {
            CommitCounter* self = wl_container_of(l, self, listener);
            ++self->commits;
        };
        wl_signal_add(&surface->events.commit, &listener);
    }
    ~CommitCounter() { wl_list_remove(&listener.link); }
    wl_listener listener{};
    int commits = 0;
};

class StackingOverview : public OverviewTest {
protected:
    void SetUp() override { start(LayoutMode::Stacking); }
};

// Animating clients keep drawing while only their cards show them, floating
// windows as well as tiled ones.
void expectClientsKeepDrawing(OverviewTest& test, LiveCompositor& compositor) {
    if (!test::haveProgram("weston-simple-shm")) GTEST_SKIP() << "weston-simple-shm is not installed";
    compositor.spawn({"weston-simple-shm"});
    compositor.spawn({"weston-simple-shm"});
    std::vector<View*> shm;
    ASSERT_TRUE(compositor.dispatchUntil([&] {
        shm.clear();
        for (View* view : compositor.mappedViews())
            if (view->appId() && std::string(view->appId()).find("simple-shm") != std::string::npos) shm.push_back(view);
        return shm.size() == 2;
    }));
    // Two animating clients in software rendering can keep a loaded machine
    // busy past the control channel's deadline; opening again changes nothing.
    ASSERT_TRUE(compositor.dispatchUntil([&] { return compositor.msg({"overview-open"}).status == 0; }));
    ASSERT_NE(compositor.server().overview->findCard(shm[0]), nullptr);
    CommitCounter first(shm[0]->rootSurface()), second(shm[1]->rootSurface());
    EXPECT_TRUE(compositor.dispatchUntil([&] { return first.commits >= 10 && second.commits >= 10; }, 10000))
        << first.commits << " " << second.commits;
    (void)test;
}

TEST_F(StackingOverview, FloatingAnimatingClientsKeepDrawing) { expectClientsKeepDrawing(*this, *compositor); }

TEST_F(StackingOverview, FloatingAnimatingClientsKeepDrawingThroughTheZoom) {
    configStore().config.animation.enabled = true;
    expectClientsKeepDrawing(*this, *compositor);
}

TEST_F(OverviewTest, AnAnimatingClientKeepsDrawingWhileOnlyItsCardIsShown) {
    expectClientsKeepDrawing(*this, *compositor);
}

TEST_F(OverviewTest, AMiddleClickAsksTheCardsWindowToClose) {
    View* a = open("ov-a");
    ASSERT_TRUE(a);
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(act({"overview-open"}));
    const Overview::Card* card = cardOf(a);
    pointAt(mouse, card->box.x + card->box.width / 2.0, card->box.y + card->box.height / 2.0);
    mouse.button(BTN_MIDDLE, true);
    mouse.button(BTN_MIDDLE, false);
    // The card stays until the terminal is really gone; the overview stays open.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("ov-a") == nullptr; }));
    EXPECT_TRUE(overview().isOpen());
    EXPECT_TRUE(overview().stateFor(&output())->cards.empty());
}

TEST_F(OverviewTest, EscapeDuringADragPutsTheWindowBackInItsColumnWithItsWidth) {
    View* a = open("ov-a");
    View* b = open("ov-b");
    ASSERT_TRUE(a && b);
    Workspace* source = a->workspace;
    const int column = source->layout->columnOf(a);
    ASSERT_TRUE(source->layout->setWidthFraction(column, 0.8));
    source->arrange(false);
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(act({"overview-open"}));
    const Overview::Card* card = cardOf(a);
    pointAt(mouse, card->box.x + card->box.width / 2.0, card->box.y + card->box.height / 2.0);
    mouse.button(BTN_LEFT, true);
    for (int i = 0; i < 5; ++i) mouse.move(0, 20);
    ASSERT_TRUE(overview().dragging());
    // The other window closes the gap while the card travels.
    EXPECT_LT(source->layout->columnOf(a), 0);
    ASSERT_EQ(type({"-k", "Escape"}), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    mouse.button(BTN_LEFT, false);
    EXPECT_EQ(a->workspace, source);
    ASSERT_EQ(source->layout->columnOf(a), column);
    // With the width its column had.
    EXPECT_DOUBLE_EQ(source->layout->columns()[size_t(column)].widthFraction, 0.8);
}

TEST_F(OverviewTest, AWheelNotchAlongTheStripSelectsTheNeighbouringWorkspace) {
    ASSERT_TRUE(open("ov-a"));
    ASSERT_GT(group().workspaces.size(), 1u);
    Workspace* first = group().active;
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(act({"overview-open"}));
    const wlr_box out = output().layoutBox();
    pointAt(mouse, out.x + out.width / 2.0, out.y + out.height / 2.0);
    const bool horizontal = group().workspaceAxis() == 1;
    const wl_pointer_axis along = horizontal ? WL_POINTER_AXIS_HORIZONTAL_SCROLL : WL_POINTER_AXIS_VERTICAL_SCROLL;
    const wl_pointer_axis across = horizontal ? WL_POINTER_AXIS_VERTICAL_SCROLL : WL_POINTER_AXIS_HORIZONTAL_SCROLL;
    auto notch = [&](wl_pointer_axis orientation, double steps) {
        const bool vertical = orientation == WL_POINTER_AXIS_VERTICAL_SCROLL;
        scroll(mouse, WL_POINTER_AXIS_SOURCE_WHEEL, vertical ? 0 : steps, vertical ? steps : 0);
    };
    // Across the strip nothing steps; along it one notch moves one workspace.
    notch(across, 1);
    EXPECT_EQ(group().active, first);
    notch(along, 1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return group().active != first; }));
    EXPECT_EQ(group().active->index, first->index + 1);
    notch(along, -1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return group().active == first; }));
    EXPECT_TRUE(overview().isOpen());
}

TEST_F(OverviewTest, ACardLetGoBetweenTwoPreviewsGetsANewWorkspaceThere) {
    View* a = open("ov-a");
    View* b = open("ov-b");
    ASSERT_TRUE(a && b);
    Workspace* source = a->workspace;
    const size_t before = group().workspaces.size();
    ASSERT_GT(before, source->index + 1);
    const Workspace* following = group().workspaces[source->index + 1].get();
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(act({"overview-open"}));
    // The middle of the gap after the shown preview, which is the gap before the next one.
    const auto [tx, ty] = gapAfterPreview(source->index);
    size_t index = 0;
    ASSERT_EQ(overview().workspaceGapAt(tx, ty, &index, nullptr), &group());
    EXPECT_EQ(index, source->index + 1);
    dragCardTo(mouse, a, tx, ty);
    ASSERT_TRUE(overview().dragging());
    mouse.button(BTN_LEFT, false);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return a->workspace && a->workspace != source; }));
    EXPECT_EQ(a->workspace->index, source->index + 1);
    EXPECT_EQ(b->workspace, source);
    // A workspace of its own, not the one that followed.
    EXPECT_NE(a->workspace, following);
    EXPECT_EQ(group().workspaces.size(), before + 1);
    EXPECT_TRUE(overview().isOpen());
}

TEST_F(OverviewTest, AFourFingerSwipeUpOpensItAndDownClosesIt) {
    ASSERT_TRUE(open("ov-a"));
    TestTouchpad touchpad(server(), "test touchpad");
    touchpad.swipeBegin(4);
    for (int i = 0; i < 10; ++i) touchpad.swipeUpdate(0, -40);
    // The progress follows the fingers before the release.
    EXPECT_TRUE(overview().isOpen());
    EXPECT_GT(overview().progress(), 0.0);
    touchpad.swipeEnd();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().presentedOpen() && overview().progress() == 1.0; }));
    touchpad.swipe(4, 0, 400, 10);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    EXPECT_TRUE(server().workspaceTree->node.enabled);
}

TEST_F(OverviewTest, OpeningDuringAThreeFingerSwitchTakesItOver) {
    ASSERT_TRUE(open("ov-a"));
    ASSERT_GT(group().workspaces.size(), 1u);
    ASSERT_EQ(group().active->index, 0u);
    Workspace* next = group().workspaces[1].get();
    TestTouchpad touchpad(server(), "test touchpad");
    // Most of the way towards the next workspace, the fingers still down.
    const bool horizontal = group().workspaceAxis() == 1;
    touchpad.swipeBegin(3);
    for (int i = 0; i < 10; ++i) touchpad.swipeUpdate(horizontal ? -24 : 0, horizontal ? 0 : -24);
    ASSERT_EQ(server().gestures->state(), Gestures::State::Switch);
    EXPECT_EQ(group().active->index, 0u);
    ASSERT_TRUE(act({"overview-open"}));
    // The switch lands in the strip: its target is active and the row is on it.
    EXPECT_EQ(group().active, next);
    EXPECT_EQ(server().gestures->state(), Gestures::State::Idle);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return overview().stateFor(&output())->rowAnimation.current == 1.0; }));
    touchpad.swipeEnd();
    compositor->dispatch(100);
    EXPECT_EQ(group().active, next);
    EXPECT_TRUE(overview().presentedOpen());
}

TEST_F(OverviewTest, PinnedWindowsFadeWithTheFirstTenthOfTheZoom) {
    View* pinned = open("ov-pinned");
    View* other = open("ov-other");
    ASSERT_TRUE(pinned && other);
    compositor->server().focusManager->focusView(pinned, FocusReason::PointerPress);
    ASSERT_TRUE(act({"window-toggle-pinned"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return pinned->pinned; }));
    ASSERT_EQ(pinned->effectiveOpacity(), 1.0f);
    // A four-finger swipe holds the zoom where the fingers are: 15 units of 300 are 0.05.
    TestTouchpad touchpad(server(), "test touchpad");
    touchpad.swipeBegin(4);
    touchpad.swipeUpdate(0, -15);
    ASSERT_TRUE(overview().isOpen());
    ASSERT_NEAR(overview().progress(), 0.05, 1e-9);
    EXPECT_NEAR(pinned->effectiveOpacity(), 0.5f, 1e-6);
    EXPECT_EQ(other->effectiveOpacity(), 1.0f);
    EXPECT_TRUE(server().pinnedTree->node.enabled);
    EXPECT_EQ(cardOf(pinned), nullptr);
    // Past the first tenth the pinned window is gone with its layer.
    touchpad.swipeUpdate(0, -60);
    EXPECT_EQ(pinned->effectiveOpacity(), 0.0f);
    EXPECT_FALSE(server().pinnedTree->node.enabled);
    touchpad.swipeEnd();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().presentedOpen() && overview().progress() == 1.0; }));
    touchpad.swipe(4, 0, 400, 10);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    EXPECT_EQ(pinned->effectiveOpacity(), 1.0f);
    EXPECT_TRUE(server().pinnedTree->node.enabled);
}

TEST_F(OverviewTest, TheBackdropIsBlurredAsTheSettingsAsk) {
    ASSERT_TRUE(open("ov-a"));
    struct Case {
        bool overviewBlur, blur;
        bool expected;
    };
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        Config& cfg = configStore().config;
        cfg.overview.background_blur = c.overviewBlur;
        cfg.appearance.blur.enabled = c.blur;
        ASSERT_TRUE(act({"overview-open"}));
        const Overview::OutputState* state = overview().stateFor(&output());
        ASSERT_TRUE(state);
        EXPECT_TRUE(server().overviewBackdropTree->node.enabled);
        ASSERT_EQ(state->blur != nullptr, c.expected) << c.overviewBlur << c.blur;
        if (state->blur) {
            const wlr_box out = output().layoutBox();
            EXPECT_EQ(state->blur->node.parent, server().overviewBackdropTree);
            EXPECT_TRUE(state->blur->node.enabled);
            EXPECT_EQ(state->blur->width, out.width);
            EXPECT_EQ(state->blur->height, out.height);
            EXPECT_EQ(state->blur->alpha, 1.0f);
            EXPECT_EQ(state->blur->strength, 1.0f);
        }
        ASSERT_TRUE(act({"overview-close"}));
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
        EXPECT_FALSE(server().overviewBackdropTree->node.enabled);
        EXPECT_EQ(wl_list_length(&server().overviewBackdropTree->children), 0);
    }
}

TEST_F(OverviewTest, CardsCarryTheWindowsShadowOnlyNearTheDesktop) {
    View* a = open("ov-a");
    ASSERT_TRUE(a);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return a->shadow && a->shadow->primary(); }));
    const wlr_scene_shadow* own = a->shadow->primary();
    TestTouchpad touchpad(server(), "test touchpad");
    touchpad.swipeBegin(4);
    touchpad.swipeUpdate(0, -15);
    ASSERT_NEAR(overview().progress(), 0.05, 1e-9);
    const Overview::Card* card = cardOf(a);
    ASSERT_TRUE(card && card->shadow);
    const double zoom = overview().zoom();
    EXPECT_TRUE(card->shadow->node.enabled);
    EXPECT_FLOAT_EQ(card->shadow->blur_sigma, float(own->blur_sigma * zoom));
    EXPECT_EQ(card->shadow->width, int(std::lround(own->width * zoom)));
    EXPECT_FLOAT_EQ(card->shadow->color[3], own->color[3] * 0.5f);
    // Below everything else of the card.
    EXPECT_EQ(card->shadow->node.link.prev, &card->tree->children);
    touchpad.swipeUpdate(0, -60);
    EXPECT_FALSE(card->shadow->node.enabled);
    touchpad.swipeEnd();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().presentedOpen() && overview().progress() == 1.0; }));
    EXPECT_FALSE(cardOf(a)->shadow->node.enabled);
}

// A wallpaper and a panel at the top, as in-tree layer clients.
void startDesktop(LiveCompositor& compositor) {
    compositor.spawn({LAYER_CLIENT, "wall", "0", "15", "0", "0", "0", "ff0000", "0"});
    compositor.spawn({LAYER_CLIENT, "panel", "1", "13", "0", "0", "40", "00ff00", "0"});
}

TEST_F(OverviewTest, PreviewsShowTheWallpaperAndThePanels) {
    ASSERT_TRUE(open("ov-a"));
    startDesktop(*compositor);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().layerSurfaces.size() == 2; }));
    compositor->dispatch(200);
    ASSERT_GT(group().workspaces.size(), 1u);
    ASSERT_TRUE(act({"overview-open"}));
    Overview::OutputState* state = overview().stateFor(&output());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return state->desktopSurfaces.size() == 2; }));
    for (const auto& background : state->backgrounds) EXPECT_EQ(background.mirrors.size(), 2u);
    // The panels are shown only through their copies while it is open.
    EXPECT_FALSE(server().bottomLayerTree->node.enabled);

    // The empty next workspace's preview: the panel's copy at its top, the wallpaper's below.
    Overview::PreviewMetrics metrics;
    ASSERT_TRUE(overview().previewMetrics(*state, overview().zoom(), metrics));
    const wlr_box next = Overview::previewBox(metrics, state->rowAnimation.current, group().active->index + 1);
    const wlr_box out = output().layoutBox();
    const bool horizontal = metrics.axis == 1;
    const int px = horizontal ? next.x + 10 : next.x + next.width / 2;
    const int panelY = next.y + 10, wallY = next.y + 40;
    ASSERT_LT(px, out.x + out.width);
    ASSERT_LT(wallY, out.y + out.height);
    test::Image image;
    EXPECT_TRUE(grim(image, [&](const test::Image& shot) {
        return shot.at(px - out.x, panelY - out.y) == 0x00ff00 && shot.at(px - out.x, wallY - out.y) == 0xff0000;
    })) << std::hex << image.at(px - out.x, panelY - out.y) << " " << image.at(px - out.x, wallY - out.y);

    ASSERT_TRUE(act({"overview-close"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    EXPECT_TRUE(server().bottomLayerTree->node.enabled);
}

TEST_F(OverviewTest, WithoutWorkspaceWallpapersThePanelsStayAndNothingIsCopied) {
    ASSERT_TRUE(open("ov-a"));
    startDesktop(*compositor);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().layerSurfaces.size() == 2; }));
    configStore().config.overview.workspace_wallpaper = false;
    ASSERT_TRUE(act({"overview-open"}));
    compositor->dispatch(200);
    const Overview::OutputState* state = overview().stateFor(&output());
    EXPECT_TRUE(state->desktopSurfaces.empty());
    for (const auto& background : state->backgrounds) EXPECT_TRUE(background.mirrors.empty());
    EXPECT_TRUE(server().bottomLayerTree->node.enabled);
}

TEST_F(OverviewTest, WithAnimationsTheZoomRunsAndEndsOpen) {
    View* a = open("ov-a");
    ASSERT_TRUE(a);
    configStore().config.animation.enabled = true;
    ASSERT_TRUE(act({"overview-open"}));
    EXPECT_TRUE(overview().isOpen());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().progress() == 1.0 && !overview().hasActiveAnimations(); }));
    ASSERT_TRUE(act({"overview-close"}));
    EXPECT_TRUE(overview().isClosing());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return server().seatFocusedSurface() == a->rootSurface(); }));
}

} // namespace
