#pragma once
// The window object of the compositor: one xdg-shell toplevel with its scene
// trees, its place on a workspace, its state as told to the client and its
// life from the role's announcement to its destruction.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wayland-server-core.h>

extern "C" {
#include <wlr/util/box.h>
}

#include "animation/animated_color.hpp"
#include "animation/animated_value.hpp"
#include "app/listener.hpp"
#include "config/config_enums.hpp"
#include "server/animatable.hpp"
#include "view/drag_physics.hpp"
#include "view/floating_geometry.hpp"
#include "view/scene_node.hpp"
#include "view/surface_blur_options.hpp"
#include "view/view_state.hpp"

struct fx_corner_radii;
struct wlr_ext_foreign_toplevel_handle_v1;
struct wlr_ext_image_capture_source_v1;
struct wlr_scene;
struct wlr_scene_border;
struct wlr_scene_rect;
struct wlr_foreign_toplevel_handle_v1;
struct wlr_output;
struct wlr_scene_node;
struct wlr_scene_tree;
struct wlr_subsurface;
struct wlr_surface;
struct wlr_xdg_dialog_v1;
struct wlr_xdg_popup;
struct wlr_xdg_toplevel;
struct wlr_xwayland_surface;
struct wl_event_source;

namespace halvoren {

class Output;
class Server;
class SsdFrame;
struct EffectSlot;
enum class EffectKind : uint8_t;
class SurfaceBlur;
class SurfaceShadow;
class ViewChromeAttachment;
class ViewEffects;
struct BorderEffectGate;
struct DisplacedHome;
struct LayoutSize;
struct OpeningFacts;
struct OpeningPlan;
struct ResolvedLayoutConfig;
class Workspace;
struct WorkspaceLaunchAnchor;
struct ViewRuleMemory;
struct WindowRule;
struct WindowRuleState;
using ResolvedWindowRule = WindowRule;
struct XwaylandRegion;

// Why a window is being attached to a workspace's layout: 0 restores and
// re-insertions, 1 a newly mapped window, 2 a window moved by an action.
enum class LayoutAttachOrigin : uint8_t { Internal = 0, Mapped = 1, Moved = 2 };

// Lets the layouts read the size limits and states of windows.
void installViewSizeFacts();

// Re-evaluates the alone-state rules of every mapped window of a workspace.
void refreshAloneRuleStates(Server& server, Workspace* workspace);

// The surface-iterator callback of wlroots (surface, sx, sy, data).
using SurfaceIterator = void (*)(wlr_surface*, int, int, void*);

// The minimum and maximum size a client allows; a maximum of 0 is unlimited.
struct SizeHints {
    int32_t minWidth = 1;
    int32_t minHeight = 1;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
};

class View final : public SceneNode, public Animatable {
public:
    View(Server& server, wlr_xdg_toplevel* toplevel);
    // A managed X11 window; the surface is associated with its wlr_surface.
    View(Server& server, wlr_xwayland_surface* surface);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The window that owns a surface (through popups to their toplevel).
    static View* fromSurface(wlr_surface* surface);

    // Animatable: the position of a floating window, the opening fade and
    // inset, the rule opacity and the focus chrome (view_presentation.cpp).
    uint8_t animationPhase() const override { return 0; }
    bool tickAnimations(double nowMs) override;
    bool hasActiveAnimations() const override;
    bool animatesOn(const Output* output) const override;

    // Presentation (view_presentation.cpp). A floating window moves to a
    // point animated when the configuration allows it.
    void animateTo(int x, int y);
    void cancelPositionAnimation();
    bool positionAnimating() const { return positionX.running || positionY.running; }
    // The opening: a fade and, for the "popin" and "zoom" styles, a box
    // that grows from its centre to its full size.
    void beginOpening();
    void cancelOpening();
    // A tiled window's opening waits, hidden, until its layout first places
    // it; the workspace resumes it then.
    void deferTiledOpening();
    void resumeTiledOpening();
    // Whether an opening begun now would wait for the layout: it animates
    // and the window is tiled in a column of its workspace's layout, not
    // fullscreen. `openingWaitsForLayout` asks whether one waits now.
    bool openingWouldWaitForLayout() const;
    bool openingActive() const;
    wlr_box openingInsetBox(const wlr_box& box) const;
    // The opacity the surfaces are drawn with: the rule opacity times the
    // fade; `setFadeAlpha` applies it to the surfaces, borders and frame.
    float effectiveOpacity() const;
    float shadowOpacity() const;
    // The blur's alpha: the fade and overview opacity times the blur switch.
    float blurAlpha() const;
    void setFadeAlpha(float alpha);
    // The open overview fades pinned windows, of which it shows no card.
    void setOverviewOpacity(float alpha);
    // A fade of the whole window from its present alpha (scratchpads show
    // and hide their members this way); cancelling leaves it opaque.
    void animateFadeTo(double target, int durationMs, const AnimationCurve& curve);
    void cancelFadeAnimation();
    // The rule opacity and the blur switch travel to new targets, animated
    // over the opacity timeline when the focus changed.
    void animateRuleOpacity(double target, double blurTarget, bool focusChange);
    // The layout motion of the workspace carries the window's size too:
    // while it runs (and until the client commits the size it was asked
    // for) the client's buffer is scaled to the presented size.
    // Ends a running size presentation where the client's content is.
    void cancelSizeAnimation();
    void beginLayoutMotion(float phase = 1.0f);
    void completeLayoutMotion(const wlr_box& box);
    void endLayoutMotion();
    // True once the client has drawn the size last asked of it (or nothing
    // is asked); a motion held for it then ends at the drawn size.
    bool settleTiledSizeRequest();
    bool sizePresentationActive() const {
        return layoutMotionActive_ || layoutMotionHeld_ || openingActive() || sizeAnimating();
    }
    bool sizeAnimating() const { return animatedWidth.running || animatedHeight.running; }
    // Animates the size the window is shown at towards a new one; `force`
    // also animates a fullscreen window and one of no workspace.
    void beginResizeAnimation(int32_t width, int32_t height, bool force);
    // The pointer resizes this window or the layout of its workspace; or,
    // for `sizeGrabActive`, that or it drags the window.
    bool sizeGrabTracksPointer() const;
    bool sizeGrabActive() const;
    // The size a floating window is shown at: its geometry, or the running size animation's.
    std::pair<int32_t, int32_t> floatingPresentedSize() const;
    // Hands a picture of the window to the server's close animation; the
    // snapshot id, 0 when none runs.
    uint64_t beginCloseAnimation();
    // Blur behind translucent content, the drop shadow and the rounded
    // corners of the content, from [appearance] and the window rules
    // (view_surface_effects.cpp).
    void updateSurfaceEffects();
    void updateSurfaceEffects(int32_t width, int32_t height);
    int32_t effectiveCornerRadius() const;
    // The radius of the content's corners inside the border ring, and the
    // four corners with it (square at the top below a title bar).
    int32_t contentCornerRadius() const;
    fx_corner_radii contentCornerRadii() const;
    // The blur settings of the window's rules, for its content and its title bar.
    SurfaceBlurOptions blurOptions() const;
    // The blur behind the window's popups, by the rules' "blur_popups".
    SurfaceBlurOptions popupBlurOptions() const;
    // Re-presents the window where it belongs (through the opening inset).
    void presentHome();
    void presentFloatingHome();

