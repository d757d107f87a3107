// The small state machines behind keyboards: the pending modifier tap, the
// lid state of several switches and the texts kept per surface.

#include <gtest/gtest.h>

extern "C" {
#include <wlr/types/wlr_compositor.h>
}

#include "input/lid_state.hpp"
#include "input/modifier_tap.hpp"
#include "input/surface_table.hpp"

using namespace halvoren;

namespace {

// The first three fields are modifier masks: what is held before the press, what the pressed key
// itself gives, and what the binding asks for.
struct TapPress {
    unsigned held, key, binding;
    bool matches;
};

// Caps Lock (2) and Num Lock (16) are dropped from the held mask; what remains may hold nothing
// but the binding's own bit. The key must give exactly the binding's mask, so 65, which is 64 + 1,
// does not match 64.
TEST(ModifierTap, PressMatchesOnlyTheBindingsModifierAlone) {
    const TapPress cases[] = {
        {0, 64, 64, true},  // Super alone
        {4, 64, 64, false}, // Ctrl held
        {2, 64, 64, true},  // Caps Lock ignored
        {16, 64, 64, true}, // Num Lock ignored
        {64, 64, 64, true}, // the other Super key held
        {0, 65, 64, false}, // a key with Shift and Super
        {0, 8, 64, false},  // Alt for a Super binding
    };
    for (const TapPress& c : cases)
        EXPECT_EQ(modifierTapPressMatches(c.held, c.key, c.binding), c.matches)
            << c.held << " " << c.key << " " << c.binding;
}

// Both keys of a left and right pair give the same bit, as 0xFFE3 and 0xFFE4 both give 4. A keysym
// without a bit here gives 0.
TEST(ModifierTap, KeysymsGiveTheirModifierBits) {
    const std::pair<uint32_t, unsigned> cases[] = {
        {0xFFE1, 1}, {0xFFE2, 1}, {0xFFE3, 4},  {0xFFE4, 4},  {0xFFE5, 0}, {0xFFE6, 0}, {0xFFE7, 0}, {0xFFE8, 0},
        {0xFFE9, 8}, {0xFFEA, 8}, {0xFFEB, 64}, {0xFFEC, 64}, {0xFFED, 0}, {0xFE03, 0}, {0x71, 0},
    };
    for (auto [keysym, bits] : cases) {
        const uint32_t keysyms[] = {keysym};
        EXPECT_EQ(modifierTapBits(keysyms), bits) << std::hex << keysym;
    }
}

// A tap is tied to both the keyboard and the key code that armed it. A release that differs in
// either returns nothing and leaves the tap armed, which the later matching release proves.
TEST(ModifierTap, OnlyTheMatchingReleaseHandsTheBindingOut) {
    ModifierTapState state;
    EXPECT_FALSE(state.cancelForKeyPress());
    Keybind binding;
    binding.modifierOnly = true;
    binding.modifiers = 64;
    // Only the addresses matter: they serve as two distinct keyboard identities.
    int keyboard = 0, other = 0;
    state.arm(binding, &keyboard, 125);
    EXPECT_FALSE(state.release(&keyboard, 126));
    EXPECT_FALSE(state.release(&other, 125));
    std::optional<Keybind> released = state.release(&keyboard, 125);
    ASSERT_TRUE(released);
    EXPECT_EQ(*released, binding);
    EXPECT_FALSE(state.armed());
    // Handing the binding out disarms the state, so a repeated release does not run it twice.
    EXPECT_FALSE(state.release(&keyboard, 125));

    state.arm(binding, &keyboard, 125);
    // True because a tap was pending; the same call on the fresh state above returned false.
    EXPECT_TRUE(state.cancelForKeyPress());
    EXPECT_FALSE(state.release(&keyboard, 125));
}

// The lid counts as closed while at least one source is closed. takeTransition compares this with
// the last reported state and hands out a change once.
TEST(LidState, ClosedWhileAnySourceIsClosedAndReportedOncePerChange) {
    LidStateCoordinator lid;
    const uint64_t laptop = lid.addSource(LidState::Open);
    const uint64_t dock = lid.addSource(LidState::Open);
    EXPECT_EQ(laptop, 1u);
    lid.updateSource(laptop, LidState::Closed);
    // Nothing is reported before start-up enables the coordinator.
    EXPECT_FALSE(lid.takeTransition());
    lid.enabled = true;
    // The change made before enabling is not lost: it is reported on the first call afterwards.
    EXPECT_EQ(lid.takeTransition(), LidState::Closed);
    EXPECT_FALSE(lid.takeTransition());
    // The dock closes before the laptop opens, so one source is closed throughout and there is no
    // change to report. In the other order the lid would be open in between.
    lid.updateSource(dock, LidState::Closed);
    lid.updateSource(laptop, LidState::Open);
    EXPECT_FALSE(lid.takeTransition());
    lid.updateSource(dock, LidState::Open);
    EXPECT_EQ(lid.takeTransition(), LidState::Open);
    // Unknown ids change nothing; without sources nothing is reported.
    lid.updateSource(99, LidState::Closed);
    lid.removeSource(99);
    EXPECT_EQ(lid.aggregate(), LidState::Open);
    lid.removeSource(laptop);
    lid.removeSource(dock);
    // With no source left there is no state at all, which is different from open.
    EXPECT_FALSE(lid.aggregate());
    EXPECT_FALSE(lid.takeTransition());
    // A new source in the last reported state reports nothing.
    lid.addSource(LidState::Open);
    EXPECT_FALSE(lid.takeTransition());
}

// A surface that can only be destroyed.
struct FakeSurface {
    // The listener list must be initialised before anyone adds a listener, since a zeroed wl_list
    // has null links.
    FakeSurface() { wl_signal_init(&surface.events.destroy); }
    // The mutable variant lets a listener remove itself while the signal is being sent.
    void destroy() { wl_signal_emit_mutable(&surface.events.destroy, &surface); }
    wlr_surface surface{};
};

TEST(SurfaceLayoutMemory, RemembersPerSurfaceUntilTheSurfaceGoes) {
    SurfaceLayoutMemory memory;
    FakeSurface a, b;
    memory.remember(&a.surface, "German");
    // An empty text is not kept, so recall finds nothing for b.
    memory.remember(&b.surface, "");
    memory.remember(nullptr, "German");
    EXPECT_EQ(memory.recall(&a.surface), "German");
    EXPECT_FALSE(memory.recall(&b.surface));
    EXPECT_FALSE(memory.recall(nullptr));
    memory.remember(&a.surface, "English (US)");
    EXPECT_EQ(memory.recall(&a.surface), "English (US)");
    // The entry must go with the surface: a new surface at the same address would otherwise
    // inherit the text.
    a.destroy();
    EXPECT_FALSE(memory.recall(&a.surface));
    memory.remember(&b.surface, "German");
    memory.forget(&b.surface);
    EXPECT_FALSE(memory.recall(&b.surface));
    memory.remember(&b.surface, "German");
    memory.clear();
    EXPECT_FALSE(memory.recall(&b.surface));
    // FakeSurface sends no signal when it goes out of scope, so the test sends it by hand while
    // memory still exists.
    b.destroy();
}

TEST(ManualShortcutsInhibit, ASurfaceIsInhibitedOnceWhateverTheNumberOfEnables) {
    ManualShortcutsInhibit set;
    FakeSurface a;
    EXPECT_FALSE(set.enabled(nullptr));
    set.enable(&a.surface);
    set.enable(&a.surface);
    EXPECT_TRUE(set.enabled(&a.surface));
    // One disable undoes both enables; they are not counted.
    set.disable(&a.surface);
    EXPECT_FALSE(set.enabled(&a.surface));
    set.enable(&a.surface);
    a.destroy();
    EXPECT_FALSE(set.enabled(&a.surface));
}

} // namespace
