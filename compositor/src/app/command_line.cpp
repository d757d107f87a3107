// The compositor's own options on the command line: the startup command and the configuration file.

#include "app/command_line.hpp"

namespace halvoren {

std::optional<CompositorOptions> parseCompositorOptions(int argc, char** argv) {
    CompositorOptions options;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc) return std::nullopt;
        std::string_view word = argv[i];
        if (word == "-s")
            options.startupCommand = argv[i + 1];
        else if (word == "-c")
            options.configPath = argv[i + 1];
        else
            return std::nullopt;
    }
    return options;
}

} // namespace halvoren