    // Role.
    wlr_surface* rootSurface() const;
    const char* title() const;
    const char* appId() const;
    // The states of the window's role. "Scheduled" is what the compositor
    // decided and sent or will send in its next configure (for an X11
    // window, what it last told the client); "current" what the client has
    // acknowledged and committed, so what it draws (an X11 window has no
    // acknowledgement: current is scheduled); "requested" what the client
    // itself asked for. Placing decisions read the scheduled state, or
    // `inFullscreen` while a change is still on its way to the client.
    bool scheduledFullscreen() const;
    bool scheduledMaximized() const;
    bool scheduledActivated() const;
    bool currentFullscreen() const;
    bool currentMaximized() const;
    bool requestedMaximized() const;
    bool requestedFullscreen() const;
    // Fullscreen as far as placing the window goes: told to the client, or
    // still drawn by it (a change the client has not committed yet).
    bool inFullscreen() const;
    // Maximized either way: a tiled window's full width or a floating
    // window filling its usable area.
    bool inMaximize() const;
    void setActivatedState(bool activated);
    // Tells the client whether it is maximized, for another area that
    // changes a tile's column (its width, its full width) and with it the
    // tile's maximize; a change is announced.
    void setMaximizedState(bool maximized);
    void setTiledState(uint32_t edges);
    void requestClose();
    bool roleInitialized() const;
    bool configureOutstanding() const;
    // The client has committed the configure with this serial or a later
    // one (an X11 window has nothing to acknowledge).
    bool configureSettled(uint32_t serial) const;
    // Records a size as scheduled without telling the client.
    void adoptScheduledSize(int32_t width, int32_t height);
    // The client declared a parent for the window.
    bool shellParentRequested() const;
    // Suspension (view_suspension.cpp): what the client was last told, and
    // telling it again from whether the window is shown or still rendered.
    bool suspended() const;
    void setSuspendedState(bool suspended);
    void syncSuspendedState();
    bool openingConfigurePending() const;
    std::pair<int32_t, int32_t> scheduledSize() const;
    uint32_t configureSize(int32_t width, int32_t height);
    wlr_box geometryBox() const;
    void syncSurfaceTreeOffset();
    wlr_box committedContentBox() const { return geometryBox(); }
    SizeHints sizeHints() const;
    void forEachSurface(SurfaceIterator iterator, void* data) const;
    bool acceptsKeyboardFocus() const;
    bool looksTiled() const;
    int pid() const;

    // Attached windows and modal dialogs (view_attachment.cpp): the window
    // at the end of the attachParent chain, and the most recently attached
    // dialog at the end of the attachments chain, which takes the input.
    View* placementRoot();
    const View* placementRoot() const;
    View* inputDelegate();
    View* shellParent() const;
    bool wantsAttach();
    void reconcileAttachment();
    // Reconciles the windows whose shell parent this is, when a rule may veto.
    void reconcileDialogAttachments();
    void attach(View* parent);
    void detach();
    View* unlinkAttachment();
    // Takes a detached dialog into the scratchpad of its former placement root.
    bool takeParentScratchpad(const View* root);
    // Hands the attached windows to this window's parent, or detaches them.
    void releaseAttachments();
    // Drops every attachment link without placing anything (destruction).
    void forgetAttachments();
    void layoutAttachments();
    void retargetModalShade();
    void syncModalShade();
    double modalShadeAlpha() const;
    void setDialog(wlr_xdg_dialog_v1* dialog);
    void releaseDialog();

    // Geometry in layout coordinates. The window's origin is where its
    // window geometry begins, inside any shadow or margin its client draws
    // around it: the point `setPosition` and `animateTo` take, and what
    // `layoutX`/`layoutY` give back.
    int layoutX() const;
    int layoutY() const;
    int layoutTargetX() const { return targetX_; }
    int layoutTargetY() const { return targetY_; }
    bool positioned() const { return positionTargetSet_; }
    bool layoutFullscreen() const { return scheduledFullscreen(); }
    wlr_box targetBox() const;
    void setPosition(int x, int y);
    void setLayoutTarget(int x, int y);
    // Moves the window to a tiled box and asks the client for its size.
    void presentTiledBox(const wlr_box& box);
    void requestTiledSize(int32_t width, int32_t height);

    // Scene and output.
    Output* currentOutput() const;
    // The output a window that has not mapped will open on, as far as it is
    // known: that of the workspace or scratchpad it kept from an earlier
    // mapping, else the one its first configure was sized for; none before
    // its first configure.
    Output* openingOutput() const;
    wlr_scene_tree* homeTree() const;
    void setSceneParent(wlr_scene_tree* parent);
    // What the rest of the compositor hears of a change of the window's
    // state, told from one place (View::announce, view_notices.cpp): the
    // control socket's windows event and the overview's hook for that kind
    // of change. Attachments are told to the parent whose dialogs changed.
    // A new kind goes before `Count`, with its row in the table there,
    // which the compiler checks.
    enum class StateChange : uint8_t {
        Listed = 0,
        Presented = 1,
        Shown = 2,
        Floating = 3,
        Pinned = 4,
        Workspace = 5,
        Attachments = 6,
        Fullscreen = 7,
        Count
    };

    // Whether the window is shown: the one rule, in view.cpp. A mapped
    // window shows when the place it lives in shows (`placeShown`: it is
    // pinned, or on the shown workspace, which for a scratchpad member
    // means presented by its scratchpad) and nothing keeps it hidden there
    // (`keptHidden`: it is `withdrawn`, that is minimized, or behind the
    // shown tab of its tab group). `shownIn` takes the place's state from a
    // caller that decides it otherwise (the close animation, the control
    // socket's placement root). Keyboard focus asks `reachable`, shown or
    // behind its tab (which the focus brings forward), and `withdrawn`. An
    // attached window lives in its placement root's place: other areas ask
    // `shownWherePlaced`, mapped and shown as its placement root is.
    bool shown() const;
    bool shownWherePlaced() const;
    bool shownIn(bool placeShown) const;
    bool placeShown() const;
    bool keptHidden() const;
    bool withdrawn() const;
    bool reachable() const;
    // Whether the root tree is drawn: when `shown()`, and while a transition
    // still shows a window that is leaving (its workspace sliding, the
    // pointer carrying it, its scratchpad fading it out), unless it waits
    // for its layout to start its opening. The setters of what the rule
    // reads keep the root tree to it (applyShownToScene, private).
    bool sceneShown() const;
    // Whether its workspace is shown (its place, unless it is pinned); the
    // flag is kept while the window is pinned, for when the pin ends.
    void setOnActiveWorkspace(bool active);
    // Its workspace slides it in or out of sight during a switch.
    void setSlidingWithWorkspace(bool sliding);
    // Its scratchpad fades it out of sight.
    void setFadingOutOfScratchpad(bool fading);
    bool presented() const;
    // Stacking (view_transients.cpp): a window is raised with the windows
    // it is a parent of above it, each kept over its parent's layer.
    View* transientParent() const;
    void syncTransientSceneParent();
    void raiseTransientTree();
    void raiseToTop();
    void notifyOutputScale();
    void unconstrainPopup(wlr_xdg_popup* popup);
    void scheduleFrame();

