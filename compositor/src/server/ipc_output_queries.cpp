// The output and tearing queries of the control channel; the output query's
// answer is also the data of the outputs event.

#include <nlohmann/json.hpp>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "ipc/ipc_handlers.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

using json = nlohmann::json;

// Answers the output query and the tearing query. The first builds an entry per output with its
// identity, geometry, modes and direct scanout state; the second pairs tearing entries per output
// with entries per mapped view. Both skip outputs that have no wlr_output, since the entry
// builders dereference it without a test. Null in a reply stands for a value that does not apply
// or is not known, which clients can tell apart from false or 0.
constexpr const char* kTransformNames[] = {"normal",  "90",         "180",         "270",
                                           "flipped", "flipped-90", "flipped-180", "flipped-270"};

// The index is the wl_output transform value, for example 1 for "90" and 5 for "flipped-90". The
// upper bound of 7 goes with the eight names in the table and has to change with it.
const char* transformName(int transform) {
    if (transform < 0 || transform > 7) return "unknown";
    return kTransformNames[transform];
}

// Turns a null C string into an empty one; building a std::string from a null pointer is undefined
// behaviour.
std::string text(const char* value) { return value ? value : ""; }

json directScanoutEntry(const Output& output) {
    const DirectScanoutTracker& tracker = output.directScanout;
    const DirectScanoutState& current = tracker.current;
    json entry = json::object();
    entry["active"] = current.active;
    // A reason is given only while scanout is inactive; an active output reports null here.
    entry["reason"] = current.active ? json(nullptr) : json(current.reason);
    // The window is named only if scanout is active and an identifier is recorded; otherwise the
    // key is null.
    if (current.active && !current.identifier.empty())
        entry["window"] = {{"app_id", current.appId}, {"id", current.identifier}, {"title", current.title}};
    else
        entry["window"] = nullptr;
    entry["commits"] = tracker.commits;
    entry["scanout_commits"] = tracker.scanoutCommits;
    entry["commit_seq"] = tracker.commitSeq;
    return entry;
}

// Lists the modes wlroots holds for the output and marks the current one by pointer identity, so
// two modes with equal numbers are not both marked.
json modesEntry(const wlr_output& wlrOutput) {
    json modes = json::array();
    wlr_output_mode* mode;
    wl_list_for_each(mode, &wlrOutput.modes, link) {
        modes.push_back({{"width", mode->width},
                         {"height", mode->height},
                         {"refresh_mhz", mode->refresh},
                         {"preferred", mode->preferred},
                         {"current", mode == wlrOutput.current_mode}});
    }
    // An output can run at a size that is not a listed mode, and current_mode is then null. One
    // extra entry is added so that clients still find a current mode: 1920 by 1080 with refresh
    // 60000 is added as 60 Hz, since the unit is mHz. A size of zero adds nothing.
    if (!wlrOutput.current_mode && wlrOutput.width > 0 && wlrOutput.height > 0)
        modes.push_back({{"width", wlrOutput.width},
                         {"height", wlrOutput.height},
                         {"refresh_mhz", wlrOutput.refresh},
                         {"preferred", false},
                         {"current", true}});
    return modes;
}

json outputEntry(Server& server, const Output& output, const Output* focused) {
    const wlr_output& wlrOutput = *output.wlrOutput;
    const OutputIdentity identity = output.identity();
    const wlr_box box = output.layoutBox();
    // A disabled output gets a zeroed box, and its logical size below is likewise 0 by 0.
    const wlr_box usable = output.enabled ? output.usableArea() : wlr_box{};
    json entry = json::object();
    entry["name"] = text(wlrOutput.name);
    entry["description"] = text(wlrOutput.description);
    entry["make"] = std::string(identity.make);
    entry["model"] = std::string(identity.model);
    entry["serial"] = std::string(identity.serial);
    entry["config_name"] = identity.hasMakeModelOrSerial() ? json(outputDescriptor(identity)) : json(nullptr);
    entry["enabled"] = output.enabled;
    // Needs both conditions, so a disabled output is never reported as powered, whatever
    // poweredOff says.
    entry["powered"] = output.enabled && !output.poweredOff;
    // Compares addresses; when no output is preferred, focused is null and no entry is marked.
    entry["focused"] = focused == &output;
    std::string active;
    // Both the group and its active workspace may be null, and the name then stays empty.
    if (output.workspaceGroup && output.workspaceGroup->active) active = output.workspaceGroup->active->name;
    entry["active_workspace"] = active;
    entry["physical_size"] = {{"width_mm", wlrOutput.phys_width}, {"height_mm", wlrOutput.phys_height}};
    entry["position"] = {{"x", box.x}, {"y", box.y}};
    entry["logical_size"] =
        output.enabled ? json{{"width", box.width}, {"height", box.height}} : json{{"width", 0}, {"height", 0}};
    entry["usable_area"] = {{"x", usable.x}, {"y", usable.y}, {"width", usable.width}, {"height", usable.height}};
    entry["transform"] = transformName(static_cast<int>(wlrOutput.transform));
    entry["scale"] = static_cast<double>(wlrOutput.scale);
    const bool syncEnabled = wlrOutput.adaptive_sync_status == WLR_OUTPUT_ADAPTIVE_SYNC_ENABLED;
    // Three outcomes: true or false when adaptive sync is supported, null when it is not. The
    // extra syncEnabled test makes an output whose status is enabled report true even if the
    // supported flag is unset.
    entry["adaptive_sync"] = wlrOutput.adaptive_sync_supported || syncEnabled ? json(syncEnabled) : json(nullptr);
    entry["hdr_active"] = wlrOutput.image_description != nullptr;
    entry["direct_scanout"] = output.enabled && !output.poweredOff ? directScanoutEntry(output) : json(nullptr);
    entry["modes"] = modesEntry(wlrOutput);
    static_cast<void>(server);
    return entry;
}

