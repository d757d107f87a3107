// The effect registry without a renderer: which preset names it keeps, the
// program states it reports, its instances and its inputs.

#include <gtest/gtest.h>

#include <cmath>

#include "config/config_store.hpp"
#include "effects/effect_host.hpp"
#include "effects/effect_registry.hpp"
#include "effects/effect_slot.hpp"

#include "render/fx_renderer/fx_effect_shader.h"

using namespace halvoren;

namespace {

// Answers the registry's questions with fixed values, with no renderer, event loop or outputs
// behind it. Tests steer it through the public members, which the registry reads again on later
// calls.
class FakeHost : public EffectHost {
public:
    std::vector<OutputEffects*> effectOutputs() override { return {}; }
    const EffectSlot& cursorEffectSlot() const override { return cursor; }
    std::vector<std::string> runtimeEffectSelectors() const override { return runtime; }
    uint64_t animationClockMsec() const override { return clock; }
    void setEffectLightLayer(bool on) override { light = on; }
    wlr_output* effectOutputAt(double, double) const override { return nullptr; }
    std::optional<EffectPointer> effectPointer() const override { return std::nullopt; }
    wl_event_loop* effectEventLoop() override { return nullptr; }
    wlr_renderer* effectRenderer() const override { return nullptr; }
    bool effectsLocked() const override { return false; }
    bool effectFramesAllowed() const override { return true; }
    bool outputCaptured(const wlr_output*) const override { return false; }

    EffectSlot cursor;
    std::vector<std::string> runtime;
    // Starts above zero so that the clock test can tell time since the first reading from the
    // host's raw time.
    uint64_t clock = 5000;
    bool light = false;
};

// The default source is there so that the preset is not empty, since an empty one is reported as
// inert. It is the same for every kind, as nothing gets compiled in these tests.
EffectPreset preset(std::string name, EffectKind kind,
                    std::string source = "vec4 window(vec2 uv) { return vec4(1.0); }") {
    EffectPreset p;
    p.name = std::move(name);
    p.kind = kind;
    p.source = std::move(source);
    return p;
}

class Registry : public ::testing::Test {
protected:
    // The config store outlives a single test, so it is reset on both sides to keep presets and
    // rules from leaking into the next one.
    void SetUp() override { detail::resetConfigStoreForTesting(); }
    void TearDown() override { detail::resetConfigStoreForTesting(); }
    // A reference into the live store: changes made through it are seen by the registry's next
    // call.
    Config& cfg() { return configStore().config; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        registry.referencedNames(out);
        return out;
    }

