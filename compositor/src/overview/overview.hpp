#pragma once
// The overview: every output zooms out into a strip of its workspaces, each
// window shown as a live card that can be chosen by click, letter or arrow
// keys and dragged onto another workspace. One object for the compositor;
// the rest of the compositor tells it of changes through its hooks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wayland-server-core.h>

extern "C" {
#include <wlr/util/box.h>
}

#include "animation/animated_value.hpp"
#include "overview/overview_host.hpp"
#include "input/gestures.hpp"
#include "server/animatable.hpp"
#include "ui/view_chrome.hpp"
#include "workspace/drop_target.hpp"

struct wlr_scene_blur;
struct wlr_scene_border;
struct wlr_scene_buffer;
struct wlr_scene_rect;
struct wlr_scene_shadow;
struct wlr_scene_tree;

namespace halvoren {

class HintRect;
class Output;
class SurfaceBlur;
class View;
class Workspace;
class WorkspaceGroup;
enum class KeybindAction : uint32_t;

// The letter labels for `count` cards over an alphabet: no label is a prefix
// of another, and the labels deepen along the alphabet's last character.
std::vector<std::string> shortcutLabels(uint64_t count, std::string_view alphabet);

class Overview final : public Animatable, public GestureOverview {
public:
    struct OutputState;

    struct PreviewMetrics {
        wlr_box outputBox{};
        wlr_box usableArea{};
        double zoom = 1.0;
        int32_t axis = 0;
        int32_t previewWidth = 1;
        int32_t previewHeight = 1;
        int32_t previewX = 0;
        int32_t previewY = 0;
        int32_t gap = 0;
    };

    // One mirrored surface of a card: the window's root surface, one of its
    // subsurfaces or a surface of an attached dialog, shown by a buffer node
    // of its own that shares the client's buffer.
    struct Card;
    struct CardSurface {
        Card* card = nullptr;
        View* view = nullptr; // whose surface tree holds it
        wlr_surface* surface = nullptr;
        // The window's own buffer node that shows the surface; null when the
        // latest walk found none.
        wlr_scene_buffer* sourceBuffer = nullptr;
        wlr_scene_buffer* buffer = nullptr;
        int32_t offsetX = 0; // from the card window's root surface, logical
        int32_t offsetY = 0;
        bool isRoot = false;
        bool seen = false;
        wl_listener commit{};
        wl_listener destroy{};
        wl_listener outputSample{};
        wl_listener frameDone{};
        wl_listener sourceDestroy{};
    };

    // A wallpaper or panel of an output state, copied into every preview.
    struct DesktopSurface {
        Overview* owner = nullptr;
        OutputState* state = nullptr;
        wlr_surface* surface = nullptr;
        wlr_scene_tree* node = nullptr; // the layer surface's tree; null once gone
        wl_listener commit{};
        wl_listener destroy{};
        wl_listener nodeDestroy{};
    };
    struct DesktopMirror {
        DesktopSurface* source = nullptr;
        wlr_scene_buffer* buffer = nullptr;
        wl_listener outputSample{};
        wl_listener frameDone{};
    };
    using DesktopEntry = OverviewHost::DesktopEntry;

    struct WorkspaceBackground {
        wlr_scene_tree* tree = nullptr;
        wlr_scene_rect* rect = nullptr;
        // One per desktop surface of the output state, in the same order.
        std::vector<std::unique_ptr<DesktopMirror>> mirrors;
    };

    struct Card {
        Card();
        ~Card();
        Card(const Card&) = delete;
        Card& operator=(const Card&) = delete;

