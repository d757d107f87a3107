// What a window that only draws new content costs the output: the damage a
// commit leaves on the scene output is the damage the client gave its
// surface, placed where the surface is shown, and no more - not the
// window's shadow, frame, border or fullscreen backdrop, which did not
// change. A tile whose client draws a smaller picture shows it stretched:
// there the damage is the client's, scaled to the tile, what the output
// shows of the picture is its last frame whole, and what lies under the
// picture's translucent edges is drawn anew when it changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "live_compositor.hpp"
#include "process.hpp"
#include "screenshot_poll.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
}

#include "app/listener.hpp"
#include "config/config_store.hpp"
#include "output/output.hpp"
#include "overview/overview_mirror.hpp"
#include "server/server.hpp"
#include "view/surface_effects.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

// The client's window and the rectangle of it that it draws again each frame.
constexpr int kDamagedWidth = 250, kDamagedHeight = 250;
constexpr int kRedrawnX = 40, kRedrawnY = 60, kRedrawnWidth = 30, kRedrawnHeight = 20;

// Commits that may still carry the window's arrival (its placement, focus
// and first frame), then the commits whose damage is looked at.
constexpr int kSettlingCommits = 30;
constexpr int kCheckedCommits = 20;

// The window's own trees by name, other nodes by kind and size.
std::string describeChangedNode(const View& view, wlr_scene_node* node) {
    const std::pair<wlr_scene_tree*, const char*> trees[] = {{view.rootTree, "root tree"},
                                                             {view.surfaceTree, "surface tree"},
                                                             {view.shadowTree, "shadow tree"},
                                                             {view.effectsTree, "effects tree"},
                                                             {view.chromeTree, "chrome tree"},
                                                             {view.bordersTree, "borders tree"},
                                                             {view.attachmentTree, "attachment tree"}};
    for (const auto& [tree, name] : trees)
        if (tree && &tree->node == node) return name;
    static constexpr const char* kKinds[] = {"tree", "rect", "buffer", "border", "shadow", "optimized blur", "blur"};
    const auto kind = static_cast<size_t>(node->type);
    std::string text = kind < std::size(kKinds) ? kKinds[kind] : "node";
    int width = 0, height = 0;
    scene_node_get_size(node, &width, &height);
    if (node->type != WLR_SCENE_NODE_TREE) text += " " + std::to_string(width) + "x" + std::to_string(height);
    return text;
}

std::string describeDamage(const pixman_region32_t* region) {
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(region, &n);
    if (n == 0) return "nothing";
    std::string text;
    long area = 0;
    for (int i = 0; i < n; ++i) {
        const pixman_box32_t& b = boxes[i];
        area += long(b.x2 - b.x1) * (b.y2 - b.y1);
        if (i < 6)
            text += (i ? " " : "") + std::to_string(b.x2 - b.x1) + "x" + std::to_string(b.y2 - b.y1) + "+" +
                    std::to_string(b.x1) + "+" + std::to_string(b.y1);
    }
    if (n > 6) text += " ...";
    return text + " (" + std::to_string(area) + " px)";
}

// Where a commit's damage may land on the output, worked out from the
// surface's buffer damage when the commit has been handled, and what of the
// output it must at least cover (the pixels that show what the client drew).
using DamageBound =
    std::function<void(const pixman_region32_t& bufferDamage, pixman_region32_t& bound, pixman_region32_t& core)>;

// The output's damage at the end of each commit of one surface, beside the
// region it should be (or lie in), and the scene nodes that changed while
// the commit was handled.
class CommitDamageRecorder {
public:
    struct Sample {
        bool exact = false, inside = false, covers = false, empty = true;
        std::string seen, expected, changed;
    };

