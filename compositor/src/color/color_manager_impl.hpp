/*
 * Defines the state that both halves of the colour manager work on, with Impl as the hub. The
 * records for surfaces, feedback objects, outputs and scenes keep a pointer back to Impl beside
 * their listeners, so an event that reaches a record can get at the shared tables. The free
 * functions that build descriptions take Impl for its supported lists and its identity counter.
 * Going the other way, imageDescriptionFromResource turns a client's object back into a
 * ColorDescription and needs no Impl.
 */
#pragma once
// The colour manager's records, shared by its surface/output side and its
// image descriptions.

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/listener.hpp"

#include "color/color_description.hpp"
#include "color/color_manager.hpp"
#include "server/wlr_color.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
}

struct wlr_output;

namespace halvoren {

class ColorHost;

struct SurfaceColorState {
    ColorDescription description;
    bool set = false;
};

struct ColorManager::Impl {
    struct Surface {
        Impl* impl;
        wl_resource* resource;
        wlr_surface* surface;
        wlr_surface_synced synced{};
        SurfaceColorState pending;
        SurfaceColorState current;
        SurfaceColorState applied;
        wlr_color_primaries resolvedPrimaries{};
        Listener commit;
        Listener map;
        Listener unmap;
        Listener destroy;

        void handleCommit();
        void handleMapChange();
        void handleDestroy();
    };

    struct SurfaceFeedback {
        Impl* impl;
        wl_resource* resource;
        wlr_surface* surface;
        ColorDescription preferred;
        uint64_t preferredIdentity = 0;
        Listener destroy;

        void handleSurfaceDestroy();
    };

    struct ManagedOutput {
        Impl* impl;
        wl_resource* resource;
        wlr_output* output;
        ColorDescription description;
        Listener commit;
        Listener destroy;

        void handleCommit();
        void handleDestroy();
    };

    struct ManagedScene {
        Impl* impl;
        wlr_scene* scene;
        Listener destroy;

        void handleDestroy();
    };

    explicit Impl(ColorHost& host);
    ~Impl();

    ColorHost& host;
    wl_global* global = nullptr;
    uint64_t identityCounter = 0;
    std::vector<uint32_t> transferFunctions;
    std::vector<uint32_t> primaries;
    // The surface, feedback and output containers hold plain pointers, so erasing an entry frees
    // nothing. The scene map owns its records: erasing an entry deletes the ManagedScene, and a
    // member function that erases its own record must not touch its fields afterwards.
    std::unordered_map<wlr_surface*, Surface*> surfaces;
    std::unordered_set<SurfaceFeedback*> feedbacks;
    std::unordered_set<ManagedOutput*> outputs;
    std::unordered_map<wlr_scene*, std::unique_ptr<ManagedScene>> scenes;

    bool registerScene(wlr_scene* scene);
    ColorDescription outputDescription(wlr_output* output);
    ColorDescription preferredDescription(wlr_surface* surface);
    bool supportsTransferFunction(uint32_t tf) const;
    bool supportsPrimaries(uint32_t p) const;
    // Increments before returning, so the first identity is 1. Zero stays free to mean "no fixed
    // identity" in handOutImageDescription.
    uint64_t nextIdentity() { return ++identityCounter; }
};

// Image descriptions (the objects every description request hands out).
void handOutImageDescription(ColorManager::Impl& impl, const ColorDescription& description, bool informationAllowed,
                             wl_resource* requester, uint32_t id, uint64_t fixedIdentity = 0);
// Still creates an object under the id, but one without a record, which is why
// imageDescriptionFromResource can return null while `ours` is true.
void handOutFailedImageDescription(wl_resource* requester, uint32_t id, uint32_t cause, std::string_view message);
// The description of one of this server's image-description objects; null
// for a failed one. Sets `ours` to whether the resource is one at all.
const ColorDescription* imageDescriptionFromResource(wl_resource* resource, bool& ours);
void createParametricCreator(ColorManager::Impl& impl, wl_resource* manager, uint32_t id);
void createWindowsScrgb(ColorManager::Impl& impl, wl_resource* manager, uint32_t id);
void createWindowsBt2100(ColorManager::Impl& impl, wl_resource* manager, uint32_t id);

} // namespace halvoren
