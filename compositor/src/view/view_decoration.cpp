// What the compositor draws around a window: the border ring with its two
// colours and rounded corners, the server-side frame with its title bar, and
// the chrome attachment (a tab bar) laid out over the window.

#include <algorithm>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "config/config_store.hpp"
#include "config/rule_resolution.hpp"
#include "effects/view_effects.hpp"
#include "layout/layout.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "ui/scene_paint.hpp"
#include "ui/ssd_frame.hpp"
#include "ui/tab_label_cache.hpp"
#include "view/border_ring.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "xwayland/wlr_xwayland.hpp"

namespace halvoren {
namespace {

// Clamping before the narrowing cast keeps out-of-range values from wrapping: -1 would turn into
// 65535 and 65536 into 0.
uint16_t clampRadius(int value) { return static_cast<uint16_t>(std::clamp(value, 0, 65535)); }

// The radius inside a ring of the given thickness that follows an outer radius r.
int innerRadius(int r, int thickness) {
    // Square corners stay square inside, while a rounded one never drops below 1. The division
    // rounds to nearest: r = 12 with thickness 4 gives (144 + 8) / 16 = 9, and thickness 0 gives r
    // back.
    if (r <= 0) return 0;
    return std::max(1, (r * r + (thickness + r) / 2) / (thickness + r));
}

fx_corner_radii uniformRadii(int r) {
    const uint16_t v = clampRadius(r);
    return {v, v, v, v};
}

} // namespace

// Builds the ring around a w by h box whose top left is the origin. The outer band (obw) lies
// outside the inner one (bw), so the seam between them is obw in from the rim and the hole is bw +
// obw in. With r at 0 or below, the radii keep their defaults.
BorderRing makeBorderRing(int32_t w, int32_t h, int32_t r, int32_t bw, int32_t obw, int32_t padding) {
    BorderRing ring;
    const int32_t t = bw + obw;
    // The node reaches one pixel past a ring that has any thickness, plus the padding. For 800x600
    // with bw 3, obw 1 and no padding, g is 5: the node sits at -5,-5, measures 810x610, and its
    // hole starts at 5,5.
    const int32_t g = t + (t > 0 ? 1 : 0) + std::max(padding, 0);
    ring.x = ring.y = -g;
    ring.width = w + 2 * g;
    ring.height = h + 2 * g;
    ring.holeX = ring.holeY = g;
    ring.holeWidth = w;
    ring.holeHeight = h;
    if (r > 0) {
        ring.holeRadii = uniformRadii(innerRadius(r, t));
        ring.seamRadii = uniformRadii(innerRadius(r, obw));
        ring.outerRadii = uniformRadii(r);
    }
    return ring;
}

// The checks run from strongest to weakest. Off and Forced overrule the client, and an X11 window
// is then judged by its decorations field alone. For the rest the xdg preference beats the legacy
// one, which beats the mode, so On with an xdg preference of false gives no bar.
bool View::wantsTitleBar(TitleBarMode mode) const {
    if (mode == TitleBarMode::Off) return false;
    if (mode == TitleBarMode::Forced) return true;
    if (xwaylandSurface) return xwaylandSurface->decorations == 0;
    bool wanted = mode == TitleBarMode::On;
    if (legacyDecorationPreference) wanted = *legacyDecorationPreference;
    if (xdgDecorationPreference) wanted = *xdgDecorationPreference;
    return wanted;
}

// The one source for the bar's height: the ring, the frame and the chrome layout all take it from
// here. It is 0 as soon as fullscreen is scheduled, and for a tiled window in a tab group.
int32_t View::titleBarHeight() const {
    const auto& bar = config().appearance.title_bar;
    if (!wantsTitleBar(titleBarModeOverride.value_or(bar.mode))) return 0;
    if (scheduledFullscreen()) return 0;
    if (tiled && inTabGroup()) return 0;
    return std::max(bar.height, 0);
}

bool View::inTabGroup() const {
    if (!workspace || !workspace->layout) return false;
    const int column = workspace->layout->columnOf(this);
    const auto& columns = workspace->layout->columns();
    // The index is checked at both ends before it is used, so a window that has no column in the
    // layout counts as ungrouped.
    return column >= 0 && static_cast<size_t>(column) < columns.size() && tabGroupOf(columns[column], this);
}

void View::setTabHidden(bool hidden) {
    if (hidden == tabHidden) return;
    tabHidden = hidden;
    applyShownToScene();
    // Variable refresh follows the shown fullscreen windows of the output.
    if (mapped && !server.stopping && inFullscreen())
        if (Output* output = currentOutput()) output->updateVrr();
    announce(StateChange::Shown);
}

bool View::decorated() const { return bordersTree && bordersTree->node.enabled; }

// Hidden borders take no room, so the inset depends on whether the tree is enabled and not only on
// the widths.
int32_t View::borderInset() const { return decorated() ? borderWidth + outerBorderWidth : 0; }

void View::showDecorations(bool show) {
    // This tree has to exist before updateBorderGeometry() runs below, because that reaches
    // syncSsdFrame(), which calls back here while chromeTree is null.
    if (!chromeTree) {
        chromeTree = wlr_scene_tree_create(rootTree);
        // The cast fixes which base the untyped pointer refers to. Whoever reads data must cast it
        // back to SceneNode first, not straight to View.
        chromeTree->node.data = static_cast<SceneNode*>(this);
    }
    if (!bordersTree) {
        // Colours, widths and radius are resolved before the first ring is made, since the border
        // is created from them and the geometry below uses them. The ring starts in the unfocused
        // colour (index 1) and the outer one (index 2), and both colour transitions are snapped to
        // match.
        applyDecorationRule(resolvedRules());
        cornerRadius = configuredCornerRadius();
        bordersTree = wlr_scene_tree_create(chromeTree);
        float inner[4], outer[4];
        premultipliedColor(inner, borderColors[1], 1.0f);
        premultipliedColor(outer, borderColors[2], 1.0f);
        border = wlr_scene_border_create(bordersTree, inner, outer);
        borderColor.snap(borderColors[1]);
        outerBorderColor.snap(borderColors[2]);
    }
    stackAboveContent();
    // The enabled flag is set before the geometry is updated, because borderInset() reads it when
    // the chrome is laid out.
    wlr_scene_node_set_enabled(&bordersTree->node, show);
    updateBorderGeometry();
    updateBorderColor(false);
}

void View::updateBorderGeometry() {
    const wlr_box content = committedContentBox();
    updateBorderGeometry(content.width, content.height);
}

// Takes the content size without the title bar, which may differ from the committed size that the
// other overload uses. The frame is synced first so that a newly made one is laid out in the same
// pass.
void View::updateBorderGeometry(int32_t width, int32_t height) {
    syncSsdFrame();
    if (border) {
        const wlr_box geometry = geometryBox();
        const int32_t bar = titleBarHeight();
        // The ring encloses bar and content together: with a 30 pixel bar over 600 pixels of
        // content it starts 30 above the content and spans 630.
        wlr_scene_node_set_position(&bordersTree->node, geometry.x, geometry.y - bar);
        // A border effect may want room around the ring.
        const int32_t padding = effects ? effects->borderPadding() : 0;
        const BorderRing ring =
            makeBorderRing(width, height + bar, cornerRadius, borderWidth, outerBorderWidth, padding);
        wlr_scene_node_set_position(&border->node, ring.x, ring.y);
        clipped_region hole{{ring.holeX, ring.holeY, ring.holeWidth, ring.holeHeight}, ring.holeRadii};
        wlr_scene_border_set_geometry(border, ring.width, ring.height, borderWidth, outerBorderWidth, hole,
                                      ring.seamRadii, ring.outerRadii);
    }
    layoutChromeAttachment(width, height);
}

// Returns true only when a width changed, which calls for new geometry. New colours are stored but
// not reported. A rule's value wins over the configuration, and negative widths become 0.
bool View::applyDecorationRule(const ResolvedWindowRule& rule) {
    const auto& colors = config().colors.border;
    const auto& appearance = config().appearance;
    borderColors = {rule.borderColorFocused.value_or(colors.focused),
                    rule.borderColorUnfocused.value_or(colors.unfocused), rule.borderColorOuter.value_or(colors.outer)};
    const int32_t width = std::max(rule.borderWidth.value_or(appearance.border_width), 0);
    const int32_t outer = std::max(rule.outerBorderWidth.value_or(appearance.outer_border_width), 0);
    const bool changed = width != borderWidth || outer != outerBorderWidth;
    borderWidth = width;
    outerBorderWidth = outer;
    return changed;
}

void View::refreshTitleBar() {
    if (!mapped) return;
    updateBorderGeometry();
    // The content's top corners, the blur and the shadow follow the bar.
    updateSurfaceEffects();
    refitFloatingMaximized();
}

void View::syncTitleBarButtons() {
    if (!ssdFrame) return;
    const auto& configured = titleBarButtonsOverride ? *titleBarButtonsOverride : config().appearance.title_bar.buttons;
    std::vector<TitleBarButton> buttons;
    const bool canMinimize = minimizable();
    for (TitleBarButton button : configured) {
        // A Minimize button that can't apply is skipped before the count is checked, so it takes
        // none of the three places: Minimize followed by three others still shows those three.
        if (button == TitleBarButton::Minimize && !canMinimize) continue;
        if (buttons.size() == 3) break;
        buttons.push_back(button);
    }
    ssdFrame->setButtons(buttons);
}

void View::syncSsdFrame() {
    if (!mapped || !rootTree) return;
    const int32_t bar = titleBarHeight();
    const int32_t before = ssdFrame ? ssdFrame->titleBarHeight() : 0;
    // A missing frame counts as height 0, so a bar that appears, goes or changes height makes the
    // workspace arrange again.
    if (before != bar) {
        if (workspace) workspace->markArrange(true);
        announce(StateChange::Listed);
    }
    // A floating window gets a frame even without a bar, for its resize areas. The frame is kept
    // when the window is tiled later, and setResizable(false) then turns those areas off.
    if ((bar > 0 || !tiled) && !ssdFrame) {
        if (!chromeTree) showDecorations(!scheduledFullscreen());
        ssdFrame = std::make_unique<SsdFrame>(chromeTree, TabLabelCache::shared(), rootTree);
        // The resize areas lie under the window's surfaces.
        wlr_scene_node_lower_to_bottom(ssdFrame->edgeNode());
    }
    if (!ssdFrame) return;
    const SizeHints hints = sizeHints();
    // Fixed means both axes are pinned by equal, positive limits. A width held at 400 with a free
    // height still leaves maximizing enabled.
    const bool fixedSize = hints.maxWidth > 0 && hints.maxWidth == hints.minWidth && hints.maxHeight > 0 &&
                           hints.maxHeight == hints.minHeight;
    const char* name = title();
    ssdFrame->setTitle(name ? name : "");
    ssdFrame->setResizable(!tiled);
    ssdFrame->setMaximizeEnabled(!fixedSize);
    syncTitleBarButtons();
    ssdFrame->setMaximized(inMaximize());
    ssdFrame->setFocused(borderFocused_);
    ssdFrame->setAlphas(chromeAlpha(), blurAlpha());
    ssdFrame->setBlurOptions(blurOptions());
    ssdFrame->setBlurLive(dragPresented);
    stackAboveContent();
}

// Takes ownership and replaces the previous attachment; null just removes it.
void View::setChromeAttachment(std::unique_ptr<ViewChromeAttachment> attachment) {
    chromeAttachment = std::move(attachment);
    if (!chromeAttachment) return;
    chromeAttachment->setFocused(borderFocused_);
    chromeAttachment->setAlpha(1.0f);
    const wlr_box content = committedContentBox();
    // The last laid out size is preferred over the committed one, so a new attachment lines up
    // with a ring that was given an explicit size.
    if (chromeAttachmentSize.first > 0 && chromeAttachmentSize.second > 0)
        layoutChromeAttachment(chromeAttachmentSize.first, chromeAttachmentSize.second);
    else
        layoutChromeAttachment(content.width, content.height);
    stackAboveContent();
}

void View::layoutChromeAttachment(int32_t width, int32_t height) {
    // Remembered even when there is no surface tree yet, so that setChromeAttachment() can use it
    // later.
    chromeAttachmentSize = {width, height};
    if (!surfaceTree) return;
    const wlr_box geometry = geometryBox();
    ViewChromeGeometry g;
    g.x = geometry.x;
    g.y = geometry.y;
    g.width = width;
    g.height = height;
    g.borderInset = borderInset();
    g.cornerRadius = maximizedToEdges ? 0 : cornerRadius;
    g.titleBarHeight = titleBarHeight();
    const Output* output = currentOutput();
    g.scale = output && output->wlrOutput ? output->wlrOutput->scale : 1.0f;
    g.hidden = !mapped || inFullscreen();
    g.zoom = 1.0;
    // The frame is laid out before hidden is widened below: a window maximized to the edges loses
    // its attachment but keeps its title bar.
    if (ssdFrame) ssdFrame->layout(g);
    if (chromeAttachment) {
        g.hidden = g.hidden || maximizedToEdges;
        chromeAttachment->layout(g);
    }
}

void View::refreshConfigChrome() {
    if (!mapped) return;
    // Without a border there is nothing to refresh here, since showDecorations() resolves the same
    // values when it creates one.
    if (bordersTree) {
        applyDecorationRule(resolvedRules());
        cornerRadius = configuredCornerRadius();
    }
    syncSsdFrame();
    if (ssdFrame) ssdFrame->reloadConfig();
    if (chromeAttachment) chromeAttachment->reloadConfig();
    // The first focus application after a refresh jumps.
    borderFocusKnown_ = false;
    setBorderFocused(borderFocused_);
    updateBorderGeometry();
    updateSurfaceEffects();
    // A reload of the colours alone lays nothing out: the fullscreen
    // backdrop and the modal shade take the new colour and radius here.
    if (fullscreenBackdrop) wlr_scene_rect_set_color(fullscreenBackdrop, config().colors.backdrop.data());
    syncModalShade();
}

void View::refreshDecorationState() {
    if (!mapped || !bordersTree) return;
    // Set before the geometry update, whose chrome layout takes an inset of 0 once the ring is
    // disabled.
    wlr_scene_node_set_enabled(&bordersTree->node, !scheduledFullscreen() && !maximizedToEdges);
    updateBorderGeometry();
    updateSurfaceEffects();
}

void View::dropChrome() {
    ssdFrame.reset();
    chromeAttachment.reset();
    // Clearing the size makes the next attachment start from the committed content size instead of
    // a stale one.
    chromeAttachmentSize = {0, 0};
}

// Returns the frame part and its resize edges under a layout point, or {0, 0} without a frame or
// when the root node is disabled. The point is made relative to the content's origin: lx 500 with
// the root at 300 and geometry.x 10 gives 190.
std::pair<uint8_t, uint32_t> View::ssdFramePointAt(double lx, double ly) const {
    if (!ssdFrame || !rootTree) return {0, 0};
    int sx = 0, sy = 0;
    if (!wlr_scene_node_coords(&rootTree->node, &sx, &sy)) return {0, 0};
    const wlr_box geometry = geometryBox();
    const SsdFrameHit hit = ssdFrame->pointAt(lx - sx - geometry.x, ly - sy - geometry.y);
    return {static_cast<uint8_t>(hit.part), hit.edges};
}

bool View::frameContains(const wlr_scene_node* node) const { return ssdFrame && ssdFrame->contains(node); }

// The part uses the same numbering that ssdFramePointAt() returns.
void View::setFrameHovered(uint8_t part) {
    if (ssdFrame) ssdFrame->setHovered(static_cast<SsdFramePart>(part));
}

void View::setFramePressed(uint8_t part) {
    if (ssdFrame) ssdFrame->setPressed(static_cast<SsdFramePart>(part));
}

bool View::frameMaximizeEnabled() const { return ssdFrame && ssdFrame->maximizeEnabled(); }

} // namespace halvoren
