// The live copies on a card: one buffer node per surface of the window and
// of the dialogs attached to it, showing the client's own buffer with its
// damage and sync points, and handing frame and presentation events back to
// the client, so a window seen only on its card keeps drawing.

#include "overview/overview.hpp"

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
}

#include "overview/overview_mirror.hpp"
#include "view/surface_effects.hpp"
#include "view/surface_shape.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// What a walk of a card's surfaces carries: the card, the window whose tree
// is walked and that window's offset from the card window's root surface.
struct SurfaceWalk {
    Overview::Card* card;
    View* view;
    // Scene offset of the walked window's root buffer from the card window's root buffer: zero for
    // the card's own window. It is added to the surface position the walk reports, so a dialog's
    // subsurface ends up relative to the card window too.
    int32_t x;
    int32_t y;
    // Null on the walks that sync copies; the ordering walk in syncCardSurfaces passes its vector
    // of nodes here.
    void* extra;
};

wlr_scene_node* surfaceNode(const View& view) { return view.surfaceTree ? &view.surfaceTree->node : nullptr; }

// Matches by surface pointer. addCardSurface asks here first, which keeps a card to one record per
// surface.
Overview::CardSurface* recordFor(Overview::Card& card, const wlr_surface* surface) {
    for (const auto& record : card.surfaces)
        if (record->surface == surface) return record.get();
    return nullptr;
}

// The size the window's own node shows a surface at, which for an X11
// window is its surface size over the window's scale.
std::pair<int, int> logicalSize(const Overview::CardSurface& record) {
    // The surface's own size is the fallback when no source node is known or the node is not a
    // scene surface. An X11 surface 1600 wide on a window of scale 2 comes back as 800.
    int width = record.surface->current.width, height = record.surface->current.height;
    if (record.sourceBuffer)
        if (wlr_scene_surface* shown = wlr_scene_surface_try_from_buffer(record.sourceBuffer))
            wlr_scene_surface_get_size(shown, &width, &height);
    return {width, height};
}

// Keeps sourceDestroy.link removable whatever the source: it sits either in the node's destroy
// signal or in a list of its own. The old link comes off before the new one goes on, since one
// link cannot be in two lists.
void setSource(Overview::CardSurface& record, wlr_scene_buffer* source) {
    if (record.sourceBuffer == source) return;
    if (record.sourceBuffer) wl_list_remove(&record.sourceDestroy.link);
    record.sourceBuffer = source;
    if (source)
        wl_signal_add(&source->node.events.destroy, &record.sourceDestroy);
    else
        wl_list_init(&record.sourceDestroy.link);
}

// Leaves the links unusable, so it runs once per record, just before the record is freed. It
// counts on addCardSurface having connected or initialised all five.
void removeListeners(Overview::CardSurface& record) {
    wl_list_remove(&record.commit.link);
    wl_list_remove(&record.destroy.link);
    wl_list_remove(&record.outputSample.link);
    wl_list_remove(&record.frameDone.link);
    wl_list_remove(&record.sourceDestroy.link);
}

} // namespace

// Defined here because the header only forward-declares SurfaceBlur. The object exists from
// construction, so layoutCardSurfaces uses it without a null test.
Overview::Card::Card() : blur(std::make_unique<SurfaceBlur>()) {}

// Frees the surface records without unlinking their listeners, so those have to be taken off
// before a card goes.
Overview::Card::~Card() = default;

// Walking ----------------------------------------------------------------------

