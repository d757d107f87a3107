// The colour query of the control channel.

#include <nlohmann/json.hpp>

#include "server/scene.hpp"

extern "C" {
#include <wlr/render/wlr_renderer.h>
#include <wlr/types/wlr_output.h>
}

#include <span>

#include "color/color_description.hpp"
#include "ipc/ipc_handlers.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"

namespace halvoren {
namespace {

using json = nlohmann::json;

// Answers the colour query with renderer features, an entry for each output that has a wlr_output
// and an entry for each mapped view. The command at the end collects what the two entry builders
// return. Outputs are described with wlroots flag values, named through the bit tables, while
// surfaces carry protocol numbers, named by array index, so a value from one side must not be
// looked up in the other's table. A missing description still yields the same keys, filled with
// null, "none" or 0.
struct BitName {
    uint32_t bit;
    const char* name;
};

// The wlroots values are single bits, so one table serves two lookups: the one value in use
// through bitName and the mask of supported values through bitNames.
constexpr BitName kOutputPrimaries[] = {
    {WLR_COLOR_NAMED_PRIMARIES_SRGB, "sRGB"},
    {WLR_COLOR_NAMED_PRIMARIES_BT2020, "BT.2020"},
};
constexpr BitName kOutputTransferFunctions[] = {
    {WLR_COLOR_TRANSFER_FUNCTION_SRGB, "sRGB"},
    {WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ, "PQ"},
    {WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR, "extended linear"},
    {WLR_COLOR_TRANSFER_FUNCTION_GAMMA22, "gamma 2.2"},
    {WLR_COLOR_TRANSFER_FUNCTION_BT1886, "BT.1886"},
};
// Indexed by the numeric value of output.hdrMode(), so the order here must follow the order of
// that enum.
constexpr const char* kHdrModeNames[] = {"off", "on", "auto", "fullscreen"};
// Protocol numbering, from 0.
constexpr const char* kProtocolTransferFunctions[] = {
    "none", "BT.1886",       "gamma 2.2", "gamma 2.8", "ST 240", "extended linear",   "log 100", "log 316", "xvYCC",
    "sRGB", "extended sRGB", "PQ",        "ST 428",    "HLG",    "compound power 2.4"};
constexpr const char* kProtocolPrimaries[] = {"custom", "sRGB",         "PAL-M",    "PAL",
                                              "NTSC",   "generic film", "BT.2020",  "CIE 1931 XYZ",
                                              "DCI-P3", "Display P3",   "Adobe RGB"};

// Compares for equality rather than testing bits: a value with two bits set matches no entry and
// comes back as "unknown".
const char* bitName(std::span<const BitName> table, uint32_t value) {
    for (const BitName& entry : table)
        if (entry.bit == value) return entry.name;
    return "unknown";
}

// Names come out in table order, not in order of preference, and a bit without a table entry is
// dropped silently. A mask of 0 gives an empty array rather than null, because the array is
// created before the loop.
json bitNames(std::span<const BitName> table, uint32_t mask) {
    json names = json::array();
    for (const BitName& entry : table)
        if (mask & entry.bit) names.push_back(entry.name);
    return names;
}

// N is deduced from the array, so the bound follows the table when names are added. With the
// eleven entries of kProtocolPrimaries, 6 gives "BT.2020" and 11 gives "unknown".
template <size_t N>
const char* indexedName(const char* const (&table)[N], uint32_t value) {
    return value < N ? table[value] : "unknown";
}

// Unpacks a DRM format code, lowest byte first: 0x34325258 holds 0x58, 0x52, 0x32 and 0x34 in that
// order and becomes "XR24".
std::string fourcc(uint32_t format) {
    if (format == 0) return "invalid";
    std::string out;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((format >> (8 * i)) & 0xff);
        // Bytes outside printable ASCII become '?', since the JSON library by default throws when
        // it serialises a string that is not valid UTF-8.
        out.push_back(c >= 0x20 && c < 0x7f ? c : '?');
    }
    return out;
}

// Takes red, green, blue, then white, x before y in each pair. All eight arguments are plain
// floats, so the compiler won't notice a swapped pair; both callers must keep this order.
json chromaticityObject(float rx, float ry, float gx, float gy, float bx, float by, float wx, float wy) {
    auto pair = [](float x, float y) { return json{{"x", static_cast<double>(x)}, {"y", static_cast<double>(y)}}; };
    return json{{"red", pair(rx, ry)}, {"green", pair(gx, gy)}, {"blue", pair(bx, by)}, {"white", pair(wx, wy)}};
}

json outputEntry(Output& output) {
    const wlr_output* o = output.wlrOutput;
    // Null when the output has no image description. Every read through d is guarded below, which
    // lets "none" mean no description and "unknown" mean a described value that the table lacks.
    const wlr_output_image_description* d = o->image_description;
    const bool requested = output.hdrRequested();
    const auto mode = static_cast<uint32_t>(output.hdrMode());
    json entry = json::object();
    entry["bit_depth"] = output.configuredBitDepth();
    entry["bit_depth_active"] = output.bitDepthActive();
    entry["bit_depth_fallback_reason"] = output.bitDepthFallbackReason;
    entry["enabled"] = o->enabled;
    // The reason is passed on only while HDR is requested, so text left from an earlier request
    // does not show up for an output that is not asking for HDR.
    entry["fallback_reason"] = requested ? output.hdrFallbackReason : std::string();
    entry["hdr_active"] = output.hdrActive();
    entry["hdr_mode"] = mode < std::size(kHdrModeNames) ? kHdrModeNames[mode] : "off";
    entry["hdr_requested"] = requested;
    entry["max_cll"] = d ? d->max_cll : 0.0;
    entry["max_fall"] = d ? d->max_fall : 0.0;
    entry["name"] = o->name;
    entry["primaries"] = d ? bitName(kOutputPrimaries, d->primaries) : "none";
    entry["render_format"] = fourcc(o->render_format);
    entry["sdr_transfer"] = output.configuredSdrTransfer() == SdrTransfer::Srgb ? "srgb" : "gamma22";
    entry["sdr_white"] = static_cast<double>(output.sdrWhite());
    entry["supported_primaries"] = bitNames(kOutputPrimaries, o->supported_primaries);
    entry["supported_transfer_functions"] = bitNames(kOutputTransferFunctions, o->supported_transfer_functions);
    entry["transfer_function"] = d ? bitName(kOutputTransferFunctions, d->transfer_function) : "none";
    // Both keys start as null so that they are present in each reply; the block below replaces
    // them only when the description carries usable values.
    entry["mastering_display_primaries"] = nullptr;
    entry["mastering_luminance"] = nullptr;
    if (d) {
        const wlr_color_primaries& p = d->mastering_display_primaries;
        // A white point of exactly (0, 0) counts as unset, and the primaries then stay null. One
        // non-zero coordinate is enough to report all four points.
        if (p.white.x != 0 || p.white.y != 0)
            entry["mastering_display_primaries"] =
                chromaticityObject(p.red.x, p.red.y, p.green.x, p.green.y, p.blue.x, p.blue.y, p.white.x, p.white.y);
        // Requires a real range: 0 and 0, as in a description that leaves luminance unset, keeps
        // the null, while 0.005 to 1000 is reported.
        if (d->mastering_luminance.max > d->mastering_luminance.min)
            entry["mastering_luminance"] =
                json{{"max", d->mastering_luminance.max}, {"min", d->mastering_luminance.min}};
    }
    return entry;
}

json surfaceEntry(Server& server, View& view) {
    wlr_surface* root = view.rootSurface();
    // The HDR description found for the surface tree wins; the root surface's own description is
    // only the second choice. If both are null, the entry falls back to "none" and 0.
    const ColorDescription* d = server.surfaceTreeHdrDescription(root);
    if (!d) d = server.surfaceImageDescription(root);
    json entry = json::object();
    entry["app_id"] = view.appId() ? view.appId() : "";
    entry["id"] = view.foreignId();
    entry["max_cll"] = d ? d->maxCll : 0u;
    entry["max_fall"] = d ? d->maxFall : 0u;
    entry["primaries"] = d ? indexedName(kProtocolPrimaries, d->primaries) : "none";
    entry["title"] = view.title() ? view.title() : "";
    entry["transfer_function"] = d ? indexedName(kProtocolTransferFunctions, d->transferFunction) : "none";
    entry["mastering_display_primaries"] = nullptr;
    entry["mastering_luminance"] = nullptr;
    // Here explicit flags say whether the mastering values were given, unlike the output side,
    // which judges by the numbers. The array holds x and y for red, green, blue and white, the
    // order chromaticityObject expects.
    if (d && d->hasTargetPrimaries) {
        const Chromaticities& c = d->targetPrimaries;
        entry["mastering_display_primaries"] = chromaticityObject(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    }
    if (d && d->hasTargetLuminance)
        entry["mastering_luminance"] = json{{"max", static_cast<double>(d->targetMaxLuminance)},
                                            {"min", static_cast<double>(d->targetMinLuminance)}};
    return entry;
}

} // namespace

json IpcCommands::color(Server& server, std::span<const std::string>) {
    json outputs = json::array();
    // outputEntry dereferences the wlr_output at once, so an output without one has to be skipped
    // here.
    for (const auto& output : server.outputs)
        if (output->wlrOutput) outputs.push_back(outputEntry(*output));
    json surfaces = json::array();
    // Without a view registry the reply still has "surfaces", as an empty array.
    if (server.views)
        for (const auto& view : server.views->entries())
            if (view && view->mapped) surfaces.push_back(surfaceEntry(server, *view));
    // May be null; the && tests below then report each feature as false instead of reading through
    // it.
    const wlr_renderer* renderer = server.renderer;
    json data = json::object();
    data["color_manager"] = server.colorManager != nullptr;
    data["renderer"] = json{{"input_color_transform", renderer && renderer->features.input_color_transform},
                            {"output_color_transform", renderer && renderer->features.output_color_transform},
                            {"timeline", renderer && renderer->features.timeline}};
    data["outputs"] = std::move(outputs);
    data["surfaces"] = std::move(surfaces);
    return json{{"ok", data}};
}

} // namespace halvoren
