// The chord grammar of bindings, as the configuration file and the control
// socket hand it texts.

#include <cstddef>
#include <cstdint>

#include "keybinds/chord.hpp"
#include "fuzz_support.hpp"

using namespace halvoren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    Keybind binding;
    parseChord(fuzz::text(data, size), binding);
    return 0;
}
