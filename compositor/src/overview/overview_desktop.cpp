// The desktop inside every workspace preview: live copies of the output's
// wallpapers and panels (its background and bottom layer surfaces), scaled
// with the preview, cut to it and kept in step with the surfaces' commits.

#include "overview/overview.hpp"

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
}

#include "config/config_store.hpp"
#include "output/output.hpp"
#include "overview/overview_mirror.hpp"

namespace halvoren {
namespace {

// Keeps one record per desktop surface of an output and, under each workspace background, one
// mirror node per record. refreshDesktop compares the host's list with the records and rebuilds
// both only when the surfaces or their order changed. A commit then runs syncDesktopMirrors for
// the content, followed by a layout for size and place. A mirror holds a raw pointer to its
// record, so the two are dropped together, and listeners are unlinked before the struct that
// embeds them is freed.
void removeListeners(Overview::DesktopMirror& mirror) {
    wl_list_remove(&mirror.outputSample.link);
    wl_list_remove(&mirror.frameDone.link);
}

void dropMirror(Overview::DesktopMirror& mirror) {
    // The links sit in lists that belong to the buffer node, so they have to come out while the
    // node still exists.
    removeListeners(mirror);
    if (mirror.buffer) wlr_scene_node_destroy(&mirror.buffer->node);
}

void removeListeners(Overview::DesktopSurface& desktop) {
    wl_list_remove(&desktop.commit.link);
    wl_list_remove(&desktop.destroy.link);
    // Valid without a node too: setNode leaves this link initialised to itself, and removing such
    // a link is harmless.
    wl_list_remove(&desktop.nodeDestroy.link);
}

// The record follows the layer surface's tree, which may go before the surface.
void setNode(Overview::DesktopSurface& desktop, wlr_scene_tree* node) {
    // Expects nodeDestroy.link to be initialised or linked already, because it is removed before
    // anything else. It is initialised again straight after, since wl_list_remove leaves a link
    // that cannot be removed twice.
    if (desktop.node == node) return;
    wl_list_remove(&desktop.nodeDestroy.link);
    wl_list_init(&desktop.nodeDestroy.link);
    desktop.node = node;
    if (node) wl_signal_add(&node->node.events.destroy, &desktop.nodeDestroy);
}

} // namespace

void Overview::collectDesktopSurfaces(const Output& output, std::vector<DesktopEntry>& entries) const {
    entries.clear();
    // With the option off the list stays empty, which makes refreshDesktop tear down mirrors that
    // are still there.
    if (!config().overview.workspace_wallpaper) return;
    entries = host_.overviewDesktopSurfaces(output);
}

void Overview::refreshDesktop(OutputState& state) {
    std::vector<DesktopEntry> entries;
    if (state.output) collectDesktopSurfaces(*state.output, entries);
    // Order counts as well as membership: two surfaces that swapped places compare unequal and
    // cause a rebuild, because the mirrors are stacked in list order.
    const bool same =
        std::ranges::equal(entries, state.desktopSurfaces, [](const DesktopEntry& entry, const auto& desktop) {
            return entry.surface == desktop->surface;
        });
    if (same) {
        // A surface can get a new scene tree while the list of surfaces stays the same. The ranges
        // compared equal, so both have the same length and the index fits.
        for (size_t i = 0; i < entries.size(); ++i) setNode(*state.desktopSurfaces[i], entries[i].node);
        return;
    }
    clearDesktop(state);
    for (const DesktopEntry& entry : entries) {
        auto desktop = std::make_unique<DesktopSurface>();
        desktop->owner = this;
        // The record keeps the address of the state, so an OutputState must not move while it has
        // desktop records.
        desktop->state = &state;
        desktop->surface = entry.surface;
        desktop->nodeDestroy.notify = onDesktopNodeDestroy;
        // setNode removes this link first, and returns early when the entry has no tree; in both
        // cases the link must already be initialised.
        wl_list_init(&desktop->nodeDestroy.link);
        setNode(*desktop, entry.node);
        desktop->commit.notify = onDesktopSurfaceCommit;
        wl_signal_add(&entry.surface->events.commit, &desktop->commit);
        desktop->destroy.notify = onDesktopSurfaceDestroy;
        wl_signal_add(&entry.surface->events.destroy, &desktop->destroy);
        state.desktopSurfaces.push_back(std::move(desktop));
    }
    // Mirrors point at records, so the records come first. The sync gives the new nodes their
    // buffers at once instead of at each surface's next commit.
    for (WorkspaceBackground& background : state.backgrounds) createRowMirrors(state, background);
    syncDesktopMirrors(state);
}

void Overview::clearRowMirrors(WorkspaceBackground& background) {
    for (const auto& mirror : background.mirrors) dropMirror(*mirror);
    background.mirrors.clear();
}

void Overview::clearDesktop(OutputState& state) const {
    for (const auto& desktop : state.desktopSurfaces) removeListeners(*desktop);
    // From here until the loop below has run, the mirrors' source pointers dangle; dropMirror
    // touches only the listeners and the buffer, never the source.
    state.desktopSurfaces.clear();
    for (WorkspaceBackground& background : state.backgrounds) clearRowMirrors(background);
}

void Overview::createRowMirrors(OutputState& state, WorkspaceBackground& background) const {
    if (!background.tree) return;
    // A new scene node goes on top of its siblings, so following the records from bottom to top
    // gives the copies the same stacking as the surfaces.
    for (const auto& desktop : state.desktopSurfaces) {
        wlr_scene_buffer* buffer = makeMirrorBuffer(background.tree);
        // A failed node leaves out only this copy. The mirrors can then be fewer than the records,
        // so pair them through source and not by index.
        if (!buffer) continue;
        auto mirror = std::make_unique<DesktopMirror>();
        mirror->source = desktop.get();
        mirror->buffer = buffer;
        mirror->outputSample.notify = onDesktopMirrorOutputSample;
        wl_signal_add(&buffer->events.output_sample, &mirror->outputSample);
        mirror->frameDone.notify = onDesktopMirrorFrameDone;
        wl_signal_add(&buffer->events.frame_done, &mirror->frameDone);
        background.mirrors.push_back(std::move(mirror));
    }
}

void Overview::syncDesktopMirrors(const OutputState& state) const {
    for (const WorkspaceBackground& background : state.backgrounds)
        for (const auto& mirror : background.mirrors) {
            wlr_surface* surface = mirror->source->surface;
            wlr_scene_buffer* buffer = mirror->buffer;
            shareSurfaceBuffer(buffer, surface);
            // The call above has just cleared the node, so there is no content left to crop or
            // turn.
            if (!surface->buffer) continue;
            wlr_fbox source{};
            // The copy needs the client's own crop and transform, or a surface using a viewport or
            // a rotated buffer would look different in the preview.
            wlr_surface_get_buffer_source_box(surface, &source);
            wlr_scene_buffer_set_source_box(buffer, &source);
            wlr_scene_buffer_set_transform(buffer, surface->current.transform);
            wlr_scene_node* node = mirror->source->node ? &mirror->source->node->node : nullptr;
            // The lookup gives null when the tree is gone, and the copied colour state then stays
            // as it was. The host's call comes second, so what it sets replaces what was copied
            // here.
            if (wlr_scene_buffer* own = mirrorSourceBuffer(node, surface)) wlr_scene_buffer_copy_color(buffer, own);
            host_.overviewApplySurfaceColor(surface, buffer);
        }
}

// Gives the surface's box relative to its output: a node at x 1930 on an output starting at 1920
// gets x 10. False means there is nothing to show. Only the node's own enabled flag counts;
// wlr_scene_node_coords also reports on the ancestors, but that result is not used, so a hidden
// parent does not hide the copies.
bool Overview::desktopSourceBox(const DesktopSurface& desktop, wlr_box& box) const {
    if (!desktop.node || !desktop.state || !desktop.state->output) return false;
    const wlr_box output = host_.overviewOutputBox(*desktop.state->output);
    int x = 0, y = 0;
    wlr_scene_node_coords(&desktop.node->node, &x, &y);
    box = {x - output.x, y - output.y, desktop.surface->current.width, desktop.surface->current.height};
    return desktop.node->node.enabled && box.width > 0 && box.height > 0;
}

// Each copy sits in its preview where the surface sits on the output; a
// wallpaper over the whole output takes the preview's rounded corners.
void Overview::layoutDesktopMirrors(OutputState& state, const PreviewMetrics& metrics, double row) const {
    const double z = metrics.zoom;
    // The cap keeps the later cast to uint16_t in range. A radius of 12 at zoom 0.5 becomes 6.
    const int32_t radius = std::min(65535, int32_t(std::lround(config().appearance.corner_radius * z)));
    for (size_t i = 0; i < state.backgrounds.size(); ++i) {
        WorkspaceBackground& background = state.backgrounds[i];
        if (!background.tree || background.mirrors.empty()) continue;
        const wlr_box preview = previewBox(metrics, row, i);
        // A surface may reach past its output, and its copy would then spill over the neighbouring
        // previews without this clip.
        wlr_scene_tree_set_clip(background.tree, &preview);
        for (const auto& mirror : background.mirrors) {
            wlr_scene_buffer* buffer = mirror->buffer;
            wlr_box b{};
            const bool shown = desktopSourceBox(*mirror->source, b);
            wlr_scene_node_set_enabled(&buffer->node, shown);
            if (!shown) continue;
            // At least one pixel, because the scene takes a destination size of 0 as the buffer's
            // own size. A bar 2 high at zoom 0.2 rounds from 0.4 to 0 and is raised to 1.
            const int dw = std::max(1, int(std::lround(b.width * z))), dh = std::max(1, int(std::lround(b.height * z)));
            wlr_scene_node_set_position(&buffer->node, preview.x + int(std::lround(b.x * z)),
                                        preview.y + int(std::lround(b.y * z)));
            wlr_scene_buffer_set_dest_size(buffer, dw, dh);
            // The scale comes from the rounded size and not from the zoom, so the opaque region
            // ends where the copy does. desktopSourceBox has ruled out a zero width or height.
            setMirrorOpaqueRegion(buffer, &mirror->source->surface->opaque_region, 0, 0, double(dw) / b.width,
                                  double(dh) / b.height);
            const wlr_box out = metrics.outputBox;
            // On a 1920x1080 output a wallpaper of that size at 0,0 covers it and is rounded; a
            // 1920x30 panel does not and keeps square corners.
            const bool covers = b.x <= 0 && b.y <= 0 && b.x + b.width >= out.width && b.y + b.height >= out.height;
            const auto r = uint16_t(covers && radius > 0 ? radius : 0);
            wlr_scene_buffer_set_corner_radii(buffer, {r, r, r, r});
        }
    }
}

// Listeners --------------------------------------------------------------------

void Overview::onDesktopSurfaceCommit(wl_listener* listener, void*) {
    DesktopSurface* desktop = wl_container_of(listener, desktop, commit);
    Overview* self = desktop->owner;
    OutputState& state = *desktop->state;
    // A commit can change buffer and size together, so the content is brought up to date before
    // the layout measures the surface.
    self->syncDesktopMirrors(state);
    self->layoutOutput(state);
    if (state.output) self->host_.overviewScheduleFrame(*state.output);
}

void Overview::onDesktopSurfaceDestroy(wl_listener* listener, void*) {
    DesktopSurface* desktop = wl_container_of(listener, desktop, destroy);
    Overview* self = desktop->owner;
    // Read while the record is alive; the erase at the end frees it, and the frame is scheduled
    // after that.
    OutputState& state = *desktop->state;
    removeListeners(*desktop);
    // Mirrors go before the record, as their listeners reach the surface through it.
    for (WorkspaceBackground& background : state.backgrounds)
        std::erase_if(background.mirrors, [&](const std::unique_ptr<DesktopMirror>& mirror) {
            if (mirror->source != desktop) return false;
            dropMirror(*mirror);
            return true;
        });
    std::erase_if(state.desktopSurfaces, [&](const auto& owned) { return owned.get() == desktop; });
    if (state.output) self->host_.overviewScheduleFrame(*state.output);
}

// Until the next layout finds the surface's new tree, its copies show nothing.
void Overview::onDesktopNodeDestroy(wl_listener* listener, void*) {
    DesktopSurface* desktop = wl_container_of(listener, desktop, nodeDestroy);
    // This also takes the listener out of the dying node's list, so that a later removeListeners
    // does not touch freed memory.
    setNode(*desktop, nullptr);
}

void Overview::onDesktopMirrorOutputSample(wl_listener* listener, void* data) {
    DesktopMirror* mirror = wl_container_of(listener, mirror, outputSample);
    reportMirrorSample(mirror->source->surface, *static_cast<const wlr_scene_output_sample_event*>(data));
}

void Overview::onDesktopMirrorFrameDone(wl_listener* listener, void* data) {
    DesktopMirror* mirror = wl_container_of(listener, mirror, frameDone);
    const auto* event = static_cast<const wlr_scene_frame_done_event*>(data);
    // Passing the copy's frame event on keeps a client drawing while its own node is hidden. Frame
    // callbacks fire once, so with several previews the first copy answers them and the others
    // find none waiting.
    wlr_surface_send_frame_done(mirror->source->surface, &event->when);
}

} // namespace halvoren
