// Keyboards from the test process fed to the real handlers: the shared
// layout through `brivelwc msg`, the layout query and the keyboard_layout
// event, layouts remembered per window of real terminals, modifier taps,
// the shared lock state and its LEDs, and lid switches running their
// commands.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <sstream>

#include <nlohmann/json.hpp>

#include "live_compositor.hpp"
#include "test_devices.hpp"

extern "C" {
#include <wlr/types/wlr_keyboard.h>
#include <xkbcommon/xkbcommon-keysyms.h>
}

#include "config/config_store.hpp"
#include "input/keyboard.hpp"
#include "json_text.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;
using halvoren::test::TestKeyboard;
using halvoren::test::TestSwitch;

namespace {

// Counts with getline, so a last line still lacking its newline counts too, and empty text gives
// 0. The tests poll it while shell commands append to the file, so a rising count tells that
// another command has written.
size_t lineCount(const std::string& path) {
    std::istringstream in(test::readFile(path));
    size_t count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
}

// A keysym of 0 marks the binding as modifier-only: spawnBinding(WLR_MODIFIER_LOGO, 0, ...)
// describes a tap of Super, while the same modifiers with XKB_KEY_h describe a chord.
Keybind spawnBinding(uint32_t modifiers, uint32_t keysym, const std::string& command) {
    Keybind binding;
    binding.modifiers = modifiers;
    binding.keysym = keysym;
    binding.modifierOnly = keysym == 0;
    binding.action = KeybindAction::Spawn;
    binding.argument = SpawnArg{command};
    return binding;
}

// Nothing runs until start() is called, either by the test body or by a derived SetUp, and the
// helpers below dereference compositor without a check. Call start() before addKeyboard(),
// client() or activeLayout().
class KeyboardTest : public ::testing::Test {
protected:
    // prepare runs after the scrolling mode is set, so a test may override that too. The default
    // argument is an empty function, which tests false and is skipped.
    void start(const std::function<void(Config&)>& prepare = {}) {
        compositor = std::make_unique<LiveCompositor>([&] {
            Config& cfg = configStore().config;
            cfg.layout.mode = LayoutMode::Scrolling;
            if (prepare) prepare(cfg);
        });
    }
    // The keyboards were built on the compositor's server, so they have to go while it still
    // exists. Swapping the two steps would tear the devices down against a destroyed server.
    void TearDown() override {
        keyboards.clear();
        compositor.reset();
    }
    // The vector holds pointers, so adding a second keyboard may move the pointers but not the
    // keyboards. References returned earlier stay valid until TearDown.
    TestKeyboard& addKeyboard(const char* name) {
        keyboards.push_back(std::make_unique<TestKeyboard>(compositor->server(), name));
        return *keyboards.back();
    }
    // Each word is put in single quotes for the shell, so a word must not contain one itself.
    // Standard error is folded into standard output, which lets a test look for an error message
    // in `out`; the status is that of the client, the last command the shell runs.
    test::ProcessResult client(const std::vector<std::string>& words) {
        std::string command = BRIVELWC_BIN;
        for (const std::string& word : words) command += " '" + word + "'";
        return compositor->run({"sh", "-c", command + " 2>&1"});
    }
    // Gives an empty string when there is no layout state or its index lies beyond the names, so a
    // comparison with a real layout name fails instead of reading out of range.
    std::string activeLayout() {
        std::optional<KeyboardLayoutState> state = compositor->server().keyboardLayoutState();
        return state && state->active < state->names.size() ? state->names[state->active] : "";
    }

