#pragma once
// The small parts of a window's state that belong together: its pinning,
// its memory of fullscreen, the gate on its client's maximize requests, its
// opening, its floating geometry and the region it is snapped into.
//
// The rule for a window's state, and for a new one:
// - Where it lives. A state the window keeps is a field of the part it
//   belongs with here, or of a new part beside them; the part is a private
//   member of View. A flag another area owns and tells the window (whether
//   its workspace is shown or slides, whether its scratchpad fades it out
//   or holds it) is a private member of View with one setter named for what
//   it says (setOnActiveWorkspace, setSlidingWithWorkspace, ...). The public
//   fields of View (tiled, stackingFloat, workspace, minimized, ...) are
//   older homes, read anywhere and written only by View's own operations;
//   the `rules` record keeps what the window rules gave. Neither takes a
//   new state.
// - Who writes it. Only its part, which offers operations named for what
//   happens; View calls them from its own operations, and other areas call
//   those (`enterLayoutColumn`, `setPinned`), never a setter forwarded to
//   the part. Accessors that read it may be public.
// - How it is forgotten. A part forgets what a mapping decided in its
//   `forgetForNextMapping`, and View::resetForNextMapping (view_unmap.cpp)
//   calls that of every part from one list at the end of the unmap: a new
//   part is one more name there. A state the unmap ends with effects of its
//   own (a maximize, a region, a pin, urgency) ends in its step of the
//   unmap through the operation that ends it; forgetting only forgets.
// - How the shown rule learns of it (view.cpp). A state that hides the
//   window joins View::withdrawn (hidden and out of the keyboard's reach,
//   as minimized) or View::keptHidden (hidden where the keyboard may still
//   bring it forward, as behind its tab); one that still shows a leaving
//   window joins the transitions of View::sceneShown. Its setter calls
//   applyShownToScene when it changes (changeShownInput does both for a
//   flag of View), and nothing else has to: the rest of the compositor
//   asks the rule (of the placement root, for an attached window) and
//   never reads the flags behind it.
// - How the notices learn of it. Its setter calls View::announce with the
//   kind of change (view_notices.cpp), once per change: the control
//   socket's windows event and the overview's hook follow from the table
//   there; a new kind goes before StateChange::Count and is a row of it,
//   which the compiler checks. What only tells the client
//   (sendFullscreenState) announces nothing; an operation made of others
//   holds a View::NoticeBatch, which tells each kind its steps announced
//   once.
// - How the control socket shows it. The window's entry of the windows
//   query (windowEntry, server/ipc_window_queries.cpp) is also the data of
//   the windows event; a state it leaves out is announced to nobody.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "config/config_enums.hpp"
#include "view/floating_geometry.hpp"

namespace halvoren {

// Pinned across the workspaces of its output: whether the window was tiled
// before (unpinning tiles it again), and a pin that fullscreen suspended.
class ViewPinning {
public:
    bool pinned() const { return pinned_; }
    bool pinnedFromTiled() const { return pinnedFromTiled_; }
    bool pinnedBeforeFullscreen() const { return pinnedBeforeFullscreen_; }

    // The window is about to be pinned from a tiled place or a floating one.
    void rememberOrigin(bool tiled) { pinnedFromTiled_ = tiled; }
    void pin() { pinned_ = true; }
    // Fullscreen takes the pin and gives it back when it ends.
    void suspendForFullscreen() {
        pinned_ = false;
        pinnedBeforeFullscreen_ = true;
    }
    bool takeSuspendedPin() { return std::exchange(pinnedBeforeFullscreen_, false); }
    void forgetSuspendedPin() { pinnedBeforeFullscreen_ = false; }
    // Ends the pin and everything remembered with it.
    void unpin() { pinned_ = pinnedFromTiled_ = pinnedBeforeFullscreen_ = false; }
    // The next mapping starts without a pin fullscreen set aside and
    // without the tiling to go back to; the unmapping ends a pin itself.
    void forgetForNextMapping() { pinnedFromTiled_ = pinnedBeforeFullscreen_ = false; }

private:
    bool pinned_ = false;
    bool pinnedFromTiled_ = false;
    bool pinnedBeforeFullscreen_ = false;
};

// What the window remembers around fullscreen: the state at the client's
// last commit, whether the compositor (not an X11 client) chose it, an
// unfullscreen request parked while the window was not activated, and what
// to restore when it ends (the maximize to the edges) or when the window
// tiles again (fullscreen itself).
class FullscreenMemory {
public:
    using Clock = std::chrono::steady_clock;

