/*
 * Gives wlr_box field-by-field equality and readable printing, so gtest's EXPECT_EQ can compare
 * boxes and show both on a mismatch.
 */
#pragma once

#include <gtest/gtest.h>

#include <ostream>

extern "C" {
#include <wlr/util/box.h>
}

inline bool operator==(const wlr_box& a, const wlr_box& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

inline std::ostream& operator<<(std::ostream& out, const wlr_box& b) {
    return out << "(" << b.x << ", " << b.y << ", " << b.width << " x " << b.height << ")";
}
