// Text inputs and the input method on the seat: focus, state, preedit and commits, keyboard grab and popups.

#include "input/input_method_relay.hpp"

#include <algorithm>

#include "server/scene.hpp"

#include "input/wlr_input_method.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_text_input_v3.h>
#include <wlr/types/wlr_virtual_keyboard_v1.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "app/listener.hpp"

namespace halvoren {
namespace {

// Slide along x, flip along y.
constexpr uint32_t kPopupConstraintAdjustment =
    XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y;

// A null surface gives a null client, so callers must check the surface before they compare
// clients.
wl_client* surfaceClient(wlr_surface* surface) { return surface ? wl_resource_get_client(surface->resource) : nullptr; }

} // namespace

// Runs when the record is erased, also from within the text input's own destroy signal, and
// unlinks it from all four signals before its memory goes.
InputMethodRelay::TextInput::~TextInput() {
    for (wl_listener* listener : {&enableListener, &commitListener, &disableListener, &destroyListener})
        removeListener(*listener);
}

InputMethodRelay::Popup::~Popup() {
    removeListener(destroyListener);
    removeListener(surfaceCommitListener);
    // The tree is null if its creation failed. Destroying it takes the popup's surface nodes
    // along.
    if (sceneTree) wlr_scene_node_destroy(&sceneTree->node);
}

// Either manager may fail to be created. Its listener then stays unconnected and that side of the
// relay stays idle, since no text input or no input method ever arrives.
InputMethodRelay::InputMethodRelay(InputMethodHost& host) : host(host) {
    wl_display* display = host.inputMethodDisplay();
    textInputManager = wlr_text_input_manager_v3_create(display);
    inputMethodManager = wlr_input_method_manager_v2_create(display);
    if (textInputManager) {
        newTextInputListener_.notify = onNewTextInput;
        wl_signal_add(&textInputManager->events.new_text_input, &newTextInputListener_);
    }
    if (inputMethodManager) {
        newInputMethodListener_.notify = onNewInputMethod;
        wl_signal_add(&inputMethodManager->events.new_input_method, &newInputMethodListener_);
    }
    keyboardFocusChangeListener_.notify = onKeyboardFocusChange;
    // Keyboard focus on the seat decides which client's text inputs may be entered, so it is
    // followed even while there is no input method.
    wl_signal_add(&host.inputMethodSeat()->keyboard_state.events.focus_change, &keyboardFocusChangeListener_);
}

InputMethodRelay::~InputMethodRelay() {
    removeListener(newTextInputListener_);
    removeListener(newInputMethodListener_);
    removeListener(keyboardFocusChangeListener_);
    // Unlinks from a still living input method before the records are destroyed, so that no signal
    // reaches a half-destroyed relay.
    detachInputMethodListeners();
    popups.clear();
    textInputs.clear();
}

// Shared by the destructor and the end of the input method. The grab's listener is included, so a
// grab that ends after its method is no longer handled.
void InputMethodRelay::detachInputMethodListeners() {
    for (wl_listener* listener : {&inputMethodCommitListener_, &inputMethodGrabKeyboardListener_,
                                  &inputMethodDestroyListener_, &inputMethodNewPopupListener_, &grabDestroyListener_})
        removeListener(*listener);
}

// True for a virtual keyboard created by the same client as the input method. A physical keyboard
// has no virtual keyboard behind it and gives false.
bool InputMethodRelay::ownsKeyboard(wlr_keyboard* keyboard) const {
    if (!inputMethod || !keyboard) return false;
    wlr_virtual_keyboard_v1* virtualKeyboard = wlr_input_device_get_virtual_keyboard(&keyboard->base);
    return virtualKeyboard &&
           wl_resource_get_client(virtualKeyboard->resource) == wl_resource_get_client(inputMethod->resource);
}

wlr_input_method_keyboard_grab_v2* InputMethodRelay::grabForKeyboard(wlr_keyboard* keyboard) const {
    // Keys the input method types through its own virtual keyboard must not enter its grab, or
    // they would come straight back to it instead of reaching the focused client.
    if (!inputMethod || !inputMethod->keyboard_grab || !keyboard || ownsKeyboard(keyboard)) return nullptr;
    return inputMethod->keyboard_grab;
}

// When the input method's virtual keyboard has a keymap equal in content to that of the grabbed
// keyboard, makes both use the same keymap object.
void InputMethodRelay::canonicalizeOwnedKeyboardKeymap(wlr_keyboard* keyboard) const {
    if (!ownsKeyboard(keyboard) || !inputMethod->keyboard_grab) return;
    wlr_keyboard* grabbed = inputMethod->keyboard_grab->keyboard;
    // The same object needs no work, so repeated calls stop here once the keymap has been shared.
    if (!grabbed || !grabbed->keymap || !keyboard->keymap || keyboard->keymap == grabbed->keymap) return;
    if (wlr_keyboard_keymaps_match(keyboard->keymap, grabbed->keymap))
        wlr_keyboard_set_keymap(keyboard, grabbed->keymap);
}

// Text inputs ------------------------------------------------------------------

void InputMethodRelay::onNewTextInput(wl_listener* listener, void* data) {
    InputMethodRelay* self = wl_container_of(listener, self, newTextInputListener_);
    self->handleNewTextInput(static_cast<wlr_text_input_v3*>(data));
}

void InputMethodRelay::handleNewTextInput(wlr_text_input_v3* textInput) {
    // The relay serves one seat; text inputs of other seats get no record and are never entered.
    if (textInput->seat != host.inputMethodSeat()) return;
    // The record is allocated on its own because its listeners are linked by address: growing the
    // list moves the pointer, not the record.
    auto record = std::make_unique<TextInput>();
    record->relay = this;
    record->textInput = textInput;
    record->enableListener.notify = onTextInputEnable;
    wl_signal_add(&textInput->events.enable, &record->enableListener);
    record->commitListener.notify = onTextInputCommit;
    wl_signal_add(&textInput->events.commit, &record->commitListener);
    record->disableListener.notify = onTextInputDisable;
    wl_signal_add(&textInput->events.disable, &record->disableListener);
    record->destroyListener.notify = onTextInputDestroy;
    wl_signal_add(&textInput->events.destroy, &record->destroyListener);
    textInputs.push_back(std::move(record));
    // The client may already have keyboard focus when it creates the text input, and no focus
    // change would follow to send the enter.
    updateTextInputFocus();
}

void InputMethodRelay::onTextInputEnable(wl_listener* listener, void*) {
    TextInput* record = wl_container_of(listener, record, enableListener);
    // The input method is activated for the text input first, then the client gets its done.
    record->relay->updateActiveTextInput();
    wlr_text_input_v3_send_done(record->textInput);
}

void InputMethodRelay::onTextInputCommit(wl_listener* listener, void*) {
    TextInput* record = wl_container_of(listener, record, commitListener);
    InputMethodRelay* self = record->relay;
    // Several text inputs can commit, but the input method only ever follows the active one.
    if (record->textInput != self->activeTextInput) return;
    self->sendStateToInputMethod();
    self->updatePopupPositions();
}

void InputMethodRelay::onTextInputDisable(wl_listener* listener, void*) {
    TextInput* record = wl_container_of(listener, record, disableListener);
    // The text input already counts as disabled here, so the search either finds another one or
    // deactivates the input method.
    record->relay->updateActiveTextInput();
}

void InputMethodRelay::onTextInputDestroy(wl_listener* listener, void*) {
    TextInput* record = wl_container_of(listener, record, destroyListener);
    record->relay->handleTextInputDestroy(record);
}

void InputMethodRelay::handleTextInputDestroy(TextInput* record) {
    // A destroyed active text input is only compared from here on: the
    // input method is deactivated for it below.
    std::erase_if(textInputs, [record](const auto& entry) { return entry.get() == record; });
    // The record is freed at this point and must not be touched. The search no longer sees it, so
    // another text input takes over or the input method is deactivated.
    updateActiveTextInput();
}

void InputMethodRelay::onKeyboardFocusChange(wl_listener* listener, void* data) {
    InputMethodRelay* self = wl_container_of(listener, self, keyboardFocusChangeListener_);
    self->handleKeyboardFocusChange(data);
}

void InputMethodRelay::handleKeyboardFocusChange(void* data) {
    // Null when the keyboard focus goes away without a successor.
    focusedSurface = static_cast<wlr_seat_keyboard_focus_change_event*>(data)->new_surface;
    // The order matters: enter and leave change each text input's `focused_surface`, which the
    // choice of the active one reads.
    updateTextInputFocus();
    updateActiveTextInput();
}

// Brings every text input in line with the keyboard focus. Enter needs an input method and a
// surface of the text input's own client; all others are left, so without an input method no text
// input stays entered.
void InputMethodRelay::updateTextInputFocus() {
    wl_client* focusedClient = surfaceClient(focusedSurface);
    for (const auto& record : textInputs) {
        wlr_text_input_v3* textInput = record->textInput;
        if (inputMethod && focusedSurface && wl_resource_get_client(textInput->resource) == focusedClient) {
            // Skips a text input that is already on this surface, so calling this again sends
            // nothing twice.
            if (textInput->focused_surface != focusedSurface) {
                // Moving between two surfaces of one client has to leave the old one before
                // entering the new one.
                if (textInput->focused_surface) wlr_text_input_v3_send_leave(textInput);
                wlr_text_input_v3_send_enter(textInput, focusedSurface);
            }
        } else if (textInput->focused_surface) {
            wlr_text_input_v3_send_leave(textInput);
        }
    }
}

void InputMethodRelay::updateActiveTextInput() {
    if (!inputMethod) {
        // There is nobody left to send a deactivate to, so the pointer is simply dropped.
        activeTextInput = nullptr;
        return;
    }
    wlr_text_input_v3* candidate = nullptr;
    // The first entered and enabled text input in order of creation wins if a client has enabled
    // more than one.
    for (const auto& record : textInputs) {
        if (record->textInput->focused_surface && record->textInput->current_enabled) {
            candidate = record->textInput;
            break;
        }
    }
    if (candidate) {
        // The same text input stays active without a second activate, which would reset what the
        // input method is composing.
        if (candidate == activeTextInput) return;
        // Also covers a change straight from one text input to another: the new activate restarts
        // the input method's state with no deactivate in between.
        wlr_input_method_v2_send_activate(inputMethod);
        wlr_input_method_v2_send_done(inputMethod);
        // Has to be set before the next two calls, since both read the active text input.
        activeTextInput = candidate;
        sendStateToInputMethod();
        updatePopupPositions();
        return;
    }
    if (activeTextInput) {
        wlr_input_method_v2_send_deactivate(inputMethod);
        wlr_input_method_v2_send_done(inputMethod);
        activeTextInput = nullptr;
    }
}

// Sends the committed state of the active text input. Surrounding text and content type go out
// only if the client has set them.
void InputMethodRelay::sendStateToInputMethod() {
    if (!inputMethod || !activeTextInput) return;
    const wlr_text_input_v3_state& state = activeTextInput->current;
    // The text may be null even with the feature set; an empty string is sent in its place.
    if (state.features & WLR_TEXT_INPUT_V3_FEATURE_SURROUNDING_TEXT)
        wlr_input_method_v2_send_surrounding_text(inputMethod, state.surrounding.text ? state.surrounding.text : "",
                                                  state.surrounding.cursor, state.surrounding.anchor);
    wlr_input_method_v2_send_text_change_cause(inputMethod, state.text_change_cause);
    if (state.features & WLR_TEXT_INPUT_V3_FEATURE_CONTENT_TYPE)
        wlr_input_method_v2_send_content_type(inputMethod, state.content_type.hint, state.content_type.purpose);
    // The events above take effect together at this done.
    wlr_input_method_v2_send_done(inputMethod);
}

// The input method -----------------------------------------------------------

void InputMethodRelay::onNewInputMethod(wl_listener* listener, void* data) {
    InputMethodRelay* self = wl_container_of(listener, self, newInputMethodListener_);
    self->handleNewInputMethod(static_cast<wlr_input_method_v2*>(data));
}

void InputMethodRelay::handleNewInputMethod(wlr_input_method_v2* method) {
    if (method->seat != host.inputMethodSeat()) return;
    // A seat has a single input method. A later one is told that it is unavailable and the first
    // stays in place.
    if (inputMethod) {
        wlr_input_method_v2_send_unavailable(method);
        return;
    }
    // Set before the focus update below, which sends enters only while an input method exists.
    inputMethod = method;
    host.inputMethodChanged();
    inputMethodCommitListener_.notify = onInputMethodCommit;
    wl_signal_add(&method->events.commit, &inputMethodCommitListener_);
    inputMethodGrabKeyboardListener_.notify = onInputMethodGrabKeyboard;
    wl_signal_add(&method->events.grab_keyboard, &inputMethodGrabKeyboardListener_);
    inputMethodDestroyListener_.notify = onInputMethodDestroy;
    wl_signal_add(&method->events.destroy, &inputMethodDestroyListener_);
    inputMethodNewPopupListener_.notify = onInputMethodNewPopup;
    wl_signal_add(&method->events.new_popup_surface, &inputMethodNewPopupListener_);
    // Text inputs of the focused client were held back until now; they are entered here, and one
    // that is already enabled becomes active at once.
    updateTextInputFocus();
    updateActiveTextInput();
}

void InputMethodRelay::onInputMethodCommit(wl_listener* listener, void*) {
    InputMethodRelay* self = wl_container_of(listener, self, inputMethodCommitListener_);
    self->handleInputMethodCommit();
}

// Passes one commit of the input method on to the active text input. Without an active one the
// commit is dropped.
void InputMethodRelay::handleInputMethodCommit() {
    if (!activeTextInput || !inputMethod) return;
    const wlr_input_method_v2_state& state = inputMethod->current;
    // A done without a preedit string clears the preedit on the client, so its absence needs no
    // event of its own.
    if (state.preedit.text)
        wlr_text_input_v3_send_preedit_string(activeTextInput, state.preedit.text, state.preedit.cursor_begin,
                                              state.preedit.cursor_end);
    if (state.commit_text) wlr_text_input_v3_send_commit_string(activeTextInput, state.commit_text);
    if (state.delete_.before_length || state.delete_.after_length)
        wlr_text_input_v3_send_delete_surrounding_text(activeTextInput, state.delete_.before_length,
                                                       state.delete_.after_length);
    // The client applies the events above only at this done and in the order the protocol sets, so
    // the order of sending does not matter.
    wlr_text_input_v3_send_done(activeTextInput);
}

void InputMethodRelay::onInputMethodGrabKeyboard(wl_listener* listener, void* data) {
    InputMethodRelay* self = wl_container_of(listener, self, inputMethodGrabKeyboardListener_);
    self->handleInputMethodGrabKeyboard(static_cast<wlr_input_method_keyboard_grab_v2*>(data));
}

void InputMethodRelay::handleInputMethodGrabKeyboard(wlr_input_method_keyboard_grab_v2* grab) {
    wlr_keyboard* keyboard = wlr_seat_get_keyboard(host.inputMethodSeat());
    // The grab gets the seat's current keyboard unless the host has captured the keyboard or the
    // keyboard is the input method's own virtual one, for which grabForKeyboard returns null.
    if (!host.inputMethodKeyboardCaptured() && keyboard && grabForKeyboard(keyboard) == grab)
        wlr_input_method_keyboard_grab_v2_set_keyboard(grab, keyboard);
    // The listener may still be linked to an earlier grab, and adding a linked listener again
    // would corrupt both signal lists.
    removeListener(grabDestroyListener_);
    grabDestroyListener_.notify = onGrabDestroy;
    wl_signal_add(&grab->events.destroy, &grabDestroyListener_);
}

void InputMethodRelay::onGrabDestroy(wl_listener* listener, void*) {
    InputMethodRelay* self = wl_container_of(listener, self, grabDestroyListener_);
    self->handleGrabDestroy();
}

void InputMethodRelay::handleGrabDestroy() {
    removeListener(grabDestroyListener_);
    // The keyboard is reached through the input method's grab, so it is null if either is already
    // gone.
    wlr_keyboard* keyboard = inputMethod && inputMethod->keyboard_grab ? inputMethod->keyboard_grab->keyboard : nullptr;
    if (keyboard && !host.inputMethodKeyboardCaptured()) {
        wlr_seat* seat = host.inputMethodSeat();
        // Puts the grabbed keyboard back on the seat and sends its modifiers again, as they may
        // have changed while the keys went to the input method.
        wlr_seat_set_keyboard(seat, keyboard);
        wlr_seat_keyboard_notify_modifiers(seat, &keyboard->modifiers);
    }
    host.inputMethodChanged();
}

void InputMethodRelay::onInputMethodDestroy(wl_listener* listener, void*) {
    InputMethodRelay* self = wl_container_of(listener, self, inputMethodDestroyListener_);
    self->handleInputMethodDestroy();
}

void InputMethodRelay::handleInputMethodDestroy() {
    // Comes first, because the signals these listeners are linked to disappear with the input
    // method.
    detachInputMethodListeners();
    inputMethod = nullptr;
    host.inputMethodChanged();
    // With `inputMethod` null, this leaves every entered text input and the next call forgets the
    // active one. A later input method enters them again.
    updateTextInputFocus();
    updateActiveTextInput();
}

// Popups -----------------------------------------------------------------------

void InputMethodRelay::onInputMethodNewPopup(wl_listener* listener, void* data) {
    InputMethodRelay* self = wl_container_of(listener, self, inputMethodNewPopupListener_);
    self->handleInputMethodNewPopup(static_cast<wlr_input_popup_surface_v2*>(data));
}

void InputMethodRelay::handleInputMethodNewPopup(wlr_input_popup_surface_v2* popupSurface) {
    auto popup = std::make_unique<Popup>();
    popup->relay = this;
    popup->popupSurface = popupSurface;
    // If the tree cannot be created, the popup keeps its record but is never shown or positioned.
    popup->sceneTree = wlr_scene_tree_create(host.inputMethodPopupTree());
    if (popup->sceneTree) wlr_scene_subsurface_tree_create(popup->sceneTree, popupSurface->surface);
    popup->destroyListener.notify = onPopupDestroy;
    wl_signal_add(&popupSurface->events.destroy, &popup->destroyListener);
    popup->surfaceCommitListener.notify = onPopupSurfaceCommit;
    // A commit may map the popup or change its size, and both call for a new position.
    wl_signal_add(&popupSurface->surface->events.commit, &popup->surfaceCommitListener);
    popups.push_back(std::move(popup));
    // The local pointer is empty after the move, so the popup is taken from the list.
    updatePopupPosition(*popups.back());
}

void InputMethodRelay::onPopupDestroy(wl_listener* listener, void*) {
    Popup* popup = wl_container_of(listener, popup, destroyListener);
    popup->relay->handlePopupDestroy(popup);
}

void InputMethodRelay::handlePopupDestroy(Popup* popup) {
    // Erasing the record runs its destructor, which unlinks the listeners and removes the popup
    // from the scene.
    std::erase_if(popups, [popup](const auto& entry) { return entry.get() == popup; });
}

void InputMethodRelay::onPopupSurfaceCommit(wl_listener* listener, void*) {
    Popup* popup = wl_container_of(listener, popup, surfaceCommitListener);
    popup->relay->updatePopupPosition(*popup);
}

void InputMethodRelay::updatePopupPositions() {
    for (const auto& popup : popups) updatePopupPosition(*popup);
}

// Places a popup at the text cursor, below it if there is room and above it if not. Where a needed
// piece is missing it returns early and the popup stays where it was.
void InputMethodRelay::updatePopupPosition(Popup& popup) {
    wlr_surface* surface = popup.popupSurface->surface;
    if (!activeTextInput || !focusedSurface || !surface->mapped || !popup.sceneTree) return;
    // Without a cursor rectangle from the client, an empty one at the surface's origin is used.
    wlr_box cursor{};
    if (activeTextInput->current.features & WLR_TEXT_INPUT_V3_FEATURE_CURSOR_RECTANGLE)
        cursor = activeTextInput->current.cursor_rectangle;
    const std::optional<wlr_box> origin = host.inputMethodSurfaceOrigin(wlr_surface_get_root_surface(focusedSurface));
    if (!origin) return;
    // From here on the cursor is in the coordinates of the host's surface origin, the ones the
    // output box is compared with.
    const int x = origin->x + cursor.x;
    const int y = origin->y + cursor.y;
    const std::optional<wlr_box> outputBox = host.inputMethodOutputBox(x, y);
    if (!outputBox) return;

    wlr_xdg_positioner_rules rules{};
    rules.anchor_rect = {x, y, cursor.width, cursor.height};
    // The popup hangs from the lower left corner of the cursor and grows right and down: a cursor
    // at 100,200 with height 20 puts it at 100,220.
    rules.anchor = XDG_POSITIONER_ANCHOR_BOTTOM_LEFT;
    rules.gravity = XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT;
    rules.constraint_adjustment = static_cast<xdg_positioner_constraint_adjustment>(kPopupConstraintAdjustment);
    rules.size.width = surface->current.width;
    rules.size.height = surface->current.height;
    wlr_box box{};
    wlr_xdg_positioner_rules_get_geometry(&rules, &box);
    // On an output of 1920 by 1080 at 0,0, a popup 300 wide and 150 high for a cursor at 1800,1000
    // with height 20 would cross both edges. It slides left to x 1620 and flips above the cursor
    // to y 850.
    wlr_xdg_positioner_rules_unconstrain_box(&rules, &*outputBox, &box);
    wlr_scene_node_set_position(&popup.sceneTree->node, box.x, box.y);
    // The cursor as seen from the popup's corner, so it goes negative when the popup sits below:
    // -20 for a cursor 20 high. In the flipped example it is 180,150.
    wlr_box rectangle{x - box.x, y - box.y, cursor.width, cursor.height};
    wlr_input_popup_surface_v2_send_text_input_rectangle(popup.popupSurface, &rectangle);
}

} // namespace halvoren