    // Records the fullscreen state of a commit; true when the window left
    // fullscreen since the previous one.
    bool noteCommit(bool fullscreenNow) {
        return std::exchange(fullscreenAtLastCommit_, fullscreenNow) && !fullscreenNow;
    }
    bool fullscreenAtLastCommit() const { return fullscreenAtLastCommit_; }

    bool compositorFullscreen() const { return compositorFullscreen_; }
    void setCompositorFullscreen(bool chosen) { compositorFullscreen_ = chosen; }

    bool deferredUnfullscreen() const { return deferredUnfullscreen_; }
    void deferUnfullscreen(Clock::time_point now) {
        deferredUnfullscreen_ = true;
        deferredUnfullscreenSince_ = now;
    }
    void dropDeferredUnfullscreen() { deferredUnfullscreen_ = false; }
    // How long the parked request has waited; nothing when none is parked.
    std::optional<Clock::duration> takeDeferredUnfullscreen(Clock::time_point now) {
        if (!std::exchange(deferredUnfullscreen_, false)) return std::nullopt;
        return now - deferredUnfullscreenSince_;
    }

    bool restoreEdgesAfterFullscreen() const { return restoreEdgesAfterFullscreen_; }
    void setRestoreEdgesAfterFullscreen(bool restore) { restoreEdgesAfterFullscreen_ = restore; }
    bool takeRestoreEdgesAfterFullscreen() { return std::exchange(restoreEdgesAfterFullscreen_, false); }

    bool refullscreenOnTile() const { return refullscreenOnTile_; }
    void setRefullscreenOnTile(bool refullscreen) { refullscreenOnTile_ = refullscreen; }
    bool takeRefullscreenOnTile() { return std::exchange(refullscreenOnTile_, false); }

    // The next mapping starts with nothing of fullscreen chosen, parked or
    // to restore; the record of the client's commits goes on.
    void forgetForNextMapping() {
        compositorFullscreen_ = deferredUnfullscreen_ = restoreEdgesAfterFullscreen_ = refullscreenOnTile_ = false;
    }

private:
    bool fullscreenAtLastCommit_ = false;
    bool compositorFullscreen_ = false;
    bool deferredUnfullscreen_ = false;
    Clock::time_point deferredUnfullscreenSince_{};
    bool restoreEdgesAfterFullscreen_ = false;
    bool refullscreenOnTile_ = false;
};

// Whether the client's maximize requests count: from the opening on, or
// once the client acknowledged the configure still on its way when the
// opening settled; and a request of the opening still to be answered.
class ClientMaximizeGate {
public:
    bool accepts() const { return acceptClientMaximize_; }
    bool pending() const { return pendingClientMaximize_; }
    // The configure serial the gate waits for.
    std::optional<uint32_t> awaitedAck() const {
        return awaitingMaximizeAck_ ? std::optional<uint32_t>(maximizeAckSerial_) : std::nullopt;
    }