void Overview::forEachCardSurface(Card* card, SurfaceIterator iterator, void* extra) {
    View* view = card ? card->view : nullptr;
    wlr_surface* root = view ? view->rootSurface() : nullptr;
    if (!root) return;
    // The walk lives on the stack, so an iterator may read it during the call but must not keep
    // its address.
    SurfaceWalk walk{card, view, 0, 0, extra};
    wlr_surface_for_each_surface(root, iterator, &walk);
    if (view->attachments.empty()) return;
    // Dialogs are placed relative to this buffer. Without it there is no reference point, so their
    // surfaces are skipped and, during a sync, stay unseen.
    wlr_scene_buffer* rootBuffer = mirrorSourceBuffer(surfaceNode(*view), root);
    if (!rootBuffer) return;
    int rx = 0, ry = 0;
    wlr_scene_node_coords(&rootBuffer->node, &rx, &ry);
    // Dialogs and their dialogs, depth first, where they are drawn over the window.
    std::vector<View*> pending(view->attachments.rbegin(), view->attachments.rend());
    // The vector serves as a stack, and lists are pushed in reverse so the first attachment is
    // popped first. With attachments A and B, and A1 attached to A, the visits run A, A1, B.
    while (!pending.empty()) {
        View* child = pending.back();
        pending.pop_back();
        wlr_surface* childRoot = child->rootSurface();
        if (wlr_scene_buffer* shown = childRoot ? mirrorSourceBuffer(surfaceNode(*child), childRoot) : nullptr) {
            int cx = 0, cy = 0;
            wlr_scene_node_coords(&shown->node, &cx, &cy);
            // With the window's root at (100, 50) and the dialog's at (180, 130), the dialog's
            // surfaces are offset by (80, 80).
            SurfaceWalk nested{card, child, cx - rx, cy - ry, extra};
            wlr_surface_for_each_surface(childRoot, iterator, &nested);
        }
        // Runs even when the dialog itself had nothing to show, so its own dialogs are still
        // reached.
        pending.insert(pending.end(), child->attachments.rbegin(), child->attachments.rend());
    }
}

void Overview::addCardSurface(wlr_surface* surface, int sx, int sy, void* data) {
    auto* walk = static_cast<SurfaceWalk*>(data);
    Card* card = walk->card;
    // A repeated surface is left alone here; refreshing an existing record is syncCardSurface's
    // part.
    if (!card->content || recordFor(*card, surface)) return;
    wlr_scene_buffer* source = mirrorSourceBuffer(surfaceNode(*walk->view), surface);
    // A surface with no node in its window's tree gets no copy yet. A later sync walk tries again,
    // as it still finds no record.
    if (!source) return;
    wlr_scene_buffer* buffer = makeMirrorBuffer(card->content);
    if (!buffer) return;
    auto record = std::make_unique<CardSurface>();
    record->card = card;
    record->view = walk->view;
    record->surface = surface;
    record->buffer = buffer;
    record->offsetX = sx + walk->x;
    record->offsetY = sy + walk->y;
    // Compared with the card window's root, not the walked window's, so a dialog's root is laid
    // out like a subsurface and not stretched over the card.
    record->isRoot = surface == card->view->rootSurface();
    record->seen = true;
    record->sourceDestroy.notify = onCardSourceDestroy;
    // Must precede setSource, which leaves the link untouched when the source does not change.
    wl_list_init(&record->sourceDestroy.link);
    setSource(*record, source);
    record->commit.notify = onCardSurfaceCommit;
    wl_signal_add(&surface->events.commit, &record->commit);
    record->destroy.notify = onCardSurfaceDestroy;
    wl_signal_add(&surface->events.destroy, &record->destroy);
    record->outputSample.notify = onCardBufferOutputSample;
    wl_signal_add(&buffer->events.output_sample, &record->outputSample);
    record->frameDone.notify = onCardBufferFrameDone;
    wl_signal_add(&buffer->events.frame_done, &record->frameDone);
    card->owner->syncCardBuffer(*record);
    // The listeners are embedded in the heap record, so their addresses hold when the vector grows
    // or the pointer moves.
    card->surfaces.push_back(std::move(record));
}

void Overview::syncCardSurface(wlr_surface* surface, int sx, int sy, void* data) {
    auto* walk = static_cast<SurfaceWalk*>(data);
    CardSurface* record = recordFor(*walk->card, surface);
    if (!record) {
        addCardSurface(surface, sx, sy, data);
        return;
    }
    wlr_scene_buffer* source = mirrorSourceBuffer(surfaceNode(*walk->view), surface);
    // Done before the null test so that a vanished node is also let go. The record then stays
    // unseen and layoutCardSurfaces hides its copy.
    setSource(*record, source);
    if (!source) return;
    record->view = walk->view;
    record->seen = true;
    record->offsetX = sx + walk->x;
    record->offsetY = sy + walk->y;
    walk->card->owner->syncCardBuffer(*record);
}

