// Dialogs of a real client that attach to their parent window: a modal
// xdg-dialog window hangs centred over its parent, moves and hides with it,
// takes its keyboard input and shades it; the modal flag, window rules and
// the [general] setting decide whether it attaches.

#include <algorithm>
#include <cmath>
#include <csignal>
#include <optional>

#include <gtest/gtest.h>

#include "held_transition.hpp"
#include "live_compositor.hpp"
#include "frame_point.hpp"
#include "ppm_image.hpp"
#include "screenshot_poll.hpp"
#include "server/scene.hpp"
#include "test_pointer.hpp"

extern "C" {
#include <linux/input-event-codes.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_seat.h>
}

extern "C" {
#include <wlr/types/wlr_xdg_shell.h>
}

#include "app/listener.hpp"
#include "config/animation_curve.hpp"
#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "ui/title_bar_geometry.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;
using halvoren::test::Image;
using halvoren::test::LiveCompositor;

namespace {

class Dialogs : public ::testing::Test {
protected:
    void start(const std::string& config = {}) {
        dir.write("config.toml", config);
        const std::string file = dir.file("config.toml");
        compositor = std::make_unique<LiveCompositor>([file] { test::loadConfigWithoutAnimations(file); });
    }

    // Starts the client; true once its main window and its dialog are mapped.
    // What the client reports of the pointer goes to a file of its own.
    bool open(const std::string& appId, const char* mode = "modal") {
        pids[appId] = compositor->spawn({DIALOG_CLIENT, appId, mode}, reportOf(appId));
        return compositor->dispatchUntil([&] { return compositor->mappedView(appId) && dialogOf(appId); });
    }

    View* dialogOf(const std::string& appId) { return compositor->mappedView(appId + "-dialog"); }
    std::string reportOf(const std::string& appId) { return dir.file(appId + ".out"); }

    void signal(const std::string& appId, int number) { ::kill(pids[appId], number); }

    Image screenshot() {
        const std::string shot = compositor->dir().file("shot.ppm");
        if (compositor->run({"grim", "-t", "ppm", shot}).status != 0) return {};
        return test::readPpm(shot);
    }

    test::TempDir dir{"brivel-dialogs"};
    std::unique_ptr<LiveCompositor> compositor;
    std::map<std::string, pid_t> pids;
};

// The dialog's box is centred over its parent's.
bool centredOver(const View* dialog, const View* parent) {
    const wlr_box d = dialog->presentedBox;
    const wlr_box p = parent->presentedBox;
    return d.width > 0 && std::abs(2 * d.x + d.width - (2 * p.x + p.width)) <= 1 &&
           std::abs(2 * d.y + d.height - (2 * p.y + p.height)) <= 1;
}

int channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xff); }

// A modal dialog that asked to be fullscreen before it mapped takes no
// state of its own once attached: it is not fullscreen, and stays in its
// parent's tree, where it moves with its parent.
TEST_F(Dialogs, AModalDialogThatAskedForFullscreenStaysWithItsParent) {
    start("[layout]\nmode = \"stacking\"\n");
    pids["full"] = compositor->spawn({DIALOG_CLIENT, "full", "fullscreen"}, reportOf("full"));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("full") && dialogOf("full"); }));
    View* parent = compositor->mappedView("full");
    View* dialog = dialogOf("full");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->attachParent == parent; }));
    ASSERT_TRUE(dialog->requestedFullscreen());
    ASSERT_TRUE(compositor->settle(*parent));
    EXPECT_FALSE(dialog->scheduledFullscreen());
    EXPECT_EQ(dialog->rootTree->node.parent, parent->attachmentTree);
}

// A child window that opens on another workspace than its parent's (the
// user went on while the program was busy) is placed as any window that
// opens there: not over where its parent sits on the workspace it left, but
// in the middle of a stacking workspace with nothing else on it.
TEST_F(Dialogs, AChildOpeningAwayFromItsParentIsPlacedWithoutIt) {
    start("[layout]\nmode = \"stacking\"\n");
    compositor->declareWorkspaces(2);
    pids["away"] = compositor->spawn({DIALOG_CLIENT, "away", "later-plain"}, reportOf("away"));
    View* parent = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (parent = compositor->mappedView("away")) != nullptr; }));
    ASSERT_TRUE(compositor->settle(*parent));
    // The parent in a corner of its workspace, which the user then leaves.
    const wlr_box area = parent->floatingUsableArea();
    parent->setPosition(area.x + 20, area.y + 20);
    WorkspaceGroup& group = *compositor->server().outputs.front()->workspaceGroup;
    Workspace* second = group.workspaces[1].get();
    group.activate(second, false);
    signal("away", SIGUSR1);
    View* child = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (child = dialogOf("away")) != nullptr; }));
    ASSERT_TRUE(compositor->settle(*child));
    ASSERT_EQ(child->workspace, second);
    ASSERT_EQ(child->attachParent, nullptr);
    ASSERT_EQ(child->shellParent(), parent);
    ASSERT_EQ(child->transientParent(), nullptr);
    const wlr_box g = child->geometryBox();
    const int title = child->titleBarHeight();
    EXPECT_NEAR(child->layoutTargetX(), area.x + (area.width - g.width) / 2, 1);
    EXPECT_NEAR(child->layoutTargetY(), area.y + title + (area.height - g.height - title) / 2, 1);
}