    // Focus plumbing: the window looks activated, takes the keyboard when
    // `giveKeyboard` and goes on top of its stack when `raise`.
    struct SeatFocus {
        bool giveKeyboard;
        bool raise;
    };
    void applySeatFocus(SeatFocus focus);

    // Taskbar handles: identity, state and the output the window shows on.
    void updateForeignIdentity();
    void updateForeignState();
    void setForeignActivated(bool activated);
    void enterForeignOutput(Output* output);
    void enterForeignOutput();
    void leaveForeignOutput();
    void forgetForeignOutput(wlr_output* output);
    void setUrgent(bool urgent);

    // The focus chrome (view_focus_chrome.cpp): the border colour travels
    // to the focused or unfocused colour and an unfocused window dims, each
    // over its own timeline; settling ends both at their targets.
    void setBorderFocused(bool focused);
    void updateBorderColor(bool animate);
    void applyBorderColors();
    void settleFocusChrome();
    bool focusChromeAnimating() const;
    bool tickFocusChrome(double now);

    // Workspace membership.
    void setWorkspace(Workspace* workspace, bool attach, LayoutAttachOrigin origin = LayoutAttachOrigin::Internal);
    void moveToWorkspace(Workspace* workspace, bool attach, LayoutAttachOrigin origin = LayoutAttachOrigin::Internal);
    // Places the window where its rules' default_output and default_workspace
    // say, else on the preferred output's active workspace, and attaches it
    // to that layout; false when there is no such workspace.
    bool attachToAvailableWorkspace(const ResolvedWindowRule& rule, LayoutAttachOrigin origin);
    void detachWorkspace();
    // The window's workspace went to another output, taking the window with
    // it: the control socket and an open overview hear of it as of a move
    // to another workspace, once the workspace is in its new place.
    void noteWorkspaceTransferred();

    // Window rules: the state they match, the cached resolution, and the
    // opening, dynamic and alone-state settings they give. `ruleStateAs`
    // is the state with the window tiled or floating as given: an opening
    // resolves its rules for how the window looks before it is placed.
    WindowRuleState ruleState() const;
    WindowRuleState ruleStateAs(bool asTiled) const;
    bool isAloneInLayout() const;
    bool isOnlyWindowOnWorkspace() const;
    const ResolvedWindowRule& resolvedRules();
    ResolvedWindowRule resolveRulesWithAlone(bool alone, bool asTiled) const;
    bool confinePointer();
    // Whether a client inhibitor of keyboard shortcuts may take effect for
    // this window: the window rules' "allow_shortcuts_inhibit", else true.
    bool allowsShortcutsInhibit();
    std::optional<bool> tearingRuleOverride();
    // The window rules' "background_render" as last applied.
    bool rendersInBackground() const;
    double ruleOpacity() const;
    void applyWindowRules();
    void applyRuleColumnWidth(std::optional<int32_t> px, std::optional<double> fraction);
    void applyDynamicRules(const ResolvedWindowRule* rules);
    void refreshStartupRuleEffects();
    void refreshStateRuleEffects();
    // The border and window effects chosen anew after a run-time change of
    // their selectors (the effect actions), drawn and told to the channel.
    void refreshEffectSelection();
    bool notifyAloneStateChanged();
    // The alone state the first configure gave the window, kept or undone
    // once it is placed (view_rules.cpp).
    bool settleOpeningAloneState();

    // Launch placement: the workspace a launched program's window opens on,
    // or the scratchpad the launch was made from.
    bool assignLaunchOrigin(std::string_view token, std::shared_ptr<WorkspaceLaunchAnchor> anchor, uint32_t timeoutMs,
                            std::string scratchpad);
    // Ends the launch placement. An abandoned one also drops the launch's
    // activation token, and the launch workspace's group reconciles its
    // dynamic workspaces afterwards; an honoured one keeps the token.
    enum class LaunchOutcome : uint8_t { Honoured = 0, Abandoned = 1 };
    void clearLaunchPlacement(LaunchOutcome outcome);
    bool cancelLaunchOrigin(std::string_view token);
    bool consumeLaunchActivation(std::string_view token);
    Workspace* launchWorkspace() const;
    // An activation request that arrived before the window mapped; a
    // trusted one replaces whatever was recorded, an untrusted one only
    // nothing.
    void deferActivation(bool trusted);
    // Joins the scratchpad of its parent window while that is shown.
    bool inheritScratchpadFromParent(bool tiled);

    // Client-declared extras.
    void setXdgTag(std::string tag);
    void setXdgDecorationPreference(std::optional<bool> serverSide);
    void setLegacyDecorationPreference(std::optional<bool> serverSide);

    // Life cycle.
    void handleMap();
    void handleUnmap(bool animate);
    void handleCommit(bool initial);
    void roleDestroyed();

    // The foreign-toplevel identifier; empty while there is none.
    std::string foreignId() const;

    // Fullscreen and maximize. Leaving fullscreen re-lays the workspace out at
    // once (Arrange) or only marks it (Mark) for callers that change more.
    enum class FullscreenExitLayout : uint8_t { Arrange = 0, Mark = 1 };
    void setFullscreen(bool fullscreen, FullscreenExitLayout layout = FullscreenExitLayout::Arrange);
    void toggleFullscreen();
    void applyDeferredUnfullscreen();
    void applyFullscreenLayout();
    // The box of the window's output, and that box where the layout shows
    // the window fullscreen (moved with its scrolling column).
    wlr_box fullscreenArea() const;
    wlr_box fullscreenLayoutBox() const;
    // Whether a fullscreen window hides what lies behind it: the backdrop
    // fills the rest of its output only then.
    bool fullscreenOpaque() const;
    void syncFullscreenBackdrop(const wlr_box& area, int offsetX, int offsetY);
    // A maximize change moves the window there at once or animated.
    enum class Transition : uint8_t { Instant = 0, Animated = 1 };
    void setMaximized(bool maximized, Transition transition);
    void toggleMaximized();
    void setMaximizedToEdges(bool edges, Transition transition);
    void toggleMaximizedToEdges();
    void setMaximizedLikeClientRequest(bool maximized);
    void restoreMaximizedForMove();
    void dropMaximizedForResize();
    void placeFloatingMaximized(const wlr_box& box, bool animate);
    void refitFloatingMaximized();
    // Sends the present state again, unchanged, as the answer to a request.
    void reassertRoleState();