void Overview::syncCardSurfaces(Card* card) {
    if (!card) return;
    // Clears the marks for the walk to set again. Records it does not reach are kept but hidden,
    // so a surface that reappears reuses its copy.
    for (const auto& record : card->surfaces) record->seen = false;
    View* view = card->view;
    wlr_surface* root = view ? view->rootSurface() : nullptr;
    if (!root) return;
    const size_t before = card->surfaces.size();
    forEachCardSurface(card, syncCardSurface);
    // A walk can add records but not remove them, so an equal count means nothing joined and the
    // stacking can stay as it is.
    if (card->surfaces.size() == before) return;
    // A surface that joined the tree is drawn in its place in the walk, not on
    // top: the copies end above the rest in walk order, and only those out of
    // their places move (each move damages the copy and has the scene's
    // visibility worked out again).
    std::vector<wlr_scene_node*> order;
    forEachCardSurface(
        card,
        [](wlr_surface* surface, int, int, void* data) {
            const auto* walk = static_cast<SurfaceWalk*>(data);
            if (CardSurface* record = recordFor(*walk->card, surface); record && record->buffer)
                static_cast<std::vector<wlr_scene_node*>*>(walk->extra)->push_back(&record->buffer->node);
        },
        &order);
    // Goes from the topmost copy down: for a, b, c it raises c, then puts b below c and a below b.
    // The test comes before the decrement, so the unsigned index stops at zero and an empty list
    // does nothing.
    for (size_t i = order.size(); i-- > 0;) {
        if (i + 1 < order.size() && order[i]->parent == order[i + 1]->parent)
            wlr_scene_node_place_below(order[i], order[i + 1]);
        else
            wlr_scene_node_raise_to_top(order[i]);
    }
}

// Sets the full source box and the unscaled logical size. A layout has to follow, since
// layoutCardSurfaces applies the zoom, the root's crop and the card's fade over these values.
void Overview::syncCardBuffer(CardSurface& record) const {
    wlr_surface* surface = record.surface;
    wlr_scene_buffer* buffer = record.buffer;
    if (!surface || !buffer) return;
    shareSurfaceBuffer(buffer, surface);
    wlr_fbox source{};
    wlr_surface_get_buffer_source_box(surface, &source);
    wlr_scene_buffer_set_source_box(buffer, &source);
    const auto [width, height] = logicalSize(record);
    wlr_scene_buffer_set_dest_size(buffer, width, height);
    wlr_scene_buffer_set_transform(buffer, surface->current.transform);
    if (record.sourceBuffer) {
        wlr_scene_buffer_set_opacity(buffer, record.sourceBuffer->opacity);
        wlr_scene_buffer_copy_color(buffer, record.sourceBuffer);
    }
    // Comes after the color copy, so whatever it sets on the buffer stands.
    host_.overviewApplySurfaceColor(surface, buffer);
}

// Passing the card's own window with ofView false drops the dialogs' copies and keeps the
// window's; with true it does the reverse.
void Overview::removeCardSurfaces(Card& card, const View* view, bool ofView) {
    std::erase_if(card.surfaces, [&](const std::unique_ptr<CardSurface>& record) {
        if ((record->view == view) != ofView) return false;
        // Unlinked first, because the erase frees the record while the surface's signals would
        // still point into it.
        removeListeners(*record);
        if (record->buffer) wlr_scene_node_destroy(&record->buffer->node);
        return true;
    });
}

// Layout -----------------------------------------------------------------------