    CommitDamageRecorder(wlr_scene* scene, wlr_scene_output* output, const View& view, DamageBound bound)
        : output_(output), view_(view), surface_(view.rootSurface()), bound_(std::move(bound)) {
        wlr_surface* surface = surface_;
        clientCommit_.connect<&CommitDamageRecorder::handleClientCommit>(&surface->events.client_commit, this);
        commit_.connect<&CommitDamageRecorder::handleCommit>(&surface->events.commit, this);
        surfaceDestroy_.connect<&CommitDamageRecorder::stop>(&surface->events.destroy, this);
        sceneUpdate_.connectThrough<&CommitDamageRecorder::handleSceneUpdate>(this, [scene](wl_listener* listener) {
            return wlr_scene_node_add_update_listener(&scene->tree.node, listener);
        });
    }

    // Ends the recording (the surface went, or the test is done).
    void stop() {
        clientCommit_.disconnect();
        commit_.disconnect();
        surfaceDestroy_.disconnect();
        sceneUpdate_.disconnect();
    }

    const std::vector<Sample>& samples() const { return samples_; }

private:
    void handleClientCommit() {
        inCommit_ = true;
        changed_.clear();
        changes_ = 0;
    }

    void handleSceneUpdate(wlr_scene_node* node) {
        if (!inCommit_) return;
        if (++changes_ <= 12) changed_ += (changed_.empty() ? "" : ", ") + describeChangedNode(view_, node);
    }

    void handleCommit() {
        inCommit_ = false;
        const pixman_region32_t* damage = &output_->pending_commit_damage;
        pixman_region32_t bound, core, outside, missed;
        pixman_region32_init(&bound);
        pixman_region32_init(&core);
        pixman_region32_init(&outside);
        pixman_region32_init(&missed);
        bound_(surface_->buffer_damage, bound, core);
        pixman_region32_subtract(&outside, damage, &bound);
        pixman_region32_subtract(&missed, &core, damage);
        Sample sample;
        sample.exact = pixman_region32_equal(&bound, damage);
        sample.inside = !pixman_region32_not_empty(&outside);
        sample.covers = !pixman_region32_not_empty(&missed);
        sample.empty = !pixman_region32_not_empty(damage);
        sample.seen = describeDamage(damage);
        sample.expected = describeDamage(&bound);
        sample.changed = changed_.empty() ? "nothing" : changed_;
        samples_.push_back(std::move(sample));
        pixman_region32_fini(&missed);
        pixman_region32_fini(&outside);
        pixman_region32_fini(&core);
        pixman_region32_fini(&bound);
    }

    wlr_scene_output* output_;
    const View& view_;
    wlr_surface* surface_;
    DamageBound bound_;
    bool inCommit_ = false;
    int changes_ = 0;
    std::string changed_;
    std::vector<Sample> samples_;
    Listener clientCommit_, commit_, surfaceDestroy_, sceneUpdate_;
};

// The client's damage where the window shows its buffer (scale 1, no transform).
DamageBound onTheWindow(wlr_scene_buffer* buffer, const wlr_scene_output* output) {
    return [buffer, output](const pixman_region32_t& bufferDamage, pixman_region32_t& bound, pixman_region32_t& core) {
        int lx = 0, ly = 0;
        wlr_scene_node_coords(&buffer->node, &lx, &ly);
        pixman_region32_copy(&bound, &bufferDamage);
        pixman_region32_translate(&bound, lx - output->x, ly - output->y);
        pixman_region32_copy(&core, &bound);
    };
}

