// The [keybinds] table: chords, the short and the table form, options,
// submaps, the order of the bindings and which one a key press finds.

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "keybinds/binding_match.hpp"
#include "keybinds/default_keybinds.hpp"
#include "load_fixture.hpp"

using namespace halvoren;
using halvoren::test::ConfigLoad;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::SizeIs;

namespace {

constexpr uint32_t kShift = 1, kAlt = 8, kLogo = 64;

class Keybinds : public ConfigLoad {
protected:
    // The bindings the file added, which follow the built-in ones it left
    // alone (those keep their order); kept until the next load, so that
    // references into them stay valid.
    const std::vector<Keybind>& bindings() const {
        const std::vector<Keybind>& all = loaded().keybinds;
        if (all == addedFrom_) return added_;
        const std::vector<Keybind> builtIn = defaultKeybinds();
        size_t i = 0;
        for (size_t j = 0; j < builtIn.size() && i < all.size(); ++j)
            if (all[i] == builtIn[j]) ++i;
        added_.assign(all.begin() + static_cast<std::ptrdiff_t>(i), all.end());
        addedFrom_ = all;
        return added_;
    }
    mutable std::vector<Keybind> added_;
    mutable std::vector<Keybind> addedFrom_;

    std::vector<KeybindAction> actions() const {
        std::vector<KeybindAction> out;
        for (const auto& b : bindings()) out.push_back(b.action);
        return out;
    }
};

TEST_F(Keybinds, TheBuiltInBindingsStayUnlessTheTableReplacesTheirChord) {
    // A file without the table, or with an empty one, keeps every built-in binding.
    for (const char* text : {"[general]\n", "[output.HEADLESS-1]\nscale = 2\n", "[keybinds]\n"}) {
        EXPECT_THAT(load(text), IsEmpty()) << text;
        EXPECT_EQ(loaded().keybinds, defaultKeybinds()) << text;
    }
    // An entry replaces the built-in binding of its chord and comes last.
    EXPECT_THAT(load("[keybinds]\n\"Mod+q\" = \"window-close\"\n\"Mod+F12\" = \"config-reload\"\n"), IsEmpty());
    const std::vector<Keybind>& all = loaded().keybinds;
    ASSERT_EQ(all.size(), defaultKeybinds().size() + 1);
    ASSERT_THAT(bindings(), SizeIs(2));
    // The table's order: "Mod+F12" sorts before "Mod+q".
    EXPECT_EQ(all.back().keysym, uint32_t{XKB_KEY_q});
    EXPECT_EQ(all.back().action, KeybindAction::WindowClose);
    size_t withQ = 0;
    for (const auto& b : all) withQ += b.usesMod && b.modifiers == 0 && b.keysym == XKB_KEY_q && b.submap.empty();
    EXPECT_EQ(withQ, 1u);
}

TEST_F(Keybinds, AFailedLoadKeepsTheBuiltInBindings) {
    load("[keybinds]\n\"Mod+q\" = \"window-close\"\n[[input.device]]\nname = \"\"\n");
    EXPECT_EQ(loaded().keybinds, defaultKeybinds());
}

TEST_F(Keybinds, TheShortForm) {
    EXPECT_THAT(load("[keybinds]\n\"Mod+Return\" = \"spawn foot --server\"\n"), IsEmpty());
    ASSERT_THAT(bindings(), SizeIs(1));
    const Keybind& b = bindings()[0];
    EXPECT_TRUE(b.usesMod);
    EXPECT_EQ(b.keysym, uint32_t{XKB_KEY_Return});
    EXPECT_EQ(b.action, KeybindAction::Spawn);
    EXPECT_TRUE(b.repeat);
    EXPECT_FALSE(b.allowWhenLocked || b.allowWhenInhibited);
    EXPECT_EQ(b.cooldownMs, 0);
    EXPECT_FALSE(b.submapAfter);
}

TEST_F(Keybinds, TheTableFormWithOnlyAnActionIsTheShortForm) {
    load("[keybinds]\n\"Mod+Return\" = \"spawn foot\"\n");
    Keybind shortForm = bindings().at(0);
    load("[keybinds]\n\"Mod+Return\" = { action = \"spawn foot\" }\n");
    EXPECT_EQ(bindings().at(0), shortForm);
}

TEST_F(Keybinds, Options) {
    auto found = load(R"([keybinds]
"Mod+q" = { action = "window-close", repeat = false, allow_when_locked = true, allow_when_inhibited = true, cooldown_ms = 500 }
"Mod+w" = { action = "window-close", repeat = 0, allow_when_locked = "yes" }
)");
    EXPECT_THAT(found, ElementsAreArray({"ignoring keybinds.Mod+w.repeat (expected boolean)",
                                   "ignoring keybinds.Mod+w.allow_when_locked (expected boolean)"}));
    ASSERT_THAT(bindings(), SizeIs(2));
    const Keybind& q = bindings()[0];
    EXPECT_FALSE(q.repeat);
    EXPECT_TRUE(q.allowWhenLocked && q.allowWhenInhibited);
    EXPECT_EQ(q.cooldownMs, 500);
    const Keybind& w = bindings()[1];
    EXPECT_TRUE(w.repeat);
    EXPECT_FALSE(w.allowWhenLocked);
}

TEST_F(Keybinds, Cooldowns) {
    struct Case {
        std::string value;
        int32_t cooldown;
        std::string message;
    };
    const std::string path = "keybinds.Mod+q.cooldown_ms";
    for (const auto& c : std::vector<Case>{{"5000000", 3600000, path + " = 5000000 out of range, clamped to 3600000"},
                                           {"-1", 0, path + " = -1 out of range, clamped to 0"},
                                           {"2.0", 2, ""},
                                           {"true", 1, ""},
                                           {"\"100\"", 0, "ignoring " + path + " (expected integer)"}}) {
        auto found = load("[keybinds]\n\"Mod+q\" = { action = \"window-close\", cooldown_ms = " + c.value + " }\n");
        if (c.message.empty())
            EXPECT_THAT(found, IsEmpty()) << c.value;
        else
            EXPECT_THAT(found, ElementsAre(c.message)) << c.value;
        ASSERT_THAT(bindings(), SizeIs(1)) << c.value;
        EXPECT_EQ(bindings()[0].cooldownMs, c.cooldown) << c.value;
    }
}

TEST_F(Keybinds, ALoneModifierDoesNotRepeat) {
    EXPECT_THAT(load("[keybinds]\nSuper = { action = \"overview-toggle\", repeat = true }\n"), IsEmpty());
    ASSERT_THAT(bindings(), SizeIs(1));
    EXPECT_TRUE(bindings()[0].modifierOnly);
    EXPECT_FALSE(bindings()[0].repeat);
}

// Holding the key of a binding that enters a submap must not enter it again
// on every repeat.
TEST_F(Keybinds, ABindingThatEntersASubmapDoesNotRepeat) {
    EXPECT_THAT(load(R"([keybinds]
"Mod+r" = { action = "window-cycle-primary-extent", submap = "resize", repeat = true }
"submap[resize],Escape" = { action = "window-center", submap = "reset" }
"submap[resize],h" = "window-swap-left"
)"),
                IsEmpty());
    ASSERT_THAT(bindings(), SizeIs(3));
    const Keybind& enter = bindings()[0];
    EXPECT_EQ(enter.submapAfter, "resize");
    EXPECT_FALSE(enter.repeat);
    EXPECT_FALSE(repeatsWhileHeld(enter));
    const Keybind& leave = bindings()[1];
    EXPECT_EQ(leave.submap, "resize");
    EXPECT_EQ(leave.submapAfter, "reset");
    EXPECT_FALSE(leave.repeat);
    // A binding inside the submap repeats as usual.
    EXPECT_TRUE(bindings()[2].repeat);
    EXPECT_TRUE(repeatsWhileHeld(bindings()[2]));
}

TEST_F(Keybinds, SubmapNames) {
    const std::string refused =
        "ignoring keybind 'Mod+r' (submap must be a non-empty name without ']' and may not be 'disable')";
    struct Case {
        std::string value;
        std::optional<std::string> entered; // unset: no binding
        std::vector<std::string> messages;
    };
    for (const auto& c : std::vector<Case>{
             {"\"resize\"", "resize", {}},
             {"\"Disable\"", "Disable", {}},
             {"\"\"", std::nullopt, {refused}},
             {"\"disable\"", std::nullopt, {refused}},
             {"\"a]b\"", std::nullopt, {refused}},
         }) {
        EXPECT_EQ(load("[keybinds]\n\"Mod+r\" = { action = \"window-close\", submap = " + c.value + " }\n"), c.messages)
            << c.value;
        if (c.entered) {
            ASSERT_THAT(bindings(), SizeIs(1)) << c.value;
            EXPECT_EQ(bindings()[0].submapAfter, c.entered) << c.value;
        } else {
            EXPECT_THAT(bindings(), IsEmpty()) << c.value;
        }
    }
    // A submap that is no string is ignored; the binding stays, entering nothing.
    for (std::string value : {"5", "{}"}) {
        EXPECT_THAT(load("[keybinds]\n\"Mod+r\" = { action = \"window-close\", submap = " + value + " }\n"),
                    ElementsAre("ignoring keybinds.Mod+r.submap (expected string)"));
        ASSERT_THAT(bindings(), SizeIs(1));
        EXPECT_FALSE(bindings()[0].submapAfter);
        EXPECT_TRUE(bindings()[0].repeat);
    }
}

TEST_F(Keybinds, EntriesThatYieldNoBinding) {
    struct Case {
        std::string entry;
        std::vector<std::string> messages;
    };
    for (const auto& c : std::vector<Case>{
             {"\"Mod+q\" = 5", {"ignoring keybind 'Mod+q' (expected string or table)"}},
             {"\"Mod+q\" = [\"window-close\"]", {"ignoring keybind 'Mod+q' (expected string or table)"}},
             {"\"Mod+q\" = { repeat = false }", {"ignoring keybind 'Mod+q' (table needs an 'action' string)"}},
             {"\"Mod+q\" = { action = 5, speed = 2 }",
              {"ignoring keybind 'Mod+q' (table needs an 'action' string)", "unknown key keybinds.Mod+q.speed"}},
             {"\"Mod+Nosuchkey\" = \"window-close\"", {"ignoring keybind 'Mod+Nosuchkey' (bad chord)"}},
             {"MouseLeft = \"window-close\"", {"ignoring keybind 'MouseLeft' (bad chord)"}},
             {"\"submap[],h\" = \"window-close\"", {"ignoring keybind 'submap[],h' (bad chord)"}},
             {"\"Mod+x\" = \"window-frobnicate now\"",
              {"ignoring keybind 'Mod+x' (unknown action 'window-frobnicate now')"}},
             {"\"Mod+s\" = \"scratchpad-toggle term\"", {"ignoring keybind 'Mod+s' (unknown scratchpad 'term')"}},
             {"\"Mod+g\" = \"effect-window-set glow\"", {"ignoring keybind 'Mod+g' (unknown effect 'glow')"}},
             {"\"Mod+q\" = { action = \"window-frobnicate\", speed = 2 }",
              // (in file order: the key comes before the value that is unknown)
              {"ignoring keybind 'Mod+q' (unknown action 'window-frobnicate')", "unknown key keybinds.Mod+q.speed"}},
         }) {
        EXPECT_EQ(load("[keybinds]\n" + c.entry + "\n"), c.messages) << c.entry;
        EXPECT_THAT(bindings(), IsEmpty()) << c.entry;
    }
}

TEST_F(Keybinds, ASubTableIsOneEntryNotASubmap) {
    auto found = load("[keybinds.resize]\n\"Mod+h\" = \"window-close\"\n\"Mod+l\" = \"window-close\"\n");
    EXPECT_THAT(found, ElementsAreArray({"ignoring keybind 'resize' (table needs an 'action' string)",
                                   "unknown key keybinds.resize.Mod+h", "unknown key keybinds.resize.Mod+l"}));
    EXPECT_THAT(bindings(), IsEmpty());
}

TEST_F(Keybinds, ATableThatIsNoTable) {
    EXPECT_THAT(load("keybinds = 5\n"), ElementsAre("ignoring keybinds (expected table)"));
    EXPECT_THAT(bindings(), IsEmpty());
}

TEST_F(Keybinds, BindingsStandInByteOrderOfTheirChords) {
    EXPECT_THAT(load(R"([keybinds]
b = "window-focus-right"
"Mod+a" = "window-focus-left"
"Alt+c" = "window-close"
"submap[x],b" = "window-focus-up"
)"),
                IsEmpty());
    EXPECT_THAT(actions(), ElementsAre(KeybindAction::WindowClose, KeybindAction::WindowFocusLeft,
                                       KeybindAction::WindowFocusRight, KeybindAction::WindowFocusUp));
    // The same key in two submaps is two chords.
    EXPECT_EQ(bindings()[3].submap, "x");
    EXPECT_EQ(bindings()[2].keysym, bindings()[3].keysym);
}

TEST_F(Keybinds, OfTwoEntriesWithOneChordTheLastInByteOrderWins) {
    auto found = load(R"([keybinds]
"shift+mod+A" = "window-focus-right"
"Mod+Shift+a" = "window-focus-left"
"Alt+c" = "window-close"
"Shift+Mod+a" = "window-focus-up"
)");
    EXPECT_THAT(found, ElementsAreArray({"duplicate keybind shift+mod+A", "duplicate keybind Shift+Mod+a"}));
    // Mod+Shift+a < Shift+Mod+a < shift+mod+A: the last one stands at the end.
    EXPECT_THAT(actions(), ElementsAre(KeybindAction::WindowClose, KeybindAction::WindowFocusRight));
}

// The matcher walks the list in order and takes the first binding that fits,
// so when two chords fit the same key press, byte order decides.
TEST_F(Keybinds, TheFirstMatchingBindingWins) {
    const BindingContext logo{"", kLogo, false, false};
    const BindingContext alt{"", kAlt, false, false};
    struct Case {
        std::string table;
        BindingContext context;
        uint32_t keysym;
        uint32_t modifiers;
        KeybindAction expected;
    };
    for (const auto& c : std::vector<Case>{
             // "Mod+h" sorts before "Super+h": both fit Logo+h.
             {"\"Super+h\" = \"window-focus-right\"\n\"Mod+h\" = \"window-focus-left\"\n", logo, XKB_KEY_h, kLogo,
              KeybindAction::WindowFocusLeft},
             // Upper case sorts first: "Super+h" before "mod+h".
             {"\"mod+h\" = \"window-focus-left\"\n\"Super+h\" = \"window-focus-right\"\n", logo, XKB_KEY_h, kLogo,
              KeybindAction::WindowFocusRight},
             // "Alt+h" before "Mod+h" when Alt is the main modifier.
             {"\"Mod+h\" = \"window-focus-left\"\n\"Alt+h\" = \"window-close\"\n", alt, XKB_KEY_h, kAlt,
              KeybindAction::WindowClose},
             // Shift+h is no match for Mod+h: modifiers count exactly.
             {"\"Mod+h\" = \"window-focus-left\"\n\"Mod+Shift+h\" = \"window-close\"\n", logo, XKB_KEY_H,
              kLogo | kShift, KeybindAction::WindowClose},
         }) {
        EXPECT_THAT(load("[keybinds]\n" + c.table), IsEmpty()) << c.table;
        ASSERT_THAT(bindings(), SizeIs(2)) << c.table;
        const Keybind* match = matchKeyBinding(bindings(), c.context, c.keysym, 0, c.modifiers);
        ASSERT_NE(match, nullptr) << c.table;
        EXPECT_EQ(match->action, c.expected) << c.table;
    }
}

TEST_F(Keybinds, BindingsOnAScrollButtonAreWarnedAboutOncePerSetting) {
    auto found = load(R"([input.mouse]
scroll_button = "MouseMiddle"
[[input.device]]
name = "trackball"
scroll_button = "MouseBack"
[[input.device]]
name = "other trackball"
scroll_button = "MouseBack"
[[input.device]]
name = "unbound"
scroll_button = "MouseForward"
[keybinds]
"Mod+MouseMiddle" = "window-close"
"Mod+Shift+MouseMiddle" = "window-close"
"submap[x],Mod+MouseBack" = "window-close"
)");
    const std::string tail = " for scrolling, so binds on it fire only when it is released without motion";
    EXPECT_THAT(found, ElementsAre("input.mouse.scroll_button claims MouseMiddle" + tail,
                                   "input.device.scroll_button claims MouseBack" + tail,
                                   "input.device.scroll_button claims MouseBack" + tail));
    EXPECT_THAT(bindings(), SizeIs(3));
    EXPECT_FALSE(configDiagnostics()[0].line);
}

} // namespace