    FakeHost host;
    // Built from the host, so it must stay declared after it. Members are constructed in order and
    // destroyed in reverse, which keeps the host alive for as long as the registry.
    EffectRegistry registry{host};
};

// Directly used names come first: the border pool, the window preset, the runtime pick. What they
// lead to follows: the pool's members glow and edge, then shine, the overlay of glow. "off" is no
// reference, repeats are dropped, and spare is missing because only an unused pool holds it.
TEST_F(Registry, ListsEachReferencedNameOnceInItsOrder) {
    Effects& effects = cfg().effects;
    effects.presets = {preset("tint", EffectKind::Window), preset("glow", EffectKind::Border),
                       preset("edge", EffectKind::Border), preset("spare", EffectKind::Border),
                       preset("shine", EffectKind::Window)};
    effects.presets[1].overlay = "shine";
    effects.pools = {{"edges", EffectKind::Border, {"glow", "edge"}, EffectSelectionPolicy::UnusedFirst},
                     {"unused", EffectKind::Border, {"spare"}, EffectSelectionPolicy::UnusedFirst}};
    effects.window = "tint";
    effects.border = "edges";
    effects.cursor = "off";
    WindowRule rule;
    rule.windowEffect = "tint";
    rule.borderEffect = "off";
    cfg().windowRules.push_back(rule);
    // No preset is called picked, yet it is listed: names are collected without checking that they
    // exist.
    host.runtime = {"picked", "picked"};

    EXPECT_EQ(names(), (std::vector<std::string>{"edges", "tint", "picked", "glow", "edge", "shine"}));

    // The pool stops being referenced: its members go with it.
    effects.border.clear();
    EXPECT_EQ(names(), (std::vector<std::string>{"tint", "picked"}));
}

// Before the first prepare, tint counts as unreferenced although effects.window names it, so this
// state depends on prepare having run and not on the config alone. An empty source and an unknown
// name both give inert.
TEST_F(Registry, ReportsInertUnreferencedAndFailedStates) {
    Effects& effects = cfg().effects;
    effects.presets = {preset("tint", EffectKind::Window), preset("empty", EffectKind::Window, "")};
    effects.window = "tint";
    EXPECT_EQ(registry.programState("empty"), "inert");
    EXPECT_EQ(registry.programState("missing"), "inert");
    EXPECT_EQ(registry.programState("tint"), "unreferenced");
    // Without a renderer nothing compiles.
    registry.prepare(nullptr);
    EXPECT_EQ(registry.programState("tint"), "failed");
    // A preset whose program failed is not handed out, even though name and kind match.
    EXPECT_EQ(registry.preset("tint", EffectKind::Window), nullptr);
    // Changed since the last prepare.
    effects.presets[0].kind = EffectKind::Screen;
    // Changing the kind is enough to make the recorded failure stale, so the state falls back
    // until prepare runs again.
    EXPECT_EQ(registry.programState("tint"), "unreferenced");
    registry.prepare(nullptr);
    EXPECT_EQ(registry.programState("tint"), "failed");
}

TEST_F(Registry, TheEffectClockStartsAtItsFirstReading) {
    // This call sets the zero point at the host's 5000 ms. At 6500 ms the next reading is 1500 ms
    // later, or 1.5 seconds.
    EXPECT_EQ(registry.clockSeconds(), 0.0f);
    host.clock += 1500;
    EXPECT_FLOAT_EQ(registry.clockSeconds(), 1.5f);
}

TEST_F(Registry, InstancesCountAsLiveOnlyWhenVisibleReadingTimeAndAnimated) {
    // Only the address matters, as a key to group instances by. No OutputEffects object lives
    // there, so the calls in this test must not dereference it.
    auto* output = reinterpret_cast<OutputEffects*>(&host);
    int a = 0, b = 0, c = 0;
    registry.updateInstance(&a, {.output = output, .visible = true, .readsTime = true, .animated = true});
    registry.updateInstance(&b, {.output = output, .visible = true, .readsTime = false, .animated = true});
    registry.updateInstance(&c, {.output = output, .visible = false, .readsTime = true, .animated = true});
    EXPECT_EQ(registry.liveInstances(output), 1u);
    // The same key updates its entry instead of adding one: the live count goes from 1 to 2 while
    // the number of instances stays at 3.
    registry.updateInstance(&b, {.output = output, .visible = true, .readsTime = true, .animated = true});
    EXPECT_EQ(registry.liveInstances(output), 2u);
    EXPECT_EQ(registry.instances().size(), 3u);
    registry.removeInstance(&a);
    EXPECT_EQ(registry.liveInstances(output), 1u);
    // Removes b and c together, although c was never live.
    registry.removeOutput(output);
    EXPECT_TRUE(registry.instances().empty());
}

TEST_F(Registry, AudioChangesOnlyWhenABandDiffers) {
    EffectAudio bands{};
    registry.setAudio(bands);
    EXPECT_EQ(registry.audio(), bands);
    bands[3] = 0.5f;
    bands[64] = 1.0f;
    registry.setAudio(bands);
    EXPECT_EQ(registry.audio()[3], 0.5f);
    // NaN is unequal to everything, itself included, so it has to pass as a change and be stored.
    // For the same reason the check uses isnan, as EXPECT_EQ would fail.
    bands[0] = std::nanf("");
    registry.setAudio(bands);
    EXPECT_TRUE(std::isnan(registry.audio()[0]));
}

TEST_F(Registry, TimeAndPaletteUniformsFitIntoEightEntries) {
    EffectPreset palette = preset("p", EffectKind::Screen);
    palette.palette = true;
    // The second component, 0.2, is the value looked for in floats[1] below.
    cfg().colors.accent_primary = {0.1f, 0.2f, 0.3f, 1.0f};
    // Without a program nothing reads the time; the palette goes in regardless.
    fx_animation_parameters six{};
    // Six used entries leave two free, so the palette goes to 6 and its count to 7.
    six.uniform_count = 6;
    EffectRegistry::fillTimeUniforms(six, 2.0f, &palette, nullptr);
    ASSERT_EQ(six.uniform_count, 8u);
    EXPECT_STREQ(six.uniforms[6].name, "brivel_palette");
    EXPECT_EQ(six.uniforms[6].count, 4u);
    EXPECT_FLOAT_EQ(six.uniforms[6].floats[1], 0.2f);
    EXPECT_STREQ(six.uniforms[7].name, "brivel_palette_count");
    EXPECT_EQ(six.uniforms[7].ints[0], 4);

    fx_animation_parameters seven{};
    // With one free entry the palette goes in and its count is left out.
    seven.uniform_count = 7;
    EffectRegistry::fillTimeUniforms(seven, 2.0f, &palette, nullptr);
    EXPECT_EQ(seven.uniform_count, 8u);
    EXPECT_STREQ(seven.uniforms[7].name, "brivel_palette");

    fx_animation_parameters full{};
    // With all eight entries taken nothing may be added, or the write would go past the last one.
    full.uniform_count = 8;
    EffectRegistry::fillTimeUniforms(full, 2.0f, &palette, nullptr);
    EXPECT_EQ(full.uniform_count, 8u);
}

} // namespace
