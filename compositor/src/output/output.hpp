#pragma once
// One desktop display: its wlroots output, the scene output that draws it,
// its per-output scene trees, its frame loop and its configured state.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <wayland-server-core.h>

extern "C" {
#include <wlr/util/box.h>
}

#include "app/listener.hpp"
#include "config/config_enums.hpp"
#include "config/value_parsers.hpp"
#include "output/cursor_plane.hpp"
#include "output/direct_scanout.hpp"
#include "output/dirty.hpp"
#include "output/format_ladder.hpp"
#include "output/hdr_metadata.hpp"
#include "output/output_identity.hpp"

struct wlr_gamma_control_v1;
struct wlr_buffer;
struct wlr_drm_format_set;
struct wlr_surface;
struct wlr_output;
struct wlr_output_event_commit;
struct wlr_output_layout_output;
struct wlr_output_mode;
struct wlr_output_state;
struct wlr_scene_optimized_blur;
struct wlr_scene_output;
struct wlr_scene_rect;
struct wlr_scene_tree;

struct wlr_scene_output_state_options;

namespace halvoren {

class OutputEffects;
class Server;
class View;
class WorkspaceGroup;
struct GammaTransitionOps;
struct OutputRule;

// Whether an output without a rule may switch on by itself.
bool outputCanAutoEnable(wlr_output* output);
// The listed mode closest to `want`, or null when none has its size.
wlr_output_mode* selectOutputMode(wlr_output* output, const OutputMode& want);
// The preferred mode, unless it is `current` or there is none.
wlr_output_mode* preferredFallbackMode(wlr_output* output, const wlr_output_mode* current);
bool liveModeMatches(const wlr_output& output, const wlr_output_mode* mode);
bool outputEnableNeedsStaging(const wlr_output& output, bool enable);
bool colorChangeNeedsModeset(const wlr_output& output, uint32_t format, bool hdr);
// The client asked for asynchronous presentation on the window's root surface.
bool clientTearingHintAsync(const Server& server, const View* view);
// The tearing key of the window rules matching the window; empty without one.
std::optional<bool> tearingRuleOverride(View& view);

class Output {
public:
    Output(Server& server, wlr_output* output);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // False when construction could not finish; such an output is never used.
    bool valid() const { return valid_; }

    void markDirty(Dirty bits);
    void flushDirty();
    void scheduleFullFrame();
    void armFrameRetry();

    OutputIdentity identity() const;

    // A shown fullscreen window of this output: shown where it is placed
    // (View::shownWherePlaced), on this output, and fullscreen as far as
    // placing it goes (View::inFullscreen: told to the client or still
    // drawn by it). The question variable refresh, HDR and the hot corners
    // ask; tearing asks more of the window (output_tearing.cpp).
    bool showsFullscreenWindow(const View* view) const;
    // Whether a window of the active workspace other than `except` is such
    // a window.
    bool hasFullscreenView(const View* except) const;
    // The fullscreen tree's place: above the top layer only while a
    // fullscreen window of the active workspace covers the output, as the
    // scene draws it (fullscreenCoversOutput).
    void updateFullscreenStack();
    bool fullscreenCoversOutput() const;
    static void notifySurfaceScaleIter(wlr_surface* surface, int, int, void* output);

    // Geometry and layer-shell placement.
    wlr_box layoutBox() const;
    wlr_box usableArea() const;
    void arrangeLayers();
    wlr_scene_tree* layerTree(unsigned layer) const;
    wlr_scene_tree* layerPopupTree(unsigned layer) const;
    void markBlurBackgroundDirty();

    // Configured state.
    bool applyConfiguredState(bool full);
    wlr_scene_rect* createConfiguredFrameMask(const wlr_output_state& state) const;
    int configuredBitDepth() const;
    bool bitDepthActive() const;
    void setBitDepthFallbackReason(std::string_view reason);

    // Enablement, power and modes.
    bool configuredEnabled() const;
    bool configuredDirectScanoutEnabled() const;
    bool configuredTearingAllowed() const;
    bool configuredCyclicWorkspaces() const;
    wlr_output_layout_output* addToLayout();
    bool applyOutputState();
    bool setPowered(bool on);
    void adoptOutputManagerEnabled(bool enable);
    void applyOutputManagerLayout(int x, int y);
    void handleExternalConfigChange();
    void applyMode(int width, int height, int refresh);
    void onGammaChanged(wlr_gamma_control_v1* control);

