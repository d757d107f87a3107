// What a window card carries besides the window's surfaces, seen by grim:
// the window's shader effects, a copy of its title bar at the overview's
// zoom (also in the copy that animates out when it closes), and where a
// dragged card lands in another workspace's columns.

#include "overview_fixture.hpp"

#include <csignal>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "effects/effect_registry.hpp"
#include "effects/view_effects.hpp"
#include "input/cursor.hpp"
#include "server/close_snapshot.hpp"
#include "ui/ssd_frame.hpp"
#include "ui/tab_bar.hpp"
#include "ui/tab_presenter.hpp"

using namespace halvoren;
using halvoren::test::OverviewTest;
using halvoren::test::TestTouchpad;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCardEffectRed = 0xff0000, kCardRingGreen = 0x00ff00;
constexpr uint32_t kCardTitleFocused = 0x8020a0, kCardTitleUnfocused = 0x205020;
constexpr int kCardTitleBarHeight = 28;

// Solid shaders: the window effect paints the window red, the border
// effect paints its ring green.
const char kCardEffectsConfig[] = R"([layout]
mode = "scrolling"
[effects]
in_capture = true
border = "ring"
[effects.preset.red]
kind = "window"
shader = "red.frag"
[effects.preset.ring]
kind = "border"
shader = "ring.frag"
padding = 6
[[window_rule]]
match.app_id = "^ov-fx$"
window_effect = "red"
)";

std::array<float, 4> cardRgb(uint32_t hex) {
    return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, 1.0f};
}

class CardEffects : public OverviewTest {
protected:
    void SetUp() override {
        start(LayoutMode::Scrolling, [] {
            const fs::path dir = fs::path(getenv("HOME")) / ".config" / "brivelwc";
            fs::create_directories(dir);
            std::ofstream(dir / "red.frag") << "vec4 window(vec2 uv) { return vec4(1.0, 0.0, 0.0, 1.0); }\n";
            std::ofstream(dir / "ring.frag") << "vec4 border(vec2 uv) { return vec4(0.0, 1.0, 0.0, 1.0); }\n";
            std::ofstream(dir / "config.toml") << kCardEffectsConfig;
            test::loadConfigWithoutAnimations((dir / "config.toml").string());
        });
    }

    // Whether a pixel within `reach` pixels left of the card's box, at its
    // middle height, shows the colour.
    static bool leftOfCardShows(const test::Image& image, const wlr_box& box, uint32_t colour, int reach) {
        for (int dx = 1; dx <= reach; ++dx)
            if (image.at(box.x - dx, box.y + box.height / 2) == colour) return true;
        return false;
    }
};

