/*
 * Holds the settings as nested value types, so a default-constructed Config can be used before any
 * key has been read. Almost everything here is data; the two functions with logic are rgba, which
 * builds the colour defaults at compile time, and Input::findDevice, which searches the device
 * rules. The nested tables carry defaulted equality, and ConfigChange::between relies on it to
 * find which areas differ between two configurations. An empty std::optional keeps "not set" apart
 * from an explicit value, and the vectors keep their order, so both facts count when tables are
 * compared.
 */
#pragma once
// The whole configuration: one plain record whose members are the top-level
// tables of the configuration file and whose default member values are the
// defaults of every key.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/animation_curve.hpp"
#include "config/config_enums.hpp"
#include "config/effects_config.hpp"
#include "config/rule_records.hpp"
#include "config/value_parsers.hpp"
#include "keybinds/keybind.hpp"

namespace halvoren {

// The most workspaces one output holds; workspace indices run from 1 to it.
inline constexpr int kMaxWorkspacesPerOutput = 64;

// A colour from its hexadecimal form 0xRRGGBBAA.
constexpr Color rgba(uint32_t hex) {
    // Each mask keeps one byte, so a channel runs from 0.0 to 1.0. For 0x7aa3ffff the bytes 122,
    // 163, 255 and 255 give about 0.478, 0.639, 1.0 and 1.0. All eight digits are needed: 0x292933
    // without an alpha byte would be read as red 0x00, green 0x29, blue 0x29 and alpha 0x33.
    return {static_cast<float>((hex >> 24) & 0xff) / 255.0f, static_cast<float>((hex >> 16) & 0xff) / 255.0f,
            static_cast<float>((hex >> 8) & 0xff) / 255.0f, static_cast<float>(hex & 0xff) / 255.0f};
}

// Config declares no equality of its own; comparison goes table by table. A member added at this
// level is therefore noticed by ConfigChange::between only once a line there compares it, whereas
// a field added inside a nested table is picked up by that table's defaulted operator==.
struct Config {
    struct Colors {
        // Only the colours of the title bar; its height, font and buttons are in
        // Appearance::TitleBar. The two structs share a name but are unrelated types, and a change
        // to one marks a different area than a change to the other.
        struct TitleBar {
            Color background = rgba(0x292933ff);
            Color background_unfocused = rgba(0x1a1a1fff);
            Color text = rgba(0xe8e8eaff);
            Color text_unfocused = rgba(0x8a8a92ff);
            Color close = rgba(0xff6b6bff);
            Color close_glyph = rgba(0x141419ff);
            Color close_glyph_hover = rgba(0x141419ff);
            Color maximize = rgba(0x7aa3ffff);
            Color maximize_glyph = rgba(0x141419ff);
            Color maximize_glyph_hover = rgba(0x141419ff);
            Color minimize = rgba(0xffd166ff);
            Color minimize_glyph = rgba(0x141419ff);
            Color minimize_glyph_hover = rgba(0x141419ff);
            bool operator==(const TitleBar&) const = default;
        };
        struct Border {
            Color focused = rgba(0x7aa3ffff);
            Color unfocused = rgba(0x292933ff);
            Color outer = rgba(0x1a1a1fff);
            bool operator==(const Border&) const = default;
        };
        struct Overview {
            // The last byte is the alpha, so these two defaults are translucent: 0x30 is 48/255,
            // about 0.19, and 0x44 below is 68/255, about 0.27.
            Color background_tint = rgba(0x10101430);
            Color workspace_background = rgba(0x00000044);
            Color badge = rgba(0x7aa3ffff);
            bool operator==(const Overview&) const = default;
        };
        struct TabBar {
            Color background = rgba(0x1a1a1fff);
            Color text = rgba(0x8a8a92ff);
            Color active = rgba(0x7aa3ffff);
            Color active_text = rgba(0x141419ff);
            Color active_unfocused = rgba(0x292933ff);
            Color active_unfocused_text = rgba(0xe8e8eaff);
            Color urgent = rgba(0xff6b6bff);
            Color urgent_text = rgba(0x141419ff);
            bool operator==(const TabBar&) const = default;
        };

