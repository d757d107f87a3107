#pragma once
// One keyboard device: its keymap and repeat settings, the key path that
// decides whether a key runs a binding or reaches the focused client, the
// compositor's repeat of bound keys and the switching of layouts.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include <wayland-server-core.h>

#include "app/listener.hpp"
#include "keybinds/keybind.hpp"

struct wlr_input_device;
struct wlr_input_method_keyboard_grab_v2;
struct wlr_keyboard;
struct wlr_keyboard_key_event;

namespace halvoren {

class InputCapture;
class Server;

class Keyboard {
public:
    Keyboard(Server& server, wlr_input_device* device);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    void applyConfig();
    // Input capture of the keyboard starts (false) or ends (true): repeat
    // stops; keys still held when it ends are swallowed on release.
    void prepareInputCapture(bool captureEnded);
    // The input method's keyboard grab this keyboard's keys go to; null
    // while the session is locked or without a grab.
    wlr_input_method_keyboard_grab_v2* activeInputMethodGrab() const;

    // Repeat of bound keys.
    void armRepeat(const Keybind& binding, uint32_t keycode);
    void cancelRepeat();

    // Layouts.
    void setLayout(uint32_t index);
    void syncLayoutFrom(const Keyboard& other);
    bool setLayoutByName(std::string_view name);
    bool cycleLayout();
    void notifyLayoutIfChanged();

    Server& server;
    wlr_keyboard* wlrKeyboard = nullptr;
    bool synthetic = false;
    std::string deviceName;
    bool applyingState = false;
    uint32_t lastLayout = 0xFFFFFFFF;
    wl_event_source* repeatTimer = nullptr;
    Keybind repeatBind;
    uint32_t repeatKeycode = 0;
    uint32_t repeatIntervalMs = 0;
    bool repeatArmed = false;
    std::unordered_set<uint32_t> consumedKeycodes;

private:
    static int onRepeatTimer(void* data);
    void handleKey(void* data);
    // The steps of the key path (keyboard.cpp).
    struct KeyEvent;
    void swallowKey(uint32_t keycode, bool pressed);
    KeyEvent describeKey(const wlr_keyboard_key_event& event) const;
    bool offerKeyToCapture(InputCapture& capture, bool keyboardCaptured, const KeyEvent& key);
    void handleKeyRelease(const KeyEvent& key);
    void handleKeyPress(const KeyEvent& key);
    void dismissCheatsheet(const KeyEvent& key, KeybindAction ran);
    void answerQuestion(const KeyEvent& key, bool terminal);
    bool runBinding(const KeyEvent& key, bool terminal);
    void handleModifiers();
    void handleDestroy();
    void deliver(uint32_t time, uint32_t keycode, uint32_t state);
    void sendModifiers();

    Listener modifiersListener_;
    Listener keyListener_;
    Listener destroyListener_;
};

} // namespace halvoren
