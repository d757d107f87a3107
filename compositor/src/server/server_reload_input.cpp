// The input side of a reload: keymaps and repeat of every keyboard device,
// the libinput settings of every pointer, the seat's settings and the
// cursor's theme and size.

#include "input/cursor.hpp"
#include "input/device_settings.hpp"
#include "input/seat.hpp"
#include "server/input_devices.hpp"
#include "server/server.hpp"
#include "server/touch_tablet_devices.hpp"

namespace halvoren {

void Server::applyInputDeviceSettings() {
    for (const auto& pointer : pointers) applyPointerConfig(pointer->device);
    for (const auto& touch : touchDevices) applyTouchConfig(touch->device);
    bool remap = false;
    for (const auto& tablet : tablets) remap |= applyTabletConfig(tablet->device);
    for (const auto& pad : tabletPads) applyTabletPadConfig(pad->device);
    if (remap) remapTablets();
}

void Server::applyInputConfig() {
    applyKeyboardConfig();
    applyInputDeviceSettings();
    if (seat) seat->applyConfig();
    if (cursor) cursor->applyConfig();
}

} // namespace halvoren