// A card draws its window's effects on itself: the window effect over the
// mirrored surfaces and, for the focused window, the border effect around it.
TEST_F(CardEffects, ACardDrawsItsWindowsEffects) {
    View* plain = open("ov-plain");
    View* fx = open("ov-fx");
    ASSERT_TRUE(plain && fx);
    test::Image image;
    // Read with each shot: the strip may still be moving the window into place.
    ASSERT_TRUE(grim(image, [&](const test::Image& shot) {
        const wlr_box shown = fx->presentedBox;
        return shot.at(shown.x + shown.width / 2, shown.y + shown.height / 2) == kCardEffectRed;
    })) << "the window itself shows no effect";
    ASSERT_TRUE(act({"overview-open"}));
    const Overview::Card* fxCard = cardOf(fx);
    const Overview::Card* plainCard = cardOf(plain);
    ASSERT_TRUE(fxCard && plainCard);
    const wlr_box fxBox = fxCard->box, plainBox = plainCard->box;
    ASSERT_TRUE(grim(image,
                     [&](const test::Image& shot) {
                         return shot.at(fxBox.x + fxBox.width / 2, fxBox.y + fxBox.height / 2) == kCardEffectRed;
                     }))
        << std::hex << image.at(fxBox.x + fxBox.width / 2, fxBox.y + fxBox.height / 2);
    EXPECT_EQ(image.at(fxBox.x + 2, fxBox.y + fxBox.height - 3), kCardEffectRed);
    EXPECT_TRUE(leftOfCardShows(image, fxBox, kCardRingGreen, 4));
    // The other window has no window effect and, unfocused, no border effect.
    EXPECT_EQ(image.at(plainBox.x + plainBox.width / 2, plainBox.y + plainBox.height / 2), test::kFootBackground);
    EXPECT_FALSE(leftOfCardShows(image, plainBox, kCardRingGreen, 6));

    // The card's nodes go with the overview, and no effect instance stays on them.
    const void* border = &fxCard->border->node;
    ASSERT_TRUE(act({"overview-close"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    for (const auto& [key, state] : server().effectRegistry->instances()) EXPECT_NE(key, border);
}

// A card closed in the overview goes on drawing its border effect around
// the copy that fades out, as the card drew it.
TEST_F(CardEffects, AClosingCardKeepsItsBorderEffect) {
    View* fx = open("ov-fx");
    ASSERT_TRUE(fx);
    ASSERT_TRUE(act({"overview-open"}));
    const Overview::Card* card = cardOf(fx);
    ASSERT_NE(card, nullptr);
    const wlr_box box = card->box;
    test::Image image;
    ASSERT_TRUE(grim(image, [&](const test::Image& shot) { return leftOfCardShows(shot, box, kCardRingGreen, 4); }));
    Config& cfg = configStore().config;
    cfg.animation.enabled = true;
    cfg.animation.overview.enabled = false;
    cfg.animation.windows_out.duration_ms = 60000;
    cfg.animation.windows_out.curve = AnimationCurve::fromEasing(Easing::Linear);
    fx->requestClose();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("ov-fx") == nullptr; }));
    ASSERT_EQ(server().closeSnapshots.size(), 1u);
    // The window's own ring colour would be the configured blue.
    EXPECT_TRUE(grim(image, [&](const test::Image& shot) { return leftOfCardShows(shot, box, kCardRingGreen, 4); }))
        << std::hex << image.at(box.x - 1, box.y + box.height / 2) << " " << image.at(box.x - 3, box.y + box.height / 2);
    cfg.animation.enabled = false;
    server().closeSnapshots.clear();
}

void negotiatedCardTitleBars() {
    Config& c = configStore().config;
    c.appearance.title_bar.mode = TitleBarMode::Negotiated;
    c.appearance.title_bar.height = kCardTitleBarHeight;
    c.appearance.border_width = 4;
    c.appearance.outer_border_width = 0;
    c.appearance.corner_radius = 0;
    c.colors.title_bar.background = cardRgb(kCardTitleFocused);
    c.colors.title_bar.background_unfocused = cardRgb(kCardTitleUnfocused);
}

class CardTitleBars : public OverviewTest {
protected:
    void SetUp() override { start(LayoutMode::Scrolling, negotiatedCardTitleBars); }

    View* openDecorated(const std::string& appId) {
        return compositor->openFocused({"foot", "-a", appId, "-o", "csd.preferred=server", "-o",
                                        "main.initial-window-size-pixels=500x400", "-T", "Card Title"});
    }
};

bool titleColour(uint32_t pixel) { return pixel == kCardTitleFocused || pixel == kCardTitleUnfocused; }

// Whether a shown rectangle of the title bar's colours lies in a tree; it
// may be fading (its colour is premultiplied).
bool holdsTitleRect(wlr_scene_node* node) {
    if (!node->enabled) return false;
    if (node->type == WLR_SCENE_NODE_TREE) {
        wlr_scene_node* child;
        wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children, link) {
            if (holdsTitleRect(child)) return true;
        }
        return false;
    }
    if (node->type != WLR_SCENE_NODE_RECT) return false;
    const float* c = wlr_scene_rect_from_node(node)->color;
    if (c[3] < 0.5f) return false;
    auto near = [&](float value, uint32_t byte) { return std::abs(value / c[3] - byte / 255.0f) < 0.01f; };
    for (uint32_t hex : {kCardTitleFocused, kCardTitleUnfocused})
        if (near(c[0], hex >> 16 & 0xff) && near(c[1], hex >> 8 & 0xff) && near(c[2], hex & 0xff)) return true;
    return false;
}

