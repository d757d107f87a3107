// The settings of [input] applied to one pointer, touch or tablet device.
// Each setting comes from the device's rule when it sets it, else from the
// touchpad or mouse section; the key named in a warning is the one the value
// came from (or would have).

#include "input/device_settings.hpp"

#include <optional>
#include <string>

#include <libinput.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_input_device.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "keybinds/action_catalogue.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

using Q = LibinputQuery;
using S = LibinputSetting;
using Rule = Config::Input::Device;

template <typename T>
struct Resolved {
    std::optional<T> value;
    std::string key;
};

// What a pointer device is and where its values come from.
struct PointerSources {
    const Config::Input& input;
    const Rule* rule;
    bool touchpad;

    // `section` is null when the section has no such key.
    template <typename T>
    Resolved<T> resolve(std::optional<T> Rule::* field, const std::optional<T>* section, std::string_view key) const {
        if (rule && (rule->*field).has_value()) return {rule->*field, "input.device." + std::string(key)};
        std::string path = std::string(touchpad ? "input.touchpad." : "input.mouse.") + std::string(key);
        return {section ? *section : std::nullopt, std::move(path)};
    }
    template <typename T>
    const std::optional<T>* touchpadOnly(const std::optional<T>& value) const {
        return touchpad ? &value : nullptr;
    }
    template <typename T>
    const std::optional<T>* either(const std::optional<T>& pad, const std::optional<T>& mouse) const {
        return touchpad ? &pad : &mouse;
    }
};

bool has(const LibinputDevice& device, Q what, uint32_t bit) {
    return (static_cast<uint32_t>(device.query(what)) & bit) != 0;
}

double flag(bool on) { return on ? 1.0 : 0.0; }

void applyOrWarn(LibinputDevice& device, S what, double value, const std::string& key, std::string_view name) {
    if (!device.set(what, value)) kLog.warn("input: failed to apply {} to '{}'", key, name);
}

// A boolean with a libinput default: the value, else the default.
void applyBool(LibinputDevice& device, S what, Q defaultQuery, const Resolved<bool>& setting, std::string_view name) {
    const bool on = setting.value ? *setting.value : device.query(defaultQuery) != 0;
    applyOrWarn(device, what, flag(on), setting.key, name);
}

// A boolean that only some devices offer; `restoreFailure` is the warning when
// restoring the default fails (null: the same warning as for a value).
void applyOptionalBool(LibinputDevice& device, S what, Q available, Q defaultQuery, const Resolved<bool>& setting,
                       std::string_view name, const char* restoreFailure) {
    if (device.query(available) == 0) {
        if (setting.value) kLog.warn("input: '{}' does not support {}", name, setting.key);
        return;
    }
    const bool on = setting.value ? *setting.value : device.query(defaultQuery) != 0;
    if (device.set(what, flag(on))) return;
    if (setting.value || !restoreFailure)
        kLog.warn("input: failed to apply {} to '{}'", setting.key, name);
    else
        kLog.warn("input: failed to restore the default {} for '{}'", restoreFailure, name);
}

// Send-events mode; false when the device was disabled or cannot be, and
// nothing else is to be written.
bool applyEnabled(LibinputDevice& device, const Resolved<bool>& enabled, std::string_view name) {
    const bool canDisable = has(device, Q::SendEventsModes, LIBINPUT_CONFIG_SEND_EVENTS_DISABLED);
    if (!enabled.value) {
        if (canDisable) device.set(S::SendEventsMode, LIBINPUT_CONFIG_SEND_EVENTS_ENABLED);
        return true;
    }
    if (canDisable) {
        device.set(S::SendEventsMode,
                   *enabled.value ? LIBINPUT_CONFIG_SEND_EVENTS_ENABLED : LIBINPUT_CONFIG_SEND_EVENTS_DISABLED);
        return *enabled.value;
    }
    if (*enabled.value) return true;
    kLog.warn("input: '{}' cannot be disabled", name);
    return false;
}

