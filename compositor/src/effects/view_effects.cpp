// A window's shader effects: its border and window slots, the effects drawn over and around it.

#include "effects/view_effects.hpp"

#include <algorithm>

#include "server/scene.hpp"

#include "render/fx_renderer/fx_effect_shader.h"
#include "scene/fx_effects.h"

extern "C" {
#include <wlr/types/wlr_compositor.h>
}

#include "app/listener.hpp"
#include "config/config_store.hpp"
#include "effects/effect_names.hpp"
#include "effects/effect_registry.hpp"
#include "effects/effect_selection.hpp"
#include "effects/output_effects.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// Puts a window's shader programs on its scene nodes: one on the border, and a window program and
// an overlay on the content. syncAnimationEffects runs on each tick, picks the programs, finds the
// nodes and binds or clears them; applyToNodes and detachNodes do the same for nodes that the
// caller supplies. Time normally comes from the output's effectTime, so the programs advance with
// its paced effect frames. The registry knows each use by an address tied to the node, so an
// instance has to be removed before its node is gone.
constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// The border area's own colour, never seen while the effect draws over it.
constexpr float kBorderAreaColor[4] = {0.0f, 0.0f, 0.0f, 1.0f / 255.0f};

// The window program and the overlay share the content node, so each needs a slot of its own.
constexpr auto kContentSlot = static_cast<uint32_t>(AnimationEvent::WindowContent);
constexpr auto kOverlaySlot = static_cast<uint32_t>(AnimationEvent::WindowOverlay);
constexpr auto kBorderSlot = static_cast<uint32_t>(AnimationEvent::WindowBorder);

// The buffer node that shows `surface` somewhere below `node`.
wlr_scene_node* surfaceBufferBelow(wlr_scene_node* node, const wlr_surface* surface) {
    if (node->type == WLR_SCENE_NODE_BUFFER) {
        wlr_scene_surface* shown = wlr_scene_surface_try_from_buffer(wlr_scene_buffer_from_node(node));
        // A buffer that shows another surface, such as a subsurface, does not match, and the
        // caller goes on to the next child.
        return shown && shown->surface == surface ? node : nullptr;
    }
    if (node->type != WLR_SCENE_NODE_TREE) return nullptr;
    wlr_scene_node* child;
    wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children, link) {
        if (wlr_scene_node* found = surfaceBufferBelow(child, surface)) return found;
    }
    return nullptr;
}

// A border node of the window's own (its decoration) below `node`, other
// than `except`; null when there is none or more than one.
wlr_scene_node* decorationBorderBelow(wlr_scene_node* node, const wlr_scene_node* except, const wlr_scene_node* skip) {
    // A disabled node hides its whole subtree from the search. The two excluded nodes are the
    // border area created by this class and the window's surface tree.
    if (node == except || node == skip || !node->enabled) return nullptr;
    if (node->type == WLR_SCENE_NODE_BORDER) return node;
    if (node->type != WLR_SCENE_NODE_TREE) return nullptr;
    wlr_scene_node* child;
    // The first enabled border in child order is taken.
    wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children, link) {
        if (wlr_scene_node* found = decorationBorderBelow(child, except, skip)) return found;
    }
    return nullptr;
}

// The overlay of a content node is an effect user of its own beside the
// window program: a key inside the node that is not the node's address.
const void* overlayKey(const wlr_scene_node* node) { return &node->addons; }

// Whether a preset's time runs; it stands at 0 otherwise.
bool presetAnimated(const EffectPreset& preset) { return preset.animated && preset.speed > 0; }

// Boxes that only touch do not intersect: one spanning 0 to 100 and one starting at 100 fail the
// strict comparison.
bool intersects(const wlr_box& a, const wlr_box& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

} // namespace

// Focus can be replaced by the border_unfocused setting, but the other conditions cannot: an
// urgent, fullscreen or undecorated window gets no border effect even when focused.
bool borderEffectApplies(const BorderEffectGate& gate) {
    return (gate.focused || gate.borderUnfocused) && gate.decorated && !gate.urgent && !gate.fullscreen;
}

// A preset whose shader did not compile takes no room, since nothing would be drawn in it.
int32_t borderPresetPadding(const EffectPreset* preset, bool compiled) {
    return preset && compiled && preset->kind == EffectKind::Border ? preset->padding : 0;
}

