// Pointer values: acceleration profiles with custom points and the touchpad's scroll factors.

#include "config/fields/pointer_fields.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include <toml++/toml.hpp>

#include "config/config_store.hpp"
#include "config/diagnostics.hpp"
#include "config/fields/leaf_fields.hpp"

namespace halvoren {
namespace {

using Touchpad = Config::Input::Touchpad;
using ScrollFactor = Touchpad::ScrollFactor;

// These two limits serve the axis keys, the schema entry and the clamp of a single number, so the
// three stay in step when a limit changes.
constexpr double kMinScrollFactor = 0.1;
constexpr double kMaxScrollFactor = 10.0;

constexpr std::string_view kBlank = " \t\n\v\f\r";

// Splits at runs of blanks; text of blanks alone gives an empty list. The returned views point
// into the caller's text, which must outlive them.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    size_t at = text.find_first_not_of(kBlank);
    while (at != std::string_view::npos) {
        size_t end = text.find_first_of(kBlank, at);
        // The last word has no blank after it, so the search gives npos: the word then runs to the
        // end of the text and the loop stops.
        out.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? end : text.find_first_not_of(kBlank, end);
    }
    return out;
}

// A finite decimal number filling the whole word: no sign but '-', no
// hexadecimal, no infinity or NaN.
std::optional<double> decimal(std::string_view word) {
    if (word.empty() || word.front() == '+') return std::nullopt;
    double value = 0;
    // The general format takes both "0.1" and "1e-1", and from_chars ignores the locale, so the
    // decimal separator is always a point.
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, std::chars_format::general);
    // The end test refuses "1.5x", where parsing stops at the x. The finite test is needed because
    // from_chars accepts "inf" and "nan" without an error.
    if (error != std::errc{} || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace

// The first word picks the profile, with letter case ignored; after "custom" come the step and
// then the points. The first fault gives a warning and ends the parse with nothing.
std::optional<AccelProfile> parseAccelProfile(const toml::node& node, const std::string& path) {
    const std::string* text = stringValue(node);
    if (!text) {
        warnAt(node.source(), "{} must be a string", path);
        return std::nullopt;
    }
    const auto list = words(*text);
    if (list.empty()) {
        warnAt(node.source(), "{} cannot be empty", path);
        return std::nullopt;
    }
    const std::string first = lowercase(list.front());
    // The length test sends a value such as "flat 1" on to the invalid-profile warning instead of
    // dropping the extra word.
    if (first == "flat" && list.size() == 1) return AccelProfile{AccelProfile::Flat, 0.0, {}};
    if (first == "adaptive" && list.size() == 1) return AccelProfile{AccelProfile::Adaptive, 0.0, {}};
    // Four words are the least a custom profile can have: the keyword, the step and two points.
    // This also means that numbers is not empty when its front is read below.
    if (first != "custom" || list.size() < 4) {
        warnAt(node.source(), "invalid {} \"{}\" (expected \"flat\", \"adaptive\", or \"custom <step> <points...>\")",
               path, *text);
        return std::nullopt;
    }
    std::vector<double> numbers;
    for (size_t i = 1; i < list.size(); ++i) {
        auto number = decimal(list[i]);
        if (!number) {
            warnAt(node.source(), "invalid number \"{}\" in {}", list[i], path);
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    if (!(numbers.front() > 0)) {
        warnAt(node.source(), "{} custom step must be greater than zero", path);
        return std::nullopt;
    }
    // Starts at 1 because entry 0 is the step, which has the stricter test above. A point may be
    // zero.
    for (size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] < 0) {
            warnAt(node.source(), "{} custom points must be non-negative", path);
            return std::nullopt;
        }
    }
    // The numbers are split into step and points: "custom 0.5 0 1 2" gives step 0.5 and the points
    // 0, 1 and 2.
    AccelProfile profile{AccelProfile::Custom, numbers.front(), {}};
    profile.points.assign(numbers.begin() + 1, numbers.end());
    return profile;
}

// Only the fixed words can be listed as values; the custom form takes free numbers, so the format
// name has to stand for it.
registry::KeyDescription accelProfileDescription() {
    registry::KeyDescription description;
    description.type = "string";
    description.values = {"flat", "adaptive"};
    description.format = "accel_profile";
    return description;
}

const registry::Fields<ScrollFactor>& scrollFactorAxes() {
    static const registry::Fields<ScrollFactor> fields{
        registry::real("horizontal", kMinScrollFactor, kMaxScrollFactor, &ScrollFactor::horizontal),
        registry::real("vertical", kMinScrollFactor, kMaxScrollFactor, &ScrollFactor::vertical),
    };
    return fields;
}

registry::Field<Touchpad> scrollFactorField() {
    registry::KeyDescription description;
    description.type = "float_or_table";
    description.min = kMinScrollFactor;
    description.max = kMaxScrollFactor;
    std::vector<registry::KeyDescription> axes;
    // The axes are described from a default ScrollFactor with an empty path prefix, using the same
    // field list that reads the table.
    registry::describeFields(scrollFactorAxes(), ScrollFactor{}, "", axes);

    auto read = [](const toml::node& node, const std::string& path, Touchpad& touchpad,
                   registry::ReadContext& context) {
        if (const toml::table* table = node.as_table()) {
            // Starts from a default ScrollFactor, so an axis left out of the table gets its
            // default and not the value the touchpad had before.
            ScrollFactor factor;
            {
                // The inner block closes the section before the factor is stored; unknown keys of
                // the table are reported at that close.
                Section section(*table, path, configStore().diagnostics);
                for (const auto& axis : scrollFactorAxes()) axis.read(section, factor, context);
            }
            touchpad.scrollFactor = factor;
            return;
        }
        const std::optional<double> number = numberValue(node);
        if (!number) {
            warnAt(node.source(), "ignoring {} (expected number or table)", path);
            return;
        }
        const double value = *number;
        // A number out of range is pulled to the nearer limit and still used: 25 becomes 10 and
        // 0.01 becomes 0.1, each with a warning. It then applies to both axes.
        double clamped = std::min(std::max(value, kMinScrollFactor), kMaxScrollFactor);
        if (clamped != value) warnAt(node.source(), "{} = {} out of range, clamped to {}", path, value, clamped);
        touchpad.scrollFactor = ScrollFactor{clamped, clamped};
    };
    return registry::custom<Touchpad>("scroll_factor", std::move(description), read, {}, std::move(axes));
}

} // namespace halvoren