TEST_F(Dialogs, AModalDialogAttachesFollowsItsParentTakesItsInputAndShadesIt) {
    start();
    ASSERT_TRUE(open("editor"));
    View* parent = compositor->mappedView("editor");
    View* dialog = dialogOf("editor");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->attachParent == parent; }));
    EXPECT_EQ(parent->attachments, std::vector<View*>{dialog});
    EXPECT_EQ(dialog->workspace, nullptr);
    ASSERT_NE(parent->workspace, nullptr);
    EXPECT_EQ(dialog->placementRoot(), parent);
    EXPECT_EQ(parent->inputDelegate(), dialog);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return centredOver(dialog, parent); }));
    EXPECT_EQ(compositor->focusedView(), dialog);
    EXPECT_NEAR(parent->modalShadeAlpha(), 0.3, 1e-6);

    // On screen: the white parent shaded by 30% black, the blue dialog not.
    const wlr_box p = parent->presentedBox;
    const wlr_box d = dialog->presentedBox;
    if (test::haveProgram("grim")) {
        EXPECT_TRUE(compositor->dispatchUntil([&] {
            const Image image = screenshot();
            if (image.width == 0) return false;
            const uint32_t shaded = image.at(p.x + 10, p.y + p.height / 2);
            const uint32_t blue = image.at(d.x + d.width / 2, d.y + d.height / 2);
            return std::abs(channel(shaded, 16) - 179) <= 2 && channel(shaded, 16) == channel(shaded, 0) &&
                   blue == 0x0000ff;
        }));
    }

    // Focusing the parent gives the keyboard to its dialog.
    compositor->server().focusManager->focusView(parent, FocusReason::PointerPress);
    EXPECT_EQ(compositor->focusedView(), dialog);

    // Moving the parent takes the dialog along.
    ASSERT_FALSE(parent->tiled);
    ASSERT_TRUE(parent->moveFloatingBy(-120, 40));
    EXPECT_NE(parent->presentedBox.x, p.x);
    EXPECT_TRUE(centredOver(dialog, parent));
    EXPECT_EQ(dialog->layoutX(), dialog->presentedBox.x);

    // A dialog of the same client that is not modal stays a window of its own.
    ASSERT_TRUE(open("other", "plain"));
    ASSERT_TRUE(compositor->caughtUp(*dialogOf("other")));
    EXPECT_EQ(dialogOf("other")->attachParent, nullptr);
    EXPECT_NE(dialogOf("other")->workspace, nullptr);

    // It hides and shows with its parent's workspace.
    ASSERT_EQ(compositor->msg({"workspace-switch", "2"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !parent->presented() && !dialog->presented(); }));
    ASSERT_EQ(compositor->msg({"workspace-switch", "1"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return parent->presented() && dialog->presented(); }));
}

// A dialog of its own is raised with its parent: over a fullscreen parent
// it shares the parent's layer, and it goes back when the parent leaves it.
// A floating window may snap into a region unless it hangs on another
// window: a dialog that only names its parent may, an attached one not.
// A reload that changes the corner radius gives the shade over a parent the
// parent's new corners at once.
TEST_F(Dialogs, AReloadGivesTheShadeTheNewCornerRadius) {
    start("[appearance]\ncorner_radius = 4\n");
    ASSERT_TRUE(open("editor"));
    View* parent = compositor->mappedView("editor");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return parent->modalShade && parent->modalShadeAlpha() > 0.0; }));
    ASSERT_EQ(parent->modalShade->corner_radii.top_left, 4);
    ASSERT_EQ(compositor->reloadWith("[appearance]\ncorner_radius = 30\n[animation]\nenabled = false\n"), "");
    EXPECT_EQ(parent->cornerRadius, 30);
    EXPECT_EQ(parent->modalShade->corner_radii.top_left, 30);
    EXPECT_EQ(parent->modalShade->corner_radii.bottom_right, 30);
}

TEST_F(Dialogs, OnlyAnAttachedDialogIsKeptOutOfTheRegions) {
    start("[layout]\nmode = \"stacking\"\n");
    struct Case {
        const char* appId;
        const char* mode;
        bool attached;
    };
    for (const Case& c : {Case{"plainer", "plain", false}, Case{"modaler", "modal", true}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(open(c.appId, c.mode));
        View* parent = compositor->mappedView(c.appId);
        View* dialog = dialogOf(c.appId);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return (dialog->attachParent == parent) == c.attached; }));
        ASSERT_EQ(dialog->shellParent(), parent);
        ASSERT_FALSE(dialog->tiled);
        EXPECT_EQ(dialog->canUseRegionGeometry(), !c.attached);
        EXPECT_EQ(dialog->canSetRegion(nullptr), !c.attached);
        EXPECT_TRUE(parent->canUseRegionGeometry());
    }
}

