// The libinput side of the device settings: each query and setting is one
// libinput configuration call, looked up in a table.

#include <utility>
#include <vector>

#include <libinput.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/backend/libinput.h>
}

#include "input/device_settings.hpp"

namespace halvoren {
namespace {

using Query = double (*)(libinput_device*);
using Setter = libinput_config_status (*)(libinput_device*, double);

template <typename T>
double number(T value) {
    return static_cast<double>(value);
}

// Indexed by LibinputQuery.
constexpr Query kQueries[] = {
    [](libinput_device* d) { return number(libinput_device_config_tap_get_finger_count(d)); },
    [](libinput_device* d) { return number(libinput_device_config_send_events_get_modes(d)); },
    [](libinput_device* d) { return number(libinput_device_config_send_events_get_default_mode(d)); },
    [](libinput_device* d) { return number(libinput_device_config_tap_get_default_enabled(d)); },
    [](libinput_device* d) { return number(libinput_device_config_tap_get_default_drag_enabled(d)); },
    [](libinput_device* d) { return number(libinput_device_config_tap_get_default_drag_lock_enabled(d)); },
    [](libinput_device* d) { return number(libinput_device_config_dwt_is_available(d)); },
    [](libinput_device* d) { return number(libinput_device_config_dwt_get_default_enabled(d)); },
    [](libinput_device* d) { return number(libinput_device_config_tap_get_default_button_map(d)); },
    [](libinput_device* d) { return number(libinput_device_config_click_get_methods(d)); },
    [](libinput_device* d) { return number(libinput_device_config_click_get_default_method(d)); },
    [](libinput_device* d) { return number(libinput_device_config_scroll_has_natural_scroll(d)); },
    [](libinput_device* d) { return number(libinput_device_config_scroll_get_default_natural_scroll_enabled(d)); },
    [](libinput_device* d) { return number(libinput_device_config_left_handed_is_available(d)); },
    [](libinput_device* d) { return number(libinput_device_config_left_handed_get_default(d)); },
    [](libinput_device* d) { return number(libinput_device_config_scroll_get_methods(d)); },
    [](libinput_device* d) { return number(libinput_device_config_scroll_get_method(d)); },
    [](libinput_device* d) { return number(libinput_device_config_scroll_get_default_method(d)); },
    [](libinput_device* d) { return number(libinput_device_config_scroll_get_default_button(d)); },
    [](libinput_device* d) { return number(libinput_device_config_scroll_get_default_button_lock(d)); },
    [](libinput_device* d) { return number(libinput_device_config_accel_is_available(d)); },
    [](libinput_device* d) { return number(libinput_device_config_accel_get_profiles(d)); },
    [](libinput_device* d) { return number(libinput_device_config_accel_get_default_profile(d)); },
    [](libinput_device* d) { return libinput_device_config_accel_get_default_speed(d); },
    [](libinput_device* d) { return number(libinput_device_config_calibration_has_matrix(d)); },
};

template <typename E>
E as(double value) {
    return static_cast<E>(static_cast<int>(value));
}

// Indexed by LibinputSetting.
constexpr Setter kSetters[] = {
    [](libinput_device* d, double v) { return libinput_device_config_send_events_set_mode(d, as<uint32_t>(v)); },
    [](libinput_device* d, double v) {
        return libinput_device_config_tap_set_enabled(d, as<libinput_config_tap_state>(v));
    },
    [](libinput_device* d, double v) {
        return libinput_device_config_tap_set_drag_enabled(d, as<libinput_config_drag_state>(v));
    },
    [](libinput_device* d, double v) {
        return libinput_device_config_tap_set_drag_lock_enabled(d, as<libinput_config_drag_lock_state>(v));
    },
    [](libinput_device* d, double v) {
        return libinput_device_config_dwt_set_enabled(d, as<libinput_config_dwt_state>(v));
    },
    [](libinput_device* d, double v) {
        return libinput_device_config_tap_set_button_map(d, as<libinput_config_tap_button_map>(v));
    },
    [](libinput_device* d, double v) {
        return libinput_device_config_click_set_method(d, as<libinput_config_click_method>(v));
    },
    [](libinput_device* d, double v) {
        return libinput_device_config_scroll_set_natural_scroll_enabled(d, as<int>(v));
    },
    [](libinput_device* d, double v) { return libinput_device_config_left_handed_set(d, as<int>(v)); },
    [](libinput_device* d, double v) { return libinput_device_config_scroll_set_button(d, as<uint32_t>(v)); },
    [](libinput_device* d, double v) {
        return libinput_device_config_scroll_set_method(d, as<libinput_config_scroll_method>(v));
    },
    [](libinput_device* d, double v) {
        return libinput_device_config_scroll_set_button_lock(d, as<libinput_config_scroll_button_lock_state>(v));
    },
    [](libinput_device* d, double v) {
        return libinput_device_config_accel_set_profile(d, as<libinput_config_accel_profile>(v));
    },
    [](libinput_device* d, double v) { return libinput_device_config_accel_set_speed(d, v); },
};

static_assert(std::size(kQueries) == size_t(LibinputQuery::CalibrationHasMatrix) + 1);
static_assert(std::size(kSetters) == size_t(LibinputSetting::AccelSpeed) + 1);

class RealLibinputDevice final : public LibinputDevice {
public:
    explicit RealLibinputDevice(libinput_device* handle) : handle_(handle) {}