    // Declared first and therefore destroyed last, after the compositor and keyboards whose
    // commands write into it.
    test::TempDir dir{"brivel-keyboard"};
    std::unique_ptr<LiveCompositor> compositor;
    std::vector<std::unique_ptr<TestKeyboard>> keyboards;
};

TEST_F(KeyboardTest, TheNextLayoutIsSharedQueriedAndAnnounced) {
    start([](Config& cfg) { cfg.input.keyboard.layout = "us,de"; });
    TestKeyboard& first = addKeyboard("first");
    TestKeyboard& second = addKeyboard("second");
    EXPECT_EQ(client({"keyboard-layouts"}).out, "* English (US)\n  German\n");

    const std::string events = dir.file("events");
    const pid_t subscriber =
        compositor->spawn({"sh", "-c", std::string(BRIVELWC_BIN) + " subscribe keyboard_layout > " + events});
    // The subscription writes one line before anything has changed. Waiting for it proves that the
    // subscriber is connected, so the second line awaited below can only come from the layout
    // switch.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return lineCount(events) == 1; }));

    EXPECT_EQ(client({"msg", "keyboard-layout-next"}).status, 0);
    EXPECT_EQ(client({"keyboard-layouts"}).out, "  English (US)\n* German\n");
    // Both keyboards are on the same layout.
    EXPECT_EQ(xkb_state_serialize_layout(first.keyboard.xkb_state, XKB_STATE_LAYOUT_EFFECTIVE), 1u);
    EXPECT_EQ(xkb_state_serialize_layout(second.keyboard.xkb_state, XKB_STATE_LAYOUT_EFFECTIVE), 1u);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return lineCount(events) == 2; }));
    std::istringstream lines(test::readFile(events));
    std::string line;
    // Keeps just the last line, the event of the switch; the first one describes the state at
    // subscription.
    for (std::string next; std::getline(lines, next);) line = next;
    const nlohmann::json event = halvoren::test::parseJson(line);
    EXPECT_EQ(event["event"], "keyboard_layout");
    EXPECT_EQ(event["data"],
              halvoren::test::parseJson(R"json({"current_index":1,"names":["English (US)","German"]})json"));
    compositor->stop(subscriber);

    // Round the two layouts back to the first.
    EXPECT_EQ(client({"msg", "keyboard-layout-next"}).status, 0);
    // From index 1 of two layouts the next one wraps to index 0.
    EXPECT_EQ(activeLayout(), "English (US)");
}

TEST_F(KeyboardTest, WithoutASecondLayoutTheNextLayoutChangesNothing) {
    start([](Config& cfg) { cfg.input.keyboard.layout = "us"; });
    addKeyboard("only");
    EXPECT_FALSE(compositor->server().cycleKeyboardLayout());
    // The action fails without a message, which the channel answers as done.
    EXPECT_EQ(client({"msg", "keyboard-layout-next"}).status, 0);
    EXPECT_EQ(client({"keyboard-layouts"}).out, "* English (US)\n");
}

// start() is called without addKeyboard(), so the server has no layout state to report. The
// message is found in `out` because client() merges both streams.
TEST_F(KeyboardTest, WithoutAKeyboardTheLayoutQueryFails) {
    start();
    const test::ProcessResult result = client({"keyboard-layouts"});
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.out.find("no keyboard"), std::string::npos) << result.out;
}

TEST_F(KeyboardTest, EachWindowKeepsItsOwnLayout) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    start([](Config& cfg) {
        cfg.input.keyboard.layout = "us,de";
        cfg.input.keyboard.trackLayout = TrackLayout::Window;
    });
    addKeyboard("keyboard");
    // Opens one terminal and returns its view once it has the focus. It counts the views
    // beforehand, so it waits for one more than already there and takes the front of the list as
    // the new one. The checks are EXPECT because ASSERT needs a function returning void.
    auto open = [&] {
        const size_t before = compositor->mappedViews().size();
        compositor->spawn({"foot", "-o", "main.initial-window-size-pixels=500x400"});
        EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().size() == before + 1; }));
        View* view = compositor->mappedViews().front();
        EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
        return view;
    };
    // From here the first window is on German, the layout that must come back whenever this window
    // regains the focus.
    View* first = open();
    ASSERT_EQ(client({"msg", "keyboard-layout-next"}).status, 0);
    ASSERT_EQ(activeLayout(), "German");

    View* second = open();
    // A window never seen starts on the first layout.
    EXPECT_EQ(activeLayout(), "English (US)");
    ASSERT_EQ(client({"msg", "window-focus-left"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == first; }));
    EXPECT_EQ(activeLayout(), "German");
    ASSERT_EQ(client({"msg", "window-focus-right"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == second; }));
    EXPECT_EQ(activeLayout(), "English (US)");

    // A new keyboard configuration forgets every window's layout.
    compositor->server().applyKeyboardConfig();
    // The second window was on the first layout anyway, so only going back to the first window,
    // last left on German, shows that its memory is gone.
    ASSERT_EQ(client({"msg", "window-focus-left"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == first; }));
    EXPECT_EQ(activeLayout(), "English (US)");
}