    void begin(bool accept, bool pending) {
        acceptClientMaximize_ = accept;
        pendingClientMaximize_ = pending;
    }
    void open() {
        awaitingMaximizeAck_ = false;
        acceptClientMaximize_ = true;
    }
    void awaitAck(uint32_t serial) {
        maximizeAckSerial_ = serial;
        awaitingMaximizeAck_ = true;
    }
    void setPending(bool pending) { pendingClientMaximize_ = pending; }
    // The next mapping opens the gate afresh.
    void forgetForNextMapping() { acceptClientMaximize_ = pendingClientMaximize_ = awaitingMaximizeAck_ = false; }

private:
    bool acceptClientMaximize_ = false;
    bool pendingClientMaximize_ = false;
    bool awaitingMaximizeAck_ = false;
    uint32_t maximizeAckSerial_ = 0;
};

// The opening of a window: a tiled opening that waits for its layout, a
// parent the client asked for before mapping, the output and the size the
// first configure was for (0: none), and the named scrolling column its
// rules open it in: its order there, whether the column shows as tabs,
// whether the window opened the column rather than joining it and whether
// it has yet to join.
class ViewOpening {
public:
    bool openingWaitsForLayout() const { return waitsForLayout_; }
    void defer() { waitsForLayout_ = true; }
    // True when the opening waited.
    bool resume() { return std::exchange(waitsForLayout_, false); }

    bool openingParentRequest() const { return openingParentRequest_; }
    void recordParentRequest(bool requested) { openingParentRequest_ = requested; }

    // The name of the output the first configure was sized for, empty when
    // it named none.
    const std::string& openingOutputName() const { return openingOutputName_; }
    void setOpeningOutputName(std::string name) { openingOutputName_ = std::move(name); }

    std::pair<int32_t, int32_t> initialConfiguredSize() const { return initialConfiguredSize_; }
    void setInitialConfiguredSize(std::pair<int32_t, int32_t> size) { initialConfiguredSize_ = size; }
    std::pair<int32_t, int32_t> takeInitialConfiguredSize() { return std::exchange(initialConfiguredSize_, {0, 0}); }

    const std::optional<std::string>& openingColumnName() const { return openingColumnName_; }
    const std::optional<int32_t>& openingColumnOrder() const { return openingColumnOrder_; }
    const std::optional<ColumnDisplay>& openingColumnDisplay() const { return openingColumnDisplay_; }
    void setOpeningColumn(std::optional<std::string> name, std::optional<int32_t> order) {
        openingColumnName_ = std::move(name);
        openingColumnOrder_ = order;
    }
    void setOpeningColumnDisplay(std::optional<ColumnDisplay> display) { openingColumnDisplay_ = display; }

    bool columnFounder() const { return columnFounder_; }
    bool namedColumnPending() const { return namedColumnPending_; }
    // The window entered a layout: a scrolling one puts it into its named
    // column, which it opened or joined (`joinedColumn`); another leaves
    // that column waiting for a scrolling layout.
    void enterLayout(bool scrolling, bool joinedColumn) {
        columnFounder_ = scrolling && openingColumnName_ && !joinedColumn;
        namedColumnPending_ = openingColumnName_ && !scrolling;
    }
    // Its rules gave it another named column, which it joined or opened.
    void changeNamedColumn(bool joinedColumn) { columnFounder_ = !joinedColumn; }
    // Back from a workspace that went away, its column waits as it did there.
    void restoreNamedColumnWait(bool pending) { namedColumnPending_ = pending; }
    // The next mapping plans its opening afresh; the unmapping has ended a
    // wait for the layout already, with the rest of the presentation.
    void forgetForNextMapping() {
        openingParentRequest_ = false;
        openingOutputName_.clear();
        initialConfiguredSize_ = {0, 0};
        openingColumnName_.reset();
        openingColumnOrder_.reset();
        openingColumnDisplay_.reset();
        columnFounder_ = namedColumnPending_ = false;
    }

private:
    bool waitsForLayout_ = false;
    bool openingParentRequest_ = false;
    std::string openingOutputName_;
    std::pair<int32_t, int32_t> initialConfiguredSize_{0, 0};
    std::optional<std::string> openingColumnName_;
    std::optional<int32_t> openingColumnOrder_;
    std::optional<ColumnDisplay> openingColumnDisplay_;
    bool columnFounder_ = false;
    bool namedColumnPending_ = false;
};

// The box of a floating window: the record of its restore size, its
// remembered position and the size last asked of its client; its maximize
// (the box to come back to and the box last given); the box to come back
// to when fullscreen ends; the interactive resize under way (the edges
// that move and the box at its start); the floating size and place its
// rules gave while it was tiled; and the column width it keeps for when it
// tiles again.
class ViewFloating {
public:
    const FloatingGeometry& geometry() const { return geometry_; }
    void rememberPositionFraction(FloatingPoint p, const wlr_box& area) { geometry_.rememberPositionFraction(p, area); }
    void setRestoreSize(RestoreBox size) { geometry_.restoreSize = size; }
    // A size asked of the client with the configure of `serial`.
    void beginSizeRequest(uint32_t serial, int32_t width, int32_t height) {
        geometry_.sizeRequestSerial = serial;
        geometry_.sizeRequestPending = true;
        geometry_.requestedSize = {width > 0 && height > 0, 0, 0, width, height};
    }
    std::pair<bool, bool> retireSizeRequestIfSettled(uint32_t ackedSerial) {
        return geometry_.retireSizeRequestIfSettled(ackedSerial);
    }
    void dropSizeRequest() { geometry_.dropSizeRequest(); }

