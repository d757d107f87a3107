#pragma once
// When each chord with a cooldown last ran: one record per chord key, kept
// in the order in which the chords first ran.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "keybinds/keybind.hpp"

namespace halvoren {

struct CooldownRecord {
    std::string submap;
    uint32_t modifiers = 0;
    bool usesMod = false;
    bool modifierOnly = false;
    uint32_t keysym = 0;
    uint32_t wheel = 0; // a WheelDirection
    uint32_t button = 0;
    std::chrono::steady_clock::time_point lastFired;
};

class CooldownRecords {
public:
    // Whether the binding may run at `now`, recording the run when it may.
    // Bindings without a cooldown always may and leave no record. A refused
    // attempt does not restart the cooldown.
    bool allows(const Keybind& binding, std::chrono::steady_clock::time_point now);
    // Forgets every record (the bindings were replaced).
    void clear() { records_.clear(); }
    const std::vector<CooldownRecord>& records() const { return records_; }

private:
    std::vector<CooldownRecord> records_;
};

} // namespace halvoren