// The rectangles of a tree, for a failure message.
std::string rectsOf(wlr_scene_node* node) {
    std::string out;
    if (node->type == WLR_SCENE_NODE_TREE) {
        if (!node->enabled) out += "(disabled tree) ";
        wlr_scene_node* child;
        wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children, link) out += rectsOf(child);
    } else if (node->type == WLR_SCENE_NODE_RECT) {
        const wlr_scene_rect* rect = wlr_scene_rect_from_node(node);
        char text[128];
        snprintf(text, sizeof text, "[%d,%d %dx%d %.3f %.3f %.3f %.3f%s] ", node->x, node->y, rect->width, rect->height,
                 rect->color[0], rect->color[1], rect->color[2], rect->color[3], node->enabled ? "" : " disabled");
        out += text;
    }
    return out;
}

// The card shows the window's server-side title bar above its surfaces, at
// the card's scale; the close copy keeps it.
TEST_F(CardTitleBars, ACardShowsItsWindowsTitleBarAtItsScale) {
    View* view = openDecorated("ov-title");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->titleBarHeight() == kCardTitleBarHeight; }));
    ASSERT_TRUE(act({"overview-open"}));
    const Overview::Card* card = cardOf(view);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->framePreview, nullptr);
    const wlr_box box = card->box;
    const int bar = int(std::lround(kCardTitleBarHeight * overview().zoom()));
    ASSERT_EQ(bar, 14);
    const int cx = box.x + box.width / 2;
    test::Image image;
    ASSERT_TRUE(grim(image, [&](const test::Image& shot) { return titleColour(shot.at(cx, box.y - bar / 2)); }))
        << std::hex << image.at(cx, box.y - bar / 2);
    std::string column;
    for (int y = box.y - 20; y < box.y + 2; ++y) {
        char pixel[16];
        snprintf(pixel, sizeof pixel, "%d:%06x ", y - box.y, image.at(cx, y));
        column += pixel;
    }
    EXPECT_TRUE(titleColour(image.at(cx, box.y - 4))) << column;
    // The bar ends at its scaled height; above lie the scaled border and the preview's backdrop.
    EXPECT_FALSE(titleColour(image.at(cx, box.y - bar - 4)));
    EXPECT_FALSE(titleColour(image.at(cx, box.y - kCardTitleBarHeight + 2)));
    // The surfaces start below it.
    EXPECT_EQ(image.at(cx, box.y + box.height / 2), test::kFootBackground);

    // A window closing from the overview animates out with its title bar.
    Config& cfg = configStore().config;
    cfg.animation.enabled = true;
    cfg.animation.overview.enabled = false;
    cfg.animation.windows_out.duration_ms = 5000;
    view->requestClose();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("ov-title") == nullptr; }));
    ASSERT_EQ(server().closeSnapshots.size(), 1u);
    const Server::CloseSnapshot& snapshot = *server().closeSnapshots.front();
    EXPECT_TRUE(holdsTitleRect(&snapshot.root->node)) << rectsOf(&snapshot.root->node);
}

// The title bar of a window of a blur rule, see-through so that it blurs
// what lies behind it.
class CardTitleBlur : public OverviewTest {
protected:
    void SetUp() override {
        start(LayoutMode::Scrolling, [this] {
            dir.write("config.toml", "[appearance.blur]\nenabled = true\n[[window_rule]]\n"
                                     "match.app_id = \"^ov-frost$\"\nblur = true\n");
            test::loadConfigWithoutAnimations(dir.file("config.toml"));
            negotiatedCardTitleBars();
            auto& colors = configStore().config.colors.title_bar;
            colors.background[3] = colors.background_unfocused[3] = 0.6f;
        });
    }