    bool floatingMaximized() const { return floatingMaximized_; }
    void setFloatingMaximized(bool maximized) { floatingMaximized_ = maximized; }
    const RestoreBox& maximizeRestore() const { return maximizeRestore_; }
    void setMaximizeRestore(RestoreBox box) { maximizeRestore_ = box; }
    void forgetMaximizeRestore() { maximizeRestore_.valid = false; }
    const wlr_box& placedMaximizedBox() const { return placedMaximizedBox_; }
    void setPlacedMaximizedBox(const wlr_box& box) { placedMaximizedBox_ = box; }
    const RestoreBox& fullscreenRestore() const { return fullscreenRestore_; }
    void setFullscreenRestore(RestoreBox box) { fullscreenRestore_ = box; }
    void forgetFullscreenRestore() { fullscreenRestore_.valid = false; }
    // The maximize's box, then the fullscreen's, handed to `remap` to be
    // moved to another area.
    template <typename Remap>
    void remapRestoreBoxes(Remap&& remap) {
        remap(maximizeRestore_);
        remap(fullscreenRestore_);
    }

    uint32_t resizeEdges() const { return resizeEdges_; }
    const wlr_box& resizeAnchor() const { return resizeAnchor_; }
    void beginResize(uint32_t edges, const wlr_box& start) {
        resizeEdges_ = edges;
        resizeAnchor_ = start;
    }
    void endResize() { resizeEdges_ = 0; }

    bool pendingPlacement() const {
        return pendingFloatingWidthPx_ || pendingFloatingHeightPx_ || pendingFloatingWidth_ || pendingFloatingHeight_ ||
               pendingFloatingPosition_;
    }
    // A dimension's pixels and fraction are kept and taken as a pair.
    using PendingExtent = std::pair<std::optional<int32_t>, std::optional<double>>;
    void storePendingWidth(std::optional<int32_t> px, std::optional<double> fraction) {
        pendingFloatingWidthPx_ = px;
        pendingFloatingWidth_ = fraction;
    }
    void storePendingHeight(std::optional<int32_t> px, std::optional<double> fraction) {
        pendingFloatingHeightPx_ = px;
        pendingFloatingHeight_ = fraction;
    }
    void storePendingPosition(std::optional<FloatingAnchor> position) { pendingFloatingPosition_ = position; }
    PendingExtent takePendingWidth() {
        return {std::exchange(pendingFloatingWidthPx_, std::nullopt),
                std::exchange(pendingFloatingWidth_, std::nullopt)};
    }
    PendingExtent takePendingHeight() {
        return {std::exchange(pendingFloatingHeightPx_, std::nullopt),
                std::exchange(pendingFloatingHeight_, std::nullopt)};
    }
    std::optional<FloatingAnchor> takePendingPosition() {
        return std::exchange(pendingFloatingPosition_, std::nullopt);
    }
    void clearPendingPlacement() {
        pendingFloatingWidthPx_.reset();
        pendingFloatingHeightPx_.reset();
        pendingFloatingWidth_.reset();
        pendingFloatingHeight_.reset();
        pendingFloatingPosition_.reset();
    }

