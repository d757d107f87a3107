// The RandR primary output of Xwayland, set from the configuration.

#include "xwayland/primary.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include <xcb/randr.h>

#include "xwayland/wlr_xwayland.hpp"

#include "app/logger.hpp"
#include "xwayland/xwm_probe.hpp"

namespace halvoren {
namespace {

// Carries the configured primary output over to Xwayland's RandR state without waiting for
// replies. start() queries the extension, poll() then its version, and after that rounds begin:
// request() asks for the outputs and the current primary, poll() collects the replies and sets the
// primary when it differs. One timer drives the polling; a cookie field holds the sequence number
// of an awaited reply, 0 meaning none. setOutput() and RandR notifications merely mark
// refreshPending_, which starts the next round once the running one has ended.
constexpr Logger kLog{"xwayland"};
constexpr char kRandrName[] = "RANDR";
constexpr uint16_t kNotifyMask13 =
    XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE;
// Resource change notifications exist from RandR 1.4 on, so a 1.3 server must not be asked for
// them.
constexpr uint16_t kNotifyMask14 = kNotifyMask13 | XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE;

} // namespace

XwaylandPrimary::XwaylandPrimary(wl_display* display) {
    timer_ = wl_event_loop_add_timer(wl_display_get_event_loop(display), onTimer, this);
}

XwaylandPrimary::~XwaylandPrimary() {
    stop();
    if (timer_) wl_event_source_remove(timer_);
    timer_ = nullptr;
}

void XwaylandPrimary::start(wlr_xwayland* xwayland) {
    stop();
    xwayland_ = xwayland;
    connection_ = xwayland ? wlr_xwayland_get_xwm_connection(xwayland) : nullptr;
    if (!connection_ || !timer_) return;
    root_ = xwmRootWindow(connection_);
    if (!root_) {
        stop();
        return;
    }
    probe_ = createHiddenWindow(connection_);
    // Requested ahead of the object's own query: replies come in order, so once that one is
    // answered the extension data is there too and the first RandR request need not wait for it.
    xcb_prefetch_extension_data(connection_, &xcb_randr_id);
    extensionCookie_ = xcb_query_extension(connection_, std::strlen(kRandrName), kRandrName).sequence;
    requestedAt_ = std::chrono::steady_clock::now();
    // A name set before the connection existed was merely stored, so its round is marked here.
    if (wanted_) refreshPending_ = true;
    xcb_flush(connection_);
    arm();
}

// Forgets what belongs to the connection but keeps wanted_, so the next start() applies the
// configured name again. A timer value of 0 disarms it.
void XwaylandPrimary::stop() {
    if (timer_) wl_event_source_timer_update(timer_, 0);
    xwayland_ = nullptr;
    connection_ = nullptr;
    clearPending_ = refreshPending_ = randrReady_ = false;
    firstEvent_ = 0;
    root_ = probe_ = 0;
    extensionCookie_ = versionCookie_ = resourcesCookie_ = primaryCookie_ = 0;
    outputCookies_.clear();
    currentPrimary_ = wantedOutput_ = 0;
}

void XwaylandPrimary::setOutput(const std::optional<std::string>& name) {
    if (name == wanted_) return;
    // Going from a name to none clears the primary once. If none was configured before, a primary
    // set by someone else is left alone.
    if (wanted_ && !name) clearPending_ = true;
    wanted_ = name;
    refresh();
}

void XwaylandPrimary::refresh() {
    if (!connection_ || !timer_ || (!wanted_ && !clearPending_)) return;
    refreshPending_ = true;
    arm();
}

void XwaylandPrimary::arm() {
    if (timer_) wl_event_source_timer_update(timer_, 1);
}

bool XwaylandPrimary::handleEvent(const xcb_generic_event_t* event) {
    if (isPrivateWindowEvent(event, probe_)) return true;
    const uint8_t code = xEventCode(event);
    // A change made by poll() may notify as well; the round that follows finds the target equal to
    // the current primary and sends nothing, so it ends there.
    if (randrReady_ && (code == firstEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || code == firstEvent_ + XCB_RANDR_NOTIFY))
        refresh();
    return false;
}

bool XwaylandPrimary::outstanding() const {
    return extensionCookie_ || versionCookie_ || resourcesCookie_ || primaryCookie_ || !outputCookies_.empty();
}

void XwaylandPrimary::discardOutstanding() {
    for (unsigned int* cookie : {&extensionCookie_, &versionCookie_, &resourcesCookie_, &primaryCookie_}) {
        if (*cookie) xcb_discard_reply(connection_, *cookie);
        *cookie = 0;
    }
    for (const OutputQuery& query : outputCookies_)
        if (query.cookie) xcb_discard_reply(connection_, query.cookie);
    outputCookies_.clear();
}

void XwaylandPrimary::request() {
    // Cleared before sending, so a notification that arrives during the round sets it again and
    // poll() queries afresh instead of acting on old answers.
    refreshPending_ = false;
    wantedOutput_ = 0;
    outputCookies_.clear();
    // An empty name stands for no match, so the output list is not needed: wantedOutput_ stays 0
    // and the primary gets cleared.
    if (wanted_ && !wanted_->empty())
        resourcesCookie_ = xcb_randr_get_screen_resources_current(connection_, root_).sequence;
    primaryCookie_ = xcb_randr_get_output_primary(connection_, root_).sequence;
    requestedAt_ = std::chrono::steady_clock::now();
    xcb_flush(connection_);
}

int XwaylandPrimary::onTimer(void* data) {
    static_cast<XwaylandPrimary*>(data)->poll();
    return 0;
}

void XwaylandPrimary::poll() {
    if (!connection_ || !xwayland_ || wlr_xwayland_get_xwm_connection(xwayland_) != connection_ ||
        xcb_connection_has_error(connection_)) {
        stop();
        return;
    }
    if (outstanding() && std::chrono::steady_clock::now() - requestedAt_ >= kXwmReplyTimeout) {
        kLog.warn("timed out updating the Xwayland primary output");
        discardOutstanding();
        wakeWindowManager(connection_, probe_);
        refreshPending_ = false;
        // Without a finished version handshake no RandR event can start a round, so the object
        // gives up until the next start().
        if (!randrReady_) stop();
        return;
    }

    bool failed = false;
    bool arrived = false;
    if (extensionCookie_) {
        auto* reply = pollReply<xcb_query_extension_reply_t>(connection_, extensionCookie_, arrived);
        if (arrived && (!reply || !reply->present)) {
            std::free(reply);
            kLog.warn("Xwayland does not support RandR primary outputs");
            stop();
            return;
        }
        if (reply) {
            firstEvent_ = reply->first_event;
            versionCookie_ = xcb_randr_query_version(connection_, 1, 4).sequence;
            xcb_flush(connection_);
        }
        std::free(reply);
    }
    if (versionCookie_) {
        auto* reply = pollReply<xcb_randr_query_version_reply_t>(connection_, versionCookie_, arrived);
        if (arrived && !reply) failed = true;
        if (reply) {
            const uint32_t major = reply->major_version;
            const uint32_t minor = reply->minor_version;
            std::free(reply);
            // Primary outputs came with RandR 1.3: a 1.2 server stops here, 1.3 goes on with
            // kNotifyMask13 and 1.4 or later with kNotifyMask14.
            if (major == 0 || (major == 1 && minor < 3)) {
                kLog.warn("Xwayland needs RandR 1.3 for primary outputs");
                stop();
                return;
            }
            xcb_randr_select_input(connection_, root_, major == 1 && minor == 3 ? kNotifyMask13 : kNotifyMask14);
            randrReady_ = true;
        }
    }
    if (resourcesCookie_) {
        auto* reply = pollReply<xcb_randr_get_screen_resources_current_reply_t>(connection_, resourcesCookie_, arrived);
        if (arrived && !reply) failed = true;
        if (reply) {
            const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(reply);
            const int count = xcb_randr_get_screen_resources_current_outputs_length(reply);
            for (int i = 0; i < count; ++i)
                outputCookies_.push_back(
                    {outputs[i], xcb_randr_get_output_info(connection_, outputs[i], reply->config_timestamp).sequence});
            std::free(reply);
            xcb_flush(connection_);
        }
    }
    if (primaryCookie_) {
        auto* reply = pollReply<xcb_randr_get_output_primary_reply_t>(connection_, primaryCookie_, arrived);
        if (arrived && !reply) failed = true;
        if (reply) currentPrimary_ = reply->output;
        std::free(reply);
    }
    for (OutputQuery& query : outputCookies_) {
        if (!query.cookie) continue;
        auto* reply = pollReply<xcb_randr_get_output_info_reply_t>(connection_, query.cookie, arrived);
        if (arrived && !reply) failed = true;
        if (!reply) continue;
        const std::string_view name(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(reply)),
                                    xcb_randr_get_output_info_name_length(reply));
        // The output must be connected and driven by a CRTC; a name that matches a disabled one
        // leaves wantedOutput_ at 0.
        if (wanted_ && name == *wanted_ && reply->crtc != 0 && reply->connection == XCB_RANDR_CONNECTION_CONNECTED)
            wantedOutput_ = query.output;
        std::free(reply);
    }
    std::erase_if(outputCookies_, [](const OutputQuery& query) { return query.cookie == 0; });

    // A failed round is dropped whole. With a reply lost, wantedOutput_ could still be 0, and
    // acting on it would clear the primary by mistake.
    if (failed) {
        kLog.warn("could not query the Xwayland primary output");
        discardOutstanding();
        wakeWindowManager(connection_, probe_);
        if (!randrReady_) stop();
        return;
    }
    if (!outstanding() && randrReady_) {
        if (refreshPending_) {
            request();
            wakeWindowManager(connection_, probe_);
        } else if (wanted_ || clearPending_) {
            const uint32_t target = wanted_ ? wantedOutput_ : 0;
            // If the primary is 65 and the wanted name belongs to output 66, 66 is set; if it is
            // 66 already, nothing is sent. The outcome is not awaited: currentPrimary_ takes the
            // new value at once and the next round reads the real one.
            if (target != currentPrimary_) {
                xcb_randr_set_output_primary(connection_, root_, target);
                currentPrimary_ = target;
                kLog.debug("Xwayland primary output: {}", target != 0 && wanted_ ? *wanted_ : "none");
            }
            clearPending_ = false;
        }
    }
    wakeWindowManager(connection_, probe_);
    if (outstanding() || refreshPending_) arm();
}

} // namespace halvoren
