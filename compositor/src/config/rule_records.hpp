#pragma once
// The records of the rule lists of the configuration: output rules, window,
// layer and security-context rules, scratchpads and workspace rules. The
// tables that fill them extend them with their own settings.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "config/config_enums.hpp"
#include "config/rule_regex.hpp"
#include "config/value_parsers.hpp"
#include "keybinds/action_argument.hpp"

namespace halvoren {

// One [output.<name>] table.
struct OutputRule {
    struct Layout {
        struct Scrolling {
            std::optional<double> default_extent_fraction;
            bool operator==(const Scrolling&) const = default;
        };
        Scrolling scrolling;
        bool operator==(const Layout&) const = default;
    };

    std::string name;
    bool enabled = true;
    std::optional<OutputMode> mode;
    std::optional<std::pair<int32_t, int32_t>> position;
    std::optional<double> scale;
    std::optional<int32_t> transform;
    VrrMode vrr = VrrMode::Disabled;
    bool focus_at_startup = false;
    bool tearing = false;
    bool direct_scanout = true;
    HdrMode hdr = HdrMode::Off;
    float sdr_white = 203.0f;
    SdrTransfer sdr_transfer = SdrTransfer::Gamma22;
    std::optional<std::string> screen_effect;
    std::optional<std::string> screen_cast_effect;
    int32_t bit_depth = 8;
    // A count of fixed workspaces, or their names; unset: dynamic workspaces.
    using Workspaces = std::variant<uint64_t, std::vector<std::string>>;
    std::optional<Workspaces> workspaces;
    int32_t min_workspaces = 1;
    bool cyclic_workspaces = false;
    WorkspaceAxis workspace_axis = WorkspaceAxis::Vertical;
    Layout layout;

    bool operator==(const OutputRule&) const = default;
};

// One pattern key of a rule: the texts as written (one string or an array)
// and one compiled pattern per text, in the same order.
struct RegexPatterns {
    std::vector<std::string> sources;
    std::vector<RuleRegex> regexes;

    // Compiles every text and replaces both lists; on the first text that
    // does not compile, keeps both as they were and says why in `error`.
    bool assign(std::vector<std::string> texts, std::string& error);
    // No non-empty text: the key imposes no condition.
    bool empty() const;

    // Patterns are the same when they are written the same.
    bool operator==(const RegexPatterns& other) const { return sources == other.sources; }
};

// Where a window rule places a floating window: offsets from an anchor of
// the output's usable area (the anchors are those of the move actions).
struct WindowPosition {
    int32_t x = 0;
    int32_t y = 0;
    WindowPositionAnchor anchor = WindowPositionAnchor::Center;
    bool operator==(const WindowPosition&) const = default;
};

// One [[window_rule]]: its match conditions, then one optional value per
// setting; an unset member means the rule says nothing about it.
struct WindowRule {
    RegexPatterns appId;
    RegexPatterns title;
    RegexPatterns xdgTag;
    std::optional<ContentType> contentType;
    std::optional<bool> isFocused;
    std::optional<bool> isFloating;
    std::optional<bool> isMaximizedToEdges;
    std::optional<bool> isPinned;
    std::optional<bool> isScratchpad;
    std::optional<bool> isAlone;
    std::optional<bool> isOnlyWindow;
    std::optional<bool> isDialog;
    std::optional<bool> isCastTarget;
    std::optional<bool> atStartup;

