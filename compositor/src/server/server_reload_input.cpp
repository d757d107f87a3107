// The input side of a reload: keymaps and repeat of every keyboard device,
// the libinput settings of every pointer, the seat's settings and the
// cursor's theme and size.

#include "input/cursor.hpp"
#include "input/device_settings.hpp"
#include "input/seat.hpp"
#include "server/input_devices.hpp"
#include "server/server.hpp"

namespace halvoren {

void Server::applyInputDeviceSettings() {
    for (const auto& pointer : pointers) applyPointerConfig(pointer->device);
}

void Server::applyInputConfig() {
    applyKeyboardConfig();
    applyInputDeviceSettings();
    if (seat) seat->applyConfig();
    if (cursor) cursor->applyConfig();
}

} // namespace halvoren
