// The live copies the overview shows, seen by grim: window cards with the
// rounded corners of their windows, blur behind a window of a blur rule,
// an X11 window cut to its SHAPE, dialogs joining and leaving their
// parent's card, and wallpapers and panels inside the previews, kept to
// their preview boxes and followed as they come and go.

#include "overview_fixture.hpp"

#include <csignal>

#include "view/surface_effects.hpp"
#include "xwayland/xwayland.hpp"

using namespace halvoren;
using halvoren::test::OverviewTest;

namespace {

constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff;

uint32_t channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xff; }

// A foot window of one colour: its background, with nothing typed into it.
std::vector<std::string> footOf(const std::string& appId, const std::string& rgb,
                                const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{"foot",
                                  "-a",
                                  appId,
                                  "-o",
                                  "main.initial-window-size-pixels=500x400",
                                  "-o",
                                  "colors-dark.background=" + rgb,
                                  "-o",
                                  "colors-dark.cursor=" + rgb + " " + rgb};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.insert(argv.end(), {"sh", "-c", "sleep 1000"});
    return argv;
}

class OverviewMirrors : public OverviewTest {
protected:
    void SetUp() override {}

    void startWith(LayoutMode mode, const std::function<void()>& prepare = {}) { start(mode, prepare); }

    // The preview of a workspace index on the first output, as now laid out.
    wlr_box preview(size_t index) {
        Overview::OutputState* state = overview().stateFor(&output());
        Overview::PreviewMetrics metrics;
        if (!state || !overview().previewMetrics(*state, overview().zoom(), metrics)) return {};
        return Overview::previewBox(metrics, state->rowAnimation.current, index);
    }

    bool openOverview() {
        return act({"overview-open"}) && compositor->dispatchUntil([&] { return overview().presentedOpen(); });
    }

    test::TempDir dir{"brivel-overview-mirrors"};
};

// A card is rounded as its window is inside its border ring; a window
// without a border shows square corners on its card.
TEST_F(OverviewMirrors, CardsAreRoundedAsTheirWindowsInsideTheirBorder) {
    struct Case {
        int borderWidth;
        bool rounded;
    };
    for (const Case c : {Case{2, true}, Case{0, false}}) {
        SCOPED_TRACE(c.borderWidth);
        startWith(LayoutMode::Stacking, [c] {
            Config& cfg = configStore().config;
            cfg.appearance.corner_radius = 30;
            cfg.appearance.border_width = c.borderWidth;
            cfg.appearance.outer_border_width = 0;
        });
        if (IsSkipped()) return;
        View* view = compositor->openFocused(footOf("ov-round", "ff0000"));
        ASSERT_TRUE(view);
        ASSERT_TRUE(openOverview());
        const Overview::Card* card = cardOf(view);
        ASSERT_TRUE(card);
        const wlr_box box = card->box;
        test::Image image;
        // The middle of the top edge is the window's; the corner pixel
        // belongs to the ring (or what lies behind) once it is rounded.
        EXPECT_TRUE(grim(image,
                         [&](const test::Image& shot) {
                             return shot.at(box.x + box.width / 2, box.y + 1) == kRed &&
                                    shot.at(box.x + box.width / 2, box.y + box.height - 2) == kRed;
                         }))
            << std::hex << image.at(box.x + box.width / 2, box.y + 1);
        // The top left corner carries the letter badge.
        for (const auto& [x, y] :
             {std::pair{box.x + box.width - 2, box.y + 1}, std::pair{box.x + 1, box.y + box.height - 2},
              std::pair{box.x + box.width - 2, box.y + box.height - 2}})
            EXPECT_EQ(image.at(x, y) != kRed, c.rounded) << x << "," << y << " " << std::hex << image.at(x, y);
        // Ten pixels in along the diagonal is inside the rounding (radius 14 at zoom 0.5).
        EXPECT_EQ(image.at(box.x + box.width - 11, box.y + box.height - 11), kRed);
        compositor.reset();
    }
}

