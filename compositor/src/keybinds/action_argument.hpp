#pragma once
// The argument an action carries: one record per argument syntax, gathered in
// the variant every binding and action request holds.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "keybinds/neighbour_enums.hpp"

namespace halvoren {

struct ActionSpec;

// The syntax of the words that follow an action's name.
enum class ActionArgKind : uint8_t {
    None = 0,
    Command = 1,
    SubmapName = 2,
    Fraction = 3,
    WorkspaceSelector = 4,
    WorkspaceToOutput = 5,
    OutputName = 6,
    OptionalOutputName = 7,
    OptionalScratchpad = 8,
    WindowId = 9,
    OptionalWindowId = 10,
    FractionDelta = 11,
    LayoutModeChoice = 12,
    RegionName = 13,
    ColumnDisplayName = 14,
    TabIndex = 15,
    QuitOptions = 16,
    EffectWindowSet = 17,
    EffectWindowCycle = 18,
    EffectScreenSet = 19,
    EffectScreenCycle = 20,
    EffectCursorSet = 21,
    EffectCursorCycle = 22,
    SdrWhite = 23,
    WindowMoveTo = 24,
    WindowMoveBy = 25,
};

// Where a window is placed relative to the point it is moved to.
enum class WindowPositionAnchor : uint8_t {
    TopLeft = 0,
    TopRight = 1,
    BottomLeft = 2,
    BottomRight = 3,
    Top = 4,
    Bottom = 5,
    Left = 6,
    Right = 7,
    Center = 8,
};

struct WindowPositionAnchorName {
    WindowPositionAnchor anchor;
    std::string_view name;
};

inline constexpr std::array<WindowPositionAnchorName, 9> kWindowPositionAnchorNames = {{
    {WindowPositionAnchor::TopLeft, "top_left"},
    {WindowPositionAnchor::TopRight, "top_right"},
    {WindowPositionAnchor::BottomLeft, "bottom_left"},
    {WindowPositionAnchor::BottomRight, "bottom_right"},
    {WindowPositionAnchor::Top, "top"},
    {WindowPositionAnchor::Bottom, "bottom"},
    {WindowPositionAnchor::Left, "left"},
    {WindowPositionAnchor::Right, "right"},
    {WindowPositionAnchor::Center, "center"},
}};

// The name of an anchor; empty for a value outside the nine anchors.
std::string_view windowPositionAnchorName(WindowPositionAnchor anchor);
// The anchor of that exact (case-sensitive) name.
std::optional<WindowPositionAnchor> windowPositionAnchorNamed(std::string_view name);

struct SpawnArg {
    std::string command;
    bool operator==(const SpawnArg&) const = default;
};

struct SubmapArg {
    std::string name;
    bool operator==(const SubmapArg&) const = default;
};

// A width or height fraction, or a signed change of one.
struct FractionArg {
    double value = 0;
    bool operator==(const FractionArg&) const = default;
};

// A workspace by its 1-based position in its output's group.
struct WorkspaceIndex {
    uint64_t index = 0;
    bool operator==(const WorkspaceIndex&) const = default;
};

// A workspace by name, exactly as typed.
struct WorkspaceName {
    std::string name;
    bool operator==(const WorkspaceName&) const = default;
};

using WorkspaceSelector = std::variant<WorkspaceIndex, WorkspaceName>;

struct WorkspaceArg {
    WorkspaceSelector workspace;
    std::string output; // empty: no output named
    bool operator==(const WorkspaceArg&) const = default;
};

// Every name below is kept as typed; empty means none was given.
struct OutputArg {
    std::string output;
    bool operator==(const OutputArg&) const = default;
};

struct ScratchpadArg {
    std::string name;
    bool operator==(const ScratchpadArg&) const = default;
};

struct WindowIdArg {
    std::string window;
    bool operator==(const WindowIdArg&) const = default;
};

struct LayoutModeArg {
    std::optional<LayoutMode> mode; // empty: toggle
    std::vector<LayoutMode> cycle;  // the toggle's modes: none, or two or more distinct ones
    bool operator==(const LayoutModeArg&) const = default;
};

struct ColumnDisplayArg {
    ColumnDisplay display = ColumnDisplay::Normal;
    bool operator==(const ColumnDisplayArg&) const = default;
};

// A tab position, 1-based from the start or negative from the end; never 0.
struct TabIndexArg {
    int32_t index = 0;
    bool operator==(const TabIndexArg&) const = default;
};

struct QuitArg {
    bool skipConfirmation = false;
    bool operator==(const QuitArg&) const = default;
};

// A preset or pool name for a window or its border, with an optional window.
struct EffectWindowArg {
    std::string effect;
    std::string window;
    bool operator==(const EffectWindowArg&) const = default;
};

struct EffectScreenArg {
    std::string effect;
    std::string output;
    bool operator==(const EffectScreenArg&) const = default;
};

struct EffectCursorArg {
    std::string effect;
    bool operator==(const EffectCursorArg&) const = default;
};

// An output's SDR reference white in cd/m².
struct SdrWhiteArg {
    double nits = 0;
    std::string output;
    bool operator==(const SdrWhiteArg&) const = default;
};

struct WindowMoveToArg {
    std::string window;
    int32_t x = 0;
    int32_t y = 0;
    WindowPositionAnchor anchor = WindowPositionAnchor::TopLeft;
    bool operator==(const WindowMoveToArg&) const = default;
};

struct WindowMoveByArg {
    std::string window;
    int32_t dx = 0;
    int32_t dy = 0;
    bool operator==(const WindowMoveByArg&) const = default;
};

struct WindowRegionArg {
    WindowRegion region = WindowRegion::Left;
    bool operator==(const WindowRegionArg&) const = default;
};

struct WorkspaceMoveToOutputArg {
    std::string destination;               // the output word the workspace goes to
    std::optional<WorkspaceArg> workspace; // empty: the active workspace
    bool operator==(const WorkspaceMoveToOutputArg&) const = default;
};

// The alternatives keep their positions: requests and bindings are written
// and read by index.
using ActionArgument = std::variant<std::monostate, SpawnArg, SubmapArg, FractionArg, WorkspaceArg, OutputArg,
                                    ScratchpadArg, WindowIdArg, LayoutModeArg, ColumnDisplayArg, TabIndexArg, QuitArg,
                                    EffectWindowArg, EffectScreenArg, EffectCursorArg, SdrWhiteArg, WindowMoveToArg,
                                    WindowMoveByArg, WindowRegionArg, WorkspaceMoveToOutputArg>;

static_assert(std::variant_size_v<ActionArgument> == 20);

// Range checks shared with the request reader of the control channel.
bool validActionFraction(double value);      // finite, 0.1..4.0
bool validActionFractionDelta(double value); // finite, non-zero, |x| <= 0.9
bool validSdrWhiteNits(double value);        // finite, 80..1000

// Reads the words after an action's name by the row's argument syntax.
// Nothing when the words do not fit; names are not resolved here.
std::optional<ActionArgument> parseActionPayload(const ActionSpec& spec, std::span<const std::string> words);

} // namespace halvoren
