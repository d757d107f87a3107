#pragma once
// The libei server for emulated input: X11 clients that synthesise input
// make the Xwayland server send libei events over the private socket; once
// the user allowed the client they become input of the compositor's own
// seat through emulated wlroots keyboards and pointers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

struct wlr_input_device;
struct wlr_keyboard;
struct wlr_keyboard_modifiers;

namespace halvoren {

class EisHost;

class EisInput {
public:
    explicit EisInput(EisHost& host);
    ~EisInput();
    EisInput(const EisInput&) = delete;
    EisInput& operator=(const EisInput&) = delete;

    // The descriptor behind LIBEI_SOCKET; -1 without a socket.
    int socketFd() const;
    // Whether the device is one of the emulated ones.
    static bool ownsDevice(const wlr_input_device* device);

    void setAuthenticate(std::function<bool(int pid)> authenticate);
    // Called once per admitted client with its id and name; the name is
    // valid during the call only.
    void setAuthorize(std::function<void(uint64_t id, std::string_view name)> authorize);
    // A client waiting for the decision is gone.
    void setAuthorizationCancelled(std::function<void(uint64_t id)> cancelled);
    void authorizeClient(uint64_t id, bool allow);

    void setSessionLocked(bool locked);
    // Rebuilds the emulated keyboards (a new keymap) on the next idle.
    void applyConfig();
    // Rebuilds the absolute pointers (new regions) on the next idle.
    void updateOutputs();
    void updateModifiers(const wlr_keyboard_modifiers& modifiers);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace halvoren
