// Handlers of the sixteen effect actions: set, cycle, toggle and reset the
// border or window effect of a window, the screen effect of an output and
// the cursor effect.

#include <string>
#include <string_view>
#include <variant>

#include "effects/effect_registry.hpp"
#include "effects/effect_selection.hpp"
#include "effects/output_effects.hpp"
#include "effects/view_effects.hpp"
#include "keybinds/action_handlers.hpp"
#include "keybinds/action_support.hpp"
#include "keybinds/keybind.hpp"
#include "keybinds/window_state_actions.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

using Kind = EffectKind;
using Slot = EffectSlotAction;

// One handler template, actionEffect, serves all the effect actions, with the effect kind and the
// operation fixed at compile time. effectSubject checks the binding's argument, finds the target
// window, output or cursor and yields its EffectSlot; the server then applies the operation to
// that slot. Only Set and Cycle carry a selector, which decides the argument type that a binding
// must hold. Failures are reported through the error text, and the handler still returns true.
constexpr bool takesSelector(Slot action) { return action == Slot::Set || action == Slot::Cycle; }

// The window an action names, or the focused one; null after an error.
View* effectWindow(Server& server, const std::string& id, std::string* error) {
    View* view = nullptr;
    if (!id.empty()) {
        auto found = viewByForeignIdentifier(server, id);
        if (!found) {
            setActionError(error, found.error());
            return nullptr;
        }
        view = *found;
    } else {
        view = focusedWindow(server);
    }
    // effectSubject dereferences view->effects without another check, so a window that lacks it
    // must be stopped here.
    if (!view || !view->mapped || !view->effects) {
        setActionError(error, "no focused window");
        return nullptr;
    }
    return view;
}

// The output an action names (the first match, enabled or not), or the
// preferred one; null after an error.
Output* effectOutput(Server& server, const std::string& name, std::string* error) {
    // An empty name means no target was given, so the preferred output is used.
    if (name.empty()) {
        Output* output = server.outputFromWlr(server.preferredOutput());
        if (!output) setActionError(error, "no focused output");
        return output;
    }
    // The outputs stay owned by the server; callers only borrow the pointer.
    for (const auto& output : server.outputs)
        if (outputNameMatch(output->identity(), name) != 0) return output.get();
    setActionError(error, "unknown output: " + name);
    return nullptr;
}

// The argument of the kind an action carries; null after an error.
template <class Arg>
const Arg* carried(const Keybind& binding, std::string* error, std::string_view what) {
    // get_if yields null when the variant holds another alternative, so a binding with the wrong
    // argument ends in an error instead of an exception.
    const auto* arg = std::get_if<Arg>(&binding.argument);
    if (!arg) setActionError(error, "action carries no " + std::string(what));
    return arg;
}

// The slot the action works on and the selector it hands on; false after an error.
template <Kind K, Slot A>
bool effectSubject(Server& server, const Keybind& binding, std::string* error, EffectSlot*& slot, std::string& name,
                   View*& view) {
    // The branches are chosen at compile time, so each instantiation accepts a single argument
    // type. EffectBorderSet needs an EffectWindowArg, for example, while EffectBorderToggle needs
    // a WindowIdArg.
    if constexpr (K == Kind::Border || K == Kind::Window) {
        std::string id;
        if constexpr (takesSelector(A)) {
            const auto* arg = carried<EffectWindowArg>(binding, error, "window effect selector");
            if (!arg) return false;
            id = arg->window;
            name = arg->effect;
        } else {
            // Toggle and Reset carry only a target; `name` stays empty and is passed on that way.
            const auto* arg = carried<WindowIdArg>(binding, error, "window target");
            if (!arg) return false;
            id = arg->window;
        }
        view = effectWindow(server, id, error);
        if (!view) return false;
        // Border and window effects live in separate slots of the same window, so changing one
        // leaves the other's slot alone.
        slot = K == Kind::Border ? &view->effects->borderEffect : &view->effects->windowEffect;
    } else if constexpr (K == Kind::Screen) {
        std::string output;
        if constexpr (takesSelector(A)) {
            const auto* arg = carried<EffectScreenArg>(binding, error, "screen effect selector");
            if (!arg) return false;
            output = arg->output;
            name = arg->effect;
        } else {
            const auto* arg = carried<OutputArg>(binding, error, "output target");
            if (!arg) return false;
            output = arg->output;
        }
        Output* target = effectOutput(server, output, error);
        if (!target || !target->effects) return false;
        slot = &target->effects->screenEffect;
    } else {
        // The cursor effect belongs to the server as a whole, so there is no target to look up;
        // Toggle and Reset insist on a binding without any argument.
        if constexpr (takesSelector(A)) {
            const auto* arg = carried<EffectCursorArg>(binding, error, "cursor effect selector");
            if (!arg) return false;
            name = arg->effect;
        } else if (!std::holds_alternative<std::monostate>(binding.argument)) {
            setActionError(error, "cursor action does not accept a target");
            return false;
        }
        slot = server.cursorEffect.get();
    }
    return true;
}