        Overview* owner = nullptr;
        OutputState* state = nullptr;
        View* view = nullptr;
        size_t workspaceIndex = 0;
        wlr_scene_tree* tree = nullptr;
        wlr_scene_tree* content = nullptr;
        wlr_scene_border* border = nullptr;
        // The window's border padding for its border effect, at the zoom.
        int32_t borderPadding = 0;
        // Copies of the window's title bar and tab bar, drawn at the zoom.
        std::unique_ptr<ViewChromeAttachment> framePreview;
        std::unique_ptr<ViewChromeAttachment> tabBarPreview;
        // A scaled copy of the window's drop shadow in a holder of its own:
        // at the bottom of `tree`, or in the state's shadow layer below every
        // card when the window's shadow is drawn apart from the window.
        wlr_scene_tree* shadowTree = nullptr;
        wlr_scene_shadow* shadow = nullptr;
        std::vector<std::unique_ptr<CardSurface>> surfaces;
        // Behind the root surface's mirror, where the window is seen through.
        std::unique_ptr<SurfaceBlur> blur;
        wlr_box box{};
        wlr_scene_tree* badgeTree = nullptr;
        wlr_scene_rect* badgeBackground = nullptr;
        wlr_scene_buffer* badgeText = nullptr;
        int32_t badgeWidth = 0;
        int32_t badgeHeight = 0;
        std::string label;
        uint64_t labelMatch = 0;
    };

    struct OutputState {
        Output* output = nullptr;
        wlr_scene_tree* root = nullptr;
        wlr_scene_rect* tint = nullptr;
        wlr_scene_blur* blur = nullptr; // behind everything, in the backdrop tree
        std::vector<WorkspaceBackground> backgrounds;
        // Above the previews, below every card: the shadows of the cards
        // whose windows' shadows lie below the windows' trees.
        wlr_scene_tree* shadowTree = nullptr;
        std::vector<std::unique_ptr<DesktopSurface>> desktopSurfaces;
        std::vector<std::unique_ptr<Card>> cards;
        AnimatedValue rowAnimation;
        size_t activeIndex = 0;
    };

    static constexpr uint64_t kNoMatch = ~uint64_t(0);

    explicit Overview(OverviewHost& host);
    ~Overview() override;
    Overview(const Overview&) = delete;
    Overview& operator=(const Overview&) = delete;

    // Animatable.
    uint8_t animationPhase() const override { return 2; }
    bool tickAnimations(double nowMs) override;
    bool hasActiveAnimations() const override;
    bool animatesOn(const Output*) const override { return true; }

    // Opening and closing.
    void open();
    void close();
    void toggle();
    void forceClose();
    void beginClose(View* view, double velocity, bool warp);
    void closeToWorkspace(Workspace* workspace, View* view, bool warp);
    bool isOpen() const override { return open_; }
    bool isClosing() const override { return closing_; }
    // The value the control channel reports: open and not closing.
    bool presentedOpen() const { return open_ && !closing_; }
    double progress() const { return progress_; }
    static double settledZoomValue();
    double settledZoom() const override { return settledZoomValue(); }
    double zoom() const;
    // Pinned windows and card shadows fade out over the first tenth of the zoom.
    float desktopChromeAlpha() const;

    // The touchpad open gesture.
    void gestureUpdate(double progress) override;
    void gestureEnd(bool commit, double velocity) override;
    // Touchpad navigation of the open strip: two-finger scrolling (source 0)
    // and three-finger swipes (source 1) slide the strip or scroll the
    // columns of the workspace under the pointer.
    void beginNavigation(wlr_input_device* device, int source, double x, double y) override;
    void updateNavigation(double dx, double dy, uint32_t timeMs) override;
    void endNavigation(bool cancelled, uint32_t timeMs, int source) override;
    void cancelNavigation() override;
    Workspace* pointerScrollWorkspace(double x, double y) override;
    void handleTouchpadAxis(wlr_input_device* device, bool vertical, double delta, uint32_t timeMs, double x, double y);
    void handleTouchpadFrame();
    bool navigating() const { return navigationOutput_ != nullptr; }

