#pragma once
// Turning effect selectors into preset names: the pool policies with their
// shared state and random source, the hold counts that tell how many other
// slots show each member, the resolution of a slot, the four slot actions
// and the clean-up after a reload.

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/effects_config.hpp"
#include "effects/effect_slot.hpp"

namespace halvoren {

// One count per member of a pool: how many other unsuppressed slots show it.
// A member without an entry counts as held 0 times.
using EffectHoldCounts = std::vector<uint64_t>;

struct EffectMemberPick {
    std::string member; // empty for a pool without members
    std::string cursor; // the round-robin cursor to store back
};

struct EffectActionResult {
    std::optional<std::string> error; // the refusal; the slot is unchanged then
    bool changed = false;
};

// Hold counts of `pool` over `slots` (null entries allowed), leaving out `exclude`.
EffectHoldCounts effectPoolHoldCounts(const EffectPool& pool, std::span<const EffectSlot* const> slots,
                                      const EffectSlot* exclude);

EffectMemberPick pickEffectMember(std::span<const std::string> members, std::span<const uint64_t> holdCounts,
                                  EffectSelectionPolicy policy, std::string_view cursor, uint64_t randomIndex);

// The configured selector of a slot from a rule's effect key: the key when a
// matching rule sets it (source rule), else the [effects] default of the
// slot's kind (source default). The window-rule pass calls this for the
// border and window slots before resolving them.
void configureSlotSelector(EffectSlot& slot, const std::optional<std::string>& ruleSelector,
                           std::string_view defaultSelector);

class EffectSelection {
public:
    // Seeded from the system's random source, so picks differ between runs.
    EffectSelection();
    explicit EffectSelection(uint64_t seed);

    struct PolicyState {
        EffectKind kind = EffectKind::Animation;
        EffectSelectionPolicy policy = EffectSelectionPolicy::UnusedFirst;
        std::string cursor;
    };

    // A member of `pool` by its policy; updates the pool's policy state.
    std::string pick(const EffectPool& pool, std::span<const uint64_t> holdCounts);
    // Re-resolves a slot after its selector changed; true when the slot changed.
    // With `enabled` false (an unmapped window) the slot is left alone.
    bool resolve(EffectSlot& slot, const Effects& effects, EffectKind kind, std::span<const uint64_t> holdCounts,
                 bool enabled);
    EffectActionResult apply(EffectSlot& slot, const Effects& effects, EffectKind kind, EffectSlotAction action,
                             std::string_view name, std::span<const uint64_t> holdCounts);
    // Drops remembered picks that no longer fit and an invalid runtime
    // selector, whose text it returns.
    std::optional<std::string> prune(EffectSlot& slot, const Effects& effects, EffectKind kind) const;
    // Drops policy state that no longer fits the configuration.
    void reconcile(const Effects& effects);

    const std::map<std::string, PolicyState, std::less<>>& policies() const { return policies_; }

private:
    uint64_t randomBelow(uint64_t n);

    std::map<std::string, PolicyState, std::less<>> policies_;
    std::mt19937_64 engine_;
};

} // namespace halvoren
