// Lid switches folded into one lid state, each change reported once.

#include "input/lid_state.hpp"

#include <algorithm>

namespace halvoren {

// Ids count up and are not given out again after a removal, so an old id can't change a later
// source.
uint64_t LidStateCoordinator::addSource(LidState state) {
    const uint64_t id = nextId++;
    sources.push_back({id, state});
    return id;
}

// An id already removed is ignored.
void LidStateCoordinator::updateSource(uint64_t id, LidState state) {
    auto it = std::ranges::find(sources, id, &Source::id);
    if (it != sources.end()) it->state = state;
}

void LidStateCoordinator::removeSource(uint64_t id) {
    std::erase_if(sources, [id](const Source& s) { return s.id == id; });
}

std::optional<LidState> LidStateCoordinator::aggregate() const {
    if (sources.empty()) return std::nullopt;
    const bool closed = std::ranges::any_of(sources, [](const Source& s) { return s.state == LidState::Closed; });
    return closed ? LidState::Closed : LidState::Open;
}

std::optional<LidState> LidStateCoordinator::takeTransition() {
    if (!enabled) return std::nullopt;
    const std::optional<LidState> state = aggregate();
    // lastReported starts empty, so the first state is reported even when it is Open. After
    // Closed, a second lid closing reports nothing. Losing all sources keeps the last report, so a
    // new source in the same state stays silent too.
    if (!state || lastReported == state) return std::nullopt;
    lastReported = state;
    return state;
}

} // namespace halvoren
