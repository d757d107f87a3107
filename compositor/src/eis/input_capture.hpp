#pragma once
// The compositor's input-capture service: the remembered grants of capture
// clients, which the control channel lists and revokes.

#include <memory>
#include <string_view>
#include <vector>

#include "eis/input_capture_permissions.hpp"

namespace halvoren {

class InputCapture {
public:
    InputCapture();
    ~InputCapture();
    InputCapture(const InputCapture&) = delete;
    InputCapture& operator=(const InputCapture&) = delete;

    std::vector<InputCapturePermission> permissions();
    // Forgets one grant (by id) or "all"; false when the key is malformed
    // or the store could not be written.
    bool revokePermission(std::string_view key);

private:
    InputCapturePermissions permissions_;
};

} // namespace halvoren
