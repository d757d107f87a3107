#pragma once
// The hand-written readers and checks of the [input] table: device names,
// the tablet's calibration matrix, and the keyboard layouts of
// [input.keyboard] and of every [[input.device]] rule, which must compile
// with the XKB data of the system.

#include <string>

#include <toml++/impl/forward_declarations.hpp>

#include "config/config.hpp"
#include "config/registry.hpp"

namespace halvoren {

class Section;

// A device rule's name: a non-empty string, else an error.
void readDeviceName(const toml::node& node, const std::string& path, Config::Input::Device& device,
                    registry::ReadContext& context);

// Six finite numbers, else a warning and no matrix.
void readCalibrationMatrix(const toml::node& node, const std::string& path, Config::Input::Tablet& tablet,
                           registry::ReadContext& context);

// Clears the four XKB names of [input.keyboard] when libxkbcommon cannot
// build a keymap from them. Always true.
bool checkKeyboardLayout(const toml::node& node, Config::Input::Keyboard& keyboard, registry::ReadContext& context);

// Keeps a device rule that has a name no earlier rule has; drops the rule's
// XKB overrides when, merged over [input.keyboard], they do not compile.
bool acceptDevice(Section& entry, const toml::node& node, Config::Input::Device& device, Config::Input& input,
                  registry::ReadContext& context, bool fieldsOk);

} // namespace halvoren