    // Hooks from the rest of the compositor; all return at once while closed.
    void onViewMapped(View* view);
    void onViewUnmapped(View* view, bool keepSnapshot);
    void onViewWorkspaceChanged(View* view);
    void onViewPinnedChanged(View* view);
    void onViewFloatingChanged(View* view);
    void onViewAttachmentsChanged(View* view);
    void onViewPresentationChanged(View* view);
    void onWorkspaceArranged(Workspace* workspace);
    void onWorkspaceActivated(WorkspaceGroup* group);
    void onWorkspaceInventoryChanged(WorkspaceGroup* group);
    void onDesktopLayerChanged(Output* output);
    void onFocusChanged();
    void onOutputRemoved(Output* output);

    // The windows' animation slots and shader effects on their cards; again
    // for all cards after the renderer was rebuilt.
    void syncCardEffects();
    void refreshEffectBindings();

    // Whether a card shows the window live (it must keep rendering).
    bool presentsLive(const View* view) const;

    // Keyboard: letters, Return, Escape and the arrows; true when used.
    bool handleFallbackKey(uint32_t keysym);
    bool handleShortcutKey(uint32_t keysym);
    bool handleKeybindAction(KeybindAction action);
    bool selectRelativeWorkspace(int step, Output* output);
    // One wheel notch at a point: along the strip it selects the neighbouring
    // workspace, across it moves the focus inside the scrolling workspace
    // under the pointer. Always consumed.
    bool handleAxisNotch(bool vertical, double value, double x, double y);

    // Pointer: always consumes buttons while open.
    bool handleButton(uint32_t button, bool pressed, double x, double y, uint32_t timeMs);
    void handleMotion(double x, double y, uint32_t timeMs);
    bool dragging() const { return dragCard_ != nullptr; }
    bool middleButtonHeld() const { return middlePressed_; }
    void clearMiddlePress();
    // Edge scrolling during a card drag: the workspace whose columns may
    // scroll, and the strip of an output sliding at `speed` output pixels a
    // second.
    Workspace* dragTargetWorkspace() const;
    bool filmstripEdgeScrolling(Output& output, double direction) const;
    bool advanceFilmstripEdgeScroll(Output& output, double speed, uint32_t elapsedMs);
    void refreshDragTarget();

    // Lookups and geometry, public for the tests.
    OutputState* stateFor(const Output* output) const;
    OutputState* stateForWorkspace(const Workspace* workspace) const;
    Card* findCard(const View* view) const;
    Card* cardAt(double x, double y) const;
    // Which parts of the output a workspace's preview reaches for
    // `workspaceAtPoint`: a scrolling workspace's whole cross extent
    // (`scrolling`), and the output's edges for the first and last
    // previews (`ends`).
    struct PreviewReach {
        bool scrolling;
        bool ends;
    };
    Workspace* workspaceAtPoint(double x, double y, OutputState** state, size_t* index, PreviewReach reach) const;
    // The gap before a preview, where a dropped card makes a new workspace:
    // the group, the insertion index and the bar that marks it.
    WorkspaceGroup* workspaceGapAt(double x, double y, size_t* index, wlr_box* hint) const;
    bool previewMetrics(const OutputState& state, double zoom, PreviewMetrics& metrics) const;
    static wlr_box previewBox(const PreviewMetrics& metrics, double row, size_t index);
    const std::string& shortcutInput() const { return shortcutInput_; }
    // The drop and insert hint; null until a drag first shows it.
    const HintRect* dropHint() const { return dropHint_.get(); }
    // Whether a workspace still belongs to a presented output's group.
    bool workspaceRowAlive(const Workspace* workspace) const;

private:
    // Presentation (overview.cpp).
    bool beginPresentation();
    void startAnimation(double target, bool closing, double velocity);
    void finishAnimation();
    void applyProgress();
    void bindOverviewEffect();
    void teardown();
    void restoreFocus(View* view);
    void activateLiveTarget();
    Workspace* preferredWorkspace() const;
    View* liveTargetView() const;
    void scheduleFrames() const;
    void notify();

