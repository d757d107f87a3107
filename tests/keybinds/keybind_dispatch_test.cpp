/*
 * Drives KeybindDispatcher against a scripted host with a hand-set clock. Bindings are built from
 * chord and action texts, then run directly through execute or matched from a list by handleKey,
 * handleMouse and handleWheel. The host records what it was told and what ran, while the
 * dispatcher keeps the submap stack and the cooldown records that persist between calls. Tests
 * therefore depend on the order of their calls: an earlier press may have entered a submap or
 * started a cooldown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "keybinds/action_catalogue.hpp"
#include "keybinds/action_string.hpp"
#include "keybinds/chord.hpp"
#include "keybinds/keybind_dispatch.hpp"

using namespace halvoren;
using namespace std::chrono_literals;

namespace {

// The bit parseChord stores for Super. The fixture passes it to context as well, so a chord
// written with Mod matches a press whose modifiers hold this bit.
constexpr uint32_t kLogo = 64;

std::string named(KeybindAction action) {
    const ActionSpec* spec = findActionSpec(action);
    return spec ? std::string(spec->name) : "?";
}

// The chord has to be parsed first: parseChord resets the whole binding and would wipe an action
// parsed before it. EXPECT is used since gtest's fatal ASSERT macros need a function returning
// void.
Keybind bind(std::string_view chord, std::string_view action) {
    Keybind b;
    EXPECT_TRUE(parseChord(chord, b)) << chord;
    EXPECT_TRUE(parseAction(action, b)) << action;
    return b;
}

// A compositor stand-in: every action runs a scripted handler; actions
// without a script have no handler.
struct FakeHost final : ActionHost {
    // Doubles as the answer to handlesAction: an action is handled exactly when it has an entry,
    // whether that entry succeeds or fails.
    std::map<KeybindAction, std::function<bool(const Keybind&, std::string*)>> handlers;
    std::vector<KeybindAction> ran;
    std::vector<KeybindAction> started;
    // Both in the order the host heard them ("told window-close", "ran
    // window-close"): whether it was told of an action before it ran.
    std::vector<std::string> heard;
    int finished = 0;
    int submapEvents = 0;
    int tapCancels = 0;
    // Time stands still unless a test moves it, so cooldowns do not depend on how fast the test
    // runs.
    std::chrono::steady_clock::time_point clock{};

    bool handlesAction(KeybindAction action) const override { return handlers.contains(action); }
    // The action is logged before its handler is called, so failed actions are in ran too. The
    // at() throws when there is no script, which would expose a dispatcher that skipped
    // handlesAction.
    bool runAction(const Keybind& binding, std::string* error) override {
        ran.push_back(binding.action);
        heard.push_back("ran " + named(binding.action));
        return handlers.at(binding.action)(binding, error);
    }
    void actionStarting(KeybindAction action) override {
        started.push_back(action);
        heard.push_back("told " + named(action));
    }
    void actionFinished() override { ++finished; }
    void submapChanged() override { ++submapEvents; }
    void cancelModifierTap() override { ++tapCancels; }
    std::chrono::steady_clock::time_point now() const override { return clock; }

    void succeeds(KeybindAction a) {
        handlers[a] = [](const Keybind&, std::string*) { return true; };
    }
    void fails(KeybindAction a, std::string text = {}) {
        handlers[a] = [text](const Keybind&, std::string* error) {
            if (error) *error = text;
            return false;
        };
    }
};

// host is declared before dispatcher because the dispatcher is constructed from it; members are
// built in this order and destroyed in reverse.
class Dispatch : public testing::Test {
protected:
    FakeHost host;
    KeybindDispatcher dispatcher{host};
    // Asked of the dispatcher anew for every event, so no test holds on to a context from before a
    // submap change.
    BindingContext root() const { return dispatcher.context(kLogo, false, false); }
};

TEST_F(Dispatch, ActionNoneRunsNothingAndSaysNothing) {
    // Both outputs start with wrong values to show that execute overwrites them even when there is
    // nothing to run.
    std::string error = "stale";
    bool refused = true;
    EXPECT_FALSE(dispatcher.execute(Keybind{}, &error, &refused));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(refused);
    EXPECT_TRUE(host.ran.empty());
    EXPECT_EQ(host.finished, 0);
}

TEST_F(Dispatch, MissingHandlerIsReported) {
    std::string error;
    EXPECT_FALSE(dispatcher.execute(bind("Mod+h", "window-focus-left"), &error, nullptr));
    EXPECT_EQ(error, "action has no handler");
    EXPECT_EQ(host.finished, 0);
}

TEST_F(Dispatch, HandlerResultAndErrorTextPassThrough) {
    host.fails(KeybindAction::WindowClose, "no focused window");
    host.succeeds(KeybindAction::WindowFocusLeft);
    std::string error;
    EXPECT_FALSE(dispatcher.execute(bind("Mod+q", "window-close"), &error, nullptr));
    EXPECT_EQ(error, "no focused window");
    EXPECT_TRUE(dispatcher.execute(bind("Mod+h", "window-focus-left"), &error, nullptr));
    EXPECT_EQ(error, "");
    // A failed handler counts as finished too, hence 2.
    EXPECT_EQ(host.finished, 2);
}

// execute takes the binding as given and does not compare its submap or chord with the current
// state, which is why enter can run twice and leave can run at the root.
TEST_F(Dispatch, SubmapAfterEntersAndResetLeavesOneLevel) {
    host.succeeds(KeybindAction::WindowFocusLeft);
    Keybind enter = bind("Mod+r", "window-focus-left");
    enter.submapAfter = "resize";
    Keybind leave = bind("submap[resize],Escape", "window-focus-left");
    leave.submapAfter = "reset";

    EXPECT_TRUE(dispatcher.execute(enter, nullptr, nullptr));
    EXPECT_TRUE(dispatcher.execute(enter, nullptr, nullptr)); // stacked twice, no check
    EXPECT_EQ(dispatcher.submaps().depth(), 2u);
    EXPECT_EQ(dispatcher.submaps().current(), "resize");
    EXPECT_EQ(host.submapEvents, 2);
    EXPECT_TRUE(dispatcher.execute(leave, nullptr, nullptr));
    EXPECT_EQ(dispatcher.submaps().depth(), 1u);
    EXPECT_TRUE(dispatcher.execute(leave, nullptr, nullptr));
    EXPECT_TRUE(dispatcher.submaps().empty());
    EXPECT_EQ(host.submapEvents, 4);
    // "reset" at the root: still done, no change, no event.
    EXPECT_TRUE(dispatcher.execute(leave, nullptr, nullptr));
    EXPECT_TRUE(dispatcher.submaps().empty());
    EXPECT_EQ(host.submapEvents, 4);
}

TEST_F(Dispatch, FailedHandlerStillEntersItsSubmapAndCountsAsDone) {
    host.fails(KeybindAction::WindowClose, "no focused window");
    Keybind b = bind("Mod+q", "window-close");
    b.submapAfter = "confirm";
    std::string error;
    // The handler failed, yet entering the submap makes the press count as done, so true is
    // returned along with the handler's error text.
    EXPECT_TRUE(dispatcher.execute(b, &error, nullptr));
    EXPECT_EQ(error, "no focused window");
    EXPECT_EQ(dispatcher.submaps().current(), "confirm");
}

TEST_F(Dispatch, PushAndPopCancelTapsAndAnnounceOnlyChanges) {
    // Popping at the root changes nothing and raises no event, but it still asks the host to
    // cancel a tap.
    dispatcher.popSubmap();
    EXPECT_EQ(host.tapCancels, 1);
    EXPECT_EQ(host.submapEvents, 0);
    dispatcher.pushSubmap("resize");
    EXPECT_EQ(host.tapCancels, 2);
    EXPECT_EQ(host.submapEvents, 1);
    dispatcher.popSubmap();
    EXPECT_EQ(host.tapCancels, 3);
    EXPECT_EQ(host.submapEvents, 2);
}

TEST_F(Dispatch, CooldownRefusesUntilWholeMillisecondsHavePassed) {
    host.succeeds(KeybindAction::WindowFocusLeft);
    std::vector<Keybind> list{bind("Mod+h", "window-focus-left")};
    list[0].cooldownMs = 500;
    const auto start = host.clock;
    struct Step {
        std::chrono::nanoseconds at;
        bool runs;
    };
    // 499.9 ms is refused because it is not rounded up to 500. Refused presses do not restart the
    // wait: 600 ms is measured from the run at 0, and 1099 and 1100 ms from the run at 600, giving
    // 499 and 500.
    const Step steps[] = {{0ms, true},   {300ms, false},  {499900us, false},
                          {600ms, true}, {1099ms, false}, {1100ms, true}};
    size_t runs = 0;
    for (const auto& step : steps) {
        host.clock = start + step.at;
        // A refused press is still consumed: the binding comes back.
        auto result = dispatcher.handleKey(list, root(), XKB_KEY_h, 0, kLogo);
        ASSERT_TRUE(result.has_value());
        if (step.runs) ++runs;
        EXPECT_EQ(host.ran.size(), runs) << "at " << step.at.count() << " ns";
    }
    EXPECT_EQ(dispatcher.cooldowns().records().size(), 1u);
}

TEST_F(Dispatch, CooldownFlagAndOneRecordPerChord) {
    host.succeeds(KeybindAction::WindowFocusLeft);
    Keybind a = bind("Mod+h", "window-focus-left");
    a.cooldownMs = 100;
    Keybind sameChord = bind("Mod+h", "window-close");
    sameChord.cooldownMs = 100;
    Keybind inSubmap = bind("submap[x],Mod+h", "window-focus-left");
    inSubmap.cooldownMs = 100;
    bool refused = false;
    EXPECT_TRUE(dispatcher.execute(a, nullptr, &refused));
    EXPECT_FALSE(refused);
    // Another action on the same chord shares its record.
    EXPECT_FALSE(dispatcher.execute(sameChord, nullptr, &refused));
    // window-close has no handler in this test, yet the refusal is what gets reported, since the
    // chord is still cooling down from the first run.
    EXPECT_TRUE(refused);
    // The submap is part of what identifies a chord, so the same keys inside x have a record of
    // their own.
    EXPECT_TRUE(dispatcher.execute(inSubmap, nullptr, &refused));
    EXPECT_FALSE(refused);
    EXPECT_EQ(dispatcher.cooldowns().records().size(), 2u);
    // Bindings without a cooldown leave no record.
    EXPECT_TRUE(dispatcher.execute(bind("Mod+j", "window-focus-left"), nullptr, nullptr));
    EXPECT_EQ(dispatcher.cooldowns().records().size(), 2u);
    // The clock has not moved since the first run, so without clearing the records this last one
    // would be refused.
    dispatcher.cooldowns().clear();
    EXPECT_TRUE(dispatcher.execute(a, nullptr, &refused));
    EXPECT_FALSE(refused);
}

// A key press, a button, a wheel step and a binding run directly (a repeat,
// a request) all tell the host before the action runs; an action its
// cooldown holds back, one without a handler and a key that matches nothing
// tell it nothing.
TEST_F(Dispatch, EveryActionThatRunsTellsTheHostFirst) {
    using A = KeybindAction;
    host.succeeds(A::WindowFocusLeft);
    host.succeeds(A::WorkspaceNext);
    host.succeeds(A::WindowFocusRight);
    std::vector<Keybind> list{bind("Mod+h", "window-focus-left"), bind("Mod+MouseLeft", "window-close"),
                              bind("Mod+WheelDown", "workspace-next"), bind("Mod+l", "window-focus-right")};
    list[3].cooldownMs = 1000;
    EXPECT_FALSE(dispatcher.handleKey(list, root(), XKB_KEY_w, 0, kLogo).has_value());
    EXPECT_TRUE(host.started.empty());
    EXPECT_TRUE(dispatcher.handleKey(list, root(), XKB_KEY_h, 0, kLogo).has_value());
    // The button matches, but window-close has no handler, so the host hears nothing.
    EXPECT_FALSE(dispatcher.handleMouse(list, root(), 272, kLogo, nullptr).has_value());
    EXPECT_TRUE(dispatcher.handleWheel(list, root(), WheelDirection::Down, kLogo));
    EXPECT_TRUE(dispatcher.execute(list[0], nullptr, nullptr));
    // The first run of list[3] starts its cooldown; the second comes at the same instant and is
    // refused before the host hears of it.
    EXPECT_TRUE(dispatcher.execute(list[3], nullptr, nullptr));
    bool refused = false;
    EXPECT_FALSE(dispatcher.execute(list[3], nullptr, &refused));
    EXPECT_TRUE(refused);
    EXPECT_FALSE(dispatcher.execute(Keybind{}, nullptr, nullptr));
    EXPECT_EQ(host.heard,
              (std::vector<std::string>{"told window-focus-left", "ran window-focus-left", "told workspace-next",
                                        "ran workspace-next", "told window-focus-left", "ran window-focus-left",
                                        "told window-focus-right", "ran window-focus-right"}));
}

TEST_F(Dispatch, KeyWithoutMatchOrWithFailedActionGoesToTheClient) {
    host.fails(KeybindAction::WindowClose);
    std::vector<Keybind> list{bind("Mod+q", "window-close"), bind("Mod+q", "window-focus-left")};
    // An empty result tells the caller that no binding took the key, so it may go to the client.
    EXPECT_FALSE(dispatcher.handleKey(list, root(), XKB_KEY_w, 0, kLogo).has_value());
    // The first match failed; the later one for the same key is not tried.
    EXPECT_FALSE(dispatcher.handleKey(list, root(), XKB_KEY_q, 0, kLogo).has_value());
    EXPECT_EQ(host.ran, std::vector<KeybindAction>{KeybindAction::WindowClose});
}

TEST_F(Dispatch, KeyBindingThatEntersASubmapChangesWhatMatchesNext) {
    host.succeeds(KeybindAction::WindowFocusLeft);
    host.succeeds(KeybindAction::WindowFocusRight);
    std::vector<Keybind> list{bind("Mod+r", "window-focus-left"), bind("submap[resize],l", "window-focus-right"),
                              bind("submap[resize],Escape", "window-focus-left")};
    list[0].submapAfter = "resize";
    list[2].submapAfter = "reset";
    auto entered = dispatcher.handleKey(list, root(), XKB_KEY_r, 0, kLogo);
    ASSERT_TRUE(entered);
    // Both bindings parse with repeat set, but the one that changes the submap must not fire again
    // while its key stays down.
    EXPECT_FALSE(repeatsWhileHeld(*entered));
    EXPECT_FALSE(dispatcher.handleKey(list, root(), XKB_KEY_r, 0, kLogo).has_value());
    auto moved = dispatcher.handleKey(list, root(), XKB_KEY_l, 0, 0);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(repeatsWhileHeld(*moved));
    ASSERT_TRUE(dispatcher.handleKey(list, root(), XKB_KEY_Escape, 0, 0));
    EXPECT_TRUE(dispatcher.submaps().empty());
}

TEST_F(Dispatch, ActionMayReplaceTheBindingsThatMatchedIt) {
    std::vector<Keybind> list{bind("Mod+Shift+c", "config-reload")};
    list[0].submapAfter = "after-reload";
    host.handlers[KeybindAction::ConfigReload] = [&](const Keybind&, std::string*) {
        // The reload frees the list the match came from.
        std::vector<Keybind>{bind("Mod+x", "window-close")}.swap(list);
        return true;
    };
    // The press arrives as C with the Shift bit (64 | 1 = 65) and matches the stored lower-case c.
    auto result = dispatcher.handleKey(list, root(), XKB_KEY_C, 0, kLogo | 1);
    ASSERT_TRUE(result);
    // The list is gone by now, so the result and the submapAfter applied after the action must
    // come from a copy made before it ran.
    EXPECT_EQ(result->action, KeybindAction::ConfigReload);
    EXPECT_EQ(dispatcher.submaps().current(), "after-reload");

    dispatcher.popSubmap();
    std::vector<Keybind> buttons{bind("Mod+MouseLeft", "config-reload")};
    host.handlers[KeybindAction::ConfigReload] = [&](const Keybind&, std::string*) {
        std::vector<Keybind>{}.swap(buttons);
        return true;
    };
    bool ran = false;
    auto button = dispatcher.handleMouse(buttons, root(), 272, kLogo, &ran);
    ASSERT_TRUE(button);
    EXPECT_TRUE(ran);
}

TEST_F(Dispatch, MouseBindingsReportWhetherTheActionRan) {
    host.succeeds(KeybindAction::WindowFocusLeft);
    host.fails(KeybindAction::WindowClose);
    std::vector<Keybind> list{bind("Mod+MouseLeft", "window-focus-left"), bind("Mod+MouseRight", "window-close"),
                              bind("Mod+MouseRight", "window-focus-left"),
                              bind("Mod+MouseMiddle", "window-focus-left")};
    list[3].cooldownMs = 1000;
    // ran is preset to the opposite of the expected value, which shows that handleMouse writes it
    // even when nothing matches.
    bool ran = true;
    EXPECT_FALSE(dispatcher.handleMouse(list, root(), 275, kLogo, &ran).has_value());
    EXPECT_FALSE(ran);
    ran = false;
    EXPECT_TRUE(dispatcher.handleMouse(list, root(), 272, kLogo, &ran).has_value());
    EXPECT_TRUE(ran);
    // A failed action: nothing comes back, and the later binding is not tried.
    EXPECT_FALSE(dispatcher.handleMouse(list, root(), 273, kLogo, &ran).has_value());
    EXPECT_FALSE(ran);
    EXPECT_EQ(host.ran.back(), KeybindAction::WindowClose);
    // Held back by its cooldown: taken, but not run.
    EXPECT_TRUE(dispatcher.handleMouse(list, root(), 274, kLogo, &ran).has_value());
    EXPECT_TRUE(ran);
    EXPECT_TRUE(dispatcher.handleMouse(list, root(), 274, kLogo, &ran).has_value());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(dispatcher.handleMouse(list, root(), 272, kLogo, nullptr).has_value());
}

TEST_F(Dispatch, WheelReturnsTheActionsResult) {
    host.succeeds(KeybindAction::WorkspaceNext);
    host.fails(KeybindAction::WorkspacePrevious);
    std::vector<Keybind> list{bind("Mod+WheelDown", "workspace-next"), bind("Mod+WheelUp", "workspace-previous")};
    EXPECT_TRUE(dispatcher.handleWheel(list, root(), WheelDirection::Down, kLogo));
    EXPECT_FALSE(dispatcher.handleWheel(list, root(), WheelDirection::Up, kLogo));
    EXPECT_FALSE(dispatcher.handleWheel(list, root(), WheelDirection::Left, kLogo));
    // Without the modifier a step down does not match Mod+WheelDown, so the result is the same
    // false as for a failed action.
    EXPECT_FALSE(dispatcher.handleWheel(list, root(), WheelDirection::Down, 0));
}

TEST_F(Dispatch, MouseBindingsOfTheRootDoNotFireInsideASubmap) {
    // The action gets a handler so that the submap is the one thing keeping this binding from
    // firing.
    host.succeeds(KeybindAction::Submap);
    std::vector<Keybind> list{bind("Mod+MouseLeft", "submap reset")};
    dispatcher.pushSubmap("resize");
    EXPECT_FALSE(dispatcher.handleMouse(list, root(), 272, kLogo, nullptr).has_value());
    EXPECT_TRUE(host.ran.empty());
}

} // namespace
