/*
 * The tests write a config.toml into a temporary directory, load it and check the diagnostics, the
 * committed values and the flags that the load leaves in the configuration store. A warning drops
 * or adjusts one value and the rest is committed, while an error discards the whole file. Effect
 * names are checked in a second step, through callbacks that clear a rejected name. The last group
 * turns lists of diagnostics into the text or JSON of the validation report. Tests that load share
 * one global store, so it has to be reset around them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/config_commands.hpp"
#include "config/config_parse.hpp"
#include "config/config_store.hpp"
#include "config/effect_references.hpp"
#include "config/fields/leaf_fields.hpp"
#include "config_test_support.hpp"
#include "json_text.hpp"
#include "keybinds/default_keybinds.hpp"
#include "process.hpp"
#include "sample_fields.hpp"

using namespace halvoren;
using halvoren::test::messages;
using halvoren::test::SampleRootFields;
using halvoren::test::TempDir;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

class Parse : public ::testing::Test {
protected:
    // The store outlives a single test, and the reset on both sides keeps diagnostics, values and
    // the generation count from leaking into a neighbour. Tests here rely on that, for example by
    // expecting generation 1 after their first load.
    void SetUp() override { detail::resetConfigStoreForTesting(); }
    void TearDown() override { detail::resetConfigStoreForTesting(); }

    // Loads config.toml after writing it, the way the compositor starts.
    void load(const std::string& text) {
        // Writing replaces the earlier file, so one test can call load() several times and each
        // call sees only its own text.
        dir.write("config.toml", text);
        loadConfig(dir.file("config.toml").c_str());
    }
    // Keeps only the texts. Severity, file and line have to be checked on configDiagnostics()
    // itself.
    std::vector<std::string> found() const { return messages(configDiagnostics()); }

    SampleRootFields sample;
    TempDir dir{"brivel-parse"};
};

TEST_F(Parse, AnEmptyFileGivesTheDefaults) {
    load("");
    EXPECT_THAT(configDiagnostics(), IsEmpty());
    // The default width is 2. The rejection tests below use the same number to show that a file's
    // own width was not taken.
    EXPECT_EQ(config().appearance.border_width, 2);
    EXPECT_FALSE(configFileMissing());
    EXPECT_EQ(configStore().generation, 1u);
    // A file without a [keybinds] table keeps the built-in bindings.
    EXPECT_EQ(config().keybinds, defaultKeybinds());
}

TEST_F(Parse, ValuesAreCommittedWithTheirWarnings) {
    load(R"([general]
autostart = ["waybar", ""]
mod_key = "logo"
xwayland = false
[appearance]
border_width = 500
drag_opacity = 0.5
blur.passes = 3
[colors]
background = "#102030"
)");
    const std::string file = dir.file("config.toml");
    EXPECT_THAT(found(), ElementsAreArray({"ignoring empty general.autostart entry",
                                           "appearance.border_width = 500 out of range, clamped to 100"}));
    EXPECT_EQ(configDiagnostics()[0].file, file);
    EXPECT_EQ(configDiagnostics()[0].line, 2u);
    const Config& c = config();
    EXPECT_THAT(c.general.autostart, ElementsAre("waybar"));
    EXPECT_EQ(c.general.mod_key, ModifierKey::Super);
    EXPECT_FALSE(c.general.xwayland);
    EXPECT_EQ(c.appearance.border_width, 100);
    // An exact comparison works because 0.5 has an exact binary form. A value such as 0.1 could
    // differ between float and double.
    EXPECT_EQ(c.appearance.drag_opacity, 0.5);
    EXPECT_EQ(c.appearance.blur.passes, 3);
    // The file gives six digits, and the missing alpha is filled in as ff, fully opaque.
    EXPECT_EQ(registry::formatColor(c.colors.background), "#102030ff");
}

TEST_F(Parse, UnknownTablesAreRecordedAfterTheKnownOnes) {
    dir.write("config.toml", "[aaa]\nx = 1\n[general]\nxwayland = 1\n[zzz]\n");
    auto& store = configStore();
    // parseConfig() is called directly here, so the test opens the load itself instead of leaving
    // that to loadConfig().
    store.beginLoad({});
    Config target;
    // Zero means that the file was accepted, not that nothing was reported: three warnings follow.
    EXPECT_EQ(parseConfig(target, dir.file("config.toml")), 0);
    EXPECT_THAT(messages(store.diagnostics), ElementsAreArray({"ignoring general.xwayland (expected boolean)",
                                                               "unknown key aaa", "unknown key zzz"}));
}

TEST_F(Parse, AnErrorRejectsTheWholeFile) {
    // Both tables after the refused key are valid. They show that an error also discards good
    // values, and that it does so wherever they stand in the file.
    load("fail = \"x\"\n[appearance]\nborder_width = 5\n[general]\nxwayland = false\n");
    EXPECT_THAT(found(), ElementsAre("fail refused"));
    EXPECT_EQ(configDiagnostics()[0].severity, ConfigDiagnostic::Error);
    EXPECT_EQ(config().appearance.border_width, 2);
    EXPECT_TRUE(config().general.xwayland);
    EXPECT_EQ(config().keybinds, defaultKeybinds());
}

TEST_F(Parse, ARejectedFileLeavesTheTargetExactlyAsItWas) {
    dir.write("config.toml", "fail = \"x\"\n[appearance]\nborder_width = 5\n");
    configStore().beginLoad({});
    Config target;
    // 42 is neither the default 2 nor the file's 5, so the check below tells an untouched target
    // from one that was reset or partly written.
    target.appearance.border_width = 42;
    // A rejected file returns 2, where the file with mere warnings above returned 0.
    EXPECT_EQ(parseConfig(target, dir.file("config.toml")), 2);
    EXPECT_EQ(target.appearance.border_width, 42);
}

TEST_F(Parse, AnExceptionIsOneErrorWithoutPosition) {
    // The same key with a boolean ends in an exception instead of a refusal. The load catches it
    // and reports its text behind a fixed prefix, with no file because an exception carries no
    // position.
    load("fail = true\n");
    EXPECT_THAT(found(), ElementsAre("config load error: boom"));
    EXPECT_TRUE(configDiagnostics()[0].file.empty());
}

TEST_F(Parse, AMergeFailureRejects) {
    // The value is a number where a list is needed, so the includes cannot be merged and the valid
    // width below is dropped with the rest.
    load("include.files = 1\n[appearance]\nborder_width = 5\n");
    EXPECT_THAT(found(), ElementsAre("include.files must be an array of strings"));
    EXPECT_EQ(config().appearance.border_width, 2);
}

TEST_F(Parse, MissingIncludesAndTheDrmPolicy) {
    load("include.files = [\"gone.toml\"]\n[appearance]\nborder_width = 5\n");
    EXPECT_THAT(found(),
                ElementsAre("include not found: " + dir.file("gone.toml") + " (from " + dir.file("config.toml") + ")"));
    // A missing plain include is reported, but the including file is still committed.
    EXPECT_EQ(config().appearance.border_width, 5);
    EXPECT_TRUE(configHasMissingIncludes());

    // With a [drm] table present, a missing include of either kind rejects the file, even the
    // optional one that would otherwise pass without a word.
    for (const char* include : {"include.files", "include.optional.files"}) {
        load(std::string(include) + " = [\"gone.toml\"]\n[appearance]\nborder_width = 7\n[drm]\n");
        auto messages = found();
        // Searches for the one message instead of matching the whole list, since a missing plain
        // include brings a diagnostic of its own.
        EXPECT_NE(
            std::find(messages.begin(), messages.end(), "cannot safely load DRM policy while an include is missing"),
            messages.end())
            << include;
        // The previous load committed 5 and this file asks for 7. Finding 2 shows that a rejected
        // load falls back to the defaults and does not keep the last good values.
        EXPECT_EQ(config().appearance.border_width, 2) << include;
    }
    load("include.optional.files = [\"gone.toml\"]\n[appearance]\nborder_width = 9\n");
    EXPECT_THAT(configDiagnostics(), IsEmpty());
    // Earlier loads in this test had missing includes, so the flag has to be worked out anew by
    // each load. A missing optional include does not set it.
    EXPECT_FALSE(configHasMissingIncludes());
    EXPECT_EQ(config().appearance.border_width, 9);
}

TEST_F(Parse, EffectNamesAreCheckedAfterEveryTable) {
    // The animation table names a preset declared further down.
    load(R"([animation.workspaces]
effect = "fade"
[effects.preset.fade]
kind = "animation"
)");
    EXPECT_THAT(configDiagnostics(), IsEmpty());
    EXPECT_EQ(config().animation.workspaces.effect, "fade");

    load("[animation.workspaces]\neffect = \"nope\"\n");
    EXPECT_THAT(found(), ElementsAre("ignoring animation.workspaces.effect (unknown effect 'nope')"));
    // The rejected name is cleared, which leaves the table as if no effect had been given.
    EXPECT_EQ(config().animation.workspaces.effect, "");

    // This name is declared, but for another kind, so the message explains the mismatch instead of
    // calling the name unknown.
    load("[animation.workspaces]\neffect = \"glow\"\n[effects.preset.glow]\nkind = \"border\"\n");
    EXPECT_THAT(found(), ElementsAre("ignoring animation.workspaces.effect (effect 'glow' is a border preset, not an "
                                     "animation preset)"));
}

TEST_F(Parse, ARevealNeedsAPresetWithAShader) {
    load("[animation.workspaces]\nstyle = \"reveal\"\neffect = \"open\"\n[effects.preset.open]\n"
         "kind = \"animation\"\nsource = \"void main() {}\"\n");
    // The source text counts as the shader that a reveal needs, so the style is kept.
    EXPECT_THAT(configDiagnostics(), IsEmpty());
    EXPECT_EQ(config().animation.workspaces.style, "reveal");

    const std::string reveal =
        "ignoring animation.workspaces.style (reveal requires an animation preset with a shader)";
    load(
        "[animation.workspaces]\nstyle = \"reveal\"\neffect = \"open\"\n[effects.preset.open]\nkind = \"animation\"\n");
    EXPECT_THAT(found(), ElementsAre(reveal));
    EXPECT_EQ(configDiagnostics()[0].line, 2u);
    EXPECT_EQ(config().animation.workspaces.style, "slide");

    // Without an effect there is no preset that could supply a shader, so the result is the same
    // as for a preset lacking one.
    load("[animation.workspaces]\nstyle = \"reveal\"\n");
    EXPECT_THAT(found(), ElementsAre(reveal));

    // An unknown name is cleared first, then the reveal falls back.
    load("[animation.workspaces]\nstyle = \"reveal\"\neffect = \"nope\"\n");
    EXPECT_THAT(found(), ElementsAre(reveal, "ignoring animation.workspaces.effect (unknown effect 'nope')"));
    EXPECT_EQ(config().animation.workspaces.style, "slide");
}

TEST(EffectReferenceError, Messages) {
    Effects effects;
    effects.presets.push_back({.name = "glow", .kind = EffectKind::Border});
    effects.presets.push_back({.name = "ink", .kind = EffectKind::Animation});
    effects.pools.push_back({.name = "many", .kind = EffectKind::Window});
    using C = EffectReferenceConstraint;
    // An empty error means that the name is accepted. Otherwise the whole message has to match.
    struct Case {
        std::string name;
        EffectKind kind;
        bool allowOff;
        C constraint;
        std::optional<std::string> error;
    };
    // An empty name passes under any constraint, and "off" passes only where allowed. When both
    // kind and constraint are wrong, the answer depends on what was found: the preset "ink",
    // wanted as a window pool, reports its kind, while the pool "many", wanted as a border preset,
    // reports that a preset is required. Names are case-sensitive, so "Glow" does not find "glow".
    for (const auto& c : std::vector<Case>{
             {"", EffectKind::Window, false, C::Pool, std::nullopt},
             {"off", EffectKind::Window, true, C::Pool, std::nullopt},
             {"off", EffectKind::Window, false, C::Pool, "unknown effect 'off'"},
             {"glow", EffectKind::Border, false, C::Either, std::nullopt},
             {"glow", EffectKind::Window, false, C::Preset, "effect 'glow' is a border preset, not a window preset"},
             {"ink", EffectKind::Window, false, C::Pool, "effect 'ink' is an animation preset, not a window preset"},
             {"glow", EffectKind::Border, false, C::Pool, "effect 'glow' is a preset; a pool is required"},
             {"many", EffectKind::Window, false, C::Pool, std::nullopt},
             {"many", EffectKind::Border, false, C::Pool, "effect 'many' is a window pool, not a border pool"},
             {"many", EffectKind::Border, false, C::Preset, "effect 'many' is a pool; a preset is required"},
             {"Glow", EffectKind::Border, false, C::Either, "unknown effect 'Glow'"},
         })
        EXPECT_EQ(effectReferenceError(effects, c.name, c.kind, c.allowOff, c.constraint), c.error) << c.name;
    // The result points into the presets vector itself, so it is valid only until that vector
    // reallocates. Pools are not searched.
    EXPECT_EQ(findEffectPreset(effects, "ink"), &effects.presets[1]);
    EXPECT_EQ(findEffectPreset(effects, "many"), nullptr);
}

TEST(EffectReferences, RejectedPoolMembersLeaveTheirPool) {
    // This test has no fixture, so it resets the shared store itself, here and at the end.
    detail::resetConfigStoreForTesting();
    Config config;
    config.effects.presets.push_back({.name = "a", .kind = EffectKind::Window});
    config.effects.pools.push_back({.name = "p", .kind = EffectKind::Window, .members = {"a", "b", "a2"}});
    std::vector<EffectReference> references;
    for (size_t i = 0; i < 3; ++i) {
        std::string name = config.effects.pools[0].members[i];
        // The callback blanks its member and does not erase it. Erasing "b" would move "a2" from
        // index 2 to 1, and the callback that holds index 2 would miss it. The index is captured
        // by value because the callbacks run after the loop.
        addEffectReference(
            references, "effects.pool.p.choose", {name, {}}, EffectKind::Window, false,
            [&config, i] { config.effects.pools[0].members[i].clear(); }, EffectReferenceConstraint::Preset);
    }
    validateEffectReferences(config, references);
    // Validation removes the blanked members afterwards, so the list shrinks from three entries to
    // one.
    EXPECT_THAT(config.effects.pools[0].members, ElementsAre("a"));
    EXPECT_THAT(messages(configDiagnostics()),
                ElementsAreArray({"ignoring effects.pool.p.choose (unknown effect 'b')",
                                  "ignoring effects.pool.p.choose (unknown effect 'a2')"}));
    detail::resetConfigStoreForTesting();
}

// --- what "config validate" prints ------------------------------------------

TEST_F(Parse, ValidateReportsAnOutOfRangeValue) {
    load("[appearance]\nborder_width = 500\n");
    std::string file = dir.file("config.toml");
    auto text = validationReport(configDiagnostics(), file, false);
    // A warning alone is enough for status 1, even though a load would commit the clamped value.
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out, "");
    // Column 16 is where the value starts: twelve characters of key, a space, the equals sign,
    // another space, then 500.
    EXPECT_EQ(text.err, "warning: " + file +
                            ":2:16: appearance.border_width = 500 out of range, clamped to 100\n"
                            "configuration invalid\n");
    auto json = validationReport(configDiagnostics(), file, true);
    EXPECT_EQ(json.status, 1);
    // The JSON form goes to out, where the text form wrote its findings to err. The object keys
    // are in alphabetical order.
    EXPECT_EQ(json.out, "{\"diagnostics\":[{\"column\":16,\"file\":\"" + file +
                            "\",\"line\":2,\"message\":\"appearance.border_width = 500 out of range, clamped to "
                            "100\",\"severity\":\"warning\"}],\"path\":\"" +
                            file + "\",\"valid\":false}\n");
}

// The parameters follow the printed order, with the message last, whereas the struct takes the
// message second.
ConfigDiagnostic diag(ConfigDiagnostic::Severity severity, std::string file, uint32_t line, uint32_t column,
                      std::string message) {
    return {severity, std::move(message), std::move(file), line, column};
}

TEST(ValidationReport, TextAndJsonForms) {
    auto ok = validationReport({}, "/c.toml", false);
    EXPECT_EQ(ok.out, "config: ok (/c.toml)\n");
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(validationReport({}, "/c.toml", true).out, "{\"diagnostics\":[],\"path\":\"/c.toml\",\"valid\":true}\n");

    std::vector<ConfigDiagnostic> list{diag(ConfigDiagnostic::Error, "", 0, 0, "no position"),
                                       diag(ConfigDiagnostic::Warning, "/f.toml", 0, 0, "line zero")};
    auto text = validationReport(list, "/c.toml", false);
    EXPECT_EQ(text.err, "error: no position\nwarning: /f.toml:0:0: line zero\nconfiguration invalid\n");
    auto json = validationReport(list, "/c.toml", true);
    EXPECT_EQ(json.out,
              "{\"diagnostics\":[{\"column\":null,\"file\":null,\"line\":null,\"message\":\"no position\","
              "\"severity\":\"error\"},{\"column\":null,\"file\":\"/f.toml\",\"line\":null,\"message\":\"line zero\","
              "\"severity\":\"warning\"}],\"path\":\"/c.toml\",\"valid\":false}\n");
}

TEST(ValidationReport, BytesThatAreNotUtf8StayValidJson) {
    // The bytes ff and fe never occur in UTF-8. They are placed in the file name, the message and
    // the path, so each of these strings has to be made valid on output.
    auto json = validationReport({diag(ConfigDiagnostic::Warning, "/\xff.toml", 1, 1, "bad \xfe")}, "/\xff", true);
    EXPECT_NO_THROW(auto parsed = halvoren::test::parseJson(json.out); (void)parsed);
    EXPECT_EQ(json.status, 1);
}

} // namespace
