// When each chord with a cooldown last ran, and whether it may run again.

#include "keybinds/cooldown_records.hpp"

namespace halvoren {
namespace {

// Keeps one record per chord and finds it by a linear search over submap, modifiers and trigger;
// action and argument play no part. Asking and recording are one step in allows(), so a caller
// should ask once per attempt to run.
bool sameChord(const CooldownRecord& r, const Keybind& b) {
    return r.submap == b.submap && r.modifiers == b.modifiers && r.usesMod == b.usesMod &&
           r.modifierOnly == b.modifierOnly && r.keysym == b.keysym && r.wheel == static_cast<uint32_t>(b.wheel) &&
           r.button == b.button;
}

} // namespace

bool CooldownRecords::allows(const Keybind& binding, std::chrono::steady_clock::time_point now) {
    if (binding.cooldownMs <= 0) return true;
    for (auto& record : records_) {
        if (!sameChord(record, binding)) continue;
        // Whole milliseconds, truncated toward zero.
        auto elapsedMs = std::chrono::duration_cast<std::chrono::nanoseconds>(now - record.lastFired).count() / 1000000;
        // With a cooldown of 500, an elapsed 499.9 ms counts as 499 and is refused, while 500
        // passes.
        if (elapsedMs < binding.cooldownMs) return false;
        record.lastFired = now;
        return true;
    }
    // A chord without a record passes at once.
    records_.push_back(CooldownRecord{binding.submap, binding.modifiers, binding.usesMod, binding.modifierOnly,
                                      binding.keysym, static_cast<uint32_t>(binding.wheel), binding.button, now});
    return true;
}

} // namespace halvoren
