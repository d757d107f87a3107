// The colour-management protocol: image descriptions of clients and outputs and the colours surfaces are drawn with.

#include "color/color_manager.hpp"

#include <algorithm>
#include <cstdlib>

#include "color/color_host.hpp"
#include "color/color_manager_impl.hpp"
#include "server/scene.hpp"

#include "color-management-v1-protocol.h"

extern "C" {
#include <wlr/types/wlr_color_management_v1.h>
#include <wlr/types/wlr_output.h>
}

namespace halvoren {
namespace {

using Impl = ColorManager::Impl;
using Surface = Impl::Surface;
using SurfaceFeedback = Impl::SurfaceFeedback;
using ManagedOutput = Impl::ManagedOutput;
using ManagedScene = Impl::ManagedScene;

// Serves the colour management protocol and feeds its results into scene drawing. Construction
// reads what the renderer supports, installs a colour resolver on the main scene and then
// publishes the global; if an earlier step fails there is no global and valid() is false. A
// client's description goes from the request into pending, with the surface's commit into current,
// and from there to the resolver. Records of surfaces, outputs and feedbacks are tied to both a
// protocol resource and a wlroots object; whichever is destroyed first detaches and deletes the
// record.
constexpr uint32_t kVersion = 3;
// Announced to every client, in this order; the BT.2100 request only from version 3.
constexpr uint32_t kFeatures[] = {
    WP_COLOR_MANAGER_V1_FEATURE_PARAMETRIC,
    WP_COLOR_MANAGER_V1_FEATURE_SET_MASTERING_DISPLAY_PRIMARIES,
    WP_COLOR_MANAGER_V1_FEATURE_SET_PRIMARIES,
    WP_COLOR_MANAGER_V1_FEATURE_SET_LUMINANCES,
    WP_COLOR_MANAGER_V1_FEATURE_EXTENDED_TARGET_VOLUME,
    WP_COLOR_MANAGER_V1_FEATURE_WINDOWS_SCRGB,
};
constexpr uint32_t kBt2100Feature = WP_COLOR_MANAGER_V1_FEATURE_WINDOWS_BT2100;
// If the renderer lacks one of these or of kRequiredPrimaries, the constructor returns early and
// the protocol is not offered at all.
constexpr uint32_t kRequiredTransferFunctions[] = {kTfPq, kTfExtLinear};
constexpr uint32_t kRequiredPrimaries[] = {kPrimariesSrgb, kPrimariesBt2020};
// Used for outputs the host has no colour state for, and when no output can be found for a
// surface.
constexpr float kDefaultSdrWhite = 203.0f;

// Takes ownership of the C array and frees it once copied. A null list gives an empty vector, and
// free() accepts null.
template <typename T>
std::vector<uint32_t> copyList(T* list, size_t length) {
    std::vector<uint32_t> out;
    if (list) out.assign(list, list + length);
    free(list);
    return out;
}

bool contains(const std::vector<uint32_t>& list, uint32_t value) {
    return std::ranges::find(list, value) != list.end();
}

Impl* implOf(wl_resource* resource) { return static_cast<Impl*>(wl_resource_get_user_data(resource)); }

// Surface states ------------------------------------------------------------

void initSurfaceState(void* state) { new (state) SurfaceColorState(); }

// wlroots allocates state_size bytes for a cached state and init_state constructs the object in
// them. Without move_state the bytes are simply copied, and without finish_state no destructor
// runs, so SurfaceColorState has to stay trivially copyable and own no memory.
const wlr_surface_synced_impl syncedImplementation = {
    .state_size = sizeof(SurfaceColorState),
    .init_state = initSurfaceState,
    .finish_state = nullptr,
    .move_state = nullptr,
    .commit = nullptr,
};

// Two unset states are equal whatever their descriptions hold, because unsetting clears the flag
// alone and leaves the old values behind.
bool statesDiffer(const SurfaceColorState& a, const SurfaceColorState& b) {
    if (a.set != b.set) return true;
    return a.set && !colorDescriptionsEqual(a.description, b.description);
}

// The values the scene draws a surface's buffers with.
struct BufferColors {
    wlr_color_transfer_function transferFunction = static_cast<wlr_color_transfer_function>(0);
    wlr_color_named_primaries primaries = WLR_COLOR_NAMED_PRIMARIES_SRGB;
    const wlr_color_primaries* customPrimaries = nullptr;
    wlr_scene_buffer_luminances luminances{};
    bool luminanceFlag = false;
    float multiplier = 1.0f;
};

BufferColors bufferColorsFor(Surface& surface) {
    BufferColors out;
    const ColorDescription& d = surface.current.description;
    out.transferFunction = wlr_color_manager_v1_transfer_function_to_wlr(
        static_cast<wp_color_manager_v1_transfer_function>(d.transferFunction));
    if (d.primaries != 0) {
        out.primaries = wlr_color_manager_v1_primaries_to_wlr(static_cast<wp_color_manager_v1_primaries>(d.primaries));
    } else {
        // The result carries only a pointer to custom primaries, so the values are kept in the
        // surface's record. They must not be used after the record is deleted, and the next call
        // for this surface writes them again.
        const Chromaticities& c = d.customPrimaries;
        surface.resolvedPrimaries = {{c[0], c[1]}, {c[2], c[3]}, {c[4], c[5]}, {c[6], c[7]}};
        out.customPrimaries = &surface.resolvedPrimaries;
    }
    // Without explicit luminances all three stay zero, so the 0.2, 80 and 80 defaults of the
    // description are not passed on as if the client had set them.
    if (d.hasLuminances) out.luminances = {d.minLuminance, d.maxLuminance, d.referenceLuminance};
    out.luminanceFlag = d.sdrWhiteRelative;
    out.multiplier = d.luminanceMultiplier;
    return out;
}

// The callback that registerScene installs, with the Impl as `data`. For a surface without a
// record or a set description it returns with `state` untouched, which leaves the values the
// caller put there.
void resolveSurfaceColor(wlr_surface* wlrSurface, wlr_scene_surface_color_state* state, void* data) {
    auto* impl = static_cast<Impl*>(data);
    auto it = impl->surfaces.find(wlrSurface);
    if (it == impl->surfaces.end() || !it->second->current.set) return;
    const BufferColors colors = bufferColorsFor(*it->second);
    state->transfer_function = colors.transferFunction;
    state->primaries = colors.primaries;
    state->custom_primaries = colors.customPrimaries;
    state->luminances = colors.luminances;
    state->luminance_flag = colors.luminanceFlag;
    state->luminance_multiplier = colors.multiplier;
}

// Walks the tree recursively and updates the colours of each buffer that shows this surface. It
// does not stop at the first match, so a surface shown in several places is updated in all of
// them.
void refreshSceneNode(wlr_scene_node* node, wlr_surface* surface) {
    if (node->type == WLR_SCENE_NODE_TREE) {
        wlr_scene_node* child;
        wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children, link) refreshSceneNode(child, surface);
        return;
    }
    if (node->type != WLR_SCENE_NODE_BUFFER) return;
    wlr_scene_surface* sceneSurface = wlr_scene_surface_try_from_buffer(wlr_scene_buffer_from_node(node));
    if (sceneSurface && sceneSurface->surface == surface) wlr_scene_surface_update_color(sceneSurface);
}

// Surfaces can still commit, unmap or be destroyed while the compositor shuts down; the host is
// then no longer asked to decide about HDR.
void windowHdrChanged(Impl& impl, wlr_surface* surface) {
    if (!impl.host.colorStopping()) impl.host.updateWindowHdr(surface);
}

// Takes the record off the surface and out of the map without freeing it; the callers delete it
// right after. detachOutput and detachFeedback divide the work the same way.
void detachSurface(Surface* record) {
    wlr_surface_synced_finish(&record->synced);
    record->impl->surfaces.erase(record->surface);
}

void destroySurfaceResource(wl_resource* resource) {
    auto* record = static_cast<Surface*>(wl_resource_get_user_data(resource));
    // Null means that the surface or the manager went first and has already deleted the record.
    if (!record) return;
    Impl& impl = *record->impl;
    wlr_surface* surface = record->surface;
    // The record has to leave the map before the scenes are refreshed, or the resolver would still
    // find it and draw with the old description. `impl` and `surface` are copied out above because
    // the record no longer exists by then.
    detachSurface(record);
    delete record;
    for (auto& [scene, managed] : impl.scenes) refreshSceneNode(&scene->tree.node, surface);
    windowHdrChanged(impl, surface);
}

void handleResourceDestroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// Each failed check posts a protocol error, which ends the client's connection. Success writes
// only to pending, so the new colours wait for the surface's next commit.
void handleSetImageDescription(wl_client*, wl_resource* resource, wl_resource* description, uint32_t intent) {
    auto* record = static_cast<Surface*>(wl_resource_get_user_data(resource));
    if (!record) {
        wl_resource_post_error(resource, WP_COLOR_MANAGEMENT_SURFACE_V1_ERROR_INERT, "surface is inert");
        return;
    }
    if (intent != WP_COLOR_MANAGER_V1_RENDER_INTENT_PERCEPTUAL) {
        wl_resource_post_error(resource, WP_COLOR_MANAGEMENT_SURFACE_V1_ERROR_RENDER_INTENT,
                               "unsupported render intent");
        return;
    }
    bool ours = false;
    // The lookup fails in two ways: `ours` stays false for a resource that is not a usable image
    // description, and a null result with `ours` true means the description is not ready yet.
    const ColorDescription* d = imageDescriptionFromResource(description, ours);
    if (!ours) {
        wl_resource_post_error(resource, WP_COLOR_MANAGEMENT_SURFACE_V1_ERROR_IMAGE_DESCRIPTION,
                               "invalid image description");
        return;
    }
    if (!d) {
        wl_resource_post_error(resource, WP_COLOR_MANAGEMENT_SURFACE_V1_ERROR_IMAGE_DESCRIPTION,
                               "image description is not ready");
        return;
    }
    // Copied by value, so the client may destroy its image description straight after this
    // request.
    record->pending.description = *d;
    record->pending.set = true;
}

void handleUnsetImageDescription(wl_client*, wl_resource* resource) {
    auto* record = static_cast<Surface*>(wl_resource_get_user_data(resource));
    if (!record) {
        wl_resource_post_error(resource, WP_COLOR_MANAGEMENT_SURFACE_V1_ERROR_INERT, "surface is inert");
        return;
    }
    record->pending.set = false;
}

const struct wp_color_management_surface_v1_interface surfaceImplementation = {
    .destroy = handleResourceDestroy,
    .set_image_description = handleSetImageDescription,
    .unset_image_description = handleUnsetImageDescription,
};

// Outputs -------------------------------------------------------------------

void refreshOutput(ManagedOutput* record) {
    ColorDescription d = record->impl->outputDescription(record->output);
    // record->description is the one last announced. This runs on each commit of the output, and
    // the comparison keeps commits that leave the colours alone from sending events.
    if (colorDescriptionsEqual(d, record->description)) return;
    record->description = d;
    wp_color_management_output_v1_send_image_description_changed(record->resource);
    wlr_output_schedule_done(record->output);
}

void detachOutput(ManagedOutput* record) { record->impl->outputs.erase(record); }

void destroyOutputResource(wl_resource* resource) {
    auto* record = static_cast<ManagedOutput*>(wl_resource_get_user_data(resource));
    if (!record) return;
    detachOutput(record);
    delete record;
}

void handleOutputGetImageDescription(wl_client*, wl_resource* resource, uint32_t id) {
    auto* record = static_cast<ManagedOutput*>(wl_resource_get_user_data(resource));
    // The client's object can outlive the output. Asking is then no protocol error: the client
    // gets an image description that reports failure with the no-output cause.
    if (!record) {
        handOutFailedImageDescription(resource, id, WP_IMAGE_DESCRIPTION_V1_CAUSE_NO_OUTPUT, "output was destroyed");
        return;
    }
    handOutImageDescription(*record->impl, record->impl->outputDescription(record->output), true, resource, id);
}

const struct wp_color_management_output_v1_interface outputImplementation = {
    .destroy = handleResourceDestroy,
    .get_image_description = handleOutputGetImageDescription,
};

// Feedbacks -----------------------------------------------------------------

void detachFeedback(SurfaceFeedback* record) { record->impl->feedbacks.erase(record); }

void destroyFeedbackResource(wl_resource* resource) {
    auto* record = static_cast<SurfaceFeedback*>(wl_resource_get_user_data(resource));
    if (!record) return;
    detachFeedback(record);
    delete record;
}

void handleGetPreferred(wl_client*, wl_resource* resource, uint32_t id) {
    auto* record = static_cast<SurfaceFeedback*>(wl_resource_get_user_data(resource));
    if (!record) {
        wl_resource_post_error(resource, WP_COLOR_MANAGEMENT_SURFACE_FEEDBACK_V1_ERROR_INERT, "surface is inert");
        return;
    }
    // The stored identity is the one sent with the last change event, so a client can match the
    // description it receives here to that event. A stored 0 counts as no identity and a new one
    // is drawn.
    const uint64_t identity = record->preferredIdentity ? record->preferredIdentity : record->impl->nextIdentity();
    handOutImageDescription(*record->impl, record->preferred, true, resource, id, identity);
}

const struct wp_color_management_surface_feedback_v1_interface feedbackImplementation = {
    .destroy = handleResourceDestroy,
    .get_preferred = handleGetPreferred,
    .get_preferred_parametric = handleGetPreferred,
};

// Manager -------------------------------------------------------------------

void handleGetOutput(wl_client* client, wl_resource* manager, uint32_t id, wl_resource* outputResource) {
    Impl* impl = implOf(manager);
    wl_resource* resource =
        wl_resource_create(client, &wp_color_management_output_v1_interface, wl_resource_get_version(manager), id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(resource, &outputImplementation, nullptr, destroyOutputResource);
    wlr_output* output = wlr_output_from_resource(outputResource);
    // The resource already has its handlers but null user data, so for an output that is gone the
    // object stays inert and later requests take the failure path.
    if (!output) return;
    auto* record = new ManagedOutput{impl, resource, output, impl->outputDescription(output)};
    record->commit.connect<&ManagedOutput::handleCommit>(&output->events.commit, record);
    record->destroy.connect<&ManagedOutput::handleDestroy>(&output->events.destroy, record);
    impl->outputs.insert(record);
    wl_resource_set_user_data(resource, record);
}

void handleGetSurface(wl_client* client, wl_resource* manager, uint32_t id, wl_resource* surfaceResource) {
    Impl* impl = implOf(manager);
    wlr_surface* surface = wlr_surface_from_resource(surfaceResource);
    // Keeps the map at one record for each surface; a second object is a protocol error until the
    // first one is destroyed.
    if (impl->surfaces.contains(surface)) {
        wl_resource_post_error(manager, WP_COLOR_MANAGER_V1_ERROR_SURFACE_EXISTS,
                               "wp_color_management_surface_v1 already exists for this surface");
        return;
    }
    // The unique_ptr frees the record on the error returns below. On success release() hands it to
    // the resource's user data, and from then on the destroy handlers or the Impl destructor
    // delete it.
    auto record = std::make_unique<Surface>(impl, nullptr, surface);
    if (!wlr_surface_synced_init(&record->synced, surface, &syncedImplementation, &record->pending, &record->current)) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource* resource =
        wl_resource_create(client, &wp_color_management_surface_v1_interface, wl_resource_get_version(manager), id);
    if (!resource) {
        // The surface still refers to pending and current inside the record, so this link must be
        // cut before the record is freed on return.
        wlr_surface_synced_finish(&record->synced);
        wl_client_post_no_memory(client);
        return;
    }
    record->resource = resource;
    record->commit.connect<&Surface::handleCommit>(&surface->events.commit, record.get());
    record->map.connect<&Surface::handleMapChange>(&surface->events.map, record.get());
    record->unmap.connect<&Surface::handleMapChange>(&surface->events.unmap, record.get());
    record->destroy.connect<&Surface::handleDestroy>(&surface->events.destroy, record.get());
    impl->surfaces.emplace(surface, record.get());
    wl_resource_set_implementation(resource, &surfaceImplementation, record.release(), destroySurfaceResource);
}

void handleGetSurfaceFeedback(wl_client* client, wl_resource* manager, uint32_t id, wl_resource* surfaceResource) {
    Impl* impl = implOf(manager);
    wlr_surface* surface = wlr_surface_from_resource(surfaceResource);
    wl_resource* resource = wl_resource_create(client, &wp_color_management_surface_feedback_v1_interface,
                                               wl_resource_get_version(manager), id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    // Unlike handleGetSurface this has no check for an existing object: a surface may have several
    // feedbacks, each with its own record and identity.
    auto* record = new SurfaceFeedback{impl, resource, surface, impl->preferredDescription(surface)};
    record->preferredIdentity = impl->nextIdentity();
    record->destroy.connect<&SurfaceFeedback::handleSurfaceDestroy>(&surface->events.destroy, record);
    wl_resource_set_implementation(resource, &feedbackImplementation, record, destroyFeedbackResource);
    impl->feedbacks.insert(record);
}

// kFeatures does not announce ICC support, so a client that asks for it anyway gets a protocol
// error instead of an object.
void handleCreateIccCreator(wl_client*, wl_resource* manager, uint32_t) {
    wl_resource_post_error(manager, WP_COLOR_MANAGER_V1_ERROR_UNSUPPORTED_FEATURE, "ICC profiles are unsupported");
}

void handleCreateParametricCreator(wl_client*, wl_resource* manager, uint32_t id) {
    createParametricCreator(*implOf(manager), manager, id);
}

void handleCreateWindowsScrgb(wl_client*, wl_resource* manager, uint32_t id) {
    createWindowsScrgb(*implOf(manager), manager, id);
}

void handleGetImageDescription(wl_client*, wl_resource* manager, uint32_t, wl_resource*) {
    wl_resource_post_error(manager, WP_COLOR_MANAGER_V1_ERROR_UNSUPPORTED_FEATURE,
                           "referenced image descriptions are unsupported");
}

void handleCreateWindowsBt2100(wl_client*, wl_resource* manager, uint32_t id) {
    createWindowsBt2100(*implOf(manager), manager, id);
}

const struct wp_color_manager_v1_interface managerImplementation = {
    .destroy = handleResourceDestroy,
    .get_output = handleGetOutput,
    .get_surface = handleGetSurface,
    .get_surface_feedback = handleGetSurfaceFeedback,
    .create_icc_creator = handleCreateIccCreator,
    .create_parametric_creator = handleCreateParametricCreator,
    .create_windows_scrgb = handleCreateWindowsScrgb,
    .get_image_description = handleGetImageDescription,
    .create_windows_bt2100 = handleCreateWindowsBt2100,
};

void handleBind(wl_client* client, void* data, uint32_t version, uint32_t id) {
    auto* impl = static_cast<Impl*>(data);
    const uint32_t v = std::min(version, kVersion);
    wl_resource* resource = wl_resource_create(client, &wp_color_manager_v1_interface, static_cast<int>(v), id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(resource, &managerImplementation, impl, nullptr);
    for (uint32_t feature : kFeatures) wp_color_manager_v1_send_supported_feature(resource, feature);
    if (v >= 3) wp_color_manager_v1_send_supported_feature(resource, kBt2100Feature);
    wp_color_manager_v1_send_supported_intent(resource, WP_COLOR_MANAGER_V1_RENDER_INTENT_PERCEPTUAL);
    for (uint32_t tf : impl->transferFunctions) {
        // The list is kept in the newer numbering. A version 1 client is sent 9 for compound power
        // 2.4, later ones 14, and values the client's version cannot name are left out.
        const uint32_t wire = colorTransferFunctionToWire(tf, v);
        if (colorTransferFunctionWireValid(wire, v)) wp_color_manager_v1_send_supported_tf_named(resource, wire);
    }
    for (uint32_t p : impl->primaries) wp_color_manager_v1_send_supported_primaries_named(resource, p);
    // Ends the list of capabilities, so anything new to announce has to be sent before it.
    wp_color_manager_v1_send_done(resource);
}

} // namespace

void Impl::Surface::handleCommit() {
    // The comparison must come before `applied` is overwritten. Because `applied` holds the state
    // of the previous commit, ordinary commits with unchanged colours do not make the host decide
    // about HDR again.
    const bool changed = statesDiffer(current, applied);
    applied = current;
    if (changed) windowHdrChanged(*impl, surface);
}

void Impl::Surface::handleMapChange() { windowHdrChanged(*impl, surface); }

void Impl::Surface::handleDestroy() {
    // Makes the protocol object inert: destroySurfaceResource will return early and further
    // requests get the inert error. Without it the resource would keep a pointer to the record
    // deleted below.
    wl_resource_set_user_data(resource, nullptr);
    detachSurface(this);
    delete this;
}

void Impl::ManagedOutput::handleCommit() { refreshOutput(this); }

void Impl::ManagedOutput::handleDestroy() {
    wl_resource_set_user_data(resource, nullptr);
    detachOutput(this);
    delete this;
}

void Impl::SurfaceFeedback::handleSurfaceDestroy() {
    wl_resource_set_user_data(resource, nullptr);
    detachFeedback(this);
    delete this;
}

void Impl::ManagedScene::handleDestroy() {
    wlr_scene_set_surface_color_resolver(scene, nullptr, nullptr);
    // The map owns this record, so erasing the entry destroys it; no member may be touched
    // afterwards.
    impl->scenes.erase(scene);
}

ColorManager::Impl::Impl(ColorHost& host) : host(host) {
    wlr_renderer* renderer = host.colorRenderer();
    size_t length = 0;
    auto* tfList = wlr_color_manager_v1_transfer_function_list_from_renderer(renderer, &length);
    transferFunctions = copyList(tfList, length);
    length = 0;
    auto* primariesList = wlr_color_manager_v1_primaries_list_from_renderer(renderer, &length);
    primaries = copyList(primariesList, length);
    for (uint32_t tf : kRequiredTransferFunctions)
        if (!contains(transferFunctions, tf)) return;
    for (uint32_t p : kRequiredPrimaries)
        if (!contains(primaries, p)) return;
    // The resolver is installed before the global exists, so descriptions set by clients can reach
    // the scene from the first one on.
    if (!registerScene(host.colorMainScene())) return;
    global = wl_global_create(host.colorDisplay(), &wp_color_manager_v1_interface, kVersion, this, handleBind);
}

ColorManager::Impl::~Impl() {
    // Resolvers are removed first because they carry a pointer to this object. Clients' resources
    // may live on, so the loops below clear their user data, which makes their destroy handlers
    // return early.
    for (auto& [scene, record] : scenes) wlr_scene_set_surface_color_resolver(scene, nullptr, nullptr);
    scenes.clear();
    if (global) wl_global_destroy(global);
    // Iterates over a copy, since detachOutput erases from the set being walked; the surfaces and
    // feedbacks below are copied for the same reason.
    for (ManagedOutput* record : std::vector(outputs.begin(), outputs.end())) {
        wl_resource_set_user_data(record->resource, nullptr);
        detachOutput(record);
        delete record;
    }
    std::vector<Surface*> surfaceRecords;
    for (auto& [surface, record] : surfaces) surfaceRecords.push_back(record);
    for (Surface* record : surfaceRecords) {
        wl_resource_set_user_data(record->resource, nullptr);
        detachSurface(record);
        delete record;
    }
    for (SurfaceFeedback* record : std::vector(feedbacks.begin(), feedbacks.end())) {
        wl_resource_set_user_data(record->resource, nullptr);
        detachFeedback(record);
        delete record;
    }
}

// Registering a scene again reports success without a second listener. The record is stored only
// once the resolver was accepted, so a failure leaves nothing to undo.
bool ColorManager::Impl::registerScene(wlr_scene* scene) {
    if (scenes.contains(scene)) return true;
    auto record = std::make_unique<ManagedScene>(this, scene);
    if (!wlr_scene_set_surface_color_resolver(scene, resolveSurfaceColor, this)) return false;
    record->destroy.connect<&ManagedScene::handleDestroy>(&scene->tree.node.events.destroy, record.get());
    scenes.emplace(scene, std::move(record));
    return true;
}

ColorDescription ColorManager::Impl::outputDescription(wlr_output* output) {
    // Empty for outputs the compositor does not manage; those get an SDR white of 203 and no
    // automatic HDR.
    const auto state = host.outputColorState(output);
    return outputColorDescription(output ? output->image_description : nullptr,
                                  state ? state->sdrWhite : kDefaultSdrWhite, state && state->automaticHdr);
}

ColorDescription ColorManager::Impl::preferredDescription(wlr_surface* surface) {
    wlr_output* windowOutput = host.windowOutput(surface);
    wlr_output* best = nullptr;
    bool bestHdr = false;
    wlr_surface_output* entry;
    wl_list_for_each(entry, &surface->current_outputs, link) {
        const bool hdr = outputDescription(entry->output).hdr;
        // The first output is taken in any case; a later one replaces it only if it is HDR and the
        // best so far is not, or if it is the window's own. For A (SDR), B and C (both HDR) with
        // the window on C, the choice moves from A to B to C; with the window on B it stays at B.
        if (!best || (hdr && (!bestHdr || entry->output == windowOutput))) {
            best = entry->output;
            bestHdr = hdr;
        }
    }
    // A surface that is on no output yet takes its window's output, then the host's preferred one,
    // and without either a plain SDR description.
    if (!best) best = windowOutput ? windowOutput : host.preferredColorOutput();
    return best ? outputDescription(best) : outputColorDescription(nullptr, kDefaultSdrWhite, false);
}

bool ColorManager::Impl::supportsTransferFunction(uint32_t tf) const { return contains(transferFunctions, tf); }

bool ColorManager::Impl::supportsPrimaries(uint32_t p) const { return contains(primaries, p); }

ColorManager::ColorManager(ColorHost& host) : impl_(std::make_unique<Impl>(host)) {}

ColorManager::~ColorManager() = default;

bool ColorManager::valid() const { return impl_->global != nullptr; }

// The pointer leads into the surface's record: a commit can change what it shows, and it dangles
// once the surface or its colour object is destroyed.
const ColorDescription* ColorManager::surfaceDescription(wlr_surface* surface) const {
    auto it = impl_->surfaces.find(surface);
    if (it == impl_->surfaces.end() || !it->second->current.set) return nullptr;
    return &it->second->current.description;
}

bool ColorManager::surfaceRequiresHdrOutput(wlr_surface* surface) const {
    const ColorDescription* d = surfaceDescription(surface);
    return d && colorDescriptionRequestsHdrOutput(*d);
}

// Sets a buffer's colours directly instead of through the resolver. A surface without a record
// leaves the buffer as it is, while one whose description was unset writes the BufferColors
// defaults and so clears what an earlier description left.
void ColorManager::applySurfaceDescriptionToBuffer(wlr_surface* surface, wlr_scene_buffer* buffer) const {
    if (!surface || !buffer) return;
    auto it = impl_->surfaces.find(surface);
    if (it == impl_->surfaces.end()) return;
    BufferColors colors;
    if (it->second->current.set) colors = bufferColorsFor(*it->second);
    wlr_scene_buffer_set_transfer_function(buffer, colors.transferFunction);
    wlr_scene_buffer_set_primaries(buffer, colors.primaries);
    wlr_scene_buffer_set_custom_primaries(buffer, colors.customPrimaries);
    wlr_scene_buffer_set_luminances(buffer, &colors.luminances, colors.luminanceFlag);
    wlr_scene_buffer_set_luminance_multiplier(buffer, colors.multiplier);
}

void ColorManager::updatePreferredDescriptions() {
    for (ManagedOutput* record : impl_->outputs) refreshOutput(record);
    for (SurfaceFeedback* record : impl_->feedbacks) {
        ColorDescription d = impl_->preferredDescription(record->surface);
        // The identity is renewed only together with the description, so an unchanged feedback
        // keeps the identity its client already knows.
        if (colorDescriptionsEqual(d, record->preferred)) continue;
        record->preferred = d;
        record->preferredIdentity = impl_->nextIdentity();
        // The version 1 event has a single 32-bit identity; later versions get the high half
        // first, then the low one, so 0x100000005 is sent as 1 and 5.
        if (wl_resource_get_version(record->resource) == 1)
            wp_color_management_surface_feedback_v1_send_preferred_changed(
                record->resource, static_cast<uint32_t>(record->preferredIdentity));
        else
            wp_color_management_surface_feedback_v1_send_preferred_changed2(
                record->resource, static_cast<uint32_t>(record->preferredIdentity >> 32),
                static_cast<uint32_t>(record->preferredIdentity));
    }
}

bool ColorManager::registerScene(wlr_scene* scene) { return impl_->registerScene(scene); }

} // namespace halvoren
