// Members leaving a scratchpad: restored to a workspace (their home, or one
// chosen by an action), or forgotten when the window unmaps or goes away.

#include "scratchpad/scratchpad_manager.hpp"

#include "server/scene.hpp"

#include <algorithm>
#include <memory>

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

// The workspace at a displaced workspace's index on its own output again:
// with dynamic workspaces the group grows to that index, and a declared
// workspace or another stand-in standing there yields a new one at it.
Workspace* displacedSlot(WorkspaceGroup& group, const DisplacedWorkspace& record) {
    if (record.declared) return group.workspaceNamed(record.name);
    if (!group.dynamic) return group.workspaceAt(record.index);
    while (record.index >= group.workspaces.size())
        if (!group.insertDynamicWorkspace(group.workspaces.size())) break;
    Workspace* found = group.workspaceAt(record.index);
    if (found && (found->declared || found->displaced)) return group.insertDynamicWorkspace(record.index);
    return found;
}

// A workspace of the group's own, not a stand-in: the candidate, else the
// active one, else the first; the active one when every one stands in.
Workspace* ownWorkspace(WorkspaceGroup& group, Workspace* candidate) {
    if (candidate && !candidate->displaced) return candidate;
    if (group.active && !group.active->displaced) return group.active;
    for (const auto& workspace : group.workspaces)
        if (!workspace->displaced) return workspace.get();
    return group.active;
}

} // namespace

ScratchpadManager::HomeDestination ScratchpadManager::homeDestination(const Entry& entry, Output* scratchpadOutput) {
    Output* fallback = host_.enabledOutputNamed(entry.homeOutput);
    if (!fallback) fallback = scratchpadOutput;
    if (entry.homeDisplaced) return displacedHomeDestination(entry, fallback);
    if (!fallback || !fallback->workspaceGroup) return {nullptr, fallback};
    return {homeInGroup(*fallback->workspaceGroup, entry), fallback};
}

// The home stood in for a workspace of an output that went away: that
// output's own workspace when it is back, else the stand-in, else one for
// it elsewhere, else the fallback output's active workspace.
ScratchpadManager::HomeDestination ScratchpadManager::displacedHomeDestination(const Entry& entry, Output* fallback) {
    const DisplacedWorkspace& record = *entry.homeDisplaced;
    if (Output* origin = host_.enabledOutputNamed(record.originName); origin && origin->workspaceGroup) {
        WorkspaceGroup& group = *origin->workspaceGroup;
        Workspace* home = ownWorkspace(group, displacedSlot(group, record));
        return {home, home ? &home->group->output : origin, true};
    }
    if (auto anchor = entry.homeAnchor.lock())
        if (Workspace* standIn = anchor->workspace;
            standIn && standIn->displaced && outputEnabled(&standIn->group->output))
            return {standIn, &standIn->group->output};
    if (Workspace* standIn = host_.displacedDestination(entry.homeDisplaced, fallback))
        return {standIn, &standIn->group->output};
    return {fallback && fallback->workspaceGroup ? fallback->workspaceGroup->active : nullptr, fallback};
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

    const HomeDestination destination =
        workspace ? HomeDestination{workspace, &workspace->group->output} : homeDestination(entry, scratchpadOutput);
    view->moveToWorkspace(destination.workspace, false);
    if (!destination.workspace) view->setSceneParent(view->homeTree());
    view->cancelFadeAnimation();
    // A window that could not go back to where its home workspace stood
    // follows that workspace when its output returns.
    if (!workspace && entry.homeDisplaced && !destination.onDisplacedOrigin && !view->displacedHome()) {
        view->setDisplacedHome(std::make_shared<const DisplacedHome>(entry.homeDisplaced));
        host_.scheduleDisplacedRestore();
    }

    if (entry.wasTiled) {
        view->setFloating(false, View::Focus::Keep, View::TilePlacement::Insert);
    } else {
        view->setFloating(true, View::Focus::Keep, View::TilePlacement::Insert);
        if (destination.output && destination.output != scratchpadOutput) {
            const wlr_box area = destination.output->usableArea();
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
    if (destination.workspace) {
        destination.workspace->exitFullscreenForIncomingView(view);
        destination.workspace->syncViewPresentation(view);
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
    // A shown scratchpad left with nothing to show hides as a toggle hides
    // it, its backdrop fading out; the caller hands the keyboard on, which
    // then goes back to the workspace.
    if (scratchpad && scratchpad->visible && (wasSolo || !hasEntries(name))) setVisible(name, false, Fade::Animated);
}

} // namespace halvoren