TEST_F(Dialogs, APlainDialogStaysAboveItsFullscreenParent) {
    if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
    start();
    ASSERT_TRUE(open("viewer", "plain"));
    View* parent = compositor->mappedView("viewer");
    View* dialog = dialogOf("viewer");
    ASSERT_EQ(dialog->attachParent, nullptr);
    ASSERT_EQ(dialog->transientParent(), parent);
    ASSERT_EQ(compositor->msg({"window-focus", parent->foreignId()}).status, 0);
    ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return parent->currentFullscreen(); }));
    Workspace* workspace = parent->workspace;
    EXPECT_EQ(dialog->rootTree->node.parent, workspace->fullscreenTree);
    const wlr_box g = dialog->geometryBox();
    const int x = dialog->layoutX() + g.width / 2;
    const int y = dialog->layoutY() + g.height / 2;
    EXPECT_TRUE(compositor->dispatchUntil([&] {
        const Image image = screenshot();
        return image.width > 0 && image.at(x, y) == 0x0000ff;
    }));

    ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !parent->currentFullscreen(); }));
    EXPECT_EQ(dialog->rootTree->node.parent, dialog->homeTree());
}

// A click on the shaded parent of a modal dialog reaches neither the parent
// nor its client's pointer; the dialog keeps the keyboard and is the one
// that takes the pointer over it.
TEST_F(Dialogs, ClicksOnAShadedParentReachNeitherItNorItsFocus) {
    start();
    ASSERT_TRUE(open("editor"));
    View* parent = compositor->mappedView("editor");
    View* dialog = dialogOf("editor");
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return dialog->attachParent == parent && centredOver(dialog, parent); }));
    ASSERT_EQ(compositor->focusedView(), dialog);
    Server& server = compositor->server();
    test::TestPointer mouse(server, "test mouse");
    // The pointer's events are handled as they come; what they queued has
    // run before the checks.
    auto moveTo = [&](double x, double y) {
        wlr_cursor* cursor = server.cursor->wlrCursor;
        mouse.move(x - cursor->x, y - cursor->y);
        ASSERT_TRUE(compositor->dispatchQueued());
    };
    auto click = [&] {
        mouse.button(BTN_LEFT, true);
        ASSERT_TRUE(compositor->dispatchQueued());
        mouse.button(BTN_LEFT, false);
        ASSERT_TRUE(compositor->dispatchQueued());
    };
    const wlr_box p = parent->presentedBox;
    const wlr_box d = dialog->presentedBox;
    wlr_seat* seat = server.seat->wlrSeat;
    // What the client saw before the dialog came does not count.
    const size_t before = test::readFile(reportOf("editor")).size();
    // Over the parent, outside the dialog: the hit test finds the parent but
    // hands out none of its surfaces.
    moveTo(p.x + 20, p.y + 20);
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    EXPECT_EQ(server.focusManager->viewAt(p.x + 20, p.y + 20, &surface, &sx, &sy), parent);
    EXPECT_EQ(surface, nullptr);
    click();
    EXPECT_NE(seat->pointer_state.focused_surface, parent->rootSurface());
    EXPECT_EQ(compositor->focusedView(), dialog);
    EXPECT_TRUE(dialog->scheduledActivated());
    EXPECT_FALSE(parent->scheduledActivated());
    // Over the dialog the pointer is the dialog's.
    moveTo(d.x + d.width / 2, d.y + d.height / 2);
    click();
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return test::readFile(reportOf("editor")).find("button dialog") != std::string::npos; }));
    EXPECT_EQ(seat->pointer_state.focused_surface, dialog->rootSurface());
    const std::string report = test::readFile(reportOf("editor")).substr(before);
    EXPECT_NE(report.find("enter dialog"), std::string::npos) << report;
    EXPECT_EQ(report.find("enter main"), std::string::npos) << report;
    EXPECT_EQ(report.find("button main"), std::string::npos) << report;
    EXPECT_EQ(compositor->focusedView(), dialog);
}

