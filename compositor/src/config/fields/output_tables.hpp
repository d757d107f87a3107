#pragma once
// The root entries of the DRM device policy [drm] and of the output rules
// [output.<name>], and the key list of one output rule.

#include "config/registry.hpp"

namespace halvoren {

struct OutputRule;

registry::Field<Config> drmTable();
registry::Field<Config> outputTable();
const registry::Fields<OutputRule>& outputFields();

} // namespace halvoren