bool Overview::layoutCardSurfaces(Card& card, const wlr_box& geometry, int32_t innerRadius, float factor) {
    const wlr_box& box = card.box;
    // Card pixels per logical window pixel: a 1200x800 geometry in a 300x200 box gives 0.25 both
    // ways. The geometry must not have a zero side.
    const double fx = double(box.width) / geometry.width, fy = double(box.height) / geometry.height;
    fx_corner_radii radii{};
    if (innerRadius != 0) {
        const auto r = uint16_t(std::clamp(innerRadius, 0, 65535));
        // Under a title bar the surface's top edge is not the window's top edge, so only the
        // bottom corners are rounded.
        const uint16_t top = card.view->titleBarHeight() > 0 ? 0 : r;
        radii = {top, top, r, r};
    }
    bool rootShown = false;
    for (const auto& owned : card.surfaces) {
        CardSurface& record = *owned;
        wlr_scene_buffer* buffer = record.buffer;
        wlr_surface* surface = record.surface;
        if (!buffer) continue;
        if (!record.seen || !surface->mapped || surface->current.width <= 0 || surface->current.height <= 0) {
            wlr_scene_node_set_enabled(&buffer->node, false);
            continue;
        }
        // Worked out from the source's opacity and not from the copy's, so repeated layouts do not
        // compound the fade: 0.9 at a factor of 0.5 gives 0.45 each time.
        const float opacity = factor * (record.sourceBuffer ? record.sourceBuffer->opacity : 1.0f);
        wlr_scene_buffer_set_opacity(buffer, opacity);
        const pixman_region32_t* shape =
            record.view && record.view->xwaylandSurface ? host_.overviewSurfaceShape(surface) : nullptr;
        const auto [lw, lh] = logicalSize(record);
        // Surface units per logical pixel: more than one for a scaled X11 window.
        const double unitsX = lw > 0 ? double(surface->current.width) / lw : 1.0;
        const double unitsY = lh > 0 ? double(surface->current.height) / lh : 1.0;
        // Stays at zero for the root, which sits at the card's origin; the corner box below
        // depends on it.
        int x = 0, y = 0;
        if (record.isRoot) {
            // Only the window geometry, stretched over the whole card.
            wlr_fbox source{};
            wlr_surface_get_buffer_source_box(surface, &source);
            if (lw <= 0 || lh <= 0) {
                wlr_scene_node_set_enabled(&buffer->node, false);
                continue;
            }
            // Buffer pixels per logical pixel. A source 1600 wide shown at 800 gives 2, so a
            // geometry at x 20 and 760 wide crops from 40 over 1520.
            const double kx = source.width / lw, ky = source.height / lh;
            wlr_fbox crop{source.x + geometry.x * kx, source.y + geometry.y * ky, geometry.width * kx,
                          geometry.height * ky};
            // Geometry can start outside the buffer. A crop at -10 and 100 wide, with the source
            // at 0, becomes 0 and 90.
            if (crop.x < source.x) {
                crop.width -= source.x - crop.x;
                crop.x = source.x;
            }
            if (crop.y < source.y) {
                crop.height -= source.y - crop.y;
                crop.y = source.y;
            }
            // Needs the left and top edges already clipped, as the room that remains is measured
            // from them.
            crop.width = std::min(source.x + source.width - crop.x, crop.width);
            crop.height = std::min(source.y + source.height - crop.y, crop.height);
            if (crop.width <= 0 || crop.height <= 0) {
                wlr_scene_node_set_enabled(&buffer->node, false);
                continue;
            }
            wlr_scene_node_set_enabled(&buffer->node, true);
            wlr_scene_node_set_position(&buffer->node, 0, 0);
            wlr_scene_buffer_set_source_box(buffer, &crop);
            wlr_scene_buffer_set_dest_size(buffer, box.width, box.height);
            setMirrorOpaqueRegion(buffer, &surface->opaque_region, geometry.x * unitsX, geometry.y * unitsY,
                                  fx / unitsX, fy / unitsY);
        } else {
            // An offset of 100 with geometry.x 20 at 0.25 lands at 20. Offsets count from the root
            // surface, while the card's origin is the geometry's corner.
            x = int32_t(std::lround((record.offsetX - geometry.x) * fx));
            y = int32_t(std::lround((record.offsetY - geometry.y) * fy));
            const int w = int(std::lround(surface->current.width / unitsX * fx));
            const int h = int(std::lround(surface->current.height / unitsY * fy));
            wlr_scene_node_set_enabled(&buffer->node, true);
            wlr_scene_node_set_position(&buffer->node, x, y);
            // The scene takes a zero size as the buffer's own size, so a tiny surface rounded down
            // to 0 would appear unscaled; hence at least 1.
            wlr_scene_buffer_set_dest_size(buffer, std::max(1, w), std::max(1, h));
            setMirrorOpaqueRegion(buffer, &surface->opaque_region, 0, 0, fx / unitsX, fy / unitsY);
        }
        applySurfaceShape(buffer, surface, shape);
        wlr_scene_buffer_set_corner_radii(buffer, radii);
        // The card's rectangle in the node's own coordinates: only what
        // reaches the card's corners is rounded.
        const wlr_box corners = innerRadius != 0 ? wlr_box{-x, -y, box.width, box.height} : wlr_box{};
        wlr_scene_buffer_set_corner_box(buffer, &corners);
        if (!record.isRoot) continue;
        card.blur->setAlpha(1.0f);
        card.blur->update(card.tree, card.content, surface, {0, 0, box.width, box.height}, geometry, radii,
                          card.view->blurOptions(), opacity);
        // The copy masks the blur as the window's own buffer masks its own.
        if (wlr_scene_blur* blur = card.blur->node(); blur && !wlr_scene_blur_get_transparency_mask_source(blur))
            wlr_scene_blur_set_transparency_mask_source(blur, buffer);
        rootShown = true;
    }
    return rootShown;
}