        // The type names in these declarations resolve to the structs nested in Colors, not to the
        // ones of the same name in Appearance, Animation or Config. Code outside must spell out
        // the full path, such as Config::Colors::Overview.
        TitleBar title_bar;
        Color background = rgba(0x141419ff);
        Color text_primary = rgba(0xe8e8eaff);
        Color text_muted = rgba(0x8a8a92ff);
        Color accent_primary = rgba(0x7aa3ffff);
        Color accent_secondary = rgba(0xf5c96bff);
        Color warning = rgba(0xf5c96bff);
        Color error = rgba(0xff6b6bff);
        // Alpha 0x80 is 128/255, about 0.502, while the shadow's 0x7f is 127/255, about 0.498. The
        // two are not equal although both look like one half.
        Color insert_hint = rgba(0x7fc8ff80);
        Color backdrop = rgba(0x000000ff);
        Color shadow = rgba(0x0000007f);
        Border border;
        Overview overview;
        TabBar tab_bar;
        bool operator==(const Colors&) const = default;
    };

    struct Appearance {
        struct TitleBar {
            TitleBarMode mode = TitleBarMode::Off;
            int height = 28;
            std::string font = "sans 10";
            TitleBarButtonSide button_position = TitleBarButtonSide::Right;
            // The default is negative, so the type has to stay signed; the tab bar's gap and
            // corner_radius below start at -1 as well.
            int button_corner_radius = -1;
            TitleBarButtonGlyph button_glyph = TitleBarButtonGlyph::Hover;
            bool button_background = true;
            // The list is ordered and its length is free: it may be empty or hold fewer buttons.
            // Equality compares position by position, so the same three buttons in another order
            // count as a changed appearance.
            std::vector<TitleBarButton> buttons{TitleBarButton::Minimize, TitleBarButton::Maximize,
                                                TitleBarButton::Close};
            bool operator==(const TitleBar&) const = default;
        };
        struct Blur {
            bool enabled = true;
            bool optimized = true;
            int passes = 2;
            int radius = 5;
            double noise = 0.02;
            double brightness = 0.9;
            double contrast = 0.9;
            double saturation = 1.1;
            bool operator==(const Blur&) const = default;
        };
        struct Shadow {
            bool enabled = true;
            int softness = 10;
            int offset_x = 2;
            int offset_y = 2;
            bool operator==(const Shadow&) const = default;
        };
        struct TabBar {
            TabBarLook style = TabBarLook::Titles;
            TabBarPosition position = TabBarPosition::Top;
            int height = 24;
            std::string font = "sans 10";
            int padding = 8;
            int tab_gap = 2;
            int gap = -1;
            int corner_radius = -1;
            std::string title_format = "{title}";
            TitleAlign title_align = TitleAlign::Center;
            bool hide_when_single = false;
            bool visible = true;
            int max_tabs = 0;
            TabOverflow overflow = TabOverflow::Scroll;
            bool operator==(const TabBar&) const = default;
        };

        TitleBar title_bar;
        int border_width = 2;
        int outer_border_width = 0;
        int corner_radius = 10;
        double drag_opacity = 0.75;
        bool opaque_fullscreen = true;
        Blur blur;
        Shadow shadow;
        TabBar tab_bar;
        bool prefer_no_csd = true;
        bool operator==(const Appearance&) const = default;
    };

    // Each kind of animation has its own record with its own switch and timing, beside the general
    // enabled, duration_ms and curve further down. Nothing in these records links the two levels:
    // a value set at one level leaves the other as it was, and combining them is up to the code
    // that reads them.
    struct Animation {
        // Shared by the general curve and by Dialogs, DimUnfocused and Layers, so changing it
        // moves four defaults at once. Being static, it takes no room in a Config and no part in
        // the comparison.
        static constexpr AnimationCurve kEaseOutCubic = easingCurve(Easing::EaseOutCubic);

