// The keys of [input]: keyboard, touchpad, mouse, cursor, focus, tablet, touch and the device rules.

#include "config/fields/input_tables.hpp"

#include "config/config.hpp"
#include "config/fields/choice_fields.hpp"
#include "config/fields/input_checks.hpp"
#include "config/fields/leaf_fields.hpp"
#include "config/fields/pointer_fields.hpp"
#include "config/fields/rule_list_fields.hpp"
#include "config/fields/table_fields.hpp"

namespace halvoren {
namespace {

using Input = Config::Input;
using registry::Case;
using registry::Choice;
using registry::Fields;

// Every choice key keeps its own copy of its words; these are the one source
// of the words that the touchpad, mouse and device keys share.
const std::vector<Choice<ScrollMethod>>& scrollMethods() {
    // A local static is set up on the first call, so the words are ready even when a static in
    // another source file asks for them during start-up.
    static const std::vector<Choice<ScrollMethod>> words{
        {"two_finger", ScrollMethod::TwoFinger}, {"edge", ScrollMethod::Edge}, {"none", ScrollMethod::None}};
    return words;
}

// Unlike the scroll methods, this list has no "none": a file can pick one of the two methods or
// leave the key out.
const std::vector<Choice<ClickMethod>>& clickMethods() {
    static const std::vector<Choice<ClickMethod>> words{{"button_areas", ClickMethod::ButtonAreas},
                                                        {"clickfinger", ClickMethod::Clickfinger}};
    return words;
}

// The two maps differ only in which of the right and middle buttons comes second, as the words
// spell out.
const std::vector<Choice<TapButtonMap>>& tapButtonMaps() {
    static const std::vector<Choice<TapButtonMap>> words{{"left_right_middle", TapButtonMap::LeftRightMiddle},
                                                         {"left_middle_right", TapButtonMap::LeftMiddleRight}};
    return words;
}

const std::vector<Choice<DragLock>>& dragLocks() {
    // Three states, so the key takes a word and not a boolean, although the tap_and_drag key
    // beside it is a plain switch.
    static const std::vector<Choice<DragLock>> words{
        {"off", DragLock::Off}, {"timeout", DragLock::Timeout}, {"sticky", DragLock::Sticky}};
    return words;
}

// Linux input-event button codes.
const std::vector<Choice<unsigned int>>& scrollButtons() {
    // In hexadecimal these run from 0x110 to 0x114: BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE and
    // BTN_EXTRA. "MouseBack" and "MouseForward" therefore mean the side and extra buttons, not the
    // separate codes BTN_BACK (0x116) and BTN_FORWARD (0x115). The numbers must stay in the same
    // scheme as Keybind::button, because warnScrollButtonBinds compares the two directly.
    static const std::vector<Choice<unsigned int>> words{
        {"MouseLeft", 272}, {"MouseRight", 273}, {"MouseMiddle", 274}, {"MouseBack", 275}, {"MouseForward", 276}};
    return words;
}

// The four XKB names are plain text here, because none of them can be judged without the others;
// checkKeyboardLayout, attached to this table in inputFields, tests them together. The repeat
// limits appear again in deviceFields and should change in both places, or a value good for all
// keyboards would be refused for a single one. The words of track_layout are matched with their
// case, unlike those of the pointer choices below.
const Fields<Input::Keyboard>& keyboardFields() {
    using Keyboard = Input::Keyboard;
    static const Fields<Keyboard> fields{
        registry::text("layout", &Keyboard::layout),
        registry::text("variant", &Keyboard::variant),
        registry::text("options", &Keyboard::options),
        registry::text("model", &Keyboard::model),
        registry::integer("repeat_rate", 0, 1000, &Keyboard::repeatRate),
        registry::integer("repeat_delay", 0, 10000, &Keyboard::repeatDelay),
        registry::boolean("numlock_toggle", &Keyboard::numlockToggle),
        registry::choice("track_layout", &Keyboard::trackLayout,
                         {{"global", TrackLayout::Global}, {"window", TrackLayout::Window}}, Case::Sensitive),
    };
    return fields;
}

// The word lists come from the functions above, so a word added there is accepted here and in the
// device rules alike. The -1.0 to 1.0 range of sensitivity is written out three times, here, for
// the mouse and for the device rules, and has to be kept equal by hand.
const Fields<Input::Touchpad>& touchpadFields() {
    using Touchpad = Input::Touchpad;
    static const Fields<Touchpad> fields{
        registry::boolean("enabled", &Touchpad::enabled),
        registry::boolean("tap", &Touchpad::tap),
        registry::boolean("tap_and_drag", &Touchpad::tapAndDrag),
        registry::choice("drag_lock", &Touchpad::dragLock, dragLocks(), Case::Insensitive),
        registry::boolean("natural_scroll", &Touchpad::naturalScroll),
        registry::boolean("left_handed", &Touchpad::leftHanded),
        registry::real("sensitivity", -1.0, 1.0, &Touchpad::sensitivity),
        registry::boolean("disable_while_typing", &Touchpad::disableWhileTyping),
        registry::boolean("disable_on_external_mouse", &Touchpad::disableOnExternalMouse),
        scrollFactorField(),
        accelProfileField(&Touchpad::accelProfile),
        registry::choice("scroll_method", &Touchpad::scrollMethod, scrollMethods(), Case::Insensitive),
        registry::choice("click_method", &Touchpad::clickMethod, clickMethods(), Case::Insensitive),
        registry::choice("tap_button_map", &Touchpad::tapButtonMap, tapButtonMaps(), Case::Insensitive),
    };
    return fields;
}

// scroll_button ends up as one of the codes from scrollButtons, and warnScrollButtonBinds later
// looks for bindings on that same code. The wheel step starts at 1, so 0 is outside its range.
const Fields<Input::Mouse>& mouseFields() {
    using Mouse = Input::Mouse;
    static const Fields<Mouse> fields{
        registry::boolean("natural_scroll", &Mouse::naturalScroll),
        registry::boolean("left_handed", &Mouse::leftHanded),
        registry::real("sensitivity", -1.0, 1.0, &Mouse::sensitivity),
        registry::integer("scroll_wheel_step", 1, 1000, &Mouse::scrollWheelStep),
        registry::boolean("scroll_button_lock", &Mouse::scrollButtonLock),
        accelProfileField(&Mouse::accelProfile),
        registry::choice("scroll_button", &Mouse::scrollButton, scrollButtons(), Case::Insensitive),
    };
    return fields;
}

// The lambda fills in the description of the matrix key before the list is built, and runs only
// once, as the initializer of the static.
const Fields<Input::Tablet>& tabletFields() {
    using Tablet = Input::Tablet;
    static const Fields<Tablet> fields = [] {
        registry::KeyDescription matrix;
        // The type only says that the key takes an array of floats; that there must be exactly six
        // finite ones is enforced by readCalibrationMatrix.
        matrix.type = "float_array";
        return Fields<Tablet>{
            registry::boolean("enabled", &Tablet::enabled),
            registry::text("map_to_output", &Tablet::mapToOutput),
            registry::boolean("map_to_focused_output", &Tablet::mapToFocusedOutput),
            registry::boolean("map_to_focused_window", &Tablet::mapToFocusedWindow),
            registry::boolean("left_handed", &Tablet::leftHanded),
            registry::custom<Tablet>("calibration_matrix", matrix, readCalibrationMatrix),
        };
    }();
    return fields;
}

// Touch screens share the names enabled and map_to_output with the tablet table, but the members
// are separate, so setting one leaves the other as it is.
const Fields<Input::Touch>& touchFields() {
    static const Fields<Input::Touch> fields{
        registry::boolean("enabled", &Input::Touch::enabled),
        registry::text("map_to_output", &Input::Touch::mapToOutput),
    };
    return fields;
}

// The hide timeout is in milliseconds, so its upper limit of 3600000 is one hour, and 0 is a valid
// value. The size cannot be 0, as its range starts at 1.
const Fields<Input::Cursor>& cursorFields() {
    using Cursor = Input::Cursor;
    static const Fields<Cursor> fields{
        registry::text("theme", &Cursor::theme),
        registry::integer("size", 1, 512, &Cursor::size),
        registry::boolean("hardware_cursor", &Cursor::hardwareCursor),
        registry::boolean("follows_focus", &Cursor::followsFocus),
        registry::boolean("hide_when_typing", &Cursor::hideWhenTyping),
        registry::integer("hide_timeout_ms", 0, 3600000, &Cursor::hideTimeoutMs),
    };
    return fields;
}

// The zone and the speed have lower limits of 1 and 1.0, so neither can be set to zero; enabled is
// the key that turns the scrolling off. A delay of 0 is allowed.
const Fields<Input::DragEdgeScroll>& dragEdgeScrollFields() {
    using DragEdgeScroll = Input::DragEdgeScroll;
    static const Fields<DragEdgeScroll> fields{
        registry::boolean("enabled", &DragEdgeScroll::enabled),
        registry::integer("trigger_zone", 1, 1000, &DragEdgeScroll::triggerZone),
        registry::integer("delay_ms", 0, 10000, &DragEdgeScroll::delayMs),
        registry::real("max_speed", 1.0, 100000.0, &DragEdgeScroll::maxSpeed),
    };
    return fields;
}

// Here follows_mouse_max_scroll is a real number from 0.0 to 100.0 with both ends in range, while
// the other two keys are plain switches.
const Fields<Input::Focus>& focusFields() {
    using Focus = Input::Focus;
    static const Fields<Focus> fields{
        registry::boolean("follows_mouse", &Focus::followsMouse),
        registry::real("follows_mouse_max_scroll", 0.0, 100.0, &Focus::followsMouseMaxScroll),
        registry::boolean("hover_raises", &Focus::hoverRaises),
    };
    return fields;
}

// A device rule overrides keyboard and pointer settings for one device;
// every key but the name is optional and unset overrides nothing.
const Fields<Input::Device>& deviceFields() {
    using Device = Input::Device;
    // The keys repeat names, ranges and words of the keyboard, touchpad and mouse tables, so a
    // setting can move from one of those into a rule unchanged. One flat list serves every kind of
    // device: a rule may hold repeat_rate next to tap, and nothing in this list ties a key to the
    // kind of hardware.
    static const Fields<Device> fields = [] {
        // The name has a reader of its own because it identifies the rule: an empty string is an
        // error there, and acceptDevice compares the name with those of the rules already kept.
        registry::KeyDescription name;
        name.type = "string";
        return Fields<Device>{
            registry::custom<Device>("name", name, readDeviceName),
            registry::text("layout", &Device::layout),
            registry::text("variant", &Device::variant),
            registry::text("options", &Device::options),
            registry::text("model", &Device::model),
            registry::integer("repeat_rate", 0, 1000, &Device::repeatRate),
            registry::integer("repeat_delay", 0, 10000, &Device::repeatDelay),
            registry::boolean("enabled", &Device::enabled),
            registry::boolean("tap", &Device::tap),
            registry::boolean("tap_and_drag", &Device::tapAndDrag),
            registry::choice("drag_lock", &Device::dragLock, dragLocks(), Case::Insensitive),
            registry::boolean("natural_scroll", &Device::naturalScroll),
            registry::boolean("left_handed", &Device::leftHanded),
            registry::real("sensitivity", -1.0, 1.0, &Device::sensitivity),
            registry::boolean("disable_while_typing", &Device::disableWhileTyping),
            registry::boolean("scroll_button_lock", &Device::scrollButtonLock),
            accelProfileField(&Device::accelProfile),
            registry::choice("scroll_method", &Device::scrollMethod, scrollMethods(), Case::Insensitive),
            registry::choice("click_method", &Device::clickMethod, clickMethods(), Case::Insensitive),
            registry::choice("tap_button_map", &Device::tapButtonMap, tapButtonMaps(), Case::Insensitive),
            registry::choice("scroll_button", &Device::scrollButton, scrollButtons(), Case::Insensitive),
        };
    }();
    return fields;
}

} // namespace

// Joins the lists above into one tree for the whole table. Two of its entries carry a check
// besides their fields: the keyboard table, whose names are cleared if they do not compile, and
// the device rules, which are kept or dropped one at a time.
const Fields<Input>& inputFields() {
    // The first call also builds the nested lists, each behind its own static. None of them may
    // call back into this function, since entering the initialization of a local static again from
    // within itself is undefined behaviour.
    static const Fields<Input> fields{
        registry::boolean("middle_click_paste", &Input::middleClickPaste),
        registry::boolean("client_window_drag", &Input::clientWindowDrag),
        registry::choice("window_drag_toggle", &Input::windowDragToggle,
                         {{"none", WindowDragToggle::None},
                          {"floating", WindowDragToggle::Floating},
                          {"pinned", WindowDragToggle::Pinned}},
                         Case::Sensitive),
        registry::choice("mod_right_double_click", &Input::modRightDoubleClick,
                         {{"none", ModRightDoubleClick::None}, {"maximize", ModRightDoubleClick::Maximize}},
                         Case::Sensitive),
        registry::table("keyboard", &Input::keyboard, keyboardFields(), checkKeyboardLayout),
        registry::table("touchpad", &Input::touchpad, touchpadFields()),
        registry::table("mouse", &Input::mouse, mouseFields()),
        registry::table("tablet", &Input::tablet, tabletFields()),
        registry::table("touch", &Input::touch, touchFields()),
        registry::table("cursor", &Input::cursor, cursorFields()),
        registry::table("drag_edge_scroll", &Input::dragEdgeScroll, dragEdgeScrollFields()),
        registry::table("focus", &Input::focus, focusFields()),
        // Last, so that the layout checks of the rules merge over the final
        // [input.keyboard] names.
        registry::rules<Input, Input::Device>("device", &Input::devices, deviceFields(), registry::Shape::Strict,
                                              acceptDevice),
    };
    return fields;
}

// Hooks the tree to Config::input; the limits and checks all live in the lists, so nothing is
// validated at this level.
registry::Field<Config> inputTable() { return registry::table("input", &Config::input, inputFields()); }

} // namespace halvoren
