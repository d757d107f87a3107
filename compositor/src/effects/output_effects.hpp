#pragma once
// The effects of one output: its screen-effect slot, the screen and cursor
// effects installed on its scene output with their uniforms, and the pacing
// of the effect frames that keep animated effects (and audio) moving.

#include <array>
#include <cstdint>
#include <string>

#include "effects/effect_slot.hpp"

struct fx_effect_shader;
struct wl_event_source;
struct wlr_output;
struct wlr_scene_output;

namespace halvoren {

class EffectHost;
class EffectRegistry;

class OutputEffects {
public:
    // `inFrame` is the output's flag that its frame handler runs.
    OutputEffects(EffectHost& host, wlr_output* output, wlr_scene_output* sceneOutput, const bool& inFrame);
    ~OutputEffects();
    OutputEffects(const OutputEffects&) = delete;
    OutputEffects& operator=(const OutputEffects&) = delete;

    wlr_output* wlrOutput() const { return output_; }
    wlr_scene_output* sceneOutput() const { return sceneOutput_; }

    // Installs or removes the screen and cursor effects.
    void applyOutputEffects();
    // The screen and cursor effects installed, for a log line
    // ("screen effect 'invert'").
    std::string describeOutputEffects() const;

    // The live effect instances on this output; 0 while effects are suspended.
    size_t effectEligible() const;
    // New audio bands wait to be handed to an effect that reads audio.
    bool audioPending() const;
    // Makes the next frame an effect frame (not from inside the frame handler).
    void scheduleEffectFrame();
    void armEffectFrame(uint64_t nowMs);
    void disarmEffectFrame();
    void scheduleAudioFrame();
    void scheduleFrame();

    // The frame handler's effect steps: the effect-frame decision before the
    // animations tick, the output effects refreshed after it, and the pacing
    // of the next effect frame once the frame is done.
    void beginFrame(uint64_t nowMs);
    void afterTick();
    void endFrame(uint64_t nowMs, bool failed);

    EffectSlot screenEffect;
    uint64_t lastEffectFrameMs = 0;
    bool effectFrameRequested = false;
    bool effectTimerArmed = false;
    std::array<float, 65> effectAudio{};
    float effectTime = 0;
    bool effectsAnimated = false;

private:
    static int onEffectFrameTimer(void* data);
    bool programMoves(const fx_effect_shader* program) const;

    EffectHost& host_;
    wlr_output* output_;
    wlr_scene_output* sceneOutput_;
    const bool& inFrame_;
    wl_event_source* effectFrameTimer_ = nullptr;
    bool refreshUniforms_ = false;
    // Its address keys this output's cursor-effect instance.
    uint8_t cursorEffectKey_ = 0;
};

} // namespace halvoren
