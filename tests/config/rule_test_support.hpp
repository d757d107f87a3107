#pragma once
// Records of the rule lists made in a test, as the readers would make them.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "config/rule_records.hpp"
#include "keybinds/action_string.hpp"
#include "keybinds/keybind.hpp"

namespace halvoren::test {

inline RegexPatterns patterns(std::vector<std::string> sources) {
    RegexPatterns result;
    std::string error;
    EXPECT_TRUE(result.assign(std::move(sources), error)) << error;
    return result;
}

inline OutputRule outputRule(std::string name) {
    OutputRule rule;
    rule.name = std::move(name);
    return rule;
}

// A binding that runs the action text; only the action part is filled.
inline Keybind actionBinding(std::string_view text) {
    Keybind binding;
    EXPECT_TRUE(parseAction(text, binding)) << text;
    return binding;
}

// Names parameterised cases after their description: letters and digits
// kept, anything else written "_".
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    }
};

} // namespace halvoren::test
