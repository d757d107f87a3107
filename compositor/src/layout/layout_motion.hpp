#pragma once
// Pure helpers of the layout motion: the box to present at a point of a
// window's move from one tile to another, and whether two moving windows
// can cross each other's path.

#include <span>
#include <vector>

extern "C" {
#include <wlr/util/box.h>
}

namespace halvoren {

// The two boxes of one window's motion, in layout coordinates.
struct MotionBox {
    wlr_box from{};
    wlr_box to{};
};

// Interpolates the four edges, so boxes sharing an edge at both ends share
// it all the way. t may lie outside 0..1 (a spring overshoots).
wlr_box interpolateBox(const wlr_box& from, const wlr_box& to, double t);
// The position follows one progress and the size another.
wlr_box interpolateBox(const wlr_box& from, const wlr_box& to, double position, double size);
// The two windows stay apart along one axis, in the same order, at both ends.
bool keepsSeparation(const MotionBox& m, const MotionBox& n);
// One window's motion, keyed by the window, to compare two motions.
struct KeyedMotion {
    const void* key = nullptr;
    MotionBox box;
};

// The speed, in progress per second, that keeps the momentum of a motion
// interrupted at progress velocity `velocity`: its pixel velocity along
// each window's old displacement, projected on the new displacements, over
// the windows in both (x and y, or width and height for `sizeAxis`); 0
// when none moves.
double carriedProgressSpeed(std::span<const KeyedMotion> old, std::span<const KeyedMotion> next, double velocity,
                            bool sizeAxis);

// Which moving windows must be raised so that of every two whose paths
// cross one passes above the other: the focused one (index `focused`, -1 for
// none) when it is of the two, else the one whose centre travels farther,
// the later one on a tie.
std::vector<bool> crossingRaiseMarks(std::span<const MotionBox> entries, int focused);

} // namespace halvoren