        struct WindowsIn {
            std::string effect;
            bool enabled = true;
            int duration_ms = 250;
            AnimationCurve curve = springCurve(1.0, 900);
            std::string style = "popin";
            double scale = 0.5;
            bool operator==(const WindowsIn&) const = default;
        };
        struct WindowsOut {
            std::string effect;
            bool enabled = true;
            int duration_ms = 250;
            AnimationCurve curve = springCurve(1.0, 1400);
            std::string style = "popin";
            double scale = 0.8;
            bool operator==(const WindowsOut&) const = default;
        };
        struct WindowsMove {
            std::string effect;
            bool enabled = true;
            int duration_ms = 250;
            AnimationCurve curve = springCurve(1.0, 800);
            bool operator==(const WindowsMove&) const = default;
        };
        struct WindowsResize {
            bool enabled = true;
            int duration_ms = 250;
            AnimationCurve curve = springCurve(1.0, 900);
            bool operator==(const WindowsResize&) const = default;
        };
        struct Workspaces {
            std::string style = "slide";
            std::string effect;
            bool enabled = true;
            int duration_ms = 250;
            AnimationCurve curve = springCurve(1.0, 800);
            bool operator==(const Workspaces&) const = default;
        };
        struct Overview {
            std::string effect;
            bool enabled = true;
            int duration_ms = 250;
            AnimationCurve curve = springCurve(1.0, 800);
            // A second curve beside the one above, with its own default. There is only one
            // duration_ms for both.
            AnimationCurve workspace_curve = springCurve(1.0, 1000);
            bool operator==(const Overview&) const = default;
        };
        struct Scratchpad {
            std::string effect;
            bool enabled = true;
            int duration_ms = 250;
            AnimationCurve curve = springCurve(1.0, 800);
            double dim = 0.8;
            bool blur = false;
            bool operator==(const Scratchpad&) const = default;
        };
        struct Dialogs {
            bool enabled = true;
            int duration_ms = 250;
            AnimationCurve curve = kEaseOutCubic;
            double dim = 0.3;
            bool operator==(const Dialogs&) const = default;
        };
        struct Border {
            std::string effect;
            bool enabled = true;
            int duration_ms = 250;
            AnimationCurve curve = springCurve(1.0, 900);
            bool operator==(const Border&) const = default;
        };
        struct WindowsOpacity {
            bool enabled = true;
            int duration_ms = 250;
            AnimationCurve curve = springCurve(1.0, 900);
            bool operator==(const WindowsOpacity&) const = default;
        };
        struct DimUnfocused {
            std::string effect;
            // Off by default, as is Layers below, while the other records that have an enabled
            // member start on. The default dim of 0.0 is separate from this switch, so setting one
            // does not change the other.
            bool enabled = false;
            int duration_ms = 250;
            AnimationCurve curve = kEaseOutCubic;
            double dim = 0.0;
            bool operator==(const DimUnfocused&) const = default;
        };
        struct Layers {
            std::string effect;
            bool enabled = false;
            int duration_ms = 250;
            AnimationCurve curve = kEaseOutCubic;
            bool operator==(const Layers&) const = default;
        };
        // Unlike its neighbours this record has no curve and no duration, only the parameters of a
        // motion model, and its switch is called physics. Mind the units in the names:
        // settle_after_pause_s is in seconds, so 0.25 is 250 ms, whereas the durations elsewhere
        // are whole milliseconds.
        struct WindowsDrag {
            bool physics = false;
            double stiffness = 36.0;
            double damping = 6.5;
            double coupling = 100.0;
            double pointer_response = 2.0;
            double max_displacement_px = 200.0;
            double settle_after_pause_s = 0.25;
            bool operator==(const WindowsDrag&) const = default;
        };

