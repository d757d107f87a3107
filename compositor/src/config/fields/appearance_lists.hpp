#pragma once
// The key lists of the nested tables of [appearance], built by their own
// units and kept by the appearance table.

#include "config/config.hpp"
#include "config/registry.hpp"

namespace halvoren {

registry::Fields<Config::Appearance::TitleBar> titleBarFields();

} // namespace halvoren
