// The typed reader of one TOML table: claiming keys, converting and range-checking values, and diagnostics.

#include "config/section.hpp"

#include <algorithm>
#include <cmath>
#include <format>

#include <toml++/toml.hpp>

#include "app/text_format.hpp"

namespace halvoren {
namespace {

// Reads one TOML table key by key for callers that know its schema. A getter claims its key,
// fetches the node, converts it and writes the output only when the value is usable; an absent key
// is silent, a bad one leaves a diagnostic. The destructor compares the claimed names with the
// table and warns about the rest, so a key has to be claimed before its section ends. The table
// and the diagnostics vector are borrowed and must outlive the section.
std::vector<std::string>* gClaimLog = nullptr;

// 2^63 is exact as a double, while the largest int64_t is not and would round up to this same
// value. That is why the range check uses it as an excluded upper bound.
constexpr double kTwoTo63 = 9223372036854775808.0;
// Up to this magnitude each integer has its own exact double; 2^53 + 1 is the first that does not.
constexpr int64_t kTwoTo53 = int64_t{1} << 53;

ConfigDiagnostic diagnosticAt(ConfigDiagnostic::Severity severity, const toml::source_region& region,
                              std::string message) {
    ConfigDiagnostic d;
    d.severity = severity;
    d.message = std::move(message);
    // The file is filled in only when the parser recorded a path; line and column are copied
    // either way.
    if (region.path) d.file = *region.path;
    d.line = region.begin.line;
    d.column = region.begin.column;
    return d;
}

} // namespace

namespace detail {
// The log is borrowed and shared by all sections, so it must stay alive until another call
// replaces it or passes null.
void setClaimLogForTesting(std::vector<std::string>* log) { gClaimLog = log; }
} // namespace detail

// The result points into the node, so it is valid only as long as the node lives unchanged.
const std::string* stringValue(const toml::node& node) {
    const auto* s = node.as_string();
    return s ? &s->get() : nullptr;
}

std::optional<int64_t> integerValue(const toml::node& node) {
    if (const auto* i = node.as_integer()) return i->get();
    if (const auto* f = node.as_floating_point()) {
        double d = f->get();
        // The lower bound is included because -2^63 fits, the upper is not because 2^63 does not.
        // The test has to precede the cast, which is undefined outside the range. 3.0 gives 3, 3.5
        // gives nothing.
        if (!std::isfinite(d) || d < -kTwoTo63 || d >= kTwoTo63 || d != std::trunc(d)) return std::nullopt;
        return static_cast<int64_t>(d);
    }
    // Integer keys thus accept true and false. numberValue has no such branch, so real() rejects a
    // boolean with a warning.
    if (const auto* b = node.as_boolean()) return b->get() ? 1 : 0;
    return std::nullopt;
}

std::optional<double> numberValue(const toml::node& node) {
    if (const auto* f = node.as_floating_point()) {
        // Infinity is let through, unlike NaN; real() then clamps it to the nearer bound.
        if (std::isnan(f->get())) return std::nullopt;
        return f->get();
    }
    if (const auto* i = node.as_integer()) {
        int64_t n = i->get();
        // Beyond this range the conversion could round, so the value is refused rather than
        // silently changed.
        if (n < -kTwoTo53 || n > kTwoTo53) return std::nullopt;
        return static_cast<double>(n);
    }
    return std::nullopt;
}

Section::Section(const toml::table& table, std::string path, std::vector<ConfigDiagnostic>& diagnostics)
    : table_(table), path_(std::move(path)), diagnostics_(diagnostics) {}

Section::~Section() {
    if (freeform_) return;
    for (const auto& [key, value] : table_) {
        // Only presence counts, so claiming a key twice does no harm.
        if (std::find(claimed_.begin(), claimed_.end(), key.str()) != claimed_.end()) continue;
        diagnostics_.push_back(diagnosticAt(ConfigDiagnostic::Warning, value.source(),
                                            formatText("unknown key {}", qualified(key.str()))));
    }
}

const toml::node* Section::claim(std::string_view key) {
    claimed_.emplace_back(key);
    // Logged before the lookup, so the log shows what a reader supports and not what one
    // configuration happens to contain.
    if (gClaimLog) gClaimLog->push_back(qualified(key));
    return table_.get(key);
}

// A key that is only peeked at is still reported as unknown at the end, so a caller that uses the
// value has to claim it as well.
const toml::node* Section::peek(std::string_view key) const { return table_.get(key); }

std::string Section::qualified(std::string_view key) const {
    // The root table has an empty path, so its keys stand alone: "gap" there, "layout.gap" in a
    // section whose path is "layout".
    if (path_.empty()) return std::string(key);
    return formatText("{}.{}", path_, key);
}

// The position comes from the node passed in, so passing an array element instead of the array
// points the user at the exact entry.
void Section::report(ConfigDiagnostic::Severity severity, const toml::node& node, std::string message) {
    diagnostics_.push_back(diagnosticAt(severity, node.source(), std::move(message)));
}

void Section::warn(const toml::node& node, std::string message) {
    report(ConfigDiagnostic::Warning, node, std::move(message));
}

void Section::error(const toml::node& node, std::string message) {
    report(ConfigDiagnostic::Error, node, std::move(message));
}

// Only the destructor reads this flag; allKeysKnown still compares names with claims.
Section& Section::freeform() {
    freeform_ = true;
    return *this;
}

// Reflects the claims made so far, so it means something only after the getters have run.
bool Section::allKeysKnown() const {
    for (const auto& [key, value] : table_)
        if (std::find(claimed_.begin(), claimed_.end(), key.str()) == claimed_.end()) return false;
    return true;
}

const toml::table* Section::nestedTable(std::string_view key) {
    // Claimed before the type check, so a value of the wrong type gets one warning and not a
    // second one about an unknown key.
    const toml::node* node = claim(key);
    if (!node) return nullptr;
    if (const auto* table = node->as_table()) return table;
    warn(*node, formatText("ignoring {} (expected table)", qualified(key)));
    return nullptr;
}

// An absent or unconvertible value leaves the output alone, while one out of range is clamped and
// used: with bounds 0 and 100, 250 warns and stores 100.
Section& Section::integer(std::string_view key, int min, int max, std::optional<int>& out) {
    const toml::node* node = claim(key);
    if (!node) return *this;
    std::optional<int64_t> read = integerValue(*node);
    if (!read) {
        warn(*node, formatText("ignoring {} (expected integer)", qualified(key)));
        return *this;
    }
    int64_t value = *read;
    // Clamping happens in 64 bits, before narrowing. 4294967297 ends at max, where an early cast
    // to int would make it 1.
    int64_t clamped = value < min ? int64_t{min} : value;
    if (clamped > max) clamped = max;
    if (clamped != value)
        warn(*node, formatText("{} = {} out of range, clamped to {}", qualified(key), value, clamped));
    out = static_cast<int>(clamped);
    return *this;
}

// Reads into an optional so that the default already in the output survives when nothing usable
// was found. The other plain overloads work the same way.
Section& Section::integer(std::string_view key, int min, int max, int& out) {
    std::optional<int> value;
    integer(key, min, max, value);
    if (value) out = *value;
    return *this;
}

Section& Section::real(std::string_view key, double min, double max, std::optional<double>& out) {
    const toml::node* node = claim(key);
    if (!node) return *this;
    std::optional<double> read = numberValue(*node);
    if (!read) {
        warn(*node, formatText("ignoring {} (expected number)", qualified(key)));
        return *this;
    }
    double value = *read;
    double clamped = std::min(max, std::max(min, value));
    if (clamped != value)
        warn(*node, formatText("{} = {} out of range, clamped to {}", qualified(key), value, clamped));
    out = clamped;
    return *this;
}

Section& Section::real(std::string_view key, double min, double max, double& out) {
    std::optional<double> value;
    real(key, min, max, value);
    if (value) out = *value;
    return *this;
}

Section& Section::text(std::string_view key, std::optional<std::string>& out) {
    const toml::node* node = claim(key);
    if (!node) return *this;
    if (const std::string* s = stringValue(*node))
        out = *s;
    else
        warn(*node, formatText("ignoring {} (expected string)", qualified(key)));
    return *this;
}

Section& Section::text(std::string_view key, std::string& out) {
    std::optional<std::string> value;
    text(key, value);
    if (value) out = std::move(*value);
    return *this;
}

Section& Section::boolean(std::string_view key, std::optional<bool>& out) {
    const toml::node* node = claim(key);
    if (!node) return *this;
    // Only a TOML boolean is accepted; the integer 1 or the string "true" is ignored with a
    // warning.
    if (const auto* b = node->as_boolean())
        out = b->get();
    else
        warn(*node, formatText("ignoring {} (expected boolean)", qualified(key)));
    return *this;
}

Section& Section::boolean(std::string_view key, bool& out) {
    std::optional<bool> value;
    boolean(key, value);
    if (value) out = *value;
    return *this;
}

Section& Section::color(std::string_view key, std::optional<Color>& out) {
    const toml::node* node = claim(key);
    if (!node) return *this;
    const std::string* s = stringValue(*node);
    if (!s) {
        warn(*node, formatText("ignoring {} (expected color string)", qualified(key)));
        return *this;
    }
    Color parsed;
    // A string such as "#12345" has the right type but fails here, so the message quotes the text.
    if (parseColor(*s, parsed))
        out = parsed;
    else
        warn(*node, formatText("ignoring {} (invalid color '{}')", qualified(key), *s));
    return *this;
}

Section& Section::color(std::string_view key, Color& out) {
    std::optional<Color> value;
    color(key, value);
    if (value) out = *value;
    return *this;
}

// An element of the wrong type discards the whole list, while an empty string is merely skipped:
// ["a", "", "b"] gives a, b, and ["a", 1] leaves the output as it was.
Section& Section::strings(std::string_view key, std::vector<std::string>& out) {
    const toml::node* node = claim(key);
    if (!node) return *this;
    const auto* array = node->as_array();
    if (!array) {
        warn(*node, formatText("ignoring {} (expected array of strings)", qualified(key)));
        return *this;
    }
    std::vector<std::string> collected;
    collected.reserve(array->size());
    for (const toml::node& element : *array) {
        const std::string* s = stringValue(element);
        if (!s) {
            warn(element, formatText("ignoring {} (expected array of strings)", qualified(key)));
            return *this;
        }
        if (s->empty()) {
            warn(element, formatText("ignoring empty {} entry", qualified(key)));
            continue;
        }
        collected.push_back(*s);
    }
    // Replaces the earlier content and does not append, so an empty array clears the list.
    // Collecting apart keeps the output whole on the early return above.
    out = std::move(collected);
    return *this;
}

} // namespace halvoren
