// The overview's scene: one state per presented output with its strip of
// workspace previews, and one card per window, a scaled live copy of the
// window's surfaces with a border, laid out on every progress change.

#include "overview/overview.hpp"

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "scene/capture_exclusion.h"

#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "effects/view_effects.hpp"
#include "output/output.hpp"
#include "overview/overview_host.hpp"
#include "ui/scene_paint.hpp"
#include "ui/ssd_frame.hpp"
#include "view/border_ring.hpp"
#include "view/surface_effects.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// std::lround takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3; coordinates left of
// or above the origin round as a mirror image of the positive ones.
int32_t rounded(double value) { return static_cast<int32_t>(std::lround(value)); }

} // namespace

// Geometry ---------------------------------------------------------------------

bool Overview::previewMetrics(const OutputState& state, double zoom, PreviewMetrics& metrics) const {
    // Both early returns come before the first write, so on false the metrics are untouched and
    // layoutOutput gives up. With a 1920x1080 box at the origin and a zoom of 0.5, the preview is
    // 960x540 at 480,270, centred in the output.
    if (!state.output) return false;
    const wlr_box box = host_.overviewOutputBox(*state.output);
    if (box.width < 1 || box.height < 1) return false;
    metrics.outputBox = box;
    metrics.usableArea = state.output->usableArea();
    // An empty usable area falls back to the whole output box, so readers of the metrics get an
    // area of at least one pixel each way.
    if (metrics.usableArea.width < 1 || metrics.usableArea.height < 1) metrics.usableArea = box;
    metrics.zoom = zoom;
    metrics.axis = state.output->workspaceGroup ? state.output->workspaceGroup->workspaceAxis() : 0;
    metrics.previewWidth = std::max(1, rounded(zoom * box.width));
    metrics.previewHeight = std::max(1, rounded(zoom * box.height));
    metrics.previewX = rounded((box.width - metrics.previewWidth) * 0.5 + box.x);
    metrics.previewY = rounded((box.height - metrics.previewHeight) * 0.5 + box.y);
    // The gap is a tenth of the output's size along the strip's direction, at the zoom. For
    // 1920x1080 at 0.5 that is 54 pixels between stacked previews, or 96 when axis is 1 and they
    // stand side by side.
    metrics.gap = rounded(zoom * ((metrics.axis == 1 ? box.width : box.height) * 0.1));
    return true;
}

// Places the preview of one workspace by its distance from the row in view, which is fractional
// while the strip moves. With a height of 540, a gap of 54 and previewY 270, index 2 lies at y 864
// for row 1.0 and at 567 for row 1.5. Rounding the whole sum once keeps errors from adding up over
// many rows.
wlr_box Overview::previewBox(const PreviewMetrics& metrics, double row, size_t index) {
    const double d = double(index) - row;
    if (metrics.axis == 1)
        return {rounded((metrics.previewWidth + metrics.gap) * d + metrics.previewX), metrics.previewY,
                metrics.previewWidth, metrics.previewHeight};
    return {metrics.previewX, rounded((metrics.previewHeight + metrics.gap) * d + metrics.previewY),
            metrics.previewWidth, metrics.previewHeight};
}

// Lookups ----------------------------------------------------------------------

Overview::OutputState* Overview::stateFor(const Output* output) const {
    for (const auto& state : outputs_)
        if (state->output == output) return state.get();
    return nullptr;
}

Overview::OutputState* Overview::stateForWorkspace(const Workspace* workspace) const {
    // A null workspace gives null, but any other must have its group set, since that is followed
    // unchecked. The result is also null when the workspace's output has no state.
    return workspace ? stateFor(&workspace->group->output) : nullptr;
}

Overview::Card* Overview::findCard(const View* view) const {
    for (const auto& state : outputs_)
        for (const auto& card : state->cards)
            if (card->view == view) return card.get();
    return nullptr;
}

// States -----------------------------------------------------------------------

