// The overview on the headless server with real terminals: windows keep
// drawing while only their cards show them, the pointer closes and drops
// cards, the strip follows the wheel and a four-finger swipe, and the
// previews show the backdrop, shadows, wallpaper and panels as set.

#include "overview_fixture.hpp"

#include <algorithm>

#include <linux/input-event-codes.h>

#include <nlohmann/json.hpp>

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output_layout.h>
}

#include "config/animation_curve.hpp"
#include "config/rule_records.hpp"
#include "input/cursor.hpp"
#include "input/gestures.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/surface_effects.hpp"
#include "server/close_snapshot.hpp"
#include "test_programs.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;
using halvoren::test::OverviewTest;
using halvoren::test::TestTouchpad;

namespace {

using halvoren::test::kFootBackground;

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
            if (view->appId() && std::string(view->appId()).find("simple-shm") != std::string::npos)
                shm.push_back(view);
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
    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().hasActiveAnimations(); }));
    EXPECT_EQ(group().active, next);
    EXPECT_TRUE(overview().presentedOpen());
}

TEST_F(OverviewTest, PinnedWindowsFadeWithTheFirstTenthOfTheZoom) {
    View* pinned = open("ov-pinned");
    View* other = open("ov-other");
    ASSERT_TRUE(pinned && other);
    compositor->server().focusManager->focusView(pinned, FocusReason::PointerPress);
    ASSERT_TRUE(act({"window-toggle-pinned"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return pinned->pinned(); }));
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

// Fullscreen suspends a pin: a pinned window that goes fullscreen while the
// overview is open gets a card in the strip and is drawn on it, and one
// that was fullscreen when the overview opened loses its card once it
// leaves fullscreen and is pinned again.
TEST_F(OverviewTest, APinnedWindowGoingFullscreenGetsACardAndLosesItWhenItLeaves) {
    View* pinned = open("ov-pinned");
    ASSERT_NE(pinned, nullptr);
    pinned->setPinned(true, View::Focus::Keep);
    ASSERT_TRUE(pinned->pinned());
    for (const bool fullscreenFirst : {false, true}) {
        SCOPED_TRACE(fullscreenFirst ? "leaving fullscreen" : "going fullscreen");
        ASSERT_EQ(pinned->scheduledFullscreen(), fullscreenFirst);
        ASSERT_TRUE(act({"overview-open"}));
        ASSERT_TRUE(overview().isOpen());
        ASSERT_EQ(cardOf(pinned) != nullptr, fullscreenFirst);
        pinned->setFullscreen(!fullscreenFirst);
        ASSERT_EQ(pinned->pinned(), fullscreenFirst);
        EXPECT_EQ(cardOf(pinned) != nullptr, !fullscreenFirst) << "a card only while it is not pinned";
        EXPECT_EQ(pinned->overviewOpacity, fullscreenFirst ? overview().desktopChromeAlpha() : 1.0f);
        ASSERT_TRUE(act({"overview-close"}));
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    }
}

// A pin that ends while the overview is open gives the window back its card
// and its full opacity at once, however it ends: unpinned into the tile it
// was pinned from, or kept floating there because its workspace took up the
// stacking layout meanwhile, unpinned where it floats, or tiled.
TEST_F(OverviewTest, AWindowWhosePinEndsWhileTheOverviewIsOpenGetsItsCardBack) {
    View* view = open("ov-pinned");
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* what;
        bool pinnedFromTile;
        std::function<void()> end;
        // Done while the window is pinned, before the overview opens.
        std::vector<std::string> whilePinned = {};
    };
    const auto unpin = [&] { view->setPinned(false, View::Focus::Keep); };
    const Case cases[] = {
        {"unpinned into its tile", true, unpin},
        {"unpinned where it floats", false, unpin},
        {"tiled", false, [&] { view->setFloating(false, View::Focus::Keep); }},
        {"unpinned onto a stacking workspace", true, unpin, {"workspace-set-layout", "stacking"}},
    };
    for (const Case& pinEnd : cases) {
        SCOPED_TRACE(pinEnd.what);
        view->setFloating(!pinEnd.pinnedFromTile, View::Focus::Keep);
        ASSERT_EQ(view->tiled, pinEnd.pinnedFromTile);
        view->setPinned(true, View::Focus::Keep);
        ASSERT_TRUE(view->pinned());
        if (!pinEnd.whilePinned.empty()) {
            ASSERT_TRUE(act(pinEnd.whilePinned));
        }
        ASSERT_TRUE(act({"overview-open"}));
        ASSERT_TRUE(overview().isOpen());
        ASSERT_EQ(cardOf(view), nullptr);
        ASSERT_LT(view->overviewOpacity, 1.0f);
        pinEnd.end();
        ASSERT_FALSE(view->pinned());
        EXPECT_NE(cardOf(view), nullptr);
        EXPECT_EQ(view->overviewOpacity, 1.0f);
        ASSERT_TRUE(act({"overview-close"}));
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    }
}