    std::optional<std::string> defaultOutput;
    std::optional<bool> defaultFloating;
    std::optional<int32_t> defaultFloatingWidthPx;
    std::optional<int32_t> defaultFloatingHeightPx;
    std::optional<double> defaultFloatingWidth;
    std::optional<double> defaultFloatingHeight;
    std::optional<WindowPosition> defaultPosition;
    std::optional<int32_t> defaultScrollingExtentPx;
    std::optional<double> defaultScrollingExtent;
    std::optional<WorkspaceSelector> defaultWorkspace; // a 1-based position or a name
    std::optional<std::string> defaultScratchpad;
    std::optional<std::string> defaultScrollingColumn;
    std::optional<int32_t> defaultScrollingColumnOrder;
    std::optional<ColumnDisplay> defaultColumnDisplay;
    std::optional<bool> defaultFullscreen;
    std::optional<bool> defaultMaximizeToEdges;
    std::optional<bool> defaultMaximize;
    std::optional<bool> defaultFocused;
    std::optional<bool> defaultPinned;
    std::optional<bool> focusOnActivate;
    std::optional<bool> attachToParent;
    std::optional<bool> confinePointer;
    std::optional<bool> allowShortcutsInhibit;
    std::optional<bool> backgroundRender;
    std::optional<bool> blockCapture;
    std::optional<VrrMode> vrr;
    std::optional<bool> tearing;
    std::optional<HdrMode> hdr;
    std::optional<double> opacity;
    std::optional<bool> blur;
    std::optional<bool> blurPopups;
    std::optional<double> blurIgnoreAlpha;
    std::optional<bool> blurOptimized;
    std::optional<TitleBarMode> titleBar;
    std::optional<std::vector<TitleBarButton>> titleBarButtons;
    std::optional<Color> borderColorFocused;
    std::optional<Color> borderColorUnfocused;
    std::optional<Color> borderColorOuter;
    std::optional<int32_t> borderWidth;
    std::optional<int32_t> outerBorderWidth;
    std::optional<int32_t> cornerRadius;
    std::optional<bool> shadow;
    std::optional<std::string> borderEffect;
    std::optional<std::string> windowEffect;

    bool operator==(const WindowRule&) const = default;
};

// One [[layer_rule]].
struct LayerRule {
    RegexPatterns namespacePattern;
    std::optional<LayerShellLayer> layer;
    std::optional<bool> atStartup;
    std::optional<bool> blur;
    std::optional<bool> blurPopups;
    std::optional<double> blurIgnoreAlpha;
    std::optional<bool> blurOptimized;
    bool operator==(const LayerRule&) const = default;
};

// One [[security_context_rule]].
struct SecurityContextRule {
    RegexPatterns sandboxEngine;
    RegexPatterns appId;
    std::vector<std::string> allowGlobals;
    bool operator==(const SecurityContextRule&) const = default;
};

// One [[scratchpad]].
struct ScratchpadConfig {
    std::string name;
    std::string spawnWhenEmpty;
    bool proportionalSize = false;
    bool operator==(const ScratchpadConfig&) const = default;
};

// Every key of the layout table as an optional override.
struct LayoutStrutOverrides {
    std::optional<int> left;
    std::optional<int> right;
    std::optional<int> top;
    std::optional<int> bottom;
    bool operator==(const LayoutStrutOverrides&) const = default;
};

struct WorkspaceLayoutOverrides {
    struct Scrolling {
        std::optional<double> default_extent_fraction;
        std::optional<bool> center_underfull_strip;
        std::optional<CenterFocusedColumn> center_focused;
        std::optional<bool> center_on_overview_select;
        bool operator==(const Scrolling&) const = default;
    };
    struct Dwindle {
        std::optional<bool> preserve_split;
        std::optional<bool> new_toward_cursor;
        bool operator==(const Dwindle&) const = default;
    };
    struct Master {
        std::optional<double> default_width_fraction;
        std::optional<bool> new_on_top;
        std::optional<bool> new_becomes_master;
        std::optional<MasterPosition> position;
        bool operator==(const Master&) const = default;
    };
    struct Stacking {
        std::optional<bool> drop_zones;
        bool operator==(const Stacking&) const = default;
    };
    struct Tabs {
        std::optional<ColumnDisplay> default_display;
        std::optional<NewTabPosition> new_tab_position;
        std::optional<bool> wrap_focus;
        std::optional<bool> scroll_switches_tabs;
        std::optional<bool> middle_click_closes;
        bool operator==(const Tabs&) const = default;
    };

    std::optional<LayoutMode> mode;
    std::optional<int> gap;
    LayoutStrutOverrides struts;
    std::optional<std::vector<double>> extent_presets;
    std::optional<FullscreenExitScope> new_exits_fullscreen;
    std::optional<ClientMaximize> client_maximize;
    Scrolling scrolling;
    Dwindle dwindle;
    Master master;
    Stacking stacking;
    Tabs tabs;
    bool operator==(const WorkspaceLayoutOverrides&) const = default;
};

// One [[workspace]] rule.
struct WorkspaceConfig {
    std::string name;
    std::string output;
    std::optional<int32_t> index;
    WorkspaceLayoutOverrides layout;
    bool operator==(const WorkspaceConfig&) const = default;
};

} // namespace halvoren
