// Image-copy capture sessions as they come and go (a captured output may
// switch to its screen-cast effect; window rules may depend on a window
// being captured), whether a client that copies an output also follows its
// pointer cursor, and the capture sources of single windows that
// screenshot and screencast clients ask for (or the refused source, when
// the window may not be captured).

#include <algorithm>
#include <cstring>
#include <string>

#include "server/scene.hpp"

extern "C" {
#include <wlr/interfaces/wlr_ext_image_capture_source_v1.h>
#include <wlr/types/wlr_ext_foreign_toplevel_list_v1.h>
#include <wlr/types/wlr_ext_image_capture_source_v1.h>
#include <wlr/types/wlr_ext_image_copy_capture_v1.h>
#include <wlr/interfaces/wlr_ext_image_capture_source_v1.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_seat.h>
}

#include "app/listener.hpp"
#include "app/logger.hpp"
#include "effects/output_effects.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "scene/capture_source.h"
#include "server/refused_capture_source.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

struct CursorProbe {
    wlr_output* output = nullptr;
    wlr_seat* seat = nullptr;
    bool found = false;
};

// One protocol object of a capturing client: the search ends at a capture
// source of the output whose pointer cursor on the seat someone captures.
wl_iterator_result probeCursorSession(wl_resource* resource, void* data) {
    auto* probe = static_cast<CursorProbe*>(data);
    if (std::strcmp(wl_resource_get_class(resource), "ext_image_capture_source_v1") != 0) return WL_ITERATOR_CONTINUE;
    wlr_ext_image_capture_source_v1* source = wlr_ext_image_capture_source_v1_from_resource(resource);
    if (!source || wlr_output_try_from_ext_image_capture_source_v1(source) != probe->output)
        return WL_ITERATOR_CONTINUE;
    if (!source->impl || !source->impl->get_pointer_cursor) return WL_ITERATOR_CONTINUE;
    wlr_ext_image_capture_source_v1_cursor* cursor = source->impl->get_pointer_cursor(source, probe->seat);
    // In use: a cursor session follows it, or frames of it are copied.
    if (!cursor || (wl_list_empty(&cursor->events.update.listener_list) &&
                    wl_list_empty(&cursor->base.events.frame.listener_list)))
        return WL_ITERATOR_CONTINUE;
    probe->found = true;
    return WL_ITERATOR_STOP;
}

} // namespace

void Server::watchImageCapture(wlr_ext_image_copy_capture_manager_v1* copyManager) {
    newImageCopySessionListener_.notify = onNewImageCopySession;
    wl_signal_add(&copyManager->events.new_session, &newImageCopySessionListener_);
    if (toplevelCaptureSourceManager) {
        toplevelCaptureRequestListener_.notify = onToplevelCaptureRequest;
        wl_signal_add(&toplevelCaptureSourceManager->events.new_request, &toplevelCaptureRequestListener_);
    }
}

void Server::forgetImageCapture() {
    removeListener(newImageCopySessionListener_);
    removeListener(toplevelCaptureRequestListener_);
    for (const auto& record : imageCopySessions) removeListener(record->destroy);
    imageCopySessions.clear();
}

void Server::onNewImageCopySession(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, newImageCopySessionListener_);
    auto* session = static_cast<wlr_ext_image_copy_capture_session_v1*>(data);
    auto record = std::make_unique<ImageCopySession>();
    record->server = self;
    record->session = session;
    record->output = session->source ? wlr_output_try_from_ext_image_capture_source_v1(session->source) : nullptr;
    record->destroy.notify = onImageCopySessionDestroy;
    wl_signal_add(&session->events.destroy, &record->destroy);
    wlr_output* output = record->output;
    self->imageCopySessions.push_back(std::move(record));
    self->scheduleSuspensionSync();
    self->refreshCaptureRuleEffects(session->source);
    self->refreshScreenCastEffect(output);
}

