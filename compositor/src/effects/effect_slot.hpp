#pragma once
// One place that can show a shader effect (a window's border or content, an
// output's screen, the cursor): the selector the configuration gives it, the
// one an action set at run time, and the preset it resolves to.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace halvoren {

// Where the selector a slot uses comes from.
enum class EffectSelectorSource : uint8_t { Default = 0, Rule = 1, Runtime = 2 };

// "default", "rule" or "runtime"; "default" for any other value.
std::string_view effectSelectorSourceName(EffectSelectorSource source);

struct EffectSlot {
    std::string configuredSelector;
    EffectSelectorSource configuredSource = EffectSelectorSource::Default;
    std::optional<std::string> runtimeSelector;
    std::string resolvedName;
    std::string resolvedPool;
    bool suppressed = false;
    // The member each pool last gave this slot, so that it comes back to it.
    std::map<std::string, std::string, std::less<>> poolPicks;

    EffectSelectorSource source() const { return runtimeSelector ? EffectSelectorSource::Runtime : configuredSource; }
    std::string_view selector() const { return runtimeSelector ? *runtimeSelector : configuredSelector; }
    // The preset every consumer draws with; empty while suppressed.
    std::string_view effectiveName() const { return suppressed ? std::string_view() : resolvedName; }

    bool operator==(const EffectSlot&) const = default;
};

} // namespace halvoren
