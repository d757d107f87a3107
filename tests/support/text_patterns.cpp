/*
 * Each function hands its pattern to one process-wide cache of compiled expressions and runs a
 * <regex> algorithm on the text with the result. The searches copy their matches into plain
 * strings before returning, so no result points into the caller's text.
 */
#include "text_patterns.hpp"

#include <map>
#include <mutex>
#include <regex>

namespace halvoren::test {

namespace {

// A pattern is compiled once however often a test asks for it.
const std::regex& compiled(const std::string& pattern) {
    static std::mutex lock;
    static std::map<std::string, std::regex, std::less<>> cache;
    // Held during lookup and insertion; the returned reference outlives the lock because map nodes
    // do not move and nothing is erased.
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(pattern);
    if (it == cache.end()) it = cache.emplace(pattern, std::regex(pattern)).first;
    return it->second;
}

std::vector<std::string> groupsOf(const std::smatch& match) {
    std::vector<std::string> groups;
    for (const auto& group : match) groups.push_back(group.str());
    return groups;
}

} // namespace

std::string replacePattern(const std::string& text, const std::string& pattern, const std::string& replacement) {
    return std::regex_replace(text, compiled(pattern), replacement);
}

bool matchesPattern(const std::string& text, const std::string& pattern) {
    return std::regex_match(text, compiled(pattern));
}

std::optional<std::vector<std::string>> searchPattern(const std::string& text, const std::string& pattern) {
    std::smatch match;
    if (!std::regex_search(text, match, compiled(pattern))) return std::nullopt;
    return groupsOf(match);
}

std::vector<std::vector<std::string>> searchAllPatterns(const std::string& text, const std::string& pattern) {
    std::vector<std::vector<std::string>> matches;
    // The iterator keeps a pointer to the expression, which therefore has to be the cached object
    // and not a temporary.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), compiled(pattern)); it != std::sregex_iterator();
         ++it)
        matches.push_back(groupsOf(*it));
    return matches;
}

} // namespace halvoren::test
