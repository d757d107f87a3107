// Running matched bindings: the cooldown, the action, then entering or leaving the binding's submap.

#include "keybinds/keybind_dispatch.hpp"

#include "keybinds/action_handlers.hpp"

namespace halvoren {

std::optional<Keybind> KeybindDispatcher::handleKey(std::span<const Keybind> bindings, const BindingContext& context,
                                                    uint32_t keysym, uint32_t rawKeysym, uint32_t modifiers) {
    const Keybind* match = matchKeyBinding(bindings, context, keysym, rawKeysym, modifiers);
    if (!match) return std::nullopt;
    // The action may replace the configuration that owns the match.
    Keybind binding = *match;
    bool refused = false;
    if (execute(binding, nullptr, &refused) || refused) return binding;
    return std::nullopt;
}

std::optional<Keybind> KeybindDispatcher::handleMouse(std::span<const Keybind> bindings, const BindingContext& context,
                                                      uint32_t button, uint32_t modifiers, bool* ran) {
    if (ran) *ran = false;
    const Keybind* match = matchMouseBinding(bindings, context, button, modifiers);
    if (!match) return std::nullopt;
    Keybind binding = *match;
    bool refused = false;
    bool result = execute(binding, nullptr, &refused);
    if (!result && !refused) return std::nullopt;
    if (ran) *ran = result;
    return binding;
}

bool KeybindDispatcher::handleWheel(std::span<const Keybind> bindings, const BindingContext& context,
                                    WheelDirection direction, uint32_t modifiers) {
    const Keybind* match = matchWheelBinding(bindings, context, direction, modifiers);
    if (!match) return false;
    Keybind binding = *match;
    return execute(binding, nullptr, nullptr);
}

bool KeybindDispatcher::execute(const Keybind& binding, std::string* error, bool* cooldownRefused) {
    if (error) error->clear();
    if (cooldownRefused) *cooldownRefused = false;
    if (binding.action == KeybindAction::None) return false;
    if (binding.cooldownMs > 0 && !cooldownAllows(binding)) {
        if (cooldownRefused) *cooldownRefused = true;
        return false;
    }
    if (!host_.handlesAction(binding.action)) {
        if (error) *error = kNoHandlerError;
        return false;
    }
    // Taken before the action runs: the binding may belong to a configuration
    // that the action replaces, and is not read again afterwards.
    std::optional<std::string> submapAfter = binding.submapAfter;
    // A key press and its repeat, a button, a tap or a request: each action
    // that runs is told here, the one way every action takes.
    host_.actionStarting(binding.action);
    const bool result = host_.runAction(binding, error);
    host_.actionFinished();
    if (!submapAfter) return result;
    enterSubmap(*submapAfter);
    return true;
}

bool KeybindDispatcher::enterSubmap(const std::string& name) {
    if (name != "reset") {
        pushSubmap(name);
        return true;
    }
    if (submaps_.empty()) return false;
    popSubmap();
    return true;
}

void KeybindDispatcher::pushSubmap(const std::string& name) {
    host_.cancelModifierTap();
    submaps_.push(name);
    host_.submapChanged();
}

void KeybindDispatcher::popSubmap() {
    host_.cancelModifierTap();
    if (submaps_.pop()) host_.submapChanged();
}

} // namespace halvoren
