// From effect selectors to preset names: pool policies, hold counts, slot actions and reload clean-up.

#include "effects/effect_selection.hpp"

#include <algorithm>

#include "config/effect_references.hpp"
#include "effects/effect_names.hpp"

namespace halvoren {
namespace {

bool isMember(const EffectPool& pool, std::string_view name) {
    return std::find(pool.members.begin(), pool.members.end(), name) != pool.members.end();
}

// Puts the slot on a member of a pool and remembers the pick.
void assign(EffectSlot& slot, const EffectPool& pool, std::string name) {
    slot.resolvedPool = pool.name;
    slot.resolvedName = std::move(name);
    if (!slot.resolvedName.empty()) slot.poolPicks[pool.name] = slot.resolvedName;
}

uint64_t systemSeed() {
    std::random_device device;
    return device();
}

} // namespace

std::string_view effectSelectorSourceName(EffectSelectorSource source) {
    switch (source) {
    case EffectSelectorSource::Rule: return "rule";
    case EffectSelectorSource::Runtime: return "runtime";
    default: return "default";
    }
}

EffectHoldCounts effectPoolHoldCounts(const EffectPool& pool, std::span<const EffectSlot* const> slots,
                                      const EffectSlot* exclude) {
    EffectHoldCounts counts(pool.members.size(), 0);
    for (const EffectSlot* slot : slots) {
        if (!slot || slot == exclude || slot->suppressed || slot->resolvedPool != pool.name) continue;
        auto member = std::find(pool.members.begin(), pool.members.end(), slot->resolvedName);
        if (member != pool.members.end()) ++counts[static_cast<size_t>(member - pool.members.begin())];
    }
    return counts;
}

EffectMemberPick pickEffectMember(std::span<const std::string> members, std::span<const uint64_t> holdCounts,
                                  EffectSelectionPolicy policy, std::string_view cursor, uint64_t randomIndex) {
    const size_t n = members.size();
    if (n == 0) return {{}, std::string(cursor)};
    switch (policy) {
    case EffectSelectionPolicy::RoundRobin: {
        auto at = std::find(members.begin(), members.end(), cursor);
        const size_t next = at == members.end() ? 0 : (static_cast<size_t>(at - members.begin()) + 1) % n;
        return {members[next], members[next]};
    }
    case EffectSelectionPolicy::Random: return {members[randomIndex % n], std::string(cursor)};
    case EffectSelectionPolicy::UnusedFirst: {
        size_t best = 0;
        auto held = [&](size_t i) { return i < holdCounts.size() ? holdCounts[i] : 0; };
        for (size_t i = 1; i < n; ++i)
            if (held(i) < held(best)) best = i;
        return {members[best], std::string(cursor)};
    }
    }
    return {members[0], std::string(cursor)};
}

void configureSlotSelector(EffectSlot& slot, const std::optional<std::string>& ruleSelector,
                           std::string_view defaultSelector) {
    if (ruleSelector) {
        slot.configuredSelector = *ruleSelector;
        slot.configuredSource = EffectSelectorSource::Rule;
    } else {
        slot.configuredSelector = std::string(defaultSelector);
        slot.configuredSource = EffectSelectorSource::Default;
    }
}

EffectSelection::EffectSelection() : EffectSelection(systemSeed()) {}

EffectSelection::EffectSelection(uint64_t seed) : engine_(seed) {}

uint64_t EffectSelection::randomBelow(uint64_t n) {
    // Lemire's multiply-and-reject: unbiased without a division per draw.
    unsigned __int128 product = static_cast<unsigned __int128>(engine_()) * n;
    auto low = static_cast<uint64_t>(product);
    if (low < n) {
        const uint64_t threshold = (0 - n) % n;
        while (low < threshold) {
            product = static_cast<unsigned __int128>(engine_()) * n;
            low = static_cast<uint64_t>(product);
        }
    }
    return static_cast<uint64_t>(product >> 64);
}

std::string EffectSelection::pick(const EffectPool& pool, std::span<const uint64_t> holdCounts) {
    if (pool.members.empty()) return {};
    auto [at, inserted] = policies_.try_emplace(pool.name, PolicyState{pool.kind, pool.selection, {}});
    PolicyState& state = at->second;
    if (state.kind != pool.kind || state.policy != pool.selection) state = {pool.kind, pool.selection, {}};
    const uint64_t index = pool.selection == EffectSelectionPolicy::Random ? randomBelow(pool.members.size()) : 0;
    EffectMemberPick picked = pickEffectMember(pool.members, holdCounts, pool.selection, state.cursor, index);
    state.cursor = std::move(picked.cursor);
    return std::move(picked.member);
}

bool EffectSelection::resolve(EffectSlot& slot, const Effects& effects, EffectKind kind,
                              std::span<const uint64_t> holdCounts, bool enabled) {
    if (!enabled) return false;
    const EffectSlot before = slot;
    const std::string selector(slot.selector());
    const EffectPool* pool = findEffectPool(effects, selector);
    if (pool && pool->kind == kind) {
        if (slot.resolvedPool == pool->name && isMember(*pool, slot.resolvedName)) {
            slot.poolPicks[pool->name] = slot.resolvedName;
        } else if (auto remembered = slot.poolPicks.find(pool->name);
                   remembered != slot.poolPicks.end() && isMember(*pool, remembered->second)) {
            assign(slot, *pool, remembered->second);
        } else if (isMember(*pool, slot.resolvedName)) {
            assign(slot, *pool, slot.resolvedName);
        } else {
            assign(slot, *pool, pick(*pool, holdCounts));
        }
    } else {
        slot.resolvedPool.clear();
        const EffectPreset* preset = findEffectPreset(effects, selector);
        slot.resolvedName = preset && preset->kind == kind ? preset->name : std::string();
    }
    return slot != before;
}

EffectActionResult EffectSelection::apply(EffectSlot& slot, const Effects& effects, EffectKind kind,
                                          EffectSlotAction action, std::string_view name,
                                          std::span<const uint64_t> holdCounts) {
    const EffectPool* pool = nullptr;
    std::string cycled;
    switch (action) {
    case EffectSlotAction::Set:
        if (name.empty()) return {"effect name is required", false};
        if (auto reason = effectReferenceError(effects, name, kind, true, EffectReferenceConstraint::Either))
            return {std::move(reason), false};
        pool = findEffectPool(effects, name);
        break;
    case EffectSlotAction::Cycle:
        cycled = name.empty() ? slot.resolvedPool : std::string(name);
        if (cycled.empty()) return {"no pool to cycle", false};
        if (auto reason = effectReferenceError(effects, cycled, kind, false, EffectReferenceConstraint::Pool))
            return {std::move(reason), false};
        pool = findEffectPool(effects, cycled);
        if (!pool || pool->members.empty()) return {"pool is empty", false};
        break;
    case EffectSlotAction::Toggle:
    case EffectSlotAction::Reset:
        if (!name.empty()) return {"unexpected effect argument", false};
        break;
    }

    const EffectSlot before = slot;
    switch (action) {
    case EffectSlotAction::Set:
        if (name == "off") {
            slot.suppressed = true;
            break;
        }
        slot.runtimeSelector = std::string(name);
        slot.suppressed = false;
        if (pool) {
            assign(slot, *pool, pick(*pool, holdCounts));
        } else {
            slot.resolvedName = std::string(name);
            slot.resolvedPool.clear();
        }
        break;
    case EffectSlotAction::Cycle: {
        auto at = std::find(pool->members.begin(), pool->members.end(), slot.resolvedName);
        std::string next =
            at != pool->members.end()
                ? pool->members[(static_cast<size_t>(at - pool->members.begin()) + 1) % pool->members.size()]
                : pick(*pool, holdCounts);
        slot.runtimeSelector = pool->name;
        slot.suppressed = false;
        assign(slot, *pool, std::move(next));
        break;
    }
    case EffectSlotAction::Toggle:
        if (slot.suppressed)
            slot.suppressed = false;
        else if (!slot.resolvedName.empty())
            slot.suppressed = true;
        break;
    case EffectSlotAction::Reset:
        slot.runtimeSelector.reset();
        slot.suppressed = false;
        slot.poolPicks.clear();
        slot.resolvedName.clear();
        slot.resolvedPool.clear();
        resolve(slot, effects, kind, holdCounts, true);
        break;
    }
    return {std::nullopt, slot != before};
}

std::optional<std::string> EffectSelection::prune(EffectSlot& slot, const Effects& effects, EffectKind kind) const {
    std::erase_if(slot.poolPicks, [&](const auto& entry) {
        const EffectPool* pool = findEffectPool(effects, entry.first);
        return !pool || pool->kind != kind || !isMember(*pool, entry.second);
    });
    if (!slot.runtimeSelector) return std::nullopt;
    if (!effectReferenceError(effects, *slot.runtimeSelector, kind, false, EffectReferenceConstraint::Either))
        return std::nullopt;
    std::optional<std::string> dropped = std::move(slot.runtimeSelector);
    slot.runtimeSelector.reset();
    return dropped;
}

void EffectSelection::reconcile(const Effects& effects) {
    std::erase_if(policies_, [&](const auto& entry) {
        const EffectPool* pool = findEffectPool(effects, entry.first);
        const PolicyState& state = entry.second;
        return !pool || pool->kind != state.kind || pool->selection != state.policy ||
               (!state.cursor.empty() && !isMember(*pool, state.cursor));
    });
}

} // namespace halvoren