// A window minimized while the overview is open loses its card's picture
// at once, and gets it back when restored; the other window's card stays.
TEST_F(OverviewTest, AWindowMinimizedWhileTheOverviewIsOpenHidesItsCardUntilRestored) {
    View* a = open("ov-a");
    View* b = open("ov-b");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().presentedOpen() && overview().progress() == 1.0; }));
    const auto cardShown = [&](const View* view) {
        const Overview::Card* card = cardOf(view);
        return card && card->tree && card->tree->node.enabled;
    };
    ASSERT_TRUE(compositor->dispatchUntil([&] { return cardShown(a) && cardShown(b); }));
    for (const bool minimized : {true, false}) {
        SCOPED_TRACE(minimized ? "minimized" : "restored");
        b->setMinimized(minimized);
        EXPECT_TRUE(compositor->dispatchUntil([&] { return cardShown(b) == !minimized; }, 5000));
        EXPECT_TRUE(cardShown(a));
    }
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
    // A floating window keeps its shadow in its own tree.
    ASSERT_TRUE(act({"window-toggle-floating"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !a->tiled && !a->shadowPooled(); }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return a->shadow && a->shadow->primary(); }));
    const wlr_scene_shadow* own = a->shadow->primary();
    TestTouchpad touchpad(server(), "test touchpad");
    touchpad.swipeBegin(4);
    touchpad.swipeUpdate(0, -15);
    ASSERT_NEAR(overview().progress(), 0.05, 1e-9);
    const Overview::Card* card = cardOf(a);
    ASSERT_TRUE(card && card->shadow && card->shadowTree);
    const double zoom = overview().zoom();
    EXPECT_TRUE(card->shadowTree->node.enabled);
    EXPECT_EQ(&card->shadow->node.parent->node, &card->shadowTree->node);
    EXPECT_FLOAT_EQ(card->shadow->blur_sigma, float(own->blur_sigma * zoom));
    EXPECT_EQ(card->shadow->width, int(std::lround(own->width * zoom)));
    EXPECT_FLOAT_EQ(card->shadow->color[3], own->color[3] * 0.5f);
    // Below everything else of the card.
    EXPECT_EQ(card->shadowTree->node.link.prev, &card->tree->children);
    touchpad.swipeUpdate(0, -60);
    EXPECT_FALSE(card->shadowTree->node.enabled);
    touchpad.swipeEnd();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().presentedOpen() && overview().progress() == 1.0; }));
    EXPECT_FALSE(cardOf(a)->shadowTree->node.enabled);
}

