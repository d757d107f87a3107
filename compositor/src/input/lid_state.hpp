#pragma once
// Any number of lid switches folded into one lid state, each change of it
// reported once.

#include <cstdint>
#include <optional>
#include <vector>

namespace halvoren {

enum class LidState : uint8_t { Open = 0, Closed = 1 };

class LidStateCoordinator {
public:
    uint64_t addSource(LidState state);
    void updateSource(uint64_t id, LidState state);
    void removeSource(uint64_t id);
    // Closed while any source is closed; nothing without sources.
    std::optional<LidState> aggregate() const;
    // The aggregate when it differs from the state reported last; nothing
    // before the coordinator is enabled.
    std::optional<LidState> takeTransition();

    struct Source {
        uint64_t id = 0;
        LidState state = LidState::Open;
    };
    uint64_t nextId = 1;
    std::vector<Source> sources;
    std::optional<LidState> lastReported;
    bool enabled = false;
};

} // namespace halvoren
