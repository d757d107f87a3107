// Drawing tablets and their pads: the tablet-protocol objects made for them,
// pads paired with the tablet they belong to and following the keyboard
// focus, and the area of the layout a tablet is mapped to.

#include "server/scene.hpp"

#include <libinput.h>

extern "C" {
#include <wlr/backend/libinput.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_input_device.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_tablet_pad.h>
#include <wlr/types/wlr_tablet_tool.h>
#include <wlr/types/wlr_tablet_v2.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/device_settings.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "server/touch_tablet_devices.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// Keeps a record for each tablet and pad and links them through bare pointers. A pad's paired
// field points into tablets, so adding or destroying either kind of device runs pairTabletPads,
// and a dying tablet is unhooked from its pads before its record is freed. Button, ring and strip
// events are forwarded to the protocol pad, while enter and leave follow the seat's keyboard
// focus, remembered in entered. remapTablets derives a region or an output for each tablet from
// the settings and the current focus and hands it to the cursor.
constexpr Logger kLog{"server"};

const char* deviceName(const wlr_input_device* device) { return device->name ? device->name : "unknown"; }

// libinput puts the devices of one physical unit in one group, which is how a pad is matched to
// its tablet. Null means no group is known, as for a device from another backend.
libinput_device_group* deviceGroup(wlr_input_device* device) {
    if (!wlr_input_device_is_libinput(device)) return nullptr;
    libinput_device* handle = wlr_libinput_get_device_handle(device);
    return handle ? libinput_device_get_device_group(handle) : nullptr;
}

zwp_tablet_pad_v2_button_state padButtonState(wlr_button_state state) {
    return state == WLR_BUTTON_PRESSED ? ZWP_TABLET_PAD_V2_BUTTON_STATE_PRESSED
                                       : ZWP_TABLET_PAD_V2_BUTTON_STATE_RELEASED;
}

// Clearing entered makes a second call harmless: no leave is sent twice for one enter.
void leaveEnteredSurface(Server::TabletPadDevice& pad) {
    if (pad.entered && pad.pad) wlr_tablet_v2_tablet_pad_notify_leave(pad.pad, pad.entered);
    pad.entered = nullptr;
}

void enterSurface(Server::TabletPadDevice& pad, wlr_surface* surface) {
    pad.entered = surface;
    // An enter names the tablet as well as the pad, so it is sent only when both protocol objects
    // exist.
    if (pad.pad && pad.paired && pad.paired->tablet)
        wlr_tablet_v2_tablet_pad_notify_enter(pad.pad, pad.paired->tablet, surface);
}

// Finger lifted off a ring or strip: position below 0.
void notePadPosition(Server& server, double position) {
    // Position 0 is a real point on the ring or strip and counts as input; libinput reports -1 on
    // lift, which takes the idle branch.
    if (position < 0)
        server.notifyIdleActivity();
    else
        server.notifyInputActivity();
}

} // namespace

void Server::addTablet(wlr_input_device* device) {
    auto record = std::make_unique<TabletDevice>();
    record->server = this;
    record->device = device;
    record->tablet = wlr_tablet_create(tabletManager, seat->wlrSeat, device);
    // The record stays even without a protocol object: the tablet still moves the cursor and can
    // be paired, and tabletV2FromWlr returns null for it.
    if (!record->tablet) kLog.warn("input: tablet '{}' has no tablet-protocol object", deviceName(device));
    record->destroy.notify = [](wl_listener* listener, void*) {
        TabletDevice* self = wl_container_of(listener, self, destroy);
        Server* server = self->server;
        // The listener is embedded in the record, so it must leave the signal's list before the
        // record is freed.
        removeListener(self->destroy);
        // Pads pointing at this tablet must let go before the erase, or paired would dangle. The
        // leave goes out first, while the pad still counts as paired.
        for (const auto& pad : server->tabletPads) {
            if (pad->paired != self) continue;
            leaveEnteredSurface(*pad);
            pad->paired = nullptr;
        }
        std::erase_if(server->tablets, [self](const auto& entry) { return entry.get() == self; });
        // Losing a tablet can create a pairing: with two tablets and an ungrouped pad nothing
        // matched, but the one that remains is now taken.
        server->pairTabletPads();
    };
    wl_signal_add(&device->events.destroy, &record->destroy);
    cursor->attachInputDevice(device);
    tablets.push_back(std::move(record));
    // Runs after the push_back because remapTablets walks the list and would otherwise miss the
    // new tablet.
    if (applyTabletConfig(device)) remapTablets();
    pairTabletPads();
    kLog.info("input: added tablet '{}'", deviceName(device));
}

