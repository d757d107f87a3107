// Construction and teardown of the server: the display, the backend and
// renderer, every protocol global and the fixed stack of scene trees.

#include "server/close_snapshot.hpp"
#include "server/server.hpp"

#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

#include "server/scene.hpp"
#include "overview/overview.hpp"

extern "C" {
#include <wlr/backend.h>
#include <wlr/render/allocator.h>
#include <wlr/render/wlr_renderer.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_content_type_v1.h>
#include <wlr/types/wlr_data_control_v1.h>
#include <wlr/types/wlr_data_device.h>
#include <wlr/types/wlr_drm.h>
#include <wlr/types/wlr_export_dmabuf_v1.h>
#include <wlr/types/wlr_ext_data_control_v1.h>
#include <wlr/types/wlr_ext_foreign_toplevel_list_v1.h>
#include <wlr/types/wlr_ext_image_capture_source_v1.h>
#include <wlr/types/wlr_ext_image_copy_capture_v1.h>
#include <wlr/types/wlr_ext_workspace_v1.h>
#include <wlr/types/wlr_foreign_toplevel_management_v1.h>
#include <wlr/types/wlr_fractional_scale_v1.h>
#include <wlr/backend/session.h>
#include <wlr/types/wlr_gamma_control_v1.h>
#include <wlr/types/wlr_idle_inhibit_v1.h>
#include <wlr/types/wlr_idle_notify_v1.h>
#include <wlr/types/wlr_keyboard_shortcuts_inhibit_v1.h>
// The layer-shell header names a member "namespace".
#define namespace namespace_
#include <wlr/types/wlr_layer_shell_v1.h>
#undef namespace
#include <wlr/types/wlr_linux_dmabuf_v1.h>
#include <wlr/types/wlr_linux_drm_syncobj_v1.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_output_management_v1.h>
#include <wlr/types/wlr_pointer_constraints_v1.h>
#include <wlr/types/wlr_pointer_gestures_v1.h>
#include <wlr/types/wlr_presentation_time.h>
#include <wlr/types/wlr_primary_selection_v1.h>
#include <wlr/types/wlr_relative_pointer_v1.h>
#include <wlr/types/wlr_screencopy_v1.h>
#include <wlr/types/wlr_security_context_v1.h>
#include <wlr/types/wlr_server_decoration.h>
#include <wlr/types/wlr_session_lock_v1.h>
#include <wlr/types/wlr_subcompositor.h>
#include <wlr/types/wlr_tablet_v2.h>
#include <wlr/types/wlr_viewporter.h>
#include <wlr/types/wlr_virtual_keyboard_v1.h>
#include <wlr/types/wlr_virtual_pointer_v1.h>
#include <wlr/types/wlr_xdg_activation_v1.h>
#include <wlr/types/wlr_xdg_decoration_v1.h>
#include <wlr/types/wlr_xdg_dialog_v1.h>
#include <wlr/types/wlr_xdg_foreign_registry.h>
#include <wlr/types/wlr_xdg_foreign_v2.h>
#include <wlr/types/wlr_xdg_output_v1.h>
#include <wlr/types/wlr_xdg_shell.h>
#include <wlr/types/wlr_xdg_toplevel_tag_v1.h>
#include <wlr/util/log.h>
}

#include "app/logger.hpp"
#include "eis/eis.hpp"
#include "eis/input_capture.hpp"
#include "color/color_host.hpp"
#include "color/color_manager.hpp"
#include "config/config_store.hpp"
#include "config/config_watcher.hpp"
#include "effects/effect_registry.hpp"
#include "effects/effect_selection.hpp"
#include "ipc/ipc_server.hpp"
#include "output/backend_manager.hpp"
#include "output/drm_lease_manager.hpp"
#include "server/syncobj_helpers.hpp"
#include "input/cursor.hpp"
#include "input/gestures.hpp"
#include "input/keyboard.hpp"
#include "input/keyboard_leds.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_host.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "view/focus_manager.hpp"
#include "view/hint_rect.hpp"
#include "view/layer_surface.hpp"
#include "view/view_registry.hpp"
#include "server/input_devices.hpp"
#include "server/touch_tablet_devices.hpp"
#include "server/session_lock.hpp"
#include "server/shm_dmabuf_allocator.hpp"
#include "server/request_filter.hpp"
#include "server/security_context_guard.hpp"
#include "server/tearing_control_guard.hpp"
#include "server/virtual_keyboard_guard.hpp"
#include "ui/cheatsheet.hpp"
#include "ui/config_banner.hpp"
#include "ui/quit_confirm.hpp"
#include "xwayland/xwayland.hpp"

