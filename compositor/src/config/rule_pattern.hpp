#pragma once
// One compiled pattern of a rule. Rules test texts that clients choose
// (titles, application ids, namespaces), so matching runs under fixed limits:
// the engine keeps its backtracking on the heap rather than the stack, and a
// text that would take too long counts as not matched.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct pcre2_real_code_8;

namespace halvoren {

class RulePattern {
public:
    // The pattern in the ECMAScript-like syntax of the rule keys, or nothing
    // with `error` set to the engine's description of the problem.
    static std::optional<RulePattern> compile(std::string_view source, std::string& error);

    // Found somewhere in the text.
    bool search(std::string_view text) const;
    // Matches the text as a whole.
    bool matchesWhole(std::string_view text) const;

private:
    explicit RulePattern(std::shared_ptr<pcre2_real_code_8> code) : code_(std::move(code)) {}
    bool run(std::string_view text, bool whole) const;

    // Compiled code is immutable; copies of a rule share it.
    std::shared_ptr<pcre2_real_code_8> code_;
};

} // namespace halvoren
