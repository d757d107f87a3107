#pragma once
// The compositor's central object: the display, the backend, the renderer,
// the scene with its fixed stack of trees, every protocol global, the outputs
// and the session-wide services the rest of the compositor asks for.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <wayland-server-core.h>

extern "C" {
#include <wlr/util/box.h>
}

#include "app/application_scope.hpp"
#include "app/launcher.hpp"
#include "config/value_parsers.hpp"
#include "effects/effect_host.hpp"
#include "eis/eis_host.hpp"
#include "eis/input_capture.hpp"
#include "input/input_method_relay.hpp"
#include "input/lid_state.hpp"
#include "input/modifier_tap.hpp"
#include "input/surface_table.hpp"
#include "input/xkb_names.hpp"
#include "ipc/ipc_host.hpp"
#include "keybinds/keybind_dispatch.hpp"
#include "output/dirty.hpp"
#include "output/output_identity.hpp"
#include "overview/overview_host.hpp"
#include "server/animatable.hpp"
#include "server/screen_cast.hpp"
#include "ui/overlay_host.hpp"
#include "xwayland/xwayland_host.hpp"

struct wlr_allocator;
struct wlr_backend;
struct wlr_compositor;
struct wlr_content_type_manager_v1;
struct wlr_export_dmabuf_manager_v1;
struct wlr_ext_foreign_toplevel_image_capture_source_manager_v1;
struct wlr_ext_foreign_toplevel_image_capture_source_manager_v1_request;
struct wlr_ext_image_capture_source_v1;
struct wlr_ext_image_copy_capture_manager_v1;
struct wlr_ext_image_copy_capture_session_v1;
struct wlr_ext_foreign_toplevel_list_v1;
struct wlr_ext_workspace_group_handle_v1;
struct wlr_ext_workspace_handle_v1;
struct wlr_ext_workspace_manager_v1;
struct wlr_foreign_toplevel_manager_v1;
struct wlr_gamma_control_manager_v1;
struct wlr_idle_inhibit_manager_v1;
struct wlr_idle_notifier_v1;
struct wlr_input_device;
struct wlr_keyboard;
struct wlr_keyboard_shortcuts_inhibit_manager_v1;
struct wlr_keyboard_shortcuts_inhibitor_v1;
struct wlr_layer_shell_v1;
struct wlr_linux_dmabuf_v1;
struct wlr_output;
struct wlr_output_layout;
struct wlr_output_manager_v1;
struct wlr_output_configuration_v1;
struct wlr_output_state;
struct wlr_pointer_constraints_v1;
struct wlr_pointer_gestures_v1;
struct wlr_relative_pointer_manager_v1;
struct wlr_renderer;
struct wlr_scene;
struct wlr_scene_output_layout;
struct wlr_scene_rect;
struct wlr_scene_tree;
struct wlr_security_context_manager_v1;
struct wlr_security_context_v1_state;
struct wlr_server_decoration_manager;
struct wlr_session;
struct wlr_session_lock_manager_v1;
struct wlr_session_lock_v1;
struct wlr_surface;
struct wlr_tablet;
struct wlr_tablet_manager_v2;
struct wlr_tablet_v2_tablet;
struct wlr_tearing_control_manager_v1;
struct wlr_virtual_keyboard_manager_v1;
struct wlr_virtual_pointer_manager_v1;
struct wlr_xdg_activation_token_v1;
struct wlr_xdg_activation_v1;
struct wlr_xdg_activation_v1_request_activate_event;
struct wlr_xdg_decoration_manager_v1;
struct wlr_xdg_shell;
struct wlr_xdg_wm_dialog_v1;
struct wlr_xdg_toplevel_tag_manager_v1;