    test::TempDir dir{"brivel-card-blur"};
};

struct RectSize {
    int width;
    int height;
};

// The shown rectangles and blurs of a tree.
void collectChrome(wlr_scene_node* node, std::vector<RectSize>& rects, int& blurs) {
    if (!node->enabled) return;
    if (node->type == WLR_SCENE_NODE_TREE) {
        wlr_scene_node* child;
        wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children, link) collectChrome(child, rects, blurs);
    } else if (node->type == WLR_SCENE_NODE_RECT) {
        const wlr_scene_rect* rect = wlr_scene_rect_from_node(node);
        rects.push_back({rect->width, rect->height});
    } else if (node->type == WLR_SCENE_NODE_BLUR) {
        ++blurs;
    }
}

// What a closing window's title bar leaves behind, on the desktop as on its
// overview card: the bar with its blur, its buttons and its title, but not
// the line along its bottom, which belongs to the live window's focus.
TEST_F(CardTitleBlur, AClosingTitleBarsCopyKeepsItsBlurAndLeavesItsSeparatorLine) {
    struct Case {
        const char* name;
        bool inOverview;
    };
    const Case kCases[] = {{"on the desktop", false}, {"on an overview card", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        View* view = compositor->openFocused({"foot", "-a", "ov-frost", "-o", "csd.preferred=server", "-o",
                                              "main.initial-window-size-pixels=500x400", "-T", "Frost"});
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            return view->titleBarHeight() == kCardTitleBarHeight && view->ssdFrame && view->ssdFrame->blurNode();
        }));
        if (c.inOverview) {
            ASSERT_TRUE(act({"overview-open"}));
            ASSERT_TRUE(compositor->dispatchUntil([&] {
                const Overview::Card* card = cardOf(view);
                const auto* frame = card ? dynamic_cast<const SsdFrame*>(card->framePreview.get()) : nullptr;
                return frame && frame->blurNode();
            })) << "the card's title bar blurs nothing";
        }
        Config& cfg = configStore().config;
        cfg.animation.enabled = true;
        cfg.animation.overview.enabled = false;
        cfg.animation.windows_out.duration_ms = 5000;
        const size_t before = server().closeSnapshots.size();
        view->requestClose();
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("ov-frost") == nullptr; }));
        cfg.animation.enabled = false;
        ASSERT_EQ(server().closeSnapshots.size(), before + 1);
        wlr_scene_node* root = &server().closeSnapshots.back()->root->node;
        std::vector<RectSize> rects;
        int blurs = 0;
        collectChrome(root, rects, blurs);
        EXPECT_EQ(blurs, 1) << rectsOf(root);
        EXPECT_TRUE(holdsTitleRect(root)) << rectsOf(root);
        int widest = 0;
        for (const RectSize& rect : rects) widest = std::max(widest, rect.width);
        EXPECT_FALSE(std::ranges::any_of(rects, [&](const RectSize& r) { return r.height == 1 && r.width == widest; }))
            << rectsOf(root);
        if (c.inOverview) {
            ASSERT_TRUE(act({"overview-close"}));
            ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
        }
        // With the animations off the copy goes at a frame of its own; the
        // next case counts its copy only once this one is gone.
        ASSERT_TRUE(compositor->dispatchUntil([&] { return server().closeSnapshots.size() == before; }));
    }
}

constexpr uint32_t kCardTabActive = 0xc04000, kCardTabBackground = 0x004080;

class CardTabBars : public OverviewTest {
protected:
    void SetUp() override {
        start(LayoutMode::Scrolling, [] {
            auto& colors = configStore().config.colors.tab_bar;
            colors.active = colors.active_unfocused = cardRgb(kCardTabActive);
            colors.background = cardRgb(kCardTabBackground);
        });
    }

    // Two windows as the tabs of one column, the second shown.
    std::pair<View*, View*> openTabPair() {
        View* first = open("ov-tab-1");
        View* second = open("ov-tab-2");
        if (!first || !second || !act({"window-consume-left"}) || !act({"column-toggle-tabbed"})) return {};
        if (!compositor->dispatchUntil(
                [&] { return TabPresenter::barOf(second) && first->tabHidden && !second->tabHidden; }))
            return {};
        return {first, second};
    }
};