ViewEffects::ViewEffects(Server& server, View& view) : server_(server), view_(view) {
    server_.registerAnimatable(this);
}

ViewEffects::~ViewEffects() {
    // Unregistered first, so that no tick reaches the object while it is being taken apart.
    server_.unregisterAnimatable(this);
    clear();
    // clear() only disables the anchor, so its destroy listener is still linked and must be
    // removed before the memory goes. The other two are already released, and releasing them again
    // does nothing.
    for (BoundNode* bound : {&content_, &border_, &anchor_}) releaseNode(*bound);
}

void ViewEffects::onBoundNodeDestroy(wl_listener* listener, void*) {
    // The listener is a member of BoundNode, which is how the static callback finds its way back
    // without the view.
    BoundNode* bound = wl_container_of(listener, bound, destroy);
    if (EffectRegistry* registry = effectRegistry()) {
        registry->removeInstance(bound->node);
        // Border and anchor nodes pass here too, although only content nodes register an overlay
        // key. Both keys are taken from the node pointer, so it is reset last.
        registry->removeInstance(overlayKey(bound->node));
    }
    removeListener(bound->destroy);
    bound->node = nullptr;
}

void ViewEffects::bindNode(BoundNode& bound, wlr_scene_node* node) {
    // Repeated calls with the same node change nothing, which lets every sync call this.
    if (bound.node == node) return;
    // A listener can be linked into only one signal at a time, so the old node is let go first.
    releaseNode(bound);
    if (!node) return;
    bound.node = node;
    bound.destroy.notify = onBoundNodeDestroy;
    wl_signal_add(&node->events.destroy, &bound.destroy);
}

// Only stops tracking the node. Callers that want its programs and registry instances gone must
// remove them first, while the pointer is still known.
void ViewEffects::releaseNode(BoundNode& bound) {
    if (!bound.node) return;
    removeListener(bound.destroy);
    bound.node = nullptr;
}

BorderEffectGate ViewEffects::ownGate() const {
    return {view_.borderFocused(), config().effects.border_unfocused, view_.decorated(), view_.urgent,
            view_.scheduledFullscreen()};
}

wlr_scene_node* ViewEffects::contentNode() const {
    wlr_surface* surface = view_.rootSurface();
    if (!surface || !view_.surfaceTree) return nullptr;
    wlr_scene_node* buffer = surfaceBufferBelow(&view_.surfaceTree->node, surface);
    // Programs go on the tree that holds the buffer, not on the buffer itself. The result is null
    // as long as the surface has no buffer node.
    return buffer && buffer->parent ? &buffer->parent->node : nullptr;
}

// The node the border effect is drawn over: the window's decoration border
// when it has one, else a border area of our own around its geometry.
wlr_scene_node* ViewEffects::borderNode(int padding) {
    if (!view_.rootTree) return nullptr;
    wlr_scene_node* decoration = decorationBorderBelow(&view_.rootTree->node, anchor_.node,
                                                       view_.surfaceTree ? &view_.surfaceTree->node : nullptr);
    if (decoration && decoration != &view_.rootTree->node) {
        // The window's own decoration takes over, so the border area must not show beside it.
        if (anchor_.node) wlr_scene_node_set_enabled(anchor_.node, false);
        return decoration;
    }
    if (padding <= 0) return nullptr;
    wlr_scene_node* content = contentNode();
    int rootX = 0, rootY = 0, contentX = 0, contentY = 0;
    // The coordinates are unavailable while the root or one of its ancestors is disabled, and then
    // no border is placed.
    if (!content || !wlr_scene_node_coords(&view_.rootTree->node, &rootX, &rootY)) return nullptr;
    wlr_scene_node_coords(content, &contentX, &contentY);
    if (!anchor_.node) {
        wlr_scene_border* area = wlr_scene_border_create(view_.rootTree, kBorderAreaColor, kTransparent);
        if (!area) return nullptr;
        // Lowered so that it lies beneath the window's content.
        wlr_scene_node_lower_to_bottom(&area->node);
        // Tracked separately from border_, which can point at the same node. The area thus stays
        // known for reuse after clearBorder.
        bindNode(anchor_, &area->node);
    }
    const wlr_box geometry = view_.geometryBox();
    wlr_scene_border* area = wlr_scene_border_from_node(anchor_.node);
    clipped_region hole{};
    // With padding 10 and a geometry of 800 by 600, the area is 820 by 620 and the hole lies at
    // 10,10 with the window's size.
    hole.area = {padding, padding, geometry.width, geometry.height};
    wlr_scene_border_set_geometry(area, geometry.width + 2 * padding, geometry.height + 2 * padding, padding, 0, hole,
                                  {}, {});
    // The position is relative to the root. With the content 5 to the right of the root,
    // geometry.x 20 and padding 10, x is 5 + 20 - 10 = 15.
    wlr_scene_node_set_position(anchor_.node, contentX - rootX + geometry.x - padding,
                                contentY - rootY + geometry.y - padding);
    wlr_scene_node_set_enabled(anchor_.node, true);
    return anchor_.node;
}

