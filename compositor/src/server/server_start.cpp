// Bringing the server to life, its event loop and its orderly stop.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/scene.hpp"

extern "C" {
#include <wlr/backend.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/util/log.h>
}

#include "app/application_scope.hpp"
#include "app/child_process.hpp"
#include "app/logger.hpp"
#include "eis/eis.hpp"
#include "eis/input_capture.hpp"
#include "xwayland/xwayland.hpp"
#include "app/session_environment.hpp"
#include "config/config_store.hpp"
#include "config/config_watcher.hpp"
#include "input/cursor.hpp"
#include "ipc/ipc_server.hpp"
#include "output/backend_manager.hpp"
#include "output/output.hpp"
#include "output/output_rule.hpp"
#include "server/server.hpp"
#include "ui/cheatsheet.hpp"
#include "ui/config_banner.hpp"
#include "ui/quit_confirm.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

} // namespace

bool Server::start(const char* startupCommand) {
    const char* socket = wl_display_add_socket_auto(display);
    if (!socket) {
        wlr_log(WLR_ERROR, "failed to add Wayland socket");
        return false;
    }
    socketName_ = socket;
    refreshSystemKeymap();

    if (!wlr_backend_start(backend)) {
        wlr_log(WLR_ERROR, "failed to start backend");
        return false;
    }
    backendManager->markStarted();
    warpToStartupOutput();

    wl_event_loop* loop = wl_display_get_event_loop(display);
    sigintSource = wl_event_loop_add_signal(loop, SIGINT, onTerminateSignal, this);
    sigtermSource = wl_event_loop_add_signal(loop, SIGTERM, onTerminateSignal, this);

    const Config& cfg = config();
    const std::string notifySocket = detectDirectService(scopes, nested);
    if (scopes.directService) prepareApplicationScopes(scopes, cfg.environment, currentSystemdUnit());

    setenv("WAYLAND_DISPLAY", socketName_.c_str(), 1);
    unsetenv("WAYLAND_SOCKET");
    kLog.info("running on WAYLAND_DISPLAY={}", socketName_);
    startBackgroundTimers();

    const char* runtimeDir = getenv("XDG_RUNTIME_DIR");
    const std::string controlSocket = std::string(runtimeDir ? runtimeDir : "") + "/brivelwc-" + socketName_ + ".sock";
    setenv("BRIVEL_SOCKET", controlSocket.c_str(), 1);
    ipc = std::make_unique<Ipc>(*this, socketName_);

    startInputCapture();
    if (cfg.general.xwayland) {
        startInputEmulation();
        if (!startXwayland()) {
            kLog.warn("X11 clients are not served: Xwayland could not be set up");
            eisInput.reset();
        }
    }

    setenv("XDG_CURRENT_DESKTOP", "brivel", 1);
    setenv("XDG_SESSION_DESKTOP", "brivel", 1);
    setenv("XDG_SESSION_TYPE", "wayland", 1);
    setenv("XCURSOR_SIZE", std::to_string(cfg.input.cursor.size).c_str(), 1);
    if (!cfg.input.cursor.theme.empty()) setenv("XCURSOR_THEME", cfg.input.cursor.theme.c_str(), 1);

    if (!nested && !runShellCommand(sessionEnvironmentScript(cfg.environment, !notifySocket.empty()))) {
        kLog.error("session environment synchronization failed: {}", strerror(errno));
        if (!notifySocket.empty()) return false;
    }

    for (const auto& [name, value] : cfg.environment)
        if (setenv(name.c_str(), value.c_str(), 1) != 0) kLog.warn("failed to export environment variable {}", name);

    // Lid transitions were held back until now; the state at start is reported once.
    lidStates.enabled = true;
    reconcileLidState();

    startedAt = std::chrono::steady_clock::now();
    armStartupRuleTimer();

    configWatcher = std::make_unique<ConfigWatcher>(loop, [this] { handleConfigReload(reloadConfig()); });
    configWatcher->watch(configWatchPaths());
    createOverlays();
    showConfigDiagnostics();
    if (cheatsheet && cfg.general.show_cheatsheet) cheatsheet->showOnStartup();

    if (!notifyServiceReady(notifySocket)) {
        kLog.error("failed to report session readiness: {}", strerror(errno));
        return false;
    }

    if (startupCommand) spawn(startupCommand, nullptr, false);
    for (const auto& entry : cfg.general.autostart) spawn(entry.c_str(), entry.c_str(), false);
    return true;
}

void Server::warpToStartupOutput() {
    if (!cursor) return;
    for (const auto& output : outputs) {
        const OutputRule* rule = findOutputRule(config(), output->identity());
        if (!rule || !rule->focus_at_startup || !output->enabled) continue;
        const wlr_box box = output->layoutBox();
        if (box.width <= 0 || box.height <= 0) continue;
        cursor->warpToPreservingFocus(box.x + box.width * 0.5, box.y + box.height * 0.5);
        return;
    }
}

void Server::run() { wl_display_run(display); }

void Server::stop() {
    stopping = true;
    updateDrmLeaseState();
    if (display) wl_display_terminate(display);
}

int Server::onTerminateSignal(int signal, void* data) {
    auto* self = static_cast<Server*>(data);
    kLog.info("received signal {}, shutting down", signal);
    self->stop();
    return 0;
}

pid_t Server::spawn(const char* command, const char* label, bool withActivationToken) {
    return launchCommand(*this, scopes, command, label, withActivationToken);
}

} // namespace halvoren
