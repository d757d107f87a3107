// The wobble of a dragged window: the mesh is fitted to what the window
// shows, fed the pointer's motion while the grab holds it and ticked with
// the window's animations until it settles after the release.

#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "animation/transition.hpp"
#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// The values are positional, so their order must match the fields of DragPhysics::Tuning. They are
// read at each beginDragPhysics(), so a changed setting applies from the next grab.
DragPhysics::Tuning configuredTuning() {
    const auto& drag = config().animation.windows_drag;
    return {static_cast<float>(drag.stiffness),
            static_cast<float>(drag.damping),
            static_cast<float>(drag.coupling),
            static_cast<float>(drag.pointer_response),
            static_cast<float>(drag.max_displacement_px),
            drag.settle_after_pause_s};
}

bool deformationAvailable() {
    const EffectRegistry* registry = effectRegistry();
    return registry && registry->deformationShader();
}

bool sameBox(const wlr_box& a, const wlr_box& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

// The box is relative to the root node, so the grab point, kept in layout coordinates, has the
// node's position subtracted before it is turned into u and v. A window with nothing to show has
// no fit.
std::optional<View::DragPhysicsFit> View::dragPhysicsFit() const {
    if (!rootTree) return std::nullopt;
    wlr_box box{};
    if (!wlr_scene_node_effect_bounds(&rootTree->node, &box) || box.width <= 0 || box.height <= 0) return std::nullopt;
    int x = 0, y = 0;
    wlr_scene_node_coords(&rootTree->node, &x, &y);
    const auto [u, v] =
        DragPhysics::grabIn(static_cast<float>(box.x), static_cast<float>(box.y), static_cast<float>(box.width),
                            static_cast<float>(box.height), dragGrabX - x, dragGrabY - y);
    return DragPhysicsFit{box, u, v};
}

bool View::beginDragPhysics(double gx, double gy) {
    if (!deformationAvailable()) return false;
    // Stored before the fit is taken, because dragPhysicsFit() reads the grab point from these
    // fields.
    dragGrabX = gx;
    dragGrabY = gy;
    const std::optional<DragPhysicsFit> fit = dragPhysicsFit();
    if (!fit) return false;
    dragPhysicsBox = fit->box;
    // A window grabbed again while it still wobbles keeps its transition id; one at rest gets a
    // new id.
    const uint64_t id = dragPhysics.live ? dragPhysics.transitionId : nextAnimationTransitionId();
    dragPhysics.begin(static_cast<float>(fit->box.width), static_cast<float>(fit->box.height), fit->u, fit->v, id,
                      configuredTuning());
    return true;
}

// An unchanged box is skipped unless forced. Pointer motion forces it, since the grab point can
// move within the same box.
void View::fitDragPhysics(bool force) {
    if (!dragPhysicsRunning()) return;
    const std::optional<DragPhysicsFit> fit = dragPhysicsFit();
    if (!fit || (!force && sameBox(fit->box, dragPhysicsBox))) return;
    dragPhysicsBox = fit->box;
    dragPhysics.resize(static_cast<float>(fit->box.width), static_cast<float>(fit->box.height), fit->u, fit->v);
}

void View::setDragPhysicsGrab(double gx, double gy) {
    dragGrabX = gx;
    dragGrabY = gy;
    fitDragPhysics(true);
}

// Rounded up with two pixels to spare: a bound of 37.2 gives 40.
int View::dragPhysicsExpand() const { return static_cast<int>(std::ceil(dragPhysics.displacementBound())) + 2; }

bool View::dragPhysicsOn(const Output* output) const {
    if (!output || !rootTree || !rootTree->node.enabled) return false;
    int x = 0, y = 0;
    wlr_scene_node_coords(&rootTree->node, &x, &y);
    const int e = dragPhysicsExpand();
    // The reach grows on both sides, so an expansion of 40 turns a width of 800 into 880 and an
    // output touched only by the wobble still counts.
    const wlr_box reach{x + dragPhysicsBox.x - e, y + dragPhysicsBox.y - e, dragPhysicsBox.width + 2 * e,
                        dragPhysicsBox.height + 2 * e};
    wlr_box out{};
    const wlr_box area = output->layoutBox();
    return wlr_box_intersection(&out, &reach, &area);
}

void View::moveDragPhysics(double dx, double dy) {
    if (!dragPhysics.grabbed) return;
    const bool wasLive = dragPhysics.live;
    dragPhysics.move(static_cast<float>(dx), static_cast<float>(dy));
    if (!dragPhysics.live) return;
    // A mesh woken from rest starts its clock now. Otherwise the first tick would cover the whole
    // rest, say three seconds, in one step.
    if (!wasLive) lastDragPhysicsTick = static_cast<double>(server.animationClockMsec());
    scheduleFrame();
}

// Only lets go of the mesh; it is ticked on for as long as it stays live.
void View::endDragPhysics() { dragPhysics.release(); }

void View::dragPointerMoved(double gx, double gy) {
    if (!dragPhysics.grabbed) return;
    // Taken before setDragPhysicsGrab() overwrites the old point: moving from 100 to 112 gives 12,
    // while afterwards it would give 0.
    const double dx = gx - dragGrabX, dy = gy - dragGrabY;
    setDragPhysicsGrab(gx, gy);
    moveDragPhysics(dx, dy);
}

// Returns whether the wobble needs further ticks. Losing the deformation shader midway discards
// the whole state.
bool View::tickDragPhysics(double nowMs) {
    if (!deformationAvailable()) {
        dragPhysics = DragPhysics{};
        return false;
    }
    if (!dragPhysics.live) return false;
    fitDragPhysics(false);
    const Output* output = currentOutput();
    // The refresh rate is in millihertz, so 60000 gives a period of about 0.0167 seconds; 0 stands
    // for an unknown rate.
    const double period =
        output && output->wlrOutput && output->wlrOutput->refresh > 0 ? 1000.0 / output->wlrOutput->refresh : 0.0;
    // A second tick at the same time doesn't advance the mesh, it only reports whether it is live.
    // Times are in milliseconds, the step in seconds.
    if (nowMs > lastDragPhysicsTick) {
        const double dt = (nowMs - lastDragPhysicsTick) / 1000.0;
        lastDragPhysicsTick = nowMs;
        return dragPhysics.tick(dt, period).first;
    }
    return dragPhysics.live;
}

} // namespace halvoren
