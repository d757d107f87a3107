// Effect names of rule keys recorded for the check after reading, and the
// scratchpad names of rules and bindings checked against the declarations.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/config.hpp"
#include "config/config_store.hpp"
#include "config/effect_references.hpp"
#include "config/registry.hpp"
#include "config/section.hpp"
#include "config_test_support.hpp"
#include "rule_test_support.hpp"

using namespace halvoren;
using halvoren::test::actionBinding;
using halvoren::test::messages;
using halvoren::test::parseText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Plays the part of a rule reader: record() stores the texts and registers them, and validation
// then clears the rejected ones through the callbacks.
class RuleEffects : public ::testing::Test {
protected:
    void SetUp() override { detail::resetConfigStoreForTesting(); }
    void TearDown() override { detail::resetConfigStoreForTesting(); }

    // Records the rule's effect keys the way a rule acceptor does.
    void record(const toml::table& rule) {
        // The section reports into a local list, so configDiagnostics() shows only what validation
        // adds later.
        std::vector<ConfigDiagnostic> sink;
        Section section(rule, "window_rule[0]", sink);
        section.freeform();
        for (const char* key : {"window_effect", "border_effect"}) {
            // The callback captures this pointer by value. It leads to a fixture member, which is
            // still alive when validation runs after record() has returned.
            std::string* slot = std::string_view(key) == "window_effect" ? &windowEffect : &borderEffect;
            if (const auto* node = section.peek(key))
                if (const std::string* text = stringValue(*node)) *slot = *text;
            // Called for both keys whether or not they are present; the call itself decides if
            // there is a string to record.
            recordRuleEffect(context, section, key,
                             std::string_view(key) == "window_effect" ? EffectKind::Window : EffectKind::Border,
                             [slot] { slot->clear(); });
        }
        // Recording must leave the keys unclaimed, so a rule that has keys still counts them as
        // unknown. An empty rule has none and is exempt.
        EXPECT_FALSE(section.allKeysKnown() && !rule.empty()) << "recording claims nothing";
    }

    Config config;
    std::vector<EffectReference> references;
    // Holds the addresses of the two members above, so what is recorded lands in references. The
    // declaration lists stay null here.
    registry::ReadContext context{&config, &references, nullptr, nullptr};
    std::string windowEffect, borderEffect;
};

TEST_F(RuleEffects, NamesAreRecordedWithOffAllowed) {
    record(parseText("window_effect = \"off\"\nborder_effect = \"ghost\"\n"));
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references[0].path, "window_rule[0].window_effect");
    EXPECT_EQ(references[0].kind, EffectKind::Window);
    EXPECT_TRUE(references[0].allowOff);
    // A rule may name a preset or a pool, unlike a pool's members, which are limited to presets.
    EXPECT_EQ(references[0].constraint, EffectReferenceConstraint::Either);
    // The region keeps the position in the parsed text, and border_effect stands on its second
    // line.
    EXPECT_EQ(references[1].region.begin.line, 2u);

    validateEffectReferences(config, references);
    // "off" is declared nowhere and survives only because the reference allows it. The unknown
    // "ghost" is cleared through its slot.
    EXPECT_EQ(windowEffect, "off");
    EXPECT_EQ(borderEffect, "");
    EXPECT_THAT(messages(configDiagnostics()),
                ElementsAre("ignoring window_rule[0].border_effect (unknown effect 'ghost')"));
}

TEST_F(RuleEffects, APresetOrAPoolOfTheKindIsAccepted) {
    config.effects.presets.push_back({.name = "glow", .kind = EffectKind::Border});
    config.effects.pools.push_back({.name = "many", .kind = EffectKind::Window});
    // The window name finds a pool and the border name a preset, so both branches of the
    // constraint are used.
    record(parseText("window_effect = \"many\"\nborder_effect = \"glow\"\n"));
    validateEffectReferences(config, references);
    EXPECT_THAT(configDiagnostics(), IsEmpty());
    EXPECT_EQ(windowEffect, "many");
    EXPECT_EQ(borderEffect, "glow");
}

TEST_F(RuleEffects, ValuesThatAreNoStringsAreLeftToTheirField) {
    // A number is no effect name, so nothing is recorded and no second complaint can come from the
    // later check.
    record(parseText("window_effect = 3\n"));
    EXPECT_THAT(references, IsEmpty());
}

// Holds the expected answer of both checks for one name, since they disagree about the empty name.
struct ScratchpadCase {
    std::vector<std::string> declared;
    std::string name;
    std::optional<std::string> target;   // scratchpadTargetError
    std::optional<std::string> selector; // scratchpadSelectorError of a toggle binding
};

TEST(ScratchpadNames, AreCheckedAgainstTheDeclaredOnes) {
    // With nothing declared, "default" is the one known name; once others are declared it is
    // unknown unless listed. As a target the empty name is always an error. As a selector it
    // passes with no declarations, but with two the binding has to say which one it means.
    const ScratchpadCase cases[] = {
        {{}, "default", std::nullopt, std::nullopt},
        {{}, "", "unknown scratchpad ''", std::nullopt},
        {{}, "term", "unknown scratchpad 'term'", "unknown scratchpad 'term'"},
        {{"term", "music"}, "music", std::nullopt, std::nullopt},
        {{"term", "music"}, "", "unknown scratchpad ''", "scratchpad name required"},
        {{"term", "music"}, "default", "unknown scratchpad 'default'", "unknown scratchpad 'default'"},
        {{"term"}, "Term", "unknown scratchpad 'Term'", "unknown scratchpad 'Term'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config config;
        for (const auto& name : c.declared) config.scratchpads.push_back({.name = name});
        EXPECT_EQ(scratchpadTargetError(config, c.name), c.target);
        Keybind toggle = actionBinding("scratchpad-toggle");
        // std::get throws if the binding's argument is of another type, so the action has to be
        // one that takes a scratchpad.
        std::get<ScratchpadArg>(toggle.argument).name = c.name;
        EXPECT_EQ(scratchpadSelectorError(config, toggle), c.selector);
    }
}

} // namespace
