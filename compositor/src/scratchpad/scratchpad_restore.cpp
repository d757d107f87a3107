// Members leaving a scratchpad: restored to a workspace (their home, or one
// chosen by an action), or forgotten when the window unmaps or goes away.

#include "scratchpad/scratchpad_manager.hpp"

#include "server/scene.hpp"

#include <algorithm>

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "output/output.hpp"
#include "scratchpad/scratchpad_host.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/displaced_workspace.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// The recorded home workspace in a group: by name when it was declared,
// else by index (a declared workspace now at that index yields a new
// dynamic one); the active workspace when nothing matches.
Workspace* homeInGroup(WorkspaceGroup& group, const ScratchpadManager::Entry& entry) {
    if (entry.homeWorkspace.empty()) return group.active;
    if (entry.homeWorkspaceDeclared) {
        Workspace* named = group.workspaceNamed(entry.homeWorkspace);
        return named ? named : group.active;
    }
    Workspace* found = group.workspaceAtClamped(entry.homeWorkspaceIndex);
    if (!found) return group.active;
    if (group.dynamic && found->declared) {
        Workspace* inserted = group.insertDynamicWorkspace(entry.homeWorkspaceIndex);
        return inserted ? inserted : group.active;
    }
    return found;
}

bool outputEnabled(const Output* output) {
    return output && output->enabled && output->wlrOutput && output->wlrOutput->enabled;
}

} // namespace

Workspace* ScratchpadManager::homeDestination(const Entry& entry, Output* scratchpadOutput,
                                              Output** destinationOutput) const {
    Output* fallback = host_.enabledOutputNamed(entry.homeOutput);
    if (!fallback) fallback = scratchpadOutput;
    *destinationOutput = fallback;
    if (entry.homeDisplaced) {
        // The home stood in for a workspace of an output that went away.
        const DisplacedWorkspace& record = *entry.homeDisplaced;
        Output* origin = host_.enabledOutputNamed(record.originName);
        if (origin && origin->workspaceGroup) {
            WorkspaceGroup& group = *origin->workspaceGroup;
            Workspace* candidate =
                record.declared ? group.workspaceNamed(record.name) : group.workspaceAt(record.index);
            if (!candidate || candidate->displaced) candidate = group.active;
            *destinationOutput = origin;
            return candidate;
        }
        if (auto anchor = entry.homeAnchor.lock())
            if (Workspace* standIn = anchor->workspace;
                standIn && standIn->displaced && outputEnabled(&standIn->group->output)) {
                *destinationOutput = &standIn->group->output;
                return standIn;
            }
        if (fallback && fallback->workspaceGroup)
            if (Workspace* standIn = fallback->workspaceGroup->displacedDestination(entry.homeDisplaced))
                return standIn;
        return fallback && fallback->workspaceGroup ? fallback->workspaceGroup->active : nullptr;
    }
    if (!fallback || !fallback->workspaceGroup) return nullptr;
    return homeInGroup(*fallback->workspaceGroup, entry);
}

bool ScratchpadManager::restoreView(View* view, Output* output, bool focus, Workspace* workspace) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [view](const Entry& e) { return e.view == view; });
    if (it == entries_.end()) return false;
    const Entry entry = std::move(*it);
    Output* scratchpadOutput = output;
    bool wasSolo = false;
    if (Scratchpad* scratchpad = findScratchpad(entry.scratchpad)) {
        scratchpadOutput = scratchpad->output;
        forgetLastFocused(*scratchpad, entry.scratchpad, view);
        wasSolo = scratchpad->soloMember == view;
    }
    entries_.erase(it);
    if (focusedMember_ == view) focusedMember_ = nullptr;
    dropFadingOut(view);
    view->setInScratchpad(false);

    Output* destinationOutput = nullptr;
    Workspace* destination = workspace;
    if (destination)
        destinationOutput = &destination->group->output;
    else
        destination = homeDestination(entry, scratchpadOutput, &destinationOutput);
    view->moveToWorkspace(destination, false);
    if (!destination) view->setSceneParent(view->homeTree());
    view->cancelFadeAnimation();

    if (entry.wasTiled) {
        view->setFloating(false, View::Focus::Keep, View::TilePlacement::Insert);
    } else {
        view->setFloating(true, View::Focus::Keep, View::TilePlacement::Insert);
        if (destinationOutput && destinationOutput != scratchpadOutput) {
            const wlr_box area = destinationOutput->usableArea();
            const wlr_box geometry = view->geometryBox();
            if (area.width > 0 && area.height > 0) {
                const int x =
                    std::min(std::max(view->layoutX(), area.x), area.x + std::max(0, area.width - geometry.width));
                const int y =
                    std::min(std::max(view->layoutY(), area.y), area.y + std::max(0, area.height - geometry.height));
                view->setPosition(x, y);
            }
        }
    }
    if (destination) {
        destination->exitFullscreenForIncomingView(view);
        destination->syncViewPresentation(view);
    }
    const Scratchpad* scratchpad = findScratchpad(entry.scratchpad);
    if (scratchpad && scratchpad->visible && (wasSolo || !hasEntries(entry.scratchpad)))
        setVisible(entry.scratchpad, false, Fade::Animated);
    if (scratchpadOutput) {
        scratchpadOutput->updateVrr();
        scratchpadOutput->updateHdr();
    }
    if (focus) host_.focusWindow(view, FocusReason::Startup);
    return true;
}

bool ScratchpadManager::restoreFocused(std::string_view name) {
    View* member = focused(name);
    if (!member) return false;
    const Scratchpad* scratchpad = findScratchpad(name);
    return restoreView(member, scratchpad ? scratchpad->output : nullptr, true, nullptr);
}

bool ScratchpadManager::restoreToWorkspace(View* view, Workspace* workspace) {
    if (!workspace) return false;
    return restoreView(view, outputFor(view), false, workspace);
}

void ScratchpadManager::remove(View* view) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [view](const Entry& e) { return e.view == view; });
    if (it == entries_.end()) return;
    const std::string name = it->scratchpad;
    Scratchpad* scratchpad = findScratchpad(name);
    view->setInScratchpad(false);
    if (focusedMember_ == view) focusedMember_ = nullptr;
    bool wasSolo = false;
    if (scratchpad) {
        forgetLastFocused(*scratchpad, name, view);
        wasSolo = scratchpad->soloMember == view;
    }
    dropFadingOut(view);
    entries_.erase(it);
    if (scratchpad && wasSolo && scratchpad->visible) setVisible(name, false, Fade::Animated);
}

} // namespace halvoren
