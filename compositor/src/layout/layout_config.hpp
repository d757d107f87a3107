#pragma once
// The effective layout settings of one workspace. The configuration
// resolvers fill it; the workspace holds it by value and its layout reads it
// through a pointer.

#include <cstdint>
#include <optional>
#include <vector>

#include "layout/layout_mode.hpp"

namespace halvoren {

// The values of ResolvedLayoutConfig::scrollOrientation: the direction in
// which the scrolling strip runs.
inline constexpr int32_t kStripHorizontal = 0;
inline constexpr int32_t kStripVertical = 1;

struct ResolvedLayoutConfig {
    LayoutMode mode = LayoutMode::Stacking;
    int32_t gap = 8;
    LayoutStruts struts;
    std::vector<double> extentPresets{1.0 / 3.0, 1.0 / 2.0, 2.0 / 3.0};
    FullscreenExitScope newExitsFullscreen = FullscreenExitScope::None;
    ClientMaximize clientMaximize = ClientMaximize::Column;

    // scrolling
    std::optional<double> defaultExtentFraction;
    bool centerUnderfullStrip = true;
    CenterFocusedColumn centerFocused = CenterFocusedColumn::Never;
    bool centerOnOverviewSelect = false;
    // kStripHorizontal or kStripVertical.
    int32_t scrollOrientation = kStripHorizontal;

    // dwindle
    bool preserveSplit = false;
    bool newTowardCursor = false;

    // master
    double defaultWidthFraction = 0.55;
    bool newOnTop = true;
    bool newBecomesMaster = false;
    MasterPosition masterPosition = MasterPosition::Left;

    // stacking
    bool dropZones = true;

    // tabs
    ColumnDisplay defaultDisplay = ColumnDisplay::Normal;
    NewTabPosition newTabPosition = NewTabPosition::End;
    bool wrapFocus = true;
    bool scrollSwitchesTabs = true;
    bool middleClickCloses = false;

    // tab bar
    int32_t tabBarHeight = 24;
    int32_t tabBarGap = 8;
    TabBarPosition tabBarPosition = TabBarPosition::Top;
    bool tabBarHideWhenSingle = false;
    bool tabBarVisible = true;

    // Derived from the gap and the two border widths: the space between
    // neighbouring tiles and the inset from the area's edges.
    int32_t tileSpacing = 12;
    int32_t outerInset = 10;

    bool operator==(const ResolvedLayoutConfig&) const = default;
};

// Recomputes the derived members from the gap, the tab bar's configured gap
// (negative: follow the layout gap) and the two border widths.
void deriveLayoutSpacing(ResolvedLayoutConfig& config, int32_t tabBarGapSetting, int32_t borderWidth,
                         int32_t outerBorderWidth);

} // namespace halvoren