// The client's damage where the window shows its buffer stretched from the
// buffer's size to the node's (no transform, scale 1): each rectangle scaled,
// its edges rounded outwards and grown by the pixel a filter samples around a
// stretched pixel, within the node; at least the pixels wholly inside each
// scaled rectangle.
DamageBound onTheStretchedWindow(wlr_scene_buffer* buffer, const wlr_scene_output* output) {
    return [buffer, output](const pixman_region32_t& bufferDamage, pixman_region32_t& bound, pixman_region32_t& core) {
        int lx = 0, ly = 0;
        wlr_scene_node_coords(&buffer->node, &lx, &ly);
        const double sx = double(buffer->dst_width) / buffer->buffer_width;
        const double sy = double(buffer->dst_height) / buffer->buffer_height;
        const int grow = int(std::ceil(0.5 * std::max(sx, sy))) + 1;
        int n = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(&bufferDamage, &n);
        for (int i = 0; i < n; ++i) {
            const int x1 = int(std::floor(boxes[i].x1 * sx)) - grow, y1 = int(std::floor(boxes[i].y1 * sy)) - grow;
            const int x2 = int(std::ceil(boxes[i].x2 * sx)) + grow, y2 = int(std::ceil(boxes[i].y2 * sy)) + grow;
            pixman_region32_union_rect(&bound, &bound, x1, y1, x2 - x1, y2 - y1);
            const int cx1 = int(std::ceil(boxes[i].x1 * sx)), cy1 = int(std::ceil(boxes[i].y1 * sy));
            const int cx2 = int(std::floor(boxes[i].x2 * sx)), cy2 = int(std::floor(boxes[i].y2 * sy));
            if (cx2 > cx1 && cy2 > cy1) pixman_region32_union_rect(&core, &core, cx1, cy1, cx2 - cx1, cy2 - cy1);
        }
        pixman_region32_intersect_rect(&bound, &bound, 0, 0, buffer->dst_width, buffer->dst_height);
        pixman_region32_translate(&bound, lx - output->x, ly - output->y);
        pixman_region32_intersect_rect(&core, &core, 0, 0, buffer->dst_width, buffer->dst_height);
        pixman_region32_translate(&core, lx - output->x, ly - output->y);
    };
}

// A window of one colour that draws the rectangle anew on every frame.
std::vector<std::string> redrawingClient(int x = kRedrawnX, int y = kRedrawnY, int width = kRedrawnWidth,
                                         int height = kRedrawnHeight) {
    return {OWN_SIZE_CLIENT,
            "damage",
            "808080",
            std::to_string(kDamagedWidth),
            std::to_string(kDamagedHeight),
            "redraw=" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
                std::to_string(height)};
}

// Runs until the settling and the checked commits are recorded; each
// checked commit left the damage it should (`exact`: its bound itself, else
// nothing outside it and all that shows what the client drew), and most of
// them brought new content.
void expectCommitDamage(LiveCompositor& compositor, CommitDamageRecorder& recorder, bool exact) {
    ASSERT_TRUE(compositor.dispatchUntil(
        [&] { return recorder.samples().size() >= size_t(kSettlingCommits + kCheckedCommits); }, 60000));
    recorder.stop();
    int drawn = 0;
    for (size_t i = kSettlingCommits; i < recorder.samples().size(); ++i) {
        const auto& sample = recorder.samples()[i];
        if (!sample.empty) ++drawn;
        EXPECT_TRUE(exact ? sample.exact : sample.inside)
            << "commit " << i << ": the output took " << sample.seen << (exact ? " instead of " : " outside ")
            << sample.expected << "; changed: " << sample.changed;
        EXPECT_TRUE(sample.covers) << "commit " << i << ": the output took " << sample.seen
                                   << ", leaving out some of what the client drew";
    }
    EXPECT_GT(drawn, kCheckedCommits / 2);
}

