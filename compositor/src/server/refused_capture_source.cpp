// The capture source of a refused window capture: a one-pixel image whose every frame fails.

#include "server/refused_capture_source.hpp"

#include <cstdlib>

#include <pixman.h>
#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

extern "C" {
#include <wlr/interfaces/wlr_ext_image_capture_source_v1.h>
#include <wlr/types/wlr_ext_image_copy_capture_v1.h>
}

namespace halvoren {
namespace {

// One per display, found again through its listener on the display's end.
struct RefusedSource {
    wlr_ext_image_capture_source_v1 base{};
    wl_event_loop* loop = nullptr;
    // Frames are failed from the event loop, not inside the client's request.
    wl_event_source* pendingFrame = nullptr;
    wl_listener displayDestroy{};

    static void onDisplayDestroy(wl_listener* listener, void*) {
        RefusedSource* self = wl_container_of(listener, self, displayDestroy);
        wl_list_remove(&self->displayDestroy.link);
        if (self->pendingFrame) wl_event_source_remove(self->pendingFrame);
        wlr_ext_image_capture_source_v1_finish(&self->base);
        delete self;
    }

    // Every capturing frame of every session on the source is copied next,
    // which fails it.
    static void onPendingFrame(void* data) {
        auto* self = static_cast<RefusedSource*>(data);
        self->pendingFrame = nullptr;
        pixman_region32_t damage;
        pixman_region32_init_rect(&damage, 0, 0, 1, 1);
        wlr_ext_image_capture_source_v1_frame_event event{.damage = &damage};
        wl_signal_emit_mutable(&self->base.events.frame, &event);
        pixman_region32_fini(&damage);
    }

    static void start(wlr_ext_image_capture_source_v1*, bool) {}
    static void stop(wlr_ext_image_capture_source_v1*) {}

    static void requestFrame(wlr_ext_image_capture_source_v1* base, bool) {
        RefusedSource* self = wl_container_of(base, self, base);
        if (!self->pendingFrame) self->pendingFrame = wl_event_loop_add_idle(self->loop, onPendingFrame, self);
    }

    static void copyFrame(wlr_ext_image_capture_source_v1*, wlr_ext_image_copy_capture_frame_v1* frame,
                          wlr_ext_image_capture_source_v1_frame_event*) {
        wlr_ext_image_copy_capture_frame_v1_fail(frame, EXT_IMAGE_COPY_CAPTURE_FRAME_V1_FAILURE_REASON_STOPPED);
    }
};

const wlr_ext_image_capture_source_v1_interface kRefusedSourceImpl = {
    .start = RefusedSource::start,
    .stop = RefusedSource::stop,
    .request_frame = RefusedSource::requestFrame,
    .copy_frame = RefusedSource::copyFrame,
    .get_pointer_cursor = nullptr,
};

} // namespace

wlr_ext_image_capture_source_v1* refusedCaptureSource(wl_display* display) {
    if (wl_listener* listener = wl_display_get_destroy_listener(display, RefusedSource::onDisplayDestroy)) {
        RefusedSource* existing = wl_container_of(listener, existing, displayDestroy);
        return &existing->base;
    }
    // wlroots frees the format list when the source is finished.
    auto* formats = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t)));
    if (!formats) return nullptr;
    auto* source = new RefusedSource;
    wlr_ext_image_capture_source_v1_init(&source->base, &kRefusedSourceImpl);
    formats[0] = WL_SHM_FORMAT_XRGB8888;
    source->base.shm_formats = formats;
    source->base.shm_formats_len = 1;
    source->base.width = 1;
    source->base.height = 1;
    source->loop = wl_display_get_event_loop(display);
    source->displayDestroy.notify = RefusedSource::onDisplayDestroy;
    wl_display_add_destroy_listener(display, &source->displayDestroy);
    return &source->base;
}

} // namespace halvoren
