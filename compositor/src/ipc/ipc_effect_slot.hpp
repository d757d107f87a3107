#pragma once
// The control channel's picture of one effect slot, shared by the effects
// query and the window entries.

#include <nlohmann/json_fwd.hpp>

namespace halvoren {

struct EffectSlot;

// {"name", "pool", "source", "suppressed"} and, for a border slot, the
// "overlay" of the preset it resolved to ("" when none).
nlohmann::json effectSlotJson(const EffectSlot& slot, bool border);

} // namespace halvoren
