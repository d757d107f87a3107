// The wlroots backend, session and renderer, built card by card when the configuration excludes GPUs.

#include "output/backend_manager.hpp"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include "app/listener.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/backend.h>
#include <wlr/backend/drm.h>
#include <wlr/backend/headless.h>
#include <wlr/backend/libinput.h>
#include <wlr/backend/multi.h>
#include <wlr/backend/session.h>
#include <wlr/render/wlr_renderer.h>
}

#include <wayland-server-core.h>

#include "app/logger.hpp"
#include "output/drm_device.hpp"
#include "config/config_store.hpp"
#include "output/drm_exclusion.hpp"
#include "render/fx_renderer/fx_renderer.h"

namespace halvoren {
namespace {

// Sets up the backend, session and renderer by one of two routes. Without exclusions, or when the
// chosen backend does not use DRM, wlroots picks everything itself. Otherwise initializeFiltered
// creates the session, resolves the exclusions and passes each allowed card to openCandidate,
// which checks it again around the open. The first card to succeed becomes the primary, and the
// renderer must prove to run on it. Cards announced during setup are queued and handled at its
// end; after markStarted, later cards are also started as they are added.
constexpr Logger kLog{"drm"};

using Clock = std::chrono::steady_clock;
constexpr auto kWait = std::chrono::seconds(10);
// The event loop takes its timeout in whole milliseconds, so anything up to 999999 ns would be cut
// to 0 and make the wait spin. Such a remainder counts as expired.
constexpr int64_t kWaitResolutionNs = 999999;

// Only the exact text "1" counts; an unset variable or "true" does not.
bool envIsOne(const char* name) {
    const char* value = getenv(name);
    return value && std::string_view(value) == "1";
}

} // namespace

// Holds the state behind BackendManager and receives the wlroots signals. The session belongs to
// it only on the filtered route, where it was created here.
class BackendManager::Impl {
public:
    // Ties one DRM backend to the device it was opened on. The listener is bound to the record's
    // address, so the record must not move; drmBackends therefore holds it by unique_ptr.
    struct DrmBackendRecord {
        Impl* owner = nullptr;
        wlr_backend* backend = nullptr;
        DrmDeviceIdentity identity;
        Listener backendDestroy;

        void handleBackendDestroy() { owner->handleDrmBackendDestroy(*this); }
    };

    explicit Impl(wl_display* display, const Config::Drm& drm)
        : display(display), ignoredDevices(drm.ignored_devices), ignoredPciAddresses(drm.ignored_pci_addresses) {}
    ~Impl();

    bool initializeFiltered(const DrmBackendEnvironment& environment);
    void addHeadlessBackend();
    bool addLibinput(const DrmBackendEnvironment& environment);
    void openCandidate(const DrmDeviceIdentity& candidate);
    void handleAddedDrmCard(const std::string& path);
    wlr_renderer* createPrimaryRenderer();
    std::string seatName() const { return session ? std::string(session->seat) : std::string(); }
    // Before a policy exists nothing is excluded. The rule that matched is written to match when
    // the caller passes one.
    bool excluded(const DrmDeviceIdentity& identity, DrmExclusionMatch* match = nullptr) const {
        auto result = policy ? policy->match(identity) : DrmExclusionMatch::None;
        if (match) *match = result;
        return result != DrmExclusionMatch::None;
    }

    void handleSessionAdd(void* data);
    void handleSessionDestroy();
    void handleDrmBackendDestroy(DrmBackendRecord& record);