void Server::addTabletPad(wlr_input_device* device) {
    auto record = std::make_unique<TabletPadDevice>();
    record->server = this;
    record->device = device;
    wlr_tablet_pad* pad = wlr_tablet_pad_from_input_device(device);

    // Listening before the protocol pad exists lets the leave below run
    // while that pad is still alive: it goes with the device.
    record->destroy.notify = [](wl_listener* listener, void*) {
        TabletPadDevice* self = wl_container_of(listener, self, destroy);
        Server* server = self->server;
        leaveEnteredSurface(*self);
        std::erase_if(server->tabletPads, [self](const auto& entry) { return entry.get() == self; });
        server->pairTabletPads();
    };
    wl_signal_add(&device->events.destroy, &record->destroy);
    applyTabletPadConfig(device);
    record->pad = wlr_tablet_pad_create(tabletManager, seat->wlrSeat, device);
    if (!record->pad) kLog.warn("input: tablet pad '{}' has no tablet-protocol object", deviceName(device));
    record->button.notify = [](wl_listener* listener, void* data) {
        TabletPadDevice* self = wl_container_of(listener, self, button);
        const auto* event = static_cast<wlr_tablet_pad_button_event*>(data);
        // A press counts as input and a release only as idle activity, the same split
        // notePadPosition makes for rings and strips. Both are noted even when there is no
        // protocol pad to forward to.
        if (event->state == WLR_BUTTON_PRESSED)
            self->server->notifyInputActivity();
        else
            self->server->notifyIdleActivity();
        if (self->pad)
            wlr_tablet_v2_tablet_pad_notify_button(self->pad, event->button, event->time_msec,
                                                   padButtonState(event->state));
    };
    wl_signal_add(&pad->events.button, &record->button);
    record->ring.notify = [](wl_listener* listener, void* data) {
        TabletPadDevice* self = wl_container_of(listener, self, ring);
        const auto* event = static_cast<wlr_tablet_pad_ring_event*>(data);
        notePadPosition(*self->server, event->position);
        if (self->pad)
            wlr_tablet_v2_tablet_pad_notify_ring(self->pad, event->ring, event->position,
                                                 event->source == WLR_TABLET_PAD_RING_SOURCE_FINGER, event->time_msec);
    };
    wl_signal_add(&pad->events.ring, &record->ring);
    record->strip.notify = [](wl_listener* listener, void* data) {
        TabletPadDevice* self = wl_container_of(listener, self, strip);
        const auto* event = static_cast<wlr_tablet_pad_strip_event*>(data);
        notePadPosition(*self->server, event->position);
        if (self->pad)
            wlr_tablet_v2_tablet_pad_notify_strip(self->pad, event->strip, event->position,
                                                  event->source == WLR_TABLET_PAD_STRIP_SOURCE_FINGER,
                                                  event->time_msec);
    };
    wl_signal_add(&pad->events.strip, &record->strip);

    // The pointer stays valid after the move, which hands over ownership without relocating the
    // record.
    TabletPadDevice* added = record.get();
    tabletPads.push_back(std::move(record));
    pairTabletPads();
    // A surface may already hold the keyboard focus, in which case no focus change is due to
    // announce it to this pad.
    if (wlr_surface* focused = seatFocusedSurface(); focused && added->paired) enterSurface(*added, focused);
    kLog.info("input: added tablet pad '{}'", deviceName(device));
}

void Server::pairTabletPads() {
    for (const auto& pad : tabletPads) {
        // Pairings are rebuilt from nothing on each call, so none survives from an earlier set of
        // tablets.
        pad->paired = nullptr;
        if (tablets.empty()) continue;
        if (libinput_device_group* group = deviceGroup(pad->device)) {
            for (const auto& tablet : tablets) {
                // The first tablet in the same group wins.
                if (deviceGroup(tablet->device) != group) continue;
                pad->paired = tablet.get();
                break;
            }
        }
        // A lone tablet is taken even without a group match, which also covers devices outside
        // libinput. With two or more and no match the pad stays unpaired.
        if (!pad->paired && tablets.size() == 1) pad->paired = tablets.front().get();
    }
}

void Server::onPadKeyboardFocusChange(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, padFocusListener_);
    const auto* event = static_cast<wlr_seat_keyboard_focus_change_event*>(data);
    for (const auto& pad : self->tabletPads) {
        if (!pad->paired) continue;
        // The leave for the old surface has to precede the enter, since entered holds a single
        // surface. A null new surface means the focus was cleared, so only the leave is sent.
        leaveEnteredSurface(*pad);
        if (event->new_surface) enterSurface(*pad, event->new_surface);
    }
}

wlr_tablet_v2_tablet* Server::tabletV2FromWlr(wlr_tablet* tablet) const {
    if (!tablet) return nullptr;
    for (const auto& record : tablets)
        if (record->device == &tablet->base) return record->tablet;
    return nullptr;
}

// Recomputes the mapping of every tablet, so it can be called again after a change of settings,
// focus or outputs. At most one of box and output gets a target; the other keeps its empty value,
// and both are passed on.
void Server::remapTablets() {
    const Config::Input::Tablet& settings = config().input.tablet;
    for (const auto& tablet : tablets) {
        wlr_box box{};
        wlr_output* output = nullptr;
        wlr_surface* focusedSurface = seatFocusedSurface();
        const View* view = settings.mapToFocusedWindow && focusedSurface ? View::fromSurface(focusedSurface) : nullptr;
        const wlr_box geometry = view ? view->geometryBox() : wlr_box{};
        // A focused window at target 100,50 and sized 800x600 gives the box {100, 50, 800, 600}.
        // Without a usable window the focused output is tried, even if only mapToFocusedWindow is
        // set, and without a focused output the configured name comes last.
        if (view && geometry.width > 0 && geometry.height > 0) {
            box = {view->layoutTargetX(), view->layoutTargetY(), geometry.width, geometry.height};
        } else if (Output* focused =
                       settings.mapToFocusedWindow || settings.mapToFocusedOutput ? focusedOutput() : nullptr) {
            output = focused->wlrOutput;
        } else if (!settings.mapToOutput.empty()) {
            Output* named = outputFromName(settings.mapToOutput);
            // An unknown name leaves output null, the same as no setting.
            output = named ? named->wlrOutput : nullptr;
        }
        wlr_cursor_map_input_to_region(cursor->wlrCursor, tablet->device, &box);
        wlr_cursor_map_input_to_output(cursor->wlrCursor, tablet->device, output);
    }
}

} // namespace halvoren