class ModifierTaps : public KeyboardTest {
protected:
    void SetUp() override {
        start([this](Config& cfg) {
            cfg.input.keyboard.layout = "us";
            // Both bindings use Super, so the press alone cannot tell which one is meant. Each
            // appends to its own file, which lets the tests count them separately.
            cfg.keybinds = {
                spawnBinding(WLR_MODIFIER_LOGO, 0, "echo tap >> " + dir.file("tap")),
                spawnBinding(WLR_MODIFIER_LOGO, XKB_KEY_h, "echo chord >> " + dir.file("chord")),
            };
        });
    }
    // The runs of a binding, once every one started has ended.
    size_t runs(const char* name) {
        // Absence cannot be polled for: a count of 0 might just mean that a program has not
        // written yet. Letting the started programs end first makes the count final.
        EXPECT_TRUE(compositor->settlePrograms());
        return lineCount(dir.file(name));
    }
};

TEST_F(ModifierTaps, SuperTappedAloneRunsItsBinding) {
    TestKeyboard& keyboard = addKeyboard("keyboard");
    keyboard.tap(KEY_LEFTMETA);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return lineCount(dir.file("tap")) == 1; }));
    keyboard.tap(KEY_RIGHTMETA);
    // The file is appended to, so the right-hand key has to raise the count from 1 to 2.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return lineCount(dir.file("tap")) == 2; }));
}

TEST_F(ModifierTaps, AnythingElseBetweenPressAndReleaseSpendsTheTap) {
    TestKeyboard& keyboard = addKeyboard("keyboard");
    TestKeyboard& other = addKeyboard("other");
    // Super held with a key runs the chord, not the tap.
    keyboard.key(KEY_LEFTMETA, true);
    keyboard.tap(KEY_H);
    keyboard.key(KEY_LEFTMETA, false);
    // Only the chord is awaited here. The tap count is checked once further down, covering this
    // case and the ones that follow.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return lineCount(dir.file("chord")) == 1; }));
    // Ctrl held, and a second modifier pressed meanwhile.
    keyboard.key(KEY_LEFTCTRL, true);
    keyboard.tap(KEY_LEFTMETA);
    keyboard.key(KEY_LEFTCTRL, false);
    keyboard.key(KEY_LEFTMETA, true);
    keyboard.tap(KEY_LEFTSHIFT);
    keyboard.key(KEY_LEFTMETA, false);
    // Pressed on one keyboard, released on the other.
    keyboard.key(KEY_LEFTMETA, true);
    other.key(KEY_LEFTMETA, true);
    keyboard.key(KEY_LEFTMETA, false);
    other.key(KEY_LEFTMETA, false);
    // One check for all the sequences above: had a single one fired the tap, the file would hold a
    // line.
    EXPECT_EQ(runs("tap"), 0u);
    // With Caps Lock on the tap still fires.
    keyboard.tap(KEY_CAPSLOCK);
    keyboard.tap(KEY_LEFTMETA);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return lineCount(dir.file("tap")) == 1; }));
}

// Two cases: a tap begun before the lock and released under it, and a tap made wholly while
// locked. The flag is set directly, so no lock client is needed.
TEST_F(ModifierTaps, ALockedSessionRunsNoTap) {
    TestKeyboard& keyboard = addKeyboard("keyboard");
    keyboard.key(KEY_LEFTMETA, true);
    compositor->server().locked = true;
    keyboard.key(KEY_LEFTMETA, false);
    keyboard.tap(KEY_LEFTMETA);
    compositor->server().locked = false;
    EXPECT_EQ(runs("tap"), 0u);
}