// A modal dialog that attaches while a button of its parent's title bar is
// held keeps the button from acting when it is let go over it: the parent
// is neither closed, maximized nor minimized.
TEST_F(Dialogs, ADialogAttachedWhileAFrameButtonIsHeldKeepsItFromActing) {
    start("[layout]\nmode = \"stacking\"\n\n[appearance.title_bar]\nmode = \"on\"\n");
    Server& server = compositor->server();
    Cursor& cursor = *server.cursor;
    test::TestPointer mouse(server, "test mouse");
    // A point of the window's title bar on the button, once it is drawn.
    auto buttonOf = [&](View* view, SsdFramePart part) { return test::framePoint(cursor, view, part); };
    struct Case {
        const char* appId;
        SsdFramePart button;
    };
    for (const Case& c : {Case{"closing", SsdFramePart::Close}, Case{"maximizing", SsdFramePart::Maximize},
                          Case{"minimizing", SsdFramePart::Minimize}}) {
        SCOPED_TRACE(c.appId);
        const std::string appId = c.appId;
        pids[appId] = compositor->spawn({DIALOG_CLIENT, appId, "later"}, reportOf(appId));
        View* parent = nullptr;
        std::optional<std::pair<double, double>> point;
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            parent = compositor->mappedView(appId);
            point = parent && compositor->focusedView() == parent ? buttonOf(parent, c.button) : std::nullopt;
            return point.has_value();
        }));
        cursor.warpTo(point->first, point->second);
        mouse.button(BTN_LEFT, true);
        ASSERT_EQ(cursor.pressedFrameView, parent);

        signal(appId, SIGUSR1); // the dialog comes now
        View* dialog = nullptr;
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            dialog = dialogOf(appId);
            return dialog && dialog->attachParent == parent && centredOver(dialog, parent);
        }));
        ASSERT_EQ(cursor.frameAt(point->first, point->second).part, static_cast<uint8_t>(c.button))
            << "the button is still under the pointer";
        mouse.button(BTN_LEFT, false);
        EXPECT_FALSE(parent->scheduledMaximized() || parent->floatingMaximized() || parent->maximizedToEdges);
        EXPECT_FALSE(parent->minimized);

        // A click on the dialog reaches the client after any close the
        // release would have sent it, which ends it.
        const wlr_box d = dialog->presentedBox;
        cursor.warpTo(d.x + d.width / 2.0, d.y + d.height / 2.0);
        mouse.button(BTN_LEFT, true);
        mouse.button(BTN_LEFT, false);
        std::optional<int> ended;
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            ended = compositor->exitStatus(pids[appId]);
            return ended || test::readFile(reportOf(appId)).find("button dialog") != std::string::npos;
        }));
        EXPECT_FALSE(ended) << "the parent was asked to close";
        if (ended) continue;
        EXPECT_EQ(compositor->mappedView(appId), parent);
        compositor->kill(pids[appId]);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView(appId) == nullptr; }));
    }
}

TEST_F(Dialogs, ClearingTheModalFlagDetachesAndClosingTheDialogLiftsTheShade) {
    start();
    ASSERT_TRUE(open("editor"));
    View* parent = compositor->mappedView("editor");
    View* dialog = dialogOf("editor");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->attachParent == parent; }));

    signal("editor", SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->attachParent == nullptr; }));
    EXPECT_TRUE(parent->attachments.empty());
    EXPECT_EQ(dialog->workspace, parent->workspace);
    EXPECT_EQ(parent->modalShadeAlpha(), 0.0);
    EXPECT_EQ(parent->inputDelegate(), parent);

    signal("editor", SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->attachParent == parent; }));
    EXPECT_EQ(dialog->workspace, nullptr);
    EXPECT_GT(parent->modalShadeAlpha(), 0.0);

    signal("editor", SIGUSR2);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialogOf("editor") == nullptr; }));
    EXPECT_TRUE(parent->attachments.empty());
    EXPECT_EQ(parent->modalShadeAlpha(), 0.0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == parent; }));
}

// An attached dialog is placed by its parent: the floating clamp that keeps
// windows on the area leaves it alone, and takes it up once it detaches.
TEST_F(Dialogs, AnAttachedDialogIsNotClampedOntoTheAreaOfItsOwn) {
    start("[layout]\nmode = \"stacking\"\n");
    ASSERT_TRUE(open("editor"));
    View* parent = compositor->mappedView("editor");
    View* dialog = dialogOf("editor");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->attachParent == parent; }));
    const wlr_box geometry = dialog->geometryBox();
    ASSERT_GT(geometry.width, 0);
    const FloatingPoint farAway{-5000, -5000};
    EXPECT_FALSE(dialog->floatingClampTarget(farAway, geometry.width, geometry.height, false).has_value());
    EXPECT_FALSE(dialog->floatingClampTarget(farAway, geometry.width, geometry.height, true).has_value());

    signal("editor", SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->attachParent == nullptr; }));
    const auto clamped = dialog->floatingClampTarget(farAway, geometry.width, geometry.height, false);
    ASSERT_TRUE(clamped.has_value()) << "a window of its own is kept on the area";
    const wlr_box area = dialog->floatingUsableArea();
    EXPECT_GT(clamped->x + geometry.width, area.x);
    EXPECT_GT(clamped->y + geometry.height, area.y);
}

TEST_F(Dialogs, TheShadeFadesInWithTheDialogAndOutWhenItGoes) {
    compositor = std::make_unique<LiveCompositor>([] {
        configStore().config.animation.enabled = true;
        configStore().config.animation.dialogs.duration_ms = 1500;
    });
    ASSERT_TRUE(open("editor"));
    View* parent = compositor->mappedView("editor");
    View* dialog = dialogOf("editor");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->attachParent == parent; }));
    // Each change passes through values between none and the full 30%.
    const double dim = config().animation.dialogs.dim;
    auto fadesTo = [&](double alpha) {
        bool between = false;
        const bool reached = compositor->dispatchUntil(
            [&] {
                const double now = parent->modalShadeAlpha();
                between = between || (now > 0.01 && now < dim - 0.01);
                return std::abs(now - alpha) < 1e-6;
            },
            15000);
        return reached && between;
    };
    // (The first attachment may come before the parent is mapped, when the
    // shade snaps.)
    ASSERT_TRUE(compositor->dispatchUntil([&] { return std::abs(parent->modalShadeAlpha() - dim) < 1e-6; }, 15000));
    signal("editor", SIGUSR1);
    EXPECT_TRUE(fadesTo(0.0));
    signal("editor", SIGUSR1);
    EXPECT_TRUE(fadesTo(dim));
    signal("editor", SIGUSR2);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialogOf("editor") == nullptr; }));
    EXPECT_TRUE(fadesTo(0.0));
}