void Overview::buildState() {
    sceneTree_ = host_.overviewSceneTree();
    if (!sceneTree_) return;
    for (Output* output : host_.overviewOutputs()) {
        WorkspaceGroup* group = output->workspaceGroup.get();
        // Outputs skipped here get no state at all, so stateFor returns null for them and its
        // callers must expect that.
        if (!group || group->workspaces.empty() || !output->wlrOutput || !output->wlrOutput->enabled) continue;
        auto state = std::make_unique<OutputState>();
        state->output = output;
        state->root = wlr_scene_tree_create(sceneTree_);
        if (!state->root) continue;
        // The tint is made first because a new scene node goes on top of its siblings: it has to
        // stay below the backgrounds, shadows and cards that follow.
        state->tint = makeRect(state->root, false);
        const Config& cfg = config();
        // The blur hangs in the host's backdrop tree, not under the state's root, so destroying
        // the root does not take it along; destroyState removes it separately.
        if (cfg.overview.background_blur && cfg.appearance.blur.enabled)
            if (wlr_scene_tree* backdrop = host_.overviewBackdropSceneTree())
                if ((state->blur = wlr_scene_blur_create(backdrop, 1, 1)))
                    wlr_scene_blur_set_should_only_blur_bottom_layer(state->blur, cfg.appearance.blur.optimized);
        // One background per workspace, in the same order, so that an index into backgrounds is
        // also a workspace index.
        for (size_t i = 0; i < group->workspaces.size(); ++i)
            state->backgrounds.push_back(createWorkspaceBackground(*state));
        // Made after the backgrounds and before the cards, so the shadows pooled in it are drawn
        // over every preview background but under every card of this output.
        state->shadowTree = wlr_scene_tree_create(state->root);
        state->activeIndex = group->active ? group->active->index : 0;
        // Snapping starts the strip on the active workspace without an animation from row 0.
        state->rowAnimation.snap(double(state->activeIndex));
        outputs_.push_back(std::move(state));
        // The local pointer is empty after the move, hence back(). The state is already in
        // outputs_ when createCard notifies the host, so lookups such as findCard can reach it.
        populateCards(*outputs_.back());
    }
}

Overview::WorkspaceBackground Overview::createWorkspaceBackground(OutputState& state) {
    WorkspaceBackground background;
    // If the tree cannot be made, an empty entry is returned and still stored by the callers,
    // which keeps the indexes in step; layoutOutput skips entries without a rect.
    background.tree = wlr_scene_tree_create(state.root);
    if (!background.tree) return background;
    // Placing the tree directly above the tint matters for rows added later by syncWorkspaceRows:
    // left on top of its siblings, a new background would cover the shadows and cards already
    // there.
    if (state.tint) wlr_scene_node_place_above(&background.tree->node, &state.tint->node);
    background.rect = makeRect(background.tree, false);
    createRowMirrors(state, background);
    return background;
}

void Overview::syncWorkspaceRows(OutputState& state, WorkspaceGroup& group) {
    // Rows are dropped and added at the back only, so the remaining backgrounds keep their index.
    // Going from four workspaces to three removes entry 3, whichever workspace went.
    while (state.backgrounds.size() > group.workspaces.size()) {
        // The mirrors are cleared while the tree they were created for still exists; only then is
        // the tree destroyed.
        clearRowMirrors(state.backgrounds.back());
        if (state.backgrounds.back().tree) wlr_scene_node_destroy(&state.backgrounds.back().tree->node);
        state.backgrounds.pop_back();
    }
    while (state.backgrounds.size() < group.workspaces.size())
        state.backgrounds.push_back(createWorkspaceBackground(state));
    syncDesktopMirrors(state);
    // Each card takes its index anew from the workspace of its placement root, because adding or
    // removing a workspace can shift the others. A card whose root has no workspace keeps the
    // index it had.
    for (const auto& card : state.cards) {
        View* root = card->view ? card->view->placementRoot() : nullptr;
        if (root && root->workspace) card->workspaceIndex = root->workspace->index;
    }
}