json tearingOutputEntry(const Output& output) {
    const bool requested = output.tearingRequested();
    json entry = json::object();
    entry["name"] = text(output.wlrOutput->name);
    entry["allowed"] = output.configuredTearingAllowed();
    entry["requested"] = requested;
    entry["last_commit_tearing"] = output.lastCommitAsync;
    // The reason is blank unless tearing is requested, so an old text is not taken for a current
    // one.
    entry["fallback_reason"] = requested ? output.tearingFallbackReason : std::string();
    // The presentation fields start as null and are filled only when their value is known, so a
    // null flags field differs from flags of 0.
    entry["last_presentation_presented"] = nullptr;
    entry["last_presentation_flags"] = nullptr;
    entry["last_presentation_vsync"] = nullptr;
    if (output.lastPresentedKnown) entry["last_presentation_presented"] = output.lastPresented;
    if (output.lastPresentFlagsKnown) entry["last_presentation_flags"] = output.lastPresentFlags;
    if (std::optional<bool> vsync = output.lastPresentationVsync()) entry["last_presentation_vsync"] = *vsync;
    return entry;
}

json tearingSurfaceEntry(Server& server, View& view) {
    // May be null for a view that is on no output; each use below has its own fallback.
    Output* output = view.currentOutput();
    json entry = json::object();
    entry["id"] = view.foreignId();
    entry["app_id"] = text(view.appId());
    entry["title"] = text(view.title());
    entry["output"] = output && output->wlrOutput ? text(output->wlrOutput->name) : std::string();
    entry["fullscreen"] = view.currentFullscreen();
    // Without an output the hint comes from the free function, which works from the server and the
    // view alone.
    const bool async = output ? output->clientTearingHintAsync(&view) : clientTearingHintAsync(server, &view);
    entry["hint"] = async ? "async" : "vsync";
    const std::optional<bool> rule = tearingRuleOverride(view);
    // Null means that no rule decides, whereas false is a rule's own answer. Testing *rule alone
    // would lose that difference.
    entry["rule_override"] = rule ? json(*rule) : json(nullptr);
    entry["eligible"] = output ? output->tearingEligible(&view) : false;
    return entry;
}

} // namespace

json IpcCommands::outputs(Server& server, std::span<const std::string>) {
    json list = json::array();
    // Resolved once before the loop, so all entries are compared with the same output.
    const Output* focused = server.outputFromWlr(server.preferredOutput());
    for (const auto& output : server.outputs)
        if (output->wlrOutput) list.push_back(outputEntry(server, *output, focused));
    return json{{"ok", list}};
}

json IpcCommands::tearing(Server& server, std::span<const std::string>) {
    json outputs = json::array();
    for (const auto& output : server.outputs)
        if (output->wlrOutput) outputs.push_back(tearingOutputEntry(*output));
    json surfaces = json::array();
    // The registry may be null, and "surfaces" is then an empty array.
    if (server.views)
        for (const auto& view : server.views->entries())
            if (view->mapped) surfaces.push_back(tearingSurfaceEntry(server, *view));
    json data = json::object();
    data["outputs"] = std::move(outputs);
    data["protocol"] = server.tearingControlManager != nullptr;
    data["surfaces"] = std::move(surfaces);
    return json{{"ok", data}};
}

} // namespace halvoren
