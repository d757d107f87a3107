#pragma once
// What the screencast shares: an output, a window, whatever has the focus,
// or nothing; and the record the control channel reports of it.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace halvoren {

enum class ScreenCastCommandKind : uint8_t {
    Clear = 0,
    SetOutput = 1,
    SetWindow = 2,
    FollowWindow = 3,
    FollowOutput = 4,
    FollowStop = 5,
};

// The name is the output's connector name for SetOutput and the window's
// capture identifier for SetWindow, else empty. The serial rises by one with
// every change of the target.
struct ScreenCastTarget {
    ScreenCastCommandKind kind = ScreenCastCommandKind::Clear;
    std::string name;
    uint64_t serial = 0;
};

// The payload of the "screencast" event.
nlohmann::json screenCastEventData(const ScreenCastTarget& target);

} // namespace halvoren