    wl_display* display;
    std::vector<std::string> ignoredDevices;
    std::vector<std::string> ignoredPciAddresses;
    // Decides who destroys the session and how the renderer is made.
    bool filtered = false;
    wlr_backend* backend = nullptr;
    wlr_session* session = nullptr;
    // While true, added cards are only queued, because the device source and policy may not be
    // ready yet.
    bool deferAddEvents = true;
    bool started = false;
    // Set by the destructor so that the destroy handlers do not treat an orderly teardown as a
    // lost device.
    bool shuttingDown = false;
    bool cardAddSeen = false;
    // Not an owner; points at the first DRM backend that joined the multi-backend, and is cleared
    // when that one is destroyed.
    wlr_backend* primaryDrm = nullptr;
    std::vector<std::unique_ptr<DrmBackendRecord>> drmBackends;
    std::vector<std::string> pendingAddedCards;
    Listener sessionAdd;
    Listener sessionDestroy;
    // The session's view of the devices and the exclusions resolved through it.
    std::unique_ptr<DrmDeviceSource> deviceSource;
    // Built with a raw pointer to deviceSource, and declared after it so that it is destroyed
    // first.
    std::optional<DrmDevicePolicy> policy;
};

// The backend goes before the session because its DRM and libinput parts work through it.
// Destroying the multi-backend destroys its children, whose handlers remove their records while
// this object is still whole.
BackendManager::Impl::~Impl() {
    shuttingDown = true;
    sessionAdd.disconnect();
    sessionDestroy.disconnect();
    if (backend) {
        wlr_backend* doomed = backend;
        backend = nullptr;
        wlr_backend_destroy(doomed);
    }
    if (filtered && session) {
        wlr_session* doomed = session;
        session = nullptr;
        wlr_session_destroy(doomed);
    }
    drmBackends.clear();
}

// Makes room for virtual outputs. Failure is only logged, since the compositor can run without
// them, and nothing happens when the backend is not a multi-backend or already has a headless
// child.
void BackendManager::Impl::addHeadlessBackend() {
    if (!wlr_backend_is_multi(backend)) return;
    bool found = false;
    wlr_multi_for_each_backend(
        backend, [](wlr_backend* child, void* data) { *static_cast<bool*>(data) |= wlr_backend_is_headless(child); },
        &found);
    if (found) return;
    wlr_backend* headless = wlr_headless_backend_create(wl_display_get_event_loop(display));
    if (!headless) {
        kLog.warn("failed to create the headless backend; output-create is unavailable");
        return;
    }
    if (!wlr_multi_backend_add(backend, headless)) {
        kLog.warn("failed to add the headless backend to the multi-backend; output-create is unavailable");
        // The multi-backend did not take the child, so it has to be destroyed here.
        wlr_backend_destroy(headless);
    }
}

bool BackendManager::Impl::addLibinput(const DrmBackendEnvironment& environment) {
    wlr_backend* libinput = wlr_libinput_backend_create(session);
    if (!libinput) {
        // Running without input devices takes both an environment that allows it and the variable
        // set to 1; otherwise a missing libinput backend ends the start.
        if (environment.libinputOptional && envIsOne("WLR_LIBINPUT_NO_DEVICES")) {
            kLog.info("starting without libinput because WLR_LIBINPUT_NO_DEVICES=1");
            return true;
        }
        kLog.error("failed to create the libinput backend");
        return false;
    }
    if (!wlr_multi_backend_add(backend, libinput)) {
        kLog.error("failed to add libinput to the multi-backend");
        wlr_backend_destroy(libinput);
        return false;
    }
    return true;
}

// A false return may leave a backend and session half set up; create then drops the Impl, whose
// destructor frees them.
bool BackendManager::Impl::initializeFiltered(const DrmBackendEnvironment& environment) {
    // These two variables are only reported. Cards on this route come from the policy's
    // enumeration, so their values have no effect.
    if (getenv("WLR_DRM_DEVICES"))
        kLog.warn("ignoring inherited WLR_DRM_DEVICES because DRM exclusions are configured");
    if (getenv("WLR_RENDER_DRM_DEVICE"))
        kLog.warn("ignoring inherited WLR_RENDER_DRM_DEVICE because [drm] is configured");
    wl_event_loop* loop = wl_display_get_event_loop(display);
    backend = wlr_multi_backend_create(loop);
    if (!backend) {
        kLog.error("failed to create the filtered multi-backend");
        return false;
    }
    session = wlr_session_create(loop);
    if (!session) {
        kLog.error("failed to create a native session");
        return false;
    }
    // Connected before the waits below, because those dispatch events and rely on the handlers to
    // report a new card or a lost session.
    sessionAdd.connect<&Impl::handleSessionAdd>(&session->events.add_drm_card, this);
    sessionDestroy.connect<&Impl::handleSessionDestroy>(&session->events.destroy, this);

    if (!session->active) {
        kLog.info("waiting up to 10 seconds for the native session to become active");
        const auto deadline = Clock::now() + kWait;
        for (;;) {
            // The dispatch below can run handleSessionDestroy, which clears the pointer, so it is
            // tested before each use.
            if (!session) {
                kLog.error("timed out waiting for the native session");
                return false;
            }
            if (session->active) break;
            int64_t remaining = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
            if (remaining <= kWaitResolutionNs) {
                if (session && session->active) break;
                kLog.error("timed out waiting for the native session");
                return false;
            }
            // With 2500000 ns left the timeout is 2 ms; an event ends the wait sooner, and the
            // loop then checks again.
            if (wl_event_loop_dispatch(loop, static_cast<int>(remaining / 1000000)) < 0) {
                kLog.error("failed while waiting for the session: {}", strerror(errno));
                return false;
            }
        }
    }

    deviceSource = makeSystemDrmDeviceSource(session->udev);
    policy.emplace(deviceSource.get(), seatName(), ignoredDevices, ignoredPciAddresses);
    // Comes before any card is opened, as every later decision depends on the resolved exclusions.
    if (!policy->resolveIgnoredDevices()) return false;

    // libinput joins the multi-backend before or after the cards, following the order the
    // environment asks for.
    if (environment.usesLibinput && environment.libinputFirst && !addLibinput(environment)) return false;

    auto cards = policy->enumerateDrmCards();
    if (!cards) return false;
    if (cards->empty()) {
        kLog.info("waiting up to 10 seconds for a DRM card");
        // Forgets earlier announcements: the enumeration just made already had the chance to list
        // those cards.
        cardAddSeen = false;
        const auto deadline = Clock::now() + kWait;
        while (session) {
            if (cardAddSeen) break;
            int64_t remaining = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
            if (remaining <= kWaitResolutionNs) break;
            if (wl_event_loop_dispatch(loop, static_cast<int>(remaining / 1000000)) < 0) {
                kLog.error("failed while waiting for a DRM card: {}", strerror(errno));
                return false;
            }
        }
        if (!session) return false;
        // The event only ends the wait. The cards are listed afresh, so they pass the same checks
        // as those present from the start.
        cards = policy->enumerateDrmCards();
        if (!cards) return false;
        if (cards->empty()) {
            kLog.error("no DRM cards were found for seat {}", seatName());
            return false;
        }
    }

    // The second pass runs only when the first opened no card, and works on a new enumeration in
    // case the device nodes changed in between. openCandidate returns nothing; primaryDrm shows
    // whether it succeeded.
    for (int pass = 0; pass < 2 && !primaryDrm; ++pass) {
        bool anyAllowed = false;
        for (const auto& card : *cards) {
            DrmExclusionMatch match;
            if (excluded(card, &match)) {
                kLog.info("excluding {} before open (matched {})", card.devnode, drmExclusionReason(match));
                continue;
            }
            anyAllowed = true;
            openCandidate(card);
        }
        // Another pass would not help when every card is excluded, so this fails at once with its
        // own message.
        if (!anyAllowed) {
            kLog.error("all DRM cards on seat {} are excluded", seatName());
            return false;
        }
        if (primaryDrm) break;
        if (pass == 0) {
            kLog.warn("no allowed DRM card initialized; retrying once from a fresh udev enumeration");
            cards = policy->enumerateDrmCards();
            if (!cards || cards->empty()) break;
        }
    }
    if (!primaryDrm) {
        kLog.error("could not create a backend on any allowed DRM card");
        return false;
    }

    if (environment.usesLibinput && !environment.libinputFirst && !addLibinput(environment)) return false;

    // From here on the signal handler opens cards directly. A queued card may already be open from
    // the enumeration; handleAddedDrmCard recognises it by its physical device and skips it.
    deferAddEvents = false;
    auto queued = std::move(pendingAddedCards);
    pendingAddedCards.clear();
    for (const auto& path : queued) handleAddedDrmCard(path);
    return true;
}

// Device nodes can be replaced between the listing and the open, so the identity is checked on the
// path before opening and on the opened device after. Until a backend exists, each exit after the
// open must close the device itself.
void BackendManager::Impl::openCandidate(const DrmDeviceIdentity& candidate) {
    struct stat st{};
    if (stat(candidate.devnode.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        kLog.warn("allowed DRM card {} disappeared before open", candidate.devnode);
        return;
    }
    // The same path can name another card after a replug; the device number tells them apart.
    if (static_cast<uint64_t>(st.st_rdev) != candidate.devnum) {
        kLog.warn("allowed DRM card {} was re-enumerated before open; deferring it", candidate.devnode);
        return;
    }
    auto current = identityFromDevnum(*deviceSource, st.st_rdev, candidate.devnode);
    if (!current) {
        kLog.warn("allowed DRM card {} no longer has a valid udev identity", candidate.devnode);
        return;
    }
    DrmExclusionMatch match;
    if (excluded(*current, &match)) {
        kLog.info("excluding {} at the final pre-open check (matched {})", candidate.devnode,
                  drmExclusionReason(match));
        return;
    }
    wlr_device* device = wlr_session_open_file(session, current->devnode.c_str());
    if (!device) {
        kLog.warn("failed to open allowed DRM card {}", current->devnode);
        return;
    }
    // The path may have changed hands between the stat and the open, so the number of the device
    // really opened is compared too.
    if (static_cast<uint64_t>(device->dev) != current->devnum) {
        kLog.warn("DRM card {} changed identity while opening; deferring it", current->devnode);
        wlr_session_close_file(session, device);
        return;
    }
    auto opened = identityFromDevnum(*deviceSource, device->dev, current->devnode);
    // The last exclusion check before a backend is created, made on the opened device and not on
    // its path.
    if (!opened || excluded(*opened)) {
        kLog.error("DRM card {} became excluded while opening; closing it without creating a backend",
                   current->devnode);
        wlr_session_close_file(session, device);
        return;
    }
    // A node without display hardware, such as a card that can only render, cannot drive outputs.
    if (!drmIsKMS(device->fd)) {
        kLog.warn("allowed DRM node {} is not KMS-capable", current->devnode);
        wlr_session_close_file(session, device);
        return;
    }
    const bool hadPrimary = primaryDrm != nullptr;
    wlr_backend* drm = wlr_drm_backend_create(session, device, nullptr);
    if (!drm) {
        // A failed creation may or may not have closed the device already. The session's list
        // settles it: the pointer is only compared, never followed, and closing happens only while
        // it is still listed.
        bool stillListed = false;
        wlr_device* it;
        wl_list_for_each(it, &session->devices, link) stillListed |= it == device;
        if (stillListed) wlr_session_close_file(session, device);
        kLog.warn("failed to create a DRM backend for {}", current->devnode);
        return;
    }
    if (!wlr_multi_backend_add(backend, drm)) {
        kLog.warn("failed to add {} to the multi-backend", current->devnode);
        // The backend holds the device by now, so destroying it takes the place of closing the
        // file.
        wlr_backend_destroy(drm);
        return;
    }
    auto record = std::make_unique<DrmBackendRecord>();
    record->owner = this;
    record->backend = drm;
    record->identity = *opened;
    record->backendDestroy.connect<&DrmBackendRecord::handleBackendDestroy>(&drm->events.destroy, record.get());
    if (!hadPrimary) {
        primaryDrm = drm;
        kLog.info("selected {} as the primary DRM card", current->devnode);
    } else {
        kLog.info("added allowed secondary DRM card {}", current->devnode);
    }
    drmBackends.push_back(std::move(record));
    // Cards added during setup start with the multi-backend; one added later has to be started
    // here. If that fails, destroying the backend fires its destroy signal, and the handler
    // removes the record just stored.
    if (started && !wlr_backend_start(drm)) {
        kLog.warn("failed to start hotplugged DRM card {}", current->devnode);
        wlr_multi_backend_remove(backend, drm);
        wlr_backend_destroy(drm);
    }
}

// Serves both queued and live announcements. A card whose physical device already has a backend is
// ignored, so a repeated event does not open it twice.
void BackendManager::Impl::handleAddedDrmCard(const std::string& path) {
    if (!session || !deviceSource) return;
    auto identity = resolveDrmPath(*deviceSource, path);
    if (!identity) {
        kLog.warn("ignoring DRM add event for {}: {}", path, identity.error());
        return;
    }
    for (const auto& record : drmBackends)
        if (sameDrmPhysicalDevice(*identity, record->identity)) return;
    DrmExclusionMatch match;
    if (excluded(*identity, &match)) {
        kLog.info("keeping reattached DRM card {} excluded (matched {})", path, drmExclusionReason(match));
        return;
    }
    openCandidate(*identity);
}

void BackendManager::Impl::handleSessionAdd(void* data) {
    // Set before the payload is looked at, so any add event ends the wait in initializeFiltered.
    cardAddSeen = true;
    auto* event = static_cast<wlr_session_add_event*>(data);
    if (!event || !event->path) return;
    if (deferAddEvents)
        pendingAddedCards.emplace_back(event->path);
    else
        handleAddedDrmCard(event->path);
}

void BackendManager::Impl::handleSessionDestroy() {
    // The listeners hang in the signal lists of the session being destroyed, so they are unhooked
    // before it goes.
    sessionAdd.disconnect();
    sessionDestroy.disconnect();
    // The waiting loops and createPrimaryRenderer read a null session as lost.
    session = nullptr;
    if (shuttingDown) return;
    kLog.error("native session was lost; terminating Brivel");
    wl_display_terminate(display);
}

void BackendManager::Impl::handleDrmBackendDestroy(DrmBackendRecord& record) {
    // Worked out first, because the erase below destroys the record.
    const bool primary = record.backend == primaryDrm;
    if (primary) primaryDrm = nullptr;
    // Frees the record whose own listener is calling, so nothing after this line may touch it.
    std::erase_if(drmBackends, [&record](const auto& entry) { return entry.get() == &record; });
    if (shuttingDown) return;
    // The renderer runs on the primary card, so losing it ends the compositor; a secondary card is
    // merely dropped.
    if (primary) {
        kLog.error("primary DRM backend was lost; terminating Brivel");
        wl_display_terminate(display);
    } else {
        kLog.info("secondary DRM backend was removed");
    }
}

// Creates the renderer from the primary card's descriptor, then checks which device it ended up
// on. The physical devices are compared, not the numbers, because a card's render node has a
// different device number from its primary node.
wlr_renderer* BackendManager::Impl::createPrimaryRenderer() {
    if (!primaryDrm) {
        kLog.error("cannot create an exclusion-safe renderer without a primary DRM backend");
        return nullptr;
    }
    int fd = wlr_backend_get_drm_fd(primaryDrm);
    if (fd < 0) {
        kLog.error("the primary DRM backend did not expose a renderer device");
        return nullptr;
    }
    wlr_renderer* renderer = fx_renderer_create_with_drm_fd_gbm(fd);
    if (!renderer) return nullptr;
    const DrmBackendRecord* record = nullptr;
    for (const auto& entry : drmBackends)
        if (entry->backend == primaryDrm) record = entry.get();
    std::optional<DrmDeviceIdentity> landed;
    if (session && deviceSource) {
        struct stat st{};
        int rendererFd = wlr_renderer_get_drm_fd(renderer);
        // If the renderer exposes no usable device, landed stays empty and the check below fails,
        // so an unproven renderer is never returned.
        if (rendererFd >= 0 && fstat(rendererFd, &st) == 0 && S_ISCHR(st.st_mode))
            landed = identityFromDevnum(*deviceSource, st.st_rdev, "");
    }
    if (!record || !landed || !sameDrmPhysicalDevice(record->identity, *landed)) {
        kLog.error("renderer did not initialize on the primary DRM device");
        wlr_renderer_destroy(renderer);
        return nullptr;
    }
    return renderer;
}

BackendManager::BackendManager(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which only this file
// has.
BackendManager::~BackendManager() = default;

// Returns null on any fatal setup failure. A missing headless backend is not one.
std::unique_ptr<BackendManager> BackendManager::create(wl_display* display, const Config::Drm& drm) {
    if (!display) return nullptr;
    auto impl = std::make_unique<Impl>(display, drm);
    const char* backends = getenv("WLR_BACKENDS");
    auto environment = resolveDrmBackendEnvironment(backends ? std::optional<std::string_view>(backends) : std::nullopt,
                                                    {.waylandDisplay = getenv("WAYLAND_DISPLAY") != nullptr,
                                                     .waylandSocket = getenv("WAYLAND_SOCKET") != nullptr,
                                                     .display = getenv("DISPLAY") != nullptr});
    bool autocreate = true;
    if (!impl->ignoredDevices.empty() || !impl->ignoredPciAddresses.empty()) {
        // Set before initializeFiltered, so that the destructor also frees the session when setup
        // fails halfway.
        impl->filtered = environment.usesDrm;
        if (!environment.usesDrm) {
            // No card is opened by a nested or headless backend, so the exclusions have nothing to
            // act on and autocreate stays on.
            kLog.info("configuration is inactive because the selected backend is nested or headless");
        } else if (!environment.filterable) {
            kLog.error("DRM exclusion supports one drm backend and at most one libinput backend; mixed native "
                       "backends cannot be filtered safely");
            return nullptr;
        } else {
            if (!impl->initializeFiltered(environment)) return nullptr;
            autocreate = false;
        }
    }
    if (autocreate) {
        // Also fills in the session pointer, which stays null for a backend that needs none.
        impl->backend = wlr_backend_autocreate(wl_display_get_event_loop(display), &impl->session);
        if (!impl->backend) return nullptr;
    }
    impl->addHeadlessBackend();
    return std::unique_ptr<BackendManager>(new BackendManager(std::move(impl)));
}

wlr_backend* BackendManager::backend() const { return impl_->backend; }
wlr_session* BackendManager::session() const { return impl_->session; }
// Belongs after the backend's start; from then on openCandidate starts new cards itself.
void BackendManager::markStarted() { impl_->started = true; }

// The filtered route binds the renderer to the primary card, while the other lets the renderer
// choose from the backend. The caller gets null on failure, and the settings below apply to either
// kind.
wlr_renderer* BackendManager::createRenderer() {
    wlr_renderer* renderer = nullptr;
    if (impl_->filtered) {
        if (envIsOne("WLR_RENDERER_FORCE_SOFTWARE")) {
            kLog.error("WLR_RENDERER_FORCE_SOFTWARE=1 cannot guarantee DRM exclusions; refusing to enumerate EGL "
                       "devices");
            return nullptr;
        }
        renderer = impl_->createPrimaryRenderer();
    } else {
        renderer = fx_renderer_create(impl_->backend);
    }
    if (renderer) {
        fx_renderer_set_nvidia_sync_workaround(renderer, config().general.nvidia_sync_workaround);
        // Nothing else draws with GL on the compositor's thread.
        fx_renderer_keep_context_current(renderer, true);
    }
    return renderer;
}

bool BackendManager::verifyOpenDevices(std::string_view checkPoint) {
    // Without active filtering there is nothing to violate, so the check passes.
    if (!impl_->filtered || !impl_->policy) return true;
    return impl_->policy->verifyNoExcludedDeviceIsOpen(checkPoint);
}

} // namespace halvoren
