// The animation slots of a window's scene nodes: the animation effect of
// its movement (position, size or the workspace's layout motion), the drag
// deformation while the wobble runs, the opening or scratchpad fade and the
// focus dim on the surface tree, and the colour change on the border.
// Each slot holds a program only while its animation runs. A card of the
// overview gets the same slots and the window's shader effects on its nodes.

#include <algorithm>

#include "server/scene.hpp"

#include "render/fx_renderer/fx_effect_shader.h"
#include "scene/fx_effects.h"

#include "effects/effect_registry.hpp"
#include "effects/view_effects.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {
namespace {

constexpr auto slotOf(AnimationEvent event) { return static_cast<uint32_t>(event); }

constexpr AnimationEvent kViewSlots[] = {AnimationEvent::DimUnfocused, AnimationEvent::WindowsMove,
                                         AnimationEvent::WindowsResize, AnimationEvent::WindowsIn,
                                         AnimationEvent::Scratchpad};
constexpr AnimationEvent kCardSlots[] = {AnimationEvent::DimUnfocused, AnimationEvent::WindowsMove,
                                         AnimationEvent::WindowsIn, AnimationEvent::Scratchpad};

void clearSlot(wlr_scene_node* node, AnimationEvent event) {
    wlr_scene_node_set_animation(node, slotOf(event), nullptr, nullptr);
}

// What the movement slot follows: the position first, then the presented
// size, then the layout motion of the workspace; none running leaves the
// slot empty.
const AnimatedValue& movementOf(const View& view) {
    for (const AnimatedValue* value : {&view.positionX, &view.positionY, &view.animatedWidth, &view.animatedHeight})
        if (value->running) return *value;
    const Workspace* workspace = view.workspace;
    if (view.layoutMotionActive() && workspace && workspace->positionProgress.running)
        return workspace->positionProgress;
    return view.animatedHeight;
}

// The fade: a scratchpad's members fade through the scratchpad slot.
void bindFade(const View& view, EffectRegistry& registry, wlr_scene_node* target) {
    const AnimationEvent fadeSlot = view.inScratchpad() ? AnimationEvent::Scratchpad : AnimationEvent::WindowsIn;
    if (fadeSlot == AnimationEvent::WindowsIn && !view.fadeComposited())
        clearSlot(target, fadeSlot);
    else
        registry.bindAnimationEffect(target, fadeSlot, view.fade, 0.0f);
    clearSlot(target, view.inScratchpad() ? AnimationEvent::WindowsIn : AnimationEvent::Scratchpad);
}

// The focus chrome: the dim on the content, the colour on the border, told
// whether it is heading for the focused colour.
void bindFocusChrome(const View& view, EffectRegistry& registry, wlr_scene_node* target, wlr_scene_node* border) {
    if (target) registry.bindAnimationEffect(target, AnimationEvent::DimUnfocused, view.focusDim, 0.0f);
    if (border)
        registry.bindAnimationEffect(border, AnimationEvent::Border, view.borderColor,
                                     view.borderFocused() ? 1.0f : -1.0f);
}

} // namespace

// Only a configured effect draws the opening: the built-in fade stays an
// opacity, which costs no pass of its own per window.
bool View::fadeComposited() const {
    if (!fade.running || plainFade_ || inScratchpad_) return false;
    const EffectRegistry* registry = effectRegistry();
    return registry && registry->animationEffect(AnimationEvent::WindowsIn);
}

void View::syncAnimationSlots() {
    if (!surfaceTree) return;
    wlr_scene_node* target = &surfaceTree->node;
    wlr_scene_node* borderNode = bordersTree ? &bordersTree->node : nullptr;
    EffectRegistry* registry = effectRegistry();
    if (!mapped || !registry) {
        for (AnimationEvent event : kViewSlots) clearSlot(target, event);
        if (borderNode) clearSlot(borderNode, AnimationEvent::Border);
        deformationApplied_ = false;
        animationSlotsBound_ = false;
        return;
    }

    const AnimatedValue& movement = movementOf(*this);
    // Windows carried by the layout motion move in their own phase of it.
    registry->bindAnimationEffect(target, AnimationEvent::WindowsMove, movement,
                                  layoutMotionActive_ ? layoutMotionPhase : 0.0f);

    // The wobble of a dragged window.
    fx_effect_shader* deformation = registry->deformationShader();
    if (deformation && dragPhysics.live) {
        fx_animation_parameters parameters{};
        parameters.progress = parameters.linear_progress = parameters.direction = 1.0f;
        parameters.transition_id = dragPhysics.transitionId;
        parameters.expand = dragPhysicsExpand();
        if (fx_effect_uniform_value* mesh =
                appendEffectUniform(parameters, "brivel_deformation", FX_EFFECT_UNIFORM_VEC2, DragPhysics::kPoints)) {
            const auto points = dragPhysics.normalizedDisplacement();
            std::copy(points.begin(), points.end(), mesh->floats);
        }
        wlr_scene_node_set_animation(target, slotOf(AnimationEvent::WindowsResize), deformation, &parameters);
        deformationApplied_ = true;
    } else if (deformationApplied_) {
        clearSlot(target, AnimationEvent::WindowsResize);
        deformationApplied_ = false;
    }

    bindFade(*this, *registry, target);
    bindFocusChrome(*this, *registry, target, borderNode);

    animationSlotsBound_ = movement.running || deformationApplied_ || fade.running || focusChromeAnimating();
}

void View::syncAnimationEffects(wlr_scene_tree* tree, wlr_scene_tree* content, wlr_scene_border* border,
                                const BorderEffectGate& gate, Output* output, float zoom) {
    wlr_scene_node* target = tree ? &tree->node : nullptr;
    wlr_scene_node* contentNode = content ? &content->node : nullptr;
    wlr_scene_node* borderNode = border ? &border->node : nullptr;
    EffectRegistry* registry = effectRegistry();
    if (!mapped || !registry) {
        if (target)
            for (AnimationEvent event : kCardSlots) clearSlot(target, event);
        if (borderNode) clearSlot(borderNode, AnimationEvent::Border);
        if (effects) effects->detachNodes(contentNode, borderNode);
        return;
    }
    if (target) {
        registry->bindAnimationEffect(target, AnimationEvent::WindowsMove, movementOf(*this), 0.0f);
        bindFade(*this, *registry, target);
    }
    bindFocusChrome(*this, *registry, target, borderNode);
    if (effects) effects->applyToNodes(contentNode, borderNode, gate, output, zoom);
}

} // namespace halvoren
