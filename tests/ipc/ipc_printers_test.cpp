/*
 * Feeds hand-written JSON to the printers and compares what they write to standard output,
 * character for character, with the expected text. Printers with short output share one table of
 * cases, while outputs, tearing, color and effects are tested with larger documents of their own.
 * Small helpers supply a complete entry and let a case replace single fields, so the braces of a
 * case show what it is about. All output passes through one capture function, which ends the
 * capture even when a printer throws. The last test relies on that when it checks which exceptions
 * bad input raises.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "ipc/ipc_printers.hpp"

using namespace halvoren;
using nlohmann::json;

namespace {

using Printer = void (*)(const json&);

// Returns what the printer wrote to standard output. GoogleTest allows one stdout capture at a
// time, so calls must not be nested and every path out of here has to end the capture it began.
std::string printed(Printer printer, const json& data) {
    testing::internal::CaptureStdout();
    try {
        printer(data);
    } catch (...) {
        // Ends the capture and drops the partial text. Without this the next CaptureStdout would
        // abort the test program, because a capture would still be running.
        testing::internal::GetCapturedStdout();
        // The exception goes on unchanged, so a caller's EXPECT_THROW can check its exact type.
        throw;
    }
    return testing::internal::GetCapturedStdout();
}

// One row of the table: the printer to call, its input and the whole expected output, including
// tabs and line ends.
struct Case {
    Printer printer;
    // Filled from nested braces, which the JSON library reads as an object when every element is a
    // pair starting with a string, and as an array otherwise. Where that rule would give the wrong
    // shape, or for an empty list, the cases write json::array.
    json data;
    std::string text;
};

// Builds a window entry with plain default values and lays the given fields over it. New keys are
// added and existing ones replaced, so a case can both set a flag and change a default.
json window(json fields) {
    // The negative y shows that offsets carry their own sign: x 0 and y -20 print as +0-20, and a
    // case that sets x to 5 gives +5-20.
    json entry = {{"app_id", "foot"}, {"title", "shell"}, {"w", 958}, {"h", 1036}, {"x", 0}, {"y", -20}};
    // Empty braces arrive as null, not as an empty object, and update throws on null. The test is
    // what makes window({}) mean the unchanged defaults.
    if (!fields.is_null()) entry.update(fields);
    return entry;
}

// Covers the fallbacks and precedence rules of the short printers. A window that is focused and
// urgent gets the star, not the exclamation mark, and one that is floating and tabbed is shown as
// float. Empty or missing titles, names and app ids become a dash, so the columns never look
// blank.
TEST(Printers, WindowsWorkspacesSubmapLayersAndLayouts) {
    // Some pairs of rows differ in one point. A null submap prints nothing, but an empty name
    // prints unnamed. For keyboard layouts the index counts from zero: 1 marks de in us, de; a
    // missing index marks the first name; and 5 with a single name marks none. Windows may come as
    // an array or as an object, whose values print in key order, here a before b.
    const Case cases[] = {
        {printWindows, json::array(), ""},
        {printWindows, nullptr, ""},
        {printWindows, json::array({window({{"focused", true}, {"urgent", true}})}),
         "*foot\tshell\t[tile 958x1036+0-20]\n"},
        {printWindows, json::array({window({{"urgent", true}, {"tabbed", true}})}),
         "!foot\tshell\t[tab 958x1036+0-20]\n"},
        {printWindowRow, window({{"floating", true}, {"tabbed", true}, {"app_id", ""}, {"title", ""}}),
         " -\t-\t[float 958x1036+0-20]\n"},
        {printWindowRow,
         window({{"xwayland", true},
                 {"xdg_tag", "main"},
                 {"content_type", "video"},
                 {"scratchpad", "term"},
                 {"minimized", true},
                 {"x", 5}}),
         " [Xwayland] foot\tshell\t[tile 958x1036+5-20] [xdg_tag=main] [content_type=video] [scratchpad=term] "
         "[minimized]\n"},
        {printWindowRow, json::object(), " -\t-\t[tile 0x0+0+0]\n"},
        {printWindows,
         {{"a", window({})}, {"b", window({{"title", "two"}})}},
         " foot\tshell\t[tile 958x1036+0-20]\n foot\ttwo\t[tile 958x1036+0-20]\n"},
        {printWorkspaces,
         json::array({{{"active", true}, {"focused", true}, {"output", "DP-1"}, {"name", "1"}, {"layout", "scrolling"}},
                      {{"output", "DP-1"}, {"name", ""}}}),
         "* DP-1: 1 [scrolling] (focused)\n  DP-1: - [unknown]\n"},
        {printSubmap, nullptr, ""},
        {printSubmap, "resize", "resize\n"},
        {printSubmap, "", "unnamed\n"},
        {printLayers,
         json::array(
             {{{"layer", "top"}, {"namespace", "panel"}, {"output", "DP-1"}, {"mapped", true}}, {{"namespace", ""}}}),
         "top\tpanel\tDP-1\tyes\n\t-\t-\tno\n"},
        {printKeyboardLayouts, {{"current_index", 1}, {"names", {"us", "de"}}}, "  us\n* de\n"},
        {printKeyboardLayouts, {{"names", {"us", ""}}}, "* us\n  -\n"},
        {printKeyboardLayouts, {{"current_index", 5}, {"names", {"us"}}}, "  us\n"},
        {printKeyboardLayouts, {{"names", nullptr}}, ""},
        {printOutputName, "virt", "virt\n"},
    };
    // The input is added to the failure message because all rows fail on this same line. EXPECT
    // rather than ASSERT lets the remaining rows run after a mismatch.
    for (const auto& c : cases) EXPECT_EQ(printed(c.printer, c.data), c.text) << c.data;
}

// Builds an output entry in which every optional line of the printer has something to show.
// Overrides replace top-level keys as a whole: a new direct_scanout object takes the place of the
// default one and does not inherit its reason.
json output(json fields) {
    json entry = {
        {"name", "DP-1"},
        {"description", "Dell U2720Q"},
        {"enabled", true},
        {"powered", true},
        {"focused", true},
        {"active_workspace", "1"},
        {"config_name", "Dell Inc. U2720Q ABC"},
        {"make", "Dell Inc."},
        {"model", "U2720Q"},
        {"serial", "ABC"},
        {"physical_size", {{"width_mm", 597}, {"height_mm", 336}}},
        {"position", {{"x", 0}, {"y", 0}}},
        {"transform", "normal"},
        {"scale", 1.5},
        {"usable_area", {{"width", 2560}, {"height", 1410}, {"x", 0}, {"y", 30}}},
        {"adaptive_sync", false},
        {"hdr_active", false},
        {"direct_scanout", {{"active", false}, {"reason", "no_candidate"}}},
        {"modes",
         json::array(
             {{{"width", 3840}, {"height", 2160}, {"refresh_mhz", 59951}, {"preferred", true}, {"current", true}},
              {{"width", 1920}, {"height", 1080}, {"refresh_mhz", 60000}}})}};
    // As with windows, empty braces are null here and leave the defaults alone.
    if (!fields.is_null()) entry.update(fields);
    return entry;
}

// Checks the long form of an output with all lines present, then with as many as possible left
// out, and the blank line that separates two outputs.
TEST(Printers, Outputs) {
    EXPECT_EQ(printed(printOutputs, json::array()), "");
    // Several values are converted on the way out. A refresh of 59951 mHz prints as 59.951 Hz and
    // 60000 as 60.000, the scale 1.5 prints with six decimals, and the reason no_candidate loses
    // its underscore. The mode flags share one pair of brackets, which disappears when neither is
    // set.
    EXPECT_EQ(printed(printOutputs, json::array({output({})})), "DP-1 \"Dell U2720Q\"\n"
                                                                "  Enabled: yes\n"
                                                                "  Power: on\n"
                                                                "  Focused: yes\n"
                                                                "  Active workspace: 1\n"
                                                                "  Config name: \"Dell Inc. U2720Q ABC\"\n"
                                                                "  Make: Dell Inc.  Model: U2720Q  Serial: ABC\n"
                                                                "  Physical size: 597x336 mm\n"
                                                                "  Position: 0,0\n"
                                                                "  Transform: normal\n"
                                                                "  Scale: 1.500000\n"
                                                                "  Usable area: 2560x1410+0+30\n"
                                                                "  Adaptive sync: disabled\n"
                                                                "  HDR: off\n"
                                                                "  Direct scanout: inactive (no candidate)\n"
                                                                "  Modes:\n"
                                                                "    3840x2160 @ 59.951 Hz (preferred, current)\n"
                                                                "    1920x1080 @ 60.000 Hz\n");
    // Drives the lines that can vanish. Null for adaptive_sync or direct_scanout removes its line,
    // and so does a physical size of 0x0. Make, model and serial keep their default values here,
    // yet their line is not expected either: it goes away together with the null config_name. An
    // empty workspace, by contrast, keeps its line and shows a dash, and a mode without
    // refresh_mhz prints 0.000 Hz.
    json virt = output({{"name", "virt"},
                        {"description", ""},
                        {"enabled", false},
                        {"powered", false},
                        {"focused", false},
                        {"active_workspace", ""},
                        {"config_name", nullptr},
                        {"physical_size", {{"width_mm", 0}, {"height_mm", 0}}},
                        {"position", {{"x", 2560}, {"y", -10}}},
                        {"usable_area", {{"width", 0}, {"height", 0}, {"x", 0}, {"y", 0}}},
                        {"adaptive_sync", nullptr},
                        {"direct_scanout", nullptr},
                        {"modes", json::array({{{"width", 1280}, {"height", 720}, {"current", true}}})}});
    // Active scanout names the window instead of a reason. Empty make and serial drop out of their
    // shared line while the model stays, and an empty mode list also removes the Modes heading.
    json active = output({{"direct_scanout", {{"active", true}, {"window", {{"app_id", "mpv"}, {"title", "film"}}}}},
                          {"make", ""},
                          {"serial", ""},
                          {"modes", json::array()}});
    // The order of the array is kept, and the empty line stands between the two outputs, with none
    // after the last.
    EXPECT_EQ(printed(printOutputs, json::array({virt, active})), "virt \"\"\n"
                                                                  "  Enabled: no\n"
                                                                  "  Power: off\n"
                                                                  "  Focused: no\n"
                                                                  "  Active workspace: -\n"
                                                                  "  Position: 2560,-10\n"
                                                                  "  Transform: normal\n"
                                                                  "  Scale: 1.500000\n"
                                                                  "  Usable area: 0x0+0+0\n"
                                                                  "  HDR: off\n"
                                                                  "  Modes:\n"
                                                                  "    1280x720 @ 0.000 Hz (current)\n"
                                                                  "\n"
                                                                  "DP-1 \"Dell U2720Q\"\n"
                                                                  "  Enabled: yes\n"
                                                                  "  Power: on\n"
                                                                  "  Focused: yes\n"
                                                                  "  Active workspace: 1\n"
                                                                  "  Config name: \"Dell Inc. U2720Q ABC\"\n"
                                                                  "  Model: U2720Q\n"
                                                                  "  Physical size: 597x336 mm\n"
                                                                  "  Position: 0,0\n"
                                                                  "  Transform: normal\n"
                                                                  "  Scale: 1.500000\n"
                                                                  "  Usable area: 2560x1410+0+30\n"
                                                                  "  Adaptive sync: disabled\n"
                                                                  "  HDR: off\n"
                                                                  "  Direct scanout: active (mpv \"film\")\n");
}

// Checks how nullable and missing tearing fields are put into words. Null and false mean different
// things for some of them, so both appear.
TEST(Printers, Tearing) {
    // Both lists are present but empty, which leaves just the heading line. They cannot be left
    // out: the test of wrong shapes expects an exception for an object without these keys.
    EXPECT_EQ(printed(printTearing, {{"outputs", json::array()}, {"protocol", true}, {"surfaces", json::array()}}),
              "tearing control: yes\n");
    // Gives an output whose two presentation fields are null. The flags left out, such as allowed
    // and requested, are expected to read as no.
    auto out = [](json fields) {
        json o = {{"name", "DP-1"}, {"last_presentation_presented", nullptr}, {"last_presentation_vsync", nullptr}};
        if (!fields.is_null()) o.update(fields);
        return o;
    };
    // The four outputs walk through the presentation states. Null gives unknown, presented without
    // vsync gives async, presented false gives not presented although vsync is still null, and
    // both true give vsync. The three surfaces do the same for rule_override: null is inherit,
    // false is deny and true is force.
    json data = {
        {"protocol", true},
        {"outputs", json::array({out({}),
                                 out({{"allowed", true},
                                      {"requested", true},
                                      {"last_commit_tearing", true},
                                      {"fallback_reason", "overview active"},
                                      {"last_presentation_presented", true},
                                      {"last_presentation_vsync", false}}),
                                 out({{"last_presentation_presented", false}}),
                                 out({{"last_presentation_presented", true}, {"last_presentation_vsync", true}})})},
        {"surfaces", json::array({{{"id", "w1"},
                                   {"title", "game"},
                                   {"app_id", "steam"},
                                   {"output", "DP-1"},
                                   {"hint", "async"},
                                   {"rule_override", nullptr},
                                   {"fullscreen", true},
                                   {"eligible", true}},
                                  {{"rule_override", false}},
                                  {{"rule_override", true}}})},
    };
    // The fallback line appears just for the output that has a reason. A surface with nothing but
    // a rule still prints a full line: its texts are empty, hence the bare colon and brackets, its
    // hint falls back to vsync and its flags to no.
    EXPECT_EQ(printed(printTearing, data),
              "tearing control: yes\n"
              "output DP-1: allowed no, requested no, last commit regular, last presentation unknown\n"
              "output DP-1: allowed yes, requested yes, last commit async, last presentation async\n"
              "  fallback: overview active\n"
              "output DP-1: allowed no, requested no, last commit regular, last presentation not presented\n"
              "output DP-1: allowed no, requested no, last commit regular, last presentation vsync\n"
              "surface w1: game (steam) output DP-1, hint async, rule inherit, fullscreen yes, eligible yes\n"
              "surface :  () output , hint vsync, rule deny, fullscreen no, eligible no\n"
              "surface :  () output , hint vsync, rule force, fullscreen no, eligible no\n");
}

// Compares three outputs, one with everything set, one enabled without a usable format and one not
// enabled, followed by a full and a nearly empty surface. Together they show which lines are
// optional and which fall back to a default word.
TEST(Printers, Color) {
    json renderer = {{"input_color_transform", true}, {"output_color_transform", true}, {"timeline", false}};
    // The complete case. Whole numbers stored as floating point print without a fraction, so 203.0
    // becomes 203 and 1000.0 becomes 1000, while 0.005 and 400.5 keep theirs.
    json hdrOutput = {{"name", "DP-1"},
                      {"enabled", true},
                      {"hdr_mode", "auto"},
                      {"hdr_requested", true},
                      {"hdr_active", true},
                      {"render_format", "XR30"},
                      {"transfer_function", "PQ"},
                      {"primaries", "BT.2020"},
                      {"sdr_white", 203.0},
                      {"sdr_transfer", "srgb"},
                      {"fallback_reason", "no HDR metadata"},
                      {"bit_depth", 10},
                      {"bit_depth_active", true},
                      {"supported_transfer_functions", {"sRGB", "PQ"}},
                      {"supported_primaries", {"sRGB", "BT.2020"}},
                      {"mastering_luminance", {{"min", 0.005}, {"max", 1000.0}}},
                      {"max_cll", 1000},
                      {"max_fall", 400.5}};
    // An enabled output whose format is invalid shows its bit depth as unknown, although 10 is
    // configured. The reason produces the line saying that 10-bit is unavailable. A list holding
    // nothing but an empty name counts as no names.
    json plainOutput = {{"name", "HDMI-A-1"},
                        {"render_format", "invalid"},
                        {"enabled", true},
                        {"bit_depth", 10},
                        {"bit_depth_fallback_reason", "no 10-bit format"},
                        {"supported_transfer_functions", json::array()},
                        {"supported_primaries", {""}},
                        {"mastering_luminance", nullptr}};
    // Without the enabled key the output is treated as off, so its bit depth is none where the
    // enabled one above says unknown. It has neither an active flag nor a reason, and therefore no
    // 10-bit line. The missing render_format prints as invalid.
    json off = {{"name", "virt"},
                {"bit_depth", 10},
                {"supported_transfer_functions", json::array()},
                {"supported_primaries", json::array()},
                {"mastering_luminance", nullptr}};
    // The maximum of 203 is an integer here, which must print like the floating-point values. Red
    // alone is given among the display primaries, and that is enough for the printer to report
    // them as set.
    json surface = {{"id", "w1"},
                    {"title", "film"},
                    {"app_id", "mpv"},
                    {"transfer_function", "PQ"},
                    {"primaries", "BT.2020"},
                    {"mastering_luminance", {{"min", 0.5}, {"max", 203}}},
                    {"max_cll", 800},
                    {"max_fall", 300},
                    {"mastering_display_primaries", {{"red", {{"x", 0.68}, {"y", 0.32}}}}}};
    // Null luminance and null display primaries print as unset, and the missing transfer function
    // and primaries as none. The absent id, title and app id leave empty places in the line.
    json bare = {{"mastering_luminance", nullptr}, {"mastering_display_primaries", nullptr}};
    json data = {{"color_manager", true},
                 {"renderer", renderer},
                 {"outputs", {hdrOutput, plainOutput, off}},
                 {"surfaces", {surface, bare}}};
    EXPECT_EQ(printed(printColor, data),
              "color manager: yes, renderer input transform: yes, output transform: yes, timeline: no\n"
              "output DP-1: HDR mode auto, requested yes, active yes, format XR30, PQ, BT.2020, SDR white 203 cd/m2, "
              "SDR transfer srgb\n"
              "  fallback: no HDR metadata\n"
              "  bit depth: 10 (configured 10)\n"
              "  10-bit SDR: active\n"
              "  supported transfer functions: sRGB, PQ; primaries: sRGB, BT.2020\n"
              "  output metadata: 0.005 to 1000 cd/m2; MaxCLL: 1000; MaxFALL: 400.5\n"
              "output HDMI-A-1: HDR mode off, requested no, active no, format invalid, none, none, SDR white 0 cd/m2, "
              "SDR transfer gamma22\n"
              "  bit depth: unknown (configured 10)\n"
              "  10-bit SDR unavailable: no 10-bit format\n"
              "  supported transfer functions: none; primaries: none\n"
              "output virt: HDR mode off, requested no, active no, format invalid, none, none, SDR white 0 cd/m2, "
              "SDR transfer gamma22\n"
              "  bit depth: none (configured 10)\n"
              "  supported transfer functions: none; primaries: none\n"
              "surface w1: film (mpv) PQ, BT.2020\n"
              "  mastering luminance: 0.5 to 203 cd/m2; MaxCLL: 800; MaxFALL: 300\n"
              "  mastering display primaries: set\n"
              "surface :  () none, none\n"
              "  mastering luminance: unset; MaxCLL: 0; MaxFALL: 0\n"
              "  mastering display primaries: unset\n");
    // Tests the list helper directly. Null, an empty list and a list of one empty name all give
    // none, so a caller never prints an empty place after its label.
    EXPECT_EQ(joinNames(json::array()), "none");
    EXPECT_EQ(joinNames(json::array({"sRGB", "BT.2020"})), "sRGB, BT.2020");
    EXPECT_EQ(joinNames(json::array({""})), "none");
    EXPECT_EQ(joinNames(nullptr), "none");
}

// Checks the four tables of the effects listing. Cells are separated by tabs, and an empty cell
// still keeps its tab, so the columns stay in place for a reader that splits the lines.
TEST(Printers, Effects) {
    // The same slot serves the window, the border and the screen below, which leaves the owner and
    // slot columns as the difference between their rows.
    json slot = {{"name", "glow"}, {"pool", "warm"}, {"source", "rule"}, {"suppressed", false}};
    json borderSlot = slot;
    // An overlay that is present but empty must print like the missing one of the window slot:
    // both rows end in a tab and an empty cell.
    borderSlot["overlay"] = "";
    // The window owner has an empty id, which leaves two spaces in its label before the app id in
    // brackets. An output owner is labelled by its name, without brackets. The cursor entry has no
    // owner or slot of its own, and the printer writes the word cursor in both columns.
    json data = {
        {"presets",
         {{{"name", "glow"}, {"kind", "border"}, {"state", "compiled"}, {"overlay", "ring"}},
          {{"name", "blur"}, {"kind", "window"}, {"state", "inert"}}}},
        {"pools",
         {{{"name", "warm"},
           {"kind", "border"},
           {"policy", "round_robin"},
           {"members", {{{"name", "a"}, {"held", 2}}, {{"name", "b"}, {"held", 0}}}}},
          {{"name", "empty"}, {"kind", "screen"}, {"policy", "random"}, {"members", json::array()}}}},
        {"cursor", {{"name", ""}, {"pool", ""}, {"source", "default"}, {"suppressed", true}}},
        {"owners",
         {{{"type", "window"}, {"id", ""}, {"app_id", "foot"}, {"slots", {{"window", slot}, {"border", borderSlot}}}},
          {{"type", "output"}, {"name", "DP-1"}, {"slots", {{"screen", slot}}}}}},
    };
    // The border row comes before the window row although the slots were written the other way
    // round, because the JSON object keeps its keys sorted. Pool members print with their held
    // count, so a held 2 and b held 0 give a (2), b (0), and a pool without members ends in an
    // empty cell.
    EXPECT_EQ(printed(printEffects, data), "Presets\nNAME\tKIND\tSTATE\tOVERLAY\n"
                                           "glow\tborder\tcompiled\tring\n"
                                           "blur\twindow\tinert\t\n"
                                           "\nPools\nNAME\tKIND\tPOLICY\tMEMBERS (held)\n"
                                           "warm\tborder\tround_robin\ta (2), b (0)\n"
                                           "empty\tscreen\trandom\t\n"
                                           "\nCursor\nOWNER\tSLOT\tNAME\tPOOL\tSOURCE\tSUPPRESSED\tOVERLAY\n"
                                           "cursor\tcursor\t\t\tdefault\tyes\t\n"
                                           "\nOwners\nOWNER\tSLOT\tNAME\tPOOL\tSOURCE\tSUPPRESSED\tOVERLAY\n"
                                           "window  (foot)\tborder\tglow\twarm\trule\tno\t\n"
                                           "window  (foot)\twindow\tglow\twarm\trule\tno\t\n"
                                           "output DP-1\tscreen\tglow\twarm\trule\tno\t\n");
}

// Fixes which mistakes raise which exception: type_error for a value of the wrong type,
// out_of_range for a required key that is missing. Text captured before the exception is
// discarded, so nothing is checked about how far a printer got.
TEST(Printers, ValuesOfTheWrongShapeStopThePrinting) {
    EXPECT_THROW(printed(printWindows, json::array({1})), json::type_error);
    EXPECT_THROW(printed(printWorkspaces, json::array({{{"name", 3}}})), json::type_error);
    EXPECT_THROW(printed(printTearing, json::object()), json::out_of_range);
    EXPECT_THROW(printed(printOutputs, json::array({json::object()})), json::out_of_range);
    EXPECT_THROW(printed(printOutputName, 5), json::type_error);
    // A plain string in place of the list of names has to fail, but the exact exception type is
    // left open here, unlike in the other lines.
    EXPECT_THROW(printed(printKeyboardLayouts, {{"names", "us"}}), std::exception);
    // One table alone is not enough: the other sections of the effects document are required even
    // when they have nothing to show.
    EXPECT_THROW(printed(printEffects, {{"presets", json::array()}}), json::out_of_range);
    EXPECT_THROW(printed(printColor, {{"renderer", json::object()}, {"outputs", {{{"name", "x"}}}}}),
                 json::out_of_range);
}

} // namespace