// The place of a node among its siblings, bottom first; -1 without one.
int stackingIndex(const wlr_scene_node* node) {
    if (!node || !node->parent) return -1;
    int index = 0;
    const wlr_scene_node* sibling;
    wl_list_for_each(sibling, &node->parent->children, link) {
        if (sibling == node) return index;
        ++index;
    }
    return -1;
}

// Above the parent's content its frame, then the shade, then its dialogs on
// top; and while the parent grows over the resize timeline, neither the
// frame nor the dialogs are restacked on its frames, which would redraw each
// of them whole.
TEST_F(Dialogs, TheParentsFrameStaysBelowItsDialogsWhileItAnimates) {
    compositor = std::make_unique<LiveCompositor>([] {
        Config& c = configStore().config;
        c.animation.enabled = true;
        c.animation.windows_resize.duration_ms = 1500;
        c.animation.dialogs.duration_ms = 1;
        c.appearance.title_bar.mode = TitleBarMode::Forced;
    });
    ASSERT_TRUE(open("editor"));
    View* parent = compositor->mappedView("editor");
    View* dialog = dialogOf("editor");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->attachParent == parent && parent->modalShade; }));
    ASSERT_TRUE(parent->chromeTree && parent->attachmentTree && parent->ssdFrame);
    const auto inOrder = [&] {
        const int chrome = stackingIndex(&parent->chromeTree->node);
        const int shade = stackingIndex(&parent->modalShade->node);
        const int dialogs = stackingIndex(&parent->attachmentTree->node);
        return chrome >= 0 && chrome < shade && shade < dialogs &&
               parent->attachmentTree->node.link.next == &parent->rootTree->children;
    };
    EXPECT_TRUE(inOrder());

    struct Restacks {
        const View* parent;
        int count = 0;
        void handle(wlr_scene_node* node) {
            // The shade follows the parent's size; the two trees only move in the stack.
            if (node == &parent->chromeTree->node || node == &parent->attachmentTree->node) ++count;
        }
    } restacks{parent};
    Listener update;
    wlr_scene* scene = compositor->server().scene;
    update.connectThrough<&Restacks::handle>(&restacks, [scene](wl_listener* listener) {
        return wlr_scene_node_add_update_listener(&scene->tree.node, listener);
    });
    const int width = parent->presentedBox.width;
    ASSERT_EQ(compositor->msg({"window-toggle-maximize"}).status, 0);
    bool animated = false;
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] {
            animated = animated || parent->sizeAnimating();
            return animated && !parent->sizeAnimating();
        },
        20000));
    update.disconnect();
    EXPECT_GT(parent->presentedBox.width, width);
    EXPECT_EQ(restacks.count, 0);
    EXPECT_TRUE(inOrder());
}

// Where a screenshot shows the blue of a dialog: the box of the pixels far
// bluer than they are red or green, which the white of its parent, shaded
// or not, the windows' borders and the background are not; empty when no
// pixel is.
std::optional<wlr_box> blueBox(const Image& image) {
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t rgb = image.at(x, y);
            const int blue = channel(rgb, 0);
            if (blue < channel(rgb, 16) + 100 || blue < channel(rgb, 8) + 100) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (right < 0) return std::nullopt;
    return wlr_box{left, top, right - left + 1, bottom - top + 1};
}

// The dialog's box lies inside its parent's, centred on it to a pixel.
bool centredInside(const wlr_box& dialog, const wlr_box& parent) {
    return dialog.x >= parent.x && dialog.y >= parent.y && dialog.x + dialog.width <= parent.x + parent.width &&
           dialog.y + dialog.height <= parent.y + parent.height &&
           std::abs(2 * dialog.x + dialog.width - (2 * parent.x + parent.width)) <= 2 &&
           std::abs(2 * dialog.y + dialog.height - (2 * parent.y + parent.height)) <= 2;
}

std::string boxText(const wlr_box& box) {
    return std::to_string(box.x) + "," + std::to_string(box.y) + " " + std::to_string(box.width) + "x" +
           std::to_string(box.height);
}

