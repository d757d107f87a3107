#pragma once
// The four arrangements a workspace can use: LayoutMode, 0 scrolling,
// 1 dwindle, 2 master, 3 stacking. The enumeration is the one the
// configuration reads the layout "mode" key into; layout code and everything
// else that names a layout mode include this header.

#include "config/config_enums.hpp"
