// Which change and effect flags each difference between two configurations
// sets, read through their summaries (so the words and their order are
// checked along with the flags).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <vector>

#include "config/config.hpp"
#include "config/config_change.hpp"
#include "rule_test_support.hpp"

using namespace halvoren;
using halvoren::test::actionBinding;
using halvoren::test::outputRule;
using halvoren::test::patterns;
using ::testing::ElementsAreArray;

namespace {

// One row of the tables below: an edit and the two summaries it has to lead to. The expected
// strings are compared whole, so a row fails on a missing flag, on an extra one and on words in
// another order.
struct ChangeCase {
    // Printed through SCOPED_TRACE when a row fails. The rows share the same two checks, so
    // without it a failure would not tell which edit caused it.
    const char* name;
    // Edits the previous and the next configuration, both defaults at first
    // (a plain function: a std::function per case costs the unit its own code).
    void (*edit)(Config& previous, Config& next);
    // The sections that differ. An empty string means that no flag may be set, as for the
    // screencast setting, whose edit is expected to go unreported.
    const char* change;
    // What has to be redone for the change. It may be empty while the change is not: "autostart"
    // reports "general" but has no effect to apply.
    const char* effects;
};

// A table of cases puts itself on the list the test walks when it is made,
// so that no table is written and then left out.
class ChangeTable {
public:
    // Not explicit, because the tables are written with "= {...}", which needs a converting
    // constructor. The list keeps the address of the object, so a table must stay in place and
    // outlive the test; the namespace-scope constants below do.
    ChangeTable(std::initializer_list<ChangeCase> cases) : cases_(cases) { listed().push_back(this); }
    // An implicit copy would hold rows without being on the list, and the test would never visit
    // it. Declaring the copy operations deleted also leaves the class without implicit moves.
    ChangeTable(const ChangeTable&) = delete;
    ChangeTable& operator=(const ChangeTable&) = delete;

    static const std::vector<const ChangeTable*>& all() { return listed(); }
    // A view into the table's own vector, valid as long as the table itself.
    std::span<const ChangeCase> cases() const { return cases_; }

private:
    // The vector is a local static, so it is made by the first table constructor that asks for it,
    // during static initialization. A plain static member could still be unconstructed at that
    // point, depending on where it is defined.
    static std::vector<const ChangeTable*>& listed() {
        static std::vector<const ChangeTable*> tables;
        return tables;
    }

