#pragma once
// The geometry of floating windows that needs no window: how much of a side
// must stay on the area to be grabbed, anchored positions, halves and
// quarters of an area, the cascade of stacking workspaces, and the record a
// window keeps of its floating box between states.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

extern "C" {
#include <wlr/util/box.h>
}

#include "keybinds/neighbour_enums.hpp"

namespace halvoren {

enum class WindowPositionAnchor : uint8_t;

struct FloatingPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const FloatingPoint&) const = default;
};

// Offsets from an anchor of the usable area.
struct FloatingAnchor {
    int32_t x = 0;
    int32_t y = 0;
    WindowPositionAnchor anchor = static_cast<WindowPositionAnchor>(8); // center
};

// A box with a valid flag, for the boxes a window comes back to.
struct RestoreBox {
    bool valid = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The pixels of a side of length `side` that must stay inside the area.
int32_t grabMargin(int32_t side);

// The origin moved so that a window of that size keeps its grab margins on
// the area; with a title bar, the bar stays on it too.
FloatingPoint grabbableOrigin(FloatingPoint p, int32_t width, int32_t height, const wlr_box& area, int32_t titleBar);

// Where a window of that size goes in the area: centred below the title bar
// without a position, else at the anchored offsets kept grabbable. A side
// that is not positive takes the area's. Empty for an empty area.
std::optional<FloatingPoint> anchoredFloatingPosition(const wlr_box& area,
                                                      const std::optional<FloatingAnchor>& position, int32_t width,
                                                      int32_t height, int32_t titleBar);

// One of the eight halves and quarters of an area, split at its middle with
// the gap between the parts; the right and bottom parts take the odd pixel.
wlr_box windowRegionBox(const wlr_box& area, WindowRegion region, int32_t gap);

// The region offered by a point near the edges of an output box: halves in
// the 16 px bands along the edges, quarters within 100 px of a corner; an
// edge in `blockedEdges` (wlr_edges bits) offers nothing.
std::optional<WindowRegion> dropZoneAt(const wlr_box& box, double x, double y, uint32_t blockedEdges);

// The cascade of a stacking workspace. Boxes are outer boxes (border and
// title bar included), `occupied` from the last window to the first.
struct CascadeInput {
    wlr_box area{};
    FloatingPoint candidate{}; // outer origin wanted first
    int32_t width = 0;         // outer size of the window placed
    int32_t height = 0;
    int32_t step = 32;
};
FloatingPoint cascadePosition(const CascadeInput& input, std::span<const wlr_box> occupied);

// What a floating window remembers of its box.
struct FloatingGeometry {
    RestoreBox restoreSize;
    struct {
        double fx = 0;
        double fy = 0;
        bool valid = false;
    } positionFraction;
    uint32_t sizeRequestSerial = 0;
    bool sizeRequestPending = false;
    RestoreBox requestedSize;

    void rememberPositionFraction(FloatingPoint p, const wlr_box& area);
    std::optional<FloatingPoint> restoredOrigin(const wlr_box& area) const;
    // (settled, had a request) for an acknowledged configure serial.
    std::pair<bool, bool> retireSizeRequestIfSettled(uint32_t ackedSerial);
    void dropSizeRequest() {
        sizeRequestPending = false;
        requestedSize.valid = false;
    }
};

// A box to come back to, carried to another area as a floating window's
// place is: its origin at the same fraction of the area, kept grabbable
// there, its size as it was. An invalid box, or one of two areas without
// width or height, stays as it is.
RestoreBox carriedRestoreBox(const RestoreBox& box, const wlr_box& from, const wlr_box& to, int32_t titleBar);

} // namespace halvoren
