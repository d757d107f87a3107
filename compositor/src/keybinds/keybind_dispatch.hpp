#pragma once
// Running bindings: the matched binding is copied, held against its
// cooldown, handed to the compositor to run, and then enters or leaves its
// submap. Every source of actions (keys, buttons, wheel steps, key repeat,
// modifier taps, hot corners, control requests) ends in execute().

#include <chrono>
#include <optional>
#include <span>
#include <string>

#include "keybinds/binding_match.hpp"
#include "keybinds/cooldown_records.hpp"
#include "keybinds/keybind.hpp"
#include "keybinds/submap_stack.hpp"

namespace halvoren {

// What the dispatcher needs of the compositor around it.
class ActionHost {
public:
    // Whether the action has a handler to run it.
    virtual bool handlesAction(KeybindAction action) const = 0;
    // Every action that execute() is about to run, whichever source it came
    // from, once nothing holds it back (the overview watches focus actions).
    virtual void actionStarting(KeybindAction action) {}
    // Runs the binding's action, which has a handler, and returns its result.
    virtual bool runAction(const Keybind& binding, std::string* error) = 0;
    // After every action that was run, whatever its result.
    virtual void actionFinished() {}
    // The submap stack changed.
    virtual void submapChanged() {}
    // A pending modifier tap must not survive a change of submap.
    virtual void cancelModifierTap() {}
    virtual std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now(); }

protected:
    ~ActionHost() = default;
};

class KeybindDispatcher {
public:
    explicit KeybindDispatcher(ActionHost& host) : host_(host) {}
    KeybindDispatcher(const KeybindDispatcher&) = delete;
    KeybindDispatcher& operator=(const KeybindDispatcher&) = delete;

    // The match context for the active submap and the given session facts.
    BindingContext context(uint32_t modKey, bool locked, bool inhibited) const {
        return BindingContext{submaps_.current(), modKey, locked, inhibited};
    }

    // A key press: a copy of the matched binding when its action ran or its
    // cooldown held it back (the key is then consumed), else no value.
    std::optional<Keybind> handleKey(std::span<const Keybind> bindings, const BindingContext& context, uint32_t keysym,
                                     uint32_t rawKeysym, uint32_t modifiers);
    // A button press: a copy of the matched binding when its action ran or its
    // cooldown held it back; `ran` (may be null) tells which. A failed action
    // gives no value and no later binding is tried.
    std::optional<Keybind> handleMouse(std::span<const Keybind> bindings, const BindingContext& context,
                                       uint32_t button, uint32_t modifiers, bool* ran);
    // A wheel step: whether a binding matched and its action returned true.
    bool handleWheel(std::span<const Keybind> bindings, const BindingContext& context, WheelDirection direction,
                     uint32_t modifiers);

    // Runs the binding's action. `error` (may be null) receives the failure
    // text; `cooldownRefused` (may be null) is set when the cooldown held the
    // action back. A binding with a submap to enter or leave counts as done
    // once its action was attempted.
    bool execute(const Keybind& binding, std::string* error, bool* cooldownRefused);

    // Whether the binding's cooldown lets it run now; records the run.
    bool cooldownAllows(const Keybind& binding) { return cooldowns_.allows(binding, host_.now()); }

    void pushSubmap(const std::string& name);
    void popSubmap();
    // Enters the named submap, or with "reset" leaves the current one; false
    // when there was none to leave.
    bool enterSubmap(const std::string& name);

    const SubmapStack& submaps() const { return submaps_; }
    CooldownRecords& cooldowns() { return cooldowns_; }
    const CooldownRecords& cooldowns() const { return cooldowns_; }

private:
    ActionHost& host_;
    SubmapStack submaps_;
    CooldownRecords cooldowns_;
};

} // namespace halvoren
