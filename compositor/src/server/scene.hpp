#pragma once
// The program's scene graph, which stands in for wlroots' own under the same
// names; include this instead of wlroots' scene header.

#include "server/wlr_color.hpp"

#include "scene/wlr_scene.h"
