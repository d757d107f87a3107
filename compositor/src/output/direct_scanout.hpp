#pragma once
// Whether an output's committed frames were handed to the display unchanged
// (direct scan-out), why not, and which window was shown.

#include <cstdint>
#include <string>
#include <string_view>

namespace halvoren {

struct DirectScanoutState {
    bool active = false;
    std::string reason = "no_candidate"; // empty when active
    std::string identifier;              // foreign-toplevel identifier of the window shown
    std::string appId;
    std::string title;

    bool operator==(const DirectScanoutState&) const = default;
};

// The word of a scene direct scan-out status; "" for scanned out.
std::string_view directScanoutReason(int32_t status);

struct DirectScanoutTracker {
    DirectScanoutState current;
    DirectScanoutState reported;
    DirectScanoutState previous;
    uint64_t commits = 0;
    uint64_t scanoutCommits = 0;
    uint32_t commitSeq = 0;

    // Counts one committed buffer; true when `state` differs from the
    // current one (which it then becomes).
    bool record(const DirectScanoutState& state, uint32_t seq);
};

} // namespace halvoren