    // The SDR reference white in cd/m2: the live override the SDR-white
    // action sets, else the output rule's level.
    float sdrWhite() const;
    void setRuntimeSdrWhite(float nits);
    // Gives the scene the SDR white level while HDR is active (0 otherwise).
    void updateSceneSdrWhite();
    // Gives the scene the HDR white point of the output's gamma ramp.
    void updateSceneHdrWhitePoint(wlr_gamma_control_v1* control);

    // HDR (output_hdr.cpp): the rule's mode, whether HDR is wanted now and
    // whether the output shows it; the reason it is wanted but not shown.
    HdrMode hdrMode() const;
    bool hdrActive() const;
    bool hdrRequested() const;
    bool autoHdrEligible(const View* view) const;
    bool automaticHdrAvailable() const;
    SdrTransfer configuredSdrTransfer() const;
    void updateHdr();
    // The windows HDR follows in the automatic and fullscreen modes, found again.
    void refreshHdrCandidates();
    void forgetHdrView(const View* view);
    void setHdrFallbackReason(std::string_view reason);
    // Stages the HDR image description; false with the reason when HDR cannot be had.
    bool stageHdrDescription(wlr_output_state& state, std::string_view& reason) const;
    // Why the display or the renderer cannot do HDR at all; empty when they can.
    std::string_view hdrUnsupportedReason() const;
    // Whether HDR could be switched on now; unless `skipProbe`, a test commit decides.
    void updateHdrAvailability(bool skipProbe);
    // The window holding the keyboard focus, when it is mapped and on this output.
    View* focusedWindow() const;

    // Variable refresh (output_vrr.cpp): the wish of the focused window's
    // rule, else of the output rule, and bringing adaptive sync in line.
    bool configuredVrrEnabled() const;
    void updateVrr();

    // Tearing: the output's fullscreen window that may tear, and what the
    // control channel reports about it.
    View* tearingCandidate() const;
    bool clientTearingHintAsync(const View* view) const;
    bool tearingEligible(View* view) const;
    bool tearingRequested() const;
    std::optional<bool> lastPresentationVsync() const;
    void resetTearingState();
    // Attach-render locks held by others than this output's animations.
    int externalRenderLocks() const;
    // Screen capture (output_capture.cpp): whether frames must carry a
    // capture frame without in-place effects or without protected windows.
    bool effectCapturePending(int locks) const;
    bool captureExclusionPending(int locks) const;
    // The capture options of a frame built for `state` (HDR as the state
    // leaves it).
    void fillCaptureOptions(wlr_scene_output_state_options& options, const wlr_output_state& state);
    // Whether a client waits for this output's next frame to read its buffer.
    bool frameExportPending() const;
    void releaseCaptureWhenDone();
    // One more frame drops the capture frame a finished capture left.
    void scheduleEffectCaptureRelease();
    bool capturePending = false;

    // The cursor: software cursors forced by `hardware_cursor = false`, and
    // the damage a changed hardware cursor plane needs while a client
    // captures this output with its cursor.
    void applyCursorConfig();
    bool needsCursorCapturePacing() const;
    bool paceCursorPlaneTransition();

    // Direct scan-out of committed frames.
    DirectScanoutState builtDirectScanout() const;
    void recordDirectScanout(const DirectScanoutState& state, uint32_t commitSeq);
    void applyDirectScanoutConfig();

    // Frames whose scene could not be built, in a row. Past a few the output
    // draws without the effects that fail (logged once) until the next
    // reload or effect change calls retryDroppedEffects().
    uint32_t failedFrames = 0;
    bool effectsDropped = false;
    uint32_t droppedEffectsLogged = 0;
    void retryDroppedEffects();

    // Records the direct scan-out state of the one commit it spans.
    struct SceneCommit {
        SceneCommit(Output& output, const wlr_output_state& state);
        SceneCommit(const SceneCommit&) = delete;
        SceneCommit& operator=(const SceneCommit&) = delete;
        void handleCommit(const wlr_output_event_commit& event);

        Output& output;
        wlr_buffer* buffer = nullptr;
        DirectScanoutState built;
        Listener commitListener;
    };