struct PlacementCase {
    const char* name;
    const char* layout;
    bool floating;
    // An action that puts the window where it is looked at, or none.
    const char* action;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

// Where the window is placed: the stacking layout's windows and a floating
// window keep their shadow in their own tree; a tiled window lends its
// shadow to its workspace's pool; a fullscreen window smaller than its
// output lies over a backdrop in its own tree.
constexpr PlacementCase kPlacements[] = {
    {"a window of the stacking layout", "stacking", false, nullptr},
    {"a floating window over a tiled layout", "dwindle", true, nullptr},
    {"a tiled window", "dwindle", false, nullptr},
    {"a fullscreen window", "stacking", false, "window-toggle-fullscreen"},
};

class CommitDamage : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(CommitDamage, NewContentDamagesOnlyWhatTheClientDamaged) {
    const PlacementCase& c = GetParam();
    test::TempDir dir{"brivel-commit-damage"};
    std::string text =
        std::string("[layout]\nmode = \"") + c.layout + "\"\n[appearance.shadow]\nenabled = true\nsoftness = 20\n";
    if (c.floating) text += "[[window_rule]]\nmatch.app_id = \"^damage$\"\ndefault_floating = true\n";
    dir.write("config.toml", text);
    const std::string file = dir.file("config.toml");
    LiveCompositor compositor([&] { test::loadConfigWithoutAnimations(file); });
    View* view = compositor.openFocused(redrawingClient());
    ASSERT_TRUE(view);
    ASSERT_EQ(view->tiled, !c.floating && std::string(c.layout) != "stacking");
    // The shadow is there to be left alone, in the window's tree or the pool.
    ASSERT_TRUE(compositor.dispatchUntil([&] { return view->shadow && view->shadow->primary(); }));
    EXPECT_EQ(view->shadowPooled(), view->tiled);
    if (c.action) {
        ASSERT_EQ(compositor.msg({c.action}).status, 0);
        ASSERT_TRUE(compositor.dispatchUntil([&] { return view->currentFullscreen(); }));
    }
    Output* output = view->currentOutput();
    ASSERT_TRUE(output && output->sceneOutput);
    wlr_scene_buffer* buffer = mirrorSourceBuffer(&view->surfaceTree->node, view->rootSurface());
    ASSERT_TRUE(buffer);

    CommitDamageRecorder recorder(compositor.server().scene, output->sceneOutput, *view,
                                  onTheWindow(buffer, output->sceneOutput));
    expectCommitDamage(compositor, recorder, true);
}

// Tiles whose windows move and resize with a short motion, so that a client
// keeping its own size is stretched to its tile, with shadows.
constexpr const char* kStretchingConfig = R"([layout]
mode = "dwindle"
[appearance.shadow]
enabled = true
softness = 20
[animation]
enabled = true
[animation.windows_in]
enabled = false
[animation.windows_move]
enabled = true
duration_ms = 150
curve = "linear"
[animation.windows_resize]
enabled = true
duration_ms = 150
curve = "linear"
)";

// A second tile moves the window into a smaller tile, still larger than the
// picture its client keeps drawing: true once the window stands still there,
// stretched to it.
bool stretchedBesideAnother(LiveCompositor& compositor, View& view) {
    if (!compositor.openFocused({OWN_SIZE_CLIENT, "other", "204080", "300", "200", "follow"})) return false;
    const Workspace* workspace = view.workspace;
    return workspace && compositor.dispatchUntil([&] {
        return !workspace->layoutMotionActive() && view.layoutMotionHeld() && view.presentedScaled();
    });
}

// A client that keeps drawing its own size in a larger tile (a fixed-size
// tool, a game) is shown stretched to the tile once the layout moved it
// there: a 10x10 square it draws anew damages that square, scaled, and not
// the whole tile.
TEST(StretchedTileDamage, ASquareTheClientDrawsDamagesOnlyThatSquareScaled) {
    test::TempDir dir{"brivel-stretched-damage"};
    dir.write("config.toml", kStretchingConfig);
    const std::string file = dir.file("config.toml");
    LiveCompositor compositor([&] { loadConfig(file.c_str()); });
    View* view = compositor.openFocused(redrawingClient(100, 120, 10, 10));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->tiled);
    ASSERT_TRUE(stretchedBesideAnother(compositor, *view));
    Output* output = view->currentOutput();
    ASSERT_TRUE(output && output->sceneOutput);
    wlr_scene_buffer* buffer = mirrorSourceBuffer(&view->surfaceTree->node, view->rootSurface());
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->buffer_width, kDamagedWidth);
    ASSERT_GT(buffer->dst_width, 2 * kDamagedWidth) << "the tile is not larger than the picture";
    ASSERT_GT(buffer->dst_height, 2 * kDamagedHeight) << "the tile is not larger than the picture";

    CommitDamageRecorder recorder(compositor.server().scene, output->sceneOutput, *view,
                                  onTheStretchedWindow(buffer, output->sceneOutput));
    expectCommitDamage(compositor, recorder, false);
    // The picture stays stretched to the tile across the commits.
    EXPECT_TRUE(view->presentedScaled());
    EXPECT_EQ(buffer->dst_width, view->presentedBox.width);
    EXPECT_EQ(buffer->dst_height, view->presentedBox.height);
}