// Takes the state's scene down from the inside out: desktop and cards first, while their nodes are
// still valid, then the blur, then the root with all that is left under it. The state itself stays
// in outputs_; removing it is up to the caller.
void Overview::destroyState(OutputState& state) {
    clearDesktop(state);
    for (const auto& card : state.cards) destroyCard(*card);
    if (!state.cards.empty()) host_.overviewLiveWindowsChanged();
    state.cards.clear();
    // The background trees need no destroying of their own: they are children of the root and go
    // with it below. Until then the entries only held pointers to them.
    state.backgrounds.clear();
    if (state.blur) wlr_scene_node_destroy(&state.blur->node);
    state.blur = nullptr;
    if (state.root) wlr_scene_node_destroy(&state.root->node);
    state.root = nullptr;
    // The tint and the shadow tree were freed with the root, so the pointers are cleared rather
    // than destroyed a second time.
    state.tint = nullptr;
    state.shadowTree = nullptr;
    if (state.output) {
        state.output->markBlurBackgroundDirty();
        host_.overviewScheduleFrame(*state.output);
    }
}

void Overview::relayout(OutputState& state) {
    layoutOutput(state);
    if (state.output) host_.overviewScheduleFrame(*state.output);
}

// Cards ------------------------------------------------------------------------

void Overview::populateCards(OutputState& state) {
    WorkspaceGroup* group = state.output->workspaceGroup.get();
    if (!group) return;
    // Floating lowest, then tiled, then fullscreen, workspace by workspace.
    for (size_t i = 0; i < group->workspaces.size(); ++i)
        for (int pass = 0; pass < 3; ++pass)
            for (View* view : group->workspaces[i]->views) {
                // The test for pinned looks at the placement root, so a window placed through
                // another one is left out together with it.
                if (!view->mapped || view->placementRoot()->pinned()) continue;
                // Each window matches exactly one pass, fullscreen being tested first: a tiled
                // window that is fullscreen is made in pass 2, not in pass 1. Creation order is
                // the stacking order, as new nodes go on top.
                const int wanted = view->currentFullscreen() ? 2 : view->tiled ? 1 : 0;
                if (wanted == pass) createCard(state, view, i);
            }
}

Overview::Card* Overview::createCard(OutputState& state, View* view, size_t index) {
    // Null here is an ordinary answer, not only a failure: unmapped, pinned and attached windows
    // and those without a root surface have no card.
    if (!view || !view->mapped || view->placementRoot()->pinned() || view->attachParent || !view->rootSurface())
        return nullptr;
    auto card = std::make_unique<Card>();
    card->owner = this;
    card->state = &state;
    card->view = view;
    card->workspaceIndex = index;
    card->labelMatch = 0;
    card->tree = wlr_scene_tree_create(state.root);
    card->content = card->tree ? wlr_scene_tree_create(card->tree) : nullptr;
    if (card->content) {
        float inner[4], outer[4];
        // These colours at full alpha only serve to create the border; layoutCard sets the real
        // ones from the focus and the opacity.
        premultipliedColor(inner, view->borderColors[1], 1.0f);
        premultipliedColor(outer, view->borderColors[2], 1.0f);
        card->border = wlr_scene_border_create(card->tree, inner, outer);
    }
    // One check covers all three steps, since the border is only attempted when the tree and the
    // content exist. Destroying the tree frees the content too, and the unfinished card never
    // enters the list.
    if (!card->border) {
        if (card->tree) wlr_scene_node_destroy(&card->tree->node);
        return nullptr;
    }
    // A window kept out of screen captures stays out in the overview too.
    if (view->rootTree) brivelfx_scene_node_share_capture_policy(&card->tree->node, &view->rootTree->node);
    forEachCardSurface(card.get(), addCardSurface);
    state.cards.push_back(std::move(card));
    shortcutsDirty_ = true;
    host_.overviewLiveWindowsChanged();
    return state.cards.back().get();
}

