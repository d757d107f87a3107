// What spans keyboards: the list of keyboards, the one layout all physical
// keyboards follow, the seat keyboard, keyboard focus without the keys a
// binding consumed, and the system keymap names.

#include <algorithm>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_seat.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "eis/eis.hpp"
#include "input/keyboard.hpp"
#include "input/keyboard_leds.hpp"
#include "input/seat.hpp"
#include "input/system_keymap.hpp"
#include "ipc/ipc_server.hpp"
#include "server/server.hpp"
#include "xwayland/xwayland.hpp"

namespace halvoren {
namespace {

// Keeps the keyboards acting as one. One of them, layoutSource, sets the layout the others are
// synced from, and lastKeyboardSource names the one last typed on; both are plain pointers into
// the owning list and must be reset before an entry is erased. A layout change picks the source,
// syncs the rest and then announces it. Focus changes go through here as well, so that keys
// consumed by bindings are held back and, if configured, each window gets its own layout again.
constexpr Logger kLog{"server"};

} // namespace

void Server::addKeyboard(wlr_input_device* device) {
    wlr_keyboard* seatKeyboard = wlr_seat_get_keyboard(seat->wlrSeat);
    keyboards.push_back(std::make_unique<Keyboard>(*this, device));
    Keyboard* keyboard = keyboards.back().get();
    if (!keyboard->synthetic) {
        // The first physical keyboard becomes the layout source and later ones take over its
        // layout, so plugging one in does not change what the user types. Synthetic keyboards
        // never become the source here.
        if (layoutSource)
            keyboard->syncLayoutFrom(*layoutSource);
        else
            layoutSource = keyboard;
        notifyKeyboardLayoutIpc();
    }
    // A new keyboard takes the seat only if no other had it and its keymap is ready, so plugging
    // one in does not displace the keyboard in use.
    if (!seatKeyboard && keyboard->wlrKeyboard->keymap) wlr_seat_set_keyboard(seat->wlrSeat, keyboard->wlrKeyboard);
    if (keyboardLeds)
        keyboardLeds->add(keyboard->wlrKeyboard, keyboard->synthetic, config().input.keyboard.numlockToggle);
    if (inputCapture && !keyboard->synthetic) inputCapture->addKeyboard(keyboard->wlrKeyboard);
}

// The erase destroys the keyboard, so what it was used for is noted beforehand and every reference
// to it is dropped first. Successors are chosen afterwards, when the list no longer contains it.
void Server::removeKeyboard(Keyboard* keyboard) {
    wlr_keyboard* seatKeyboard = wlr_seat_get_keyboard(seat->wlrSeat);
    const bool wasSeatKeyboard = seatKeyboard == keyboard->wlrKeyboard;
    const bool wasLayoutSource = layoutSource == keyboard;
    if (lastKeyboardSource == keyboard) lastKeyboardSource = nullptr;
    if (wasLayoutSource) layoutSource = nullptr;
    if (keyboardLeds) keyboardLeds->remove(keyboard->wlrKeyboard);
    if (inputCapture) inputCapture->removeKeyboard(keyboard->wlrKeyboard);
    std::erase_if(keyboards, [keyboard](const auto& entry) { return entry.get() == keyboard; });

    if (wasSeatKeyboard) {
        // Prefers the keyboard last typed on, then the first one with a keymap. With neither, the
        // seat is left without a keyboard.
        wlr_keyboard* next = lastKeyboardSource ? lastKeyboardSource->wlrKeyboard : nullptr;
        if (!next) {
            for (const auto& entry : keyboards) {
                if (!entry->wlrKeyboard->keymap) continue;
                next = entry->wlrKeyboard;
                break;
            }
        }
        wlr_seat_set_keyboard(seat->wlrSeat, next);
        seat->notifyPointerModifiers(next == nullptr);
    }
    // The role passes to the first remaining physical keyboard, or to none. No sync is made here.
    if (wasLayoutSource) {
        for (const auto& entry : keyboards) {
            if (entry->synthetic) continue;
            layoutSource = entry.get();
            break;
        }
        notifyKeyboardLayoutIpc();
    }
    updateSeatCapabilities();
}

void Server::keyboardLayoutChanged(Keyboard* keyboard) {
    layoutSource = keyboard;
    syncKeyboardLayout(keyboard);
    notifyKeyboardLayoutIpc();
}

void Server::syncKeyboardLayout(Keyboard* keyboard) {
    for (const auto& entry : keyboards)
        if (entry.get() != keyboard) entry->syncLayoutFrom(*keyboard);
}

// Tries the source first and then the others in list order, stopping at the first that can switch.
// It does no syncing itself, unlike setKeyboardLayout().
bool Server::cycleKeyboardLayout() {
    if (layoutSource && layoutSource->cycleLayout()) return true;
    for (const auto& entry : keyboards)
        if (entry.get() != layoutSource && entry->cycleLayout()) return true;
    return false;
}

// The source is tried first, and the first keyboard that knows the name becomes the new source. If
// the source lacks "German" but the second keyboard has it, the second switches, takes over as
// source and the rest are synced from it. Returns false, with nothing synced, for an empty name or
// one no keyboard has.
bool Server::setKeyboardLayout(std::string_view name) {
    if (name.empty()) return false;
    Keyboard* switched = nullptr;
    if (layoutSource && layoutSource->setLayoutByName(name)) switched = layoutSource;
    for (size_t i = 0; !switched && i < keyboards.size(); ++i)
        if (keyboards[i].get() != layoutSource && keyboards[i]->setLayoutByName(name)) switched = keyboards[i].get();
    if (!switched) return false;
    layoutSource = switched;
    syncKeyboardLayout(switched);
    notifyKeyboardLayoutIpc();
    return true;
}

// Reads the layouts from the source, or from the first physical keyboard with a keymap and state
// if the source is not usable. Gives nothing when there is none, so callers must handle that.
std::optional<KeyboardLayoutState> Server::keyboardLayoutState() const {
    auto usable = [](const Keyboard* keyboard) {
        return keyboard && !keyboard->synthetic && keyboard->wlrKeyboard->keymap && keyboard->wlrKeyboard->xkb_state;
    };
    const Keyboard* consulted = usable(layoutSource) ? layoutSource : nullptr;
    for (size_t i = 0; !consulted && i < keyboards.size(); ++i)
        if (usable(keyboards[i].get())) consulted = keyboards[i].get();
    if (!consulted) return std::nullopt;
    KeyboardLayoutState state;
    xkb_keymap* keymap = consulted->wlrKeyboard->keymap;
    for (xkb_layout_index_t i = 0; i < xkb_keymap_num_layouts(keymap); ++i) {
        const char* name = xkb_keymap_layout_get_name(keymap, i);
        // A layout without a name still adds an empty entry, so that positions match the layout
        // indices that active refers to.
        state.names.emplace_back(name ? name : "");
    }
    state.active = xkb_state_serialize_layout(consulted->wlrKeyboard->xkb_state, XKB_STATE_LAYOUT_EFFECTIVE);
    return state;
}

wlr_surface* Server::seatFocusedSurface() const {
    return seat ? seat->wlrSeat->keyboard_state.focused_surface : nullptr;
}

// The name of the active shared layout; empty without one.
std::string Server::activeLayoutName() const {
    std::optional<KeyboardLayoutState> state = keyboardLayoutState();
    if (!state || state->active >= state->names.size()) return {};
    return state->names[state->active];
}

// Stores the current layout for the window losing focus and restores the one stored for the window
// gaining it. With layouts "English" and "German", leaving a window on "German" for one never seen
// before stores "German" for the first and switches to "English", the first in the list.
void Server::followWindowLayout(wlr_surface* previous, wlr_surface* surface) {
    std::optional<KeyboardLayoutState> state = keyboardLayoutState();
    if (!state || state->active >= state->names.size()) return;
    const std::string current = state->names[state->active];
    if (current.empty()) return;
    // Comes before the check for a new surface, so the layout is also stored when focus goes to
    // nothing.
    layoutMemory.remember(previous, current);
    if (!surface) return;
    const std::optional<std::string_view> remembered = layoutMemory.recall(surface);
    const std::string wanted(remembered ? *remembered : std::string_view(state->names[0]));
    if (wanted.empty() || wanted == current) return;
    // The surface losing focus does not see the switch.
    wlr_seat_keyboard_notify_clear_focus(seat->wlrSeat);
    // A remembered name can fail if no keyboard has that layout now. It is then forgotten and the
    // first layout used instead.
    if (setKeyboardLayout(wanted) || !remembered) return;
    layoutMemory.forget(surface);
    setKeyboardLayout(state->names[0]);
}

void Server::notifyKeyboardEnter(wlr_surface* surface, KeyboardGrab grab) {
    // A capture that holds the keyboard gives focus back when it ends.
    if (inputCapture && (inputCapture->capabilities() & kCaptureKeyboard)) return;
    wlr_seat* wlrSeat = seat->wlrSeat;
    // Read before the layout is followed, because that step may clear the focus and the surface
    // being left would be lost.
    wlr_surface* previous = wlrSeat->keyboard_state.focused_surface;
    // Leaving X11 for a Wayland surface: X11 must not think it still has the keyboard.
    const bool leavesX11 = xwayland && surface && xwayland->ownsSurface(previous) && !xwayland->ownsSurface(surface);
    if (config().input.keyboard.trackLayout == TrackLayout::Window) followWindowLayout(previous, surface);
    std::vector<uint32_t> keys;
    wlr_keyboard_modifiers* modifiers = nullptr;
    if (wlr_keyboard* keyboard = wlr_seat_get_keyboard(wlrSeat)) {
        const Keyboard* owner = nullptr;
        for (const auto& entry : keyboards)
            if (entry->wlrKeyboard == keyboard) owner = entry.get();
        // The surface is told which keys are already down, except those a binding used up. With
        // codes 42 and 30 held and 30 consumed, only 42 is sent, so the client does not see the
        // key that triggered the binding.
        for (size_t i = 0; i < keyboard->num_keycodes; ++i) {
            const uint32_t code = keyboard->keycodes[i];
            if (owner && owner->consumedKeycodes.contains(code)) continue;
            keys.push_back(code);
        }
        modifiers = &keyboard->modifiers;
    }
    // The plain enter call changes focus directly, while the notify variant goes through the
    // active keyboard grab, which may hold the change back.
    if (grab == KeyboardGrab::OverGrab)
        wlr_seat_keyboard_enter(wlrSeat, surface, keys.data(), keys.size(), modifiers);
    else
        wlr_seat_keyboard_notify_enter(wlrSeat, surface, keys.data(), keys.size(), modifiers);
    if (leavesX11) xwayland->scheduleFocusClear();
}

void Server::notifyKeyboardClearFocus() {
    if (!seat) return;
    // The layout is stored before the focus is cleared, as the focused surface is gone afterwards.
    if (config().input.keyboard.trackLayout == TrackLayout::Window)
        layoutMemory.remember(seat->wlrSeat->keyboard_state.focused_surface, activeLayoutName());
    wlr_seat_keyboard_notify_clear_focus(seat->wlrSeat);
}

// A keyboard that is not in the list counts as having consumed nothing.
bool Server::keyboardKeyConsumed(wlr_keyboard* keyboard, uint32_t keycode) const {
    for (const auto& entry : keyboards)
        if (entry->wlrKeyboard == keyboard) return entry->consumedKeycodes.contains(keycode);
    return false;
}

void Server::forgetConsumedKeycodes() {
    for (const auto& entry : keyboards) entry->consumedKeycodes.clear();
}

void Server::rememberKeyboardInputSource(Keyboard& keyboard) {
    // Keyboards owned by the input method relay are skipped, so the one remembered is a real
    // typing source. removeKeyboard() relies on this when it picks the next seat keyboard.
    if (!inputMethodRelay || !inputMethodRelay->ownsKeyboard(keyboard.wlrKeyboard)) lastKeyboardSource = &keyboard;
    if (!stopping && keyboardLeds) keyboardLeds->update(keyboard.wlrKeyboard);
}

bool Server::syncingKeyboardLocks() const { return keyboardLeds && keyboardLeds->syncing; }

void Server::refreshKeyboardLeds() {
    if (!stopping && keyboardLeds) keyboardLeds->update(nullptr);
}

void Server::applyKeyboardConfig() {
    // Layouts stored for windows are names from the old configuration and may not exist in the new
    // one.
    layoutMemory.clear();
    if (eisInput) eisInput->applyConfig();
    for (const auto& entry : keyboards) {
        entry->applyConfig();
        refreshKeyboardLeds();
    }
    if (layoutSource) {
        // Done after all keyboards have their new settings, so that they agree on one layout again
        // before it is announced.
        syncKeyboardLayout(layoutSource);
        notifyKeyboardLayoutIpc();
    }
    // The capture comes last because it needs the keymaps that were just applied.
    if (inputCapture)
        for (const auto& entry : keyboards)
            if (!entry->synthetic) inputCapture->updateKeymap(entry->wlrKeyboard);
}

// Returns true only if the names differ from the stored ones, and merely stores them; applying
// them is left to the caller. When the configuration does not use the system names, empty names
// are compared, so turning that option off counts as a change if names were stored before.
bool Server::refreshSystemKeymap() {
    const XkbNames names = usesSystemXkbNames(config().input) ? querySystemKeymap() : XkbNames{};
    if (names == systemXkbNames) return false;
    if (!names.empty())
        kLog.info("using the systemd-localed keymap: layout='{}' variant='{}' options='{}' model='{}'", names.layout,
                  names.variant, names.options, names.model);
    systemXkbNames = names;
    return true;
}

void Server::notifyKeyboardLayoutIpc() {
    if (ipc) ipc->notifyKeyboardLayoutChanged();
}

void Server::notifySubmapChanged() {
    if (ipc) ipc->notifySubmapChanged();
}

} // namespace halvoren
