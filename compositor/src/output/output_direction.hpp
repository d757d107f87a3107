#pragma once
// Which output lies in a direction from another, and the spatial order in
// which "next output" steps: pure geometry over boxes in layout coordinates.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace halvoren {

struct OutputBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

enum class OutputDirection : uint8_t { Left = 0, Right = 1, Up = 2, Down = 3 };

// The box whose centre lies in the direction's 90-degree cone from the
// current box's centre and that is nearest to the point (pointX, pointY);
// the lowest index wins a tie.
std::optional<size_t> adjacentOutputIndex(std::span<const OutputBox> boxes, size_t current, OutputDirection direction,
                                          double pointX, double pointY);

// Steps `step` places from `current` through the boxes ordered by centre x,
// then centre y, then index, wrapping around.
std::optional<size_t> cyclicOutputIndex(std::span<const OutputBox> boxes, size_t current, int32_t step);

} // namespace halvoren
