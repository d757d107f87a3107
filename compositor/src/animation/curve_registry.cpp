// The named curves, built in and added at run time, and the reader of curve texts.

#include "animation/curve_registry.hpp"

#include <charconv>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace halvoren {
namespace {

// Keeps a process-wide table of named curves and turns curve texts into curves. The static
// CurveRegistry functions forward to one CurveRegistryImpl, which normalises each name before
// touching its map and guards the map with a reader-writer lock. A text is tried as a name first,
// then as four Bézier numbers, then as a "spring:" pair. Curves are handed out as copies, so later
// changes to the table do not reach a caller that already has one.
struct NamedEasing {
    const char* name;
    Easing easing;
};

// The built-in names in registration order.
constexpr NamedEasing kBuiltinEasings[] = {
    {"linear", Easing::Linear},
    {"easeinsine", Easing::EaseInSine},
    {"easeoutsine", Easing::EaseOutSine},
    {"easeinoutsine", Easing::EaseInOutSine},
    {"easeinquad", Easing::EaseInQuad},
    {"easeoutquad", Easing::EaseOutQuad},
    {"easeinoutquad", Easing::EaseInOutQuad},
    {"quad", Easing::EaseOutQuad},
    {"easeincubic", Easing::EaseInCubic},
    {"easeoutcubic", Easing::EaseOutCubic},
    {"easeinoutcubic", Easing::EaseInOutCubic},
    {"cubic", Easing::EaseOutCubic},
    {"ease", Easing::EaseOutCubic},
    {"easein", Easing::EaseInCubic},
    {"easeout", Easing::EaseOutCubic},
    {"easeinout", Easing::EaseInOutCubic},
    {"easeinquart", Easing::EaseInQuart},
    {"easeoutquart", Easing::EaseOutQuart},
    {"easeinoutquart", Easing::EaseInOutQuart},
    {"quart", Easing::EaseOutQuart},
    {"easeinquint", Easing::EaseInQuint},
    {"easeoutquint", Easing::EaseOutQuint},
    {"easeinoutquint", Easing::EaseInOutQuint},
    {"quint", Easing::EaseOutQuint},
    {"easeinexpo", Easing::EaseInExpo},
    {"easeoutexpo", Easing::EaseOutExpo},
    {"easeinoutexpo", Easing::EaseInOutExpo},
    {"expo", Easing::EaseOutExpo},
    {"easeincirc", Easing::EaseInCirc},
    {"easeoutcirc", Easing::EaseOutCirc},
    {"easeinoutcirc", Easing::EaseInOutCirc},
    {"circ", Easing::EaseOutCirc},
    {"easeinback", Easing::EaseInBack},
    {"easeoutback", Easing::EaseOutBack},
    {"easeinoutback", Easing::EaseInOutBack},
    {"back", Easing::EaseOutBack},
    {"overshoot", Easing::EaseOutBack},
    {"easeinelastic", Easing::EaseInElastic},
    {"easeoutelastic", Easing::EaseOutElastic},
    {"easeinoutelastic", Easing::EaseInOutElastic},
    {"elastic", Easing::EaseOutElastic},
    {"easeinbounce", Easing::EaseInBounce},
    {"easeoutbounce", Easing::EaseOutBounce},
    {"easeinoutbounce", Easing::EaseInOutBounce},
    {"bounce", Easing::EaseOutBounce},
    {"snappy", Easing::Snappy},
    {"default", Easing::Snappy},
};

// Carries no mass; populateDefaults gives each built-in spring a mass of 1.
struct NamedSpring {
    const char* name;
    double damping;
    double stiffness;
};

constexpr NamedSpring kBuiltinSprings[] = {
    {"defaultspring", 0.75, 100.0},
    {"bouncy", 0.5, 120.0},
    {"smooth", 0.9, 90.0},
    {"stiff", 0.8, 200.0},
};

// A fixed set of characters, so the result does not depend on the locale as the C library's test
// would.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

void skipSpace(std::string_view& text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
}

// The value strtod gives for a number too large or too small to represent:
// infinity when it overflows, zero when it underflows.
double outOfRangeValue(std::string_view digits, bool hex) {
    // Hexadecimal digits include e, so their exponent is marked by p instead.
    const char marker = hex ? 'p' : 'e';
    for (size_t i = 0; i < digits.size(); ++i) {
        // Setting bit 0x20 folds an upper-case letter to lower case, so E and P match too.
        if ((digits[i] | 0x20) != marker) continue;
        // The sign of the exponent tells the direction: "1e-999" gives 0, "1e999" gives infinity.
        return i + 1 < digits.size() && digits[i + 1] == '-' ? 0.0 : INFINITY;
    }
    // Without an exponent, a non-zero digit before the point means the number was too large;
    // otherwise it was too small.
    for (char c : digits) {
        if (c == '.') break;
        if (c != '0') return INFINITY;
    }
    return 0.0;
}

// Reads one number in the usual floating-point syntax (leading white space,
// optional sign, decimal or 0x-prefixed hexadecimal digits, optional
// exponent, infinities and not-a-number), independent of the locale.
bool readNumber(std::string_view& text, double& out) {
    // std::from_chars accepts neither leading white space, a plus sign nor a 0x prefix, so these
    // are consumed by hand. On failure `text` may already have lost its space and sign; the
    // callers give up at once.
    skipSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
        // from_chars would take a minus sign of its own, so without this test "+-1" would pass as
        // a number.
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return false;
    }
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    std::from_chars_result parsed{};
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        parsed = std::from_chars(begin + 2, end, out, std::chars_format::hex);
        // from_chars leaves `out` unset when the number is out of range but still points past its
        // digits, so the value is filled in and reading goes on.
        if (parsed.ec == std::errc::result_out_of_range) {
            out = outOfRangeValue({begin + 2, parsed.ptr}, true);
            parsed.ec = std::errc{};
        }
        if (parsed.ec != std::errc{}) {
            // Only the leading zero is a number.
            out = 0.0;
            // Consumes just the 0, leaving the x in the text, where the parsers below reject it as
            // neither a comma nor the end.
            parsed = {begin + 1, std::errc{}};
        }
    } else {
        parsed = std::from_chars(begin, end, out, std::chars_format::general);
        if (parsed.ec == std::errc::result_out_of_range) {
            out = outOfRangeValue({begin, parsed.ptr}, false);
            parsed.ec = std::errc{};
        }
        if (parsed.ec != std::errc{}) return false;
    }
    text.remove_prefix(static_cast<size_t>(parsed.ptr - begin));
    // Applied last, so it also covers infinities and the replaced out-of-range values.
    if (negative) out = -out;
    return true;
}