    // Minimizing, floating and pinning. A tiling with Caller placement leaves
    // the insertion into the layout to the caller; with Focus::Take the
    // window is focused afterwards, with Keep the focus stays where it is.
    enum class TilePlacement : uint8_t { Insert = 0, Caller = 1 };
    enum class Focus : uint8_t { Keep = 0, Take = 1 };
    bool minimizable() const;
    void setMinimized(bool value);
    bool requestMinimize();
    void syncMinimizeEligibility();
    void setFloating(bool floating, Focus focus, TilePlacement placement = TilePlacement::Insert);
    void toggleFloating(Focus focus);
    // A stacking workspace floats its windows: a tile of its layout floats
    // at its floating size beside its tile (floatForStackingLayout); a tile
    // the layout did not hold when the workspace turned stacking floats
    // where it is, and tells of it (adoptStackingLayoutFloat); a window
    // that opens there floats where it opens, which its mapping tells
    // (floatOnStackingOpening).
    void floatForStackingLayout();
    void adoptStackingLayoutFloat();
    void floatOnStackingOpening();
    void setPinned(bool pin, Focus focus);
    void togglePinned();
    void applyPinnedState();
    void restorePinnedSceneParent();
    // A pinned window follows its output's active workspace: it leaves its
    // workspace for `active` as a member only, kept out of the layout.
    void followPinnedTo(Workspace& active);
    // A parent the client asked for before the window mapped; the window
    // then opens as a child window even when the parent is gone by then.
    void recordOpeningParentRequest(bool requested);
    bool openingParented() const;
    void handleSetParent();
    // The floating size and place the window's rules gave while it was
    // tiled, used up when it floats next or arrives floating on a workspace
    // (view_pending_floating.cpp).
    bool pendingFloatingPlacement() const;
    // Which of the rules' floating width, height and position are stored.
    struct FloatingParts {
        bool width;
        bool height;
        bool position;
    };
    void storePendingFloatingPlacement(const ResolvedWindowRule& rule, FloatingParts parts);
    void applyPendingFloatingPlacement();
    // The pending size, each dimension the rules leave open kept from
    // `fallback`, and the pending position in `area` for that size.
    std::pair<int32_t, int32_t> takePendingFloatingSize(const wlr_box& area, std::pair<int32_t, int32_t> fallback);
    std::optional<FloatingPoint> takePendingFloatingPosition(const wlr_box& area, int32_t width, int32_t height);

    // Floating geometry; positions are the origin of the window geometry.
    wlr_box floatingUsableArea() const;
    wlr_box floatingMarginArea(const wlr_box& area) const;
    // The same by another workspace's layout settings.
    static wlr_box floatingMarginArea(const wlr_box& area, const ResolvedLayoutConfig& settings);
    wlr_box floatingMaximizedBox(const wlr_box& area) const;
    std::optional<FloatingPoint> floatingClampTarget(FloatingPoint p, int width, int height, bool forSize) const;
    void clampFloatingPosition();
    // Keeps the target on the area for a size about to come; a window as
    // wide or tall as the area goes to its edge.
    void clampFloatingPositionForSize(int width, int height);
    // A size the client committed on its own, once it has answered the size
    // last asked of it, becomes the size to keep; until then a client larger
    // than it was asked is clipped to the asked size.
    void adoptFloatingClientSize();
    void syncFloatingSurfaceClip();
    // Clips the window's own surfaces (not its popups), in surface coordinates.
    void setSurfaceTreeClip(const wlr_box* clip);
    void rememberFloatingPosition();
    // The window goes from one output's usable area to another's: the boxes
    // it goes back to when a maximize, fullscreen or a region ends go with
    // it, as its place does (carriedRestoreBox).
    void carrySavedBoxes(const wlr_box& from, const wlr_box& to);
    // Back to the remembered fractions of the (new) usable area, clamped;
    // with `reRemember` the fractions are taken again afterwards.
    void restoreFloatingPosition(bool reRemember);
    bool centerFloating();
    bool moveFloatingBy(int dx, int dy);
    bool moveFloatingToEdge(uint32_t edge);
    bool moveFloatingTo(const FloatingAnchor& position);
    std::optional<FloatingPoint> getFloatingPosition(const wlr_box& area, const std::optional<FloatingAnchor>& position,
                                                     std::optional<std::array<int, 2>> size) const;
    void placeInUsableArea(const std::optional<FloatingAnchor>& position, std::optional<std::array<int, 2>> size);
    uint32_t requestFloatingSize(int width, int height);
    std::pair<int32_t, int32_t> floatingSize() const;
    std::pair<int32_t, int32_t> floatingRestoreSize() const;
    // Keyboard sizing of a floating window in fractions of its usable area
    // along one axis (width when `horizontal`).
    std::optional<std::pair<int32_t, int32_t>> floatingAxisBasis(bool horizontal) const;
    std::optional<double> floatingFraction(bool horizontal) const;
    bool resizeFloatingFractions(const std::optional<double>& width, const std::optional<double>& height);
    bool resizeFloatingEdge(uint32_t edges, double delta);
    // Steps the extent along one axis to the next (+1) or previous (-1) of
    // the presets, wrapping; presets above the whole area are skipped.
    bool cycleFloatingExtent(bool horizontal, const std::vector<double>& presets, int direction);
    // Decorations: the border ring, the server-side frame and the chrome
    // attachment (a tab bar), in view_decoration.cpp.
    bool wantsTitleBar(TitleBarMode mode) const;
    int32_t titleBarHeight() const;
    int32_t borderInset() const;
    bool decorated() const;
    void showDecorations(bool show);
    void updateBorderGeometry();
    void updateBorderGeometry(int32_t width, int32_t height);
    void refreshTitleBar();
    void syncSsdFrame();
    void syncTitleBarButtons();
    void setChromeAttachment(std::unique_ptr<ViewChromeAttachment> attachment);
    void layoutChromeAttachment(int32_t width, int32_t height);
    void refreshConfigChrome();
    void dropChrome();
    // Border colours and widths from the window rules, else the
    // configuration; true when a width changed.
    bool applyDecorationRule(const ResolvedWindowRule& rule);
    // Borders and frame after a fullscreen or maximize change.
    void refreshDecorationState();
    // Hidden behind the shown tab of its tab group.
    void setTabHidden(bool hidden);
    bool inTabGroup() const;
    // The frame part under a layout point (SsdFramePart as a byte, edges).
    std::pair<uint8_t, uint32_t> ssdFramePointAt(double lx, double ly) const;
    bool frameContains(const wlr_scene_node* node) const;
    void setFrameHovered(uint8_t part);
    void setFramePressed(uint8_t part);
    bool frameMaximizeEnabled() const;

    // Interactive moves and resizes (view_drag.cpp). A dragged window is
    // drawn above the workspaces at the pointer until it lands.
    void enterDragPresentation();
    void restoreHomePresentation();
    void setDragPosition(int x, int y, bool commit);
    FloatingPoint settleFloatingDrop(int x, int y);
    void beginFloatingResize(uint32_t edges);
    // A new size whose opposite edges stay where they were at the start.
    void resizeFloating(int32_t width, int32_t height);
    void finishFloatingResize();
    void resetPresentedSurface();
    void syncOwnedPresentation();
    bool dragPresented = false;
    // Multiplies the opacity while the window is drag-presented.
    float dragOpacity = 1.0f;
    void setDragLook(float opacity, bool liveBlur);