    // States, rows and cards (overview_cards.cpp).
    void buildState();
    WorkspaceBackground createWorkspaceBackground(OutputState& state);
    void syncWorkspaceRows(OutputState& state, WorkspaceGroup& group);
    void populateCards(OutputState& state);
    Card* createCard(OutputState& state, View* view, size_t index);
    void rebuildCard(View* view);
    void destroyCard(Card& card);
    void dropCard(View* view);
    void destroyState(OutputState& state);
    // Live copies of a card's surfaces (overview_card_surfaces.cpp).
    using SurfaceIterator = void (*)(wlr_surface*, int, int, void*);
    // Calls `iterator` for each surface of the card's window and of the
    // dialogs attached to it, in drawing order; `extra` rides along the walk.
    void forEachCardSurface(Card* card, SurfaceIterator iterator, void* extra = nullptr);
    static void addCardSurface(wlr_surface* surface, int sx, int sy, void* data);
    static void syncCardSurface(wlr_surface* surface, int sx, int sy, void* data);
    void syncCardSurfaces(Card* card);
    void syncCardBuffer(CardSurface& record) const;
    // Drops the copies of a window's surfaces, or (ofView false) of every
    // other window's.
    void removeCardSurfaces(Card& card, const View* view, bool ofView);
    bool layoutCardSurfaces(Card& card, const wlr_box& geometry, int32_t innerRadius, float factor);
    static void onCardSurfaceCommit(wl_listener* listener, void* data);
    static void onCardSurfaceDestroy(wl_listener* listener, void* data);
    static void onCardBufferOutputSample(wl_listener* listener, void* data);
    static void onCardBufferFrameDone(wl_listener* listener, void* data);
    static void onCardSourceDestroy(wl_listener* listener, void* data);
    // Wallpapers and panels copied into every preview (overview_desktop.cpp).
    void collectDesktopSurfaces(const Output& output, std::vector<DesktopEntry>& entries) const;
    void refreshDesktop(OutputState& state);
    void clearDesktop(OutputState& state) const;
    void createRowMirrors(OutputState& state, WorkspaceBackground& background) const;
    void syncDesktopMirrors(const OutputState& state) const;
    bool desktopSourceBox(const DesktopSurface& desktop, wlr_box& box) const;
    void layoutDesktopMirrors(OutputState& state, const PreviewMetrics& metrics, double row) const;
    static void clearRowMirrors(WorkspaceBackground& background);
    static void onDesktopSurfaceCommit(wl_listener* listener, void* data);
    static void onDesktopSurfaceDestroy(wl_listener* listener, void* data);
    static void onDesktopNodeDestroy(wl_listener* listener, void* data);
    static void onDesktopMirrorOutputSample(wl_listener* listener, void* data);
    static void onDesktopMirrorFrameDone(wl_listener* listener, void* data);
    bool snapshotCardForClose(Card& card);
    void layoutOutput(OutputState& state);
    void layoutBackdropBlur(OutputState& state, const wlr_box& box);
    void relayout(OutputState& state);
    void layoutCard(Card& card, const PreviewMetrics& metrics, double row, const View* target);
    void layoutCardShadow(Card& card, double zoom, float alpha);
    static void destroyCardShadow(Card& card);
    void layoutCardChrome(Card& card, const wlr_box& box, int32_t borderInset, double zoom, float alpha) const;
    void syncCardEffects(Card& card);
    void animateRow(OutputState& state, double target, double velocity);
    void settleRowsOnActiveWorkspace();

    // Letter shortcuts and badges (overview_shortcuts.cpp).
    void assignShortcuts();
    void updateShortcutAssignments();
    void refreshShortcutMatches();
    void clearShortcutInput();
    void renderCardShortcut(Card& card);
    void placeBadge(Card& card, const PreviewMetrics& metrics, int32_t radius);
    void forgetShortcut(const View* view);

    // Navigation (overview_navigation.cpp).
    Workspace* navigationWorkspace() const;
    void updateStripNavigation(OutputState& state, double total, double sensitivity);
    void updateColumnNavigation(double total, double sensitivity);
    void endStripNavigation(Output& output, bool cancelled, double end);
    void endColumnNavigation(Workspace* workspace, bool cancelled, double end);
    void focusInWorkspace(Workspace& workspace, View* view);
    void handleMiddleDrag(double x, double y, uint32_t timeMs);
    static void onNavigationDeviceDestroyed(wl_listener* listener, void* data);