// The separate patches of green (a ball) in a box of a screenshot.
int greenPatches(const test::Image& image, const wlr_box& box) {
    const auto green = [&](int x, int y) {
        const uint32_t c = image.at(x, y);
        return ((c >> 8) & 0xff) > 100 && (c >> 16) < 100 && (c & 0xff) < 100;
    };
    std::vector<char> seen(size_t(box.width) * box.height, 0);
    int patches = 0;
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) {
            if (seen[size_t(y) * box.width + x] || !green(box.x + x, box.y + y)) continue;
            ++patches;
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen[size_t(y) * box.width + x] = 1;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                for (const auto& [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
                    if (nx < 0 || ny < 0 || nx >= box.width || ny >= box.height) continue;
                    char& mark = seen[size_t(ny) * box.width + nx];
                    if (mark || !green(box.x + nx, box.y + ny)) continue;
                    mark = 1;
                    stack.emplace_back(nx, ny);
                }
            }
        }
    return patches;
}

// A client that draws a bouncing ball at its own size, with an alpha
// channel and an opaque region (weston-simple-damage), is shown stretched
// in a tile with a shadow: every frame shows the ball once, and no pieces of
// the ball where it was before.
TEST(StretchedTilePicture, ABallBouncingInAStretchedTileLeavesNoTrail) {
    for (const char* program : {"grim", "weston-simple-damage"})
        if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
    test::TempDir dir{"brivel-stretched-picture"};
    dir.write("config.toml", kStretchingConfig);
    const std::string file = dir.file("config.toml");
    LiveCompositor compositor([&] { loadConfig(file.c_str()); });
    // The second window moves the first into a smaller tile, stretched;
    // the third opens at its own size in its tile.
    std::vector<View*> views;
    for (int i = 0; i < 3; ++i) {
        View* view = compositor.openFocused({"weston-simple-damage", "--width=250", "--height=250"});
        ASSERT_TRUE(view);
        views.push_back(view);
    }
    Workspace* workspace = views.front()->workspace;
    ASSERT_TRUE(workspace);
    View* stretched = nullptr;
    ASSERT_TRUE(compositor.dispatchUntil([&] {
        if (workspace->layoutMotionActive()) return false;
        const auto found = std::ranges::find_if(views, [](View* v) { return v->presentedScaled(); });
        stretched = found == views.end() ? nullptr : *found;
        return stretched != nullptr;
    })) << "no window is stretched to its tile";
    wlr_scene_buffer* buffer = mirrorSourceBuffer(&stretched->surfaceTree->node, stretched->rootSurface());
    ASSERT_TRUE(buffer);
    ASSERT_GT(buffer->dst_width, 2 * buffer->buffer_width);
    int lx = 0, ly = 0;
    ASSERT_TRUE(wlr_scene_node_coords(&buffer->node, &lx, &ly));
    // The picture's inside, clear of the filtered edge.
    const wlr_box inside{lx + 3, ly + 3, buffer->dst_width - 6, buffer->dst_height - 6};

    // Pieces left behind stay until something covers them again: the last
    // shots show those of a whole crossing of the picture.
    for (int i = 0; i < 16; ++i) {
        compositor.dispatch(250);
        const test::Image image = test::grimShot(compositor);
        ASSERT_GT(image.width, inside.x + inside.width);
        ASSERT_GT(image.height, inside.y + inside.height);
        const int patches = greenPatches(image, inside);
        EXPECT_NE(patches, 0) << "screenshot " << i << " shows no ball";
        EXPECT_LE(patches, 1) << "screenshot " << i << " shows pieces of earlier frames";
    }
}