    // The wobble of a dragged window (view_drag_physics.cpp): runs only with
    // a deformation program; the presentation draws it through slot 6.
    struct DragPhysicsFit {
        wlr_box box;
        float u;
        float v;
    };
    std::optional<DragPhysicsFit> dragPhysicsFit() const;
    bool beginDragPhysics(double gx, double gy);
    void fitDragPhysics(bool force);
    void setDragPhysicsGrab(double gx, double gy);
    int dragPhysicsExpand() const;
    bool dragPhysicsOn(const Output* output) const;
    void moveDragPhysics(double dx, double dy);
    void endDragPhysics();
    // The pointer that drags the window moved to (gx, gy).
    void dragPointerMoved(double gx, double gy);
    bool tickDragPhysics(double nowMs);
    bool dragPhysicsRunning() const { return dragPhysics.grabbed || dragPhysics.live; }
    DragPhysics dragPhysics;
    double dragGrabX = 0.0;
    double dragGrabY = 0.0;
    wlr_box dragPhysicsBox{};
    double lastDragPhysicsTick = 0.0;

    // The animation slots of the window's scene nodes
    // (view_animation_slots.cpp): movement, drag deformation and the fades.
    void syncAnimationSlots();
    // The same slots and the window's shader effects on the nodes of a copy
    // that shows the window elsewhere at `zoom` (an overview card): its
    // tree, the tree of its surfaces and its border.
    void syncAnimationEffects(wlr_scene_tree* tree, wlr_scene_tree* content, wlr_scene_border* border,
                              const BorderEffectGate& gate, Output* output, float zoom);
    // The opening fade is drawn by an effect program rather than by opacity.
    bool fadeComposited() const;
    bool deformationApplied() const { return deformationApplied_; }

    // Halves and quarters of a stacking workspace.
    bool canUseRegionGeometry() const;
    bool canSetRegion(const Workspace* on) const;
    // The box of a region of `area`, by the window's own workspace's layout
    // settings or, when given, by those of the workspace it is dragged over.
    std::optional<wlr_box> floatingRegionBox(WindowRegion which, const wlr_box& area,
                                             const ResolvedLayoutConfig* layout = nullptr) const;
    bool setRegion(WindowRegion which, std::optional<FloatingPoint> restoreOrigin);
    void clearRegionState();
    void clearRegion(bool animate);
    // The region's box again after a change of the usable area.
    void refitFloatingRegion();

    // X11 windows: what the compositor last told the X11 client, in X11
    // pixels for the sent box (x at kX11NothingSent: nothing sent yet) and
    // in layout pixels for the scheduled size (0: not chosen).
    struct X11Box {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    static constexpr int32_t kX11NothingSent = INT32_MIN;
    bool passiveXwaylandUtility() const;
    void reclaimXwaylandFocus();
    XwaylandRegion xwaylandRegion() const;
    void applyXwaylandScale(double scale);
    void syncXwaylandShape();
    void syncXwaylandConfigure();
    void sendXwaylandConfigure(int32_t width, int32_t height);
    void resyncXwaylandGeometry();
    int xToLayoutLength(int length) const;
    void retireFloatingSizeRequest();

    Server& server;
    wlr_xdg_toplevel* toplevel = nullptr;
    wlr_xwayland_surface* xwaylandSurface = nullptr;
    X11Box x11SentBox{kX11NothingSent, kX11NothingSent, 0, 0};
    double x11Scale = 1.0;
    std::pair<int32_t, int32_t> x11ScheduledSize{0, 0};
    std::pair<int32_t, int32_t> x11FullscreenClientSize{0, 0};
    std::pair<int32_t, int32_t> x11SizeAtRequest{0, 0};
    std::optional<std::string> xdgTag;
    uint8_t contentType = 0;

    wlr_scene_tree* rootTree = nullptr;
    wlr_scene_tree* surfaceTree = nullptr;

    // Attachment: the xdg-dialog object, the parent, the attached windows in
    // attach order, their tree above the surfaces and the shade below it.
    wlr_xdg_dialog_v1* dialog = nullptr;
    View* attachParent = nullptr;
    std::vector<View*> attachments;
    wlr_scene_tree* attachmentTree = nullptr;
    wlr_scene_rect* modalShade = nullptr;
    // Fills the output around a fullscreen window smaller than it.
    wlr_scene_rect* fullscreenBackdrop = nullptr;
    // The shade's strength, 0 to 1; it fades with the dialogs timeline.
    AnimatedValue modalShadeLevel;

    std::optional<bool> xdgDecorationPreference;
    std::optional<bool> legacyDecorationPreference;

    bool tabHidden = false;
    bool minimized = false;

    // Decorations.
    std::unique_ptr<SsdFrame> ssdFrame;
    std::unique_ptr<ViewChromeAttachment> chromeAttachment;
    // Above the surfaces: the frame, the border ring and the attachment.
    wlr_scene_tree* chromeTree = nullptr;
    wlr_scene_tree* bordersTree = nullptr;
    wlr_scene_border* border = nullptr;
    int32_t borderWidth = 0;
    int32_t outerBorderWidth = 0;
    int32_t cornerRadius = 0;
    // The border colours the rules or the configuration give (focused,
    // unfocused, outer; straight alpha).
    std::array<std::array<float, 4>, 3> borderColors{};
    std::optional<TitleBarMode> titleBarModeOverride;
    std::optional<std::vector<TitleBarButton>> titleBarButtonsOverride;
    std::pair<int32_t, int32_t> chromeAttachmentSize{0, 0};

    wlr_foreign_toplevel_handle_v1* foreignHandle = nullptr;
    wlr_output* foreignOutput = nullptr;
    wlr_ext_foreign_toplevel_handle_v1* extForeignHandle = nullptr;

    // Screen capture (view_capture.cpp): the private scene single-window
    // captures show, the capture source made from it, and the protection
    // from capture that the window's rules or its parents' ask for.
    wlr_scene* captureTree() const { return captureScene; }
    void adoptCaptureSource(wlr_ext_image_capture_source_v1* source);
    void refreshCaptureProtection();
    // This window or one of its client-declared parents blocks capture.
    bool captureProtected() const;
    wlr_scene* captureScene = nullptr;
    // The capture scene's copy of the window's surfaces; an xdg window's menus join it.
    wlr_scene_tree* captureSurfaceTree = nullptr;
    wlr_ext_image_capture_source_v1* captureSource = nullptr;
    // Kept out of captures; blocked by the window's own rules (view_capture.cpp).
    bool captureExcluded() const { return captureExcluded_; }
    bool captureBlocked() const { return captureBlocked_; }
    void setCaptureBlocked(bool blocked) { captureBlocked_ = blocked; }
    // The border and window effect slots and what they draw.
    std::unique_ptr<ViewEffects> effects;
    std::unique_ptr<ViewRuleMemory> rules;

    Workspace* workspace = nullptr;
    bool mapped = false;