namespace halvoren {
namespace {

// Brings the compositor up in one fixed sequence and takes it down again, whether it ran or failed
// halfway. construct calls the steps in turn, and each leaves its results in members that later
// steps read, such as display, renderer, linuxDmabuf and explicitSync, so the calls cannot be
// freely reordered. A required piece that cannot be made ends construction with a
// std::runtime_error. Events arrive through wl_listener members that point at static handlers.
// teardown takes the listeners connected here off their signals before the objects owning those
// signals go, then releases the rest, with the display last.
constexpr Logger kLog{"server"};

// Being noreturn, it lets the code after a failed check use the pointer as non-null. The exception
// passes through construct to the handler in the constructor.
[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

} // namespace

Server::Server() {
    try {
        construct();
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so whatever construct
        // had built by then is released here, while the members still exist. The bare throw then
        // passes the same exception on to the caller.
        teardown();
        throw;
    }
}

Server::~Server() { teardown(); }

void Server::construct() {
    // Being set is enough: getenv returns a non-null pointer for an empty variable too. Started
    // from an X11 desktop with DISPLAY=:0 and neither Wayland variable, the server counts as
    // nested.
    nested = getenv("WAYLAND_DISPLAY") || getenv("WAYLAND_SOCKET") || getenv("DISPLAY");
    // These four need neither display nor renderer. prepareEffects later dereferences the registry
    // and the cursor slot without a check, so they have to exist before it runs.
    effectRegistry = std::make_unique<EffectRegistry>(*this);
    effectSelection = std::make_unique<EffectSelection>();
    cursorEffect = std::make_unique<EffectSlot>();
    views = std::make_unique<ViewRegistry>();

    createDisplay();
    createBackendAndRenderer();
    createBufferSharingGlobals();
    createAllocatorOnAllowedDevices();
    prepareEffects();
    createCompositor();
    createClientDataGlobals();
    createSurfaceGlobals();
    createSceneGraph();

    createSceneStack();
    effectRegistry->syncLightLayer();
    createProtocolGlobals();
    connectShellListeners();
    connectSessionLock();
    connectActivation();
    focusManager = std::make_unique<FocusManager>(*this);
    createScratchpads();
    createInputObjects();
    createOverview();
    // Connected near the end, so that an output announced by the backend finds the layout, the
    // scene trees and the input objects already in place.
    connectOutputSignals();
    logModKey();
}

void Server::createDisplay() {
    display = wl_display_create();
    if (!display) fail("failed to create wl_display");
    // The callback gets this as its data, so the logger must not outlive the server. teardown
    // destroys it before the clients are disconnected.
    protocolLogger = wl_display_add_protocol_logger(display, onProtocolMessage, this);
    if (!protocolLogger) fail("failed to register Wayland protocol logger");
    // Lets up to 1 MiB (1048576 bytes) pile up for a client that is slow to read before its
    // connection is given up. The default applies to clients that connect afterwards, hence the
    // call right after the display is made.
    wl_display_set_default_max_buffer_size(display, 1048576);
}

void Server::createBackendAndRenderer() {
    backendManager = BackendManager::create(display, config().drm);
    if (!backendManager) fail("failed to create wlr_backend");
    // Both pointers are borrowed from backendManager: teardown resets the manager and merely nulls
    // them. The session may be null, which createClientDataGlobals tests for. The renderer, by
    // contrast, is destroyed by teardown itself.
    backend = backendManager->backend();
    session = backendManager->session();

    renderer = backendManager->createRenderer();
    if (!renderer) fail("failed to create fx_renderer");
    watchRendererLoss();
    if (!wlr_renderer_init_wl_shm(renderer, display)) fail("failed to initialize wl_shm");
}

// linux-dmabuf (and the legacy wl_drm) with a DRM device, and explicit
// synchronisation where the renderer and the backend both have timelines.
void Server::createBufferSharingGlobals() {
    // The descriptor stays the renderer's and must not be closed here. It is negative when the
    // renderer has no DRM device; then both blocks below are skipped, no linux-dmabuf global is
    // made and explicit synchronisation stays off.
    const int drmFd = wlr_renderer_get_drm_fd(renderer);
    const wlr_drm_format_set* dmabufFormats = wlr_renderer_get_texture_formats(renderer, WLR_BUFFER_CAP_DMABUF);
    if (dmabufFormats && drmFd >= 0) {
        // Failing to make wl_drm is no more than a warning, because clients can share the same
        // buffers through linux-dmabuf, which is required as soon as there are formats and a
        // device.
        if (!wlr_drm_create(display, renderer)) kLog.warn("failed to create legacy wl_drm global");
        linuxDmabuf = wlr_linux_dmabuf_v1_create_with_renderer(display, 4, renderer);
        if (!linuxDmabuf) fail("failed to create linux-dmabuf global");
    }
    // One side with timelines is not enough: the renderer has to wait on a client's fences and the
    // backend has to handle them for the buffers it presents. With a capable renderer on a backend
    // without timelines, for instance, the protocol is not offered.
    if (drmFd >= 0 && renderer->features.timeline && backend->features.timeline) {
        if (!wlr_linux_drm_syncobj_manager_v1_create(display, 1, drmFd))
            fail("failed to create linux-drm-syncobj manager");
        kLog.info("explicit synchronization enabled");
        // Set after the manager exists. createCompositor reads it to decide whether the syncobj
        // helpers are needed, so this step has to come first.
        explicitSync = true;
    }
}

void Server::createAllocatorOnAllowedDevices() {
    allocator = createAllocator(backend, renderer);
    if (!allocator) fail("failed to create wlr_allocator");
    // The check waits until the allocator exists because an allocator may open a DRM device of its
    // own, so that one is covered along with the renderer's. A device that the configuration
    // excludes ends startup instead of being used silently.
    if (!backendManager->verifyOpenDevices("after allocator creation"))
        fail("renderer or allocator opened an excluded GPU");
}

// The cursor effect is resolved and the configured programs compiled.
void Server::prepareEffects() {
    // The slot's selector and its source are filled in first, since resolveEffectSlot is handed
    // the slot itself to work on.
    cursorEffect->configuredSelector = config().effects.cursor;
    cursorEffect->configuredSource = EffectSelectorSource::Default;
    resolveEffectSlot(*cursorEffect, EffectKind::Cursor, true);
    // Compiling needs the live renderer, so this follows createBackendAndRenderer. teardown clears
    // the registry again before it destroys the renderer.
    effectRegistry->prepare(renderer);
}

void Server::createCompositor() {
    compositor = wlr_compositor_create(display, 5, renderer);
    // Without explicit synchronisation the three helpers stay null, and resetting them in teardown
    // does nothing.
    if (explicitSync) {
        // In this order: on every commit the barrier decides first.
        syncobjAcquireBarrier = std::make_unique<SyncobjAcquireBarrier>(compositor);
        syncobjUnmapRelease = std::make_unique<SyncobjUnmapRelease>(compositor);
        syncobjSupersededRelease = std::make_unique<SyncobjSupersededRelease>(compositor);
    }
}

// Subsurfaces, the clipboard and drag and drop, the security context and
// the filter it feeds, and DRM leases.
void Server::createClientDataGlobals() {
    wlr_subcompositor_create(display);
    wlr_data_device_manager_create(display);
    if (!wlr_primary_selection_v1_device_manager_create(display)) fail("failed to create primary-selection manager");
    securityContextManager = createGuardedSecurityContextManager(display);
    // Where its requests cannot be checked the manager is not offered at all.
    if (!securityContextManager && RequestFilter::canRun()) fail("failed to create security-context manager");
    // Comes after the security-context manager has been settled, because the filter draws on it.
    // The manager may be null here, when requests cannot be checked on this system.
    installGlobalFilter();
    drmLeaseManager = std::make_unique<DrmLeaseManager>(display, backend);
    updateDrmLeaseState();
    // There is no session when the compositor runs inside another one, and then the listener is
    // never connected. teardown hands it to removeListener either way.
    if (session) {
        sessionActiveListener_.notify = onSessionActive;
        wl_signal_add(&session->events.active, &sessionActiveListener_);
    }
}

// How surfaces are sized, scaled, presented and described, and the
// clipboard managers of data-control clients.
void Server::createSurfaceGlobals() {
    wlr_viewporter_create(display);
    wlr_fractional_scale_manager_v1_create(display, 1);
    wlr_presentation_create(display, backend, 2);
    tearingControlManager = createGuardedTearingControlManager(display);
    if (!tearingControlManager) fail("failed to create tearing-control manager");
    contentTypeManager = wlr_content_type_manager_v1_create(display, 1);
    if (!contentTypeManager) fail("failed to create content-type manager");
    // Two protocols for the same job: the ext one and the older wlroots one, so that clipboard
    // managers which know just one of them still work.
    if (!wlr_ext_data_control_manager_v1_create(display, 1)) fail("failed to create ext-data-control manager");
    if (!wlr_data_control_manager_v1_create(display)) fail("failed to create legacy data-control manager");
}

// The output layout and the scene tied to it, with the colour manager, the
// blur settings and the backdrop colour.
void Server::createSceneGraph() {
    outputLayout = wlr_output_layout_create(display);
    wlr_xdg_output_manager_v1_create(display, outputLayout);

    // Runs before the first scene is made, so a bad link stops startup with the helper's own
    // description of the problem. That text is joined to the message at run time.
    if (const char* problem = brivelfx_scene_check_helpers())
        throw std::runtime_error(std::string("brivelfx scene helpers are not linked correctly: ") + problem);

    scene = wlr_scene_create();
    // Lets the scene tell each surface which buffer formats and devices suit the output it is on.
    // linuxDmabuf is null when the renderer has no DRM device, and the scene then works without
    // this feedback.
    if (linuxDmabuf) wlr_scene_set_linux_dmabuf_v1(scene, linuxDmabuf);
    createColorManager();

    const auto& blur = config().appearance.blur;
    wlr_scene_set_blur_data(scene, blur.passes, blur.radius, static_cast<float>(blur.noise),
                            static_cast<float>(blur.brightness), static_cast<float>(blur.contrast),
                            static_cast<float>(blur.saturation));
    // From here on, an output added to both the layout and the scene keeps its scene position in
    // step with its place in the layout.
    sceneLayout = wlr_scene_attach_output_layout(scene, outputLayout);
    wlr_scene_set_background_color(scene, config().colors.backdrop.data());
}

void Server::connectOutputSignals() {
    // The handler is stored before the listener joins the signal, because emitting the signal
    // calls notify without checking it. The other listeners in this file follow the same order.
    outputLayoutChangeListener_.notify = onOutputLayoutChange;
    wl_signal_add(&outputLayout->events.change, &outputLayoutChangeListener_);
    newOutputListener_.notify = onNewOutput;
    wl_signal_add(&backend->events.new_output, &newOutputListener_);
}

// Writes the line twice, once to the wlroots log and once to the compositor's own, so it shows up
// in whichever of them is being read.
void Server::logModKey() const {
    const char* modName = modKeyName();
    const char* sessionKind = nested ? "nested" : "native";
    wlr_log(WLR_INFO, "mod key: %s (%s session)", modName, sessionKind);
    kLog.info("mod key: {} ({} session)", modName, sessionKind);
}

// Made on first use and kept until teardown. It hangs its own tree under dragPresentationTree, so
// it must not be called before createSceneStack has run. The caller gets a reference and does not
// own the hint.
HintRect& Server::insertHint() {
    if (!insertHint_) {
        // Below the windows being dragged, above everything they leave.
        wlr_scene_tree* parent = wlr_scene_tree_create(dragPresentationTree);
        // A new scene node starts on top of its siblings. Without this, a hint first made in the
        // middle of a drag would cover the dragged windows already in the tree.
        wlr_scene_node_lower_to_bottom(&parent->node);
        insertHint_ = std::make_unique<HintRect>(*this, parent);
    }
    return *insertHint_;
}

// Tests the pointer instead of calling insertHint(), so that hiding a hint that was never shown
// does not create one.
void Server::hideInsertHint() {
    if (insertHint_) insertHint_->hideImmediate();
}

// A new node is placed above its siblings, so the order of the calls is the stacking order from
// bottom to top, and moving a line changes what covers what. Windows in workspaceTree, for
// example, lie under topLayerTree, a window in fullscreenTree covers that layer, and
// overlayLayerTree still shows above both.
void Server::createSceneStack() {
    const Color backdrop = config().colors.backdrop;
    wlr_scene_tree* root = &scene->tree;
    // Zero by zero for now, so it draws nothing until it is given a size.
    backdropRect = wlr_scene_rect_create(root, 0, 0, backdrop.data());
    wlr_scene_rect_set_corner_radius(backdropRect, 0);
    backgroundLayerTree = wlr_scene_tree_create(root);
    overviewBackdropTree = wlr_scene_tree_create(root);
    // Disabling a tree hides everything in it and keeps it from being hit by the pointer. The
    // overview has two such trees: this one beneath the windows and overviewTree above them.
    wlr_scene_node_set_enabled(&overviewBackdropTree->node, false);
    bottomLayerTree = wlr_scene_tree_create(root);
    workspaceTree = wlr_scene_tree_create(root);
    scratchpadTree = wlr_scene_tree_create(root);
    overviewTree = wlr_scene_tree_create(root);
    wlr_scene_node_set_enabled(&overviewTree->node, false);
    dragPresentationTree = wlr_scene_tree_create(root);
    dragIconTree = wlr_scene_tree_create(root);
    topLayerTree = wlr_scene_tree_create(root);
    fullscreenTree = wlr_scene_tree_create(root);
    pinnedTree = wlr_scene_tree_create(root);
    unmanagedTree = wlr_scene_tree_create(root);
    overlayLayerTree = wlr_scene_tree_create(root);
    inputPopupTree = wlr_scene_tree_create(root);
    cheatsheetTree = wlr_scene_tree_create(root);
    bannerTree = wlr_scene_tree_create(root);
    quitConfirmTree = wlr_scene_tree_create(root);
    // Created last of the root's trees and therefore above all the others, the quit confirmation
    // and the banner included, so that nothing in them shows over a locked screen.
    lockTree = wlr_scene_tree_create(root);
    wlr_scene_node_set_enabled(&lockTree->node, false);
    lockBlankRect = wlr_scene_rect_create(lockTree, 0, 0, backdrop.data());
    wlr_scene_rect_set_corner_radius(lockBlankRect, 0);
    // Disabled separately from its tree: enabling lockTree alone does not bring up the blank,
    // which needs its own node enabled as well.
    wlr_scene_node_set_enabled(&lockBlankRect->node, false);
    // The order above covers just the nodes made in this function. Anything put in the root
    // earlier would otherwise lie beneath the backdrop.
    wlr_scene_node_lower_to_bottom(&backdropRect->node);
}

void Server::createProtocolGlobals() {
    gammaControlManager = wlr_gamma_control_manager_v1_create(display);
    setGammaListener_.notify = onSetGamma;
    wl_signal_add(&gammaControlManager->events.set_gamma, &setGammaListener_);

    xdgShell = wlr_xdg_shell_create(display, 6);
    // The registry holds the exported window handles that the xdg-foreign global looks up, so it
    // has to exist first.
    wlr_xdg_foreign_registry* foreignRegistry = wlr_xdg_foreign_registry_create(display);
    if (!foreignRegistry) fail("failed to create xdg-foreign registry");
    if (!wlr_xdg_foreign_v2_create(display, foreignRegistry)) fail("failed to create xdg-foreign global");
    xdgDialogManager = wlr_xdg_wm_dialog_v1_create(display, 1);
    if (!xdgDialogManager) fail("failed to create xdg-dialog global");
    toplevelTagManager = wlr_xdg_toplevel_tag_manager_v1_create(display, 1);
    if (!toplevelTagManager) fail("failed to create XDG toplevel tag manager");
    xdgDecorationManager = wlr_xdg_decoration_manager_v1_create(display);
    serverDecorationManager = wlr_server_decoration_manager_create(display);
    // Applies to clients that use the older decoration protocol without asking for a mode: they
    // are told that the server draws the decorations.
    wlr_server_decoration_manager_set_default_mode(serverDecorationManager, WLR_SERVER_DECORATION_MANAGER_MODE_SERVER);
    layerShell = wlr_layer_shell_v1_create(display, 4);
    foreignToplevelManager = wlr_foreign_toplevel_manager_v1_create(display);
    foreignToplevelList = wlr_ext_foreign_toplevel_list_v1_create(display, 1);
    // Makes capture sources out of the handles that foreignToplevelList gives out, so a client
    // needs both globals to capture a single window. Whole outputs have their own source manager
    // further down.
    toplevelCaptureSourceManager = wlr_ext_foreign_toplevel_image_capture_source_manager_v1_create(display, 1);
    workspaceManager = wlr_ext_workspace_manager_v1_create(display, 1);
    if (!workspaceManager) fail("failed to create ext-workspace manager");
    workspaceCommitListener_.notify = onWorkspaceCommit;
    wl_signal_add(&workspaceManager->events.commit, &workspaceCommitListener_);
    sessionLockManager = wlr_session_lock_manager_v1_create(display);
    relativePointerManager = wlr_relative_pointer_manager_v1_create(display);
    pointerConstraints = wlr_pointer_constraints_v1_create(display);
    pointerGestures = wlr_pointer_gestures_v1_create(display);
    virtualKeyboardManager = createGuardedVirtualKeyboardManager(display);
    virtualPointerManager = wlr_virtual_pointer_manager_v1_create(display);
    idleNotifier = wlr_idle_notifier_v1_create(display);
    idleInhibitManager = wlr_idle_inhibit_v1_create(display);
    newIdleInhibitorListener_.notify = onNewIdleInhibitor;
    wl_signal_add(&idleInhibitManager->events.new_inhibitor, &newIdleInhibitorListener_);
    shortcutsInhibitManager = wlr_keyboard_shortcuts_inhibit_v1_create(display);
    if (!shortcutsInhibitManager) fail("failed to create keyboard-shortcuts-inhibit manager");
    wlr_screencopy_manager_v1_create(display);
    exportDmabufManager = wlr_export_dmabuf_manager_v1_create(display);
    wlr_ext_output_image_capture_source_manager_v1_create(display, 1);
    wlr_ext_image_copy_capture_manager_v1* copyManager = wlr_ext_image_copy_capture_manager_v1_create(display, 1);
    if (!copyManager) fail("failed to create image-copy-capture manager");
    // The manager is kept in a local variable, so this call is where the server hooks itself up to
    // it. forgetImageCapture undoes that in teardown.
    watchImageCapture(copyManager);
    outputManager = wlr_output_manager_v1_create(display);
    if (!outputManager) fail("failed to create output-management manager");
    outputManagerApplyListener_.notify = onOutputManagerApply;
    wl_signal_add(&outputManager->events.apply, &outputManagerApplyListener_);
    // Test is a request of its own: a client may ask whether a configuration would work without
    // having it applied.
    outputManagerTestListener_.notify = onOutputManagerTest;
    wl_signal_add(&outputManager->events.test, &outputManagerTestListener_);
    xdgActivation = wlr_xdg_activation_v1_create(display);
}

// In a fixed order: first what brings new work (capture, idle work,
// listeners, reloads, the control channel), then what shows things, then
// input devices and outputs, timers and signals, the clients, the protocol
// helpers, and last the scene, allocator, renderer, backend and display.
// Also the way out of a construction that threw: whatever is null is skipped.
void Server::teardown() {
    // Set before anything is released, so that code reached from the steps below can tell that the
    // server is going away.
    stopping = true;
    // After an early failure this runs before a lease manager was ever created, so the function
    // has to cope with a null one.
    updateDrmLeaseState();
    inputCapture.reset();
    removeListener(sessionActiveListener_);
    keyboardLeds.reset();
    // Ends a window drag still in progress while the views, the outputs and the scene it touches
    // are all there.
    if (cursor) cursor->finishToplevelDrag(false);

    // The source leaves the event loop before its descriptor is closed; the other way round the
    // loop would still refer to a closed descriptor, whose number may be reused. Null and -1 mark
    // both as gone.
    if (shutdownPipeSource) wl_event_source_remove(shutdownPipeSource);
    shutdownPipeSource = nullptr;
    if (shutdownPipeFd >= 0) close(shutdownPipeFd);
    shutdownPipeFd = -1;

    // Idle callbacks still waiting would run against objects that are about to disappear. The loop
    // goes over the addresses of the members, so that it can null the members themselves and not
    // copies.
    for (wl_event_source** idle : {&lidReconcileIdle, &rendererRecoveryIdle, &suspensionSyncIdle, &ipcWindowsIdle_,
                                   &ipcWorkspacesIdle_, &ipcLayersIdle_, &ipcOutputsIdle_, &displacedRestoreIdle_}) {
        if (*idle) wl_event_source_remove(*idle);
        *idle = nullptr;
    }
    if (protocolLogger) wl_protocol_logger_destroy(protocolLogger);
    protocolLogger = nullptr;

    // Each listener must leave its signal before the signal's owner is freed, or its links would
    // point into freed memory. After a failed construction some of them were never connected, and
    // removeListener is still called for them.
    for (wl_listener* listener :
         {&clientCreatedListener_, &newOutputListener_, &newInputListener_, &newXdgToplevelListener_,
          &setXdgToplevelTagListener_, &newXdgDialogListener_, &newXdgPopupListener_, &newXdgDecorationListener_,
          &newLegacyDecorationListener_, &newLayerSurfaceListener_, &newSessionLockListener_,
          &newPointerConstraintListener_, &newVirtualKeyboardListener_, &newVirtualPointerListener_,
          &newIdleInhibitorListener_, &newShortcutsInhibitorListener_})
        removeListener(*listener);
    // The new-session listener, every session record and the toplevel capture requests.
    forgetImageCapture();
    for (wl_listener* listener :
         {&newActivationTokenListener_, &requestActivateListener_, &workspaceCommitListener_, &setGammaListener_,
          &outputManagerApplyListener_, &outputManagerTestListener_, &outputLayoutChangeListener_,
          &rendererLostListener_, &padFocusListener_, &layerKeyboardFocusListener_})
        removeListener(*listener);

    // No reload can start any more; the control channel closes.
    configWatcher.reset();
    ipc.reset();
    insertHint_.reset();
    dropCloseSnapshots(nullptr);
    configBanner.reset();
    cheatsheet.reset();
    destroyOverview();
    sessionLock.reset();
    // Layer surfaces live in the outputs' trees: they are closed first.
    while (!layerSurfaces.empty()) {
        // Destroying the wlroots surface may already remove its record from the list through the
        // destroy handler. The last entry is therefore looked up again and popped only if it is
        // still the same one. With records A and B, B goes in the first round either way, so each
        // round shortens the list. After the destroy call, surface is compared but not
        // dereferenced.
        LayerSurface* surface = layerSurfaces.back().get();
        if (surface->layerSurface) wlr_layer_surface_v1_destroy(surface->layerSurface);
        if (!layerSurfaces.empty() && layerSurfaces.back().get() == surface) layerSurfaces.pop_back();
    }
    // Null if construction failed before the registry was made.
    if (views) views->clear();
    xwayland.reset();
    eisInput.reset();

    destroyInputDevices();
    while (!outputs.empty()) {
        // Taken out of the vector before it is destroyed, so code that walks outputs during the
        // destruction does not meet the one being torn down.
        std::unique_ptr<Output> output = std::move(outputs.back());
        outputs.pop_back();
        output.reset();
    }
    inputMethodRelay.reset();
    seat.reset();
    gestures.reset();
    cursor.reset();
    focusManager.reset();

    stopBackgroundTimers();
    // These sources belong to the display's event loop and have to be removed while it still
    // exists.
    for (wl_event_source** source : {&startupRuleTimer, &sigintSource, &sigtermSource}) {
        if (*source) wl_event_source_remove(*source);
        *source = nullptr;
    }

    // Clients go while the globals and their helpers still exist.
    if (display) wl_display_destroy_clients(display);
    // The helpers from here on were kept until now because disconnecting the clients destroys
    // their surfaces and leases, which can still call into them.
    drmLeaseManager.reset();
    colorManager.reset();
    colorHost.reset();
    syncobjAcquireBarrier.reset();
    syncobjUnmapRelease.reset();
    syncobjSupersededRelease.reset();
    quitConfirm.reset();
    destroyScratchpads();

    // Destroying the root node destroys the whole tree below it, so the trees from
    // createSceneStack are not released one by one.
    if (scene) wlr_scene_node_destroy(&scene->tree.node);
    scene = nullptr;
    lightLayer = nullptr;
    if (allocator) wlr_allocator_destroy(allocator);
    allocator = nullptr;
    // The programs belong to the renderer's context.
    if (effectRegistry) effectRegistry->clear();
    if (renderer) wlr_renderer_destroy(renderer);
    renderer = nullptr;
    // Takes the backend and the session with it, after the allocator and the renderer that were
    // built on them. The two borrowed pointers are nulled right after.
    backendManager.reset();
    backend = nullptr;
    session = nullptr;
    // Last, because the event loop and the globals belong to the display. Protocol managers from
    // wlroots free themselves when it goes, and the security-context guard deletes itself along
    // with its manager.
    if (display) wl_display_destroy(display);
    display = nullptr;
}

} // namespace halvoren
