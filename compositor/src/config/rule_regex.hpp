#pragma once
// One compiled rule pattern. Rules test texts that clients choose (titles,
// application ids, namespaces), so matching must stay bounded for any
// subject: the engine backtracks on the heap, and every match is held to a
// step budget that shrinks as the subject grows. A match that runs out of
// budget counts as no match.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

struct pcre2_real_code_8;

namespace halvoren {

class RuleRegex {
public:
    // The compiled pattern, or the engine's description of why `source` is
    // not one. ECMAScript syntax, case-sensitive, on the bytes of the text.
    static std::expected<RuleRegex, std::string> compile(std::string_view source);

    // True when the pattern is found anywhere in the text.
    bool search(std::string_view text) const;
    // True when the pattern matches the whole text.
    bool matchesWhole(std::string_view text) const;

private:
    explicit RuleRegex(std::shared_ptr<const pcre2_real_code_8> code) : code_(std::move(code)) {}
    bool run(std::string_view text, uint32_t options) const;

    // Shared: copies of a rule keep one compiled form, which is never changed.
    std::shared_ptr<const pcre2_real_code_8> code_;
};

namespace detail {
// The step budget of one match per start position, for a subject of that
// many bytes: large for short texts, small for huge ones, so that the
// total work of one search stays bounded.
uint32_t ruleRegexStepLimit(size_t subjectBytes);
} // namespace detail

} // namespace halvoren
