// Text forms of the output, tearing, colour and effects replies.

#include <algorithm>
#include <format>
#include <stdexcept>
#include <vector>

#include "app/text_format.hpp"
#include "ipc/ipc_print_support.hpp"
#include "ipc/ipc_printers.hpp"

namespace halvoren {

using nlohmann::json;
using namespace print;

namespace {

// The shortest decimal text that reads back as the same double.
std::string shortest(double value) { return formatText("{}", value); }

// A missing key reads as 0, but a key that is present with null or a text throws, because value()
// falls back only when the key is absent. The same holds for the text, flag and integer helpers.
std::string number(const json& object, const char* key) { return shortest(object.value(key, 0.0)); }

// Members read with at() must be present, even if null, or the printing ends with an exception;
// those read through the helpers may be missing. Lines go out as they are built, so an exception
// leaves the earlier ones printed.
void printOutput(const json& output) {
    line(formatText("{} \"{}\"", text(output, "name"), text(output, "description")));
    line(formatText("  Enabled: {}", yesNo(flag(output, "enabled"))));
    line(formatText("  Power: {}", flag(output, "powered") ? "on" : "off"));
    line(formatText("  Focused: {}", yesNo(flag(output, "focused"))));
    line(formatText("  Active workspace: {}", textOrDash(output, "active_workspace")));
    // Make, model and serial appear only together with a config name; for null the whole group is
    // left out.
    const json& configName = output.at("config_name");
    if (configName.is_string()) {
        line(formatText("  Config name: \"{}\"", configName.get_ref<const std::string&>()));
        std::string identity;
        // Empty parts are skipped, and the two-space separator goes in only once something
        // precedes it: make "A", an empty model and serial "7" give "Make: A  Serial: 7".
        for (auto [label, key] : {std::pair{"Make", "make"}, {"Model", "model"}, {"Serial", "serial"}}) {
            auto value = text(output, key);
            if (value.empty()) continue;
            if (!identity.empty()) identity += "  ";
            identity += formatText("{}: {}", label, value);
        }
        line("  " + identity);
    }
    const json& physical = output.at("physical_size");
    auto widthMm = integer(physical, "width_mm"), heightMm = integer(physical, "height_mm");
    // One positive side is enough to print the line; it is left out when neither is above zero.
    if (widthMm > 0 || heightMm > 0) line(formatText("  Physical size: {}x{} mm", widthMm, heightMm));
    const json& position = output.at("position");
    line(formatText("  Position: {},{}", integer(position, "x"), integer(position, "y")));
    line(formatText("  Transform: {}", text(output, "transform", "normal")));
    // The f format has six fixed decimals, so 1.5 prints as 1.500000, unlike the shortest form
    // used for the colour values.
    line(formatText("  Scale: {:f}", output.value("scale", 1.0)));
    const json& usable = output.at("usable_area");
    // The plus flag writes a sign on both offsets, which also separates them: 1920x1040 at 0,40
    // prints as 1920x1040+0+40, and an x of -1920 as -1920.
    line(formatText("  Usable area: {}x{}{:+}{:+}", integer(usable, "width"), integer(usable, "height"),
                    integer(usable, "x"), integer(usable, "y")));
    const json& adaptiveSync = output.at("adaptive_sync");
    // Anything but a boolean, such as null, leaves the line out instead of claiming "disabled".
    if (adaptiveSync.is_boolean())
        line(formatText("  Adaptive sync: {}", adaptiveSync.get<bool>() ? "enabled" : "disabled"));
    line(formatText("  HDR: {}", flag(output, "hdr_active") ? "on" : "off"));
    // Looked up with find, unlike its neighbours, so a reply without this member still prints the
    // rest of the output.
    auto scanout = output.find("direct_scanout");
    if (scanout != output.end() && scanout->is_object()) {
        if (flag(*scanout, "active")) {
            // An active scanout must carry "window", but it may be null; then the short form
            // without application and title is printed.
            const json& window = scanout->at("window");
            if (window.is_object())
                line(formatText("  Direct scanout: active ({} \"{}\")", text(window, "app_id"), text(window, "title")));
            else
                line("  Direct scanout: active");
        } else {
            // text() returns its own string, so the underscores can be replaced in place without
            // touching the reply: "not_ready" prints as "not ready".
            auto reason = text(*scanout, "reason");
            std::ranges::replace(reason, '_', ' ');
            line(formatText("  Direct scanout: inactive ({})", reason));
        }
    }
    const json& modes = output.at("modes");
    // The mode list has to stay the last section, because this return ends the whole function.
    // Null and an empty list both count as empty.
    if (modes.empty()) return;
    line("  Modes:");
    forEachItem(modes, [](const json& mode) {
        bool preferred = flag(mode, "preferred"), current = flag(mode, "current");
        const char* suffix = preferred && current ? " (preferred, current)"
                             : preferred          ? " (preferred)"
                             : current            ? " (current)"
                                                  : "";
        // Millihertz divided by 1000.0 keep their three decimals: 59951 prints as 59.951 Hz. An
        // integer divisor would cut that to 59.
        line(formatText("    {}x{} @ {:.3f} Hz{}", integer(mode, "width"), integer(mode, "height"),
                        mode.value("refresh_mhz", int32_t(0)) / 1000.0, suffix));
    });
}

// Combines two members that are each true, false or unset. A presented value of false decides
// alone; if it is true or unset, the vsync member picks the word. Presented true with vsync false
// gives "async", and both unset give "unknown".
const char* presentationWord(const json& output) {
    const json& presented = output.at("last_presentation_presented");
    const json& vsync = output.at("last_presentation_vsync");
    const char* byVsync = vsync.is_boolean() ? (vsync.get<bool>() ? "vsync" : "async") : "unknown";
    if (presented.is_boolean()) return presented.get<bool>() ? byVsync : "not presented";
    return byVsync;
}

// Derived from the format the output renders with, not from the configured depth, so the two can
// differ in the printed line. A disabled output has no live depth whatever format it reports,
// hence the check comes first.
const char* liveBitDepth(const json& output) {
    if (!flag(output, "enabled")) return "none";
    auto format = text(output, "render_format", "invalid");
    if (format == "XR30" || format == "XB30") return "10";
    if (format == "XR24" || format == "XB24") return "8";
    return "unknown";
}

// One summary line per output, followed by indented details. Texts that are missing get a word
// such as "none" or "off", so the summary has no gaps.
void printOutputColor(const json& output) {
    bool hdrActive = flag(output, "hdr_active");
    line(formatText("output {}: HDR mode {}, requested {}, active {}, format {}, {}, {}, SDR white {} cd/m2, SDR "
                    "transfer {}",
                    text(output, "name"), text(output, "hdr_mode", "off"), yesNo(flag(output, "hdr_requested")),
                    yesNo(hdrActive), text(output, "render_format", "invalid"),
                    text(output, "transfer_function", "none"), text(output, "primaries", "none"),
                    number(output, "sdr_white"), text(output, "sdr_transfer", "gamma22")));
    auto fallback = text(output, "fallback_reason");
    if (!fallback.empty()) line(formatText("  fallback: {}", fallback));
    auto bitDepth = integer(output, "bit_depth", 8);
    // Live and configured depth stand side by side: a configured 10 with format XR24 prints "bit
    // depth: 8 (configured 10)".
    line(formatText("  bit depth: {} (configured {})", liveBitDepth(output), bitDepth));
    // The extra line concerns enabled outputs configured for something other than 8 bits. A
    // fallback reason wins over the active flag, and with neither nothing is printed.
    if (bitDepth != 8 && flag(output, "enabled")) {
        auto reason = text(output, "bit_depth_fallback_reason");
        if (!reason.empty())
            line(formatText("  10-bit SDR unavailable: {}", reason));
        else if (flag(output, "bit_depth_active"))
            line("  10-bit SDR: active");
    }
    line(formatText("  supported transfer functions: {}; primaries: {}",
                    joinNames(output.at("supported_transfer_functions")), joinNames(output.at("supported_primaries"))));
    // Three cases: known luminance prints in full, unknown luminance is mentioned only while HDR
    // is active, and otherwise the line is left out.
    const json& luminance = output.at("mastering_luminance");
    if (luminance.is_object())
        line(formatText("  output metadata: {} to {} cd/m2; MaxCLL: {}; MaxFALL: {}", number(luminance, "min"),
                        number(luminance, "max"), number(output, "max_cll"), number(output, "max_fall")));
    else if (hdrActive)
        line(formatText("  output metadata: luminance unavailable; MaxCLL: {}; MaxFALL: {}", number(output, "max_cll"),
                        number(output, "max_fall")));
}

// Unlike for outputs, the luminance line is printed in both cases, with "unset" in place of the
// range. The two light levels are read as integers here and as doubles there.
void printSurfaceColor(const json& surface) {
    line(formatText("surface {}: {} ({}) {}, {}", text(surface, "id"), text(surface, "title"), text(surface, "app_id"),
                    text(surface, "transfer_function", "none"), text(surface, "primaries", "none")));
    const json& luminance = surface.at("mastering_luminance");
    auto maxCll = integer(surface, "max_cll"), maxFall = integer(surface, "max_fall");
    if (luminance.is_object())
        line(formatText("  mastering luminance: {} to {} cd/m2; MaxCLL: {}; MaxFALL: {}", number(luminance, "min"),
                        number(luminance, "max"), maxCll, maxFall));
    else
        line(formatText("  mastering luminance: unset; MaxCLL: {}; MaxFALL: {}", maxCll, maxFall));
    // Only whether the primaries are given is reported; their values are not printed.
    line(formatText("  mastering display primaries: {}",
                    surface.at("mastering_display_primaries").is_object() ? "set" : "unset"));
}

// One tab-separated row, shared by the cursor and owner tables. The order of the fields must match
// kSlotColumns.
void slotRow(std::string_view owner, std::string_view slotName, const json& slot) {
    line(formatText("{}\t{}\t{}\t{}\t{}\t{}\t{}", owner, slotName, text(slot, "name"), text(slot, "pool"),
                    text(slot, "source"), flag(slot, "suppressed") ? "yes" : "no", text(slot, "overlay")));
}

// Headings for the seven fields of slotRow; a column added to one has to be added to the other.
constexpr std::string_view kSlotColumns = "OWNER\tSLOT\tNAME\tPOOL\tSOURCE\tSUPPRESSED\tOVERLAY";

} // namespace

// The blank line goes before each output except the first, so the text neither starts nor ends
// with one.
void printOutputs(const json& data) {
    bool first = true;
    forEachItem(data, [&](const json& output) {
        if (!first) line("");
        first = false;
        printOutput(output);
    });
}

// First whether the protocol is there, then the outputs, then the surfaces. Both lists must be
// present, though either may be null or empty.
void printTearing(const json& data) {
    line(formatText("tearing control: {}", yesNo(flag(data, "protocol"))));
    forEachItem(data.at("outputs"), [](const json& output) {
        // The commit word tells how the last frame was submitted and the presentation word how it
        // was shown, so one line may read "async" and then "vsync".
        line(formatText("output {}: allowed {}, requested {}, last commit {}, last presentation {}",
                        text(output, "name"), yesNo(flag(output, "allowed")), yesNo(flag(output, "requested")),
                        flag(output, "last_commit_tearing") ? "async" : "regular", presentationWord(output)));
        auto reason = text(output, "fallback_reason");
        if (!reason.empty()) line(formatText("  fallback: {}", reason));
    });
    forEachItem(data.at("surfaces"), [](const json& surface) {
        const json& rule = surface.at("rule_override");
        // Null means no rule applies, which differs from a rule that says false: null prints
        // "inherit", true "force" and false "deny". Any other type throws in get.
        const char* ruleWord = rule.is_null() ? "inherit" : rule.get<bool>() ? "force" : "deny";
        line(formatText("surface {}: {} ({}) output {}, hint {}, rule {}, fullscreen {}, eligible {}",
                        text(surface, "id"), text(surface, "title"), text(surface, "app_id"), text(surface, "output"),
                        text(surface, "hint", "vsync"), ruleWord, yesNo(flag(surface, "fullscreen")),
                        yesNo(flag(surface, "eligible"))));
    });
}

void printColor(const json& data) {
    const json& renderer = data.at("renderer");
    line(formatText("color manager: {}, renderer input transform: {}, output transform: {}, timeline: {}",
                    yesNo(flag(data, "color_manager")), yesNo(flag(renderer, "input_color_transform")),
                    yesNo(flag(renderer, "output_color_transform")), yesNo(flag(renderer, "timeline"))));
    forEachItem(data.at("outputs"), printOutputColor);
    forEachItem(data.at("surfaces"), printSurfaceColor);
}

// Four tab-separated tables. Each heading after the first begins with a newline, which makes the
// blank line between sections.
void printEffects(const json& data) {
    line("Presets\nNAME\tKIND\tSTATE\tOVERLAY");
    forEachItem(data.at("presets"), [](const json& preset) {
        line(formatText("{}\t{}\t{}\t{}", text(preset, "name"), text(preset, "kind"), text(preset, "state"),
                        text(preset, "overlay")));
    });
    line("\nPools\nNAME\tKIND\tPOLICY\tMEMBERS (held)");
    forEachItem(data.at("pools"), [](const json& pool) {
        std::string members;
        forEachItem(pool.at("members"), [&](const json& member) {
            // Gives a list such as "a (2), b (0)"; a member without a count shows 0.
            if (!members.empty()) members += ", ";
            members += formatText("{} ({})", text(member, "name"), member.value("held", uint64_t(0)));
        });
        line(formatText("{}\t{}\t{}\t{}", text(pool, "name"), text(pool, "kind"), text(pool, "policy"), members));
    });
    line(formatText("\nCursor\n{}", kSlotColumns));
    // The cursor is a single slot and is passed on directly; forEachItem would walk the slot's own
    // members instead.
    slotRow("cursor", "cursor", data.at("cursor"));
    line(formatText("\nOwners\n{}", kSlotColumns));
    forEachItem(data.at("owners"), [](const json& owner) {
        // Every type other than "window" is labelled as an output.
        std::string label = text(owner, "type") == "window"
                                ? formatText("window {} ({})", text(owner, "id"), text(owner, "app_id"))
                                : formatText("output {}", text(owner, "name"));
        const json& slots = owner.at("slots");
        // items() also accepts other types and would make rows named after array indices, so the
        // type is checked first. The rows come in key order.
        if (!slots.is_object()) throw std::invalid_argument("\"slots\" is not an object");
        for (const auto& [name, slot] : slots.items()) slotRow(label, name, slot);
    });
}

} // namespace halvoren
