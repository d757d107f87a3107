// The compositor's start-up and shut-down sequence.

#include "app/compositor_run.hpp"

#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <wayland-server-core.h>

#include "app/build_info.hpp"
#include "app/child_process.hpp"
#include "app/fd_limit.hpp"
#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "server/server.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"main"};

// Lets the guest go before the server, however the run ends.
class GuestDetacher {
public:
    explicit GuestDetacher(CompositorGuest& guest) : guest_(guest) {}
    ~GuestDetacher() { guest_.detach(); }
    GuestDetacher(const GuestDetacher&) = delete;
    GuestDetacher& operator=(const GuestDetacher&) = delete;

private:
    CompositorGuest& guest_;
};

const char* compositorOptionText(const std::optional<std::string>& option) {
    return option ? option->c_str() : nullptr;
}

} // namespace

void prepareCompositorProcess() {
    initLogFile();
    const char* debug = getenv("BRIVEL_WLR_DEBUG");
    wlr_log_init(debug && std::string_view(debug) == "1" ? WLR_DEBUG : WLR_INFO, wlrLogHandler);
    raiseFileDescriptorLimit();
}

int runCompositor(const CompositorOptions& options, CompositorGuest& guest) {
    try {
        kLog.info("starting brivelwc version={} commit={}", build_info::version(), build_info::revision());
        loadConfig(compositorOptionText(options.configPath));
        ignoreBrokenPipes();
        const auto server = std::make_unique<Server>();
        installChildReaper(wl_display_get_event_loop(server->display));
        if (!server->start(compositorOptionText(options.startupCommand))) {
            kLog.error("failed to start server");
            return 1;
        }
        const GuestDetacher detacher(guest);
        if (!guest.attach(*server)) return 1;
        server->run();
        kLog.info("shutting down");
        return 0;
    } catch (const std::exception& error) {
        kLog.error("{}", error.what());
        return 1;
    }
}

} // namespace halvoren