void Overview::rebuildCard(View* view) {
    // The old card goes even if the window can no longer have one, so an unmapped window or one
    // without a workspace leaves nothing stale behind. The new card is created on top of the
    // others in its output.
    dropCard(view);
    View* root = view->placementRoot();
    if (!root->workspace || !view->mapped) return;
    if (OutputState* state = stateForWorkspace(root->workspace)) {
        createCard(*state, view, root->workspace->index);
        relayout(*state);
    }
}

// Frees what the card holds in the scene but leaves the Card object in its list; dropCard and
// destroyState erase it afterwards. The cleared tree pointer makes layoutCard and syncCardEffects
// return early for a card in this condition.
void Overview::destroyCard(Card& card) {
    // No effect keeps drawing on nodes that go.
    if (card.view && card.view->effects)
        card.view->effects->detachNodes(card.content ? &card.content->node : nullptr,
                                        card.border ? &card.border->node : nullptr);
    removeCardSurfaces(card, nullptr, false);
    // The previews were made inside the card's tree, so they are released before that tree is
    // destroyed.
    card.tabBarPreview.reset();
    card.framePreview.reset();
    // A pooled shadow does not go with the card's tree.
    destroyCardShadow(card);
    card.blur->hide();
    if (card.tree) wlr_scene_node_destroy(&card.tree->node);
    // Content, border and badge nodes were freed along with the tree, so their pointers are only
    // cleared.
    card.tree = card.content = nullptr;
    card.border = nullptr;
    card.badgeTree = nullptr;
    card.badgeBackground = nullptr;
    card.badgeText = nullptr;
}

void Overview::dropCard(View* view) {
    // A card that goes while it is dragged (its window floated, moved where
    // the overview shows nothing) ends the drag first, let go over nothing
    // as when its output goes; that end makes the card anew, dropped below.
    if (dragCard_ && dragCard_->view == view) endDrag(false);
    for (const auto& state : outputs_) {
        auto found = std::ranges::find_if(state->cards, [&](const auto& card) { return card->view == view; });
        if (found == state->cards.end()) continue;
        Card* card = found->get();
        // The press pointers are plain pointers into the list and would dangle once the erase
        // below frees the card.
        if (leftPressCard_ == card) leftPressCard_ = nullptr;
        if (middlePressCard_ == card) middlePressCard_ = nullptr;
        destroyCard(*card);
        state->cards.erase(found);
        host_.overviewLiveWindowsChanged();
        // The search stops at the first match: a window has at most one card across all outputs.
        return;
    }
}

// Layout -----------------------------------------------------------------------

void Overview::layoutOutput(OutputState& state) {
    PreviewMetrics metrics;
    // Without valid metrics the scene is left as it was last laid out.
    if (!previewMetrics(state, zoom(), metrics)) return;
    // The clip keeps neighbouring rows and cards that reach past the edge from showing on an
    // adjacent output.
    wlr_scene_tree_set_clip(state.root, &metrics.outputBox);
    const Config& cfg = config();
    // The clamp keeps the alphas below in range even if progress_ runs past either end.
    const double shown = std::clamp(progress_, 0.0, 1.0);
    if (state.tint) {
        wlr_scene_node_set_position(&state.tint->node, metrics.outputBox.x, metrics.outputBox.y);
        wlr_scene_rect_set_size(state.tint, metrics.outputBox.width, metrics.outputBox.height);
        const auto& tint = cfg.colors.overview.background_tint;
        // The configured alpha is scaled by the progress: a tint alpha of 0.6 at half progress is
        // drawn at 0.3. Near zero the node is switched off instead of being drawn unseen.
        setRectColor(state.tint, tint, float(shown * tint[3]));
        wlr_scene_node_set_enabled(&state.tint->node, shown * tint[3] > 0.001);
    }
    layoutBackdropBlur(state, metrics.outputBox);
    refreshDesktop(state);
    const int32_t radius = std::min(65535, rounded(cfg.appearance.corner_radius * metrics.zoom));
    const auto& fill = cfg.colors.overview.workspace_background;
    const float fillAlpha = float(shown * fill[3]);
    const double row = state.rowAnimation.current;
    for (size_t i = 0; i < state.backgrounds.size(); ++i) {
        wlr_scene_rect* rect = state.backgrounds[i].rect;
        if (!rect) continue;
        // A hidden background keeps its old position and size, which does no harm because both are
        // set again before it is next shown.
        if (fillAlpha <= 0.001f) {
            wlr_scene_node_set_enabled(&rect->node, false);
            continue;
        }
        const wlr_box box = previewBox(metrics, row, i);
        wlr_scene_node_set_enabled(&rect->node, true);
        wlr_scene_node_set_position(&rect->node, box.x, box.y);
        wlr_scene_rect_set_size(rect, box.width, box.height);
        setRectColor(rect, fill, fillAlpha);
        wlr_scene_rect_set_corner_radius(rect, radius < 1 ? 0 : radius);
    }
    layoutDesktopMirrors(state, metrics, row);
    // Found once for the whole output; layoutCard uses it to give one card the full focus colour.
    const View* target = liveTargetView();
    for (const auto& card : state.cards) layoutCard(*card, metrics, row, target);
}

