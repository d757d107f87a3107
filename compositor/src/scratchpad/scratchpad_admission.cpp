// Taking a window off its workspace into a named scratchpad: by an action,
// by a window rule, or with the shown member it is a child of.

#include "scratchpad/scratchpad_manager.hpp"

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "output/output.hpp"
#include "scratchpad/scratchpad_host.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {

void ScratchpadManager::recordHome(Entry& entry, Output* output, Workspace* workspace) {
    entry.homeOutput.clear();
    entry.homeWorkspace.clear();
    entry.homeWorkspaceIndex = 0;
    entry.homeWorkspaceDeclared = false;
    entry.homeAnchor.reset();
    entry.homeDisplaced.reset();
    if (workspace) {
        entry.homeWorkspace = workspace->name;
        entry.homeWorkspaceIndex = workspace->index;
        entry.homeWorkspaceDeclared = workspace->declared;
        if (workspace->displaced) {
            entry.homeAnchor = workspace->launchAnchor;
            entry.homeDisplaced = workspace->displaced;
        }
        output = &workspace->group->output;
    }
    if (output && output->wlrOutput && output->wlrOutput->name) entry.homeOutput = output->wlrOutput->name;
}

bool ScratchpadManager::admit(View* view, std::string_view name, Output* output, Admission admission,
                              const AutomaticAdmission& context) {
    if (!findScratchpad(name) || !output || !sceneTree_ || !view || !view->mapped) return false;
    Entry* entry = findEntry(view);
    if (admission == Admission::Manual && entry) return false;

    const bool activated = view->foreignActivated();
    Output* refocusOutput = context.refocusOutput ? context.refocusOutput : view->currentOutput();
    std::string oldName;
    bool hideOld = false;
    if (entry) {
        if (context.replaceHome) recordHome(*entry, context.homeOutput, context.homeWorkspace);
        if (context.tiled) entry->wasTiled = *context.tiled;
        if (entry->scratchpad == name) {
            const Scratchpad* scratchpad = findScratchpad(name);
            if (!scratchpad->visible && scratchpad->output != output) moveScratchpad(name, output, nullptr, true);
            return true;
        }
        oldName = entry->scratchpad;
        if (Scratchpad* old = findScratchpad(oldName)) {
            forgetLastFocused(*old, oldName, view);
            if (old->soloMember == view) {
                old->soloMember = nullptr;
                hideOld = true;
            }
        }
        entry->scratchpad = std::string(name);
    }

    const Scratchpad* scratchpad = findScratchpad(name);
    if (!scratchpad->visible || !scratchpad->output) {
        moveScratchpad(name, output, nullptr, true);
        scratchpad = findScratchpad(name);
        if (!scratchpad || !scratchpad->output) return false;
    }

    std::optional<Entry> fresh;
    if (!entry) {
        fresh.emplace();
        fresh->view = view;
        fresh->scratchpad = std::string(name);
        fresh->wasTiled = context.tiled.value_or(view->tiled);
        recordHome(*fresh, context.homeOutput,
                   context.homeWorkspace ? context.homeWorkspace : view->placementRoot()->workspace);
    }

    // A scratchpad shows plain floating windows. Fullscreen ends, also for
    // a window already asked to leave it whose client has not answered yet:
    // a toggle would put that one back into fullscreen.
    if (view->inFullscreen()) view->setFullscreen(false);
    if (view->placementRoot()->pinned()) view->togglePinned();
    if (view->maximizedToEdges) view->setMaximizedToEdges(false, View::Transition::Instant);
    view->setFloating(true, View::Focus::Keep, View::TilePlacement::Insert);
    const int x = view->layoutTargetX();
    const int y = view->layoutTargetY();
    view->cancelPositionAnimation();
    view->setPosition(x, y);

    if (fresh) {
        view->moveToWorkspace(nullptr, true);
        entries_.push_back(std::move(*fresh));
    }

    view->setInScratchpad(true);
    view->setSceneParent(view->homeTree());
    Scratchpad* target = findScratchpad(name);
    target->spawnDeadline.reset();
    if (admission == Admission::Manual && target->soloMember) target->soloMember = memberFor(view, name);
    setVisible(name, target->visible, admission == Admission::Manual ? Fade::Animated : Fade::Instant);
    if (!oldName.empty() && (hideOld || !hasEntries(oldName))) setVisible(oldName, false, Fade::Instant);

    if (view->mapped) view->notifyOutputScale();
    target = findScratchpad(name);
    if (Output* shown = target ? target->output : nullptr) {
        shown->updateVrr();
        shown->updateHdr();
    }
    if (admission == Admission::Manual || (activated && !presents(*target, view))) host_.refocusOutput(refocusOutput);
    return true;
}

bool ScratchpadManager::moveToScratchpad(View* view, std::string_view name, Output* output) {
    return admit(view, name, output, Admission::Manual, AutomaticAdmission{});
}

bool ScratchpadManager::assignAutomatic(View* view, std::string_view name, Output* output,
                                        const AutomaticAdmission& context) {
    return admit(view, name, output, Admission::Automatic, context);
}

bool ScratchpadManager::assignFromParent(View* view, const View* parent, const AutomaticAdmission& context) {
    if (!parent || !view || parent == view || view->attachParent || !parent->mapped) return false;
    // Only a parent its scratchpad shows hands the window on.
    if (!parent->shownWherePlaced()) return false;
    const Entry* entry = findEntry(parent);
    const Scratchpad* scratchpad = entry ? findScratchpad(entry->scratchpad) : nullptr;
    if (!scratchpad || !scratchpad->visible || !scratchpad->output) return false;
    const std::string name = entry->scratchpad;
    return admit(view, name, scratchpad->output, Admission::Automatic, context);
}

} // namespace halvoren