    const std::optional<int32_t>& savedColumnWidthPx() const { return savedColumnWidthPx_; }
    const std::optional<double>& savedColumnWidth() const { return savedColumnWidth_; }
    void saveColumnWidth(std::optional<int32_t> px, std::optional<double> fraction) {
        savedColumnWidthPx_ = px;
        savedColumnWidth_ = fraction;
    }
    void forgetSavedColumnWidth() {
        savedColumnWidth_.reset();
        savedColumnWidthPx_.reset();
    }

    // The next mapping starts without restore boxes, remembered geometry,
    // saved column width or pending placement. The unmapping ends the
    // maximize itself, and the pointer the resize.
    void forgetForNextMapping() {
        maximizeRestore_ = fullscreenRestore_ = {};
        placedMaximizedBox_ = {};
        geometry_ = {};
        forgetSavedColumnWidth();
        clearPendingPlacement();
    }

private:
    FloatingGeometry geometry_;
    bool floatingMaximized_ = false;
    RestoreBox maximizeRestore_;
    wlr_box placedMaximizedBox_{};
    RestoreBox fullscreenRestore_;
    uint32_t resizeEdges_ = 0;
    wlr_box resizeAnchor_{};
    std::optional<int32_t> pendingFloatingWidthPx_;
    std::optional<int32_t> pendingFloatingHeightPx_;
    std::optional<double> pendingFloatingWidth_;
    std::optional<double> pendingFloatingHeight_;
    std::optional<FloatingAnchor> pendingFloatingPosition_;
    std::optional<int32_t> savedColumnWidthPx_;
    std::optional<double> savedColumnWidth_;
};

// The half or quarter of its output a floating window is snapped into: the
// region, the box last given for it (zero when none is active) and the box
// the window goes back to when the region is cleared.
class ViewRegion {
public:
    WindowRegion region() const { return region_; }
    bool regionActive() const { return regionActive_; }
    const RestoreBox& regionRestore() const { return regionRestore_; }
    const wlr_box& regionBox() const { return regionBox_; }

    // The box to go back to, valid when both its sides are positive.
    void recordRestore(RestoreBox back) {
        back.valid = back.width > 0 && back.height > 0;
        regionRestore_ = back;
    }
    void snap(WindowRegion which, const wlr_box& box) {
        region_ = which;
        regionActive_ = true;
        regionBox_ = box;
    }
    // The region's box after a change of the usable area.
    void refit(const wlr_box& box) { regionBox_ = box; }
    // The box to go back to, handed to `remap` to be moved to another area.
    template <typename Remap>
    void remapRestoreBox(Remap&& remap) {
        remap(regionRestore_);
    }
    void clear() {
        regionActive_ = false;
        forgetBoxes();
    }
    void forgetBoxes() {
        regionRestore_ = {};
        regionBox_ = {};
    }
    // The next mapping starts without the boxes; the unmapping clears the
    // region itself.
    void forgetForNextMapping() { forgetBoxes(); }

private:
    WindowRegion region_{};
    bool regionActive_ = false;
    RestoreBox regionRestore_;
    wlr_box regionBox_{};
};

// An activation request that arrived before the window mapped.
enum class DeferredActivation : uint8_t { None = 0, Untrusted = 1, Trusted = 2 };

} // namespace halvoren
