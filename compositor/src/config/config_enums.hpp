#pragma once
// The enumerations that configuration values are read into. The words the
// file uses for them live with the choice tables of the schema.

#include <cstdint>
#include <vector>

// LayoutMode and ColumnDisplay, which bindings name too.
#include "keybinds/neighbour_enums.hpp"

namespace halvoren {

// Shared by output rules and window rules.
enum class VrrMode : uint32_t { Disabled = 0, Always = 1, Fullscreen = 2 };
enum class HdrMode : uint32_t { Off = 0, On = 1, Auto = 2, Fullscreen = 3 };
enum class ContentType : uint32_t { None = 0, Photo = 1, Video = 2, Game = 3 };

// general
enum class ModifierKey : uint8_t { Super = 0, Alt = 1, Ctrl = 2, Shift = 3 };

// appearance
enum class TitleBarMode : uint8_t { On = 0, Negotiated = 1, Forced = 2, Off = 3 };
enum class TitleBarButtonSide : uint8_t { Left = 0, Right = 1 };
enum class TitleBarButtonGlyph : uint8_t { Always = 0, Hover = 1, Never = 2 };
enum class TitleBarButton : uint8_t { Minimize = 0, Maximize = 1, Close = 2 };
enum class TabBarLook : uint8_t { Titles = 0, Indicator = 1 };
enum class TabBarPosition : uint8_t { Top = 0, Bottom = 1, Left = 2, Right = 3 };
enum class TitleAlign : uint8_t { Left = 0, Center = 1, Right = 2 };
enum class TabOverflow : uint8_t { Scroll = 0, Shrink = 1 };

// input
enum class WindowDragToggle : uint8_t { None = 0, Floating = 1, Pinned = 2 };
enum class ModRightDoubleClick : uint8_t { None = 0, Maximize = 1 };
enum class TrackLayout : uint8_t { Global = 0, Window = 1 };
enum class DragLock : uint8_t { Off = 0, Timeout = 1, Sticky = 2 };
enum class ScrollMethod : uint8_t { TwoFinger = 0, Edge = 1, None = 2 };
enum class ClickMethod : uint8_t { ButtonAreas = 0, Clickfinger = 1 };
enum class TapButtonMap : uint8_t { LeftRightMiddle = 0, LeftMiddleRight = 1 };

struct AccelProfile {
    enum Kind : uint32_t { Flat = 0, Adaptive = 1, Custom = 2 };
    Kind kind = Flat;
    double step = 0.0;          // custom only
    std::vector<double> points; // custom only
    bool operator==(const AccelProfile&) const = default;
};

// layout
enum class ClientMaximize : uint8_t { Column = 0, Edges = 1 };
enum class CenterFocusedColumn : uint32_t { Never = 0, Always = 1, OnOverflow = 2 };
enum class MasterPosition : uint32_t { Left = 0, Right = 1, Center = 2 };
enum class NewTabPosition : uint8_t { End = 0, AfterActive = 1 };

// A set of window kinds: 1 tiled, 2 floating, 4 pinned.
enum class FullscreenExitScope : uint8_t { None = 0, Tiled = 1, Floating = 2, Pinned = 4, All = 7 };

struct LayoutStruts {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    bool operator==(const LayoutStruts&) const = default;
};

// output rules
enum class SdrTransfer : uint32_t { Gamma22 = 0, Srgb = 1 };
enum class WorkspaceAxis : uint32_t { Vertical = 0, Horizontal = 1 };

// layer rules
enum class LayerShellLayer : uint32_t { Background = 0, Bottom = 1, Top = 2, Overlay = 3 };

} // namespace halvoren
