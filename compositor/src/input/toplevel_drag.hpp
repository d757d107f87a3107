#pragma once
// The xdg-toplevel-drag protocol: a client that starts a drag-and-drop may
// attach one of its windows to the drag's data source, and the window then
// follows the pointer like an interactive move until the drag ends.

#include <cstdint>
#include <memory>
#include <vector>

#include <wayland-server-core.h>

struct wlr_data_source;
struct wlr_drag;
struct wlr_xdg_toplevel;

namespace halvoren {

class Server;
class View;

class ToplevelDragManager {
public:
    explicit ToplevelDragManager(Server& server);
    ~ToplevelDragManager();
    ToplevelDragManager(const ToplevelDragManager&) = delete;
    ToplevelDragManager& operator=(const ToplevelDragManager&) = delete;

    struct Drag {
        ToplevelDragManager* manager = nullptr;
        wl_resource* resource = nullptr;
        wl_resource* sourceResource = nullptr;
        wlr_xdg_toplevel* toplevel = nullptr;
        int32_t xOffset = 0;
        int32_t yOffset = 0;
        bool started = false;
        bool ended = false;
        bool intoLayout = false;
        bool intoLayoutKnown = false;
        wl_listener sourceDestroyListener{};
        wl_listener toplevelDestroyListener{};
        wl_listener dropListener{};
    };

    // The seat's data drag began or went away.
    void start(wlr_drag* drag);
    void finish();
    // True when the source belongs to a toplevel drag: it may not become the selection.
    bool rejectSelection(wlr_data_source* source);
    bool attached(const wlr_xdg_toplevel* toplevel) const;
    void mapped(View* view, bool intoLayout);
    void unmapped(View* view);
    // A release over nothing that takes the drop completes the drag.
    void dropWithoutTarget(uint32_t button);

    Server& server;
    wl_global* global = nullptr;
    std::vector<wl_resource*> managerResources;
    std::vector<std::unique_ptr<Drag>> drags;
    Drag* activeDrag = nullptr;

private:
    static void bind(wl_client* client, void* data, uint32_t version, uint32_t id);
    static void destroyResource(wl_client* client, wl_resource* resource);
    static void getDrag(wl_client* client, wl_resource* resource, uint32_t id, wl_resource* source);
    static void requestDestroy(wl_client* client, wl_resource* resource);
    static void attach(wl_client* client, wl_resource* resource, wl_resource* toplevel, int32_t x, int32_t y);
    static void destroyManager(wl_resource* resource);
    static void destroyDrag(wl_resource* resource);
    static void sourceDestroyed(wl_listener* listener, void* data);
    static void toplevelDestroyed(wl_listener* listener, void* data);
    static void dropped(wl_listener* listener, void* data);
    static const void* managerImpl();
    static const void* dragImpl();

    void move(Drag& drag, bool intoLayout);
    void detach(Drag& drag);
    View* viewOf(const Drag& drag) const;
    bool sourceInUse(wl_resource* source) const;
};

} // namespace halvoren
