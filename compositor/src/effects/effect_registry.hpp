#pragma once
// The compiled effect programs of the configuration and of the choices made
// at run time, the two built-in animation programs, and the run-time side of
// effects: which users show an effect that needs continuous frames, the
// effect clock, the pointer and audio inputs, the time and palette uniforms
// and the binding of animation effects to scene nodes.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/effects_config.hpp"

struct fx_animation_parameters;
struct fx_effect_requirements;
struct fx_effect_shader;
struct fx_effect_uniform_value;
struct wlr_output;
struct wlr_renderer;
struct wlr_scene_node;

namespace halvoren {

class EffectHost;
class OutputEffects;
struct AnimatedColor;
struct AnimatedValue;

// The animated events; the value is also the scene animation slot the
// event's effect is bound to. Slots 0 to 2 carry a window's own effects.
enum class AnimationEvent : uint8_t {
    WindowContent = 0,
    WindowOverlay = 1,
    WindowBorder = 2,
    Border = 3,
    DimUnfocused = 4,
    WindowsMove = 5,
    WindowsResize = 6,
    WindowsIn = 7,
    WindowsOut = 8,
    Scratchpad = 9,
    Layers = 10,
    Workspaces = 11,
    Overview = 12,
};

// One user of an effect (a window's node, an output's screen, the cursor).
struct EffectInstanceState {
    OutputEffects* output = nullptr;
    bool visible = false;
    bool readsTime = false;
    bool animated = false;
    bool operator==(const EffectInstanceState&) const = default;
};

// 64 band levels and the readiness value.
using EffectAudio = std::array<float, 65>;

// A reference-counted program; the release drops one scene-library reference.
using EffectProgram = std::shared_ptr<fx_effect_shader>;

class EffectRegistry {
public:
    explicit EffectRegistry(EffectHost& host);
    ~EffectRegistry();
    EffectRegistry(const EffectRegistry&) = delete;
    EffectRegistry& operator=(const EffectRegistry&) = delete;

    // Programs -------------------------------------------------------------

    void clear();
    // Brings the programs in line with the configuration and the run-time
    // choices, then re-applies output effects and asks for frames.
    void prepare(wlr_renderer* renderer);
    void compile(const EffectPreset& preset);
    void referencedNames(std::vector<std::string>& out) const;
    // The program of that preset name and kind; null otherwise.
    fx_effect_shader* preset(std::string_view name, EffectKind kind) const;
    const EffectPreset* presetConfig(std::string_view name) const;
    // "compiled", "failed", "inert" or "unreferenced".
    std::string_view programState(std::string_view name) const;
    fx_effect_shader* animationEffect(AnimationEvent event) const;
    fx_effect_shader* lifecycleEffect(AnimationEvent event) const;
    fx_effect_shader* deformationShader() const;
    const EffectPreset* animationPreset(AnimationEvent event) const;
    void syncLightLayer();
    void retainRequirements(const fx_effect_requirements& requirements);
    void releaseRequirements(const fx_effect_requirements& requirements);
    void dropDeformation();

    // Instances and inputs -----------------------------------------------

    void updateInstance(const void* key, const EffectInstanceState& state);
    void removeInstance(const void* key);
    void removeOutput(const OutputEffects* output);
    void setSuspended(bool suspended);
    void updateCursorActive();
    void applyOutputEffects();
    void pointerMoved(double x, double y, bool shown);
    // The next pointer report finds the output under the pointer anew.
    void forgetPointerOutput() { pointerOutput_ = nullptr; }
    void setAudio(const EffectAudio& bands);
    // Seconds since the first call.
    float clockSeconds();
    static void fillTimeUniforms(fx_animation_parameters& parameters, float time, const EffectPreset* preset,
                                 const fx_effect_shader* program);
    void bindAnimationEffect(wlr_scene_node* node, AnimationEvent event, const AnimatedValue& value, float direction);
    void bindAnimationEffect(wlr_scene_node* node, AnimationEvent event, const AnimatedColor& color, float direction);

    // The live instances on one output (all visible, reading time and animated).
    size_t liveInstances(const OutputEffects* output) const;

    bool hasNonAnimationProgram() const { return hasNonAnimationProgram_; }
    bool hasSurfaceProgram() const { return hasSurfaceProgram_; }
    bool suspended() const { return suspended_; }
    const EffectAudio& audio() const { return audio_; }
    const std::array<int32_t, 3>& requirementCounts() const { return requirementCounts_; }
    const std::vector<std::pair<const void*, EffectInstanceState>>& instances() const { return instances_; }

private:
    struct Entry {
        EffectKind kind = EffectKind::Animation;
        std::string source;    // the text last compiled
        EffectProgram program; // empty when the text is empty or failed to compile
    };

    void bind(wlr_scene_node* node, AnimationEvent event, fx_animation_parameters& parameters, bool running);

    EffectHost& host_;
    wlr_renderer* renderer_ = nullptr;
    std::map<std::string, Entry, std::less<>> programs_;
    EffectProgram fadeProgram_;
    EffectProgram deformationProgram_;
    bool deformationAttempted_ = false;
    bool hasNonAnimationProgram_ = false;
    bool hasSurfaceProgram_ = false;
    bool cursorActive_ = false;
    std::array<int32_t, 3> requirementCounts_{};
    wlr_output* pointerOutput_ = nullptr;
    bool pointerShown_ = false;
    std::vector<std::pair<const void*, EffectInstanceState>> instances_;
    bool suspended_ = false;
    EffectAudio audio_{};
    uint64_t clockOrigin_ = 0;
    bool clockStarted_ = false;
};

// Appends one extra uniform to a parameter record; null when it has no room.
fx_effect_uniform_value* appendEffectUniform(fx_animation_parameters& parameters, const char* name, uint32_t type,
                                             uint32_t count);

// The registry of the running compositor, or null while there is none.
EffectRegistry* effectRegistry();

} // namespace halvoren