void applyTouchpadOnly(LibinputDevice& device, const PointerSources& from, std::string_view name) {
    const Config::Input::Touchpad& pad = from.input.touchpad;
    applyBool(device, S::Tap, Q::TapDefault, from.resolve(&Rule::tap, &pad.tap, "tap"), name);
    applyBool(device, S::TapDrag, Q::TapDragDefault, from.resolve(&Rule::tapAndDrag, &pad.tapAndDrag, "tap_and_drag"),
              name);

    const Resolved<DragLock> dragLock = from.resolve(&Rule::dragLock, &pad.dragLock, "drag_lock");
    double lock = device.query(Q::DragLockDefault);
    if (dragLock.value && static_cast<int>(*dragLock.value) < 3) lock = static_cast<int>(*dragLock.value);
    applyOrWarn(device, S::DragLock, lock, dragLock.key, name);

    constexpr uint32_t kExternal = LIBINPUT_CONFIG_SEND_EVENTS_DISABLED_ON_EXTERNAL_MOUSE;
    constexpr uint32_t kEnabled = LIBINPUT_CONFIG_SEND_EVENTS_ENABLED;
    if (has(device, Q::SendEventsModes, kExternal)) {
        const bool on = pad.disableOnExternalMouse ? *pad.disableOnExternalMouse
                                                   : device.query(Q::SendEventsDefaultMode) == kExternal;
        if (!device.set(S::SendEventsMode, on ? kExternal : kEnabled))
            kLog.warn("input: failed to apply input.touchpad.disable_on_external_mouse to '{}'", name);
    } else if (pad.disableOnExternalMouse) {
        kLog.warn("input: could not apply input.touchpad.disable_on_external_mouse to '{}': device does not support "
                  "disabling on external mouse",
                  name);
    }

    const Resolved<bool> dwt = from.resolve(&Rule::disableWhileTyping, &pad.disableWhileTyping, "disable_while_typing");
    if (device.query(Q::DwtAvailable) != 0) {
        const bool on = dwt.value ? *dwt.value : device.query(Q::DwtDefault) != 0;
        if (!device.set(S::Dwt, flag(on))) {
            if (dwt.value)
                kLog.warn("input: failed to apply {} to '{}'", dwt.key, name);
            else
                kLog.warn("input: failed to restore default disable-while-typing for '{}'", name);
        }
    } else if (dwt.value) {
        kLog.warn("input: could not apply {} to '{}': device does not support disable-while-typing", dwt.key, name);
    }

    const Resolved<TapButtonMap> map = from.resolve(&Rule::tapButtonMap, &pad.tapButtonMap, "tap_button_map");
    if (map.value) {
        const double wanted =
            *map.value == TapButtonMap::LeftMiddleRight ? LIBINPUT_CONFIG_TAP_MAP_LMR : LIBINPUT_CONFIG_TAP_MAP_LRM;
        applyOrWarn(device, S::TapButtonMap, wanted, map.key, name);
    } else if (!device.set(S::TapButtonMap, device.query(Q::TapButtonMapDefault))) {
        kLog.warn("input: failed to restore the default tap button map for '{}'", name);
    }
}

void applyClickMethod(LibinputDevice& device, const Resolved<ClickMethod>& method, std::string_view name) {
    const auto methods = static_cast<uint32_t>(device.query(Q::ClickMethods));
    if (methods == 0) {
        if (method.value) kLog.warn("input: '{}' does not support {}", name, method.key);
        return;
    }
    if (!method.value) {
        if (!device.set(S::ClickMethod, device.query(Q::ClickDefaultMethod)))
            kLog.warn("input: failed to restore the default click method for '{}'", name);
        return;
    }
    const bool fingers = *method.value == ClickMethod::Clickfinger;
    const uint32_t wanted =
        fingers ? LIBINPUT_CONFIG_CLICK_METHOD_CLICKFINGER : LIBINPUT_CONFIG_CLICK_METHOD_BUTTON_AREAS;
    if (!(methods & wanted)) {
        kLog.warn("input: '{}' does not support the {} click method", name, fingers ? "clickfinger" : "button_areas");
        return;
    }
    applyOrWarn(device, S::ClickMethod, wanted, method.key, name);
}