    // Pointer, drag and drop (overview_pointer.cpp).
    void beginDrag();
    void updateDrag(double x, double y);
    void endDrag(bool commit);
    bool dropOnWorkspace(View* view, const DropTarget& target, int32_t bx, int32_t by);
    void returnDraggedWindow(View* view);
    // A drop target's hint, given in the workspace's own coordinates, shown
    // scaled into the workspace's preview; and the bar in a gap between
    // previews where a new workspace would go.
    void showDropHint(const wlr_box& hint, const PreviewMetrics& metrics, double row, size_t index, Output* output);
    void showWorkspaceInsertHint(Output* output, const wlr_box& box);
    HintRect* ensureDropHint();
    void hideDropHint();
    void clearPresses();

    OverviewHost& host_;
    wlr_scene_tree* sceneTree_ = nullptr;
    std::unique_ptr<HintRect> dropHint_;
    std::vector<std::unique_ptr<OutputState>> outputs_;
    bool open_ = false;
    bool closing_ = false;
    double progress_ = 0.0;
    double progressTarget_ = 0.0;
    double progressFrom_ = 0.0;
    AnimatedValue progressAnimation_;
    View* closeTarget_ = nullptr;
    bool warpOnClose_ = false;
    bool layoutDirty_ = false;
    bool gestureDriven_ = false;

    // Letter shortcuts.
    struct ShortcutAssignment {
        View* view = nullptr;
        std::string label;
    };
    bool shortcutsDirty_ = true;
    std::string shortcutInput_;
    std::vector<ShortcutAssignment> shortcutAssignments_;
    uint64_t shortcutLabelCount_ = 0;

    // Touchpad navigation.
    SwipeTracker navigationTrackerX_;
    SwipeTracker navigationTrackerY_;
    uint8_t navigationAxisLock_ = 0; // 0 undecided, 1 horizontal, 2 vertical
    Output* navigationOutput_ = nullptr;
    Workspace* navigationTargetWorkspace_ = nullptr;
    wlr_input_device* navigationDevice_ = nullptr;
    wl_listener navigationDeviceDestroy_{};
    int navigationSource_ = 0;
    bool navigationStripHorizontal_ = false;
    bool navigationBaselineTaken_ = false;
    double navigationBaseline_ = 0.0;
    double navigationScale_ = 1.0;
    bool navigationBaselineCentered_ = false;
    double pendingAxisDeltaX_ = 0.0;
    double pendingAxisDeltaY_ = 0.0;
    bool pendingAxisStopX_ = false;
    bool pendingAxisStopY_ = false;
    uint32_t pendingAxisTime_ = 0;

    // Pointer and drag.
    Output* pointerOutput_ = nullptr;
    Card* leftPressCard_ = nullptr;
    Workspace* leftPressWorkspace_ = nullptr;
    double leftPressPoint_[2]{};
    Card* middlePressCard_ = nullptr;
    Output* middlePressOutput_ = nullptr;
    double middleLastPoint_[2]{};
    double middleStepAccumulator_ = 0.0;
    bool middlePressed_ = false;
    bool middleDragging_ = false;
    bool middleCrossAxis_ = false;
    bool middlePointerScroll_ = false;
    Card* dragCard_ = nullptr;
    double dragGrabOffset_[2]{};
    double dragPoint_[2]{};
    Workspace* dragSourceWorkspace_ = nullptr;
    int dragSourceColumn_ = -1;
    int dragSourceRow_ = -1;
    std::optional<DropColumnWidth> dragColumnWidth_;
    LiftedTabGroup dragLiftedTabs_;
    DropTarget dropTarget_;
    WorkspaceGroup* dropGapGroup_ = nullptr;
    size_t dropGapIndex_ = 0;
};

} // namespace halvoren