// Behind a see-through window of a blur rule its card blurs what lies
// behind it: across the line where a red wallpaper half meets a blue one
// the card shows the two mixed, while the preview beside it keeps the line
// sharp.
TEST_F(OverviewMirrors, ACardOfABlurRuleBlursWhatLiesBehindIt) {
    const std::string file = dir.file("config.toml");
    dir.write("config.toml", "[appearance.blur]\nenabled = true\n[overview]\nbackground_blur = false\n"
                             "[[window_rule]]\nmatch.app_id = \"^ov-blur$\"\nblur = true\n");
    startWith(LayoutMode::Stacking, [file] { test::loadConfigWithoutAnimations(file); });
    if (IsSkipped()) return;
    compositor->spawn({LAYER_CLIENT, "left", "0", "7", "0", "640", "0", "ff0000", "0"});
    compositor->spawn({LAYER_CLIENT, "right", "0", "11", "0", "640", "0", "0000ff", "0"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().layerSurfaces.size() == 2; }));
    View* view = compositor->openFocused(footOf("ov-blur", "000000", {"-o", "colors-dark.alpha=0.0"}));
    ASSERT_TRUE(view);
    ASSERT_TRUE(openOverview());
    const Overview::Card* card = cardOf(view);
    ASSERT_TRUE(card);
    const wlr_box box = card->box;
    const wlr_box shown = preview(group().active->index);
    // The wallpaper's line in the preview, and the card across it.
    const int line = shown.x + shown.width / 2;
    ASSERT_LT(box.x + 20, line);
    ASSERT_GT(box.x + box.width - 20, line);
    ASSERT_TRUE(card->blur && card->blur->node());
    EXPECT_TRUE(card->blur->node()->node.enabled);
    test::Image image;
    const int inside = box.y + box.height / 2, above = box.y - 10;
    ASSERT_GT(above, shown.y);
    EXPECT_TRUE(grim(image,
                     [&](const test::Image& shot) {
                         const uint32_t beside = shot.at(line - 3, above);
                         const uint32_t blurred = shot.at(line - 3, inside);
                         return channel(beside, 16) > 0xc0 && channel(beside, 0) < 0x20 && channel(blurred, 0) > 0x30 &&
                                channel(blurred, 16) > 0x30;
                     }))
        << std::hex << image.at(line - 3, above) << " " << image.at(line - 3, inside);
}

// An X11 window cut to its SHAPE (xeyes) is cut the same way on its card:
// between the eyes the preview shows through, the eyes are drawn.
TEST_F(OverviewMirrors, AShapedX11WindowKeepsItsShapeOnItsCard) {
    startWith(LayoutMode::Stacking, [] {
        Config& cfg = configStore().config;
        cfg.colors.overview.workspace_background = rgba(0x00ff00ff);
        cfg.overview.workspace_wallpaper = false;
    });
    if (IsSkipped()) return;
    for (const char* program : {"Xwayland", "xeyes"})
        if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
    ASSERT_NE(server().xwayland, nullptr);
    compositor->spawn({"xeyes", "-geometry", "300x200"});
    View* view = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] {
            view = compositor->mappedView("XEyes");
            return view && server().xwayland->surfaceShape(view->rootSurface()) != nullptr;
        },
        60000));
    ASSERT_TRUE(openOverview());
    const Overview::Card* card = cardOf(view);
    ASSERT_TRUE(card);
    const wlr_box box = card->box;
    // Between the two eyes near the top lies outside both ellipses; the
    // middle of the left eye inside.
    const int gapX = box.x + box.width / 2, gapY = box.y + box.height / 8;
    const int eyeX = box.x + box.width / 4, eyeY = box.y + box.height / 2 + box.height / 8;
    test::Image image;
    EXPECT_TRUE(grim(
        image, [&](const test::Image& shot) { return shot.at(gapX, gapY) == kGreen && shot.at(eyeX, eyeY) != kGreen; }))
        << std::hex << image.at(gapX, gapY) << " " << image.at(eyeX, eyeY);
}

// A dialog attached while the overview is open is drawn on its parent's
// card, over the middle of it; detached again it leaves the card.
TEST_F(OverviewMirrors, ADialogJoinsAndLeavesItsParentsCard) {
    startWith(LayoutMode::Scrolling);
    if (IsSkipped()) return;
    const pid_t client = compositor->spawn({DIALOG_CLIENT, "ov-main", "plain"});
    View* main = nullptr;
    View* dialog = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        main = compositor->mappedView("ov-main");
        dialog = compositor->mappedView("ov-main-dialog");
        return main && dialog;
    }));
    ASSERT_EQ(dialog->attachParent, nullptr);
    ASSERT_TRUE(openOverview());
    auto records = [&](const View* of) {
        const Overview::Card* card = cardOf(main);
        if (!card) return -1;
        int count = 0;
        for (const auto& record : card->surfaces) count += record->view == of;
        return count;
    };
    ASSERT_EQ(records(dialog), 0);
    // The copy of the window keeps its place below the copies that join
    // above it: the scene never sees it moved over them on the way.
    wlr_scene_node* windowCopy = nullptr;
    for (const auto& record : cardOf(main)->surfaces)
        if (record->view == main && record->isRoot && record->buffer) windowCopy = &record->buffer->node;
    ASSERT_TRUE(windowCopy);
    struct RaisedUpdates {
        wl_listener listener{}; // first: the notifier finds the record from it
        wlr_scene_node* node = nullptr;
        int count = 0;
    } raised{.node = windowCopy};
    raised.listener.notify = [](wl_listener* listener, void* data) {
        auto* self = reinterpret_cast<RaisedUpdates*>(listener);
        wlr_scene_node* node = self->node;
        const wl_list* siblings = &node->parent->children;
        if (static_cast<wlr_scene_node*>(data) == node && node->link.next == siblings && siblings->next != &node->link)
            ++self->count;
    };
    ASSERT_TRUE(wlr_scene_node_add_update_listener(&compositor->server().scene->tree.node, &raised.listener));
    // Made modal, the dialog attaches to its parent.
    ::kill(client, SIGUSR1);
    const bool attached = compositor->dispatchUntil([&] { return dialog->attachParent == main; });
    const bool joined = attached && compositor->dispatchUntil([&] { return records(dialog) == 1; });
    wl_list_remove(&raised.listener.link);
    ASSERT_TRUE(attached);
    EXPECT_EQ(cardOf(dialog), nullptr);
    ASSERT_TRUE(joined);
    EXPECT_EQ(raised.count, 0) << "the window's copy was raised over the dialog's";
    const Overview::CardSurface* dialogCopy = nullptr;
    for (const auto& record : cardOf(main)->surfaces)
        if (record->view == dialog && record->buffer) dialogCopy = record.get();
    ASSERT_TRUE(dialogCopy);
    EXPECT_EQ(windowCopy->link.next, &dialogCopy->buffer->node.link) << "the dialog's copy is not right above";
    const wlr_box box = cardOf(main)->box;
    test::Image image;
    EXPECT_TRUE(grim(image,
                     [&](const test::Image& shot) {
                         return shot.at(box.x + box.width / 2, box.y + box.height / 2) == kBlue &&
                                shot.at(box.x + 4, box.y + box.height / 2) != kBlue;
                     }))
        << std::hex << image.at(box.x + box.width / 2, box.y + box.height / 2);
    // No longer modal, it leaves the card and is a window of its own again.
    ::kill(client, SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->attachParent == nullptr; }));
    EXPECT_EQ(records(dialog), 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return cardOf(dialog) != nullptr; }));
}