// The same lookup as contentNode, in the separate tree used for capturing this window alone.
wlr_scene_node* ViewEffects::captureNode() const {
    wlr_surface* surface = view_.rootSurface();
    if (!surface || !view_.captureSurfaceTree) return nullptr;
    wlr_scene_node* buffer = surfaceBufferBelow(&view_.captureSurfaceTree->node, surface);
    return buffer && buffer->parent ? &buffer->parent->node : nullptr;
}

void ViewEffects::clearContent() {
    if (!content_.node) return;
    // The capture node carries the same programs but has no registry instance, so only its slots
    // are emptied.
    if (wlr_scene_node* capture = captureNode()) {
        wlr_scene_node_set_animation(capture, kContentSlot, nullptr, nullptr);
        wlr_scene_node_set_animation(capture, kOverlaySlot, nullptr, nullptr);
    }
    wlr_scene_node_set_animation(content_.node, kContentSlot, nullptr, nullptr);
    wlr_scene_node_set_animation(content_.node, kOverlaySlot, nullptr, nullptr);
    if (EffectRegistry* registry = effectRegistry()) {
        registry->removeInstance(content_.node);
        registry->removeInstance(overlayKey(content_.node));
    }
    // Released last, because the node's address is the key for the removals above.
    releaseNode(content_);
}

void ViewEffects::clearBorder() {
    if (!border_.node) return;
    wlr_scene_node_set_animation(border_.node, kBorderSlot, nullptr, nullptr);
    if (EffectRegistry* registry = effectRegistry()) registry->removeInstance(border_.node);
    releaseNode(border_);
}

void ViewEffects::clear() {
    clearContent();
    clearBorder();
    // Hidden rather than destroyed, so that borderNode can use it again.
    if (anchor_.node) wlr_scene_node_set_enabled(anchor_.node, false);
}

// Changes only the choices; programs already on nodes stay until the next sync or clear.
void ViewEffects::resetSlots() {
    borderEffect = EffectSlot{};
    windowEffect = EffectSlot{};
}

// Does not ask the gate, so the padding stays the same when the window gains or loses focus.
int ViewEffects::borderPadding() const {
    const EffectRegistry* registry = effectRegistry();
    const std::string_view name = borderEffect.effectiveName();
    if (!registry || name.empty()) return 0;
    return borderPresetPadding(registry->presetConfig(name), registry->preset(name, EffectKind::Border) != nullptr);
}

// Each program and its preset are either both set or both null, which lets the bind methods use
// the preset without checking it.
ViewEffects::Programs ViewEffects::programs(const BorderEffectGate& gate) const {
    Programs programs;
    const EffectRegistry* registry = effectRegistry();
    if (!registry) return programs;
    // The border effect, and the overlay its preset draws on the window.
    const std::string_view borderName = borderEffect.effectiveName();
    if (borderEffectApplies(gate)) {
        programs.border = registry->preset(borderName, EffectKind::Border);
        programs.borderPreset = programs.border ? registry->presetConfig(borderName) : nullptr;
        if (!programs.borderPreset) programs.border = nullptr;
    }
    // The overlay depends on the border program having been chosen, so it disappears when the gate
    // refuses the border effect.
    if (programs.borderPreset && !programs.borderPreset->overlay.empty()) {
        programs.overlay = registry->preset(programs.borderPreset->overlay, EffectKind::Window);
        programs.overlayPreset = programs.overlay ? registry->presetConfig(programs.borderPreset->overlay) : nullptr;
        if (!programs.overlayPreset) programs.overlay = nullptr;
    }
    const std::string_view windowName = windowEffect.effectiveName();
    // The window effect is not subject to the gate.
    programs.window = registry->preset(windowName, EffectKind::Window);
    programs.windowPreset = programs.window ? registry->presetConfig(windowName) : nullptr;
    if (!programs.windowPreset) programs.window = nullptr;
    return programs;
}