    // Presentation state: the animated position (layout coordinates of the
    // geometry origin), the opening fade (0 to 1) and its start scale, the
    // rule opacity, and whether the client's buffer is drawn scaled.
    AnimatedValue positionX;
    AnimatedValue positionY;
    AnimatedValue fade;
    AnimatedValue opacity;
    // The rules' blur switch, 0 or 1; the blur fades with it.
    AnimatedValue blurAmount;
    AnimatedValue animatedWidth;
    AnimatedValue animatedHeight;
    double openingScale = 1.0;
    // A vertical start offset of the opening ("slide"), in pixels.
    int32_t openingOffset = 0;
    // A tiled opening waits, hidden, for its layout now (deferTiledOpening).
    bool openingWaitsForLayout() const { return opening_.openingWaitsForLayout(); }
    float fadeAlpha = 1.0f;
    float overviewOpacity = 1.0f;
    // The layout motion runs, or is held until the client draws the size
    // asked of it; the client's buffer is drawn scaled.
    bool layoutMotionActive() const { return layoutMotionActive_; }
    bool layoutMotionHeld() const { return layoutMotionHeld_; }
    bool presentedScaled() const { return presentedScaled_; }
    // The window's phase in the layout motion, handed to its movement slot.
    float layoutMotionPhase = 1.0f;
    // The effect nodes behind the content and the rule settings for them.
    wlr_scene_tree* effectsTree = nullptr;
    std::unique_ptr<SurfaceBlur> blur;
    std::unique_ptr<SurfaceShadow> shadow;
    // The tree of the drop shadow, at the bottom of the root tree; a window
    // in its workspace's tiled layer lends it to the workspace's shadow
    // pool below every window, so that no shadow falls on a neighbour.
    wlr_scene_tree* shadowTree = nullptr;
    bool shadowPooled() const { return shadowPooled_; }
    // Hands the shadow to the pool of the window's workspace while the root
    // tree sits in its tiled layer, else back to the root tree.
    void syncShadowPool();
    // With a pool the shadow moves there at (x, y), enabled as given;
    // without one a pooled shadow comes home.
    void poolShadow(wlr_scene_tree* poolTree, int x, int y, bool enabled);
    // A pooled shadow follows the window's place and visibility.
    void setShadowPosition(int x, int y);
    void setShadowEnabled(bool enabled);
    void mirrorPooledShadow();
    std::optional<int32_t> ruleCornerRadius;
    std::optional<bool> ruleShadow;
    std::optional<bool> ruleBlur;
    std::optional<double> ruleBlurIgnoreAlpha;
    std::optional<bool> ruleBlurOptimized;
    std::optional<bool> ruleBlurPopups;
    wlr_box presentedBox{};
    wlr_box tiledBox{};
    // The last size a layout asked of the client: its configure serial,
    // the size and the window's size when it was asked.
    struct TiledSizeRequest {
        uint32_t serial = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t widthBefore = 0;
        int32_t heightBefore = 0;
    };
    TiledSizeRequest tiledSizeRequest;

    bool tiled = true;
    bool maximizedToEdges = false;
    // Pinned across the workspaces of its output (view_float_pin.cpp), and
    // whether it was tiled before.
    bool pinned() const { return pinning_.pinned(); }
    bool pinnedFromTiled() const { return pinning_.pinnedFromTiled(); }

    // Fullscreen and maximize of a floating window: maximized, the box to
    // come back to and the box last given, and the box to come back to when
    // fullscreen ends (view_fullscreen.cpp).
    bool floatingMaximized() const { return floating_.floatingMaximized(); }
    const RestoreBox& maximizeRestore() const { return floating_.maximizeRestore(); }
    const wlr_box& placedMaximizedBox() const { return floating_.placedMaximizedBox(); }
    const RestoreBox& fullscreenRestore() const { return floating_.fullscreenRestore(); }
    // Moves both restore boxes to another area: `remap(RestoreBox&)`.
    template <typename Remap>
    void remapRestoreBoxes(Remap&& remap) {
        floating_.remapRestoreBoxes(remap);
    }
    // Opens the client maximize gate after the opening (onAcceptClientMaximizeRequests).
    wl_event_source* maximizeAcceptSource = nullptr;
    // A pending effect selection requested inside an output frame.
    wl_event_source* effectSelectionIdle = nullptr;

    // Minimizing, floating and pinning.
    bool stackingFloat = false;
    uint64_t minimizeSerial = 0;
    // The column width kept for when the window tiles again.
    const std::optional<int32_t>& savedColumnWidthPx() const { return floating_.savedColumnWidthPx(); }
    const std::optional<double>& savedColumnWidth() const { return floating_.savedColumnWidth(); }

    // The named scrolling column the window's rules open it in, its order
    // there and whether the column shows as tabs; whether the window opened
    // the column rather than joining it, and whether it has yet to join it.
    const std::optional<std::string>& openingColumnName() const { return opening_.openingColumnName(); }
    const std::optional<int32_t>& openingColumnOrder() const { return opening_.openingColumnOrder(); }
    const std::optional<ColumnDisplay>& openingColumnDisplay() const { return opening_.openingColumnDisplay(); }
    bool columnFounder() const { return opening_.columnFounder(); }
    bool namedColumnPending() const { return opening_.namedColumnPending(); }
    // The workspace's layout took the window in: a scrolling layout into
    // the named column of its rules, which it joined (`joinedColumn`) or
    // opened; any other layout leaves that column waiting for a scrolling one.
    void enterLayoutColumn(bool scrolling, bool joinedColumn) { opening_.enterLayout(scrolling, joinedColumn); }
    // A rule change gave it another named column, which it joined or opened.
    void changeNamedColumn(bool joinedColumn) { opening_.changeNamedColumn(joinedColumn); }
    // Comes back to a workspace from the home it kept while its output was
    // away, placed by the caller; its named column waits again when it did.
    void returnFromDisplacement(Workspace& target, bool namedColumnWaiting);

    // The region a floating window is snapped into (view_region.cpp), the
    // box to return to and the box last given for it.
    WindowRegion region() const { return region_.region(); }
    bool regionActive() const { return region_.regionActive(); }
    const RestoreBox& regionRestore() const { return region_.regionRestore(); }
    const wlr_box& regionBox() const { return region_.regionBox(); }
    // On the shown workspace (written by setOnActiveWorkspace), and a
    // member of a scratchpad (written by setInScratchpad).
    bool onActiveWorkspace() const { return onActiveWorkspace_; }
    bool inScratchpad() const { return inScratchpad_; }
    void setInScratchpad(bool member);
    // Where the window goes back to when the output it was carried off
    // returns (nothing: the window is home, or belongs where it is now).
    // A home is made from the record of its workspace (DisplacedHome's
    // constructor) by two: the server's output handling, which records it
    // for each window it carries off and tells the window here, and
    // setWorkspace, for a window that arrives on a stand-in of a workspace
    // of that output. The home is shared, so a change to it is a changed
    // copy in its place (rewriteDisplacedHome, which does nothing without a
    // home); letting go is setting none.
    const std::shared_ptr<const DisplacedHome>& displacedHome() const { return displacedHome_; }
    void setDisplacedHome(std::shared_ptr<const DisplacedHome> home) { displacedHome_ = std::move(home); }
    void rewriteDisplacedHome(const std::function<void(DisplacedHome&)>& change);
    bool urgent = false;
    // Activated as far as the taskbars know; the border shows focus.
    bool foreignActivated() const { return foreignActivated_; }
    bool borderFocused() const { return borderFocused_; }
    AnimatedColor borderColor;
    AnimatedColor outerBorderColor;
    // Multiplies the opacity: 1 for a focused window, less for a dimmed one.
    AnimatedValue focusDim;
    std::pair<int32_t, int32_t> committedContentSize{0, 0};