// The wallpaper (swaybg) inside each preview has the preview's rounded
// corners and stays within its box: outside it only the tinted desktop
// shows.
TEST_F(OverviewMirrors, EachPreviewsWallpaperStaysWithinItsBox) {
    startWith(LayoutMode::Scrolling, [] {
        Config& cfg = configStore().config;
        cfg.appearance.corner_radius = 20;
        cfg.overview.background_blur = false;
    });
    if (IsSkipped()) return;
    if (!test::haveProgram("swaybg")) GTEST_SKIP() << "swaybg is not installed";
    ASSERT_TRUE(open("ov-a"));
    compositor->spawn({"swaybg", "-c", "#00ff00", "-m", "solid_color"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().layerSurfaces.size() == 1; }));
    ASSERT_GT(group().workspaces.size(), 1u);
    ASSERT_TRUE(openOverview());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return overview().stateFor(&output())->desktopSurfaces.size() == 1; }));
    const wlr_box out = output().layoutBox();
    // The next workspace's preview is empty: wallpaper only.
    const wlr_box next = preview(group().active->index + 1);
    const bool horizontal = group().workspaceAxis() == 1;
    ASSERT_LT(horizontal ? next.x + 30 : next.y + 30, horizontal ? out.width : out.height);
    const int gap = horizontal ? next.x - 4 : next.y - 4;
    test::Image image;
    EXPECT_TRUE(grim(image,
                     [&](const test::Image& shot) {
                         return shot.at(next.x + 15, next.y + 15) == kGreen &&
                                shot.at(next.x + next.width / 2, next.y + 2) == kGreen;
                     }))
        << std::hex << image.at(next.x + 15, next.y + 15);
    EXPECT_NE(image.at(next.x, next.y), kGreen);
    EXPECT_NE(image.at(next.x + 1, next.y + 1), kGreen);
    EXPECT_NE(horizontal ? image.at(gap, next.y + 40) : image.at(next.x + 40, gap), kGreen);
}

// A panel that maps or goes while the overview is open shows in the
// previews, or leaves them, at once.
TEST_F(OverviewMirrors, PanelsComingAndGoingWhileItIsOpenFollowInThePreviews) {
    startWith(LayoutMode::Scrolling);
    if (IsSkipped()) return;
    ASSERT_TRUE(open("ov-a"));
    ASSERT_TRUE(openOverview());
    Overview::OutputState* state = overview().stateFor(&output());
    ASSERT_TRUE(state->desktopSurfaces.empty());
    const pid_t panel = compositor->spawn({LAYER_CLIENT, "panel", "1", "13", "0", "0", "40", "0000ff", "0"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return state->desktopSurfaces.size() == 1; }));
    for (const auto& background : state->backgrounds) EXPECT_EQ(background.mirrors.size(), 1u);
    const wlr_box next = preview(group().active->index + 1);
    test::Image image;
    EXPECT_TRUE(grim(image, [&](const test::Image& shot) { return shot.at(next.x + 40, next.y + 5) == kBlue; }))
        << std::hex << image.at(next.x + 40, next.y + 5);
    compositor->kill(panel);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return state->desktopSurfaces.empty(); }));
    for (const auto& background : state->backgrounds) EXPECT_TRUE(background.mirrors.empty());
}

} // namespace
