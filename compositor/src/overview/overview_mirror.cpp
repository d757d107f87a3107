// The buffer nodes through which the overview shows copies of client surfaces.

#include "overview/overview_mirror.hpp"

#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_buffer.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_linux_drm_syncobj_v1.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_presentation_time.h>
}

namespace halvoren {
namespace {

// The overview hit-tests its cards and previews itself.
bool rejectInput(wlr_scene_buffer*, double*, double*) { return false; }

} // namespace

// Nodes that are neither buffer nor tree end the search with null. The match goes through
// wlr_scene_surface, which a node from makeMirrorBuffer does not have, so a copy is never taken
// for the client's own node.
wlr_scene_buffer* mirrorSourceBuffer(wlr_scene_node* node, wlr_surface* surface) {
    if (!node || !surface) return nullptr;
    if (node->type == WLR_SCENE_NODE_BUFFER) {
        wlr_scene_buffer* buffer = wlr_scene_buffer_from_node(node);
        wlr_scene_surface* shown = wlr_scene_surface_try_from_buffer(buffer);
        return shown && shown->surface == surface ? buffer : nullptr;
    }
    if (node->type != WLR_SCENE_NODE_TREE) return nullptr;
    wlr_scene_node* child;
    wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children,
                     link) if (wlr_scene_buffer* found = mirrorSourceBuffer(child, surface)) return found;
    return nullptr;
}

wlr_scene_buffer* makeMirrorBuffer(wlr_scene_tree* parent) {
    wlr_scene_buffer* buffer = parent ? wlr_scene_buffer_create(parent, nullptr) : nullptr;
    if (!buffer) return nullptr;
    wlr_scene_buffer_set_filter_mode(buffer, WLR_SCALE_FILTER_BILINEAR);
    buffer->point_accepts_input = rejectInput;
    return buffer;
}

void shareSurfaceBuffer(wlr_scene_buffer* buffer, wlr_surface* surface) {
    if (!surface->buffer) {
        wlr_scene_buffer_set_buffer(buffer, nullptr);
        return;
    }
    wlr_scene_buffer_set_buffer_options options{};
    // With the surface's damage the scene can repaint just the part of the copy that changed, not
    // all of it.
    options.damage = &surface->buffer_damage;
    // The copy samples the same buffer as the client's own node, so it too must wait until the
    // client's rendering is done. Surfaces without explicit sync leave the timeline null, and
    // nothing is waited for.
    if (wlr_linux_drm_syncobj_surface_v1_state* sync = wlr_linux_drm_syncobj_v1_get_surface_state(surface)) {
        options.wait_timeline = sync->acquire_timeline;
        options.wait_point = sync->acquire_point;
    }
    wlr_scene_buffer_set_buffer_with_options(buffer, &surface->buffer->base, &options);
}

void setMirrorOpaqueRegion(wlr_scene_buffer* buffer, const pixman_region32_t* region, double fromX, double fromY,
                           double sx, double sy) {
    pixman_region32_t opaque;
    pixman_region32_init(&opaque);
    int count = 0;
    const pixman_box32_t* rects = pixman_region32_rectangles(const_cast<pixman_region32_t*>(region), &count);
    for (int i = 0; i < count; ++i) {
        // At scale 0.5 from the origin, a rectangle from 1 to 10 becomes 1 to 5. One from 1 to 2
        // becomes 1 to 1, which is empty and is skipped below.
        const int x1 = int(std::ceil((rects[i].x1 - fromX) * sx)), y1 = int(std::ceil((rects[i].y1 - fromY) * sy));
        const int x2 = int(std::floor((rects[i].x2 - fromX) * sx)), y2 = int(std::floor((rects[i].y2 - fromY) * sy));
        if (x1 < x2 && y1 < y2) pixman_region32_union_rect(&opaque, &opaque, x1, y1, x2 - x1, y2 - y1);
    }
    wlr_scene_buffer_set_opaque_region(buffer, &opaque);
    // The node took a copy of the region, so the local one can be freed.
    pixman_region32_fini(&opaque);
}

void reportMirrorSample(wlr_surface* surface, const wlr_scene_output_sample_event& event) {
    wlr_output* output = event.output->output;
    // The two calls differ in what the client's feedback says: only a buffer scanned out directly
    // counts as shown without a copy.
    if (event.direct_scanout)
        wlr_presentation_surface_scanned_out_on_output(surface, output);
    else
        wlr_presentation_surface_textured_on_output(surface, output);
    wlr_linux_drm_syncobj_surface_v1_state* sync = wlr_linux_drm_syncobj_v1_get_surface_state(surface);
    // The release point keeps the client from reusing the buffer while this output still reads it
    // for the copy. It takes both a client using explicit sync and a timeline from the renderer.
    if (sync && event.release_timeline)
        wlr_linux_drm_syncobj_v1_state_add_release_point(sync, event.release_timeline, event.release_point,
                                                         output->event_loop);
}

} // namespace halvoren
