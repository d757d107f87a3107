// Pointer constraints: a client's lock or confinement, active for the
// surface under the pointer while nothing else owns the pointer, and the
// "confine_pointer" window rule, which keeps the pointer inside the focused
// window it matches.

#include <pixman.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_pointer_constraints_v1.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/util/box.h>
#include <wlr/util/region.h>
}

#include "app/listener.hpp"
#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"
#include "xwayland/xwayland.hpp"

namespace halvoren {
namespace {

// Looks the window up through the root surface, so a constraint on a subsurface still counts as
// its window's.
View* constraintWindow(const wlr_pointer_constraint_v1* constraint) {
    if (!constraint || !constraint->surface) return nullptr;
    return View::fromSurface(wlr_surface_get_root_surface(constraint->surface));
}

} // namespace

// Surface-local units per layout unit: callers multiply layout distances by it and divide surface
// distances by it. Without Xwayland it is 1.0.
double Cursor::surfaceScale(wlr_surface* surface) const {
    return server.xwayland ? server.xwayland->surfaceScale(surface) : 1.0;
}

void Cursor::forwardEffectPointer() const {
    if (EffectRegistry* effects = effectRegistry()) effects->pointerMoved(wlrCursor->x, wlrCursor->y, !cursorHidden);
}

void Cursor::handleOutputLayoutChange() {
    if (EffectRegistry* effects = effectRegistry()) effects->forgetPointerOutput();
    forwardEffectPointer();
}

// Also true for the window last passed to releaseRuleConfinement, even once confinePointer() is
// false, until the configuration generation changes. An empty id never matches, so windows without
// one are not mistaken for the released one.
bool Cursor::ruleConstraintApplies(View& view) const {
    if (view.confinePointer()) return true;
    const std::string id = view.foreignId();
    return !id.empty() && id == releasedConfinementId && releasedConfinementGeneration == configStore().generation;
}

// Besides being shown, the window must hold the keyboard focus, with no lock, drag or open
// overview in the way.
bool Cursor::ruleConstraintEligible(View& view) const {
    const wlr_seat* seat = server.seat->wlrSeat;
    if (!view.shownWherePlaced() || server.locked || !isPassthrough() || seat->drag) return false;
    if (server.overview && server.overview->isOpen()) return false;
    return View::fromSurface(seat->keyboard_state.focused_surface) == &view;
}

// Picks the constraint that should be active now. Each path ends in setActiveConstraint, so a
// surface without a constraint also deactivates the previous one.
void Cursor::updateConstraintForSurface(wlr_surface* surface) {
    // A grab owns the pointer: no client holds it meanwhile.
    if (server.locked || !isPassthrough() || !surface || !server.pointerConstraints) {
        setActiveConstraint(nullptr);
        return;
    }
    wlr_pointer_constraint_v1* constraint =
        wlr_pointer_constraints_v1_constraint_for_surface(server.pointerConstraints, surface, server.seat->wlrSeat);
    // A window under the rule gets its client's own constraint only while it is eligible, so a
    // lock requested by an unfocused one stays inactive.
    if (View* view = View::fromSurface(wlr_surface_get_root_surface(surface));
        view && ruleConstraintApplies(*view) && !ruleConstraintEligible(*view))
        constraint = nullptr;
    setActiveConstraint(constraint);
}

// Takes effect at once only if its surface already has the pointer focus; otherwise it waits for a
// later updateConstraintForSurface.
void Cursor::handleNewConstraint(wlr_pointer_constraint_v1* constraint) {
    wlr_surface* focused = server.seat->wlrSeat->pointer_state.focused_surface;
    if (focused && focused == constraint->surface) updateConstraintForSurface(focused);
}

void Cursor::setActiveConstraint(wlr_pointer_constraint_v1* constraint) {
    if (constraint == activeConstraint) return;
    if (wlr_pointer_constraint_v1* old = activeConstraint) {
        // The field and the listener are cleared before the deactivation is sent, because wlroots
        // destroys a oneshot constraint inside that call. Still connected, handleConstraintDestroy
        // would run halfway through the switch. The warp comes first too, as it reads the old
        // constraint.
        activeConstraint = nullptr;
        constraintDestroyListener_.disconnect();
        warpToConstraintHint(old);
        wlr_pointer_constraint_v1_send_deactivated(old);
    }
    activeConstraint = constraint;
    if (!constraint) return;
    constraintDestroyListener_.connect<&Cursor::handleConstraintDestroy>(&constraint->events.destroy, this);
    wlr_pointer_constraint_v1_send_activated(constraint);
}

// The destroy signal comes before the constraint is freed, so its hint can still be read here. No
// deactivation is sent to an object that is going away.
void Cursor::handleConstraintDestroy() {
    warpToConstraintHint(activeConstraint);
    constraintDestroyListener_.disconnect();
    activeConstraint = nullptr;
}

// Applies to locks only, and only while the surface still has the pointer focus, since the seat's
// sx and sy are relative to that surface.
void Cursor::warpToConstraintHint(wlr_pointer_constraint_v1* constraint) {
    if (!constraint || constraint->type != WLR_POINTER_CONSTRAINT_V1_LOCKED) return;
    const wlr_pointer_constraint_v1_state& state = constraint->current;
    if (!state.cursor_hint.enabled) return;
    wlr_seat* seat = server.seat->wlrSeat;
    if (!constraint->surface || seat->pointer_state.focused_surface != constraint->surface) return;
    const double scale = surfaceScale(constraint->surface);
    const double hx = state.cursor_hint.x, hy = state.cursor_hint.y;
    // The hint is surface-local, so the cursor moves by the difference: with scale 2, sx 100 and
    // hint 140 it moves (140 - 100) / 2 = 20 layout units. The seat is then given the hint as its
    // position, so later motion starts from there.
    wlr_cursor_warp(wlrCursor, nullptr, wlrCursor->x + (hx - seat->pointer_state.sx) / scale,
                    wlrCursor->y + (hy - seat->pointer_state.sy) / scale);
    forwardEffectPointer();
    wlr_seat_pointer_warp(seat, hx, hy);
}

// A layer surface needs only to be mapped. A window must be shown where placed and, if the rule
// applies to it, be eligible as well. A surface that is neither yields false.
bool Cursor::constraintSurfaceActive() const {
    if (!activeConstraint || !activeConstraint->surface) return false;
    wlr_surface* root = wlr_surface_get_root_surface(activeConstraint->surface);
    if (LayerSurface* layer = LayerSurface::fromSurface(root)) return layer->mapped;
    View* view = View::fromSurface(root);
    if (!view || !view->shownWherePlaced()) return false;
    return !ruleConstraintApplies(*view) || ruleConstraintEligible(*view);
}

// Shortens a layout motion to what the active constraint's region allows. True without a
// constraint on the focused surface leaves the motion as it is; false means the pointer does not
// start inside the region, and the deltas are untouched.
bool Cursor::confineDelta(double* dx, double* dy) const {
    const wlr_seat* seat = server.seat->wlrSeat;
    if (!activeConstraint || activeConstraint->surface != seat->pointer_state.focused_surface) return true;
    wlr_surface* surface = activeConstraint->surface;
    const double scale = surfaceScale(surface);
    const double sx = seat->pointer_state.sx, sy = seat->pointer_state.sy;
    pixman_region32_t whole;
    const pixman_region32_t* region = &activeConstraint->region;
    const pixman_box32_t* extents = pixman_region32_extents(region);
    const bool empty = extents->x2 <= extents->x1 || extents->y2 <= extents->y1;
    // An empty region means the whole surface, built here as a temporary rectangle. Only that one
    // is freed below; the other belongs to the constraint.
    if (empty) {
        pixman_region32_init_rect(&whole, 0, 0, static_cast<unsigned>(surface->current.width),
                                  static_cast<unsigned>(surface->current.height));
        region = &whole;
    }
    double nx = 0, ny = 0;
    // Confined in surface units, then scaled back: with scale 2 and sx 90, a dx of 10 aims at 110;
    // if the region stops it at 99, dx becomes (99 - 90) / 2 = 4.5.
    const bool found = wlr_region_confine(region, sx, sy, sx + *dx * scale, sy + *dy * scale, &nx, &ny);
    if (empty) pixman_region32_fini(&whole);
    if (!found) return false;
    *dx = (nx - sx) / scale;
    *dy = (ny - sy) / scale;
    return true;
}

// Works in layout coordinates, so no surface scale is involved. Every early return leaves the
// motion unchanged.
void Cursor::confineRuleDelta(double* dx, double* dy) {
    View* view = seatFocusedWindow(server);
    if (!view || !view->confinePointer() || !ruleConstraintEligible(*view) || !view->rootTree) return;
    Output* output = view->currentOutput();
    if (!output) return;
    int x = 0, y = 0;
    if (!wlr_scene_node_coords(&view->rootTree->node, &x, &y)) return;
    const wlr_box geometry = view->geometryBox();
    const wlr_box presented{x + geometry.x, y + geometry.y, view->presentedBox.width, view->presentedBox.height};
    const wlr_box outputBox = output->layoutBox();
    wlr_box box{};
    // Only the part of the window on its output counts: a window at x 1800, 400 wide, on an output
    // ending at 1920 gives a box 120 wide.
    if (!wlr_box_intersection(&box, &presented, &outputBox)) return;
    // A pointer outside the box is not pulled in, and one over another window lying on top moves
    // freely.
    if (!wlr_box_contains_point(&box, wlrCursor->x, wlrCursor->y)) return;
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    if (server.focusManager->viewAt(wlrCursor->x, wlrCursor->y, &surface, &sx, &sy) != view) return;
    pixman_region32_t region;
    pixman_region32_init_rect(&region, box.x, box.y, static_cast<unsigned>(box.width),
                              static_cast<unsigned>(box.height));
    double nx = 0, ny = 0;
    if (wlr_region_confine(&region, wlrCursor->x, wlrCursor->y, wlrCursor->x + *dx, wlrCursor->y + *dy, &nx, &ny)) {
        *dx = nx - wlrCursor->x;
        *dy = ny - wlrCursor->y;
    }
    pixman_region32_fini(&region);
}

// Remembers the window and the configuration generation for ruleConstraintApplies, and drops the
// client's constraint if it belongs to this window.
void Cursor::releaseRuleConfinement(View& view) {
    hoverFocusStale = false;
    releasedConfinementId = view.foreignId();
    releasedConfinementGeneration = configStore().generation;
    if (constraintWindow(activeConstraint) == &view) clearConstraint();
}

} // namespace halvoren
