// brivelwc: the compositor and its own command-line client.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#ifdef BRIVEL_HAVE_JEMALLOC
#include <jemalloc/jemalloc.h>
#endif

#include "app/command_line.hpp"
#include "app/compositor_run.hpp"
#include "app/help.hpp"
#include "app/logger.hpp"
#include "config/config_commands.hpp"
#include "ipc/ipc_command_line.hpp"
#include "ipc/ipc_commands.hpp"
#include "keybinds/action_listing.hpp"

// Read by jemalloc at process start.
extern "C" {
__attribute__((used, visibility("default"))) const char* malloc_conf =
    "background_thread:true,narenas:2,dirty_decay_ms:1000,muzzy_decay_ms:5000,lg_tcache_max:12";
}

// Mesa's EGL and software rasteriser, and the fontconfig caches behind the
// text of title bars and overlays, keep allocations until the process exits;
// the leak checker of sanitizer builds is told so.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libpango\n"
           "leak:libEGL_mesa.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libglapi\n"
           "leak:libGLESv2\n";
}

namespace halvoren {
namespace {

constexpr Logger kLog{"main"};

// Reports the allocator's settings and hands the pages of start-up back.
void tuneAllocator() {
    uint32_t narenas = 0;
    int64_t dirtyDecayMs = 0;
#ifdef BRIVEL_HAVE_JEMALLOC
    size_t size = sizeof(narenas);
    if (mallctl("opt.narenas", &narenas, &size, nullptr, 0) != 0) narenas = 0;
    size = sizeof(dirtyDecayMs);
    if (mallctl("opt.dirty_decay_ms", &dirtyDecayMs, &size, nullptr, 0) != 0) dirtyDecayMs = 0;
#endif
    kLog.info("jemalloc: narenas={} dirty_decay_ms={}ms", narenas, dirtyDecayMs);
#ifdef BRIVEL_HAVE_JEMALLOC
    if (int error = mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0); error != 0)
        kLog.warn("failed to purge jemalloc arenas: {}", strerror(error));
#endif
}

// The brivelwc program adds nothing to the compositor but the allocator's
// report and purge once it has started.
class AllocatorTuning : public CompositorGuest {
public:
    bool attach(Server&) override {
        tuneAllocator();
        return true;
    }
};

int startCompositor(int argc, char** argv) {
    prepareCompositorProcess();
    const std::optional<CompositorOptions> options = parseCompositorOptions(argc, argv);
    if (!options) {
        printHelp(stderr);
        return 1;
    }
    AllocatorTuning tuning;
    return runCompositor(*options, tuning);
}

int runConfig(int argc, char** argv) {
    if (argc < 3) {
        printHelp(stderr);
        return 1;
    }
    std::string_view command = argv[2];
    if (command == "validate") return validateConfig(argc, argv);
    if (command == "schema") {
        bool json = false;
        for (int i = 3; i < argc; ++i) {
            std::string_view word = argv[i];
            if (isHelpFlag(word)) {
                printHelp(stdout);
                return 0;
            }
            if (!isJsonFlag(word)) {
                printHelp(stderr);
                return 1;
            }
            json = true;
        }
        std::string text = configSchemaText(json);
        fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (isHelpFlag(command)) {
        printHelp(stdout);
        return 0;
    }
    printHelp(stderr);
    return 1;
}

int runHelp(int, char**) {
    printHelp(stdout);
    return 0;
}

int runVersion(int, char**) {
    printVersion(stdout);
    return 0;
}

int runMsg(int argc, char** argv) {
    if (argc == 3 && isHelpFlag(argv[2])) {
        std::string listing = actionListingText();
        fwrite(listing.data(), 1, listing.size(), stdout);
        return 0;
    }
    return runMsgCommandLine(argc, argv);
}

int runTableCommand(int argc, char** argv) { return runTableCommandLine(*findIpcCommand(argv[1]), argc, argv); }

bool isTableCommand(std::string_view first) { return findIpcCommand(first) != nullptr; }

// A row matches one of its words, or its test when it has one.
struct DispatchRow {
    std::string_view words[3];
    int (*run)(int argc, char** argv);
    bool (*matches)(std::string_view first) = nullptr;
};

constexpr DispatchRow kDispatch[] = {
    {{"config"}, runConfig},
    {{"help", "-h", "--help"}, runHelp},
    {{"--version", "-v", "-V"}, runVersion},
    {{"subscribe"}, runSubscribeCommandLine},
    {{"msg"}, runMsg},
    {{}, runTableCommand, isTableCommand},
};

bool rowMatches(const DispatchRow& row, std::string_view first) {
    if (row.matches) return row.matches(first);
    for (auto word : row.words)
        if (!word.empty() && word == first) return true;
    return false;
}

} // namespace
} // namespace halvoren

int main(int argc, char** argv) {
    using namespace halvoren;
    if (argc <= 1) return startCompositor(argc, argv);
    std::string_view first = argv[1];
    for (const auto& row : kDispatch)
        if (rowMatches(row, first)) return row.run(argc, argv);
    if (first.starts_with("-")) return startCompositor(argc, argv);
    printHelp(stderr);
    return 1;
}