// With the opening animation on, a modal dialog fades and grows in where
// its parent's attachment layout puts it: centred over the parent at every
// point of its opening and after it, over a parent moved before the dialog
// came as well as over one left where it opened. The opening is long and
// held at points of its way while screenshots look at it
// (held_transition.hpp says why), then let go to its end.
TEST_F(Dialogs, AModalDialogOpensCentredOverItsParentWithTheOpeningAnimation) {
    if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
    struct Case {
        const char* name;
        int dx, dy;
    };
    constexpr double kStartScale = 0.5;
    for (const Case& c : {Case{"parent where it opened", 0, 0}, Case{"parent moved first", -160, 70}}) {
        SCOPED_TRACE(c.name);
        compositor = std::make_unique<LiveCompositor>([] {
            Config& cfg = configStore().config;
            cfg.animation.enabled = true;
            // The default popin, linear, so that a point of its way is a
            // known scale.
            cfg.animation.windows_in.style = "popin";
            cfg.animation.windows_in.scale = kStartScale;
            cfg.animation.windows_in.duration_ms = test::kHeldTransitionMs;
            cfg.animation.windows_in.curve = AnimationCurve::fromEasing(Easing::Linear);
        });
        pids["editor"] = compositor->spawn({DIALOG_CLIENT, "editor", "later"}, reportOf("editor"));
        View* parent = nullptr;
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            parent = compositor->mappedView("editor");
            // The parent's own opening goes to its end at once.
            if (parent && parent->fade.running) test::holdAt(parent->fade, 1.0);
            return parent && !parent->hasActiveAnimations();
        }));
        ASSERT_FALSE(parent->tiled);
        if (c.dx || c.dy) {
            ASSERT_TRUE(parent->moveFloatingBy(c.dx, c.dy));
            ASSERT_TRUE(compositor->dispatchUntil([&] { return !parent->hasActiveAnimations(); }));
        }
        const wlr_box p = parent->presentedBox;
        signal("editor", SIGUSR1);
        View* dialog = nullptr;
        ASSERT_TRUE(compositor->dispatchUntil([&] { return (dialog = dialogOf("editor")) != nullptr; }));
        ASSERT_EQ(dialog->attachParent, parent);
        // Its opening runs, its start stamped by a frame.
        ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->fade.running && dialog->fade.startTime != 0.0; }));

        for (const double share : {0.5, 0.7, 0.9}) {
            SCOPED_TRACE("held at " + std::to_string(share));
            ASSERT_TRUE(test::holdAt(dialog->fade, share));
            const double scale = kStartScale + (1.0 - kStartScale) * share;
            const int width = static_cast<int>(std::lround(dialog->geometryBox().width * scale));
            const int height = static_cast<int>(std::lround(dialog->geometryBox().height * scale));
            // Until a picture shows the dialog at the size of that point (one
            // from before the hold shows it smaller).
            std::optional<wlr_box> seen;
            const bool grown = compositor->dispatchUntil([&] {
                const Image shot = screenshot();
                seen = shot.width > 0 ? blueBox(shot) : std::nullopt;
                return seen && std::abs(seen->width - width) <= 3 && std::abs(seen->height - height) <= 3;
            });
            EXPECT_TRUE(grown) << (seen ? boxText(*seen) : "no dialog") << " for " << width << "x" << height;
            ASSERT_TRUE(seen.has_value());
            EXPECT_TRUE(centredInside(*seen, p)) << "during the opening: " << boxText(*seen) << " over " << boxText(p);
        }
        ASSERT_TRUE(test::holdAt(dialog->fade, 1.0));

        ASSERT_TRUE(compositor->dispatchUntil([&] { return !dialog->hasActiveAnimations(); }));
        const Image shot = screenshot();
        ASSERT_GT(shot.width, 0);
        const std::optional<wlr_box> seen = blueBox(shot);
        ASSERT_TRUE(seen.has_value()) << "the dialog is not shown";
        EXPECT_TRUE(centredInside(*seen, p)) << "after the opening: " << boxText(*seen) << " over " << boxText(p);
        EXPECT_EQ(seen->width, dialog->geometryBox().width);
        EXPECT_EQ(seen->height, dialog->geometryBox().height);
        EXPECT_EQ(parent->presentedBox.x, p.x);
        EXPECT_EQ(parent->presentedBox.y, p.y);
        compositor.reset();
        pids.clear();
    }
}

// A window of its own on its way to another place stops there when it
// attaches: from then on its parent places it, centred, in every frame.
TEST_F(Dialogs, AWindowThatAttachesWhileItMovesStopsAndIsCentredOverItsParent) {
    if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
    compositor = std::make_unique<LiveCompositor>([] {
        Config& cfg = configStore().config;
        cfg.animation.enabled = true;
        cfg.animation.windows_in.enabled = false;
        cfg.animation.windows_move.duration_ms = 4000;
        cfg.animation.windows_move.curve = AnimationCurve::fromEasing(Easing::Linear);
    });
    ASSERT_TRUE(open("editor", "orphan"));
    View* parent = compositor->mappedView("editor");
    View* dialog = dialogOf("editor");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !parent->hasActiveAnimations(); }));
    ASSERT_EQ(dialog->attachParent, nullptr);
    ASSERT_FALSE(dialog->tiled);
    ASSERT_TRUE(dialog->moveFloatingBy(300, 150));
    ASSERT_TRUE(compositor->dispatchFrame());
    ASSERT_TRUE(dialog->positionAnimating());
    signal("editor", SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->attachParent == parent; }));
    EXPECT_FALSE(dialog->positionAnimating());
    const wlr_box p = parent->presentedBox;
    for (int i = 0; i < 3; ++i) {
        const Image shot = screenshot();
        ASSERT_GT(shot.width, 0);
        const std::optional<wlr_box> seen = blueBox(shot);
        ASSERT_TRUE(seen.has_value());
        EXPECT_TRUE(centredInside(*seen, p)) << boxText(*seen) << " over " << boxText(p);
    }
}