        bool enabled = true;
        // The 250 in each record above is a literal of its own. Raising this default to 300 would
        // leave windows_in and the others at 250.
        int duration_ms = 250;
        // Equality of curves covers every slot, even those its kind does not use. Two springs with
        // the same damping and stiffness but a different x1 compare unequal and mark the animation
        // area as changed.
        AnimationCurve curve = kEaseOutCubic;
        // Curves by name, at most one per name and sorted by it, so the order of insertion has no
        // effect on equality. An AnimationCurve holds numbers and no name, so editing an entry
        // here or in springs does not alter a curve field that is already filled.
        std::map<std::string, BezierCurve> beziers;
        std::map<std::string, SpringConfig> springs;
        WindowsIn windows_in;
        WindowsOut windows_out;
        WindowsMove windows_move;
        WindowsResize windows_resize;
        Workspaces workspaces;
        Overview overview;
        Scratchpad scratchpad;
        Dialogs dialogs;
        Border border;
        WindowsOpacity windows_opacity;
        DimUnfocused dim_unfocused;
        Layers layers;
        WindowsDrag windows_drag;
        bool operator==(const Animation&) const = default;
    };

    struct Overview {
        double zoom = 0.5;
        double scroll_factor_horizontal = 1.0;
        double scroll_factor_vertical = 1.0;
        bool background_blur = true;
        bool workspace_wallpaper = true;
        bool shortcuts = true;
        std::string shortcut_keys = "1234567890";
        bool operator==(const Overview&) const = default;
    };

    // The switch and the action are independent, so a corner can be enabled with nothing to run,
    // or hold an action while disabled. Readers have to test both before they dereference action,
    // as configuredEffectActionRoots does.
    struct HotCorner {
        bool enabled = false;
        int delay_ms = 500;
        std::optional<Keybind> action; // the action to run; none until configured
        bool operator==(const HotCorner&) const = default;
    };
    struct HotCorners {
        HotCorner top_left;
        HotCorner top_right;
        HotCorner bottom_left;
        HotCorner bottom_right;
        bool operator==(const HotCorners&) const = default;
    };

    struct Layout {
        struct Scrolling {
            // Empty means that no fraction was given, which is distinct from every number. An
            // empty value and an explicit 0.5 compare unequal, even if a reader falls back to 0.5.
            std::optional<double> default_extent_fraction;
            bool center_underfull_strip = true;
            CenterFocusedColumn center_focused = CenterFocusedColumn::Never;
            bool center_on_overview_select = false;
            bool operator==(const Scrolling&) const = default;
        };
        struct Dwindle {
            bool preserve_split = false;
            bool new_toward_cursor = false;
            bool operator==(const Dwindle&) const = default;
        };
        struct Master {
            double default_width_fraction = 0.55;
            bool new_on_top = true;
            bool new_becomes_master = false;
            MasterPosition position = MasterPosition::Left;
            bool operator==(const Master&) const = default;
        };
        struct Stacking {
            bool drop_zones = true;
            bool operator==(const Stacking&) const = default;
        };
        struct Tabs {
            ColumnDisplay default_display = ColumnDisplay::Normal;
            NewTabPosition new_tab_position = NewTabPosition::End;
            bool wrap_focus = true;
            bool scroll_switches_tabs = true;
            bool middle_click_closes = false;
            bool operator==(const Tabs&) const = default;
        };

        LayoutMode mode = LayoutMode::Stacking;
        int gap = 8;
        LayoutStruts struts;
        // Written with floating-point operands on purpose of value: 1 / 3 in integers would be 0.
        // Equality is exact, so a preset given as 0.333 differs from the default 1.0 / 3.0 and
        // marks the layout as changed.
        std::vector<double> extent_presets{1.0 / 3.0, 1.0 / 2.0, 2.0 / 3.0};
        FullscreenExitScope new_exits_fullscreen = FullscreenExitScope::None;
        ClientMaximize client_maximize = ClientMaximize::Column;
        Scrolling scrolling;
        Dwindle dwindle;
        Master master;
        Stacking stacking;
        Tabs tabs;
        bool operator==(const Layout&) const = default;
    };

