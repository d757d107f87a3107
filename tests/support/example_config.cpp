/*
 * Strips the leading "# " from lines such as "# [table]" or "# key = value"; prose comments stay,
 * and each line comes out ending in a newline.
 */
#include "example_config.hpp"

#include <regex>
#include <sstream>

namespace halvoren::test {

std::string uncommentSettings(const std::string& text) {
    const std::regex setting(R"(^# (\[\[?[A-Za-z0-9_."-]+\]\]?$|[A-Za-z0-9_.-]+ = |"[^"]+" = ))");
    std::istringstream lines(text);
    std::string result;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, setting)) line.erase(0, 2);
        result += line + "\n";
    }
    return result;
}

} // namespace halvoren::test