    // Launch placement and activation before mapping.
    std::shared_ptr<WorkspaceLaunchAnchor> launchAnchor;
    std::string launchScratchpad;
    std::optional<std::string> launchActivationToken;
    std::string launchWorkspaceId;
    wl_event_source* launchPlacementTimer = nullptr;
    // An activation request that arrived before the window mapped; the
    // mapping answers it (deferActivation records it).
    DeferredActivation deferredActivation() const { return deferredActivation_; }
    void dropDeferredActivation() { deferredActivation_ = DeferredActivation::None; }

    // A watch on one surface of the window's tree, for its content type.
    struct SurfaceWatch;
    void syncContentType(wlr_surface* changed);

private:
    void giveUpPlacement();
    // Where the window's scene tree, which begins at its root surface's
    // buffer, lies in the layout; the origin is `geometryBox()` further in.
    int treeLayoutX() const;
    int treeLayoutY() const;
    // Puts a placement root's scene tree so that its origin lies at (x, y).
    void placeTreeAt(int x, int y);
    // The handlers of the signals that take more than the window itself.
    void handleUnmapSignal();
    void handleCommitSignal();
    void handleRootSurfaceDestroy();
    void handleDialogDestroy();
    void handleTitleChanged();
    void handleAppIdChanged();
    void handleXdgRequestMove(void* data);
    void handleXdgRequestResize(void* data);
    void handleXwaylandRequestMove();
    void handleXwaylandRequestResize(void* data);
    void handleXwaylandRequestMinimize(void* data);
    void handleXwaylandShapeChanged(void* data);
    void handleExtForeignDestroy();
    void handleCaptureSourceDestroy();
    void handleForeignMinimizeRequest(void* data);
    // The usable area that keeps a floating window of this size on it, while
    // it is one the area keeps (mapped, floating, not attached, neither
    // fullscreen nor maximized); empty otherwise or without an area.
    std::optional<wlr_box> floatingKeepingArea(int width, int height) const;
    void handleForeignDestroy();
    void handleRequestMove(void* seatClient, uint32_t serial);
    void handleRequestResize(void* seatClient, uint32_t serial, uint32_t edges);
    void anchorFloatingResize();
    void createCaptureScene();
    void destroyCaptureScene();
    void createForeignHandles();
    void destroyForeignHandles();
    void removeForeignListeners();
    void handleForeignActivate();
    void handleForeignMinimize(bool minimize);
    void handleRequestMaximize();
    void handleRequestFullscreen();
    void handleRequestMinimize();
    void initCommon();
    void wireXdgListeners();
    void wireXwaylandListeners();
    void handleXwaylandRequestConfigure(const void* event);
    void handleXwaylandRequestActivate();
    void handleXwaylandSetHints();
    SizeHints xwaylandSizeHints() const;
    bool xwaylandLooksTiled() const;
    XwaylandRegion xwaylandRegionAtSurface() const;
    void setXwaylandSurfaceData(wlr_scene_tree* tree);
    // The part of the surface tree that shows an X11 window's surface.
    wlr_scene_node* x11SurfaceNode() const;
    void applyOpeningStates();
    static void onAcceptClientMaximizeRequests(void* data);
    // Opens the client maximize gate once the awaited configure is acknowledged.
    void settleClientMaximizeGate();
    static int onLaunchPlacementTimeout(void* data);
    ResolvedWindowRule resolveOpeningRules() const;
    void recordOpeningRuleInputs(bool asTiled);
    bool aloneInLayoutAs(bool asTiled) const;
    void applyOpeningRuleStates(const ResolvedWindowRule& rule, bool floatedNow);
    void applyOpeningRuleFloatingPlacement(const ResolvedWindowRule& rule, bool floatedNow);
    void applyOpeningRulePinning(const ResolvedWindowRule& rule);
    void applyOpeningRuleModes(const ResolvedWindowRule& rule);
    void applyLateOpeningRules(const ResolvedWindowRule& rule);
    // One effect slot from the rules' preset name, else the [effects]
    // default; inside an output frame a change waits for an idle callback
    // (view_effect_selection.cpp).
    void selectEffectPreset(EffectSlot& slot, EffectKind kind, const std::optional<std::string>& ruleName,
                            std::string_view defaultName);
    static void onEffectSelectionIdle(void* data);
    static ResolvedWindowRule aloneRuleDiff(const ResolvedWindowRule& alone, const ResolvedWindowRule& notAlone);
    bool applyAloneRuleEffects(const ResolvedWindowRule& diff);
    void revertAloneRuleEffects();
    // The steps of a mapping (view_map.cpp), in their order; where the
    // mapping put the window: with its parent, on a workspace the ordinary
    // way, or in a scratchpad (the one of its launch or another).
    enum class MapPlacement { WithParent, Workspace, Scratchpad, LaunchScratchpad };
    static bool intoScratchpad(MapPlacement placed);
    ResolvedWindowRule resolveOpeningOnMap();
    OpeningFacts openingFacts() const;
    MapPlacement placeOnMap(const ResolvedWindowRule& rule, const OpeningPlan& plan,
                            std::pair<int32_t, int32_t> initialSize);
    void applyStatesOnMap(const ResolvedWindowRule& opening, MapPlacement placed);
    bool settleLaunchOnMap(const OpeningPlan& plan, MapPlacement placed);
    void beginOpeningOnMap(const OpeningPlan& plan);
    void announceMap(const OpeningPlan& plan, MapPlacement placed);
    std::optional<std::array<int, 2>> requestOpeningRuleSize(const ResolvedWindowRule& rule,
                                                             std::pair<int32_t, int32_t> initialSize);
    void focusOnOpening(bool scratchpadPath, bool outOfSight);
    void handleIdentityChanged(bool appIdChanged);
    bool focusFollowsPointerAfterUnmap() const;
    void focusWindowUnderPointer(Workspace& at, double x, double y);
    // The steps of an unmapping (view_unmap.cpp).
    void handOnAttachmentsForUnmap();
    void dropMappedStatesForUnmap();
    Output* leaveScratchpadAndOverviewForUnmap(bool closing);
    void moveWorkspaceFocusForUnmap();
    void settlePresentationForUnmap();
    void hideSceneForUnmap();
    void announceUnmap(Output* output);
    void leaveLayoutForUnmap();
    void resetForNextMapping();
    void firstConfigure();
    // The steps of floating and tiling a window (view_float_pin.cpp).
    void floatFromTiling(Focus focus);
    FloatingPoint leaveTilingForFloat();
    void placeFloatedWindow(FloatingPoint origin, int32_t width, int32_t height);
    void tileFromFloating(Focus focus, TilePlacement placement);
    bool takeRefullscreenForTile();
    void restoreSavedColumnWidth();
    // The steps of the first configure (view_first_configure.cpp).
    struct OpeningForecast;
    void forecastOpeningScratchpad(OpeningForecast& forecast) const;
    void forecastOpeningTiling(OpeningForecast& forecast);
    void forecastOpeningWorkspace(OpeningForecast& forecast) const;
    void forecastOpeningAloneRules(OpeningForecast& forecast);
    void forecastOpeningStates(OpeningForecast& forecast) const;
    void configureOpeningFullscreen(const OpeningForecast& forecast);
    void configureOpeningFloating(const OpeningForecast& forecast, const SizeHints& hints);
    LayoutSize openingTiledSize(const OpeningForecast& forecast, bool& inNamedColumn);
    void configureOpeningTiled(const OpeningForecast& forecast, const SizeHints& hints);
    void perCommitRefresh();
    void watchViewSurfaceTree(wlr_surface* surface, wlr_subsurface* subsurface);
    void watchViewSurface(wlr_surface* surface, wlr_subsurface* subsurface);
    void clearViewSurfaceWatches();
    void removeWatch(SurfaceWatch* watch);
    void removeRoleListeners();
    // Places the root tree for a presented box (geometry origin and size)
    // and scales the buffer when the size presentation asks for it.
    void placePresentedBox(const wlr_box& box);
    // What follows the root tree's place: the presented box, the scaled
    // buffer, the chrome and the attached windows.
    void presentPlacedBox(const wlr_box& box);
    void applyPresentedScale(int32_t width, int32_t height);
    void resetPresentedScale();
    void applyEffectiveOpacity();