void restoreScrollButton(LibinputDevice& device, std::string_view name) {
    if (device.set(S::ScrollMethod, device.query(Q::ScrollDefaultMethod)) &&
        device.set(S::ScrollButton, device.query(Q::ScrollDefaultButton)) &&
        device.set(S::ScrollButtonLock, device.query(Q::ScrollDefaultButtonLock)))
        return;
    kLog.warn("input: failed to restore the default scroll button state for '{}'", name);
}

void applyScrollButton(LibinputDevice& device, const PointerSources& from, std::string_view name) {
    const Config::Input::Mouse& mouse = from.input.mouse;
    // Touchpads take these from their rule only; the keys named are the mouse
    // section's unless the rule gave the value.
    const PointerSources mouseSide{from.input, from.rule, false};
    const Resolved<unsigned> button =
        mouseSide.resolve(&Rule::scrollButton, from.touchpad ? nullptr : &mouse.scrollButton, "scroll_button");
    const Resolved<bool> lock = mouseSide.resolve(
        &Rule::scrollButtonLock, from.touchpad ? nullptr : &mouse.scrollButtonLock, "scroll_button_lock");
    const bool onButton = has(device, Q::ScrollMethods, LIBINPUT_CONFIG_SCROLL_ON_BUTTON_DOWN);
    if (from.touchpad && !button.value && !lock.value) {
        if (onButton) restoreScrollButton(device, name);
        return;
    }
    if (!onButton) {
        if (button.value)
            kLog.warn("input: '{}' does not support {}", name, button.key);
        else if (lock.value)
            kLog.warn("input: '{}' does not support {}", name, lock.key);
        return;
    }
    if (!button.value) {
        if (lock.value) kLog.warn("input: '{}' ignores {} because {} is not set", name, lock.key, button.key);
        restoreScrollButton(device, name);
        return;
    }
    if (!device.set(S::ScrollButton, *button.value)) {
        const char* buttonName = mouseButtonName(*button.value);
        kLog.warn("input: could not apply {} to '{}': the device has no {} button", button.key, name,
                  buttonName ? buttonName : "such");
        return;
    }
    if (!device.set(S::ScrollMethod, LIBINPUT_CONFIG_SCROLL_ON_BUTTON_DOWN)) {
        kLog.warn("input: failed to apply {} to '{}'", button.key, name);
        return;
    }
    const bool locked = lock.value ? *lock.value : device.query(Q::ScrollDefaultButtonLock) != 0;
    applyOrWarn(device, S::ScrollButtonLock,
                locked ? LIBINPUT_CONFIG_SCROLL_BUTTON_LOCK_ENABLED : LIBINPUT_CONFIG_SCROLL_BUTTON_LOCK_DISABLED,
                lock.key, name);
}

constexpr struct {
    ScrollMethod method;
    uint32_t libinput;
    const char* word;
} kScrollMethods[] = {
    {ScrollMethod::TwoFinger, LIBINPUT_CONFIG_SCROLL_2FG, "two_finger"},
    {ScrollMethod::Edge, LIBINPUT_CONFIG_SCROLL_EDGE, "edge"},
    {ScrollMethod::None, LIBINPUT_CONFIG_SCROLL_NO_SCROLL, "none"},
};