bool finite(double v) { return std::isfinite(v); }

// Accepts exactly four comma-separated numbers, such as "0.23, 1, 0.32, 1", with optional white
// space around each. Anything left over makes the whole text invalid.
std::optional<AnimationCurve> parseBezier(std::string_view text) {
    double values[4];
    for (int i = 0; i < 4; ++i) {
        if (!readNumber(text, values[i])) return std::nullopt;
        skipSpace(text);
        if (i < 3) {
            if (text.empty() || text.front() != ',') return std::nullopt;
            text.remove_prefix(1);
        }
    }
    if (!text.empty()) return std::nullopt;
    // readNumber lets infinities and not-a-number through. The range test below would miss
    // not-a-number, since its comparisons are all false, and it does not look at the y values.
    for (double v : values)
        if (!finite(v)) return std::nullopt;
    // Only the x points are limited; y may leave [0, 1] for curves that overshoot.
    if (values[0] < 0.0 || values[0] > 1.0 || values[2] < 0.0 || values[2] > 1.0) return std::nullopt;
    return makeBezierCurve(values[0], values[1], values[2], values[3]);
}

std::optional<AnimationCurve> parseSpring(std::string_view text) {
    constexpr std::string_view kPrefix = "spring:";
    // The prefix is matched exactly, including lower case, unlike curve names.
    if (!text.starts_with(kPrefix)) return std::nullopt;
    text.remove_prefix(kPrefix.size());
    double damping = 0.0;
    double stiffness = 0.0;
    if (!readNumber(text, damping)) return std::nullopt;
    skipSpace(text);
    if (text.empty() || text.front() != ',') return std::nullopt;
    text.remove_prefix(1);
    if (!readNumber(text, stiffness)) return std::nullopt;
    skipSpace(text);
    if (!text.empty()) return std::nullopt;
    if (!finite(damping) || !finite(stiffness)) return std::nullopt;
    // These limits apply to texts alone; registerSpring stores its numbers as given.
    if (damping < 0.01 || damping > 5.0 || stiffness < 1.0 || stiffness > 10000.0) return std::nullopt;
    return makeSpringCurve({.damping = damping, .stiffness = stiffness, .mass = 1.0});
}

// Owns the map and its lock. Keys are always in normalised form, and public methods take the lock
// themselves, so none of them may be called while it is held: the mutex is not recursive.
class CurveRegistryImpl {
public:
    CurveRegistryImpl() {
        std::unique_lock lock(mutex_);
        populateDefaults();
    }

