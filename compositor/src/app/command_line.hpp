#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace halvoren {

inline bool isHelpFlag(std::string_view arg) { return arg == "--help" || arg == "-h"; }
inline bool isJsonFlag(std::string_view arg) { return arg == "--json" || arg == "-j"; }

struct CompositorOptions {
    std::optional<std::string> startupCommand; // "-s <command>"
    std::optional<std::string> configPath;     // "-c <config>"
};

// Reads "-s"/"-c" pairs from argv[1] on; a later pair replaces an earlier
// one. Anything else, or a missing value, gives nothing.
std::optional<CompositorOptions> parseCompositorOptions(int argc, char** argv);

} // namespace halvoren