void applyScrollMethod(LibinputDevice& device, const PointerSources& from, std::string_view name) {
    Resolved<ScrollMethod> method = from.resolve<ScrollMethod>(&Rule::scrollMethod, nullptr, "scroll_method");
    if (!method.value && from.touchpad && !(from.rule && from.rule->scrollButton))
        method = {from.input.touchpad.scrollMethod, "input.touchpad.scroll_method"};
    const auto methods = static_cast<uint32_t>(device.query(Q::ScrollMethods));
    if (methods == 0) {
        if (method.value) kLog.warn("input: '{}' does not support {}", name, method.key);
        return;
    }
    if (!method.value) {
        if (static_cast<uint32_t>(device.query(Q::ScrollMethod)) == LIBINPUT_CONFIG_SCROLL_ON_BUTTON_DOWN) return;
        if (!device.set(S::ScrollMethod, device.query(Q::ScrollDefaultMethod)))
            kLog.warn("input: failed to restore the default scroll method for '{}'", name);
        return;
    }
    const auto& row = kScrollMethods[static_cast<size_t>(*method.value)];
    if (*method.value != ScrollMethod::None && !(methods & row.libinput)) {
        kLog.warn("input: '{}' does not support the {} scroll method", name, row.word);
        return;
    }
    applyOrWarn(device, S::ScrollMethod, row.libinput, method.key, name);
}

constexpr struct {
    uint32_t libinput;
    const char* word;
} kAccelProfiles[] = {
    {LIBINPUT_CONFIG_ACCEL_PROFILE_FLAT, "flat"},
    {LIBINPUT_CONFIG_ACCEL_PROFILE_ADAPTIVE, "adaptive"},
    {LIBINPUT_CONFIG_ACCEL_PROFILE_CUSTOM, "custom"},
};

void applyAccel(LibinputDevice& device, const PointerSources& from, std::string_view name) {
    if (device.query(Q::AccelAvailable) == 0) return;
    const Config::Input& input = from.input;
    const Resolved<AccelProfile> profile = from.resolve(
        &Rule::accelProfile, from.either(input.touchpad.accelProfile, input.mouse.accelProfile), "accel_profile");
    const std::optional<double> mouseSensitivity = input.mouse.sensitivity;
    const Resolved<double> speed =
        from.resolve(&Rule::sensitivity, from.either(input.touchpad.sensitivity, mouseSensitivity), "sensitivity");

    if (profile.value) {
        const auto& row = kAccelProfiles[profile.value->kind];
        if (!has(device, Q::AccelProfiles, row.libinput)) {
            kLog.warn("input: '{}' does not support the {} acceleration profile", name, row.word);
            return;
        }
        if (profile.value->kind == AccelProfile::Custom) {
            switch (device.applyCustomAccel(profile.value->step, profile.value->points)) {
            case CustomAccelResult::CreateFailed:
                kLog.warn("input: failed to create custom acceleration profile for '{}'", name);
                break;
            case CustomAccelResult::PointsRejected:
            case CustomAccelResult::ApplyFailed:
                kLog.warn("input: failed to apply {} to '{}'", profile.key, name);
                break;
            case CustomAccelResult::Applied: break;
            }
            return; // a custom profile has no speed
        }
        if (!device.set(S::AccelProfile, row.libinput)) {
            kLog.warn("input: failed to apply {} to '{}'", profile.key, name);
            return;
        }
    } else if (!device.set(S::AccelProfile, device.query(Q::AccelDefaultProfile))) {
        kLog.warn("input: failed to restore the default acceleration profile for '{}'", name);
        return;
    }
    if (speed.value)
        applyOrWarn(device, S::AccelSpeed, *speed.value, speed.key, name);
    else if (!device.set(S::AccelSpeed, device.query(Q::AccelDefaultSpeed)))
        kLog.warn("input: failed to restore the default acceleration speed for '{}'", name);
}

std::string_view deviceName(const wlr_input_device* device) {
    return device && device->name ? std::string_view(device->name) : std::string_view();
}

std::string_view shownName(const wlr_input_device* device) {
    return device && device->name ? std::string_view(device->name) : std::string_view("unknown");
}

