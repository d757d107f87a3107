// Handlers of the actions that switch outputs on and off: their place in the
// desktop (enable, disable, toggle) and their power (DPMS).

#include <cstdint>
#include <string>
#include <variant>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "keybinds/action_handlers.hpp"
#include "keybinds/keybind.hpp"
#include "keybinds/workspace_selectors.hpp"
#include "output/output.hpp"
#include "server/server.hpp"

namespace halvoren {
namespace {

// Chosen at compile time: each value is a template argument of actionOutputEnablement, so every
// row of the table below gets a function of its own with the plain handler signature.
enum class OutputEnableAction : uint8_t { Disable = 0, Enable = 1, Toggle = 2 };

// The caller may pass a null error when it wants no text, as the key, button and wheel paths do,
// so messages go through this test.
void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Null means the selector was refused and the reason is already in error, so the caller just stops
// without writing a second message.
Output* resolveOutputWord(Server& server, const std::string& word, std::string* error) {
    auto resolved = resolveOutputSelector(server, word);
    if (!resolved) {
        setError(error, resolved.error());
        return nullptr;
    }
    return *resolved;
}

// A refused request still returns true and reports only through error.
// KeybindDispatcher::handleKey takes true as "the action ran", so a bound key is consumed even
// when its output is unknown.
template <OutputEnableAction Action>
bool actionOutputEnablement(Server& server, const Keybind& binding, std::string* error) {
    const auto* arg = std::get_if<OutputArg>(&binding.argument);
    // An empty name is an error here, unlike in actionDpms, where it stands for all outputs.
    if (!arg || arg->output.empty()) {
        setError(error, "output name is required");
        return true;
    }
    Output* output = resolveOutputWord(server, arg->output, error);
    if (!output) return true;
    bool enable = Action == OutputEnableAction::Enable;
    // Toggle reads the state only after the output is resolved: a disabled output gives enable =
    // true, an enabled one false. Disable and Enable ignore the current state.
    if constexpr (Action == OutputEnableAction::Toggle) enable = !output->enabled;
    if (!server.setOutputEnabled(*output, enable))
        setError(error, "failed to change logical output state: " + arg->output);
    return true;
}

// Switches power for every output that matches the name, not just the first, and for all enabled
// outputs when the name is empty. A binding without an OutputArg counts as an empty name.
template <bool On>
bool actionDpms(Server& server, const Keybind& binding, std::string* error) {
    const auto* arg = std::get_if<OutputArg>(&binding.argument);
    const std::string name = arg ? arg->output : std::string();
    if (server.outputs.empty()) {
        setError(error, "unknown output: " + name);
        return true;
    }
    // matched records that some output was considered, changed that one was really switched. Both
    // are needed to choose the message after the loop.
    bool matched = false, changed = false;
    for (const auto& output : server.outputs) {
        if (!name.empty() && outputNameMatch(output->identity(), name) == 0) continue;
        if (!output->enabled) {
            // A disabled output is an error only if it was asked for by name. In a request for all
            // outputs it is passed over, so one disabled output does not stop the others.
            if (!name.empty()) {
                setError(error, "output is disabled: " + name);
                return true;
            }
            matched = true;
            continue;
        }
        // The first failure ends the loop: outputs handled earlier keep their new power state and
        // later ones are not tried.
        if (!output->setPowered(On)) {
            const char* connector = output->wlrOutput ? output->wlrOutput->name : nullptr;
            setError(error, std::string("failed to change output power: ") + (connector ? connector : "unknown"));
            return true;
        }
        matched = changed = true;
    }
    // With an empty name and two disabled outputs, matched is true and changed false, giving "no
    // enabled outputs". "unknown output" is reached here only with a name, since without one each
    // output either sets matched or returns.
    if (!matched)
        setError(error, "unknown output: " + name);
    else if (!changed)
        setError(error, "no enabled outputs");
    return true;
}

// The live SDR white of the named output (the first that matches either
// way, disabled ones included) or of the current output.
bool actionOutputSdrWhite(Server& server, const Keybind& binding, std::string* error) {
    const auto* arg = std::get_if<SdrWhiteArg>(&binding.argument);
    if (!arg) {
        setError(error, "action carries no sdr white level");
        return true;
    }
    Output* target = nullptr;
    if (!arg->output.empty()) {
        for (const auto& output : server.outputs) {
            if (outputNameMatch(output->identity(), arg->output) != 0) {
                target = output.get();
                break;
            }
        }
        if (!target) {
            setError(error, "unknown output: " + arg->output);
            return true;
        }
    } else {
        // Without a name the target comes from the server's preferred output, which may give none.
        target = server.outputFromWlr(server.preferredOutput());
        if (!target) {
            setError(error, "no focused output");
            return true;
        }
    }
    target->setRuntimeSdrWhite(static_cast<float>(arg->nits));
    return true;
}

constexpr ActionSlot kOutputActions[] = {
    {KeybindAction::DpmsOff, actionDpms<false>},
    {KeybindAction::DpmsOn, actionDpms<true>},
    {KeybindAction::OutputDisable, actionOutputEnablement<OutputEnableAction::Disable>},
    {KeybindAction::OutputEnable, actionOutputEnablement<OutputEnableAction::Enable>},
    {KeybindAction::OutputToggle, actionOutputEnablement<OutputEnableAction::Toggle>},
    {KeybindAction::OutputSdrWhite, actionOutputSdrWhite},
};

} // namespace

void registerOutputActions(ActionHandlerTable& table) { table.add(kOutputActions); }

} // namespace halvoren
