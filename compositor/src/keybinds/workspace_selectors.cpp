// Output and workspace lookups of the workspace and output actions.

#include "keybinds/workspace_selectors.hpp"

#include <format>
#include <optional>
#include <variant>
#include <vector>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output_layout.h>
}

#include "app/text_format.hpp"
#include "input/cursor.hpp"
#include "keybinds/action_argument.hpp"
#include "output/output.hpp"
#include "output/output_direction.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// Finds outputs and workspaces for the actions, starting in most cases from the output that
// currentOutput reports. The directional and cyclic lookups both go through laidOutOutputs, which
// collects the outputs with a box in the layout, and hand the boxes to index finders whose result
// is turned back into an output. Selectors written by the user are resolved to an output or a
// workspace, with the reason returned as text when nothing fits. Nothing is cached between calls,
// so each lookup reads the server's present state.
struct DirectionWord {
    int direction;
    OutputDirection mapped;
    const char* word;
};

// wlr_direction: 1 up, 2 down, 4 left, 8 right; anything else reads as up.
constexpr DirectionWord kDirectionWords[] = {
    {4, OutputDirection::Left, "left"},
    {8, OutputDirection::Right, "right"},
    {2, OutputDirection::Down, "below"},
    {1, OutputDirection::Up, "above"},
};

const DirectionWord& directionWord(int direction) {
    for (const DirectionWord& entry : kDirectionWords)
        if (entry.direction == direction) return entry;
    // The fallback relies on the up entry being the fourth in the table, so reordering the table
    // changes what an unknown direction means.
    return kDirectionWords[3];
}

// The outputs that have a box in the layout, in list order, with the
// position of the current one among them.
struct LaidOutOutputs {
    std::vector<Output*> outputs;
    // Runs parallel to `outputs`: an index found among the boxes is used directly to pick the
    // output, so both must grow together.
    std::vector<OutputBox> boxes;
    // Stays empty when the current output has no box; the directional and cyclic lookups then
    // report that they found nothing.
    std::optional<size_t> current;
};

LaidOutOutputs laidOutOutputs(Server& server, const Output* current) {
    LaidOutOutputs result;
    for (const auto& output : server.outputs) {
        // Starts zeroed so that an output without a wlrOutput, for which no box is asked, fails
        // the size test below and is left out too.
        wlr_box box{};
        if (output->wlrOutput) wlr_output_layout_get_box(server.outputLayout, output->wlrOutput, &box);
        if (box.width <= 0 || box.height <= 0) continue;
        if (output.get() == current) result.current = result.outputs.size();
        result.outputs.push_back(output.get());
        result.boxes.push_back({box.x, box.y, box.width, box.height});
    }
    return result;
}

void writeError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

} // namespace

Output* currentOutput(Server& server) { return server.outputFromWlr(server.preferredOutput()); }

// With three workspaces, index 2 and step 1 give target 3, past the end: null without cyclic
// workspaces, else the first one. A group with a single workspace and cyclic workspaces yields
// that same workspace again, so a caller can get back the one it started from.
Workspace* stepWorkspace(WorkspaceGroup& group, size_t index, int step) {
    if (group.workspaces.empty()) return nullptr;
    // Signed arithmetic lets index 0 with step -1 become -1 and be caught as out of range; in
    // size_t it would wrap to a huge number.
    const long long target = static_cast<long long>(index) + step;
    if (target >= 0 && target < static_cast<long long>(group.workspaces.size()))
        return group.workspaceAt(static_cast<size_t>(target));
    if (!group.output.configuredCyclicWorkspaces()) return nullptr;
    return step == -1 ? group.workspaces.back().get() : group.workspaces.front().get();
}

void warpToOutputCenter(Server& server, Output& output) {
    if (!server.cursor) return;
    const wlr_box area = output.usableArea();
    server.cursor->warpTo(area.x + area.width * 0.5, area.y + area.height * 0.5);
}

// A result of 1 from outputNameMatch wins at once, even over a descriptor match found earlier. A
// single 2 is only remembered until the list ends, because a later output may still match by name
// or share the descriptor.
std::expected<Output*, std::string> resolveOutputSelector(Server& server, const std::string& selector) {
    Output* byDescriptor = nullptr;
    for (const auto& output : server.outputs) {
        switch (outputNameMatch(output->identity(), selector)) {
        case 1: return output.get();
        case 2:
            if (byDescriptor) return std::unexpected("output descriptor is ambiguous: " + selector);
            byDescriptor = output.get();
            break;
        default: break;
        }
    }
    if (!byDescriptor) return std::unexpected("unknown output: " + selector);
    return byDescriptor;
}

Output* adjacentOutput(Server& server, int direction, std::string* error) {
    Output* current = currentOutput(server);
    if (!current) {
        writeError(error, "no outputs");
        return nullptr;
    }
    const DirectionWord& entry = directionWord(direction);
    const LaidOutOutputs laid = laidOutOutputs(server, current);
    // Without a cursor there is no point to pass to the neighbour search, so the lookup ends in
    // the same error as when no neighbour exists.
    if (laid.current && server.cursor && server.cursor->wlrCursor) {
        const wlr_cursor* pointer = server.cursor->wlrCursor;
        if (auto found = adjacentOutputIndex(laid.boxes, *laid.current, entry.mapped, pointer->x, pointer->y))
            return laid.outputs[*found];
    }
    writeError(error, std::string("no output to the ") + entry.word);
    return nullptr;
}

Output* cycledOutput(Server& server, int step, std::string* error) {
    Output* current = currentOutput(server);
    if (!current) {
        writeError(error, "no outputs");
        return nullptr;
    }
    const LaidOutOutputs laid = laidOutOutputs(server, current);
    if (laid.current)
        if (auto found = cyclicOutputIndex(laid.boxes, *laid.current, step)) return laid.outputs[*found];
    writeError(error, "no other output");
    return nullptr;
}

std::expected<Workspace*, std::string> resolveWorkspaceSelector(Server& server, const WorkspaceArg& arg) {
    Output* current = currentOutput(server);
    // May be null, either without a current output or when that output has no group; a bare
    // position then ends in the unknown position error.
    WorkspaceGroup* preferredGroup = current ? current->workspaceGroup.get() : nullptr;
    // Names are handled first and passed on together with the output word, so the output checks
    // below apply to positions only.
    if (const auto* named = std::get_if<WorkspaceName>(&arg.workspace))
        return server.resolveNamedWorkspace(named->name, preferredGroup, arg.output);
    const auto* position = std::get_if<WorkspaceIndex>(&arg.workspace);
    if (!arg.output.empty()) {
        Output* output = server.outputFromName(arg.output);
        if (!output) return std::unexpected("unknown output: " + arg.output);
        if (!output->workspaceGroup) return std::unexpected("output has no workspace group: " + arg.output);
        if (!position) return std::unexpected("action carries an invalid workspace selector");
        // Positions count from 1: position 3 looks up index 2. Testing for at least 1 first keeps
        // position 0 from becoming index -1; it falls through to the error instead.
        if (position->index >= 1)
            if (Workspace* found = output->workspaceGroup->workspaceAtClamped(position->index - 1)) return found;
        return std::unexpected(formatText("unknown workspace on output {}: {}", arg.output, position->index));
    }
    if (!position) return std::unexpected("action carries an invalid workspace selector");
    if (position->index >= 1 && preferredGroup)
        if (Workspace* found = preferredGroup->workspaceAtClamped(position->index - 1)) return found;
    return std::unexpected(formatText("unknown workspace position: {}", position->index));
}

} // namespace halvoren