// A tiled window draws its shadow apart from it, below the windows of its
// workspace: its card's shadow lies in the output's shadow layer, above the
// previews, below every card, at the card's place. A floating window's card
// keeps its shadow at the bottom of its own tree.
TEST_F(OverviewTest, ACardOfAWindowWithItsShadowApartCastsItBelowEveryCard) {
    View* a = open("ov-a");
    ASSERT_TRUE(a);
    ASSERT_TRUE(act({"window-toggle-floating"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !a->tiled && !a->shadowPooled(); }));
    View* b = open("ov-b");
    ASSERT_TRUE(b);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return b->shadow && b->shadow->primary() && b->shadowPooled(); }));
    ASSERT_NE(b->workspace->shadowPoolTree, nullptr);
    TestTouchpad touchpad(server(), "test touchpad");
    touchpad.swipeBegin(4);
    touchpad.swipeUpdate(0, -15);
    ASSERT_NEAR(overview().progress(), 0.05, 1e-9);
    Overview::OutputState* state = overview().stateFor(&output());
    ASSERT_TRUE(state && state->shadowTree);
    const Overview::Card* apart = cardOf(b);
    const Overview::Card* inTree = cardOf(a);
    ASSERT_TRUE(apart && apart->shadowTree && inTree && inTree->shadowTree);
    EXPECT_EQ(apart->shadowTree->node.parent, state->shadowTree);
    EXPECT_TRUE(apart->shadowTree->node.enabled);
    EXPECT_EQ(apart->shadowTree->node.x, apart->box.x);
    EXPECT_EQ(apart->shadowTree->node.y, apart->box.y);
    EXPECT_EQ(inTree->shadowTree->node.parent, inTree->tree);
    // The shadow layer lies below the cards and above the previews.
    int layer = -1, position = 0, firstCard = -1, lastBackground = -1;
    wlr_scene_node* child;
    wl_list_for_each(child, &state->root->children, link) {
        if (child == &state->shadowTree->node) layer = position;
        for (const auto& card : state->cards)
            if (child == &card->tree->node && firstCard < 0) firstCard = position;
        for (const auto& background : state->backgrounds)
            if (background.tree && child == &background.tree->node) lastBackground = position;
        ++position;
    }
    EXPECT_GE(layer, 0);
    EXPECT_LT(layer, firstCard);
    EXPECT_GT(layer, lastBackground);
    touchpad.swipeUpdate(0, -60);
    EXPECT_FALSE(apart->shadowTree->node.enabled);
    touchpad.swipeEnd();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().presentedOpen() && overview().progress() == 1.0; }));
    // The card's shadow goes with the card, out of the layer that stays.
    ASSERT_TRUE(act({"overview-close"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
}

// A window whose tiled opening waits for its layout shows no card until
// the layout has placed it.
TEST_F(OverviewTest, AWindowWaitingForItsPlaceShowsNoCard) {
    View* a = open("ov-a");
    ASSERT_TRUE(a);
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().presentedOpen(); }));
    const Overview::Card* card = cardOf(a);
    ASSERT_TRUE(card && card->tree->node.enabled);
    a->deferTiledOpening();
    ASSERT_TRUE(a->openingWaitsForLayout());
    overview().onViewPresentationChanged(a);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !cardOf(a)->tree->node.enabled; }, 5000));
    a->resumeTiledOpening();
    overview().onViewPresentationChanged(a);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return cardOf(a)->tree->node.enabled; }, 5000));
}

// A wallpaper and a panel at the top, as in-tree layer clients.
void startDesktop(LiveCompositor& compositor) {
    compositor.spawn({LAYER_CLIENT, "wall", "0", "15", "0", "0", "0", "ff0000", "0"});
    compositor.spawn({LAYER_CLIENT, "panel", "1", "13", "0", "0", "40", "00ff00", "0"});
}

// Whether the wallpaper and the panel of startDesktop are both mapped.
bool desktopMapped(Server& server) {
    return server.layerSurfaces.size() == 2 &&
           std::ranges::all_of(server.layerSurfaces, [](const auto& layer) { return layer->mapped; });
}

TEST_F(OverviewTest, PreviewsShowTheWallpaperAndThePanels) {
    ASSERT_TRUE(open("ov-a"));
    startDesktop(*compositor);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return desktopMapped(server()); }));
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
    EXPECT_TRUE(grim(image,
                     [&](const test::Image& shot) {
                         return shot.at(px - out.x, panelY - out.y) == 0x00ff00 &&
                                shot.at(px - out.x, wallY - out.y) == 0xff0000;
                     }))
        << std::hex << image.at(px - out.x, panelY - out.y) << " " << image.at(px - out.x, wallY - out.y);

    ASSERT_TRUE(act({"overview-close"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    EXPECT_TRUE(server().bottomLayerTree->node.enabled);
}

TEST_F(OverviewTest, WithoutWorkspaceWallpapersThePanelsStayAndNothingIsCopied) {
    ASSERT_TRUE(open("ov-a"));
    startDesktop(*compositor);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return desktopMapped(server()); }));
    configStore().config.overview.workspace_wallpaper = false;
    ASSERT_TRUE(act({"overview-open"}));
    // Open and settled: the copies would have been made by now.
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return overview().presentedOpen() && !overview().hasActiveAnimations(); }));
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
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return overview().progress() == 1.0 && !overview().hasActiveAnimations(); }));
    ASSERT_TRUE(act({"overview-close"}));
    EXPECT_TRUE(overview().isClosing());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return server().seatFocusedSurface() == a->rootSurface(); }));
}

} // namespace

