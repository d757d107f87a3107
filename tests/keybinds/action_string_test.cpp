/*
 * Checks the way from an action string to a filled binding. splitActionString breaks a text into
 * words under its quoting rules, parseAction takes a whole text, parseActionWords takes words that
 * are already split, and effectActionReference reads the name of an effect or pool back out of a
 * parsed binding. The first two are driven by tables in which a refused text is marked by nullopt
 * or by the action None.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "keybinds/action_string.hpp"

using namespace halvoren;

namespace {

using Words = std::vector<std::string>;

struct SplitCase {
    std::string text;
    // nullopt marks a text that ends inside a quote or right after a backslash; a blank text is
    // valid and gives an empty list.
    std::optional<Words> words;
};

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, Words) { EXPECT_EQ(splitActionString(GetParam().text), GetParam().words) << GetParam().text; }

// Quoted and bare pieces that touch form one word, so a"b c"d gives "ab cd", and a pair of quotes
// with nothing inside still gives an empty word. The last row ends in an escaped quote, which does
// not close the word.
INSTANTIATE_TEST_SUITE_P(
    Quoting, Split,
    testing::ValuesIn(std::vector<SplitCase>{
        SplitCase{"", Words{}}, SplitCase{" \t\r\n ", Words{}}, SplitCase{"  a  b\tc\n", Words{"a", "b", "c"}},
        SplitCase{"workspace-switch \"my ws\"", Words{"workspace-switch", "my ws"}},
        SplitCase{"workspace-switch my\\ ws", Words{"workspace-switch", "my ws"}},
        SplitCase{"workspace-switch 'my ws'", Words{"workspace-switch", "my ws"}},
        SplitCase{"a\"b c\"d", Words{"ab cd"}}, SplitCase{"\"\" x", Words{"", "x"}},
        SplitCase{"submap ''", Words{"submap", ""}},
        SplitCase{"'a\\b'", Words{"a\\b"}},                   // no escapes inside single quotes
        SplitCase{"\"a\\\"b\\\\c\\d\"", Words{"a\"b\\c\\d"}}, // \" and \\ lose their backslash
        SplitCase{"\\'x \\\"", Words{"'x", "\""}}, SplitCase{"'it''s'", Words{"its"}},
        SplitCase{"submap \"res", std::nullopt}, SplitCase{"submap 'res", std::nullopt},
        SplitCase{"submap res\\", std::nullopt}, SplitCase{"'", std::nullopt}, SplitCase{"\"a\\\"", std::nullopt}}));

TEST(ActionString, EscapedDoubleQuoteKeepsItsSevenBytes) {
    auto words = splitActionString("\"a\\\"b\\\\c\\d\"");
    ASSERT_TRUE(words);
    ASSERT_EQ(words->size(), 1u);
    // The seven are a, quote, b, backslash, c, backslash, d. The first two escapes lose one
    // backslash each, while the backslash before d stays because d is not an escapable character.
    EXPECT_EQ((*words)[0].size(), 7u);
}

struct ActionCase {
    std::string text;
    KeybindAction action; // None: the text is refused
    ActionArgument argument = std::monostate{};
};

class Action : public testing::TestWithParam<ActionCase> {};

TEST_P(Action, Parses) {
    const auto& c = GetParam();
    Keybind out;
    out.keysym = 'x';
    out.submap = "kept";
    bool ok = parseAction(c.text, out);
    EXPECT_EQ(ok, c.action != KeybindAction::None) << c.text;
    if (ok) {
        EXPECT_EQ(out.action, c.action) << c.text;
        EXPECT_EQ(out.argument, c.argument) << c.text << " index " << out.argument.index();
    } else {
        // A new Keybind already starts with None and alternative 0, so this holds whether a
        // refusal leaves the binding alone or resets it.
        EXPECT_EQ(out.action, KeybindAction::None) << c.text;
        EXPECT_EQ(out.argument.index(), 0u) << c.text;
    }
    // Only the action and its argument are ever written.
    EXPECT_EQ(out.keysym, static_cast<uint32_t>('x'));
    EXPECT_EQ(out.submap, "kept");
}

using enum KeybindAction;

// The text after spawn is not split: once the blanks behind the name are skipped, the rest is kept
// byte for byte with its quotes, backslashes and trailing blanks, so "spawn  term  " gives "term
// ". workspace-switch does go through the quoting rules. Names are case-sensitive, a command or
// submap name may not be empty, window-close may omit its id, and config-reload refuses an extra
// word.
INSTANTIATE_TEST_SUITE_P(
    Texts, Action,
    testing::ValuesIn(std::vector<ActionCase>{
        ActionCase{"", None},
        ActionCase{"  \t ", None},
        ActionCase{" window-close ", WindowClose, WindowIdArg{""}},
        ActionCase{"window-close abc", WindowClose, WindowIdArg{"abc"}},
        ActionCase{"spawn", None},
        ActionCase{"spawn   ", None},
        ActionCase{"spawn  term  ", Spawn, SpawnArg{"term  "}},
        ActionCase{"spawn foot -e 'sh -c \"x\"'", Spawn, SpawnArg{"foot -e 'sh -c \"x\"'"}},
        ActionCase{"\tspawn\tfoot\\ bar", Spawn, SpawnArg{"foot\\ bar"}},
        ActionCase{"spawnx foot", None},
        ActionCase{"workspace-switch \"my ws\"", WorkspaceSwitch, WorkspaceArg{WorkspaceName{"my ws"}, ""}},
        ActionCase{"workspace-switch my\\ ws", WorkspaceSwitch, WorkspaceArg{WorkspaceName{"my ws"}, ""}},
        ActionCase{"workspace-switch 3 --output DP-1", WorkspaceSwitch, WorkspaceArg{WorkspaceIndex{3}, "DP-1"}},
        ActionCase{"Workspace-switch 3", None},
        ActionCase{"submap resize", Submap, SubmapArg{"resize"}},
        ActionCase{"submap \"\"", None},
        ActionCase{"submap \"res", None},
        ActionCase{"submap 'res", None},
        ActionCase{"submap res\\", None},
        ActionCase{"config-reload", ConfigReload},
        ActionCase{"config-reload now", None},
        ActionCase{"nosuch-action", None},
        ActionCase{"effect-window-set blur --window 42", EffectWindowSet, EffectWindowArg{"blur", "42"}},
        ActionCase{"window-move-by -10 +20", WindowMoveBy, WindowMoveByArg{"", -10, 20}},
        ActionCase{"workspace-set-layout toggle scrolling dwindle", WorkspaceSetLayout,
                   LayoutModeArg{std::nullopt, {LayoutMode::Scrolling, LayoutMode::Dwindle}}}}));

TEST(ActionString, WordsFailWithoutTouchingTheBinding) {
    Keybind out;
    out.action = KeybindAction::CursorHide;
    // An empty list, an unknown name and a missing required argument each fail with nothing
    // stored, so CursorHide survives all three.
    EXPECT_FALSE(parseActionWords(Words{}, out));
    EXPECT_FALSE(parseActionWords(Words{"nosuch"}, out));
    EXPECT_FALSE(parseActionWords(Words{"workspace-switch"}, out));
    EXPECT_EQ(out.action, KeybindAction::CursorHide);
    // Without --name the word 3 would be read as WorkspaceIndex 3.
    ASSERT_TRUE(parseActionWords(Words{"workspace-switch", "--name", "3"}, out));
    EXPECT_EQ(out.action, KeybindAction::WorkspaceSwitch);
    EXPECT_EQ(out.argument, (ActionArgument{WorkspaceArg{WorkspaceName{"3"}, ""}}));
}

TEST(ActionString, EffectReferences) {
    struct Case {
        const char* text;
        std::optional<std::string_view> name;
        // The defaults of kind and pool only fill the rows without a name; the loop moves on
        // before it would compare them.
        EffectKind kind = EffectKind::Animation;
        bool pool = false;
    };
    // Set actions name one effect, cycle actions name a pool. "effect-screen-set off" parses but
    // refers to no effect, and neither do toggle, reset or a cycle without a pool.
    for (const auto& c : {Case{"effect-window-set blur", "blur", EffectKind::Window, false},
                          Case{"effect-window-cycle calm --window 3", "calm", EffectKind::Window, true},
                          Case{"effect-border-set glow", "glow", EffectKind::Border, false},
                          Case{"effect-border-cycle rainbow", "rainbow", EffectKind::Border, true},
                          Case{"effect-screen-set crt --output DP-1", "crt", EffectKind::Screen, false},
                          Case{"effect-screen-cycle moods", "moods", EffectKind::Screen, true},
                          Case{"effect-cursor-set trail", "trail", EffectKind::Cursor, false},
                          Case{"effect-cursor-cycle sparks", "sparks", EffectKind::Cursor, true},
                          Case{"effect-screen-set off", std::nullopt}, Case{"effect-border-cycle", std::nullopt},
                          Case{"effect-window-toggle", std::nullopt}, Case{"effect-screen-reset DP-1", std::nullopt},
                          Case{"spawn blur", std::nullopt}}) {
        Keybind binding;
        ASSERT_TRUE(parseAction(c.text, binding)) << c.text;
        auto reference = effectActionReference(binding);
        // This has to end the test on a mismatch, since *c.name below is only valid when both
        // sides have a value.
        ASSERT_EQ(reference.has_value(), c.name.has_value()) << c.text;
        if (!reference) continue;
        EXPECT_EQ(reference->name, *c.name) << c.text;
        EXPECT_EQ(reference->kind, c.kind) << c.text;
        EXPECT_EQ(reference->pool, c.pool) << c.text;
    }
    // The alternative must be the one the action reads.
    Keybind mismatched;
    mismatched.action = KeybindAction::EffectScreenSet;
    mismatched.argument = EffectWindowArg{"blur", ""};
    EXPECT_FALSE(effectActionReference(mismatched));
}

} // namespace
