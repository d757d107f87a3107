#pragma once
// Handlers of the actions that switch outputs on and off: their place in the
// desktop (enable, disable, toggle) and their power (DPMS).

#include <cstdint>
#include <string>

namespace halvoren {

class Server;
struct Keybind;

enum class OutputEnableAction : uint8_t { Disable = 0, Enable = 1, Toggle = 2 };

template <OutputEnableAction Action>
bool actionOutputEnablement(Server& server, const Keybind& binding, std::string* error);

template <bool On>
bool actionDpms(Server& server, const Keybind& binding, std::string* error);

extern template bool actionOutputEnablement<OutputEnableAction::Disable>(Server&, const Keybind&, std::string*);
extern template bool actionOutputEnablement<OutputEnableAction::Enable>(Server&, const Keybind&, std::string*);
extern template bool actionOutputEnablement<OutputEnableAction::Toggle>(Server&, const Keybind&, std::string*);
extern template bool actionDpms<false>(Server&, const Keybind&, std::string*);
extern template bool actionDpms<true>(Server&, const Keybind&, std::string*);

} // namespace halvoren
