#pragma once
// The user's pointer, touch and tablet settings pushed into libinput, one
// device at a time. Every setting is written on every run: a key missing from
// the configuration restores libinput's default.
//
// libinput is reached through `LibinputDevice`, a query or a setting by name,
// so that the calls sit in one table and tests can stand in for a device.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

struct wlr_input_device;

namespace halvoren {

// Values libinput reports about one device; numbers are libinput's own
// (bit masks of its enumerations, booleans as 0 and 1).
enum class LibinputQuery : uint8_t {
    TapFingerCount,
    SendEventsModes,
    SendEventsDefaultMode,
    TapDefault,
    TapDragDefault,
    DragLockDefault,
    DwtAvailable,
    DwtDefault,
    TapButtonMapDefault,
    ClickMethods,
    ClickDefaultMethod,
    NaturalScrollAvailable,
    NaturalScrollDefault,
    LeftHandedAvailable,
    LeftHandedDefault,
    ScrollMethods,
    ScrollMethod,
    ScrollDefaultMethod,
    ScrollDefaultButton,
    ScrollDefaultButtonLock,
    AccelAvailable,
    AccelProfiles,
    AccelDefaultProfile,
    AccelDefaultSpeed,
    CalibrationHasMatrix,
};

// Settings written to one device, with libinput's values.
enum class LibinputSetting : uint8_t {
    SendEventsMode,
    Tap,
    TapDrag,
    DragLock,
    Dwt,
    TapButtonMap,
    ClickMethod,
    NaturalScroll,
    LeftHanded,
    ScrollButton,
    ScrollMethod,
    ScrollButtonLock,
    AccelProfile,
    AccelSpeed,
};

enum class CustomAccelResult : uint8_t { Applied, CreateFailed, PointsRejected, ApplyFailed };

using CalibrationMatrix = std::array<float, 6>;

class LibinputDevice {
public:
    virtual ~LibinputDevice() = default;
    virtual double query(LibinputQuery what) const = 0;
    // True when libinput accepted the value.
    virtual bool set(LibinputSetting what, double value) = 0;
    virtual CalibrationMatrix defaultCalibration() const = 0;
    virtual void setCalibration(const CalibrationMatrix& matrix) = 0;
    virtual CustomAccelResult applyCustomAccel(double step, std::span<const double> points) = 0;
};

// A device's libinput side: whether it is a libinput device at all, and its
// configuration handle (null when it has none).
struct LibinputHandle {
    bool libinput = false;
    std::unique_ptr<LibinputDevice> device;
};

LibinputHandle openLibinputDevice(wlr_input_device* device);
// While a source is set, every device is opened through it instead of libinput.
void setLibinputDeviceSourceForTesting(std::function<LibinputHandle(wlr_input_device*)> source);

// Mice and touchpads (a touchpad is a device with tapping fingers).
void applyPointerConfig(wlr_input_device* device);
void applyPointerConfig(LibinputDevice& handle, std::string_view name);
// Touch screens: the send-events mode.
void applyTouchConfig(wlr_input_device* device);
// Tablets: send-events mode, left-handed and calibration. True when the device
// is a libinput device with a handle, so that the tablets are to be remapped.
bool applyTabletConfig(wlr_input_device* device);
void applyTabletConfig(LibinputDevice& handle, std::string_view name);
// Tablet pads follow the tablet section's send-events mode.
void applyTabletPadConfig(wlr_input_device* device);

} // namespace halvoren
