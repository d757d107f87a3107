#include "keybinds/output_actions.hpp"

#include <variant>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "keybinds/keybind.hpp"
#include "output/output.hpp"
#include "server/server.hpp"

namespace halvoren {
namespace {

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// A connector name wins at once; a descriptor only when one output has it.
Output* resolveOutputWord(Server& server, const std::string& word, std::string* error) {
    Output* byDescriptor = nullptr;
    for (const auto& output : server.outputs) {
        switch (outputNameMatch(output->identity(), word)) {
        case 1: return output.get();
        case 2:
            if (byDescriptor) {
                setError(error, "output descriptor is ambiguous: " + word);
                return nullptr;
            }
            byDescriptor = output.get();
            break;
        default: break;
        }
    }
    if (!byDescriptor) setError(error, "unknown output: " + word);
    return byDescriptor;
}

} // namespace

template <OutputEnableAction Action>
bool actionOutputEnablement(Server& server, const Keybind& binding, std::string* error) {
    const auto* arg = std::get_if<OutputArg>(&binding.argument);
    if (!arg || arg->output.empty()) {
        setError(error, "output name is required");
        return true;
    }
    Output* output = resolveOutputWord(server, arg->output, error);
    if (!output) return true;
    bool enable = Action == OutputEnableAction::Enable;
    if constexpr (Action == OutputEnableAction::Toggle) enable = !output->enabled;
    if (!server.setOutputEnabled(*output, enable))
        setError(error, "failed to change logical output state: " + arg->output);
    return true;
}

template <bool On>
bool actionDpms(Server& server, const Keybind& binding, std::string* error) {
    const auto* arg = std::get_if<OutputArg>(&binding.argument);
    const std::string name = arg ? arg->output : std::string();
    if (server.outputs.empty()) {
        setError(error, "unknown output: " + name);
        return true;
    }
    bool matched = false, changed = false;
    for (const auto& output : server.outputs) {
        if (!name.empty() && outputNameMatch(output->identity(), name) == 0) continue;
        if (!output->enabled) {
            if (!name.empty()) {
                setError(error, "output is disabled: " + name);
                return true;
            }
            matched = true;
            continue;
        }
        if (!output->setPowered(On)) {
            const char* connector = output->wlrOutput ? output->wlrOutput->name : nullptr;
            setError(error, std::string("failed to change output power: ") + (connector ? connector : "unknown"));
            return true;
        }
        matched = changed = true;
    }
    if (!matched)
        setError(error, "unknown output: " + name);
    else if (!changed)
        setError(error, "no enabled outputs");
    return true;
}

template bool actionOutputEnablement<OutputEnableAction::Disable>(Server&, const Keybind&, std::string*);
template bool actionOutputEnablement<OutputEnableAction::Enable>(Server&, const Keybind&, std::string*);
template bool actionOutputEnablement<OutputEnableAction::Toggle>(Server&, const Keybind&, std::string*);
template bool actionDpms<false>(Server&, const Keybind&, std::string*);
template bool actionDpms<true>(Server&, const Keybind&, std::string*);

} // namespace halvoren