namespace {

// A foot window of one colour, nothing typed into it.
std::vector<std::string> solidFoot(const std::string& appId, const std::string& rgb) {
    return {
        "foot", "-a", appId,       "-o", "colors-dark.background=" + rgb, "-o", "colors-dark.cursor=" + rgb + " " + rgb,
        "sh",   "-c", "sleep 1000"};
}

bool edgeMagenta(uint32_t pixel) {
    return ((pixel >> 16) & 0xff) > 0x80 && ((pixel >> 8) & 0xff) < 0x40 && (pixel & 0xff) > 0x80;
}

} // namespace

// A window closing in the overview while its card hangs over the output's
// edge animates out on its own output only: the copy is cut at the edge and
// the output next to it shows nothing of it.
TEST_F(OverviewTest, AClosingCardStaysOnItsOutput) {
    if (!test::haveProgram("sh")) GTEST_SKIP() << "sh is not installed";
    // The strip of the first output runs along the outputs, left to right.
    OutputRule along;
    along.name = output().wlrOutput->name;
    along.workspace_axis = WorkspaceAxis::Horizontal;
    configStore().config.output.push_back(along);
    ASSERT_EQ(group().workspaceAxis(), 1);
    // A window on the workspace after the shown one: its preview starts in
    // the right part of the output and goes on past its edge.
    ASSERT_TRUE(open("ov-stay"));
    Workspace* shown = group().active;
    ASSERT_GT(group().workspaces.size(), shown->index + 1);
    ASSERT_TRUE(act({"workspace-switch", std::to_string(shown->index + 2)}));
    View* view = compositor->openFocused(solidFoot("ov-edge", "ff00ff"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(act({"workspace-switch", std::to_string(shown->index + 1)}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return group().active == shown; }));

    // A second output to the right of the first, across the strip's far edge.
    const wlr_box first = output().layoutBox();
    const auto created = compositor->run(
        {BRIVELWC_BIN, "output-create", "T2", std::to_string(first.width) + "x" + std::to_string(first.height)});
    ASSERT_EQ(created.status, 0) << created.out;
    Output* second = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        for (const auto& candidate : server().outputs)
            if (candidate->wlrOutput && std::string(candidate->wlrOutput->name) == "T2") second = candidate.get();
        return second && second->layoutBox().x == first.x + first.width && second->layoutBox().y == first.y;
    }));
    const wlr_box stayed = output().layoutBox();
    ASSERT_TRUE(wlr_box_equal(&first, &stayed));
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().presentedOpen() && overview().stateFor(second); }));
    const Overview::Card* card = cardOf(view);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->state, overview().stateFor(&output()));
    const wlr_box box = card->box;
    const int edge = first.x + first.width;
    ASSERT_LT(box.x + 20, edge) << box.x << "," << box.y << " " << box.width << "x" << box.height;
    ASSERT_GT(box.x + box.width, edge + 20) << box.x << "," << box.y << " " << box.width << "x" << box.height;

    Config& cfg = configStore().config;
    cfg.animation.enabled = true;
    cfg.animation.overview.enabled = false;
    // Long enough that a slow machine still sees the copy (a spring would
    // take its own time).
    cfg.animation.windows_out.duration_ms = 60000;
    cfg.animation.windows_out.curve = AnimationCurve::fromEasing(Easing::Linear);
    view->requestClose();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("ov-edge") == nullptr; }));
    ASSERT_EQ(server().closeSnapshots.size(), 1u);
    // The copy shows left of the edge; right of it, on the second output, nothing of it.
    const int cy = box.y + box.height / 2;
    test::Image image;
    std::string seen;
    ASSERT_TRUE(grim(image,
                     [&](const test::Image& shot) {
                         if (seen.empty() && !server().closeSnapshots.empty()) {
                             const wlr_scene_node& copy = server().closeSnapshots.front()->root->node;
                             seen =
                                 std::to_string(copy.x) + "," + std::to_string(copy.y) + (copy.enabled ? "" : " off");
                         }
                         return shot.width >= edge + 20 && edgeMagenta(shot.at((box.x + edge) / 2, cy));
                     }))
        << std::hex << image.at((box.x + edge) / 2, cy) << std::dec << " card " << box.x << "," << box.y << " "
        << box.width << "x" << box.height << " copy at " << seen << " shot " << image.width << "x" << image.height;
    int leaked = 0;
    for (int x = edge; x < std::min(box.x + box.width, image.width); x += 4)
        for (int y = box.y; y < box.y + box.height; y += 4) leaked += edgeMagenta(image.at(x, y));
    EXPECT_EQ(leaked, 0);
}