void Server::onImageCopySessionDestroy(wl_listener* listener, void*) {
    ImageCopySession* record = wl_container_of(listener, record, destroy);
    Server* self = record->server;
    wlr_ext_image_capture_source_v1* source = record->session->source;
    wlr_output* output = record->output;
    removeListener(record->destroy);
    std::erase_if(self->imageCopySessions, [record](const auto& entry) { return entry.get() == record; });
    for (const auto& candidate : self->outputs) candidate->scheduleEffectCaptureRelease();
    self->scheduleSuspensionSync();
    self->refreshCaptureRuleEffects(source);
    self->refreshScreenCastEffect(output);
}

bool Server::outputCaptured(const wlr_output* output) const {
    if (!output) return false;
    return std::ranges::any_of(imageCopySessions,
                               [output](const auto& record) { return record->session && record->output == output; });
}

bool Server::hasCopyCaptureFor(const wlr_output* output) const {
    if (!output || !seat) return false;
    CursorProbe probe{const_cast<wlr_output*>(output), seat->wlrSeat};
    for (const auto& record : imageCopySessions) {
        if (!record->session || record->output != output || !record->session->resource) continue;
        wl_client_for_each_resource(wl_resource_get_client(record->session->resource), probeCursorSession, &probe);
        if (probe.found) return true;
    }
    return false;
}

bool Server::viewCaptured(const View& view) const {
    if (!view.captureSource) return false;
    return std::ranges::any_of(imageCopySessions, [&view](const auto& record) {
        return record->session && record->session->source == view.captureSource;
    });
}

void Server::refreshCaptureRuleEffects(wlr_ext_image_capture_source_v1* source) {
    if (!source || !views) return;
    for (const auto& entry : views->entries())
        if (entry && entry->captureSource == source) entry->refreshStateRuleEffects();
}

void Server::refreshScreenCastEffect(wlr_output* output) {
    Output* target = output ? outputFromWlr(output) : nullptr;
    if (!target || !target->effects) return;
    const std::string before(target->effects->screenEffect.effectiveName());
    resolveOutputEffect(*target);
    const std::string_view after = target->effects->screenEffect.effectiveName();
    if (after == before) return;
    kLog.debug("{} screen effect '{}' -> '{}'", output->name, before, after);
    target->effects->applyOutputEffects();
}

void Server::onToplevelCaptureRequest(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, toplevelCaptureRequestListener_);
    auto* request = static_cast<wlr_ext_foreign_toplevel_image_capture_source_manager_v1_request*>(data);
    // A refused capture gets a source all the same, one whose frames all fail
    // as stopped: a client told only that its session stopped may wait for
    // ever for the constraints of a frame it never makes.
    wlr_ext_image_capture_source_v1* source = self->toplevelCaptureSource(request);
    if (!source) source = refusedCaptureSource(self->display);
    wlr_ext_foreign_toplevel_image_capture_source_manager_v1_request_accept(request, source);
}

wlr_ext_image_capture_source_v1*
Server::toplevelCaptureSource(const wlr_ext_foreign_toplevel_image_capture_source_manager_v1_request* request) {
    View* view = request->toplevel_handle ? static_cast<View*>(request->toplevel_handle->data) : nullptr;
    // A protected window is answered without a source, whatever it held before.
    if (!view || view->captureExcluded()) return nullptr;
    if (!view->captureSource) {
        wlr_scene* captureScene = view->captureTree();
        if (!captureScene) return nullptr;
        wlr_ext_image_capture_source_v1* source = wlr_ext_image_capture_source_v1_create_with_scene_node(
            &captureScene->tree.node, wl_display_get_event_loop(display), allocator, renderer);
        if (!source) return nullptr;
        view->adoptCaptureSource(source);
    }
    if (Output* output = view->currentOutput())
        brivelfx_scene_capture_source_set_scale(view->captureSource, output->wlrOutput->scale);
    return view->captureSource;
}

} // namespace halvoren