// Expects a chosen border program, since the preset is dereferenced at once.
void ViewEffects::bindBorderProgram(wlr_scene_node* node, const Programs& programs, const Placement& placement) {
    EffectRegistry* registry = effectRegistry();
    const EffectPreset* preset = programs.borderPreset;
    const bool animated = presetAnimated(*preset);
    fx_animation_parameters parameters{};
    parameters.scale = placement.scale;
    // Speed scales the clock: at speed 2, 3 seconds are passed on as 6. A preset that is not
    // animated stands at 0.
    EffectRegistry::fillTimeUniforms(parameters, animated ? placement.time * preset->speed : 0.0f, preset,
                                     programs.border);
    if (preset->light) {
        const float scale = placement.scale > 0.0f ? placement.scale : 1.0f;
        parameters.emits_light = true;
        // The spread follows the placement's scale: 12 at scale 1.5 becomes 18. A scale of 0 or
        // less counts as 1.
        parameters.light_spread = static_cast<float>(preset->light->spread) * scale;
        parameters.light_intensity = preset->light->intensity;
        parameters.light_threshold = preset->light->threshold;
    }
    wlr_scene_node_set_animation(node, kBorderSlot, programs.border, &parameters);
    registry->updateInstance(
        node, {placement.output, placement.visible, fx_effect_shader_reads(programs.border, "brivel_time"), animated});
}

void ViewEffects::bindContentPrograms(wlr_scene_node* node, const Programs& programs, const Placement& placement,
                                      wlr_scene_node* capture) {
    EffectRegistry* registry = effectRegistry();
    // The overlay is part of the border effect and runs on its time.
    const EffectPreset* border = programs.borderPreset;
    const bool borderAnimated = border && presetAnimated(*border);
    const float overlayTime = borderAnimated ? placement.time * border->speed : 0.0f;
    // Single-window captures show the effects too, when captures may.
    const bool inCapture = config().effects.in_capture;
    // A null program empties its slot, so an overlay or window program that is no longer chosen
    // goes away without a separate step.
    auto place = [&](uint32_t slot, fx_effect_shader* program, const EffectPreset* preset, float time) {
        fx_animation_parameters parameters{};
        if (program) {
            parameters.scale = placement.scale;
            EffectRegistry::fillTimeUniforms(parameters, time, preset, program);
        }
        wlr_scene_node_set_animation(node, slot, program, program ? &parameters : nullptr);
        // With in_capture off the capture's slot is emptied explicitly, so programs bound while it
        // was on do not linger.
        if (capture && inCapture)
            wlr_scene_node_set_animation(capture, slot, program, program ? &parameters : nullptr);
        else if (capture)
            wlr_scene_node_set_animation(capture, slot, nullptr, nullptr);
    };
    // The window program gets the plain time; only the overlay is tied to the border's speed.
    place(kContentSlot, programs.window, programs.windowPreset, placement.time);
    place(kOverlaySlot, programs.overlay, programs.overlayPreset, overlayTime);
    // A still overlay asks for no effect frames.
    auto report = [&](const void* key, fx_effect_shader* program, bool animated) {
        if (program)
            registry->updateInstance(
                key, {placement.output, placement.visible, fx_effect_shader_reads(program, "brivel_time"), animated});
        else
            registry->removeInstance(key);
    };
    // The window program is always reported as animated, the overlay only while its border is.
    report(node, programs.window, true);
    report(overlayKey(node), programs.overlay, borderAnimated);
}