    // The rows are copied, since the array behind the initializer list does not outlive the
    // declaration. The copied pointers stay valid: they lead to string literals and to lambdas
    // without captures, which convert to plain function pointers.
    std::vector<ChangeCase> cases_;
};

// The title is the only part that varies, so two of these rules with different titles are a change
// to a rule that sets tearing, while two with the same title are no change at all.
WindowRule tearingRule(std::string title) {
    WindowRule rule;
    rule.title = patterns({std::move(title)});
    rule.tearing = true;
    return rule;
}

// The application pattern is fixed, so two calls with 0.9 and 0.8 differ in opacity alone. The
// rule sets neither tearing, an effect nor dialog attachment; where those effects are expected
// beside it, they come from its neighbour in the list.
WindowRule opacityRule(double opacity) {
    WindowRule rule;
    rule.appId = patterns({"foot"});
    rule.opacity = opacity;
    return rule;
}

// Changes that touch nothing or one value.
const ChangeTable kSmallChanges = {
    {"nothing", [](Config&, Config&) {}, "", ""},
    {"screencast only", [](Config&, Config& n) { n.screencast.disable_dynamic_confirmation = true; }, "", ""},
    {"one colour component by 1/255", [](Config&, Config& n) { n.colors.text_muted[2] += 1.0f / 255.0f; }, "colors",
     "view chrome, internal UI, overview presentation"},
};

// The output rules and what each of their fields sets.
const ChangeTable kOutputChanges = {
    {"output rules reordered",
     [](Config& p, Config& n) {
         // The same two rules in another order. The change flag is expected because the lists
         // differ as written, but no effect, because each output still has the same rule.
         p.output = {outputRule("DP-1"), outputRule("HDMI-A-1")};
         n.output = {outputRule("HDMI-A-1"), outputRule("DP-1")};
     },
     "outputs", ""},
    {"output name in other letter case",
     [](Config& p, Config& n) {
         // The names differ as text, which is enough for the change flag. No effect may follow:
         // for effects, DP-1 and dp-1 have to count as the same output.
         p.output = {outputRule("DP-1")};
         n.output = {outputRule("dp-1")};
     },
     "outputs", ""},
    {"an output rule at its defaults added", [](Config&, Config& n) { n.output = {outputRule("DP-1")}; }, "outputs",
     "output state, tearing policy, direct scanout policy, workspace inventory, workspace layout"},
    {"an output rule with a screen effect added",
     [](Config&, Config& n) {
         n.output = {outputRule("DP-1")};
         // The only difference from the case above, and the only source of the extra "effects"
         // word. A rule that leaves the screen effects alone must not ask for effects to be
         // redone.
         n.output[0].screen_effect = "crt";
     },
     "outputs", "output state, tearing policy, direct scanout policy, workspace inventory, workspace layout, effects"},
    {"output mode",
     [](Config& p, Config& n) {
         p.output = {outputRule("DP-1")};
         // Copying the previous list first leaves the single field set below as the only
         // difference, so the expected effect belongs to that field. The following cases work the
         // same way.
         n.output = p.output;
         n.output[0].mode = OutputMode{1920, 1080, 60000};
     },
     "outputs", "output state"},
    {"output tearing",
     [](Config& p, Config& n) {
         p.output = {outputRule("DP-1")};
         n.output = p.output;
         n.output[0].tearing = true;
     },
     "outputs", "tearing policy"},
    {"output direct scanout",
     [](Config& p, Config& n) {
         p.output = {outputRule("DP-1")};
         n.output = p.output;
         n.output[0].direct_scanout = false;
     },
     "outputs", "direct scanout policy"},
    {"output fixed workspaces",
     [](Config& p, Config& n) {
         p.output = {outputRule("DP-1")};
         n.output = p.output;
         // Expected to alter which workspaces exist but not how they are laid out. The axis in the
         // next case is the reverse: layout without inventory.
         n.output[0].workspaces = OutputRule::Workspaces{uint64_t{3}};
     },
     "outputs", "workspace inventory"},
    {"output workspace axis",
     [](Config& p, Config& n) {
         p.output = {outputRule("DP-1")};
         n.output = p.output;
         n.output[0].workspace_axis = WorkspaceAxis::Horizontal;
     },
     "outputs", "workspace layout"},
    {"output screen effect",
     [](Config& p, Config& n) {
         p.output = {outputRule("DP-1")};
         n.output = p.output;
         // The cast effect has to raise the same flag as the screen effect in the added rule
         // above, without touching the output state.
         n.output[0].screen_cast_effect = "blink";
     },
     "outputs", "effects"},
    {"output focus at startup only",
     [](Config& p, Config& n) {
         p.output = {outputRule("DP-1")};
         n.output = p.output;
         // The rule differs, so the section is reported, but the value matters at startup only and
         // a running session has nothing to redo.
         n.output[0].focus_at_startup = true;
     },
     "outputs", ""},
};

// Borders, bars and blur, with the layer rules that ask for blur.
const ChangeTable kAppearanceChanges = {
    {"border width moved to the outer border",
     [](Config& p, Config& n) {
         // Two units leave the outer border and two are added to the inner one. Only the chrome is
         // expected to be redone, whereas the next case, which grows border_width with nothing
         // taken away in exchange, also needs a new workspace layout.
         p.appearance.outer_border_width = 2;
         n.appearance.border_width = p.appearance.border_width + 2;
     },
     "appearance", "view chrome"},
    {"border width grown", [](Config&, Config& n) { n.appearance.border_width = 5; }, "appearance",
     "workspace layout, view chrome"},
    {"tab bar height", [](Config&, Config& n) { n.appearance.tab_bar.height = 30; }, "appearance",
     "workspace layout, view chrome"},
    {"title bar mode", [](Config&, Config& n) { n.appearance.title_bar.mode = TitleBarMode::Forced; }, "appearance",
     "workspace layout, view chrome"},
    {"blur radius", [](Config&, Config& n) { n.appearance.blur.radius = 9; }, "appearance",
     "scene blur, view chrome, layer effects"},
    {"optimized blur on: a window rule asking for it changes no blur",
     [](Config&, Config& n) {
         // Both configurations keep the default blur settings, so the rule is the only difference.
         // The missing "scene blur" is the point of the case: a window rule must not ask for it
         // here.
         WindowRule rule;
         rule.blurOptimized = true;
         n.windowRules = {rule};
     },
     "window rules", "view chrome"},
    {"optimized blur off: the first layer rule asking for it",
     [](Config& p, Config& n) {
         // Switched off on both sides, so that the switch is not itself a difference. What remains
         // is the new layer rule, which now has to bring in "scene blur" as well.
         p.appearance.blur.optimized = false;
         n.appearance.blur.optimized = false;
         LayerRule rule;
         rule.blurOptimized = true;
         n.layerRules = {rule};
     },
     "layer rules", "scene blur, layer effects"},
    {"a layer rule",
     [](Config&, Config& n) {
         LayerRule rule;
         rule.namespacePattern = patterns({"waybar"});
         // Asks for blur without the optimized kind, so "layer effects" is expected alone, without
         // the "scene blur" of the case above.
         rule.blur = true;
         n.layerRules = {rule};
     },
     "layer rules", "layer effects"},
};

// The layout, workspace rules and workspaces.
const ChangeTable kLayoutChanges = {
    {"layout gap", [](Config&, Config& n) { n.layout.gap = 12; }, "layout", "workspace layout"},
    {"a named workspace rule",
     [](Config&, Config& n) {
         WorkspaceConfig rule;
         // A named rule is expected to affect the inventory as well as the layout. The rule by
         // index in the next case affects the layout only.
         rule.name = "web";
         n.workspace = {rule};
     },
     "workspace rules", "workspace inventory, workspace layout"},
    {"a workspace rule by index",
     [](Config&, Config& n) {
         WorkspaceConfig rule;
         rule.index = 2;
         rule.layout.gap = 20;
         n.workspace = {rule};
     },
     "workspace rules", "workspace layout"},
    {"a named workspace rule moves to an output in other letter case",
     [](Config& p, Config& n) {
         WorkspaceConfig rule;
         rule.name = "web";
         rule.output = "DP-1";
         p.workspace = {rule};
         // The previous configuration has already taken its copy, so it keeps "DP-1" while the
         // next one gets "dp-1". Unlike the case of an output rule's own name, this change of
         // letter case is expected to have an effect.
         rule.output = "dp-1";
         n.workspace = {rule};
     },
     "workspace rules", "workspace layout"},
    {"empty workspace above", [](Config&, Config& n) { n.workspaces.empty_above = true; }, "workspaces",
     "workspace inventory"},
    {"back and forth", [](Config&, Config& n) { n.workspaces.back_and_forth = true; }, "workspaces", ""},
};

// Animations and the overview.
const ChangeTable kAnimationChanges = {
    {"animation duration", [](Config&, Config& n) { n.animation.windows_move.duration_ms = 300; }, "animation",
     "animation state"},
    {"animation effect", [](Config&, Config& n) { n.animation.windows_in.effect = "melt"; }, "animation",
     "animation state, effects"},
    {"window drag physics", [](Config&, Config& n) { n.animation.windows_drag.physics = true; }, "animation",
     "animation state, effects"},
    {"window opacity timeline", [](Config&, Config& n) { n.animation.windows_opacity.duration_ms = 100; }, "animation",
     "view chrome, animation state"},
    {"animations off", [](Config&, Config& n) { n.animation.enabled = false; }, "animation",
     "view chrome, animation state"},
    {"overview zoom", [](Config&, Config& n) { n.overview.zoom = 0.4; }, "overview", "overview presentation"},
};

// The sections whose changes need little or nothing redone.
const ChangeTable kOtherSectionChanges = {
    {"general mod key", [](Config&, Config& n) { n.general.mod_key = ModifierKey::Alt; }, "general", "internal UI"},
    {"modal dialogs detached", [](Config&, Config& n) { n.general.attach_modal_dialogs = false; }, "general",
     "dialog attachment"},
    {"autostart", [](Config&, Config& n) { n.general.autostart = {"foot"}; }, "general", ""},
    {"drm", [](Config&, Config& n) { n.drm.ignored_devices = {"/dev/dri/card1"}; }, "drm", ""},
    {"environment", [](Config&, Config& n) { n.environment = {{"A", "1"}}; }, "environment", ""},
    {"events", [](Config&, Config& n) { n.events.lid_close = "session-lock"; }, "events", ""},
    {"cursor size", [](Config&, Config& n) { n.input.cursor.size = 32; }, "input", "input"},
    {"a device rule", [](Config&, Config& n) { n.input.devices.push_back({.name = "mouse"}); }, "input", "input"},
    {"effects frame rate", [](Config&, Config& n) { n.effects.max_fps = 30; }, "effects", "effects"},
    {"scratchpads", [](Config&, Config& n) { n.scratchpads = {{.name = "term"}}; }, "scratchpads", ""},
    {"security context rules",
     [](Config&, Config& n) {
         // The section is reported, but the expected effects are empty: a change to these rules
         // asks for nothing to be redone.
         SecurityContextRule rule;
         rule.allowGlobals = {"wl_seat"};
         n.securityContextRules = {rule};
     },
     "security context rules", ""},
};

// Bindings and hot corners that name effects.
const ChangeTable kBindingChanges = {
    {"a binding naming an effect",
     [](Config& p, Config& n) {
         // The set of effects named by the bindings goes from none to glow, and that difference is
         // what raises "effects".
         p.keybinds = {actionBinding("window-close")};
         n.keybinds = {actionBinding("effect-window-set glow")};
     },
     "keybinds", "effects"},
    {"a second binding naming the same effect",
     [](Config& p, Config& n) {
         p.keybinds = {actionBinding("effect-window-set glow")};
         n.keybinds = p.keybinds;
         // The binding list grows, but both sides name just glow, so the set of effects stays
         // equal and nothing is redone. The extra arguments after the name must not make it
         // another effect.
         n.keybinds.push_back(actionBinding("effect-window-set glow --window 3"));
     },
     "keybinds", ""},
    {"a disabled hot corner naming an effect",
     [](Config&, Config& n) { n.hot_corners.top_left.action = actionBinding("effect-screen-set crt"); }, "hot corners",
     "input"},
    {"an enabled hot corner naming an effect",
     [](Config&, Config& n) {
         // The case above has the same action on a corner left disabled and expects "input" only.
         // Enabling the corner is what makes its effect count.
         n.hot_corners.top_left.enabled = true;
         n.hot_corners.top_left.action = actionBinding("effect-screen-set crt");
     },
     "hot corners", "input, effects"},
};

// Window rules.
const ChangeTable kWindowRuleChanges = {
    {"a tearing rule's title",
     [](Config& p, Config& n) {
         // The rule sets tearing on both sides and only its title differs. That still alters which
         // windows may tear, so the tearing policy has to be redone.
         p.windowRules = {tearingRule("game")};
         n.windowRules = {tearingRule("gaming")};
     },
     "window rules", "tearing policy, view chrome"},
    {"a rule without tearing",
     [](Config& p, Config& n) {
         // The tearing rule is equal on both sides and the opacity next to it changes. "tearing
         // policy" must stay out: the mere presence of a tearing rule is not enough.
         p.windowRules = {tearingRule("game"), opacityRule(0.9)};
         n.windowRules = {tearingRule("game"), opacityRule(0.8)};
     },
     "window rules", "view chrome"},
    {"opacity beside a rule with a window effect",
     [](Config& p, Config& n) {
         // The effect rule is the same on both sides, yet "effects" is expected once any rule
         // beside it changes. This differs from tearing above, where an unchanged rule adds
         // nothing.
         WindowRule effect;
         effect.windowEffect = "glow";
         p.windowRules = {effect, opacityRule(0.9)};
         n.windowRules = {effect, opacityRule(0.8)};
     },
     "window rules", "view chrome, effects"},
    {"opacity beside a rule attaching dialogs",
     [](Config& p, Config& n) {
         WindowRule attach;
         // Set to false, and still enough: with this rule in both lists, the opacity change beside
         // it has to raise "dialog attachment".
         attach.attachToParent = false;
         p.windowRules = {attach, opacityRule(0.9)};
         n.windowRules = {attach, opacityRule(0.8)};
     },
     "window rules", "view chrome, dialog attachment"},
    {"a rule's patterns reordered",
     [](Config& p, Config& n) {
         WindowRule rule;
         // The same two patterns are swapped for the next configuration. Their order is part of
         // the comparison, so the rule counts as changed although the set of patterns is equal.
         rule.appId = patterns({"a", "b"});
         p.windowRules = {rule};
         rule.appId = patterns({"b", "a"});
         n.windowRules = {rule};
     },
     "window rules", "view chrome"},
};

TEST(ConfigChangeTable, FlagsAndSummaries) {
    // Stops the test if no table has put itself on the list, since the loop would then pass
    // without checking anything. The check on empty tables below has the same purpose.
    ASSERT_FALSE(ChangeTable::all().empty());
    for (const ChangeTable* table : ChangeTable::all()) {
        EXPECT_FALSE(table->cases().empty());
        for (const ChangeCase& c : table->cases()) {
            SCOPED_TRACE(c.name);
            // A fresh pair for each row, so no edit leaks into the next one. An edit that sets a
            // value must pick one that differs from the default, or the row compares two equal
            // configurations.
            Config previous, next;
            c.edit(previous, next);
            EXPECT_EQ(ConfigChange::between(previous, next).summary(), c.change);
            EXPECT_EQ(ConfigEffects::between(previous, next).summary(), c.effects);
        }
    }
}

// Pins the full vocabulary and its order. The tables see only a few words at a time, so a word
// that no row uses is still checked here.
TEST(ConfigChangeTable, EverythingNamesEveryWordInOrder) {
    EXPECT_EQ(ConfigChange::everything().summary(),
              "colors, appearance, animation, overview, hot corners, layout, workspaces, general, drm, environment, "
              "events, input, keybinds, outputs, window rules, layer rules, security context rules, scratchpads, "
              "workspace rules, effects");
    EXPECT_EQ(ConfigEffects::everything().summary(),
              "output state, tearing policy, direct scanout policy, workspace inventory, workspace layout, scene blur, "
              "view chrome, internal UI, animation state, layer effects, input, overview presentation, effects, "
              "dialog attachment");
    // With no flag set the summary is empty text rather than a word for "none", which is what the
    // empty strings in the tables rely on.
    EXPECT_EQ(ConfigChange{}.summary(), "");
    EXPECT_EQ(ConfigEffects{}.summary(), "");
}

TEST(ConfigChangeTable, EffectRootsAreSortedAndUnique) {
    Config config;
    // Five bindings that leave two names: glow appears twice and counts once, "off" names no
    // effect, and window-close is no effect action.
    config.keybinds = {actionBinding("effect-window-set glow"), actionBinding("effect-border-cycle rainbow"),
                       actionBinding("effect-window-set off"), actionBinding("effect-window-set glow"),
                       actionBinding("window-close")};
    config.hot_corners.bottom_right = {.enabled = true, .action = actionBinding("effect-cursor-set trail")};
    // On a disabled corner, so "hidden" must be missing from the result, while "trail" on the
    // enabled corner above is included.
    config.hot_corners.top_left = {.enabled = false, .action = actionBinding("effect-cursor-set hidden")};
    // ElementsAreArray compares order and length, so a duplicate glow or an unsorted list fails as
    // well as a wrong name.
    EXPECT_THAT(configuredEffectActionRoots(config), ElementsAreArray({"glow", "rainbow", "trail"}));
}

} // namespace
