// Hand-written readers and checks of [input]: device names, the calibration matrix and keyboard layouts.

#include "config/fields/input_checks.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include <toml++/toml.hpp>
#include <xkbcommon/xkbcommon.h>

#include "config/diagnostics.hpp"
#include "config/section.hpp"
#include "input/xkb_names.hpp"

namespace halvoren {
namespace {

// checkKeyboardLayout is not handed a path as the key readers are, so its warnings take the
// table's name from here.
constexpr std::string_view kKeyboardPath = "input.keyboard";

// A finite number that also stays finite as a float.
std::optional<float> matrixValue(const toml::node& node) {
    // Yields nothing for a node that is not a number as well as for one out of range, so the
    // caller has a single failure to handle.
    const std::optional<double> number = numberValue(node);
    if (!number) return std::nullopt;
    const double value = *number;
    // TOML has inf and nan as number literals, which the first test refuses. The second catches
    // doubles too large for the cast below: 1e39 is finite as a double but above the largest
    // float, about 3.4e38.
    if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(value);
}

// Whether libxkbcommon builds a keymap from the names. When it cannot, or
// no context is to be had, a warning naming `path` is given at `region`.
bool xkbNamesCompile(const XkbNames& names, std::string_view path, const toml::source_region& region) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context) {
        warnAt(region, "unable to validate {} XKB configuration", path);
        return false;
    }
    // The keymap is built only to learn whether it can be, and is released at once. The context
    // may be released first, since a keymap holds its own reference to it.
    xkb_keymap* keymap = keymapFromNames(context, names);
    xkb_context_unref(context);
    if (keymap) {
        xkb_keymap_unref(keymap);
        return true;
    }
    warnAt(region, "ignoring {} layout='{}' variant='{}' options='{}' model='{}' (invalid XKB configuration)", path,
           names.layout, names.variant, names.options, names.model);
    return false;
}

} // namespace

// A bad name is an error rather than a warning, and device.name is left alone; acceptDevice later
// drops a rule whose name is still empty.
void readDeviceName(const toml::node& node, const std::string& path, Config::Input::Device& device,
                    registry::ReadContext&) {
    const std::string* name = stringValue(node);
    if (!name || name->empty()) {
        errorAt(node.source(), "{} must be a non-empty string", path);
        return;
    }
    device.name = *name;
}

void readCalibrationMatrix(const toml::node& node, const std::string& path, Config::Input::Tablet& tablet,
                           registry::ReadContext&) {
    const toml::array* array = node.as_array();
    std::array<float, 6> matrix{};
    // With the wrong type or length, ok starts false and the loop never runs, so array is not
    // dereferenced when it is null. An array of five numbers ends here with the one warning below.
    bool ok = array && array->size() == matrix.size();
    for (size_t i = 0; ok && i < matrix.size(); ++i) {
        auto value = matrixValue(*array->get(i));
        if (value)
            matrix[i] = *value;
        else
            ok = false;
    }
    if (!ok) {
        warnAt(node.source(), "{} must be an array of 6 finite numbers", path);
        return;
    }
    // Stored only once all six values have passed, so a bad element cannot leave a half-written
    // matrix on the tablet.
    tablet.calibrationMatrix = matrix;
}

bool checkKeyboardLayout(const toml::node& node, Config::Input::Keyboard& keyboard, registry::ReadContext&) {
    XkbNames names{keyboard.layout, keyboard.variant, keyboard.options, keyboard.model};
    // With no name set there is nothing to compile, and no XKB context is created.
    if (names.empty()) return true;
    if (xkbNamesCompile(names, kKeyboardPath, node.source())) return true;
    // A keymap is all four names together: none of them is kept alone.
    keyboard.layout.clear();
    keyboard.variant.clear();
    keyboard.options.clear();
    keyboard.model.clear();
    return true;
}

// Decides whether a rule joins the list, after its fields have been read into device. A missing or
// repeated name costs the whole rule, a layout that does not compile only its XKB part.
bool acceptDevice(Section& entry, const toml::node& node, Config::Input::Device& device, Config::Input& input,
                  registry::ReadContext&, bool fieldsOk) {
    if (!entry.peek("name")) {
        errorAt(node.source(), "{} must set name", entry.path());
        return false;
    }
    // Silent, because a name that is present but unusable has already been reported by
    // readDeviceName.
    if (!fieldsOk || device.name.empty()) return false;
    if (input.findDevice(device.name)) {
        errorAt(node.source(), "{} duplicates device '{}'", entry.path(), device.name);
        return false;
    }
    // A rule that overrides none of the four names would only repeat the check already made on the
    // keyboard table.
    if (!device.layout && !device.variant && !device.options && !device.model) return true;
    // The names are tested as merged, not alone: a rule that sets just a variant is compiled with
    // the layout of [input.keyboard], since a variant has meaning only for its layout.
    XkbNames names = resolveXkbNames(input.keyboard, &device, XkbNames{});
    if (names.empty()) return true;
    if (xkbNamesCompile(names, entry.path(), node.source())) return true;
    // The device falls back to the [input.keyboard] layout.
    device.layout.reset();
    device.variant.reset();
    device.options.reset();
    device.model.reset();
    return true;
}

} // namespace halvoren