    void createShadowTree();
    void stackBelowContent();
    void stackAboveContent();
    void handleShadowTreeDestroy();
    Listener shadowTreeDestroy_;

    // Tells of a change of the window's state (view_notices.cpp): at once,
    // or, while an operation holds a NoticeBatch, once that ends.
    void announce(StateChange change);
    void tellNotice(StateChange change);
    // The notices of one operation made of others (a tiling that ends a
    // maximize and takes up fullscreen): while one is held, the kinds its
    // steps announce wait, and when the outermost ends each is told once,
    // in the order they were first announced.
    class NoticeBatch {
    public:
        explicit NoticeBatch(View& view);
        ~NoticeBatch();
        NoticeBatch(const NoticeBatch&) = delete;
        NoticeBatch& operator=(const NoticeBatch&) = delete;

    private:
        View& view_;
    };
    struct PendingNotices {
        std::array<StateChange, static_cast<size_t>(StateChange::Count)> kinds{};
        uint8_t count = 0;
    };
    uint8_t noticeBatches_ = 0;
    PendingNotices pendingNotices_;
    // Tell the client the state without announcing it: the operation that
    // decided it announces its change.
    void sendFullscreenState(bool fullscreen);
    void sendMaximizedState(bool maximized);
    // Floats a tile of a stacking workspace where it is; whether it was tiled.
    bool floatInPlaceForStacking();
    // The one writer of whether the root tree is enabled: applies
    // `sceneShown()`, then refreshes idle inhibition, suspension and, for a
    // fullscreen window, its output's HDR. The setters of what the rule
    // reads call it, and only they.
    void applyShownToScene();
    // Sets a flag the shown rule reads and keeps the root tree to it.
    void changeShownInput(bool& input, bool value);
    // What follows a change of onActiveWorkspace_ for a window that is not
    // pinned: the root tree, and for a mapped window the taskbars, the
    // border and the output's HDR. The caller tells of the change, with the
    // kind it is: the flag's own change, or the end of a pin.
    void followActiveWorkspace();

    // The parts of the window's state (view_state.hpp).
    ViewPinning pinning_;
    FullscreenMemory fullscreenMemory_;
    ClientMaximizeGate clientMaximize_;
    ViewOpening opening_;
    ViewFloating floating_;
    ViewRegion region_;
    DeferredActivation deferredActivation_ = DeferredActivation::None;
    bool onActiveWorkspace_ = true;
    bool inScratchpad_ = false;
    bool slidingWithWorkspace_ = false;
    bool fadingOutOfScratchpad_ = false;
    std::shared_ptr<const DisplacedHome> displacedHome_;
    // Ends a pin: the window goes back under its workspace's floating tree
    // and follows whether that workspace is shown. With `ForFullscreen` the
    // pin waits for fullscreen to end, else it is forgotten.
    // The caller ends with `settlePinChange` once the window is where the
    // end of the pin puts it (unmapping, which forgets every state, alone
    // does not).
    enum class Unpin : uint8_t { Forget = 0, ForFullscreen = 1 };
    void unpinToFloating(Unpin how);
    void settlePinChange();

    // The mapping has begun (the opening rules are being applied).
    bool mapBegun_ = false;
    // A launch placement waits for the window.
    bool launchPlacementActive_ = false;
    // What the X11 client was last told of its states, and whether the
    // smaller size it asked for while fullscreen is granted.
    bool x11ScheduledFullscreen_ = false;
    bool x11ScheduledMaximized_ = false;
    bool x11ScheduledActivated_ = false;
    bool x11FullscreenClientSizeAccepted_ = false;
    bool captureExcluded_ = false;
    bool captureBlocked_ = false;
    // Presentation (view_presentation.cpp): a layout target is set; the
    // running fade is a plain fade, not the opening; the layout motion and
    // the size asked of the client.
    bool positionTargetSet_ = false;
    bool plainFade_ = false;
    bool layoutMotionActive_ = false;
    bool layoutMotionHeld_ = false;
    bool presentedScaled_ = false;
    bool tiledSizeRequestPending_ = false;
    bool shadowPooled_ = false;
    // The animation slots (view_animation_slots.cpp) are bound, and the drag
    // deformation is applied to them.
    bool animationSlotsBound_ = false;
    bool deformationApplied_ = false;
    bool foreignActivated_ = false;
    bool borderFocused_ = false;
    // The focus chrome has been applied since the last configuration
    // refresh; until it is, the next application jumps.
    bool borderFocusKnown_ = false;
    uint32_t wmCapabilities_ = ~0u;
    // The floating size the first configure asked for, while the mapping
    // applies the opening rules.
    std::pair<int32_t, int32_t> openingRuleSizeAsked_{0, 0};
    int targetX_ = 0;
    int targetY_ = 0;
    std::vector<SurfaceWatch*> surfaceWatches_;

    Listener dialogSetModalListener_;
    Listener dialogDestroyListener_;
    Listener mapListener_;
    Listener unmapListener_;
    Listener rootSurfaceDestroyListener_;
    Listener commitListener_;
    Listener roleDestroyListener_;
    Listener requestMaximizeListener_;
    Listener requestFullscreenListener_;
    Listener requestMinimizeListener_;
    Listener requestMoveListener_;
    Listener requestResizeListener_;
    Listener setTitleListener_;
    Listener setAppIdListener_;
    Listener setParentListener_;
    Listener extForeignDestroyListener_;
    Listener captureSourceDestroyListener_;
    Listener foreignActivateListener_;
    Listener foreignCloseListener_;
    Listener foreignMinimizeListener_;
    Listener foreignDestroyListener_;
    Listener xwaylandRequestConfigureListener_;
    Listener xwaylandRequestActivateListener_;
    Listener xwaylandSetHintsListener_;
    Listener xwaylandShapeChangedListener_;
    Listener xwaylandSetDecorationsListener_;
};

} // namespace halvoren
