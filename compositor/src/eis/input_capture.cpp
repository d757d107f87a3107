#include "eis/input_capture.hpp"

namespace halvoren {

InputCapture::InputCapture() : permissions_(InputCapturePermissions::defaultPath()) {}

InputCapture::~InputCapture() = default;

std::vector<InputCapturePermission> InputCapture::permissions() { return permissions_.list(); }

bool InputCapture::revokePermission(std::string_view key) { return permissions_.revoke(key); }

} // namespace halvoren
