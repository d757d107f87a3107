#pragma once
// The window object of the compositor: one xdg-shell toplevel with its scene
// trees, its place on a workspace, its state as told to the client and its
// life from the role's announcement to its destruction.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wayland-server-core.h>

extern "C" {
#include <wlr/util/box.h>
}

#include "app/listener.hpp"
#include "server/animatable.hpp"
#include "view/scene_node.hpp"

struct wlr_ext_foreign_toplevel_handle_v1;
struct wlr_scene_tree;
struct wlr_subsurface;
struct wlr_surface;
struct wlr_xdg_popup;
struct wlr_xdg_toplevel;

namespace halvoren {

class Output;
class Server;
class Workspace;

// Why a window is being attached to a workspace's layout: 0 restores and
// re-insertions, 1 a newly mapped window, 2 a window moved by an action.
enum class LayoutAttachOrigin : uint8_t { Internal = 0, Mapped = 1, Moved = 2 };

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
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The window that owns a surface (through popups to their toplevel).
    static View* fromSurface(wlr_surface* surface);

    // Animatable: windows present at once; nothing animates between frames.
    uint8_t animationPhase() const override { return 0; }
    bool tickAnimations(double nowMs) override;
    bool hasActiveAnimations() const override { return false; }
    bool animatesOn(const Output* output) const override;

    // Role.
    wlr_surface* rootSurface() const;
    const char* title() const;
    const char* appId() const;
    bool scheduledFullscreen() const;
    bool scheduledMaximized() const;
    bool scheduledActivated() const;
    bool currentFullscreen() const;
    bool requestedMaximized() const;
    bool requestedFullscreen() const;
    void setActivatedState(bool activated);
    void setFullscreenState(bool fullscreen);
    void setMaximizedState(bool maximized);
    void setTiledState(uint32_t edges);
    void requestClose();
    bool roleInitialized() const;
    bool openingConfigurePending() const;
    std::pair<int32_t, int32_t> scheduledSize() const;
    uint32_t configureSize(int32_t width, int32_t height);
    wlr_box geometryBox() const;
    wlr_box committedContentBox() const { return geometryBox(); }
    SizeHints sizeHints() const;
    void forEachSurface(SurfaceIterator iterator, void* data) const;
    bool acceptsKeyboardFocus() const { return true; }
    bool looksTiled() const;
    int pid() const;

    // Attachments: windows are never attached yet, so every window is its
    // own placement root and takes its own input.
    View* placementRoot() { return this; }
    const View* placementRoot() const { return this; }
    View* inputDelegate() { return this; }
    View* shellParent() const;

    // Geometry in layout coordinates.
    int layoutX() const;
    int layoutY() const;
    int layoutTargetX() const { return targetX_; }
    int layoutTargetY() const { return targetY_; }
    bool positioned() const { return positionTargetSet; }
    bool layoutFullscreen() const { return scheduledFullscreen(); }
    wlr_box targetBox() const;
    void setPosition(int x, int y);
    void setLayoutTarget(int x, int y);
    // Moves the window to a tiled box and asks the client for its size.
    void presentTiledBox(const wlr_box& box);
    void requestTiledSize(int32_t width, int32_t height);

    // Scene and output.
    Output* currentOutput() const;
    wlr_scene_tree* homeTree() const;
    void setSceneParent(wlr_scene_tree* parent);
    void setNodeEnabled(bool enabled);
    void setOnActiveWorkspace(bool active);
    bool presented() const;
    void raiseToTop();
    void notifyOutputScale();
    void unconstrainPopup(wlr_xdg_popup* popup);
    void scheduleFrame();

    // Focus plumbing.
    void applySeatFocus(bool giveKeyboard, bool raise);
    void setForeignActivated(bool activated);
    void setBorderFocused(bool focused) { borderFocused = focused; }
    void setUrgent(bool urgent);

    // Workspace membership.
    void setWorkspace(Workspace* workspace, bool attach, LayoutAttachOrigin origin = LayoutAttachOrigin::Internal);
    void moveToWorkspace(Workspace* workspace, bool attach, LayoutAttachOrigin origin = LayoutAttachOrigin::Internal);
    void detachWorkspace();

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

    Server& server;
    wlr_xdg_toplevel* toplevel = nullptr;
    std::optional<std::string> xdgTag;
    uint8_t contentType = 0;

    wlr_scene_tree* rootTree = nullptr;
    wlr_scene_tree* surfaceTree = nullptr;

    std::optional<bool> xdgDecorationPreference;
    std::optional<bool> legacyDecorationPreference;

    bool tabHidden = false;
    bool minimized = false;

    wlr_ext_foreign_toplevel_handle_v1* extForeignHandle = nullptr;

    Workspace* workspace = nullptr;
    bool mapped = false;
    bool mapBegun = false;

    bool positionTargetSet = false;
    wlr_box presentedBox{};
    wlr_box tiledBox{};
    std::pair<int32_t, int32_t> tiledSizeRequest{0, 0};

    bool tiled = true;
    bool maximizedToEdges = false;
    bool pinned = false;
    bool onActiveWorkspace = true;
    bool inScratchpad = false;
    bool urgent = false;
    bool foreignActivated = false;
    bool borderFocused = false;
    std::pair<int32_t, int32_t> committedContentSize{0, 0};

    // A watch on one surface of the window's tree, for its content type.
    struct SurfaceWatch;
    void syncContentType(wlr_surface* changed);

private:

    static void onMap(wl_listener* listener, void* data);
    static void onUnmap(wl_listener* listener, void* data);
    static void onRootSurfaceDestroy(wl_listener* listener, void* data);
    static void onCommit(wl_listener* listener, void* data);
    static void onRoleDestroy(wl_listener* listener, void* data);
    static void onRequestMaximize(wl_listener* listener, void* data);
    static void onRequestFullscreen(wl_listener* listener, void* data);
    static void onRequestMinimize(wl_listener* listener, void* data);
    static void onSetTitle(wl_listener* listener, void* data);
    static void onSetAppId(wl_listener* listener, void* data);
    static void onExtForeignDestroy(wl_listener* listener, void* data);
    void handleRequestState();
    void handleIdentityChanged();
    void firstConfigure();
    void perCommitRefresh();
    void watchViewSurfaceTree(wlr_surface* surface, wlr_subsurface* subsurface);
    void watchViewSurface(wlr_surface* surface, wlr_subsurface* subsurface);
    void clearViewSurfaceWatches();
    void removeWatch(SurfaceWatch* watch);
    void removeRoleListeners();

    int targetX_ = 0;
    int targetY_ = 0;
    std::vector<SurfaceWatch*> surfaceWatches_;

    wl_listener mapListener_{};
    wl_listener unmapListener_{};
    wl_listener rootSurfaceDestroyListener_{};
    wl_listener commitListener_{};
    wl_listener roleDestroyListener_{};
    wl_listener requestMaximizeListener_{};
    wl_listener requestFullscreenListener_{};
    wl_listener requestMinimizeListener_{};
    wl_listener setTitleListener_{};
    wl_listener setAppIdListener_{};
    wl_listener extForeignDestroyListener_{};
};

} // namespace halvoren
