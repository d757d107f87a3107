#pragma once
// Double clicks the compositor reads itself (on its own title bars and frame
// edges): two presses within this time and distance.

#include <cstdint>

namespace halvoren {

class View;

inline constexpr uint32_t kDoubleClickMs = 300;
inline constexpr double kDoubleClickDistanceSquared = 64.0;

// A double click on a title bar or frame edge maximizes or restores the window
// as a client's own maximize request would.
void toggleMaximizeLikeClient(View& view);

} // namespace halvoren
