/*
 * Checks, on a real wlroots keyboard without a backend, how modifier masks turn into names and
 * back, how latched and locked modifiers are written, how a keymap is swapped and which keysym a
 * shortcut sees. Keymaps come from the XKB data by layout name or from the literal text below, and
 * expected masks are asked of the same keymap that the call under test receives. The tests that
 * write state drive it through TestKeyboard, whose counters show whether a call signalled or
 * touched the LEDs. A keyboard has no XKB state until it is given a keymap, so those tests set one
 * first unless its absence is the point.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "input/keyboard_state.hpp"
#include "input/wlroots.hpp"
#include "xkb_fixture.hpp"
extern "C" {
#include <wlr/interfaces/wlr_keyboard.h>
#include <wlr/types/wlr_keyboard.h>
}

using namespace halvoren;
using halvoren::test::keymapFromText;
using halvoren::test::keymapOf;

namespace {

// These are kernel key codes; XKB numbers the same keys 8 higher, so Q is 16 in evdev and 24 in a
// keymap.
constexpr uint32_t kEvdevQ = 16, kEvdevEnter = 28;
constexpr uint32_t xkbCode(uint32_t evdev) { return evdev + 8; }

// A wlroots keyboard of no backend, counting its modifier signals and
// remembering what its LEDs were told.
struct TestKeyboard {
    // wlroots passes only the keyboard, so the way back to this object is the data pointer set in
    // the constructor.
    static void ledUpdate(wlr_keyboard* kb, uint32_t leds) {
        auto* self = static_cast<TestKeyboard*>(kb->data);
        self->ledUpdates++;
        self->lastLeds = leds;
    }
    // The macro uses self only for its type, to compute the offset of modifiersListener, so the
    // listener has to be a direct member of this struct.
    static void onModifiers(wl_listener* listener, void*) {
        TestKeyboard* self = wl_container_of(listener, self, modifiersListener);
        self->modifierEvents++;
    }

    // The keyboard keeps a pointer to this table. It is declared before kb, so it is built first
    // and outlives it.
    const wlr_keyboard_impl impl{"test", ledUpdate};
    wlr_keyboard kb{};
    wl_listener modifiersListener{};
    int modifierEvents = 0;
    int ledUpdates = 0;
    uint32_t lastLeds = 0;

    // The keyboard's data and its signal list end up pointing into this object, so a TestKeyboard
    // must stay at the address where it was built. Init prepares the signals, which is why the
    // listener is added after it.
    TestKeyboard() {
        wlr_keyboard_init(&kb, &impl, "test keyboard");
        kb.data = this;
        modifiersListener.notify = onModifiers;
        wl_signal_add(&kb.events.modifiers, &modifiersListener);
    }
    // The listener leaves the signal's list while the keyboard is still intact; finish comes after
    // it.
    ~TestKeyboard() {
        wl_list_remove(&modifiersListener.link);
        wlr_keyboard_finish(&kb);
    }
    uint32_t locked() const { return kb.modifiers.locked; }
};

// Works for real and virtual names alike: a virtual modifier yields the real bits it is mapped to,
// so "NumLock" and "Mod2" give the same mask in the us keymap.
uint32_t maskOf(xkb_keymap* keymap, const char* name) { return xkb_keymap_mod_get_mask(keymap, name); }

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Num Lock on Mod2 with no virtual NumLock modifier at all.
constexpr const char* kBareKeymap = R"(xkb_keymap {
    xkb_keycodes { minimum = 8; maximum = 255; <CAPS> = 66; <NMLK> = 77; };
    xkb_types { };
    xkb_compat { };
    xkb_symbols {
        key <CAPS> { [ Caps_Lock ] };
        key <NMLK> { [ Num_Lock ] };
        modifier_map Lock { <CAPS> };
        modifier_map Mod2 { <NMLK> };
    };
};)";

TEST(KeyboardModifierMask, OrOfNamedModifiers) {
    auto keymap = keymapOf("us");
    ASSERT_TRUE(keymap);
    const std::vector<std::string> names{"Shift", "NumLock", "NoSuchModifier"};
    // Shift is bit 0 and Mod2 bit 4, so the result is 0x01 | 0x10 = 0x11. NumLock contributes
    // through its real bit, and the unknown name adds nothing instead of failing the call.
    EXPECT_EQ(keyboardModifierMask(keymap.get(), names), maskOf(keymap.get(), "Shift") | maskOf(keymap.get(), "Mod2"));
    EXPECT_EQ(keyboardModifierMask(keymap.get(), {}), 0u);
    EXPECT_EQ(keyboardModifierMask(nullptr, names), 0u);
}

TEST(KeyboardModifierNames, VirtualNamesExplainBitsBeforeRealOnes) {
    auto keymap = keymapOf("us");
    ASSERT_TRUE(keymap);
    const uint32_t mod2 = maskOf(keymap.get(), "Mod2");
    EXPECT_EQ(keyboardModifierNames(keymap.get(), mod2), std::vector<std::string>{"NumLock"});

    // In bits this is 0x10 | 0x02 | 0x08 = 0x1a: two modifiers with virtual names, and Lock, which
    // is reported under its real name.
    const uint32_t mask = mod2 | maskOf(keymap.get(), "Lock") | maskOf(keymap.get(), "Mod1");
    auto names = keyboardModifierNames(keymap.get(), mask);
    ASSERT_FALSE(names.empty());
    // Bits covered by a virtual name come first; the real name of what is left over follows, so
    // Lock is last although its bit is the lowest.
    EXPECT_EQ(names.front(), "NumLock");
    EXPECT_EQ(names.back(), "Lock");
    EXPECT_FALSE(contains(names, "Mod2"));
    EXPECT_FALSE(contains(names, "Mod1")); // a virtual modifier (Alt or Meta) explains it
    // The names must lead back to exactly the same mask, since a keymap change relies on such a
    // round trip.
    EXPECT_EQ(keyboardModifierMask(keymap.get(), names), mask);

    EXPECT_TRUE(keyboardModifierNames(keymap.get(), 0).empty());
    EXPECT_TRUE(keyboardModifierNames(nullptr, mask).empty());
}

TEST(KeyboardModifierNames, RealNamesWhenNoVirtualModifierCoversTheBits) {
    auto keymap = keymapFromText(kBareKeymap);
    ASSERT_TRUE(keymap);
    EXPECT_EQ(keyboardModifierNames(keymap.get(), maskOf(keymap.get(), "Mod2")), std::vector<std::string>{"Mod2"});
    // Real names come in the order of the modifier bits, not in the order the mask was put
    // together: Lock is bit 1, Mod2 bit 4.
    EXPECT_EQ(keyboardModifierNames(keymap.get(), maskOf(keymap.get(), "Mod2") | maskOf(keymap.get(), "Lock")),
              (std::vector<std::string>{"Lock", "Mod2"}));
}

TEST(SetLatchedLockedModifiers, SetsStateSignalsChangesAndLightsLeds) {
    TestKeyboard keyboard;
    auto keymap = keymapOf("us");
    ASSERT_TRUE(wlr_keyboard_set_keymap(&keyboard.kb, keymap.get()));
    const uint32_t capsNum = maskOf(keymap.get(), "Lock") | maskOf(keymap.get(), "Mod2");
    // Setting the keymap may signal by itself, so counting starts only here.
    keyboard.modifierEvents = 0;

    setKeyboardLatchedLockedModifiers(&keyboard.kb, 0, capsNum);
    EXPECT_EQ(keyboard.locked(), capsNum);
    EXPECT_EQ(keyboard.modifierEvents, 1);
    EXPECT_EQ(keyboard.kb.leds, uint32_t(WLR_LED_CAPS_LOCK | WLR_LED_NUM_LOCK));
    EXPECT_EQ(keyboard.lastLeds, uint32_t(WLR_LED_CAPS_LOCK | WLR_LED_NUM_LOCK));

    // The same values again: no signal, the LEDs are still brought in line.
    keyboard.kb.leds = 0;
    // The cleared LED field above stands for LEDs out of step with the state. The call must repair
    // it even though the modifiers are unchanged and the event count stays at 1.
    setKeyboardLatchedLockedModifiers(&keyboard.kb, 0, capsNum);
    EXPECT_EQ(keyboard.modifierEvents, 1);
    EXPECT_EQ(keyboard.kb.leds, uint32_t(WLR_LED_CAPS_LOCK | WLR_LED_NUM_LOCK));

    const uint32_t shift = maskOf(keymap.get(), "Shift");
    // Both arguments replace the old values: passing 0 for locked releases Caps and Num Lock,
    // which turns their LEDs off, while a latched Shift lights none.
    setKeyboardLatchedLockedModifiers(&keyboard.kb, shift, 0);
    EXPECT_EQ(keyboard.kb.modifiers.latched, shift);
    EXPECT_EQ(keyboard.locked(), 0u);
    EXPECT_EQ(keyboard.modifierEvents, 2);
    EXPECT_EQ(keyboard.kb.leds, 0u);
}

TEST(SetLatchedLockedModifiers, NothingWithoutKeyboardOrState) {
    setKeyboardLatchedLockedModifiers(nullptr, 1, 2);
    TestKeyboard keyboard;
    // Init alone gives the keyboard no keymap and so no XKB state; the masks 1 and 2 have nothing
    // to apply to and are dropped without a signal or an LED update.
    setKeyboardLatchedLockedModifiers(&keyboard.kb, 1, 2);
    EXPECT_EQ(keyboard.modifierEvents, 0);
    EXPECT_EQ(keyboard.ledUpdates, 0);
}

TEST(KeymapPreservingState, LocksSurviveAChangeOfKeymap) {
    TestKeyboard keyboard;
    auto us = keymapOf("us");
    // The first keymap goes through the same call: with no earlier state there is nothing to carry
    // over, and it still has to succeed and create the state.
    ASSERT_TRUE(setKeyboardKeymapPreservingState(&keyboard.kb, us.get()));
    ASSERT_NE(keyboard.kb.xkb_state, nullptr);
    setKeyboardLatchedLockedModifiers(&keyboard.kb, 0, maskOf(us.get(), "Lock") | maskOf(us.get(), "Mod2"));

    auto ru = keymapOf("ru,us");
    ASSERT_TRUE(setKeyboardKeymapPreservingState(&keyboard.kb, ru.get()));
    // The keyboard refers to the very object it was given, so comparing pointers tells which
    // keymap is in use.
    EXPECT_EQ(keyboard.kb.keymap, ru.get());
    EXPECT_EQ(keyboard.locked(), maskOf(ru.get(), "Lock") | maskOf(ru.get(), "Mod2"));
    EXPECT_EQ(keyboard.kb.leds, uint32_t(WLR_LED_CAPS_LOCK | WLR_LED_NUM_LOCK));

    // Modifiers travel by name: a keymap without a virtual NumLock keeps
    // only Caps Lock, and its real Mod2 comes back as Num Lock in a keymap
    // that has one.
    auto bare = keymapFromText(kBareKeymap);
    ASSERT_TRUE(setKeyboardKeymapPreservingState(&keyboard.kb, bare.get()));
    // The lock on Mod2 was carried as "NumLock", a name this keymap lacks, so it falls away
    // although the bit itself exists here.
    EXPECT_EQ(keyboard.locked(), maskOf(bare.get(), "Lock"));
    // Here Mod2 has no virtual name, so it is carried as "Mod2" and lands on the bit that us calls
    // NumLock.
    setKeyboardLatchedLockedModifiers(&keyboard.kb, 0, maskOf(bare.get(), "Lock") | maskOf(bare.get(), "Mod2"));
    ASSERT_TRUE(setKeyboardKeymapPreservingState(&keyboard.kb, us.get()));
    EXPECT_EQ(keyboard.locked(), maskOf(us.get(), "Lock") | maskOf(us.get(), "NumLock"));
    EXPECT_EQ(keyboard.kb.leds, uint32_t(WLR_LED_CAPS_LOCK | WLR_LED_NUM_LOCK));
}

// Equality is judged by content: a second object with the same layout reports success, yet the
// keyboard keeps the first object and sends no signal. A caller can therefore not assume that the
// keymap it passed is the one in use.
TEST(KeymapPreservingState, AnEqualKeymapChangesNothing) {
    TestKeyboard keyboard;
    auto first = keymapOf("us");
    ASSERT_TRUE(setKeyboardKeymapPreservingState(&keyboard.kb, first.get()));
    setKeyboardLatchedLockedModifiers(&keyboard.kb, 0, maskOf(first.get(), "Lock"));
    const int events = keyboard.modifierEvents;

    auto again = keymapOf("us"); // another object, the same text
    ASSERT_NE(again.get(), first.get());
    EXPECT_TRUE(setKeyboardKeymapPreservingState(&keyboard.kb, again.get()));
    EXPECT_EQ(keyboard.kb.keymap, first.get());
    EXPECT_EQ(keyboard.modifierEvents, events);
    EXPECT_TRUE(setKeyboardKeymapPreservingState(&keyboard.kb, first.get()));
    EXPECT_EQ(keyboard.modifierEvents, events);

    // A missing keymap or keyboard is reported as false, in contrast to the true of an unneeded
    // change.
    EXPECT_FALSE(setKeyboardKeymapPreservingState(&keyboard.kb, nullptr));
    EXPECT_FALSE(setKeyboardKeymapPreservingState(nullptr, first.get()));
}

TEST(RawShortcutKeysym, LatinKeysymOfANonLatinLayout) {
    auto ruUs = keymapOf("ru,us");
    auto ru = keymapOf("ru");
    auto us = keymapOf("us");
    ASSERT_TRUE(ruUs && ru && us);
    // The keymap pointers are borrowed from the owners above, which live until the end of the
    // test.
    struct Case {
        xkb_keymap* keymap;
        uint32_t keycode;
        uint32_t layout;
        uint32_t expected;
    };
    // Key 24 in group 0 of "ru,us" is Cyrillic, so the answer comes from the us group: q. In "ru"
    // alone no group offers a Latin letter and the Cyrillic keysym is returned as it is. A result
    // of 0 means there was no key to look at.
    const Case cases[] = {
        {ruUs.get(), xkbCode(kEvdevQ), 0, XKB_KEY_q},
        {ruUs.get(), xkbCode(kEvdevQ), 1, XKB_KEY_q},
        {ru.get(), xkbCode(kEvdevQ), 0, XKB_KEY_Cyrillic_shorti},
        {us.get(), xkbCode(kEvdevQ), 0, XKB_KEY_q},
        {ruUs.get(), xkbCode(kEvdevEnter), 0, XKB_KEY_Return}, // no printable character, kept
        {ruUs.get(), xkbCode(kEvdevQ), 2, 0},                  // no such layout
        {nullptr, xkbCode(kEvdevQ), 0, 0},
        {us.get(), 5, 0, 0}, // no such key
    };
    for (const auto& c : cases)
        EXPECT_EQ(rawShortcutKeysym(c.keymap, c.keycode, c.layout), c.expected)
            << "keycode " << c.keycode << " layout " << c.layout;
}

} // namespace