// The blur over the wallpaper grows with the zoom; it is touched only when
// it changes, so a still overview does not blur again.
void Overview::layoutBackdropBlur(OutputState& state, const wlr_box& box) {
    wlr_scene_blur* blur = state.blur;
    if (!blur) return;
    wlr_scene_node_set_enabled(&blur->node, progress_ > 0.001);
    wlr_scene_node_set_position(&blur->node, box.x, box.y);
    if (blur->width != box.width || blur->height != box.height) wlr_scene_blur_set_size(blur, box.width, box.height);
    const float amount = float(std::clamp(progress_, 0.0, 1.0));
    if (blur->alpha != amount) wlr_scene_blur_set_alpha(blur, amount);
    if (blur->strength != amount) wlr_scene_blur_set_strength(blur, amount);
}

// Can be called at any time, also twice or without a shadow. The shadow node is a child of the
// holder and goes with it.
void Overview::destroyCardShadow(Card& card) {
    if (card.shadowTree) wlr_scene_node_destroy(&card.shadowTree->node);
    card.shadowTree = nullptr;
    card.shadow = nullptr;
}

// The window's shadow follows its card only while the desktop is still (or
// again) mostly in view; it fades with the pinned windows. The holder was
// switched off by the card's layout and is switched on here when shown.
void Overview::layoutCardShadow(Card& card, double zoom, float alpha) {
    const SurfaceShadow* windowShadow = card.view->shadow.get();
    const wlr_scene_shadow* source = windowShadow ? windowShadow->primary() : nullptr;
    // Returning here leaves the shadow hidden, as layoutCard has already switched off an existing
    // holder. The dragged card has none.
    if (alpha <= 0.0f || !source || !source->node.enabled || &card == dragCard_) return;
    // A pooled shadow goes into the tree shared by the output's cards, below them all, so it does
    // not fall on a neighbouring card; otherwise it lives in the card's own tree.
    const bool pooled = card.view->shadowPooled();
    wlr_scene_tree* parent = pooled ? (card.state ? card.state->shadowTree : nullptr) : card.tree;
    if (!parent) return;
    if (!card.shadowTree) {
        card.shadowTree = wlr_scene_tree_create(parent);
        if (!card.shadowTree) return;
        // A pooled holder is outside the card's tree, so the capture policy set on the card has to
        // be shared with it explicitly.
        brivelfx_scene_node_share_capture_policy(&card.shadowTree->node, &card.tree->node);
        card.shadow = wlr_scene_shadow_create(card.shadowTree, 0, 0, 0, source->color, 0.0f);
        if (!card.shadow) {
            destroyCardShadow(card);
            return;
        }
    } else if (card.shadowTree->node.parent != parent) {
        // A window can change between pooled and not pooled while its card lives; the holder then
        // moves over instead of being made again.
        wlr_scene_node_reparent(&card.shadowTree->node, parent);
    }
    if (pooled) {
        // The shared tree does not move with the card, so the holder takes the card's position,
        // which layoutCard must have set before this call. In the card's own tree the parent
        // supplies it, and the offset is zero.
        wlr_scene_node_set_position(&card.shadowTree->node, card.box.x, card.box.y);
    } else {
        wlr_scene_node_lower_to_bottom(&card.shadowTree->node);
        wlr_scene_node_set_position(&card.shadowTree->node, 0, 0);
    }
    wlr_scene_node_set_enabled(&card.shadowTree->node, true);
    wlr_scene_shadow* shadow = card.shadow;
    // Offset, size, blur, radius and clip all scale by the same zoom, so the shadow keeps its
    // shape around the card: an offset of -20 becomes -10 at 0.5.
    wlr_scene_node_set_position(&shadow->node, rounded(source->node.x * zoom), rounded(source->node.y * zoom));
    wlr_scene_shadow_set_size(shadow, std::max(0, rounded(source->width * zoom)),
                              std::max(0, rounded(source->height * zoom)));
    wlr_scene_shadow_set_blur_sigma(shadow, float(source->blur_sigma * zoom));
    wlr_scene_shadow_set_corner_radius(shadow, rounded(source->corner_radius * zoom));
    const float color[4] = {source->color[0], source->color[1], source->color[2], source->color[3] * alpha};
    wlr_scene_shadow_set_color(shadow, color);
    // The radii are 16-bit, so the scaled value is clamped before the cast; a larger one would
    // wrap around to a small radius.
    auto scaled = [zoom](uint16_t radius) { return uint16_t(std::clamp(rounded(radius * zoom), 0, 65535)); };
    const clipped_region& from = source->clipped_region;
    const clipped_region clip{{rounded(from.area.x * zoom), rounded(from.area.y * zoom),
                               rounded(from.area.width * zoom), rounded(from.area.height * zoom)},
                              {scaled(from.corner_radii.top_left), scaled(from.corner_radii.top_right),
                               scaled(from.corner_radii.bottom_right), scaled(from.corner_radii.bottom_left)}};
    wlr_scene_shadow_set_clipped_region(shadow, clip);
}

