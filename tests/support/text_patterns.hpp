#pragma once
// Regular expressions (ECMAScript grammar) over test output. They are
// compiled behind these functions, in one unit, so that a test reading a
// listing does not instantiate all of <regex> itself.

#include <optional>
#include <string>
#include <vector>

namespace halvoren::test {

// The text with every match of the pattern replaced ($1 and the like refer
// to the match's groups).
std::string replacePattern(const std::string& text, const std::string& pattern, const std::string& replacement);

// Whether the pattern matches the whole text.
bool matchesPattern(const std::string& text, const std::string& pattern);

// The first match in the text: the whole match, then each group (an
// unmatched group is empty); nothing when the pattern is not found.
std::optional<std::vector<std::string>> searchPattern(const std::string& text, const std::string& pattern);

// Every match in the text, in order, each as searchPattern gives it.
std::vector<std::vector<std::string>> searchAllPatterns(const std::string& text, const std::string& pattern);

} // namespace halvoren::test
