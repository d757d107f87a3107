// The "reveal" workspace switch: the outgoing and the incoming workspace stay
// in place while the workspaces' animation effect blends one into the other.
// Each workspace's trees carry the effect in the workspaces' slot, isolated
// by the workspace, so that the renderer draws the two apart and hands both
// pictures to the effect.

#include <algorithm>
#include <array>
#include <cmath>

#include "server/scene.hpp"

#include "render/fx_renderer/fx_effect_shader.h"
#include "scene/fx_effects.h"

#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// Binds one effect program to the scene nodes of the workspaces in a switch and feeds it the
// switch's progress. beginReveal takes the program into slideState, refreshReveal writes fresh
// parameters to each node, and abandonReveal takes the effect off again. A non-null
// slideState.revealShader marks a running reveal, and the other steps do nothing without it.
constexpr auto kSlot = static_cast<uint32_t>(AnimationEvent::Workspaces);

bool revealConfigured() {
    const auto& animation = config().animation;
    return animation.enabled && animation.workspaces.enabled && animation.workspaces.style == "reveal";
}

// The two trees of a workspace the effect is bound to.
std::array<wlr_scene_node*, 2> revealNodes(const Workspace* workspace) {
    // A missing tree gives a null entry, which callers must skip.
    return {workspace->rootTree ? &workspace->rootTree->node : nullptr,
            workspace->fullscreenTree ? &workspace->fullscreenTree->node : nullptr};
}

} // namespace

void WorkspaceGroup::beginReveal() {
    if (!revealConfigured()) return;
    EffectRegistry* registry = effectRegistry();
    fx_effect_shader* program = registry ? registry->lifecycleEffect(AnimationEvent::Workspaces) : nullptr;
    if (!program) return;
    // The shared pointer holds a reference of its own and gives it back through the deleter, so
    // the program outlives a registry that drops it during the switch.
    slideState.revealShader = std::shared_ptr<fx_effect_shader>(fx_effect_shader_ref(program),
                                                                [](fx_effect_shader* p) { fx_effect_shader_unref(p); });
    // The id and seeds are drawn once per switch, so each refresh hands the same ones to all
    // nodes.
    slideState.revealTransition = beginAnimationTransition();
    // The preset is copied, so the running reveal does not depend on the registry keeping it.
    if (const EffectPreset* preset = registry->animationPreset(AnimationEvent::Workspaces))
        slideState.revealPreset = std::make_shared<const EffectPreset>(*preset);
}

void WorkspaceGroup::refreshReveal() {
    if (!slideState.revealShader) return;
    // The settings are read again at each refresh: turning the style off during a reveal ends the
    // whole switch, not just the effect.
    if (!revealConfigured()) {
        slideFinish();
        return;
    }
    EffectRegistry* registry = effectRegistry();
    Workspace* incoming = revealIncoming(slideState.progress);
    // The effect gets the progress without its sign, and the axis carries the side instead. A
    // horizontal switch at -0.4 towards the previous side gives progress 0.4 and axis (-1, 0); an
    // overshoot to 1.08 is capped at 1.
    const float sign = incoming && incoming == slideState.previousSide ? -1.0f : 1.0f;
    const float progress = static_cast<float>(std::min(std::abs(slideState.progress), 1.0));
    fx_effect_shader* program = slideState.revealShader.get();
    for (Workspace* workspace : {slideState.origin, slideState.previousSide, slideState.nextSide}) {
        if (!workspace) continue;
        for (wlr_scene_node* node : revealNodes(workspace)) {
            if (!node) continue;
            fx_animation_parameters parameters{};
            parameters.progress = parameters.linear_progress = progress;
            parameters.direction = workspace == slideState.origin ? -1.0f : 1.0f;
            parameters.transition_id = slideState.revealTransition.id;
            std::copy(slideState.revealTransition.seeds.begin(), slideState.revealTransition.seeds.end(),
                      parameters.random_seed);
            if (slideState.revealPreset && registry)
                EffectRegistry::fillTimeUniforms(parameters, registry->clockSeconds(), slideState.revealPreset.get(),
                                                 program);
            if (fx_effect_uniform_value* axis =
                    appendEffectUniform(parameters, "brivel_workspace_axis", FX_EFFECT_UNIFORM_VEC2, 1)) {
                axis->floats[0] = slideState.horizontal ? sign : 0.0f;
                axis->floats[1] = slideState.horizontal ? 0.0f : sign;
            }
            wlr_scene_node_set_animation(node, kSlot, program, &parameters);
            // One failed isolation gives up the reveal for all nodes, including those already
            // bound. The loop must stop here, because abandonReveal drops the reference that keeps
            // program usable.
            if (!wlr_scene_node_set_animation_isolation(node, kSlot, workspace)) {
                abandonReveal();
                return;
            }
        }
    }
}

void WorkspaceGroup::abandonReveal() {
    if (!slideState.revealShader) return;
    for (Workspace* workspace : {slideState.origin, slideState.previousSide, slideState.nextSide}) {
        if (!workspace) continue;
        for (wlr_scene_node* node : revealNodes(workspace))
            if (node) wlr_scene_node_set_animation(node, kSlot, nullptr, nullptr);
    }
    // The shader is dropped before slideApply, which asks whether a reveal is running. At progress
    // 0.3 and extent 1000 the origin then goes from 0 to -300.
    slideState.revealShader.reset();
    slideState.revealPreset.reset();
    // The switch goes on as a plain slide from where it is.
    slideApply(slideState.progress);
}

// Ends the switch outright, where abandonReveal alone lets it go on as a slide.
void WorkspaceGroup::cancelReveal() {
    if (slideState.revealShader) slideFinish();
}

// The sign picks the side. At exactly 0 the next side wins if there is one, so a switch that only
// has a previous side still has an incoming workspace before it moves. The result can be null.
Workspace* WorkspaceGroup::revealIncoming(double progress) const {
    if (progress < 0) return slideState.previousSide;
    if (progress == 0 && !slideState.nextSide) return slideState.previousSide;
    return slideState.nextSide;
}

wlr_scene_node* WorkspaceGroup::revealRoot(bool incoming) const {
    if (!slideState.revealShader) return nullptr;
    const Workspace* workspace = incoming ? revealIncoming(slideState.progress) : slideState.origin;
    return workspace && workspace->rootTree ? &workspace->rootTree->node : nullptr;
}

} // namespace halvoren
