#include <gtest/gtest.h>

#include "app/text_width.hpp"

using namespace halvoren;

TEST(DisplayColumns, Table) {
    struct Case {
        const char* text;
        size_t columns;
    } const cases[] = {
        {"", 0},
        {"abc", 3},
        {"subscribe <event>[,<event>\u2026]", 28},
        {"e\u0301", 1},      // combining acute accent
        {"\u6f22\u5b57", 4}, // two wide characters
        {"\xff\xfe", 2},     // invalid bytes count one each
        {"\xe2\x80", 2},     // truncated sequence
    };
    for (const auto& c : cases) EXPECT_EQ(displayColumns(c.text), c.columns) << c.text;
}
