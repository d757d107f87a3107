// The overview on the headless server with real terminals: the actions and
// Mod+o open it, the control channel reports it, grim sees the strip and the
// cards where the preview geometry puts them, letters, arrows and Return
// choose a window, the pointer clicks and drags cards, and windows that come
// and go while it is open follow.

#include "overview_fixture.hpp"
#include "test_devices.hpp"

#include <linux/input-event-codes.h>

#include <xkbcommon/xkbcommon-keysyms.h>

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
    // The two are arranged and in place before the overview takes them.
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return !a->workspace->arrangePending && !a->hasActiveAnimations() && !b->hasActiveAnimations(); }));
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
    EXPECT_TRUE(grim(image,
                     [&](const test::Image& shot) {
                         return shot.at(cx - out.x, cy - out.y) == kFootBackground && shot.at(2, 2) != kFootBackground;
                     }))
        << std::hex << image.at(cx - out.x, cy - out.y) << " " << image.at(2, 2);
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
    for (const Case& c : cases)
        EXPECT_EQ(shortcutLabels(c.count, c.alphabet), c.labels) << c.alphabet << " " << c.count;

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
    EXPECT_TRUE(overview().handleShortcutKey(0xff08)); // BackSpace
    EXPECT_EQ(overview().shortcutInput(), "");
    EXPECT_TRUE(overview().isOpen());
}

// A bound focus key, pressed on a real keyboard, ends the label typed so
// far, as its repeat and a request of the same action do.
TEST_F(OverviewTest, AFocusKeyPressedAfterTypedLettersClearsThem) {
    configStore().config.overview.shortcut_keys = "ab";
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(open("ov-" + std::to_string(i)));
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_TRUE(overview().handleShortcutKey('b'));
    ASSERT_EQ(overview().shortcutInput(), "b");
    test::TestKeyboard keyboard(server(), "overview keyboard");
    keyboard.key(KEY_LEFTMETA, true);
    keyboard.tap(KEY_LEFT);
    keyboard.key(KEY_LEFTMETA, false);
    EXPECT_EQ(overview().shortcutInput(), "");
    EXPECT_TRUE(overview().isOpen());
}

// A focus key that its cooldown holds back runs nothing: the label typed
// so far stays, as the focus does.
TEST_F(OverviewTest, AFocusKeyItsCooldownHoldsBackLeavesTheTypedLetters) {
    configStore().config.overview.shortcut_keys = "ab";
    int cooled = 0;
    for (Keybind& binding : configStore().config.keybinds)
        if (binding.action == KeybindAction::WindowFocusLeft && binding.keysym == XKB_KEY_Left) {
            binding.cooldownMs = 600000;
            ++cooled;
        }
    ASSERT_GT(cooled, 0);
    View* last = nullptr;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(last = open("ov-" + std::to_string(i)));
    // The keyboard is the overview's while it is open: the focus is the
    // workspace's.
    Workspace* workspace = last->workspace;
    ASSERT_NE(workspace, nullptr);
    ASSERT_EQ(workspace->focused, last);
    ASSERT_TRUE(act({"overview-open"}));
    test::TestKeyboard keyboard(server(), "overview keyboard");
    // The binding runs inside the key press, before tap() returns.
    const auto focusLeft = [&] {
        keyboard.key(KEY_LEFTMETA, true);
        keyboard.tap(KEY_LEFT);
        keyboard.key(KEY_LEFTMETA, false);
    };
    // The first press runs: it ends the label and moves the focus.
    ASSERT_TRUE(overview().handleShortcutKey('b'));
    focusLeft();
    ASSERT_EQ(overview().shortcutInput(), "");
    View* focused = workspace->focused;
    ASSERT_NE(focused, last);
    ASSERT_TRUE(overview().handleShortcutKey('b'));
    focusLeft();
    EXPECT_EQ(overview().shortcutInput(), "b");
    EXPECT_EQ(workspace->focused, focused);
    EXPECT_TRUE(overview().isOpen());
}

// A window entering or leaving fullscreen while a label is half typed
// starts the typing over on the labels the cards have now: the next
// letter chooses by the badges shown, not by the letters typed before.
TEST_F(OverviewTest, AFullscreenChangeStartsTheTypedLabelOver) {
    configStore().config.overview.shortcut_keys = "12";
    View* views[3]{};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(views[i] = open("ov-" + std::to_string(i)));
    ASSERT_TRUE(act({"overview-open"}));
    for (const bool fullscreen : {true, false}) {
        SCOPED_TRACE(fullscreen ? "entering fullscreen" : "leaving fullscreen");
        ASSERT_EQ(type({"2"}), 0);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().shortcutInput() == "2"; }));
        ASSERT_TRUE(act({"window-toggle-fullscreen"}));
        ASSERT_EQ(views[2]->scheduledFullscreen(), fullscreen);
        EXPECT_EQ(overview().shortcutInput(), "");
        for (View* view : views) EXPECT_EQ(cardOf(view)->labelMatch, 0u) << cardOf(view)->label;
    }
    View* one = nullptr;
    for (View* view : views)
        if (cardOf(view)->label == "1") one = view;
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(type({"1"}), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    EXPECT_EQ(compositor->focusedView(), one);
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
    ASSERT_TRUE(compositor->dispatchQueued());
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
    ASSERT_TRUE(compositor->dispatchQueued());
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
    ASSERT_TRUE(compositor->dispatchQueued());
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

} // namespace