// `view` is set only for the border and window kinds. It stays null for screen and cursor effects,
// which therefore skip the window refresh at the end.
template <Kind K, Slot A>
bool actionEffect(Server& server, const Keybind& binding, std::string* error) {
    EffectSlot* slot = nullptr;
    std::string name;
    View* view = nullptr;
    if (!effectSubject<K, A>(server, binding, error, slot, name, view)) return true;
    EffectActionResult result = server.applyEffectAction(*slot, K, A, name);
    if (result.error) {
        setActionError(error, *result.error);
        return true;
    }
    // An unchanged selection needs neither preparation nor a refresh.
    if (!result.changed) return true;
    // The registry is prepared with the server's renderer before the window refreshes its
    // selection; keep this order.
    server.effectRegistry->prepare(server.renderer);
    if (view) view->refreshEffectSelection();
    return true;
}

// Each row names its kind and operation twice, in the action and in the template arguments, and
// the two must agree: nothing checks a mismatch, which would silently work on another slot.
constexpr ActionSlot kEffectActions[] = {
    {KeybindAction::EffectWindowSet, actionEffect<Kind::Window, Slot::Set>},
    {KeybindAction::EffectWindowCycle, actionEffect<Kind::Window, Slot::Cycle>},
    {KeybindAction::EffectWindowToggle, actionEffect<Kind::Window, Slot::Toggle>},
    {KeybindAction::EffectWindowReset, actionEffect<Kind::Window, Slot::Reset>},
    {KeybindAction::EffectBorderSet, actionEffect<Kind::Border, Slot::Set>},
    {KeybindAction::EffectBorderCycle, actionEffect<Kind::Border, Slot::Cycle>},
    {KeybindAction::EffectBorderToggle, actionEffect<Kind::Border, Slot::Toggle>},
    {KeybindAction::EffectBorderReset, actionEffect<Kind::Border, Slot::Reset>},
    {KeybindAction::EffectScreenSet, actionEffect<Kind::Screen, Slot::Set>},
    {KeybindAction::EffectScreenCycle, actionEffect<Kind::Screen, Slot::Cycle>},
    {KeybindAction::EffectScreenToggle, actionEffect<Kind::Screen, Slot::Toggle>},
    {KeybindAction::EffectScreenReset, actionEffect<Kind::Screen, Slot::Reset>},
    {KeybindAction::EffectCursorSet, actionEffect<Kind::Cursor, Slot::Set>},
    {KeybindAction::EffectCursorCycle, actionEffect<Kind::Cursor, Slot::Cycle>},
    {KeybindAction::EffectCursorToggle, actionEffect<Kind::Cursor, Slot::Toggle>},
    {KeybindAction::EffectCursorReset, actionEffect<Kind::Cursor, Slot::Reset>},
};

} // namespace

void registerEffectActions(ActionHandlerTable& table) { table.add(kEffectActions); }

} // namespace halvoren