// Listeners --------------------------------------------------------------------

void Overview::onCardSurfaceCommit(wl_listener* listener, void*) {
    CardSurface* record = wl_container_of(listener, record, commit);
    Card* card = record->card;
    Overview* self = card->owner;
    OutputState* state = card->state;
    if (!self->open_ || !state) return;
    // Sync before layout: the sync resets the copies to unscaled sizes and may add copies for new
    // subsurfaces, and the layout then fits them to the card.
    self->syncCardSurfaces(card);
    PreviewMetrics metrics;
    if (self->previewMetrics(*state, self->zoom(), metrics))
        self->layoutCard(*card, metrics, state->rowAnimation.current, self->liveTargetView());
    if (state->output) self->host_.overviewScheduleFrame(*state->output);
}

void Overview::onCardSurfaceDestroy(wl_listener* listener, void*) {
    CardSurface* record = wl_container_of(listener, record, destroy);
    Card* card = record->card;
    removeListeners(*record);
    if (record->buffer) wlr_scene_node_destroy(&record->buffer->node);
    // Frees the record, listener included, so it comes last and nothing may use the record
    // afterwards.
    std::erase_if(card->surfaces, [&](const std::unique_ptr<CardSurface>& owned) { return owned.get() == record; });
}

void Overview::onCardBufferOutputSample(wl_listener* listener, void* data) {
    CardSurface* record = wl_container_of(listener, record, outputSample);
    reportMirrorSample(record->surface, *static_cast<const wlr_scene_output_sample_event*>(data));
}

void Overview::onCardBufferFrameDone(wl_listener* listener, void* data) {
    CardSurface* record = wl_container_of(listener, record, frameDone);
    const auto* event = static_cast<const wlr_scene_frame_done_event*>(data);
    // Answers the client's frame callbacks with the time carried by the event, which prompts it to
    // draw again.
    wlr_surface_send_frame_done(record->surface, &event->when);
}

// The window's own node went (its subsurface was destroyed): the copy hides
// until a walk finds the surface shown again.
void Overview::onCardSourceDestroy(wl_listener* listener, void*) {
    CardSurface* record = wl_container_of(listener, record, sourceDestroy);
    wl_list_remove(&record->sourceDestroy.link);
    // Linked to itself so that a later removeListeners can still remove it. With sourceBuffer
    // null, setSource skips the removal and binds the next node directly.
    wl_list_init(&record->sourceDestroy.link);
    record->sourceBuffer = nullptr;
    record->seen = false;
}

} // namespace halvoren
