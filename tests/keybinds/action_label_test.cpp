/*
 * Checks the text that actionLabel writes for a binding, using a table of bindings and expected
 * labels. Another test goes round in a circle: it parses a text, writes its label and parses that
 * again, which ties the form of the labels to the grammar of parseAction. The functions appendFlag
 * and workspaceReferenceLabel are also tested on their own.
 */
#include <gtest/gtest.h>

#include "keybinds/action_label.hpp"
#include "keybinds/action_string.hpp"

using namespace halvoren;

namespace {

// Without an argument the binding holds monostate, and the label of a known action is then its
// bare name, as for Spawn and ConfigReload.
Keybind binding(KeybindAction action, ActionArgument argument = std::monostate{}) {
    Keybind b;
    b.action = action;
    b.argument = std::move(argument);
    return b;
}

struct LabelCase {
    Keybind binding;
    const char* label;
};

class Label : public testing::TestWithParam<LabelCase> {};

// The instantiated cases run as suite "Labels/Label" and so stay apart from the plain TEST(Label,
// ...) tests below, which have another fixture class; one suite may not mix the two.
TEST_P(Label, WritesTheActionBack) { EXPECT_EQ(actionLabel(GetParam().binding), GetParam().label); }

using enum KeybindAction;

WorkspaceArg index(uint64_t n, std::string output = {}) { return {WorkspaceIndex{n}, std::move(output)}; }
// Keeps the name as given, even when it is all digits; the label has to tell the name "42" from
// the index 42.
WorkspaceArg named(std::string name) { return {WorkspaceName{std::move(name)}, {}}; }

INSTANTIATE_TEST_SUITE_P(
    Labels, Label,
    testing::Values(
        LabelCase{binding(WorkspaceSwitch, index(3)), "workspace-switch 3"},
        LabelCase{binding(WorkspaceSwitch, named("web")), "workspace-switch web"},
        LabelCase{binding(WorkspaceSwitch, named("42")), "workspace-switch --name 42"},
        LabelCase{binding(WorkspaceSwitch, named("")), "workspace-switch "},
        LabelCase{binding(WorkspaceSwitch, index(2, "DP-1")), "workspace-switch 2 --output DP-1"},
        LabelCase{binding(WorkspaceSwitch, OutputArg{"DP-1"}), "workspace-switch"},
        LabelCase{binding(WorkspaceMoveToOutput, WorkspaceMoveToOutputArg{"DP-2", std::nullopt}),
                  "workspace-move-to-output DP-2"},
        LabelCase{binding(WorkspaceMoveToOutput, WorkspaceMoveToOutputArg{"DP-2", index(4, "HDMI-A-1")}),
                  "workspace-move-to-output DP-2 4 --output HDMI-A-1"},
        LabelCase{binding(Submap, SubmapArg{""}), "submap unnamed"},
        LabelCase{binding(Submap, SubmapArg{"resize"}), "submap resize"},
        LabelCase{binding(Spawn, SpawnArg{"foot"}), "spawn foot"}, LabelCase{binding(Spawn, SpawnArg{""}), "spawn "},
        LabelCase{binding(Spawn), "spawn"},
        LabelCase{binding(WindowSetPrimaryExtent, FractionArg{0.333}), "window-set-primary-extent 0.33"},
        LabelCase{binding(WindowSetPrimaryExtent, FractionArg{1.0}), "window-set-primary-extent 1"},
        LabelCase{binding(WindowSetSecondaryExtent, FractionArg{2.5}), "window-set-secondary-extent 2.5"},
        LabelCase{binding(WindowModifyWidthLeft, FractionArg{0.05}), "window-modify-width-left +0.05"},
        LabelCase{binding(WindowModifyWidthLeft, FractionArg{-0.1}), "window-modify-width-left -0.1"},
        LabelCase{binding(OutputSdrWhite, SdrWhiteArg{203, "HDMI-A-1"}), "output-sdr-white 203 --output HDMI-A-1"},
        LabelCase{binding(OutputSdrWhite, SdrWhiteArg{203.5, ""}), "output-sdr-white 203.5"},
        LabelCase{binding(EffectWindowSet, EffectWindowArg{"blur", "42"}), "effect-window-set blur --window 42"},
        LabelCase{binding(EffectWindowCycle, EffectWindowArg{"", ""}), "effect-window-cycle"},
        LabelCase{binding(EffectWindowCycle, EffectWindowArg{"", "7"}), "effect-window-cycle --window 7"},
        LabelCase{binding(EffectScreenSet, EffectScreenArg{"crt", "DP-1"}), "effect-screen-set crt --output DP-1"},
        LabelCase{binding(EffectCursorCycle, EffectCursorArg{"sparks"}), "effect-cursor-cycle sparks"},
        LabelCase{binding(EffectCursorSet, EffectCursorArg{""}), "effect-cursor-set"},
        LabelCase{binding(WindowMoveTo, WindowMoveToArg{"", 10, -20, WindowPositionAnchor::Center}),
                  "window-move-to center 10 -20"},
        LabelCase{binding(WindowMoveTo, WindowMoveToArg{"w", 1, 2, static_cast<WindowPositionAnchor>(12)}),
                  "window-move-to  1 2 --window w"},
        LabelCase{binding(WindowMoveBy, WindowMoveByArg{"abc", -5, 7}), "window-move-by -5 7 --window abc"},
        LabelCase{
            binding(WorkspaceSetLayout, LayoutModeArg{std::nullopt, {LayoutMode::Scrolling, LayoutMode::Dwindle}}),
            "workspace-set-layout toggle scrolling dwindle"},
        LabelCase{binding(WorkspaceSetLayout, LayoutModeArg{std::nullopt, {}}), "workspace-set-layout toggle"},
        LabelCase{binding(WorkspaceSetLayout, LayoutModeArg{LayoutMode::Master, {}}), "workspace-set-layout master"},
        LabelCase{binding(ColumnSetDisplay, ColumnDisplayArg{ColumnDisplay::Tabbed}), "column-set-display tabbed"},
        LabelCase{binding(ColumnSetDisplay, ColumnDisplayArg{ColumnDisplay::Normal}), "column-set-display normal"},
        LabelCase{binding(ColumnFocusTab, TabIndexArg{-2}), "column-focus-tab -2"},
        LabelCase{binding(WindowSetRegion, WindowRegionArg{WindowRegion::TopLeft}), "window-set-region top_left"},
        LabelCase{binding(SessionQuit, QuitArg{false}), "session-quit"},
        LabelCase{binding(SessionQuit, QuitArg{true}), "session-quit skip-confirmation"},
        LabelCase{binding(SessionQuit), "session-quit"}, LabelCase{binding(DpmsOff, OutputArg{""}), "dpms-off"},
        LabelCase{binding(DpmsOn, OutputArg{"DP-3"}), "dpms-on DP-3"},
        LabelCase{binding(ScratchpadToggle, ScratchpadArg{"notes"}), "scratchpad-toggle notes"},
        LabelCase{binding(WindowClose, WindowIdArg{""}), "window-close"},
        LabelCase{binding(WindowFocus, WindowIdArg{"ab12"}), "window-focus ab12"},
        LabelCase{binding(ConfigReload), "config-reload"},
        LabelCase{binding(static_cast<KeybindAction>(500)), "unknown"}, LabelCase{binding(None), "unknown"}));

// A label read back through the action grammar gives the same argument.
TEST(Label, ReadsBackThroughTheGrammar) {
    // Each text is already in the form the label uses, so it must come back letter for letter. A
    // text such as workspace-switch "web" would parse as well, but lose its quotes on the way.
    for (const char* text : {"workspace-switch 3 --output DP-1", "workspace-switch --name 42",
                             "workspace-move-to-output DP-2 4 --output HDMI-A-1", "window-move-to center 10 -20",
                             "effect-window-set blur --window 42", "workspace-set-layout toggle master stacking",
                             "output-sdr-white 203 --output HDMI-A-1", "window-modify-width-left +0.05"}) {
        Keybind parsed;
        ASSERT_TRUE(parseAction(text, parsed)) << text;
        EXPECT_EQ(actionLabel(parsed), text);
        Keybind again;
        ASSERT_TRUE(parseAction(actionLabel(parsed), again)) << text;
        // A mismatch in the text comparison above does not stop the test, so this still tells
        // whether a label that is spelled differently has kept the meaning.
        EXPECT_EQ(again.argument, parsed.argument) << text;
    }
}

TEST(Label, AppendFlag) {
    std::string text;
    // An empty value adds nothing, not even the flag, so an unset window or output can be passed
    // as it is.
    appendFlag(text, "window", "");
    EXPECT_EQ(text, "");
    appendFlag(text, "window", "7");
    EXPECT_EQ(text, "--window 7");
    // The separating blank appears only once the text has content: none before --window, one
    // before --output.
    appendFlag(text, "output", "DP-1");
    EXPECT_EQ(text, "--window 7 --output DP-1");
}

TEST(Label, WorkspaceReference) {
    EXPECT_EQ(workspaceReferenceLabel(WorkspaceIndex{64}), "64");
    // A bare number reads as an index, so a name made of digits needs its flag; "3a" has a letter
    // and can stand alone.
    EXPECT_EQ(workspaceReferenceLabel(WorkspaceName{"007"}), "--name 007");
    EXPECT_EQ(workspaceReferenceLabel(WorkspaceName{"3a"}), "3a");
    EXPECT_EQ(workspaceReferenceLabel(WorkspaceName{""}), "");
}

} // namespace