namespace halvoren {

class Cheatsheet;
class ConfigBanner;
class EisInput;
class QuitConfirm;

class BackendManager;
class ColorHost;
class ColorManager;
struct ColorDescription;
class ConfigWatcher;
class DrmLeaseManager;
class SyncobjAcquireBarrier;
class SyncobjSupersededRelease;
class SyncobjUnmapRelease;
class Cursor;
class HintRect;
class EffectRegistry;
class EffectSelection;
struct EffectActionResult;
struct EffectPool;
enum class EffectKind : uint8_t;
enum class EffectSlotAction : uint8_t;
class FocusManager;
class ScratchpadHost;
class ScratchpadManager;
class Gestures;
class Ipc;
class Keyboard;
class KeyboardLeds;
class LayerSurface;
class LockSurface;
class Output;
class Overview;
struct ConfigEffects;
struct ConfigReloadResult;
struct DisplacedWorkspace;
class Seat;
class SessionLock;
class View;
class ViewRegistry;
class Workspace;
class WorkspaceGroup;
class Xwayland;

// An application name as the consent questions show it: every byte outside
// printable ASCII becomes '?'.
std::string consentLabel(std::string_view app);

// How a keyboard enter treats an active keyboard grab of the seat: through
// the grab, or around it.
enum class KeyboardGrab : uint8_t { ThroughGrab = 0, OverGrab = 1 };

// The layout names of the shared keyboard layout and the active one.
struct KeyboardLayoutState {
    std::vector<std::string> names;
    uint32_t active = 0;
};

// The process id of the client that owns a surface; -1 when unknown.
int surfaceClientPid(wlr_surface* surface);

// The headless backend virtual outputs are made on: the backend itself, or
// the last headless child of a multi-backend; null when there is none.
wlr_backend* headlessBackend(wlr_backend* backend);

// Whether a requested output state asks for nothing the output lacks now
// (mode, scale to 1/256, transform, adaptive sync; not enablement or place).
bool outputStateMatchesCurrentBackend(const wlr_output_state& state, const wlr_output& output);

class Server final : public LaunchHost,
                     public IpcHost,
                     public ActionHost,
                     public EffectHost,
                     public XwaylandHost,
                     public InputMethodHost,
                     public OverlayHost,
                     public OverviewHost,
                     public EisHost,
                     public InputCaptureHost {
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Brings the compositor to life; false when it cannot run.
    bool start(const char* startupCommand);
    // The event loop, until stop() ends it.
    void run();
    // Ends the event loop; safe to call more than once.
    void stop();
    // The pointer starts on the first output whose rule asks for it.
    void warpToStartupOutput();
    // Leaving the desktop: through the service manager when it runs the
    // compositor as its own service, otherwise by stopping at once.
    void requestSessionExit();

    // The overview's host (server_overview.cpp).
    wlr_scene_tree* overviewSceneTree() override { return overviewTree; }
    wlr_scene_tree* overviewBackdropSceneTree() override { return overviewBackdropTree; }
    std::vector<Output*> overviewOutputs() override;
    wlr_box overviewOutputBox(const Output& output) override;
    Output* overviewPreferredOutput() override;
    Output* overviewOutputAt(double x, double y) override;
    bool overviewSessionLocked() override { return locked; }
    bool overviewClientDragActive() override;
    void overviewEndPointerGrab() override;
    void overviewResetWheelAccumulation() override;
    void overviewHideScratchpads() override;
    void setOverviewDesktopHidden(DesktopHiding hiding) override;
    void setOverviewPinnedShown(bool shown) override;
    void overviewFocus(View* view, FocusReason reason) override;
    void overviewRefocus() override;
    void overviewSettleFocusChrome() override;
    void overviewClearKeyboardFocus() override;
    void overviewClearPointerFocus() override;
    void overviewDeactivateWindows() override;
    void overviewSetCursorImage(const char* name) override;
    void overviewWarpCursorTo(View& view) override;
    void overviewStopEdgeScroll() override;
    void setOverviewPinnedOpacity(float alpha) override;
    std::vector<DesktopEntry> overviewDesktopSurfaces(const Output& output) override;
    void overviewApplySurfaceColor(wlr_surface* surface, wlr_scene_buffer* buffer) override;
    const pixman_region32* overviewSurfaceShape(wlr_surface* surface) override;
    SwitchHandover overviewTakeWorkspaceSwitch() override;
    bool overviewBeginPointerScroll(double x, double y) override;
    void overviewUpdatePointerScroll(double dx, double dy, uint32_t timeMs) override;
    void overviewEndPointerScroll(bool cancelled, uint32_t timeMs) override;
    bool overviewCursorFollowsFocus() override;
    bool overviewRunAction(KeybindAction action) override;
    void notifyOverviewChanged() override;
    void overviewScheduleFrame(Output& output) override;
    void overviewReconcileWorkspaces() override;
    void overviewLiveWindowsChanged() override;
    void overviewApplyDrop(View& view, Workspace& workspace, const DropTarget& target,
                           const std::optional<DropColumnWidth>& width) override;
    void overviewAnimateClose(Output& output, wlr_scene_tree* root) override;
    std::unique_ptr<HintRect> overviewCreateHint(wlr_scene_tree* parent) override;
    void registerOverviewAnimatable(Animatable* animatable) override { registerAnimatable(animatable); }
    void unregisterOverviewAnimatable(Animatable* animatable) override { unregisterAnimatable(animatable); }
    void createOverview();
    void destroyOverview();
    // While the overview is open (and not closing) it holds the keyboard:
    // windows it focuses are only shown as activated.
    bool overviewHoldsKeyboard() const;
    // The overview is open (also while it closes).
    bool overviewActive() const;
    // Offers a key no binding took to the open overview; true when used.
    bool offerOverviewKeys(std::span<const uint32_t> keysyms, uint32_t modifiers);
    // Whether the open overview takes the pointer's buttons and motion.
    bool overviewTakesPointer() const;
    void forceCloseOverview();

    // The compositor's own overlays (server_overlays.cpp).
    bool overlayOutput(wlr_box* box, float* scale) const override;
    wl_event_loop* overlayEventLoop() const override;
    bool overlaySessionLocked() const override { return locked; }
    std::string_view overlayModKeyName() const override { return modKeyName(); }
    void createOverlays();
    void relayoutOverlays(Dirty mask);
    // The banner shows the diagnostics of the configuration in use.
    void showConfigDiagnostics();
    // A pressed key (its keysyms) answers the shown prompt: Return, R for a
    // remembered capture grant, or a key bound to what the question is
    // about say yes, anything else no. `synthetic`: the key comes from a
    // virtual or emulated keyboard, which cannot ask for a grant to be kept
    // (nor answer a consent question at all: its keys never get here).
    void answerConfirmation(std::span<const uint32_t> keysyms, uint32_t rawKeysym, uint32_t modifiers, bool synthetic);
    // Shows the quit prompt.
    void askToQuit();
    void overlayPromptShowing() override;
    bool quitConfirmShown() const;
    // The prompt asks whether a program may emulate or capture input.
    bool consentQuestionShown() const;
    bool cheatsheetVisible() const;
    bool configBannerShown() const;
    // Hides the cheatsheet after a key or button press that ran none of
    // the cheatsheet's own actions.
    void dismissCheatsheetAfter(KeybindAction ran);

    // Starts a program through the shell; `label` watches it for an early death.
    pid_t spawn(const char* command, const char* label, bool withActivationToken);

    // Animated objects and the animation clock.
    void registerAnimatable(Animatable* animatable);
    void unregisterAnimatable(Animatable* animatable);
    bool tickAnimations(double nowMs);
    bool animationsActiveFor(const Output* output) const;
    double animationFrameClockMsec(double frameMs) const { return frameMs; }
    int64_t uptimeMs() const;

    // Close snapshots (close_snapshot.cpp): the last picture of a closed
    // window, faded out by the window-close animation. The server takes
    // `root` (placed at the closed window's geometry origin) over in every
    // case; 0 means no animation runs.
    class CloseSnapshot;
    struct CloseSnapshotRing {
        int32_t radius = 0;
        int32_t borderWidth = 0;
        int32_t outerBorderWidth = 0;
        int32_t padding = 0;
    };
    // What replaces the window-close settings for pictures of other things
    // (layer surfaces); defined in close_snapshot.hpp.
    struct CloseSnapshotOverrides;
    // Takes `root` and `shadowTree` (a tree of their own for the shadow, may
    // be null); `clipTree` is the tree of the content in root, kept to the box.
    // An empty box keeps nothing to it and shrinks nothing.
    uint64_t animateCloseSnapshot(Output* output, wlr_scene_tree* root, const wlr_box& box, int titleInset,
                                  CloseSnapshotRing ring, const CloseSnapshotOverrides* overrides = nullptr,
                                  wlr_scene_tree* clipTree = nullptr, wlr_scene_tree* shadowTree = nullptr);
    void presentCloseSnapshot(uint64_t id, int x, int y, bool shown);
    bool closeSnapshotAlive(uint64_t id) const;
    // Drops the snapshots drawn on an output that goes away (all for null).
    void dropCloseSnapshots(const Output* output);
    // Destroys the snapshots whose animation has ended; true when any was.
    bool reapCloseSnapshots();
    std::vector<std::unique_ptr<CloseSnapshot>> closeSnapshots;
    uint64_t nextCloseSnapshotId = 1;

    // Queries and small services.
    uint32_t modKey() const;
    const char* modKeyName() const;
    wlr_scene_tree* shellLayerTree(unsigned layer) const;
    void markDirty(Dirty bits);
    Dirty takeDirty();
    void updateBackdrop();
    int surfaceContentType(wlr_surface* surface) const;

    // Outputs as they come and go.
    void addOutput(wlr_output* output);
    void removeOutput(Output* output);
    bool initialOutputEnabled(const Output& output);
    void rememberOutputEnableOverride(const Output& output, bool enabled);
    void updateOutputManagerConfig();
    // Variable refresh and HDR of every output, after the windows or the focus changed.
    void refreshOutputPolicies();
    void wakeDpmsOutputs();
    void refreshSurfaceScales();

    // Renderer recovery after a GPU reset: one recovery per loss, run from
    // an idle callback.
    void recreateRenderer();
    wl_event_source* rendererRecoveryIdle = nullptr;

    // Output-management requests (output/output_management.cpp), and
    // enabling one output through them. The configuration is always answered
    // and destroyed.
    bool applyOutputManagerConfig(wlr_output_configuration_v1* configuration, bool test);
    bool setOutputEnabled(Output& output, bool enabled);
    bool commitOutputEnabled(Output& output, bool enabled);

    // Virtual outputs and output lookups.
    std::string createHeadlessOutput(const std::string& name, const std::optional<OutputMode>& mode,
                                     std::string& error);
    bool destroyOutput(const std::string& name, std::string& error);
    wlr_output* preferredOutput() const;
    Output* outputFromWlr(wlr_output* output) const;

    // Colour management (server_color.cpp): a surface's current description,
    // the first description of a surface tree that needs HDR output, and
    // the refresh of every output's and surface's preferred description.
    // Without a colour manager these give nothing and do nothing.
    const ColorDescription* surfaceImageDescription(wlr_surface* surface) const;
    const ColorDescription* surfaceTreeHdrDescription(wlr_surface* surface) const;
    void updateColorPreferences();
    void createColorManager();
    std::unique_ptr<ColorHost> colorHost;
    std::unique_ptr<ColorManager> colorManager;

    // DRM leases of non-desktop outputs (server_drm_lease.cpp): allowed while
    // the server runs, no session lock exists and the seat session is active.
    void updateDrmLeaseState();
    bool offerForLease(wlr_output* output);
    static void onSessionActive(wl_listener* listener, void* data);
    std::unique_ptr<DrmLeaseManager> drmLeaseManager;
    wl_listener sessionActiveListener_{};

    // Explicit-synchronisation helpers, made with the linux-drm-syncobj global.
    std::unique_ptr<SyncobjAcquireBarrier> syncobjAcquireBarrier;
    std::unique_ptr<SyncobjUnmapRelease> syncobjUnmapRelease;
    std::unique_ptr<SyncobjSupersededRelease> syncobjSupersededRelease;
    Output* outputFromName(std::string_view name) const;
    // The output of the keyboard focus: its window's or layer surface's.
    Output* focusedOutput() const;
    wlr_box usableAreaAt(double x, double y) const;
    void arrangeLayers(wlr_output* output);

    // Workspace lookups by name (workspace/workspace_lookups.cpp) and the
    // requests of ext-workspace clients (workspace/workspace_requests.cpp).
    std::expected<Workspace*, std::string> resolveNamedWorkspace(std::string_view name, WorkspaceGroup* preferred,
                                                                 std::string_view outputName) const;
    Workspace* workspaceFromHandle(wlr_ext_workspace_handle_v1* handle) const;
    WorkspaceGroup* workspaceGroupFromHandle(wlr_ext_workspace_group_handle_v1* handle) const;
    void handleWorkspaceCommit(void* data);

    // Windows of outputs that went away (displaced_windows.cpp) and their
    // return (displaced_restore.cpp).
    void reassignOutputViews(Output* removed, Output* fallback);
    // Where the windows of a workspace of a vanished output wait: a stand-in
    // on `preferred` or another usable output, else an ordinary workspace of
    // `preferred` when every usable output is full; null when there is none.
    Workspace* displacedWorkspaceDestination(const std::shared_ptr<const DisplacedWorkspace>& record, Output* preferred,
                                             Output* excluded);
    // The homes of a stand-in's windows take its current arrangement.
    void refreshDisplacedWorkspace(Workspace& workspace);
    void scheduleDisplacedViewRestore();
    void restoreDisplacedViews();
    // The workspace that was active on an output when it went away.
    struct LastActiveWorkspace {
        std::string outputName;
        std::string workspaceName;
        uint64_t index = 0;
        bool declared = false;
    };
    std::vector<LastActiveWorkspace> lastActiveWorkspaces;

    // LaunchHost
    std::string_view socketName() const override { return socketName_; }
    const char* xwaylandDisplayName() const override;
    LaunchToken createLaunchToken() override;
    void destroyLaunchToken(LaunchToken& token) override;
    void trackLaunchToken(LaunchToken& token, pid_t pid) override;

    // Activation tokens: every token carries the origin of its launch, and
    // the window of a launched program claims it to open there.
    void trackActivationToken(wlr_xdg_activation_token_v1* token, bool compositorIssued, int pid);
    bool claimLaunchOrigin(View& view, wlr_xdg_activation_token_v1* token);
    void assignLaunchOriginFromEnvironment(View& view);
    void completeIpcLaunch(std::string_view token, int pid) override;

    // IpcHost
    wl_event_loop* eventLoop() override { return wl_display_get_event_loop(display); }
    std::optional<nlohmann::json> runCommand(const IpcCommandSpec& command, std::span<const std::string> args) override;
    std::optional<nlohmann::json> eventData(size_t kind) override;
    void executeAction(const Keybind& binding, std::string& error) override;
    bool audioAvailable() override;
    void setAudio(const AudioSpectrum& spectrum) override;

    // XwaylandHost
    wl_display* xwaylandWlDisplay() override { return display; }
    wlr_compositor* xwaylandCompositor() override { return compositor; }
    wlr_output_layout* xwaylandOutputLayout() override { return outputLayout; }
    wlr_seat* xwaylandSeat() override;
    wlr_xcursor_manager* xwaylandXcursorManager() override;
    wlr_scene_tree* unmanagedX11Tree() override { return unmanagedTree; }
    View* adoptXwaylandView(wlr_xwayland_surface* surface) override;
    bool unmanagedKeyboardBlocked() override;
    void giveUnmanagedKeyboard(wlr_surface* surface) override;
    void releaseUnmanagedKeyboard(wlr_surface* surface) override;
    bool x11WindowCaptureProtected(const wlr_xwayland_surface* surface, bool& managed) override;
    bool anyX11WindowCaptureProtected() override;
    // Starts the Xwayland integration (the server itself starts with the
    // first X11 client) and exports DISPLAY; false without it.
    bool startXwayland();

    // A reloaded or replaced configuration: re-applies what it changed (when
    // it was committed) and follows the files it read.
    void handleConfigReload(const ConfigReloadResult& result);
    void applyConfig(const ConfigEffects& effects);

    // Coalesced to one control-channel event per loop iteration.
    void scheduleIpcWindowsEvent();
    void scheduleIpcWorkspacesEvent();
    void scheduleIpcLayersEvent();
    void scheduleIpcOutputsEvent();
    void notifyKeyboardLayoutIpc();
    void notifySubmapChanged();
    // Idle inhibition counts only inhibitors whose surface is on screen.
    void updateIdleInhibit();

    // Shell requests.
    View* adoptView(std::unique_ptr<View> view);
    void removeView(View* view);
    // A window going away: the pointer forgets it.
    void forgetView(View* view);
    void removeLayerSurface(LayerSurface* surface, wlr_output* output);
    // Closes the layer surfaces of an output that goes away.
    void closeLayerSurfacesOn(const Output& output);

    // Session lock. The outputs call the lock hooks as they come, go, change
    // state, commit and present frames.
    void beginSessionLock(wlr_session_lock_v1* lock);
    void activateSessionLock(SessionLock* lock);
    void unlockSession();
    void removeSessionLock(SessionLock* lock);
    void updateLockBlank();
    void setLockBlankEnabled(bool enabled);
    void raiseLockTree();
    void lockOutputAdded(Output& output);
    void lockOutputRemoved(Output& output);
    void lockOutputsChanged();
    void lockOutputCommitted(Output& output, uint32_t sequence);
    void lockOutputPresented(Output& output, uint32_t sequence, bool presented);
    void lockOutputStateChanged(Output& output);
    LockSurface* lockSurfaceFor(wlr_surface* surface) const;
    // While locked, before input goes out: ends seat grabs (a popup grab
    // made with an old serial) and drops focus that is not a lock surface.
    void confineInputToLock();

    // Which globals a client may see; sandboxed clients see a fixed set and
    // what the security-context rules grant them.
    static bool filterGlobal(const wl_client* client, const wl_global* global, void* data);
    // The protocol logger: requests the server looks at before wlroots
    // dispatches them.
    static void onProtocolMessage(void* data, wl_protocol_logger_type type, const wl_protocol_logger_message* message);
    wl_protocol_logger* protocolLogger = nullptr;
    const wlr_security_context_v1_state* clientSecurityContext(const wl_client* client) const;

    // Input devices.
    void addKeyboard(wlr_input_device* device);
    void addPointer(wlr_input_device* device);
    void removeKeyboard(Keyboard* keyboard);
    // Touch screens, tablets and pads (server_touch_devices.cpp,
    // server_tablet_devices.cpp).
    void addTouch(wlr_input_device* device);
    void addTablet(wlr_input_device* device);
    void addTabletPad(wlr_input_device* device);
    void pairTabletPads();
    void remapTouches();
    void remapTablets();
    wlr_tablet_v2_tablet* tabletV2FromWlr(wlr_tablet* tablet) const;
    void updateSeatCapabilities();
    // False for the devices of virtual-pointer clients and of the emulated
    // input server: only real devices reach input capture.
    bool physicalInputDevice(const wlr_input_device* device) const;
    void notifyIdleActivity();
    void notifyInputActivity();

    // Keyboards and layouts.
    void keyboardLayoutChanged(Keyboard* keyboard);
    void syncKeyboardLayout(Keyboard* keyboard);
    bool cycleKeyboardLayout();
    bool setKeyboardLayout(std::string_view name);
    std::optional<KeyboardLayoutState> keyboardLayoutState() const;
    void notifyKeyboardEnter(wlr_surface* surface, KeyboardGrab grab);
    void notifyKeyboardClearFocus();
    bool keyboardKeyConsumed(wlr_keyboard* keyboard, uint32_t keycode) const;
    void forgetConsumedKeycodes();
    void rememberKeyboardInputSource(Keyboard& keyboard);
    // Applies the keyboard configuration (keymaps, repeat, device switches)
    // to every keyboard and brings the shared layout and LEDs along.
    void applyKeyboardConfig();
    // Keyboards, the seat and the cursor take the input configuration anew.
    void applyInputConfig();
    // The libinput settings of [input] written to every device again.
    void applyInputDeviceSettings();
    bool refreshSystemKeymap();
    wlr_surface* seatFocusedSurface() const;
    // Lock modifiers shared by all keyboards and their LEDs.
    bool syncingKeyboardLocks() const;
    void refreshKeyboardLeds();

    // Modifier taps: armed by a key press, handed out by its release.
    void armModifierTap(const void* keyboard, unsigned keycode, std::span<const uint32_t> keysyms, unsigned modifiers);
    std::optional<Keybind> releaseModifierTap(const void* keyboard, unsigned keycode);

    // Keyboard-shortcut inhibition: client inhibitors, window rules and the
    // set of surfaces inhibited by hand.
    bool clientShortcutsInhibitAllowed(wlr_surface* surface) const;
    bool keyboardShortcutsInhibited() const;
    void refreshKeyboardShortcutsInhibitors();
    bool toggleKeyboardShortcutsInhibit();

    // Switch devices and the lid.
    void addSwitch(wlr_input_device* device);
    void scheduleLidStateReconcile();
    void reconcileLidState();

    // Bindings and actions.
    const Keybind* matchKeybind(uint32_t keysym, uint32_t rawKeysym, uint32_t modifiers) const;
    std::optional<Keybind> handleKeybind(uint32_t keysym, uint32_t rawKeysym, uint32_t modifiers);
    std::optional<Keybind> handleMouseBind(uint32_t button, uint32_t modifiers, bool* ran);
    bool handleWheelBind(WheelDirection direction, uint32_t modifiers);
    bool executeAction(const Keybind& binding, std::string* error, bool* cooldownRefused);
    // The rules on a window being alone or the only one on its workspace
    // follow what an action left on every workspace it marked for arranging.
    void refreshPendingAloneRules();
    bool cooldownAllows(const Keybind& binding) { return dispatcher.cooldownAllows(binding); }
    void pushSubmap(const std::string& name) { dispatcher.pushSubmap(name); }
    void popSubmap() { dispatcher.popSubmap(); }
    bool enterSubmap(const std::string& name) { return dispatcher.enterSubmap(name); }
    const std::vector<std::string>& submapStack() const { return dispatcher.submaps().names(); }
    uint32_t keyboardModifiers(bool whileCaptured) const;
    bool handleVtSwitch(uint32_t keysym, uint32_t modifiers);

    // ActionHost
    void actionStarting(KeybindAction action) override;
    bool handlesAction(KeybindAction action) const override;
    bool runAction(const Keybind& binding, std::string* error) override;
    void actionFinished() override { refreshPendingAloneRules(); }
    void submapChanged() override { notifySubmapChanged(); }
    void cancelModifierTap() override { modifierTap.cancel(); }

    // InputMethodHost
    wl_display* inputMethodDisplay() override { return display; }
    wlr_seat* inputMethodSeat() override;
    wlr_scene_tree* inputMethodPopupTree() override { return inputPopupTree; }
    std::optional<wlr_box> inputMethodSurfaceOrigin(wlr_surface* root) override;
    std::optional<wlr_box> inputMethodOutputBox(int x, int y) override;
    void inputMethodChanged() override { refreshKeyboardLeds(); }
    bool inputMethodKeyboardCaptured() override { return keyboardCaptured(); }

    // The screencast target (screen_cast.cpp). Operations taking an error
    // text write the reason of a failure into it when it is given.
    void setScreenCastActive(bool active) override;
    bool requestScreenCastCommand(ScreenCastCommandKind kind, std::string name, std::string* error);
    bool setScreenCastOutput(Output& output, std::string* error);
    bool setScreenCastWindow(View& view, std::string* error);
    bool followScreenCastWindow(std::string* error);
    bool followScreenCastOutput(std::string* error);
    void clearScreenCastTarget();
    void stopFollowingScreenCast();
    // The user accepted the screencast question.
    void confirmScreenCastDynamic();
    // Refuses whatever the prompt asks and hides it.
    void dismissConfirmation();

    // Consent for emulated input: decided at once from an earlier answer,
    // else asked through the prompt.
    void requestInputEmulation(uint64_t id, std::string_view app);
    void confirmInputEmulation();
    void cancelInputEmulation(uint64_t id);
    // The part of a dismissal that refuses the pending consent questions.
    void refusePendingConsent();
    // Creates the input emulation server with the Xwayland integration.
    void startInputEmulation();
    uint64_t pendingEmulationClient = 0;
    std::string pendingEmulationApp;
    std::set<std::string, std::less<>> grantedEmulationApps;
    std::set<std::string, std::less<>> deniedEmulationApps;
    std::unique_ptr<EisInput> eisInput;
    std::unique_ptr<InputCapture> inputCapture;

    // EisHost
    wl_event_loop* eisEventLoop() override { return wl_display_get_event_loop(display); }
    bool eisSessionLocked() const override { return locked; }
    bool eisPromptShown() const override { return quitConfirmShown(); }
    void eisAddKeyboard(wlr_input_device* device) override;
    void eisAddPointer(wlr_input_device* device) override { addPointer(device); }
    wlr_keyboard* eisSourceKeyboard() override;
    xkb_keymap* eisConfiguredKeymap() override;
    wlr_output_layout* eisOutputLayout() override { return outputLayout; }
    wlr_cursor* eisCursor() override;
    const XwaylandOutputs* eisXwaylandOutputs() const override;

    // Consent for input capture and the compositor's side of a capture.
    void startInputCapture();
    void requestInputCapture(uint64_t id, std::string_view app, uint32_t mode);
    void confirmInputCapture(bool remember);
    void cancelInputCapture(uint64_t id);
    void inputCaptureStateChanged(bool active);
    // Ends every capture and refuses a pending capture question: the
    // session locks or goes to the background.
    void suspendInputCapture();
    // A pointer device's input offered to input capture first; true when
    // it took it (or, from a virtual device, dropped it).
    bool pointerCaptured() const;
    // A running capture holds the keyboard: its keys and modifiers are the
    // capture's, not the compositor's or the clients'.
    bool keyboardCaptured() const;
    bool offerPointerMotion(wlr_input_device* device, double dx, double dy);
    bool offerPointerAbsolute(wlr_input_device* device, double lx, double ly);
    bool offerPointerButton(wlr_input_device* device, uint32_t button, bool pressed);
    bool offerPointerAxis(wlr_input_device* device, uint32_t orientation, double delta, int32_t discrete);
    bool offerPointerFrame();
    uint64_t pendingCaptureSession = 0;
    uint32_t captureCapabilities = 0;

    // InputCaptureHost
    wl_display* captureDisplay() override { return display; }
    bool capturePossible() const override;
    std::vector<InputCaptureZone> captureOutputs() const override;
    void captureWarp(double x, double y) override;
    bool captureKeyConsumed(wlr_keyboard* keyboard, uint32_t key) const override;
    bool screenCastQuestionShown() const;
    ScreenCastTarget screenCastTarget;
    std::optional<ScreenCastTarget> pendingScreenCastTarget;
    bool screenCastActive = false;
    bool screenCastConfirmed = false;

    // Image-copy capture sessions and single-window capture sources
    // (image_capture.cpp).
    struct ImageCopySession {
        Server* server = nullptr;
        wlr_ext_image_copy_capture_session_v1* session = nullptr;
        // Null when the source is not an output (a window).
        wlr_output* output = nullptr;
        wl_listener destroy{};
    };
    std::vector<std::unique_ptr<ImageCopySession>> imageCopySessions;
    bool viewCaptured(const View& view) const;
    // A client that copies this output also captures the pointer's cursor
    // on it, on the seat.
    bool hasCopyCaptureFor(const wlr_output* output) const;

    // Windows that are not on screen (background_render.cpp): whether one
    // must keep rendering (its rule, a live overview card or a capture), the
    // interval of their frame callbacks, and one sync per loop turn of what
    // each window's client is told about being suspended.
    bool viewRenderedOffscreen(const View& view) const;
    void armBackgroundRenderTimer();
    void scheduleSuspensionSync();
    void refreshCaptureRuleEffects(wlr_ext_image_capture_source_v1* source);
    void refreshScreenCastEffect(wlr_output* output);

    // Effect slots (server_effects.cpp): hold counts of a pool over the slots
    // of its kind, the runtime selectors, the windows in reconciliation
    // order, resolving one slot, the effect actions, an output's screen slot
    // and the pass over every slot after a reload.
    std::vector<uint64_t> effectHoldCounts(const EffectPool& pool, const EffectSlot* exclude) const;
    std::vector<View*> sortedEffectViews() const;
    void resolveEffectSlot(EffectSlot& slot, EffectKind kind, bool enabled);
    EffectActionResult applyEffectAction(EffectSlot& slot, EffectKind kind, EffectSlotAction action,
                                         std::string_view name);
    void resolveOutputEffect(Output& output);
    void reconcileEffectSelections();

    // EffectHost
    std::vector<OutputEffects*> effectOutputs() override;
    const EffectSlot& cursorEffectSlot() const override { return *cursorEffect; }
    std::vector<std::string> runtimeEffectSelectors() const override;
    uint64_t animationClockMsec() const override;
    void setEffectLightLayer(bool on) override;
    wlr_output* effectOutputAt(double x, double y) const override;
    std::optional<EffectPointer> effectPointer() const override;
    wl_event_loop* effectEventLoop() override { return wl_display_get_event_loop(display); }
    wlr_renderer* effectRenderer() const override { return renderer; }
    bool effectsLocked() const override { return locked; }
    bool effectFramesAllowed() const override;
    bool outputCaptured(const wlr_output* output) const override;

    // Effects: the compiled programs and their users, the pool policy state
    // and the cursor's slot. Made first and gone last.
    std::unique_ptr<EffectRegistry> effectRegistry;
    std::unique_ptr<EffectSelection> effectSelection;
    std::unique_ptr<EffectSlot> cursorEffect;
    wlr_scene_tree* lightLayer = nullptr;

    // Core objects.
    wl_display* display = nullptr;
    std::unique_ptr<BackendManager> backendManager;
    wlr_backend* backend = nullptr;
    wlr_session* session = nullptr;
    wlr_renderer* renderer = nullptr;
    wlr_allocator* allocator = nullptr;
    wlr_compositor* compositor = nullptr;
    wlr_output_layout* outputLayout = nullptr;
    wlr_scene* scene = nullptr;
    wlr_linux_dmabuf_v1* linuxDmabuf = nullptr;
    wlr_content_type_manager_v1* contentTypeManager = nullptr;
    wlr_security_context_manager_v1* securityContextManager = nullptr;

    // Protocol managers kept for later use; the display frees them.
    wlr_scene_output_layout* sceneLayout = nullptr;
    wlr_xdg_shell* xdgShell = nullptr;
    wlr_xdg_wm_dialog_v1* xdgDialogManager = nullptr;
    wlr_xdg_toplevel_tag_manager_v1* toplevelTagManager = nullptr;
    wlr_xdg_decoration_manager_v1* xdgDecorationManager = nullptr;
    wlr_server_decoration_manager* serverDecorationManager = nullptr;
    wlr_layer_shell_v1* layerShell = nullptr;
    wlr_foreign_toplevel_manager_v1* foreignToplevelManager = nullptr;
    wlr_ext_foreign_toplevel_list_v1* foreignToplevelList = nullptr;
    wlr_ext_foreign_toplevel_image_capture_source_manager_v1* toplevelCaptureSourceManager = nullptr;
    wlr_tearing_control_manager_v1* tearingControlManager = nullptr;
    wlr_ext_workspace_manager_v1* workspaceManager = nullptr;
    wlr_session_lock_manager_v1* sessionLockManager = nullptr;
    wlr_pointer_constraints_v1* pointerConstraints = nullptr;
    wlr_relative_pointer_manager_v1* relativePointerManager = nullptr;
    wlr_pointer_gestures_v1* pointerGestures = nullptr;
    wlr_virtual_keyboard_manager_v1* virtualKeyboardManager = nullptr;
    wlr_virtual_pointer_manager_v1* virtualPointerManager = nullptr;
    wlr_tablet_manager_v2* tabletManager = nullptr;
    wlr_idle_inhibit_manager_v1* idleInhibitManager = nullptr;
    wlr_keyboard_shortcuts_inhibit_manager_v1* shortcutsInhibitManager = nullptr;
    wlr_idle_notifier_v1* idleNotifier = nullptr;
    wlr_xdg_activation_v1* xdgActivation = nullptr;
    wlr_gamma_control_manager_v1* gammaControlManager = nullptr;
    wlr_output_manager_v1* outputManager = nullptr;
    // Its frame list tells the outputs whose next frame a client reads.
    wlr_export_dmabuf_manager_v1* exportDmabufManager = nullptr;

    // The scene stack, bottom to top; the scene owns every node.
    wlr_scene_rect* backdropRect = nullptr;
    wlr_scene_tree* backgroundLayerTree = nullptr;
    wlr_scene_tree* overviewBackdropTree = nullptr;
    wlr_scene_tree* bottomLayerTree = nullptr;
    wlr_scene_tree* workspaceTree = nullptr;
    wlr_scene_tree* scratchpadTree = nullptr;
    wlr_scene_tree* overviewTree = nullptr;
    wlr_scene_tree* dragPresentationTree = nullptr;
    wlr_scene_tree* dragIconTree = nullptr;
    wlr_scene_tree* topLayerTree = nullptr;
    wlr_scene_tree* fullscreenTree = nullptr;
    wlr_scene_tree* pinnedTree = nullptr;
    wlr_scene_tree* unmanagedTree = nullptr;
    wlr_scene_tree* overlayLayerTree = nullptr;
    wlr_scene_tree* inputPopupTree = nullptr;
    wlr_scene_tree* cheatsheetTree = nullptr;
    wlr_scene_tree* bannerTree = nullptr;
    wlr_scene_tree* quitConfirmTree = nullptr;
    std::unique_ptr<Cheatsheet> cheatsheet;
    // Made after the input objects, gone before the windows.
    std::unique_ptr<Overview> overview;
    std::unique_ptr<ConfigBanner> configBanner;
    std::unique_ptr<QuitConfirm> quitConfirm;
    wlr_scene_tree* lockTree = nullptr;
    wlr_scene_rect* lockBlankRect = nullptr;

    // The current screen locker's request; the locked state outlives it.
    std::unique_ptr<SessionLock> sessionLock;
    std::string lockFocusOutputName;

    // Layer-shell surfaces in creation order.
    std::vector<std::unique_ptr<LayerSurface>> layerSurfaces;

    // State flags.
    bool locked = false;
    bool nested = false;
    bool stopping = false;
    bool explicitSync = false;
    bool sessionExitRequested = false;
    int shutdownPipeFd = -1;
    wl_event_source* shutdownPipeSource = nullptr;
    std::chrono::steady_clock::time_point startedAt{};
    // Raised while an output's frame handler runs.
    int frameDepth = 0;

    // Process and launch state.
    ApplicationScopeSettings scopes;

    // Subsystem objects.
    std::unique_ptr<ConfigWatcher> configWatcher;
    std::unique_ptr<Ipc> ipc;
    std::unique_ptr<ViewRegistry> views;
    std::unique_ptr<FocusManager> focusManager;
    // The named scratchpads (scratchpad/scratchpad_host.cpp).
    std::unique_ptr<ScratchpadHost> scratchpadHost;
    std::unique_ptr<ScratchpadManager> scratchpads;
    void createScratchpads();
    void destroyScratchpads();
    std::unique_ptr<Cursor> cursor;
    // Where a dragged window will land; made on first use.
    HintRect& insertHint();
    void hideInsertHint();
    std::unique_ptr<HintRect> insertHint_;
    std::unique_ptr<Gestures> gestures;
    std::unique_ptr<Seat> seat;
    std::unique_ptr<InputMethodRelay> inputMethodRelay;
    std::unique_ptr<KeyboardLeds> keyboardLeds;
    // Null while X11 clients are not served.
    std::unique_ptr<Xwayland> xwayland;
    KeybindDispatcher dispatcher{*this};

    // Input devices, in the order they arrived.
    struct PointerDevice;
    struct VirtualPointerDevice;
    struct PendingVirtualKeyboard;
    struct IdleInhibitorWatch;
    struct SwitchDevice;
    struct TouchDevice;
    struct TabletDevice;
    struct TabletPadDevice;
    struct ShortcutsInhibitorRecord;
    std::vector<std::unique_ptr<Keyboard>> keyboards;
    std::vector<std::unique_ptr<PointerDevice>> pointers;
    std::vector<std::unique_ptr<VirtualPointerDevice>> virtualPointers;
    std::vector<std::unique_ptr<SwitchDevice>> switches;
    std::vector<std::unique_ptr<TouchDevice>> touchDevices;
    std::vector<std::unique_ptr<TabletDevice>> tablets;
    std::vector<std::unique_ptr<TabletPadDevice>> tabletPads;
    Keyboard* layoutSource = nullptr;
    Keyboard* lastKeyboardSource = nullptr;
    SurfaceLayoutMemory layoutMemory;
    ModifierTapState modifierTap;
    std::vector<std::unique_ptr<ShortcutsInhibitorRecord>> shortcutsInhibitors;
    ManualShortcutsInhibit manualShortcutsInhibit;
    LidStateCoordinator lidStates;
    wl_event_source* lidReconcileIdle = nullptr;
    XkbNames systemXkbNames;
    bool idleInhibited = false;

    // Event sources.
    wl_event_source* sigintSource = nullptr;
    wl_event_source* sigtermSource = nullptr;
    // Frame callbacks of hidden windows and the pending suspension sync.
    wl_event_source* backgroundFrameTimer = nullptr;
    wl_event_source* backgroundRenderTimer = nullptr;
    wl_event_source* suspensionSyncIdle = nullptr;
    void startBackgroundTimers();
    void stopBackgroundTimers();
    bool rendersHiddenView(const View& view) const;
    static int onBackgroundFrameTimer(void* data);
    static int onBackgroundRenderTimer(void* data);
    static void onSuspensionSyncIdle(void* data);
    // Ends the start-up period of the window rules.
    wl_event_source* startupRuleTimer = nullptr;
    void armStartupRuleTimer();
    static int onStartupRulePeriodEnd(void* data);

    AnimatableRegistry animatables;

    // Outputs, in the order the backend announced them.
    std::vector<std::unique_ptr<Output>> outputs;
    std::string pendingOutputName;
    OutputEnableOverrides outputEnableOverrides;
    bool outputConfigApplying = false;

private:
    void construct();
    // The steps of construction, in their order (server.cpp).
    void createDisplay();
    void createBackendAndRenderer();
    void createBufferSharingGlobals();
    void createAllocatorOnAllowedDevices();
    void prepareEffects();
    void createCompositor();
    void createClientDataGlobals();
    void createSurfaceGlobals();
    void createSceneGraph();
    void connectOutputSignals();
    void logModKey() const;
    void teardown();
    void createSceneStack();
    void createProtocolGlobals();
    void createInputObjects();
    void destroyInputDevices();
    void connectShellListeners();
    void publishOutputsEvent();
    static void onIpcWindowsIdle(void* data);
    static void onIpcWorkspacesIdle(void* data);
    static void onDisplacedRestoreIdle(void* data);
    static void onNewXdgToplevel(wl_listener* listener, void* data);
    static void onNewXdgPopup(wl_listener* listener, void* data);
    static void onNewXdgDialog(wl_listener* listener, void* data);
    static void onSetXdgToplevelTag(wl_listener* listener, void* data);
    static void onNewXdgDecoration(wl_listener* listener, void* data);
    static void onNewLegacyDecoration(wl_listener* listener, void* data);
    static void onNewPointerConstraint(wl_listener* listener, void* data);
    static void onNewLayerSurface(wl_listener* listener, void* data);
    static void onLayerKeyboardFocusChange(wl_listener* listener, void* data);
    static void onNewSessionLock(wl_listener* listener, void* data);
    static void onClientCreated(wl_listener* listener, void* data);
    void connectSessionLock();
    void connectActivation();
    static void onNewActivationToken(wl_listener* listener, void* data);
    static void onActivationTokenDestroy(wl_listener* listener, void* data);
    static void onRequestActivate(wl_listener* listener, void* data);
    static void onWorkspaceCommit(wl_listener* listener, void* data);
    void handleRequestActivate(const wlr_xdg_activation_v1_request_activate_event& event);
    void connectShortcutsInhibitors();
    std::string activeLayoutName() const;
    void followWindowLayout(wlr_surface* previous, wlr_surface* surface);
    void installGlobalFilter();
    static void onNewInput(wl_listener* listener, void* data);
    static void onNewVirtualKeyboard(wl_listener* listener, void* data);
    static void onNewVirtualPointer(wl_listener* listener, void* data);
    static void onPadKeyboardFocusChange(wl_listener* listener, void* data);
    static void onNewIdleInhibitor(wl_listener* listener, void* data);
    static void onNewShortcutsInhibitor(wl_listener* listener, void* data);
    static void onShortcutsInhibitorDestroy(wl_listener* listener, void* data);
    void handleNewShortcutsInhibitor(wlr_keyboard_shortcuts_inhibitor_v1* inhibitor);
    static void onSwitchToggle(wl_listener* listener, void* data);
    static void onSwitchDestroy(wl_listener* listener, void* data);
    static void onLidStateReconcileIdle(void* data);
    void handleNewInput(wlr_input_device* device);
    void handleNewVirtualKeyboard(void* data);
    void handleNewVirtualPointer(void* data);
    static int onTerminateSignal(int signal, void* data);
    static void onIpcLayersIdle(void* data);
    static void onIpcOutputsIdle(void* data);
    // Arms `source` for one call of `callback` on the next idle turn, unless it is armed.
    void scheduleIpcIdle(wl_event_source*& source, wl_event_loop_idle_func_t callback, std::string_view what);
    static int onShutdownPipe(int fd, uint32_t mask, void* data);
    static void onNewOutput(wl_listener* listener, void* data);
    static void onOutputLayoutChange(wl_listener* listener, void* data);
    static void onSetGamma(wl_listener* listener, void* data);
    static void onOutputManagerApply(wl_listener* listener, void* data);
    static void onRendererLost(wl_listener* listener, void* data);
    static void onRendererRecoveryIdle(void* data);
    void watchRendererLoss();
    void handleRendererLost();
    static void onOutputManagerTest(wl_listener* listener, void* data);
    void handleOutputLayoutChange();
    void handleSetGamma(void* event);
    void applyScreenCastTarget(ScreenCastCommandKind kind, std::string name);
    void watchImageCapture(wlr_ext_image_copy_capture_manager_v1* copyManager);
    void forgetImageCapture();
    static void onNewImageCopySession(wl_listener* listener, void* data);
    static void onImageCopySessionDestroy(wl_listener* listener, void* data);
    static void onToplevelCaptureRequest(wl_listener* listener, void* data);
    wlr_ext_image_capture_source_v1*
    toplevelCaptureSource(const wlr_ext_foreign_toplevel_image_capture_source_manager_v1_request* request);

    std::string socketName_;
    Dirty dirty_ = DirtyNone;
    wl_event_source* ipcWindowsIdle_ = nullptr;
    wl_event_source* displacedRestoreIdle_ = nullptr;
    wl_event_source* ipcWorkspacesIdle_ = nullptr;
    wl_event_source* ipcLayersIdle_ = nullptr;
    wl_event_source* ipcOutputsIdle_ = nullptr;

    wl_listener newOutputListener_{};
    wl_listener workspaceCommitListener_{};
    wl_listener outputLayoutChangeListener_{};
    wl_listener setGammaListener_{};
    wl_listener outputManagerApplyListener_{};
    wl_listener rendererLostListener_{};
    wl_listener outputManagerTestListener_{};
    wl_listener newXdgToplevelListener_{};
    wl_listener newXdgPopupListener_{};
    wl_listener newXdgDialogListener_{};
    wl_listener setXdgToplevelTagListener_{};
    wl_listener newXdgDecorationListener_{};
    wl_listener newLegacyDecorationListener_{};
    wl_listener newPointerConstraintListener_{};
    wl_listener newLayerSurfaceListener_{};
    wl_listener layerKeyboardFocusListener_{};
    wl_listener newSessionLockListener_{};
    wl_listener clientCreatedListener_{};
    wl_listener newInputListener_{};
    wl_listener newVirtualKeyboardListener_{};
    wl_listener newVirtualPointerListener_{};
    wl_listener padFocusListener_{};
    wl_listener newIdleInhibitorListener_{};
    wl_listener newActivationTokenListener_{};
    wl_listener requestActivateListener_{};
    wl_listener newShortcutsInhibitorListener_{};
    wl_listener newImageCopySessionListener_{};
    wl_listener toplevelCaptureRequestListener_{};
};

} // namespace halvoren