void Overview::layoutCard(Card& card, const PreviewMetrics& metrics, double row, const View* target) {
    View* view = card.view;
    // The order of steps matters below: the box is set before the shadow reads it, and the border
    // is switched on or off before syncCardEffects reads its state.
    if (!card.tree || !view) return;
    if (card.shadowTree) wlr_scene_node_set_enabled(&card.shadowTree->node, false);
    const wlr_box geometry = view->geometryBox();
    // Where the window is shown now, on every workspace: while the overview
    // is open each one presents its windows, so a card moves as they move.
    const wlr_box presentation = view->presentedBox;
    // A window whose opening waits for its layout shows no card until it does.
    if (geometry.width <= 0 || geometry.height <= 0 || view->openingWaitsForLayout() || view->keptHidden() ||
        presentation.width <= 0 || presentation.height <= 0) {
        card.blur->hide();
        wlr_scene_node_set_enabled(&card.tree->node, false);
        // The effects are synced for a hidden card too: with its tree off, the gate reports it as
        // not decorated.
        syncCardEffects(card);
        return;
    }
    wlr_scene_node_set_enabled(&card.tree->node, true);
    const double z = metrics.zoom;
    // At least one pixel each way, so a small window at a low zoom does not end up with an empty
    // box.
    card.box.width = std::max(1, rounded(presentation.width * z));
    card.box.height = std::max(1, rounded(presentation.height * z));
    // The dragged card keeps the position it has, since the strip must not pull it back; its size
    // still follows the zoom.
    if (&card != dragCard_) {
        const wlr_box origin = previewBox(metrics, row, card.workspaceIndex);
        // The window's offset within its output is scaled, then added to the preview's corner. On
        // an output at x 1920, a window at 2120 lies 100 pixels into the preview at a zoom of 0.5.
        card.box.x = origin.x + rounded((presentation.x - metrics.outputBox.x) * z);
        card.box.y = origin.y + rounded((presentation.y - metrics.outputBox.y) * z);
    }
    wlr_scene_node_set_position(&card.tree->node, card.box.x, card.box.y);
    layoutCardShadow(card, z, desktopChromeAlpha());
    const float factor = &card == dragCard_ ? float(config().appearance.drag_opacity) : 1.0f;
    const float opacity = view->effectiveOpacity() * factor;
    const int32_t radius = rounded(view->cornerRadius * z);

    // The border, around the title bar too; none on fullscreen or edge-to-edge windows.
    const int32_t bw = view->borderWidth, ow = view->outerBorderWidth;
    // Kept unscaled, unlike the ring's widths below, because layoutCardChrome works on the
    // unscaled box and passes the zoom along.
    int32_t borderInset = bw + ow;
    // The radius of the content's corners inside the ring.
    int32_t innerRadius = 0;
    if (bw + ow > 0 && !view->currentFullscreen() && !view->maximizedToEdges) {
        // A border that exists stays at least one pixel wide: a width of 1 at a zoom of 0.25 would
        // otherwise round to 0 and vanish.
        const int32_t sbw = bw > 0 ? std::max(1, rounded(bw * z)) : 0;
        const int32_t sow = ow > 0 ? std::max(1, rounded(ow * z)) : 0;
        if (radius > 0) {
            // The inner radius is radius squared over radius plus border widths, and adding t / 2
            // rounds it to the nearest integer. With radius 10 and widths 2 and 1, t is 13 and 106
            // / 13 gives 8. Square windows keep 0.
            const int32_t t = sbw + sow + radius;
            innerRadius = std::max(1, (radius * radius + t / 2) / t);
        }
        const int32_t bar = rounded(view->titleBarHeight() * z);
        const int32_t padding = view->effects ? view->effects->borderPadding() : 0;
        card.borderPadding = padding > 0 ? std::max(1, rounded(padding * z)) : 0;
        // The ring is measured for the card plus its title bar, then shifted up by the bar's
        // height, because the bar lies above the card's box.
        const BorderRing ring =
            makeBorderRing(card.box.width, card.box.height + bar, radius, sbw, sow, card.borderPadding);
        wlr_scene_node_set_enabled(&card.border->node, true);
        wlr_scene_node_set_position(&card.border->node, ring.x, ring.y - bar);
        const clipped_region hole{{ring.holeX, ring.holeY, ring.holeWidth, ring.holeHeight}, ring.holeRadii};
        wlr_scene_border_set_geometry(card.border, ring.width, ring.height, sbw, sow, hole, ring.seamRadii,
                                      ring.outerRadii);
        // The focused window of each workspace stands out; the one that takes
        // the keyboard when the overview closes fully.
        std::array<float, 4> color = view->borderColors[1];
        const View* root = view->placementRoot();
        if (root->workspace && root->workspace->focused == view && &card != dragCard_) {
            // The target gets the full focus colour, the focused windows of other workspaces 40
            // percent of the way to it: a channel going from 0.2 to 0.7 becomes 0.4.
            const double t = view == target ? 1.0 : 0.4;
            for (size_t c = 0; c < 4; ++c)
                color[c] = std::lerp(view->borderColors[1][c], view->borderColors[0][c], float(t));
        }
        float inner[4], outer[4];
        const float p = std::clamp(opacity, 0.0f, 1.0f);
        premultipliedColor(inner, color, p);
        premultipliedColor(outer, view->borderColors[2], p);
        wlr_scene_border_set_colors(card.border, inner, outer);
    } else {
        wlr_scene_node_set_enabled(&card.border->node, false);
        // Without a ring the title bar and tab bar must not leave room for one.
        borderInset = 0;
    }
    layoutCardChrome(card, presentation, borderInset, z, opacity);
    syncCardEffects(card);

    placeBadge(card, metrics, radius);

    // Every copy shows its surface at the zoom, the window cropped to its geometry.
    if (!layoutCardSurfaces(card, geometry, innerRadius, factor)) card.blur->hide();
}