// The client's picture: an opaque green centre in a margin of a quarter of
// black, the way a client draws its own shadow; only the centre is opaque.
constexpr int kShadedSize = 250, kShadedMargin = 21;

// Where the stretched opaque centre's edges lie in a screenshot: its box in
// fractional output pixels.
struct CentreEdges {
    double left, top, right, bottom;
};

// What a screenshot shows of the client's two colours: the green of the
// centre and the wallpaper's channel (16 red, 0 blue) through the margin.
struct ShadedColours {
    int centreGreen = 0, marginShift = 16, margin = 0;
};

// The pixels of the bands across the centre's four edges (three pixels on
// either side of each), away from the corners, that are not the centre and
// the margin over this frame's wallpaper blended: a part of the centre's
// green, the rest the margin's colour, and nothing of the other wallpaper
// colour.
std::vector<std::string> staleAlongEdges(const test::Image& image, const CentreEdges& edges,
                                         const ShadedColours& colours) {
    const int otherShift = colours.marginShift == 16 ? 0 : 16;
    std::vector<std::string> stale;
    const auto check = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
        const uint32_t c = image.at(x, y);
        const double shares =
            double((c >> 8) & 0xff) / colours.centreGreen + double((c >> colours.marginShift) & 0xff) / colours.margin;
        if (((c >> otherShift) & 0xff) > 6 || std::abs(shares - 1.0) > 0.05)
            stale.push_back("(" + std::to_string(x) + "," + std::to_string(y) + ") " + std::to_string(c >> 16) + "," +
                            std::to_string((c >> 8) & 0xff) + "," + std::to_string(c & 0xff));
    };
    const int x1 = int(std::lround(edges.left)), x2 = int(std::lround(edges.right));
    const int y1 = int(std::lround(edges.top)), y2 = int(std::lround(edges.bottom));
    const int midX1 = x1 + (x2 - x1) / 4, midX2 = x2 - (x2 - x1) / 4;
    const int midY1 = y1 + (y2 - y1) / 4, midY2 = y2 - (y2 - y1) / 4;
    for (int d = -3; d <= 3; ++d) {
        for (int y = midY1; y < midY2; ++y) {
            check(x1 + d, y);
            check(x2 + d, y);
        }
        for (int x = midX1; x < midX2; ++x) {
            check(x, y1 + d);
            check(x, y2 + d);
        }
    }
    return stale;
}