// The card of a tab group's shown window carries the group's tab bar, as
// thick as the zoom makes it; the hidden tab has no card shown.
TEST_F(CardTabBars, ACardShowsItsTabGroupsBarAtItsScale) {
    const auto [first, second] = openTabPair();
    ASSERT_TRUE(first && second);
    const int thickness = TabPresenter::barOf(second)->style().thickness;
    ASSERT_GT(thickness, 8);
    ASSERT_TRUE(act({"overview-open"}));
    const Overview::Card* card = cardOf(second);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->tabBarPreview, nullptr);
    ASSERT_NE(cardOf(first), nullptr);
    EXPECT_FALSE(cardOf(first)->tree->node.enabled);
    const wlr_box box = card->box;
    // Rows of the tabs' colours above the card, beside the middle where
    // neither labels nor rounded corners lie: the second tab is the shown one.
    auto rows = [&](const test::Image& shot, int x, uint32_t colour) {
        int count = 0;
        for (int y = box.y - 2 * thickness; y < box.y; ++y) count += shot.at(x, y) == colour;
        return count;
    };
    const int scaled = int(std::lround(thickness * overview().zoom()));
    test::Image image;
    ASSERT_TRUE(grim(
        image, [&](const test::Image& shot) { return rows(shot, box.x + box.width / 2 + 8, kCardTabActive) > 0; }));
    EXPECT_NEAR(rows(image, box.x + box.width / 2 + 8, kCardTabActive), scaled, 1);
    EXPECT_NEAR(rows(image, box.x + box.width / 2 - 8, kCardTabBackground), scaled, 1);
}

// While the overview is open its cards follow a tab group's shown tab:
// switching tabs shows the newly shown window's card and hides the other,
// and a window hidden behind its tab or shown again on its own, without the
// workspace arranging or the window drawing, has its card follow.
TEST_F(CardTabBars, CardsFollowTheShownTabWhileItIsOpen) {
    const auto [first, second] = openTabPair();
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(act({"overview-open"}));
    ASSERT_TRUE(cardOf(first) && cardOf(second));
    const auto cardShown = [&](const View* view) { return cardOf(view)->tree->node.enabled; };
    ASSERT_FALSE(cardShown(first));
    ASSERT_TRUE(cardShown(second));

    ASSERT_TRUE(act({"column-focus-tab-previous"}));
    EXPECT_TRUE(compositor->dispatchUntil([&] {
        return !first->tabHidden && second->tabHidden && cardShown(first) && !cardShown(second);
    })) << "the cards stay with the tab shown before";

    // With both clients stopped and the workspace settled nothing draws or
    // arranges that would lay the cards out again (or give the group's
    // shown tab back its place): only the change of the tab state does.
    struct Stopped {
        int pid;
        ~Stopped() {
            if (pid > 0) ::kill(pid, SIGCONT);
        }
    };
    const Stopped stopped[] = {{first->pid()}, {second->pid()}};
    for (const Stopped& client : stopped) {
        ASSERT_GT(client.pid, 0);
        ASSERT_EQ(::kill(client.pid, SIGSTOP), 0);
    }
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !first->workspace->arrangePending; }));
    ASSERT_TRUE(compositor->dispatchQueued());
    for (const bool hidden : {true, false}) {
        first->setTabHidden(hidden);
        EXPECT_TRUE(compositor->dispatchUntil([&] { return cardShown(first) == !hidden; }, 5000))
            << "the card stays " << (hidden ? "shown" : "hidden");
    }
}