TEST_F(Dialogs, ADialogGivenItsParentAfterMappingAttachesThen) {
    start();
    ASSERT_TRUE(open("editor", "orphan"));
    View* parent = compositor->mappedView("editor");
    View* dialog = dialogOf("editor");
    ASSERT_TRUE(compositor->caughtUp(*dialog));
    EXPECT_EQ(dialog->attachParent, nullptr);
    EXPECT_NE(dialog->workspace, nullptr);
    signal("editor", SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->attachParent == parent; }));
    EXPECT_EQ(dialog->workspace, nullptr);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return centredOver(dialog, parent); }));
}

// A fullscreen window that keeps a size smaller than its output is centred
// in it over the backdrop; its modal dialog is centred over the output too,
// and the shade lies over the whole output, as soon as the fullscreen
// settles: whether the dialog was there before it or came afterwards, and
// although the window commits no new size.
TEST_F(Dialogs, AModalDialogOverASmallFullscreenWindowIsCentredOnTheOutput) {
    if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
    struct Case {
        const char* name;
        const char* mode;
        bool dialogFirst;
    };
    for (const Case& c :
         {Case{"dialog before the fullscreen", "modal", true}, Case{"dialog after it", "later", false}}) {
        SCOPED_TRACE(c.name);
        // A white backdrop: shaded, it is as grey as the shaded window.
        start("[colors]\nbackdrop = \"#ffffffff\"\n");
        pids["small"] = compositor->spawn({DIALOG_CLIENT, "small", "small", c.mode}, reportOf("small"));
        View* parent = nullptr;
        ASSERT_TRUE(compositor->dispatchUntil([&] { return (parent = compositor->mappedView("small")) != nullptr; }));
        auto attached = [&] { return dialogOf("small") && dialogOf("small")->attachParent == parent; };
        if (c.dialogFirst) {
            ASSERT_TRUE(compositor->dispatchUntil(attached));
        }
        ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
        const wlr_box out = compositor->server().outputs.front()->layoutBox();
        const wlr_box g = parent->geometryBox();
        ASSERT_TRUE(g.width > 0 && g.width < out.width && g.height < out.height) << boxText(g);
        // Settled: the client has taken the fullscreen state at its own
        // size, and the window is centred in the output.
        const int left = out.x + (out.width - g.width) / 2;
        const int top = out.y + (out.height - g.height) / 2;
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            return parent->currentFullscreen() && !parent->hasActiveAnimations() && parent->layoutX() == left &&
                   parent->layoutY() == top;
        }));
        ASSERT_EQ(parent->geometryBox().width, g.width);
        if (!c.dialogFirst) {
            signal("small", SIGUSR1);
            ASSERT_TRUE(compositor->dispatchUntil(attached));
        }
        View* dialog = dialogOf("small");

        // Shaded grey inside each corner of the output and of the window.
        const std::pair<int, int> shaded[] = {
            {out.x + 20, out.y + 20},
            {out.x + out.width - 21, out.y + 20},
            {out.x + 20, out.y + out.height - 21},
            {out.x + out.width - 21, out.y + out.height - 21},
            {left + 10, top + 10},
            {left + g.width - 11, top + g.height - 11},
        };
        std::optional<wlr_box> seen;
        auto centredAndShaded = [&](const Image& shot) {
            seen = blueBox(shot);
            if (!seen || !centredInside(*seen, out)) return false;
            return std::ranges::all_of(shaded, [&](const std::pair<int, int>& at) {
                const uint32_t rgb = shot.at(at.first, at.second);
                return std::abs(channel(rgb, 16) - 179) <= 2 && channel(rgb, 16) == channel(rgb, 0);
            });
        };
        EXPECT_TRUE(test::screenshotShows(*compositor, centredAndShaded))
            << "the dialog at " << (seen ? boxText(*seen) : std::string("nowhere")) << " over " << boxText(out);
        // Where the compositor says it is.
        if (seen) {
            EXPECT_EQ(seen->x, dialog->presentedBox.x);
            EXPECT_EQ(seen->y, dialog->presentedBox.y);
            EXPECT_EQ(seen->width, dialog->geometryBox().width);
        }
        compositor.reset();
        pids.clear();
    }
}