// Send-events mode of a touch screen, tablet or pad from one section's switch.
void applySectionEnabled(LibinputDevice& device, bool enabled, std::string_view name) {
    if (has(device, Q::SendEventsModes, LIBINPUT_CONFIG_SEND_EVENTS_DISABLED))
        device.set(S::SendEventsMode,
                   enabled ? LIBINPUT_CONFIG_SEND_EVENTS_ENABLED : LIBINPUT_CONFIG_SEND_EVENTS_DISABLED);
    else if (!enabled)
        kLog.warn("input: '{}' cannot be disabled", name);
}

} // namespace

void applyPointerConfig(LibinputDevice& device, std::string_view name) {
    const Config::Input& input = config().input;
    const PointerSources from{input, input.findDevice(name), device.query(Q::TapFingerCount) > 0};
    const std::string_view shown = name.empty() ? std::string_view("unknown") : name;

    const std::optional<bool> padEnabled = input.touchpad.enabled;
    if (!applyEnabled(device, from.resolve(&Rule::enabled, from.touchpadOnly(padEnabled), "enabled"), shown)) return;
    if (from.touchpad) applyTouchpadOnly(device, from, shown);
    applyClickMethod(
        device, from.resolve(&Rule::clickMethod, from.touchpadOnly(input.touchpad.clickMethod), "click_method"), shown);
    applyOptionalBool(device, S::NaturalScroll, Q::NaturalScrollAvailable, Q::NaturalScrollDefault,
                      from.resolve(&Rule::naturalScroll,
                                   from.either(input.touchpad.naturalScroll, input.mouse.naturalScroll),
                                   "natural_scroll"),
                      shown, nullptr);
    applyOptionalBool(
        device, S::LeftHanded, Q::LeftHandedAvailable, Q::LeftHandedDefault,
        from.resolve(&Rule::leftHanded, from.either(input.touchpad.leftHanded, input.mouse.leftHanded), "left_handed"),
        shown, "left-handed state");
    applyScrollButton(device, from, shown);
    applyScrollMethod(device, from, shown);
    applyAccel(device, from, shown);
}

void applyPointerConfig(wlr_input_device* device) {
    LibinputHandle handle = openLibinputDevice(device);
    if (handle.device) applyPointerConfig(*handle.device, deviceName(device));
}

void applyTouchConfig(wlr_input_device* device) {
    LibinputHandle handle = openLibinputDevice(device);
    if (!handle.libinput) {
        kLog.debug("input: touch device '{}' is not a libinput device; touch settings skipped", shownName(device));
        return;
    }
    if (handle.device) applySectionEnabled(*handle.device, config().input.touch.enabled, shownName(device));
}

void applyTabletConfig(LibinputDevice& device, std::string_view name) {
    const Config::Input::Tablet& tablet = config().input.tablet;
    applySectionEnabled(device, tablet.enabled, name);
    if (device.query(Q::LeftHandedAvailable) != 0 && !device.set(S::LeftHanded, flag(tablet.leftHanded)))
        kLog.warn("input: failed to apply input.tablet.left_handed to '{}'", name);
    if (device.query(Q::CalibrationHasMatrix) != 0)
        device.setCalibration(tablet.calibrationMatrix ? *tablet.calibrationMatrix : device.defaultCalibration());
}

bool applyTabletConfig(wlr_input_device* device) {
    LibinputHandle handle = openLibinputDevice(device);
    if (!handle.libinput) {
        kLog.debug("input: tablet '{}' is not a libinput device; tablet settings skipped", shownName(device));
        return false;
    }
    if (!handle.device) return false;
    applyTabletConfig(*handle.device, shownName(device));
    return true;
}

void applyTabletPadConfig(wlr_input_device* device) {
    LibinputHandle handle = openLibinputDevice(device);
    if (handle.device) applySectionEnabled(*handle.device, config().input.tablet.enabled, shownName(device));
}

} // namespace halvoren