    double query(LibinputQuery what) const override { return kQueries[size_t(what)](handle_); }
    bool set(LibinputSetting what, double value) override {
        return kSetters[size_t(what)](handle_, value) == LIBINPUT_CONFIG_STATUS_SUCCESS;
    }
    CalibrationMatrix defaultCalibration() const override {
        CalibrationMatrix matrix{};
        libinput_device_config_calibration_get_default_matrix(handle_, matrix.data());
        return matrix;
    }
    void setCalibration(const CalibrationMatrix& matrix) override {
        libinput_device_config_calibration_set_matrix(handle_, matrix.data());
    }
    CustomAccelResult applyCustomAccel(double step, std::span<const double> points) override {
        libinput_config_accel* config = libinput_config_accel_create(LIBINPUT_CONFIG_ACCEL_PROFILE_CUSTOM);
        if (!config) return CustomAccelResult::CreateFailed;
        std::vector<double> copy(points.begin(), points.end());
        if (libinput_config_accel_set_points(config, LIBINPUT_ACCEL_TYPE_MOTION, step, copy.size(), copy.data()) !=
            LIBINPUT_CONFIG_STATUS_SUCCESS) {
            libinput_config_accel_destroy(config);
            return CustomAccelResult::PointsRejected;
        }
        const libinput_config_status status = libinput_device_config_accel_apply(handle_, config);
        libinput_config_accel_destroy(config);
        return status == LIBINPUT_CONFIG_STATUS_SUCCESS ? CustomAccelResult::Applied : CustomAccelResult::ApplyFailed;
    }

private:
    libinput_device* handle_;
};

std::function<LibinputHandle(wlr_input_device*)>& testSource() {
    static std::function<LibinputHandle(wlr_input_device*)> source;
    return source;
}

} // namespace

LibinputHandle openLibinputDevice(wlr_input_device* device) {
    if (testSource()) return testSource()(device);
    LibinputHandle handle;
    if (!device || !wlr_input_device_is_libinput(device)) return handle;
    handle.libinput = true;
    if (libinput_device* raw = wlr_libinput_get_device_handle(device))
        handle.device = std::make_unique<RealLibinputDevice>(raw);
    return handle;
}

void setLibinputDeviceSourceForTesting(std::function<LibinputHandle(wlr_input_device*)> source) {
    testSource() = std::move(source);
}

} // namespace halvoren
