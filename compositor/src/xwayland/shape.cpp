// X11 window shapes read through the SHAPE extension.

#include "xwayland/shape.hpp"

#include <cstring>

#include <xcb/shape.h>

#include "xwayland/wlr_xwayland.hpp"

#include "app/logger.hpp"
#include "xwayland/xwm_probe.hpp"

namespace halvoren {
namespace {

// Keeps the bounding shape of added X11 windows in records_ and reads it without waiting for
// replies. start() asks for the extension; once it is known to exist, the records are watched and
// their shapes requested, and SHAPE notifications lead to new requests. poll() collects the
// replies on a timer, settles records through resolve() and then emits changed_ for the surfaces
// concerned, while shape() returns what is stored. start() and stop() drop all records, so windows
// have to be added after start().
constexpr Logger kLog{"xwayland"};
constexpr char kShapeName[] = "SHAPE";

} // namespace

XwaylandShapes::Surface::Surface(wlr_xwayland_surface* surface) : xsurface(surface) { pixman_region32_init(&region); }

XwaylandShapes::Surface::~Surface() { pixman_region32_fini(&region); }

XwaylandShapes::XwaylandShapes(wl_display* display) {
    timer_ = wl_event_loop_add_timer(wl_display_get_event_loop(display), onTimer, this);
    wl_signal_init(&changed_);
}

XwaylandShapes::~XwaylandShapes() {
    stop();
    if (timer_) wl_event_source_remove(timer_);
    timer_ = nullptr;
}

void XwaylandShapes::start(wlr_xwayland* xwayland) {
    stop();
    xwayland_ = xwayland;
    connection_ = xwayland ? wlr_xwayland_get_xwm_connection(xwayland) : nullptr;
    if (!connection_ || !timer_) return;
    if (!xwmRootWindow(connection_)) {
        connection_ = nullptr;
        return;
    }
    probe_ = createHiddenWindow(connection_);
    xcb_prefetch_extension_data(connection_, &xcb_shape_id);
    extensionCookie_ = xcb_query_extension(connection_, std::strlen(kShapeName), kShapeName).sequence;
    extensionQueriedAt_ = std::chrono::steady_clock::now();
    xcb_flush(connection_);
    arm();
}

void XwaylandShapes::stop() {
    if (timer_) wl_event_source_timer_update(timer_, 0);
    xwayland_ = nullptr;
    connection_ = nullptr;
    probe_ = 0;
    extensionCookie_ = 0;
    available_ = false;
    firstEvent_ = 0;
    records_.clear();
}

void XwaylandShapes::arm() {
    if (timer_ && connection_) wl_event_source_timer_update(timer_, 1);
}

void XwaylandShapes::add(wlr_xwayland_surface* surface) {
    auto record = std::make_unique<Surface>(surface);
    Surface& added = *record;
    records_[surface->window_id] = std::move(record);
    // Three cases: with the extension known, the window is watched at once; while its query runs,
    // poll() deals with the record later; without the extension, the window counts as unshaped
    // right away.
    if (available_)
        watch(added);
    else if (!extensionCookie_)
        resolve(added, false);
    arm();
}

void XwaylandShapes::remove(wlr_xwayland_surface* surface) {
    auto found = records_.find(surface->window_id);
    // A window id can pass to a newer surface, whose record must survive a late removal of the old
    // one.
    if (found == records_.end() || found->second->xsurface != surface) return;
    if (connection_ && xwayland_ && wlr_xwayland_get_xwm_connection(xwayland_) == connection_) discard(*found->second);
    records_.erase(found);
}

const pixman_region32_t* XwaylandShapes::shape(wlr_surface* surface) const {
    wlr_xwayland_surface* xsurface = surface ? wlr_xwayland_surface_try_from_wlr_surface(surface) : nullptr;
    if (!xsurface) return nullptr;
    auto found = records_.find(xsurface->window_id);
    if (found == records_.end()) return nullptr;
    const Surface& record = *found->second;
    // Null stands for no shape. Until the first answer the still empty region is returned instead,
    // and during a later reread the last known one. The pointer leads into the record and ends
    // with it.
    if (record.resolved && !record.shaped) return nullptr;
    return &record.region;
}

void XwaylandShapes::watch(Surface& record) {
    // Notifications are selected before the first read, so a change made between the two still
    // triggers a new one.
    xcb_shape_select_input(connection_, record.xsurface->window_id, 1);
    request(record);
}

void XwaylandShapes::request(Surface& record) {
    // Drops replies to an older request, so they cannot overwrite the newer shape. The stored
    // region stays in use until the new answer.
    discard(record);
    const xcb_window_t window = record.xsurface->window_id;
    // Extents tell whether the window has a bounding shape at all, rectangles what it looks like;
    // both are sent together to save a round trip.
    record.extentsCookie = xcb_shape_query_extents(connection_, window).sequence;
    record.rectanglesCookie = xcb_shape_get_rectangles(connection_, window, XCB_SHAPE_SK_BOUNDING).sequence;
    record.requestedAt = std::chrono::steady_clock::now();
    xcb_flush(connection_);
    arm();
}

void XwaylandShapes::discard(Surface& record) {
    for (unsigned int* cookie : {&record.extentsCookie, &record.rectanglesCookie}) {
        if (*cookie && connection_) xcb_discard_reply(connection_, *cookie);
        *cookie = 0;
    }
}

// Emits nothing itself; telling listeners is left to the caller. For a shaped window the region
// must be filled before the call.
void XwaylandShapes::resolve(Surface& record, bool shaped) {
    record.resolved = true;
    record.shaped = shaped;
    if (!shaped) pixman_region32_clear(&record.region);
}

void XwaylandShapes::notify(xcb_window_t window) {
    auto found = records_.find(window);
    // A window with no surface yet has nobody to tell; shape() finds the stored result once there
    // is one.
    if (found == records_.end() || !found->second->xsurface->surface) return;
    wl_signal_emit_mutable(&changed_, found->second->xsurface->surface);
}

bool XwaylandShapes::handleEvent(const xcb_generic_event_t* event) {
    if (isPrivateWindowEvent(event, probe_)) return true;
    if (!available_ || xEventCode(event) != firstEvent_ + XCB_SHAPE_NOTIFY) return false;
    const auto* notice = reinterpret_cast<const xcb_shape_notify_event_t*>(event);
    if (notice->shape_kind != XCB_SHAPE_SK_BOUNDING) return true;
    auto found = records_.find(notice->affected_window);
    if (found == records_.end()) return true;
    // Losing the shape needs no query, so it is settled at once; a new or altered shape has to be
    // read.
    if (notice->shaped) {
        request(*found->second);
    } else {
        discard(*found->second);
        resolve(*found->second, false);
        notify(notice->affected_window);
    }
    return true;
}

bool XwaylandShapes::outstanding() const {
    if (extensionCookie_) return true;
    for (const auto& [window, record] : records_)
        if (record->extentsCookie || record->rectanglesCookie) return true;
    return false;
}

int XwaylandShapes::onTimer(void* data) {
    static_cast<XwaylandShapes*>(data)->poll();
    return 0;
}

void XwaylandShapes::poll() {
    if (!connection_ || !xwayland_ || wlr_xwayland_get_xwm_connection(xwayland_) != connection_) return;
    // Filled during the loops and signalled at the very end, because a listener could add or
    // remove records and upset the iteration. Ids are kept instead of pointers, and notify() looks
    // them up again, so a record removed meanwhile is skipped.
    std::vector<xcb_window_t> noted;
    const auto now = std::chrono::steady_clock::now();

    if (xcb_connection_has_error(connection_)) {
        available_ = false;
        extensionCookie_ = 0;
        // No reply will come over a broken connection, so the windows fall back to unshaped, even
        // those with a known shape.
        for (auto& [window, record] : records_) {
            record->extentsCookie = record->rectanglesCookie = 0;
            resolve(*record, false);
            noted.push_back(window);
        }
    } else {
        if (extensionCookie_) {
            bool arrived = false;
            auto* reply = pollReply<xcb_query_extension_reply_t>(connection_, extensionCookie_, arrived);
            bool decided = arrived;
            if (reply && reply->present) {
                available_ = true;
                firstEvent_ = reply->first_event;
            }
            std::free(reply);
            // An unanswered extension query ends like a missing extension: available_ stays false
            // and the records become unshaped.
            if (!arrived && now - extensionQueriedAt_ >= kXwmReplyTimeout) {
                xcb_discard_reply(connection_, extensionCookie_);
                extensionCookie_ = 0;
                decided = true;
            }
            if (decided) {
                for (auto& [window, record] : records_) {
                    if (available_) {
                        watch(*record);
                    } else {
                        resolve(*record, false);
                        noted.push_back(window);
                    }
                }
            }
        }
        for (auto& [window, record] : records_) {
            Surface& entry = *record;
            if (!entry.extentsCookie && !entry.rectanglesCookie) continue;
            if (now - entry.requestedAt >= kXwmReplyTimeout) {
                discard(entry);
                // A window that already has a result keeps it; one still waiting for its first
                // becomes unshaped.
                if (!entry.resolved) resolve(entry, false);
                noted.push_back(window);
                kLog.warn("timed out reading X11 bounding shape for window {}", window);
                continue;
            }
            bool arrived = false;
            if (entry.extentsCookie) {
                auto* reply = pollReply<xcb_shape_query_extents_reply_t>(connection_, entry.extentsCookie, arrived);
                // An error, for instance because the window is gone, counts as unshaped. discard()
                // also zeroes the rectangles cookie, so the block below is skipped.
                if (arrived && (!reply || !reply->bounding_shaped)) {
                    discard(entry);
                    resolve(entry, false);
                    noted.push_back(window);
                }
                std::free(reply);
            }
            if (!entry.extentsCookie && entry.rectanglesCookie) {
                auto* reply = pollReply<xcb_shape_get_rectangles_reply_t>(connection_, entry.rectanglesCookie, arrived);
                if (arrived && !reply) {
                    if (!entry.resolved) resolve(entry, false);
                    noted.push_back(window);
                } else if (reply) {
                    // Rectangles 0,0 100x20 and 0,20 50x80 together form an L. With no rectangles
                    // the region is empty but still shaped, so shape() returns it and not null.
                    pixman_region32_clear(&entry.region);
                    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
                    const int count = xcb_shape_get_rectangles_rectangles_length(reply);
                    for (int i = 0; i < count; ++i)
                        pixman_region32_union_rect(&entry.region, &entry.region, rects[i].x, rects[i].y, rects[i].width,
                                                   rects[i].height);
                    resolve(entry, true);
                    noted.push_back(window);
                }
                std::free(reply);
            }
        }
        wakeWindowManager(connection_, probe_);
    }
    if (outstanding()) arm();
    for (xcb_window_t window : noted) notify(window);
}

} // namespace halvoren