    Dirty dirty = DirtyNone;
    Server& server;
    wlr_output* wlrOutput = nullptr;
    float initialScale = 1.0f;
    wlr_scene_output* sceneOutput = nullptr;
    std::array<wlr_scene_tree*, 4> layerTrees{};
    std::array<wlr_scene_tree*, 4> layerPopupTrees{};
    wlr_scene_tree* workspaceTree = nullptr;
    wlr_scene_tree* fullscreenTree = nullptr;
    wlr_scene_tree* pinnedTree = nullptr;
    // Made last in construction, destroyed first.
    std::unique_ptr<WorkspaceGroup> workspaceGroup;
    // The screen-effect slot, the screen and cursor effects and effect frames.
    std::unique_ptr<OutputEffects> effects;
    wlr_scene_optimized_blur* optimizedBlur = nullptr;
    wlr_box usableBox{};
    wlr_box lastUsableArea{};
    int32_t layoutPosition[2]{};
    bool committing = false;
    bool inFrame = false;
    bool modePending = false;
    bool gammaPending = false;
    bool softwareCursorsLocked = false;
    bool renderLocked = false;
    bool fullscreenCovers = false;
    CursorPlaneState cursorPlane;
    bool enabled = true;
    bool poweredOff = false;
    std::optional<float> runtimeSdrWhite;
    std::optional<HdrStaticMetadata> hdrStaticMetadata;
    bool fullscreenHdrCandidate = false;
    const View* autoHdrCandidate = nullptr;
    bool hdrRequestedApplied = false;
    bool hdrAvailable = false;
    std::string hdrFallbackReason;
    bool modeFallbackLogged = false;
    FormatTier vrrFallbackTier = FormatTier::Hdr;
    bool vrrFallbackLogged = false;
    bool lastCommitAsync = false;
    bool awaitingPresentation = false;
    uint64_t lastPresentationNs = 0;
    uint64_t refreshPeriodNs = 0;
    bool scaleOverridden = false;
    wl_event_source* frameRetryTimer = nullptr;
    wl_event_source* directScanoutTimer = nullptr;
    DirectScanoutTracker directScanout;
    std::string tearingFallbackReason;
    std::string bitDepthFallbackReason;
    bool lastPresented = false;
    bool lastPresentedKnown = false;
    uint32_t lastPresentFlags = 0;
    bool lastPresentFlagsKnown = false;
    uint32_t lastCommitSeq = 0;
    bool asyncRecovering = false;
    struct {
        int32_t width = 0, height = 0, refresh = 0;
    } pendingMode;

private:
    static int onFrameRetryTimer(void* data);
    static int onDirectScanoutTimer(void* data);
    // Whether this frame may flip asynchronously; sets the fallback reason.
    bool decideTearing(bool animating);
    void updateOptimizedBlur(const wlr_box& box);
    void arrangeLayer(wlr_scene_tree* tree, const wlr_box* fullArea, wlr_box* usableArea, bool exclusive);
    void handleFrame();
    // Builds and commits one frame; false when it did not reach the output.
    bool buildAndCommitFrame(bool async);
    void noteFrameBuilt(bool built);
    void handleRequestState(void* event);
    void handlePresent(void* event);
    void handleDestroy();
    void recordCommit(bool async, bool wasRecovering);
    bool sessionAllowsFrames() const;
    // The steps of a configured-state apply (output_state.cpp).
    struct ConfiguredMode;
    struct ConfiguredApply;
    bool applySdrTransferFunction(const OutputRule* r);
    void stageEnabled(wlr_output_state& state, bool powered);
    bool commitThroughFormatLadder(wlr_output_state& state, const ConfiguredApply& apply);
    ConfiguredMode stageModeScaleTransform(wlr_output_state& state, const OutputRule* r);
    ConfiguredMode stageConfiguredMode(wlr_output_state& state, const OutputRule* r);
    GammaTransitionOps gammaTransitionOps(wlr_output_state& state);
    FormatSequenceOps formatSequenceOps(wlr_output_state& state, bool full, wlr_output_mode* keptLiveMode,
                                        const wlr_drm_format_set* primaryFormats);
    FormatCommitResult commitConfiguredFrame(const wlr_output_state& state, bool full);
    bool adoptFormatSequenceResult(const FormatSequenceResult& result, const ConfiguredMode& mode,
                                   const ConfiguredApply& apply);
    void recordHdrOutcome(bool wantHdr, std::string_view reason);
    void logSelectedRenderFormat() const;
    bool commitPlainState(wlr_output_state& state, const ConfiguredApply& apply);
    void logPlainCommit(const OutputRule* r) const;
    // The end of a configured-state apply that committed nothing.
    bool configuredStateFailed();
    const OutputRule* rule() const;

    bool valid_ = false;
    Listener frameListener_;
    Listener requestStateListener_;
    Listener presentListener_;
    Listener destroyListener_;
    Listener backgroundUpdateListener_;
    Listener backgroundPopupUpdateListener_;
};

} // namespace halvoren