// The title bar and the tab bar of the window, copied into the card at the
// zoom; laid out for the unscaled box, as the window's own are.
void Overview::layoutCardChrome(Card& card, const wlr_box& box, int32_t borderInset, double zoom, float alpha) const {
    const View& view = *card.view;
    const Output* output = card.state ? card.state->output : nullptr;
    ViewChromeGeometry geometry;
    geometry.width = box.width;
    geometry.height = box.height;
    geometry.borderInset = borderInset;
    geometry.cornerRadius = view.maximizedToEdges ? 0 : view.cornerRadius;
    geometry.titleBarHeight = view.titleBarHeight();
    geometry.scale = output && output->wlrOutput ? output->wlrOutput->scale : 1.0f;
    geometry.hidden = view.currentFullscreen();
    geometry.zoom = zoom;
    // Keeps a preview in step with its source: dropped when the window no longer has that part,
    // made on first need and reused after that. The geometry is captured by reference, so each
    // call uses the values set just before it.
    auto sync = [&](std::unique_ptr<ViewChromeAttachment>& preview, const ViewChromeAttachment* source) {
        if (!source) {
            preview.reset();
            return;
        }
        if (!preview) preview = source->makePreview(card.tree);
        if (!preview) return;
        source->syncPreview(*preview);
        preview->setAlpha(alpha);
        preview->layout(geometry);
    };
    sync(card.framePreview, view.ssdFrame.get());
    // This has to come after the title bar's sync: only the tab bar is also hidden on edge-to-edge
    // windows.
    geometry.hidden = geometry.hidden || view.maximizedToEdges;
    sync(card.tabBarPreview, view.chromeAttachment.get());
}