void ViewEffects::syncAnimationEffects(const std::optional<BorderEffectGate>& gate) {
    EffectRegistry* registry = effectRegistry();
    if (!registry || !view_.mapped || !view_.rootTree) {
        clear();
        return;
    }
    // A caller can supply a gate of its own; otherwise the window's present state decides.
    const Programs chosen = programs(gate.value_or(ownGate()));
    Output* output = view_.currentOutput();
    Placement placement;
    placement.output = output ? output->effects.get() : nullptr;
    // effectTime stands still between the output's refreshes, so syncing on an ordinary frame does
    // not move the programs ahead of their pace. Without an output the registry's clock serves
    // instead.
    placement.time = placement.output ? placement.output->effectTime : registry->clockSeconds();
    // Most windows run no program and are synced every frame: where one is
    // shown is only worked out when a program is bound to it.
    if (output && view_.presented() && (chosen.border || chosen.content())) {
        int x = 0, y = 0;
        wlr_scene_node_coords(&view_.rootTree->node, &x, &y);
        const wlr_box geometry = view_.geometryBox();
        placement.visible =
            intersects({x + geometry.x, y + geometry.y, geometry.width, geometry.height}, output->layoutBox());
    }
    wlr_scene_node* target = chosen.border ? borderNode(borderPadding()) : nullptr;
    // The old node is cleared before another is bound. When the target is unchanged the program
    // stays, and binding again below refreshes its uniforms.
    if (target != border_.node) clearBorder();
    // Without a target the area has no effect to cover it, so it must not stay enabled.
    if (!target && anchor_.node) wlr_scene_node_set_enabled(anchor_.node, false);
    if (target) {
        bindNode(border_, target);
        bindBorderProgram(target, chosen, placement);
    }
    wlr_scene_node* content = chosen.content() ? contentNode() : nullptr;
    // Runs before the early return, so losing the last content program or the node itself also
    // removes what was bound.
    if (content != content_.node) clearContent();
    if (!content) return;
    bindNode(content_, content);
    bindContentPrograms(content, chosen, placement, captureNode());
}

// These nodes get no destroy listener, so the caller must call detachNodes before destroying them
// or the registry keeps stale keys.
void ViewEffects::applyToNodes(wlr_scene_node* content, wlr_scene_node* border, const BorderEffectGate& gate,
                               Output* output, float scale) {
    EffectRegistry* registry = effectRegistry();
    if (!registry || !view_.mapped) {
        detachNodes(content, border);
        return;
    }
    Placement placement;
    placement.output = output ? output->effects.get() : nullptr;
    placement.time = placement.output ? placement.output->effectTime : registry->clockSeconds();
    placement.scale = scale;
    // Without an output the box is empty and stands for no visible area.
    const wlr_box box = output ? output->layoutBox() : wlr_box{};
    const Programs chosen = programs(gate);
    if (border && chosen.border) {
        // Border and content share one placement, so visibility is worked out again just before
        // each is bound.
        placement.visible = wlr_scene_node_visible_in_box(border, &box);
        bindBorderProgram(border, chosen, placement);
    } else {
        detachNodes(nullptr, border);
    }
    if (content && chosen.content()) {
        placement.visible = wlr_scene_node_visible_in_box(content, &box);
        bindContentPrograms(content, chosen, placement);
    } else {
        detachNodes(content, nullptr);
    }
}

// Either node may be null and is then left alone. The scene slots are emptied even when there is
// no registry.
void ViewEffects::detachNodes(wlr_scene_node* content, wlr_scene_node* border) {
    EffectRegistry* registry = effectRegistry();
    if (content) {
        wlr_scene_node_set_animation(content, kContentSlot, nullptr, nullptr);
        wlr_scene_node_set_animation(content, kOverlaySlot, nullptr, nullptr);
        if (registry) {
            registry->removeInstance(content);
            registry->removeInstance(overlayKey(content));
        }
    }
    if (border) {
        wlr_scene_node_set_animation(border, kBorderSlot, nullptr, nullptr);
        if (registry) registry->removeInstance(border);
    }
}

bool ViewEffects::tickAnimations(double) {
    if (view_.mapped) syncAnimationEffects();
    // The elapsed time is ignored and no animation is reported as running; further frames come
    // from OutputEffects, paced by the instances registered during the sync.
    return false;
}

} // namespace halvoren