// A tiled card let go over the leading part of another workspace's last
// column goes in before that column, not where new windows go.
TEST_F(OverviewTest, ATiledCardDroppedOnAnotherWorkspaceGoesWhereItIsLetGo) {
    View* a = open("ov-a");
    ASSERT_TRUE(a);
    Workspace* source = a->workspace;
    ASSERT_TRUE(act({"workspace-switch", "2"}));
    View* b = open("ov-b");
    View* c = open("ov-c");
    ASSERT_TRUE(b && c);
    Workspace* target = b->workspace;
    ASSERT_NE(target, source);
    ASSERT_EQ(c->workspace, target);
    ASSERT_EQ(target->focused, c);
    ASSERT_TRUE(act({"workspace-switch", "1"}));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == a; }));
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_TRUE(act({"overview-open"}));

    Overview::OutputState* state = overview().stateFor(&output());
    Overview::PreviewMetrics metrics;
    ASSERT_TRUE(overview().previewMetrics(*state, overview().zoom(), metrics));
    const wlr_box preview = Overview::previewBox(metrics, state->rowAnimation.current, target->index);
    wlr_box visible;
    ASSERT_TRUE(wlr_box_intersection(&visible, &preview, &metrics.outputBox));
    const Overview::Card* last = cardOf(c);
    ASSERT_NE(last, nullptr);
    // A tenth into the last column, across the strip in the preview's visible part.
    const double tx = last->box.x + last->box.width * 0.1;
    const double ty = visible.y + visible.height / 2.0;
    ASSERT_GT(tx, visible.x);
    ASSERT_LT(tx, visible.x + visible.width);

    dragCardTo(mouse, a, tx, ty);
    ASSERT_TRUE(overview().dragging());
    EXPECT_EQ(overview().dragTargetWorkspace(), target);
    mouse.button(BTN_LEFT, false);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return a->workspace == target; }));
    EXPECT_TRUE(overview().isOpen());

    auto column = [&](const View* view) { return compositor->windowEntry(view).value("column", -2); };
    EXPECT_EQ(column(b), 0);
    EXPECT_EQ(column(a), 1);
    EXPECT_EQ(column(c), 2);
}

class StackingCards : public OverviewTest {
protected:
    void SetUp() override { start(LayoutMode::Stacking); }
};

// A floating window whose card is let go between two previews goes to the
// new workspace there and keeps its place on the screen.
TEST_F(StackingCards, AFloatingCardLetGoBetweenPreviewsKeepsItsPlace) {
    View* a = open("ov-float");
    ASSERT_TRUE(a);
    ASSERT_FALSE(a->tiled);
    Workspace* source = a->workspace;
    const int x = a->layoutTargetX(), y = a->layoutTargetY();
    TestTouchpad mouse(server(), "test mouse");
    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_TRUE(act({"overview-open"}));
    const auto [tx, ty] = gapAfterPreview(source->index);
    size_t index = 0;
    ASSERT_EQ(overview().workspaceGapAt(tx, ty, &index, nullptr), &group());
    dragCardTo(mouse, a, tx, ty);
    ASSERT_TRUE(overview().dragging());
    mouse.button(BTN_LEFT, false);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return a->workspace && a->workspace != source; }));
    EXPECT_FALSE(a->tiled);
    EXPECT_EQ(a->layoutTargetX(), x);
    EXPECT_EQ(a->layoutTargetY(), y);
    EXPECT_EQ(a->workspace->focused, a);
}

// Solid colours for the pictures a closing card leaves: a green ring
// around the card's content and its title bar.
constexpr uint32_t kCloseRingGreen = 0x00ff00;

class CardCloseCopies : public OverviewTest {
protected:
    void SetUp() override {
        start(LayoutMode::Scrolling, [] {
            negotiatedCardTitleBars();
            auto& colors = configStore().config.colors.border;
            colors.focused = colors.unfocused = cardRgb(kCloseRingGreen);
        });
    }

    View* openDecorated(const std::string& appId) {
        return compositor->openFocused({"foot", "-a", appId, "-o", "csd.preferred=server", "-o",
                                        "main.initial-window-size-pixels=500x400", "-T", "Card Title"});
    }