class LockLeds : public KeyboardTest {};

TEST_F(LockLeds, NumLockComesOnAtStartAndLocksAreShared) {
    start([](Config& cfg) { cfg.input.keyboard.numlockToggle = true; });
    TestKeyboard& first = addKeyboard("first");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (first.keyboard.leds & WLR_LED_NUM_LOCK) != 0; }));
    TestKeyboard& second = addKeyboard("second");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (second.keyboard.leds & WLR_LED_NUM_LOCK) != 0; }));
    // xkb gives a modifier's index, and the serialized state holds one bit for each index: index 4
    // becomes 1 << 4 = 16. Masking with both bits keeps other locked modifiers out of the
    // comparisons.
    const uint32_t capsMask = 1u << xkb_keymap_mod_get_index(second.keyboard.keymap, XKB_MOD_NAME_CAPS);
    const uint32_t numMask = 1u << xkb_keymap_mod_get_index(second.keyboard.keymap, "Mod2");
    EXPECT_EQ(second.lockedModifiers() & (numMask | capsMask), numMask);

    // Caps Lock on the first keyboard locks it on the second and lights both.
    first.tap(KEY_CAPSLOCK);
    // The locked state is compared right after the tap without running the loop, while the LEDs
    // are waited for.
    EXPECT_EQ(second.lockedModifiers() & (numMask | capsMask), numMask | capsMask);
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return (first.keyboard.leds & WLR_LED_CAPS_LOCK) && (second.keyboard.leds & WLR_LED_CAPS_LOCK); }));
    // Pressed again on the second keyboard, it goes out on both.
    second.tap(KEY_CAPSLOCK);
    EXPECT_EQ(first.lockedModifiers() & (numMask | capsMask), numMask);
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return !(first.keyboard.leds & WLR_LED_CAPS_LOCK) && !(second.keyboard.leds & WLR_LED_CAPS_LOCK); }));
    EXPECT_TRUE(first.keyboard.leds & WLR_LED_NUM_LOCK);
    // Num Lock toggled off is off everywhere too.
    first.tap(KEY_NUMLOCK);
    EXPECT_EQ(second.lockedModifiers() & (numMask | capsMask), 0u);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return second.keyboard.leds == 0; }));
}

class Lid : public KeyboardTest {
protected:
    void SetUp() override {
        start([this](Config& cfg) {
            // Both commands append to one file, so its text shows the order of the transitions as
            // well as their number.
            cfg.events.lid_close = "echo closed >> " + dir.file("lid");
            cfg.events.lid_open = "echo opened >> " + dir.file("lid");
        });
    }
    // What the lid commands wrote, once every one started has ended.
    std::string lines() {
        EXPECT_TRUE(compositor->settlePrograms());
        return test::readFile(dir.file("lid"));
    }
};

TEST_F(Lid, EachTransitionRunsItsCommandOnce) {
    TestSwitch laptop(compositor->server(), "laptop lid");
    TestSwitch dock(compositor->server(), "dock lid");
    laptop.toggle(WLR_SWITCH_TYPE_LID, true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return lineCount(dir.file("lid")) == 1; }));
    // The lid is already closed, so reporting the same state again must not run the command a
    // second time.
    laptop.toggle(WLR_SWITCH_TYPE_LID, true);
    // Tablet-mode switches are no lids.
    dock.toggle(WLR_SWITCH_TYPE_TABLET_MODE, false);
    EXPECT_EQ(lines(), "closed\n");
    // Closed while either lid is closed.
    dock.toggle(WLR_SWITCH_TYPE_LID, true);
    laptop.toggle(WLR_SWITCH_TYPE_LID, false);
    EXPECT_EQ(lines(), "closed\n");
    dock.toggle(WLR_SWITCH_TYPE_LID, false);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return lineCount(dir.file("lid")) == 2; }));
    // Closed and opened again within one loop iteration is no transition.
    laptop.toggle(WLR_SWITCH_TYPE_LID, true);
    laptop.toggle(WLR_SWITCH_TYPE_LID, false);
    EXPECT_EQ(lines(), "closed\nopened\n");
}

} // namespace
