// Rule patterns: compiling them with PCRE2 and matching within a step budget that bounds any subject.

#include "config/rule_regex.hpp"

#include "config/rule_records.hpp"

#include <algorithm>
#include <format>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "app/logger.hpp"

namespace halvoren {
namespace {

const Logger kLog{"config"};

// The ECMAScript reading of the syntax: \uhhhh and \xhh escapes, "$" only at
// the very end, "[]" and "[^]" as classes, a back-reference to a group that
// did not take part matches the empty string; "." stops at CR and LF. Bytes,
// not characters: a pattern cannot switch UTF or Unicode properties on.
constexpr uint32_t kCompileOptions = PCRE2_ALT_BSUX | PCRE2_DOLLAR_ENDONLY | PCRE2_ALLOW_EMPTY_CLASS |
                                     PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP;

// A search reads at most this much of a text, and a text longer than this
// never matches as a whole. Titles this long only come from misbehaving
// clients; the bound keeps even patterns whose single steps scan the rest
// of the text (a class repeated before an alternative) quick.
constexpr size_t kMaxSubjectBytes = 8192;
// Steps of one match summed over its start positions, and the most one
// start position may take.
constexpr uint32_t kStepBudget = 10'000'000;
constexpr uint32_t kMaxStepsPerStart = 1'000'000;
// Backtracking memory of one match, in KiB.
constexpr uint32_t kHeapLimitKib = 16384;
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 1024 * 1024;

// Matching state reused by every match on this thread.
struct MatchScratch {
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    pcre2_jit_stack* jitStack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);

    MatchScratch() {
        if (context) {
            pcre2_set_heap_limit(context, kHeapLimitKib);
            if (jitStack) pcre2_jit_stack_assign(context, nullptr, jitStack);
        }
    }
    ~MatchScratch() {
        pcre2_jit_stack_free(jitStack);
        pcre2_match_context_free(context);
        pcre2_match_data_free(data);
    }
    MatchScratch(const MatchScratch&) = delete;
    MatchScratch& operator=(const MatchScratch&) = delete;
};

MatchScratch& scratch() {
    thread_local MatchScratch instance;
    return instance;
}

std::string errorText(int code) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return formatText("error {}", code);
    return reinterpret_cast<const char*>(buffer);
}

} // namespace

namespace detail {
uint32_t ruleRegexStepLimit(size_t subjectBytes) {
    size_t perStart = kStepBudget / (std::min(subjectBytes, kMaxSubjectBytes) + 1);
    return static_cast<uint32_t>(std::clamp<size_t>(perStart, 1, kMaxStepsPerStart));
}
} // namespace detail

std::expected<RuleRegex, std::string> RuleRegex::compile(std::string_view source) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (!context) return std::unexpected(errorText(PCRE2_ERROR_NOMEMORY));
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), kCompileOptions,
                                         &code, &offset, context);
    pcre2_compile_context_free(context);
    if (!compiled) return std::unexpected(formatText("{} at offset {}", errorText(code), offset));
    // Without a JIT the interpreter runs the pattern, under the same limits.
    pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
    return RuleRegex(std::shared_ptr<const pcre2_real_code_8>(
        compiled, [](const pcre2_real_code_8* c) { pcre2_code_free(const_cast<pcre2_code*>(c)); }));
}

bool RuleRegex::search(std::string_view text) const {
    if (text.size() <= kMaxSubjectBytes) return run(text, 0);
    // The cut is no end of the text: "$" must not match there.
    return run(text.substr(0, kMaxSubjectBytes), PCRE2_NOTEOL);
}

bool RuleRegex::matchesWhole(std::string_view text) const {
    if (text.size() > kMaxSubjectBytes) return false;
    return run(text, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

bool RuleRegex::run(std::string_view text, uint32_t options) const {
    MatchScratch& s = scratch();
    if (!code_ || !s.data || !s.context) return false;
    uint32_t limit = detail::ruleRegexStepLimit(text.size());
    pcre2_set_match_limit(s.context, limit);
    pcre2_set_depth_limit(s.context, limit);
    static constexpr char kEmpty[] = "";
    auto subject = reinterpret_cast<PCRE2_SPTR>(text.empty() ? kEmpty : text.data());
    int rc = pcre2_match(code_.get(), subject, text.size(), 0, options, s.data, s.context);
    // 0: a match whose groups did not fit the one-pair match data.
    if (rc >= 0) return true;
    if (rc != PCRE2_ERROR_NOMATCH)
        kLog.debug("a rule pattern gave up on a text of {} bytes: {}", text.size(), errorText(rc));
    return false;
}

bool RegexPatterns::assign(std::vector<std::string> texts, std::string& error) {
    std::vector<RuleRegex> compiled;
    compiled.reserve(texts.size());
    for (const auto& text : texts) {
        auto pattern = RuleRegex::compile(text);
        if (!pattern) {
            error = pattern.error();
            return false;
        }
        compiled.push_back(std::move(*pattern));
    }
    sources = std::move(texts);
    regexes = std::move(compiled);
    return true;
}

bool RegexPatterns::empty() const {
    return std::ranges::all_of(sources, [](const std::string& source) { return source.empty(); });
}

} // namespace halvoren