    // The overview open on a decorated window whose card shows its title
    // bar and ring; the card's box.
    bool openOnDecorated(View*& view, wlr_box& box) {
        view = openDecorated("ov-close");
        if (!view || !compositor->dispatchUntil([&] { return view->titleBarHeight() == kCardTitleBarHeight; }) ||
            !act({"overview-open"}) || !cardOf(view))
            return false;
        box = cardOf(view)->box;
        test::Image image;
        return grim(image, [&](const test::Image& shot) {
            return titleColour(shot.at(box.x + box.width / 2, box.y - 4)) &&
                   shot.at(box.x - 1, box.y + box.height / 2) == kCloseRingGreen;
        });
    }

    // Only the close animation runs, along a straight line over `ms`.
    void slowClose(const char* style, int ms) {
        Config& cfg = configStore().config;
        cfg.animation.enabled = true;
        cfg.animation.overview.enabled = false;
        cfg.animation.windows_out.style = style;
        cfg.animation.windows_out.duration_ms = ms;
        cfg.animation.windows_out.curve = AnimationCurve::fromEasing(Easing::Linear);
    }
};

// Within a few steps of a colour in each channel: a picture that has only
// begun to fade.
bool nearColour(uint32_t pixel, uint32_t colour) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((pixel >> shift) & 0xff) - int((colour >> shift) & 0xff)) > 12) return false;
    return true;
}

// A card closed in the overview fades out whole, its ring and its title
// bar with its content, whatever the close style draws besides.
TEST_F(CardCloseCopies, AClosingCardKeepsItsRingAndTitleBar) {
    for (const char* style : {"fade", "slide"}) {
        SCOPED_TRACE(style);
        View* view = nullptr;
        wlr_box box{};
        ASSERT_TRUE(openOnDecorated(view, box));
        slowClose(style, 60000);
        view->requestClose();
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("ov-close") == nullptr; }));
        ASSERT_EQ(server().closeSnapshots.size(), 1u);
        test::Image image;
        EXPECT_TRUE(grim(image, [&](const test::Image& shot) {
            return nearColour(shot.at(box.x - 1, box.y + box.height / 2), kCloseRingGreen) &&
                   nearColour(shot.at(box.x + box.width / 2, box.y - 4), kCardTitleFocused);
        })) << std::hex << "ring " << image.at(box.x - 1, box.y + box.height / 2) << ", title bar "
            << image.at(box.x + box.width / 2, box.y - 4);
        configStore().config.animation.enabled = false;
        server().closeSnapshots.clear();
        ASSERT_TRUE(act({"overview-close"}));
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !overview().isOpen(); }));
    }
}

// The default "popin" close of a card plays at the card's place and size:
// the copy fades there without shrinking.
TEST_F(CardCloseCopies, AClosingCardFadesAtItsPlaceAndSize) {
    View* view = nullptr;
    wlr_box box{};
    ASSERT_TRUE(openOnDecorated(view, box));
    const int ringWidth = cardOf(view)->border->width;
    slowClose("popin", 10000);
    view->requestClose();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("ov-close") == nullptr; }));
    ASSERT_EQ(server().closeSnapshots.size(), 1u);
    const Server::CloseSnapshot& snapshot = *server().closeSnapshots.front();
    // A tenth of the way through, which nothing marks but the time: a copy
    // shrinking to four fifths would be a fiftieth smaller by now.
    compositor->dispatch(1000);
    ASSERT_EQ(server().closeSnapshots.size(), 1u);
    int x = 0, y = 0;
    wlr_scene_node_coords(&snapshot.root->node, &x, &y);
    EXPECT_EQ(x, box.x);
    EXPECT_EQ(y, box.y);
    const wlr_scene_border* ring = nullptr;
    wlr_scene_node* child;
    wl_list_for_each(child, &snapshot.root->children, link) {
        if (child->type == WLR_SCENE_NODE_BORDER) ring = wlr_scene_border_from_node(child);
    }
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->width, ringWidth);
    configStore().config.animation.enabled = false;
}

} // namespace
