/*
 * Compiles rule patterns with PCRE2 and tests texts against them under fixed limits. A compiled
 * pattern goes through one private routine for both kinds of test, which differ just in anchoring
 * options, and an engine error there counts as no match. The match context holding the limits is
 * created on first use and shared by later tests, while each test gets its own match data.
 */
#include "config/rule_pattern.hpp"

// Must precede the include: it maps the generic pcre2 names to their 8-bit variants, which the
// header's forward declaration of pcre2_real_code_8 relies on.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "app/logger.hpp"
#include "config/rule_records.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"config"};

// The ECMAScript readings of the constructs where the engine's own syntax
// differs: \u and \x escapes, "[]" and "[^]", "$" only at the very end, and
// a reference to an unset group matching the empty text. Texts are bytes,
// as the configuration and the clients hand them over.
constexpr uint32_t kCompileOptions = PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_DOLLAR_ENDONLY |
                                     PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP |
                                     PCRE2_NEVER_BACKSLASH_C;

// Work and memory one test may take; far above what a real title needs.
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 100'000;
// PCRE2 counts this limit in KiB, so the product is 8 MiB.
constexpr size_t kHeapLimitKib = 8 * 1024;

pcre2_match_context* matchContext() {
    static pcre2_match_context* context = [] {
        pcre2_match_context* made = pcre2_match_context_create(nullptr);
        if (made) {
            pcre2_set_match_limit(made, kMatchLimit);
            pcre2_set_depth_limit(made, kDepthLimit);
            pcre2_set_heap_limit(made, kHeapLimitKib);
        }
        // May be null if creation failed; pcre2_match then applies the library's built-in limits.
        return made;
    }();
    return context;
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

} // namespace

std::optional<RulePattern> RulePattern::compile(std::string_view source, std::string& error) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), kCompileOptions,
                                         &code, &offset, nullptr);
    if (!compiled) {
        PCRE2_UCHAR text[256];
        // A negative result means no complete message was written, so a fixed text stands in.
        if (pcre2_get_error_message(code, text, sizeof text) < 0) error = "invalid pattern";
        else error = reinterpret_cast<const char*>(text);
        error += " at offset " + std::to_string(offset);
        return std::nullopt;
    }
    // The deleter travels with the pointer, so the code is freed once the last copy of the pattern
    // goes.
    return RulePattern(std::shared_ptr<pcre2_code>(compiled, pcre2_code_free));
}

bool RulePattern::search(std::string_view text) const { return run(text, false); }

bool RulePattern::matchesWhole(std::string_view text) const { return run(text, true); }

bool RulePattern::run(std::string_view text, bool whole) const {
    // A moved-from pattern holds no code and matches nothing.
    if (!code_) return false;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create(1, nullptr));
    if (!data) return false;
    // Anchoring both ends makes the engine backtrack for a full match: "a|ab" on "ab" first tries
    // "a", then succeeds with "ab".
    const uint32_t options = whole ? PCRE2_ANCHORED | PCRE2_ENDANCHORED : 0;
    int result = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, options,
                             data.get(), matchContext());
    // Zero is also a match: the pattern has groups that the single offset pair cannot hold.
    if (result >= 0) return true;
    if (result != PCRE2_ERROR_NOMATCH)
        kLog.warn("a rule pattern gave up on a text of {} bytes (error {}); treating it as not matched", text.size(),
                  result);
    return false;
}

bool RegexPatterns::assign(std::vector<std::string> texts, std::string& error) {
    std::vector<RulePattern> compiled;
    compiled.reserve(texts.size());
    for (const auto& text : texts) {
        auto pattern = RulePattern::compile(text, error);
        if (!pattern) return false;
        compiled.push_back(std::move(*pattern));
    }
    sources = std::move(texts);
    regexes = std::move(compiled);
    return true;
}

bool RegexPatterns::empty() const {
    // An empty list and a list of empty strings both count as empty.
    for (const auto& source : sources)
        if (!source.empty()) return false;
    return true;
}

} // namespace halvoren
