// An output's screen and cursor effects on its scene output, their uniforms and the pacing of effect frames.

#include "effects/output_effects.hpp"

#include <ctime>

#include "server/scene.hpp"

#include "render/fx_renderer/fx_effect_shader.h"
#include "scene/capture_exclusion.h"
#include "scene/fx_effects.h"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "config/config_store.hpp"
#include "effects/effect_host.hpp"
#include "effects/effect_registry.hpp"

namespace halvoren {
namespace {

// Installs the screen and cursor programs on one output and decides which of its frames advance
// their uniforms. beginFrame chooses whether a frame is an effect frame and takes fresh time and
// audio, afterTick reapplies the programs with them, and endFrame arms a timer for the next one.
// The timer only sets effectFrameRequested and asks for a frame, so the loop closes in the next
// beginFrame. effectTime is also read by the windows on this output, which keeps their programs in
// step with the screen effect.
uint64_t monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

// The spacing of effect frames at `fps`: ceil(1000 / fps) milliseconds.
uint64_t effectInterval(int fps) { return static_cast<uint64_t>((fps + 999) / fps); }

} // namespace

OutputEffects::OutputEffects(EffectHost& host, wlr_output* output, wlr_scene_output* sceneOutput, const bool& inFrame)
    : host_(host), output_(output), sceneOutput_(sceneOutput), inFrame_(inFrame) {}

// The timer holds this object as its callback data and the registry holds it as instance key and
// output, so both must let go of it here.
OutputEffects::~OutputEffects() {
    if (effectFrameTimer_) wl_event_source_remove(effectFrameTimer_);
    effectFrameTimer_ = nullptr;
    if (EffectRegistry* registry = effectRegistry()) registry->removeOutput(this);
}

// A program that reads the time always moves. One that only follows the pointer moves while the
// scene reports cursor motion, so a resting pointer asks for no frames.
bool OutputEffects::programMoves(const fx_effect_shader* program) const {
    if (fx_effect_shader_reads(program, "brivel_time")) return true;
    const bool followsPointer = fx_effect_shader_reads(program, "brivel_pointer_history") ||
                                fx_effect_shader_reads(program, "brivel_pointer_path");
    return followsPointer && sceneOutput_ && wlr_scene_output_cursor_motion_active(sceneOutput_);
}

void OutputEffects::applyOutputEffects() {
    EffectRegistry* registry = effectRegistry();
    if (!registry || !sceneOutput_) return;
    // Leaves early when there is nothing to install or take off. A registered instance is enough
    // to go on, so an effect whose preset has gone is still removed below.
    if (config().effects.presets.empty() && registry->instances().empty() && !registry->hasNonAnimationProgram() &&
        registry->requirementCounts()[0] == 0)
        return;
    wlr_scene_output_set_effect_capture_policy(sceneOutput_, config().effects.in_capture ? 1 : 0);

    const std::string_view screenName = screenEffect.effectiveName();
    const std::string_view cursorName = host_.cursorEffectSlot().effectiveName();
    // The scene effect and the registry instance go together. The screen effect is keyed by this
    // object and the cursor effect by cursorEffectKey_, so both can be registered at once.
    auto removeScreen = [&] {
        wlr_scene_output_set_screen_effect(sceneOutput_, nullptr, nullptr);
        registry->removeInstance(this);
    };
    auto removeCursor = [&] {
        wlr_scene_output_set_cursor_effect(sceneOutput_, nullptr, nullptr, 0);
        registry->removeInstance(&cursorEffectKey_);
    };
    wlr_scene_output_set_effect_time(sceneOutput_, host_.animationClockMsec());
    // Worked out anew on each call. Suspension returns with it false, which stops afterTick from
    // applying again.
    effectsAnimated = false;
    if (registry->suspended()) {
        removeScreen();
        removeCursor();
        return;
    }

    fx_effect_shader* screenProgram = registry->preset(screenName, EffectKind::Screen);
    const EffectPreset* screenPreset = screenProgram ? registry->presetConfig(screenName) : nullptr;
    fx_effect_shader* cursorProgram = registry->preset(cursorName, EffectKind::Cursor);
    const EffectPreset* cursorPreset = cursorProgram ? registry->presetConfig(cursorName) : nullptr;

    // Both the compiled program and its preset are needed; with either missing, the effect is
    // taken off.
    if (screenProgram && screenPreset) {
        fx_animation_parameters parameters{};
        EffectRegistry::fillTimeUniforms(parameters, effectTime, screenPreset, screenProgram);
        const bool visible = output_->enabled;
        const bool readsTime = programMoves(screenProgram);
        // A disabled output keeps its effect installed but does not count as animated.
        effectsAnimated = effectsAnimated || (visible && readsTime);
        registry->updateInstance(this, {this, visible, readsTime, true});
        wlr_scene_output_set_screen_effect(sceneOutput_, screenProgram, &parameters);
    } else {
        removeScreen();
    }

    const std::optional<EffectPointer> pointer = host_.effectPointer();
    if (pointer && cursorProgram && cursorPreset) {
        wlr_output* under = host_.effectOutputAt(pointer->x, pointer->y);
        fx_animation_parameters parameters{};
        EffectRegistry::fillTimeUniforms(parameters, effectTime, cursorPreset, cursorProgram);
        wlr_scene_output_set_cursor_effect(sceneOutput_, cursorProgram, &parameters, cursorPreset->radius);
        wlr_scene_output_set_effect_time(sceneOutput_, host_.animationClockMsec());
        wlr_scene_output_set_effect_pointer(sceneOutput_, pointer->shown, pointer->x, pointer->y);
        // The cursor effect is installed here even while the pointer is over another output, but
        // only the output under a shown pointer counts it as visible and paces frames for it.
        const bool visible = under == output_ && output_->enabled && pointer->shown;
        const bool readsTime = programMoves(cursorProgram);
        effectsAnimated = effectsAnimated || (visible && readsTime);
        registry->updateInstance(&cursorEffectKey_, {this, visible, readsTime, true});
    } else {
        removeCursor();
    }
}

// Reads the slots rather than the scene, and names only effects with a program, such as "screen
// effect 'a' and cursor effect 'b'".
std::string OutputEffects::describeOutputEffects() const {
    const EffectRegistry* registry = effectRegistry();
    std::string text;
    auto add = [&](std::string_view kind, std::string_view name, EffectKind effectKind) {
        if (name.empty() || !registry || !registry->preset(name, effectKind)) return;
        if (!text.empty()) text += " and ";
        text += std::string(kind) + " effect '" + std::string(name) + "'";
    };
    add("screen", screenEffect.effectiveName(), EffectKind::Screen);
    add("cursor", host_.cursorEffectSlot().effectiveName(), EffectKind::Cursor);
    return text.empty() ? "screen and cursor effects" : text;
}

size_t OutputEffects::effectEligible() const {
    const EffectRegistry* registry = effectRegistry();
    if (!registry || registry->suspended()) return 0;
    return registry->liveInstances(this);
}

// effectAudio holds the bands last handed to the scene, so a difference from the registry's bands
// means newer ones are waiting.
bool OutputEffects::audioPending() const {
    const EffectRegistry* registry = effectRegistry();
    if (!registry || !sceneOutput_) return false;
    const EffectAudio& audio = registry->audio();
    bool differs = false;
    for (size_t i = 0; i < audio.size(); ++i)
        if (!(effectAudio[i] == audio[i])) differs = true;
    return differs && wlr_scene_output_audio_active(sceneOutput_);
}

void OutputEffects::scheduleFrame() {
    if (output_) wlr_output_schedule_frame(output_);
}

void OutputEffects::scheduleEffectFrame() {
    // Dropped, not postponed: inside the frame handler, endFrame does the pacing.
    if (inFrame_) return;
    effectFrameRequested = true;
    scheduleFrame();
}

void OutputEffects::armEffectFrame(uint64_t nowMs) {
    const int fps = config().effects.max_fps;
    // Without a rate limit the next frame is requested at once. The flag is set directly because
    // scheduleEffectFrame ignores calls while inFrame_ is set.
    if (fps <= 0) {
        disarmEffectFrame();
        effectFrameRequested = true;
        scheduleFrame();
        return;
    }
    const uint64_t interval = effectInterval(fps);
    // A clock value at or before the last effect frame counts as no time passed, as the unsigned
    // subtraction would wrap.
    const uint64_t elapsed = lastEffectFrameMs >= nowMs ? 0 : nowMs - lastEffectFrameMs;
    // At 60 fps the interval is 17 ms, so 5 ms after the last effect frame the delay is 12. An
    // overdue frame gets 1, because a delay of 0 would disarm the timer.
    const uint64_t delay = elapsed < interval ? interval - elapsed : 1;
    // A running timer keeps its deadline, so repeated calls cannot push the frame back.
    if (effectTimerArmed) return;
    if (!effectFrameTimer_)
        effectFrameTimer_ = wl_event_loop_add_timer(host_.effectEventLoop(), onEffectFrameTimer, this);
    if (!effectFrameTimer_) return;
    wl_event_source_timer_update(effectFrameTimer_, static_cast<int>(delay));
    effectTimerArmed = true;
}

void OutputEffects::disarmEffectFrame() {
    if (!effectTimerArmed) return;
    // A delay of 0 stops the timer but keeps the source for the next arming.
    if (effectFrameTimer_) wl_event_source_timer_update(effectFrameTimer_, 0);
    effectTimerArmed = false;
}

int OutputEffects::onEffectFrameTimer(void* data) {
    auto* self = static_cast<OutputEffects*>(data);
    self->effectFrameRequested = true;
    // The timer fires once per arming, so the flag must drop before armEffectFrame can start it
    // again.
    self->effectTimerArmed = false;
    self->scheduleFrame();
    return 0;
}

void OutputEffects::scheduleAudioFrame() {
    if (!sceneOutput_) return;
    if (host_.effectsLocked() || !host_.effectFramesAllowed()) {
        // Silences the bands while effects may not run, so that the last levels do not stay frozen
        // in the scene.
        effectAudio.fill(0.0f);
        wlr_scene_output_set_effect_audio(sceneOutput_, effectAudio.data());
        return;
    }
    if (wlr_scene_output_audio_active(sceneOutput_)) armEffectFrame(monotonicMs());
}

void OutputEffects::beginFrame(uint64_t nowMs) {
    refreshUniforms_ = false;
    EffectRegistry* registry = effectRegistry();
    if (!registry || !sceneOutput_) return;
    bool effectFrame = effectFrameRequested;
    // A frame drawn for another reason can serve as an effect frame when one is due.
    if (!effectFrame && !host_.effectsLocked() && (effectEligible() != 0 || audioPending())) {
        const int fps = config().effects.max_fps;
        if (fps <= 0) {
            effectFrame = true;
        } else {
            const uint64_t interval = effectInterval(fps);
            const uint64_t elapsed = lastEffectFrameMs >= nowMs ? 0 : nowMs - lastEffectFrameMs;
            // One millisecond short counts as due. At 60 fps the interval is 17, so frames 16 ms
            // apart all qualify instead of every second one. The subtraction cannot wrap, as it is
            // reached only when elapsed is below interval.
            effectFrame = elapsed >= interval || interval - elapsed == 1;
        }
    }
    effectFrameRequested = false;
    if (effectFrame) {
        lastEffectFrameMs = nowMs;
        // This frame does the timer's work; left armed, it would request an extra one.
        disarmEffectFrame();
        effectTime = registry->clockSeconds();
        effectAudio = registry->audio();
        wlr_scene_output_set_effect_audio(sceneOutput_, effectAudio.data());
        refreshUniforms_ = true;
    } else if (effectEligible() == 0 && (registry->hasNonAnimationProgram() || registry->requirementCounts()[0] != 0 ||
                                         !registry->instances().empty())) {
        // With no live instance the time still follows the clock, but lastEffectFrameMs and the
        // audio stay as they are, since this is not an effect frame.
        effectTime = registry->clockSeconds();
        refreshUniforms_ = true;
    }
}

void OutputEffects::afterTick() {
    if (refreshUniforms_ && effectsAnimated) applyOutputEffects();
}

void OutputEffects::endFrame(uint64_t nowMs, bool failed) {
    if (failed) {
        // After a failed frame no effect frame is timed; the next successful one arms the timer
        // again.
        disarmEffectFrame();
        return;
    }
    const bool keepEffectFrames = !host_.effectsLocked() && effectEligible() != 0;
    if (keepEffectFrames || audioPending())
        armEffectFrame(nowMs);
    else
        disarmEffectFrame();
}

} // namespace halvoren