    struct Workspaces {
        bool back_and_forth = false;
        bool empty_above = false;
        bool operator==(const Workspaces&) const = default;
    };

    struct ScreenCast {
        bool disable_dynamic_confirmation = false;
        bool operator==(const ScreenCast&) const = default;
    };

    struct General {
        std::vector<std::string> autostart;
        // Empty until a key is chosen, so a reader has to supply its own fallback and must not
        // dereference it unchecked.
        std::optional<ModifierKey> mod_key;
        bool xwayland = true;
        bool xwayland_native_resolution = false;
        bool xwayland_xsettings = true;
        std::string xwayland_primary_output;
        bool nvidia_sync_workaround = true;
        bool show_cheatsheet = true;
        bool focus_on_activate = false;
        bool attach_modal_dialogs = true;
        bool honor_restored_maximize = false;
        bool operator==(const General&) const = default;
    };

    struct Drm {
        std::vector<std::string> ignored_devices;
        std::vector<std::string> ignored_pci_addresses;
        bool operator==(const Drm&) const = default;
    };

    struct Events {
        std::string lid_close;
        std::string lid_open;
        bool operator==(const Events&) const = default;
    };

    struct Input {
        // These are plain values, so every field always has one. The Device record repeats layout,
        // variant, options, model and the two repeat settings as optionals, but has no counterpart
        // for numlockToggle or trackLayout.
        struct Keyboard {
            std::string layout;
            std::string variant;
            std::string options;
            std::string model;
            int repeatRate = 25;
            int repeatDelay = 600;
            bool numlockToggle = false;
            TrackLayout trackLayout = TrackLayout::Global;
            bool operator==(const Keyboard&) const = default;
        };
        // Most fields have three states: empty, false and true. Testing such an optional in a
        // condition asks only whether it is set, so a tap set to false would pass; read the value
        // after that test. The plain enabled has just two states.
        struct Touchpad {
            // The two axes can be set separately, and the scrollFactor member that holds this
            // struct is itself optional. A reader therefore checks twice: first that scrollFactor
            // is set, then the axis it wants. An empty scrollFactor and one with both axes empty
            // compare unequal.
            struct ScrollFactor {
                std::optional<double> horizontal;
                std::optional<double> vertical;
                bool operator==(const ScrollFactor&) const = default;
            };
            bool enabled = true;
            // The one optional here that starts out set. Resetting it to empty is not the same as
            // restoring the default, and equality tells the two apart.
            std::optional<bool> tap = true;
            std::optional<bool> tapAndDrag;
            std::optional<DragLock> dragLock;
            std::optional<bool> naturalScroll;
            std::optional<bool> leftHanded;
            std::optional<AccelProfile> accelProfile;
            std::optional<double> sensitivity;
            std::optional<ScrollFactor> scrollFactor;
            std::optional<bool> disableWhileTyping;
            std::optional<bool> disableOnExternalMouse;
            std::optional<ScrollMethod> scrollMethod;
            std::optional<ClickMethod> clickMethod;
            std::optional<TapButtonMap> tapButtonMap;
            bool operator==(const Touchpad&) const = default;
        };
        struct Mouse {
            std::optional<bool> naturalScroll;
            std::optional<bool> leftHanded;
            std::optional<AccelProfile> accelProfile;
            std::optional<unsigned int> scrollButton;
            std::optional<bool> scrollButtonLock;
            // Plain, unlike the optional of the same name in Touchpad: 0.0 here cannot be told
            // from a key that was left out.
            double sensitivity = 0.0;
            int scrollWheelStep = 60;
            bool operator==(const Mouse&) const = default;
        };
        struct Cursor {
            std::string theme;
            int size = 24;
            bool hardwareCursor = true;
            bool followsFocus = false;
            bool hideWhenTyping = false;
            int hideTimeoutMs = 0;
            bool operator==(const Cursor&) const = default;
        };
        struct DragEdgeScroll {
            bool enabled = true;
            int triggerZone = 30;
            int delayMs = 100;
            double maxSpeed = 1500.0;
            bool operator==(const DragEdgeScroll&) const = default;
        };
        struct Focus {
            bool followsMouse = false;
            std::optional<double> followsMouseMaxScroll;
            bool hoverRaises = true;
            bool operator==(const Focus&) const = default;
        };
        struct Tablet {
            bool enabled = true;
            std::string mapToOutput;
            bool mapToFocusedOutput = false;
            bool mapToFocusedWindow = false;
            bool leftHanded = false;
            // All six numbers or none; a partly given matrix cannot be represented. A NaN among
            // them would make the tablet record unequal even to its own copy, and the input area
            // would then show as changed on each comparison.
            std::optional<std::array<float, 6>> calibrationMatrix;
            bool operator==(const Tablet&) const = default;
        };
        struct Touch {
            bool enabled = true;
            std::string mapToOutput;
            bool operator==(const Touch&) const = default;
        };
        // Settings for one named device. Apart from the name every field is optional and starts
        // empty, so a rule can state a single key and stay silent on the rest. An explicit false
        // or an empty string still counts as set, which is why readers have to test for presence
        // and not for the value.
        struct Device {
            std::string name;
            std::optional<std::string> layout;
            std::optional<std::string> variant;
            std::optional<std::string> options;
            std::optional<std::string> model;
            std::optional<int> repeatRate;
            std::optional<int> repeatDelay;
            std::optional<bool> enabled;
            std::optional<bool> tap;
            std::optional<bool> tapAndDrag;
            std::optional<DragLock> dragLock;
            std::optional<bool> naturalScroll;
            std::optional<bool> leftHanded;
            std::optional<AccelProfile> accelProfile;
            std::optional<double> sensitivity;
            std::optional<bool> disableWhileTyping;
            std::optional<ScrollMethod> scrollMethod;
            std::optional<ClickMethod> clickMethod;
            std::optional<TapButtonMap> tapButtonMap;
            std::optional<unsigned int> scrollButton;
            std::optional<bool> scrollButtonLock;
            bool operator==(const Device&) const = default;
        };

