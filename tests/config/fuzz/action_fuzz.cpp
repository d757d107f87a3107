// The action-string grammar and the arguments of every action, as the
// configuration file and the control socket hand it texts; a text that
// parses is labelled as the cheatsheet shows it.

#include <cstddef>
#include <cstdint>

#include "keybinds/action_label.hpp"
#include "keybinds/action_string.hpp"
#include "fuzz_support.hpp"

using namespace halvoren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    Keybind binding;
    if (!parseAction(fuzz::text(data, size), binding)) return 0;
    (void)effectActionReference(binding);
    (void)actionLabel(binding);
    return 0;
}
