// The curves of [animation]: its named Bézier curves and springs, and the reading of a curve key.

#include "config/fields/animation_curves.hpp"

#include <cmath>
#include <cstdint>

#include <toml++/toml.hpp>

#include "animation/curve_registry.hpp"
#include "config/diagnostics.hpp"
#include "config/section.hpp"

namespace halvoren {
namespace {

// A finite float, or an integer small enough to be exact as a double.
std::optional<double> finiteNumber(const toml::node& node) {
    // TOML allows inf and nan as floats, so they are dropped here. The range test in springOf
    // could not catch nan, since every comparison with it is false, and bezierOf does not
    // range-check its second and fourth numbers at all.
    std::optional<double> value = numberValue(node);
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

bool inUnit(double value) { return value >= 0.0 && value <= 1.0; }

// The array holds x1, y1, x2, y2. Both x values must lie in 0 to 1, which keeps the curve a
// function of time; the y values are free so that a curve can overshoot. [0.3, -0.5, 0.7, 1.5] is
// accepted, [1.2, 0, 0.5, 1] is not.
std::optional<BezierCurve> bezierOf(const toml::node& node) {
    const toml::array* array = node.as_array();
    if (!array || array->size() != 4) return std::nullopt;
    double v[4];
    for (size_t i = 0; i < 4; ++i) {
        auto number = finiteNumber(*array->get(i));
        if (!number) return std::nullopt;
        v[i] = *number;
    }
    if (!inUnit(v[0]) || !inUnit(v[2])) return std::nullopt;
    return BezierCurve{v[0], v[1], v[2], v[3]};
}

std::optional<SpringConfig> springOf(const toml::node& node) {
    const toml::table* table = node.as_table();
    // Exactly two entries, together with both lookups below, means that an additional or misspelt
    // key rejects the whole spring instead of being ignored.
    if (!table || table->size() != 2) return std::nullopt;
    const toml::node* dampingNode = table->get("damping");
    const toml::node* stiffnessNode = table->get("stiffness");
    if (!dampingNode || !stiffnessNode) return std::nullopt;
    auto damping = finiteNumber(*dampingNode);
    auto stiffness = finiteNumber(*stiffnessNode);
    if (!damping || !stiffness) return std::nullopt;
    // Both ends of each range are allowed. The same limits are described for the "springs" key in
    // animationFields, so change the two together.
    if (*damping < 0.01 || *damping > 5.0 || *stiffness < 1.0 || *stiffness > 10000.0) return std::nullopt;
    return SpringConfig{*damping, *stiffness, 1.0};
}

// `folded` must already be lower case. The map is ordered by exact spelling, so a folded lookup
// has to scan it. If "Snap" and "snap" are both defined, "Snap" sorts first and is the one found.
// The result points into the map.
template <typename V>
const V* findFolded(const std::map<std::string, V>& definitions, const std::string& folded) {
    for (const auto& [name, value] : definitions)
        if (lowercase(name) == folded) return &value;
    return nullptr;
}

// Every purpose of the table whose curve the table's own `curve` sets.
template <typename F>
void forEachPurpose(Config::Animation& a, F&& apply) {
    // A new purpose must be added here, or the table-wide curve and duration will not reach it.
    // Each one needs a `curve` and a `duration_ms` member. overview.workspace_curve and
    // windows_drag are not visited.
    apply(a.windows_in);
    apply(a.windows_out);
    apply(a.windows_move);
    apply(a.windows_resize);
    apply(a.workspaces);
    apply(a.overview);
    apply(a.scratchpad);
    apply(a.dialogs);
    apply(a.border);
    apply(a.windows_opacity);
    apply(a.dim_unfocused);
    apply(a.layers);
}

} // namespace

// The two maps must be filled before any curve key is read. Definitions come before the registry,
// so a user's curve can replace a built-in name. The registry gets the text as written, not the
// folded form. On failure the caller is expected to keep the value it had.
std::optional<AnimationCurve> parseCurve(const toml::node& node, const std::string& path,
                                         const std::map<std::string, BezierCurve>& beziers,
                                         const std::map<std::string, SpringConfig>& springs) {
    const std::string* text = stringValue(node);
    if (!text) {
        warnAt(node.source(), "{} must be a string", path);
        return std::nullopt;
    }
    const std::string folded = lowercase(*text);
    if (const BezierCurve* b = findFolded(beziers, folded)) return makeBezierCurve(b->x1, b->y1, b->x2, b->y2);
    if (const SpringConfig* s = findFolded(springs, folded)) return makeSpringCurve(*s);
    if (auto curve = CurveRegistry::parse(*text)) return curve;
    warnAt(node.source(), "invalid curve \"{}\" in {}", *text, path);
    return std::nullopt;
}

void readBezierCurves(Section& section, Config::Animation& animation, registry::ReadContext&) {
    for (const auto& [key, value] : section.table()) {
        // Each key is a name chosen by the user. A bad entry costs only itself: it is warned about
        // and the remaining ones are still read.
        if (auto curve = bezierOf(value))
            animation.beziers.insert_or_assign(std::string(key.str()), *curve);
        else
            warnAt(value.source(), "invalid bezier curve '{}'", key.str());
    }
}

void readSpringConfigs(Section& section, Config::Animation& animation, registry::ReadContext&) {
    for (const auto& [key, value] : section.table()) {
        if (auto spring = springOf(value))
            animation.springs.insert_or_assign(std::string(key.str()), *spring);
        else
            warnAt(value.source(), "invalid spring config '{}'", key.str());
    }
}

// Overwrites the curve of every purpose, so it has to run before the purpose tables are read,
// whose own curves then win. An invalid curve changes nothing.
void readGlobalCurve(const toml::node& node, const std::string& path, Config::Animation& animation,
                     registry::ReadContext&) {
    auto curve = parseCurve(node, path, animation.beziers, animation.springs);
    if (!curve) return;
    animation.curve = *curve;
    forEachPurpose(animation, [&](auto& purpose) { purpose.curve = *curve; });
}

// Gives the node rather than the number, so that a warning can point at its position; the value
// itself is taken from animation.duration_ms.
const toml::node* integerDuration(const Section& section) {
    const toml::node* node = section.peek("duration_ms");
    if (!node) return nullptr;
    return integerValue(*node) ? node : nullptr;
}

void spreadGlobalDuration(Section& section, Config::Animation& animation, registry::ReadContext&) {
    // Without the key the purposes keep their own default durations, which copying the table's
    // default would wipe out.
    if (!integerDuration(section)) return;
    forEachPurpose(animation, [&](auto& purpose) { purpose.duration_ms = animation.duration_ms; });
}

void checkGlobalDurationEffect(Section& section, Config::Animation& animation, registry::ReadContext&) {
    const toml::node* duration = integerDuration(section);
    if (!duration) return;
    // The workspace curve is tested separately because forEachPurpose does not visit it. A single
    // curve that is not a spring is enough to silence the warning, so this must run after the
    // purpose tables have been read.
    bool allSprings = animation.overview.workspace_curve.isSpring();
    forEachPurpose(animation, [&](auto& purpose) { allSprings = allSprings && purpose.curve.isSpring(); });
    if (allSprings)
        emitDiag(ConfigDiagnostic::Warning, &duration->source(),
                 "animation.duration_ms has no effect: every animation curve is a spring");
}

} // namespace halvoren