void Overview::syncCardEffects(Card& card) {
    View* view = card.view;
    if (!view || !card.tree) return;
    const View* root = view->placementRoot();
    BorderEffectGate gate;
    // While a card is dragged it does not count as focused, matching the border colour chosen in
    // layoutCard.
    gate.focused = root->workspace && root->workspace->focused == view && &card != dragCard_;
    gate.borderUnfocused = config().effects.border_unfocused;
    gate.decorated = card.border && card.border->node.enabled && card.tree->node.enabled;
    gate.urgent = view->urgent;
    gate.fullscreen = view->scheduledFullscreen();
    view->syncAnimationEffects(card.tree, card.content, card.border, gate, card.state ? card.state->output : nullptr,
                               float(zoom()));
}

void Overview::syncCardEffects() {
    for (const auto& state : outputs_)
        for (const auto& card : state->cards) syncCardEffects(*card);
}

// Effect programs belong to one renderer: a new one needs them bound again.
void Overview::refreshEffectBindings() {
    if (open_) syncCardEffects();
}

// Moves the strip to a row. Only a spring takes up the velocity given, while other curves run for
// the configured duration from where the strip is. With animations off, the row jumps and is laid
// out at once through applyProgress, as no frames were scheduled to do it.
void Overview::animateRow(OutputState& state, double target, double velocity) {
    const Config& cfg = config();
    if (cfg.animation.enabled && cfg.animation.overview.enabled) {
        const auto& curve = cfg.animation.overview.workspace_curve;
        if (curve.isSpring())
            state.rowAnimation.settleSpring(target, curve.spring, velocity);
        else
            state.rowAnimation.retarget(target, cfg.animation.overview.duration_ms, curve);
        scheduleFrames();
        return;
    }
    state.rowAnimation.snap(target);
    applyProgress();
}

void Overview::settleRowsOnActiveWorkspace() {
    for (const auto& state : outputs_) {
        WorkspaceGroup* group = state->output->workspaceGroup.get();
        if (!group || !group->active) continue;
        const double index = double(group->active->index);
        // Compared with the animation's goal, not its current row, so a strip already on its way
        // is left alone: at row 1.3 heading for 2 with workspace 2 active, nothing restarts.
        if (std::abs(state->rowAnimation.to - index) >= 0.001) animateRow(*state, index, 0.0);
    }
}

} // namespace halvoren