// A client that draws its own shadow round an opaque centre, and says that
// only the centre is opaque, is stretched in a tile by a factor that puts the
// centre's edges inside pixels, over a wallpaper that changes colour. Pixels
// that the stretched centre covers only in part, or whose filtered draw reads
// the shadow beside it, still show some of the shadow, so the wallpaper under
// them must be drawn anew with every change:
// no screenshot shows a colour of the wallpaper along the centre's edges
// other than the one it has now.
TEST(StretchedTilePicture, AStretchedOpaqueRegionLeavesNoStaleSeamAlongItsEdges) {
    if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
    test::TempDir dir{"brivel-stretched-seam"};
    dir.write("config.toml", kStretchingConfig);
    const std::string file = dir.file("config.toml");
    LiveCompositor compositor([&] { loadConfig(file.c_str()); });
    // Red and blue in turn, each for five frames, so that no buffer of the
    // output's swapchain keeps seeing the same colour.
    const std::string wallpaper = dir.file("wallpaper");
    compositor.spawn({CYCLING_LAYER_CLIENT, "5", "ff0000", "0000ff"}, wallpaper);
    ASSERT_TRUE(compositor.dispatchUntil([&] { return test::readFile(wallpaper).find("shown") != std::string::npos; }));
    const std::string size = std::to_string(kShadedSize);
    View* view = compositor.openFocused(
        {OWN_SIZE_CLIENT, "shaded", "00c000", size, size, "translucent=" + std::to_string(kShadedMargin)});
    ASSERT_TRUE(view);
    ASSERT_TRUE(stretchedBesideAnother(compositor, *view));
    wlr_scene_buffer* buffer = mirrorSourceBuffer(&view->surfaceTree->node, view->rootSurface());
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->buffer_width, kShadedSize);
    ASSERT_EQ(buffer->opacity, 1.0f) << "the window is drawn translucent: nothing of it is opaque";
    ASSERT_TRUE(pixman_region32_not_empty(&buffer->opaque_region));
    Output* output = view->currentOutput();
    ASSERT_TRUE(output && output->sceneOutput);
    int lx = 0, ly = 0;
    ASSERT_TRUE(wlr_scene_node_coords(&buffer->node, &lx, &ly));
    lx -= output->sceneOutput->x;
    ly -= output->sceneOutput->y;
    const double sx = double(buffer->dst_width) / kShadedSize, sy = double(buffer->dst_height) / kShadedSize;
    const CentreEdges edges{lx + kShadedMargin * sx, ly + kShadedMargin * sy, lx + (kShadedSize - kShadedMargin) * sx,
                            ly + (kShadedSize - kShadedMargin) * sy};
    const auto inside = [](double v) { return std::abs(v - std::round(v)) > 0.05; };
    ASSERT_TRUE(inside(edges.left) && inside(edges.right) && inside(edges.top) && inside(edges.bottom))
        << "the tile's stretch puts the centre's edges on whole pixels: " << sx << " x " << sy;
    // The margin's middle shows the wallpaper of the frame through the shadow.
    const int refX = int(lx + kShadedMargin * sx / 2), refY = int(ly + buffer->dst_height / 2);
    const int centreX = lx + buffer->dst_width / 2, centreY = refY;

    int shots = 0, seen[2] = {0, 0};
    ASSERT_TRUE(compositor.dispatchUntil(
        [&] {
            const test::Image image = test::grimShot(compositor);
            if (image.width <= int(edges.right) + 4 || image.height <= int(edges.bottom) + 4) return false;
            const uint32_t ref = image.at(refX, refY);
            const int red = int(ref >> 16), blue = int(ref & 0xff);
            ShadedColours colours;
            colours.centreGreen = int((image.at(centreX, centreY) >> 8) & 0xff);
            colours.marginShift = red > blue ? 16 : 0;
            colours.margin = std::max(red, blue);
            if (colours.margin < 60 || std::min(red, blue) > 6 || colours.centreGreen < 60) {
                ADD_FAILURE() << "the margin shows neither wallpaper colour (" << red << "," << ((ref >> 8) & 0xff)
                              << "," << blue << "), or the centre is not green";
                return true;
            }
            ++seen[colours.marginShift == 16 ? 0 : 1];
            const std::vector<std::string> stale = staleAlongEdges(image, edges, colours);
            EXPECT_TRUE(stale.empty()) << "screenshot " << shots << ": " << stale.size()
                                       << " pixels along the opaque centre's edges show an earlier wallpaper, first "
                                       << stale.front();
            ++shots;
            return shots >= 12 && seen[0] >= 3 && seen[1] >= 3;
        },
        90000))
        << "the screenshots showed red " << seen[0] << " and blue " << seen[1] << " times";
}

INSTANTIATE_TEST_SUITE_P(Placements, CommitDamage, ::testing::ValuesIn(kPlacements), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

} // namespace