    std::optional<AnimationCurve> lookup(std::string_view name) const {
        // Normalising before locking keeps the string work out of the locked section; the other
        // methods do the same.
        const std::string key = CurveRegistry::normalizeName(name);
        std::shared_lock lock(mutex_);
        auto it = curves_.find(key);
        if (it == curves_.end()) return std::nullopt;
        // Copies the curve while the lock is held; a reference could dangle after a later erase or
        // reset.
        return it->second;
    }

    bool has(std::string_view name) const {
        const std::string key = CurveRegistry::normalizeName(name);
        std::shared_lock lock(mutex_);
        return curves_.contains(key);
    }

    void store(std::string_view name, const AnimationCurve& curve) {
        std::string key = CurveRegistry::normalizeName(name);
        std::unique_lock lock(mutex_);
        // Replaces an existing entry, built-in ones included.
        curves_.insert_or_assign(std::move(key), curve);
    }

    bool erase(std::string_view name) {
        const std::string key = CurveRegistry::normalizeName(name);
        std::unique_lock lock(mutex_);
        return curves_.erase(key) > 0;
    }

    void resetToDefaults() {
        // One exclusive lock spans clearing and refilling, so no reader sees an empty or
        // half-filled table. Curves added at run time are dropped.
        std::unique_lock lock(mutex_);
        curves_.clear();
        populateDefaults();
    }

    std::optional<AnimationCurve> parse(std::string_view spec) const {
        const std::string_view text = trim(spec);
        if (text.empty()) return std::nullopt;
        // Names win over the other forms. No lock is held here, because lookup takes its own.
        if (auto named = lookup(text)) return named;
        if (auto bezier = parseBezier(text)) return bezier;
        return parseSpring(text);
    }

private:
    // Called with the lock held exclusively.
    void populateDefaults() {
        // Table names go in without normalising, so they must already be lower case and free of
        // spaces, hyphens and underscores, or no lookup would find them.
        for (const auto& entry : kBuiltinEasings)
            curves_.insert_or_assign(entry.name, AnimationCurve::fromEasing(entry.easing));
        // Must follow the loop, whose entry it replaces. The name "easeoutquint" thus gives this
        // Bézier curve, while "quint" and Easing::EaseOutQuint keep the power function.
        curves_.insert_or_assign("easeoutquint", makeBezierCurve(0.23, 1.0, 0.32, 1.0));
        for (const auto& entry : kBuiltinSprings)
            curves_.insert_or_assign(
                entry.name, makeSpringCurve({.damping = entry.damping, .stiffness = entry.stiffness, .mass = 1.0}));
    }

    // Mutable so that the const readers can lock it.
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, AnimationCurve> curves_;
};

CurveRegistryImpl& registryImpl() {
    // Built on first use, with initialisation that C++ makes thread-safe, so the built-in names
    // are present before any lookup, even one made during static start-up.
    static CurveRegistryImpl impl;
    return impl;
}

} // namespace

// Makes spellings equal: "Ease-In_Out Cubic" becomes "easeinoutcubic". Only ASCII letters are
// folded and other bytes pass unchanged. Names that differ only in case or separators share one
// entry.
std::string CurveRegistry::normalizeName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == ' ' || c == '-' || c == '_') continue;
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

std::optional<AnimationCurve> CurveRegistry::parse(std::string_view spec) { return registryImpl().parse(spec); }

std::optional<AnimationCurve> CurveRegistry::lookup(std::string_view name) { return registryImpl().lookup(name); }

// Looks up names only: a text such as "spring:0.5,120" is not parsed here and yields the fallback
// unless it was registered as a name.
AnimationCurve CurveRegistry::get(std::string_view name, const AnimationCurve& fallback) {
    return registryImpl().lookup(name).value_or(fallback);
}

bool CurveRegistry::has(std::string_view name) { return registryImpl().has(name); }

void CurveRegistry::registerCurve(std::string_view name, const AnimationCurve& curve) {
    registryImpl().store(name, curve);
}

// Does not check the points; x values outside [0, 1] are limited when the curve is evaluated.
void CurveRegistry::registerBezier(std::string_view name, double x1, double y1, double x2, double y2) {
    registryImpl().store(name, makeBezierCurve(x1, y1, x2, y2));
}

// The one way here to name a spring with a mass other than 1. Unusable values are stored too and
// replaced when the spring is solved.
void CurveRegistry::registerSpring(std::string_view name, double damping, double stiffness, double mass) {
    registryImpl().store(name, makeSpringCurve({.damping = damping, .stiffness = stiffness, .mass = mass}));
}

// True only when the name existed. Built-in names can be removed as well and return with
// resetToDefaults.
bool CurveRegistry::unregisterCurve(std::string_view name) { return registryImpl().erase(name); }

void CurveRegistry::resetToDefaults() { registryImpl().resetToDefaults(); }

} // namespace halvoren
