// Reads one configuration text the way the compositor reads its file at
// start: every table, the checks between them and the diagnostics; then
// reads the same file again as a save would have it reloaded.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/config_store.hpp"
#include "fuzz_support.hpp"
#include "process.hpp"

using namespace halvoren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const test::TempDir dir("brivel-fuzz");
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    dir.write("config.toml", std::string(fuzz::text(data, size)));
    const std::string path = dir.file("config.toml");
    detail::resetConfigStoreForTesting();
    loadConfig(path.c_str());
    size_t length = 0;
    for (const ConfigDiagnostic& diagnostic : configDiagnostics()) length += diagnostic.message.size();
    // The same text again changes nothing.
    const ConfigReloadResult again = reloadConfig();
    if (again.applied && again.change != ConfigChange{}) {
        std::fprintf(stderr, "reading the same file again changed: %s\n", again.change.summary().c_str());
        std::abort();
    }
    return length == size_t(-1);
}
