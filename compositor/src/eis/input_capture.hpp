#pragma once
// The compositor's input-capture service: the private manager global
// through which a capture client places barriers on the outer edges of the
// screen, the sessions it starts once the user allowed them, and the
// routing that hands keyboard and pointer input to the active session's
// libei connection until the capture ends. It also keeps the remembered
// grants that the control channel lists and revokes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "eis/input_capture_geometry.hpp"
#include "eis/input_capture_permissions.hpp"

struct wl_display;
struct wlr_keyboard;

namespace halvoren {

// What input capture needs of the compositor.
class InputCaptureHost {
public:
    virtual wl_display* captureDisplay() = 0;
    // Not stopping, not locked (nor about to be), seat session active.
    virtual bool capturePossible() const = 0;
    // The enabled outputs' layout boxes and scales, in output order.
    virtual std::vector<InputCaptureZone> captureOutputs() const = 0;
    virtual void captureWarp(double x, double y) = 0;
    // Whether a key binding consumed this held key.
    virtual bool captureKeyConsumed(wlr_keyboard* keyboard, uint32_t key) const = 0;

protected:
    ~InputCaptureHost() = default;
};

class InputCapture {
public:
    explicit InputCapture(InputCaptureHost& host);
    ~InputCapture();
    InputCapture(const InputCapture&) = delete;
    InputCapture& operator=(const InputCapture&) = delete;

    void setAuthorize(std::function<void(uint64_t id, std::string_view app, uint32_t persistMode)> authorize);
    void setAuthorizationCancelled(std::function<void(uint64_t id)> cancelled);
    void setActiveChanged(std::function<void(bool active)> changed);
    // The user's answer to a session's request: refused, allowed, or
    // allowed and remembered for the application.
    enum class Answer : uint8_t { Refuse = 0, Allow = 1, AllowAndRemember = 2 };
    void authorizeSession(uint64_t id, Answer answer);

    std::vector<InputCapturePermission> permissions();
    // Forgets one grant (by id) or "all" and closes the sessions running on
    // it; false when the key is malformed or the store could not be written.
    bool revokePermission(std::string_view key);

    // Recomputes the zones from the outputs.
    void updateOutputs();

    // The input of the seat's devices, offered first; true when consumed.
    bool captureMotion(double x, double y, double dx, double dy, bool mayActivate);
    // An absolute device points at (targetX, targetY); while captured its
    // moves go out as differences from where it pointed last.
    bool captureAbsoluteMotion(double x, double y, double targetX, double targetY, bool mayActivate,
                               const void* device);
    void forgetAbsoluteDevice(const void* device);
    bool captureButton(uint32_t button, bool pressed);
    bool captureAxis(uint32_t orientation, double delta, int32_t discrete);
    bool captureFrame();
    bool captureKey(wlr_keyboard* keyboard, uint32_t key, bool pressed);
    bool captureModifiers(wlr_keyboard* keyboard);
    // Ends the capture and disarms every session.
    void suspend();
    bool active() const;
    // The active session's capabilities (kCaptureKeyboard, kCapturePointer); 0
    // without.
    uint32_t capabilities() const;

    void addKeyboard(wlr_keyboard* keyboard);
    void removeKeyboard(wlr_keyboard* keyboard);
    void updateKeymap(wlr_keyboard* keyboard);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace halvoren