        bool middleClickPaste = true;
        bool clientWindowDrag = true;
        WindowDragToggle windowDragToggle = WindowDragToggle::None;
        ModRightDoubleClick modRightDoubleClick = ModRightDoubleClick::None;
        Keyboard keyboard;
        Touchpad touchpad;
        Mouse mouse;
        Cursor cursor;
        DragEdgeScroll dragEdgeScroll;
        Focus focus;
        Tablet tablet;
        Touch touch;
        // Names need not be unique: with two rules for one name, findDevice returns the earlier
        // and the later is not reached through it. The pointer it returns points into this vector,
        // so it dangles once the vector reallocates or its Config is destroyed.
        std::vector<Device> devices;

        // The first device rule named exactly so, or null.
        const Device* findDevice(std::string_view name) const;
        bool operator==(const Input&) const = default;
    };

    Colors colors;
    Appearance appearance;
    Animation animation;
    Effects effects;
    Overview overview;
    HotCorners hot_corners;
    Layout layout;
    // Behaviour switches common to workspaces. The similarly named workspace at the end is a list
    // of WorkspaceConfig records, and the two are compared under separate flags.
    Workspaces workspaces;
    ScreenCast screencast;
    General general;
    Drm drm;
    // (name, value) pairs in the table's key order.
    std::vector<std::pair<std::string, std::string>> environment;
    Events events;
    Input input;
    // Order is part of the value in this list and the ones below: swapping two entries counts as a
    // change even though the set of entries is the same.
    std::vector<Keybind> keybinds;
    std::vector<OutputRule> output;
    std::vector<WindowRule> windowRules;
    std::vector<LayerRule> layerRules;
    std::vector<SecurityContextRule> securityContextRules;
    std::vector<ScratchpadConfig> scratchpads;
    std::vector<WorkspaceConfig> workspace;
};

} // namespace halvoren
