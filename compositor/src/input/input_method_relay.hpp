#pragma once
// Text inputs of applications (text-input v3) and one input method
// (input-method v2) on the seat: focus and activation of text inputs, their
// state to the input method, its preedit, commit and delete requests back,
// its keyboard grab and the placing of its popups beside the text cursor.

#include <memory>
#include <optional>
#include <vector>

#include <wayland-server-core.h>

extern "C" {
#include <wlr/util/box.h>
}

struct wl_display;
struct wlr_input_method_keyboard_grab_v2;
struct wlr_input_method_manager_v2;
struct wlr_input_method_v2;
struct wlr_input_popup_surface_v2;
struct wlr_keyboard;
struct wlr_scene_tree;
struct wlr_seat;
struct wlr_surface;
struct wlr_text_input_manager_v3;
struct wlr_text_input_v3;

namespace halvoren {

// What the relay needs of the compositor around it.
class InputMethodHost {
public:
    virtual wl_display* inputMethodDisplay() = 0;
    virtual wlr_seat* inputMethodSeat() = 0;
    // The tree the input method's popups are placed in.
    virtual wlr_scene_tree* inputMethodPopupTree() = 0;
    // Layout position of a root surface's origin (the window geometry
    // excluded); nothing for surfaces the compositor does not place.
    virtual std::optional<wlr_box> inputMethodSurfaceOrigin(wlr_surface* root) = 0;
    // The layout box of the output at a point, else of the preferred output.
    virtual std::optional<wlr_box> inputMethodOutputBox(int x, int y) = 0;
    // The input method or its keyboard grab came or went.
    virtual void inputMethodChanged() = 0;
    // Input capture holds the keyboard.
    virtual bool inputMethodKeyboardCaptured() { return false; }

protected:
    ~InputMethodHost() = default;
};

class InputMethodRelay {
public:
    explicit InputMethodRelay(InputMethodHost& host);
    ~InputMethodRelay();
    InputMethodRelay(const InputMethodRelay&) = delete;
    InputMethodRelay& operator=(const InputMethodRelay&) = delete;

    // The keyboard is the input method's own virtual keyboard.
    bool ownsKeyboard(wlr_keyboard* keyboard) const;
    // The grab a keyboard's keys go to; null when they go to the client.
    wlr_input_method_keyboard_grab_v2* grabForKeyboard(wlr_keyboard* keyboard) const;
    // Gives the input method's own keyboard the grabbed keyboard's keymap
    // object when both keymaps are equal.
    void canonicalizeOwnedKeyboardKeymap(wlr_keyboard* keyboard) const;

    struct TextInput {
        ~TextInput();
        InputMethodRelay* relay = nullptr;
        wlr_text_input_v3* textInput = nullptr;
        wl_listener enableListener{};
        wl_listener commitListener{};
        wl_listener disableListener{};
        wl_listener destroyListener{};
    };
    struct Popup {
        ~Popup();
        InputMethodRelay* relay = nullptr;
        wlr_input_popup_surface_v2* popupSurface = nullptr;
        wlr_scene_tree* sceneTree = nullptr;
        wl_listener destroyListener{};
        wl_listener surfaceCommitListener{};
    };

    InputMethodHost& host;
    wlr_text_input_manager_v3* textInputManager = nullptr;
    wlr_input_method_manager_v2* inputMethodManager = nullptr;
    wlr_input_method_v2* inputMethod = nullptr;
    wlr_surface* focusedSurface = nullptr;
    wlr_text_input_v3* activeTextInput = nullptr;
    std::vector<std::unique_ptr<TextInput>> textInputs;
    std::vector<std::unique_ptr<Popup>> popups;

private:
    static void onNewTextInput(wl_listener* listener, void* data);
    static void onNewInputMethod(wl_listener* listener, void* data);
    static void onKeyboardFocusChange(wl_listener* listener, void* data);
    static void onInputMethodCommit(wl_listener* listener, void* data);
    static void onInputMethodGrabKeyboard(wl_listener* listener, void* data);
    static void onInputMethodDestroy(wl_listener* listener, void* data);
    static void onInputMethodNewPopup(wl_listener* listener, void* data);
    static void onGrabDestroy(wl_listener* listener, void* data);
    static void onTextInputEnable(wl_listener* listener, void* data);
    static void onTextInputCommit(wl_listener* listener, void* data);
    static void onTextInputDisable(wl_listener* listener, void* data);
    static void onTextInputDestroy(wl_listener* listener, void* data);
    static void onPopupDestroy(wl_listener* listener, void* data);
    static void onPopupSurfaceCommit(wl_listener* listener, void* data);
    void handleNewTextInput(wlr_text_input_v3* textInput);
    void handleNewInputMethod(wlr_input_method_v2* inputMethod);
    void handleKeyboardFocusChange(void* event);
    void handleInputMethodCommit();
    void handleInputMethodGrabKeyboard(wlr_input_method_keyboard_grab_v2* grab);
    void handleInputMethodDestroy();
    void handleInputMethodNewPopup(wlr_input_popup_surface_v2* popup);
    void handleGrabDestroy();
    void handleTextInputDestroy(TextInput* record);
    void handlePopupDestroy(Popup* popup);
    void updateTextInputFocus();
    void updateActiveTextInput();
    void sendStateToInputMethod();
    void updatePopupPositions();
    void updatePopupPosition(Popup& popup);
    void detachInputMethodListeners();

    wl_listener newTextInputListener_{};
    wl_listener newInputMethodListener_{};
    wl_listener keyboardFocusChangeListener_{};
    wl_listener inputMethodCommitListener_{};
    wl_listener inputMethodGrabKeyboardListener_{};
    wl_listener inputMethodDestroyListener_{};
    wl_listener inputMethodNewPopupListener_{};
    wl_listener grabDestroyListener_{};
};

} // namespace halvoren