TEST_F(Dialogs, RulesAndTheSettingCanKeepADialogApart) {
    struct Case {
        const char* name;
        const char* config;
    };
    const Case cases[] = {
        {"a rule on the parent", "[[window_rule]]\nmatch.app_id = \"^editor$\"\nattach_to_parent = false\n"},
        {"a rule on the dialog", "[[window_rule]]\nmatch.app_id = \"^editor-dialog$\"\nattach_to_parent = false\n"},
        {"the setting off", "[general]\nattach_modal_dialogs = false\n"},
    };
    for (const Case& c : cases) {
        start(c.config);
        ASSERT_TRUE(open("editor")) << c.name;
        View* dialog = dialogOf("editor");
        ASSERT_TRUE(compositor->caughtUp(*dialog)) << c.name;
        EXPECT_EQ(dialog->attachParent, nullptr) << c.name;
        EXPECT_NE(dialog->workspace, nullptr) << c.name;
        EXPECT_EQ(compositor->mappedView("editor")->modalShadeAlpha(), 0.0) << c.name;
        compositor.reset();
        pids.clear();
    }
    // A rule that allows it forces nothing: a plain dialog of the same client stays apart.
    start("[[window_rule]]\nmatch.app_id = \"^editor-dialog$\"\nattach_to_parent = true\n");
    ASSERT_TRUE(open("editor", "plain"));
    ASSERT_TRUE(compositor->caughtUp(*dialogOf("editor")));
    EXPECT_EQ(dialogOf("editor")->attachParent, nullptr);
}

// An attached dialog is part of its parent, not a floating window of the
// workspace: switching between tiled and floating from a tiled parent whose
// dialog holds the keyboard goes to a floating window opened after it.
TEST_F(Dialogs, SwitchingToTheFloatingWindowsPassesOverAnAttachedDialog) {
    start(R"([layout]
mode = "scrolling"

[[window_rule]]
match.app_id = "^editor$"
default_floating = false

[[window_rule]]
match.app_id = "^other"
default_floating = true
default_focused = false
)");
    ASSERT_TRUE(open("editor"));
    View* parent = compositor->mappedView("editor");
    View* dialog = dialogOf("editor");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->attachParent == parent; }));
    ASSERT_TRUE(parent->tiled);
    ASSERT_EQ(compositor->focusedView(), dialog);
    // Opened later and left unfocused, the floating windows come after the
    // dialog in the order of focus.
    ASSERT_TRUE(open("other", "plain"));
    View* other = compositor->mappedView("other");
    ASSERT_FALSE(other->tiled);
    ASSERT_EQ(compositor->focusedView(), dialog);

    ASSERT_EQ(compositor->msg({"window-focus-switch-floating"}).status, 0);
    View* focused = compositor->focusedView();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(std::string(focused->placementRoot()->appId()), "other") << focused->appId();
    EXPECT_FALSE(focused->tiled);
}

// The mapped window with this title, or null.
View* windowTitled(LiveCompositor& compositor, const std::string& title) {
    for (View* view : compositor.mappedViews())
        if (view->title() && view->title() == title) return view;
    return nullptr;
}

TEST_F(Dialogs, AQtDialogRunWithExecAttachesToItsMainWindow) {
    start();
    compositor->spawn({"env", "QT_QPA_PLATFORM=wayland", "QT_WAYLAND_DISABLE_WINDOWDECORATION=1", QT_DIALOG_CLIENT,
                       "org.brivel.qtdialog"});
    View* main = nullptr;
    View* question = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] {
            main = windowTitled(*compositor, "main");
            question = windowTitled(*compositor, "question");
            return main && question;
        },
        60000));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return question->attachParent == main; }));
    EXPECT_EQ(question->workspace, nullptr);
    EXPECT_GT(main->modalShadeAlpha(), 0.0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return centredOver(question, main); }));
    EXPECT_EQ(compositor->focusedView(), question);
    // Closing the dialog ends exec(), and the program with it.
    question->requestClose();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().empty(); }, 60000));
}

} // namespace

// A window asked for a parent before it mapped, and the parent went away
// first: it still opens as a window with a parent (floating, not tiled),
// unless the client cleared the parent again with a request that names none.
TEST(OpeningParents, AParentAskedForBeforeMappingCountsUntilTheClientClearsIt) {
    test::TempDir dir{"brivel-parents"};
    dir.write("config.toml", "[layout]\nmode = \"scrolling\"\n");
    const std::string file = dir.file("config.toml");
    LiveCompositor compositor([file] { test::loadConfigWithoutAnimations(file); });
    struct Case {
        const char* mode;
        bool parented;
    };
    for (const Case c : {Case{"orphan", true}, Case{"unset", false}}) {
        SCOPED_TRACE(c.mode);
        const std::string appId = std::string("parents-") + c.mode;
        compositor.spawn({PARENT_CLIENT, appId, c.mode});
        View* child = nullptr;
        ASSERT_TRUE(compositor.dispatchUntil([&] { return (child = compositor.mappedView(appId + "-child")); }));
        EXPECT_EQ(compositor.mappedView(appId), nullptr);
        EXPECT_EQ(child->toplevel->parent, nullptr);
        EXPECT_EQ(child->openingParented(), c.parented);
        EXPECT_EQ(child->tiled, !c.parented);
    }
}
