#pragma once
// The effect presets and pools of the configuration and the default effect
// of each target.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// EffectKind, which bindings name too.
#include "keybinds/neighbour_enums.hpp"

namespace halvoren {

enum class EffectSelectionPolicy : uint8_t { UnusedFirst = 0, RoundRobin = 1, Random = 2 };

struct EffectLight {
    int spread = 80;
    float intensity = 1.0f;
    float threshold = 0.5f;
    bool operator==(const EffectLight&) const = default;
};

struct EffectPreset {
    std::string name;
    EffectKind kind = EffectKind::Animation;
    std::string source; // the shader text; empty when none was accepted
    std::filesystem::path shaderPath;
    bool palette = false;
    int padding = 0;
    float speed = 1.0f;
    bool animated = true;
    std::string overlay;
    std::optional<EffectLight> light;
    int radius = 0;
    bool operator==(const EffectPreset&) const = default;
};

struct EffectPool {
    std::string name;
    EffectKind kind = EffectKind::Window;
    std::vector<std::string> members;
    EffectSelectionPolicy selection = EffectSelectionPolicy::UnusedFirst;
    bool operator==(const EffectPool&) const = default;
};

struct Effects {
    std::vector<EffectPreset> presets;
    std::vector<EffectPool> pools;
    std::string border;
    std::string window;
    std::string screen;
    std::string screen_cast;
    std::string cursor;
    int max_fps = 0;
    bool in_capture = false;
    bool border_unfocused = false;
    bool operator==(const Effects&) const = default;
};

} // namespace halvoren
