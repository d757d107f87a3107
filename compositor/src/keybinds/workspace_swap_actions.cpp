// Handlers of the actions that exchange the windows of the workspace shown on
// the current output with those of the workspace shown on another output.
// The workspaces stay where they are; tiled windows keep their places in the
// arrangement, floating ones their places relative to the usable area, and a
// scrolling strip's scroll travels with its windows.

#include <algorithm>
#include <memory>
#include <vector>

#include "config/config_store.hpp"
#include "keybinds/action_handlers.hpp"
#include "keybinds/action_support.hpp"
#include "keybinds/keybind.hpp"
#include "keybinds/workspace_moves.hpp"
#include "keybinds/workspace_selectors.hpp"
#include "layout/layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// What one workspace gives away: its arrangement, its floating windows and
// its strip's scroll.
struct Contents {
    LayoutCapture capture;
    std::vector<View*> floating;
    double scroll = 0.0;
    bool scrollCentered = false;
};

Contents takeContents(Workspace& workspace) {
    Contents contents;
    if (const ScrollingLayout* scrolling = workspace.scrollingLayout()) {
        contents.scroll = scrolling->scroll();
        contents.scrollCentered = scrolling->scrollCentered();
    }
    contents.capture = workspace.layout->captureState();
    for (View* view : workspace.views)
        if (!view->tiled && !view->placementRoot()->pinned()) contents.floating.push_back(view);
    return contents;
}

void sendAway(const Contents& contents, Workspace& to) {
    for (const LayoutMember& member : contents.capture.members)
        if (member.view) member.view->moveToWorkspace(&to, false);
    for (View* view : contents.floating) {
        view->rememberFloatingPosition();
        view->moveToWorkspace(&to, false);
    }
}

void rebuild(Workspace& workspace, const Contents& contents) {
    std::vector<LayoutMember> members;
    for (const LayoutMember& member : contents.capture.members)
        if (member.view) members.push_back(member);
    if (workspace.mode == LayoutMode::Stacking) {
        for (const LayoutMember& member : members)
            workspace.layoutAttach(member.view, std::nullopt, std::nullopt, LayoutAttachOrigin::Internal);
    } else if (!(contents.capture.snapshot && workspace.layout->restoreState(*contents.capture.snapshot, members))) {
        for (const LayoutMember& member : members)
            workspace.layout->insertView(member.view, static_cast<int>(workspace.layout->columns().size()));
    }
    // A window the stacking layout floated is tiled here as a hand tiles it,
    // keeping a maximize; the others float where they floated.
    for (View* view : contents.floating) {
        if (workspace.mode == LayoutMode::Stacking || !view->stackingFloat)
            view->restoreFloatingPosition(true);
        else
            workspace.tileStackingFloat(*view);
    }
}

void takeScroll(Workspace& workspace, const Contents& from) {
    ScrollingLayout* scrolling = workspace.scrollingLayout();
    if (!scrolling) return;
    scrolling->setScroll(from.scroll, from.scrollCentered);
    workspace.clampScrollToRange();
}

// A member between its unmapping and its next mapping holds its place but
// takes no focus: the first mapped window stands in.
void rememberFocus(Workspace& workspace, View* arrived) {
    if (arrived && arrived->placementRoot()->workspace == &workspace) {
        workspace.setFocusedView(arrived);
        return;
    }
    if (workspace.focused) return;
    const auto first = std::ranges::find_if(workspace.views, [](const View* view) { return view->mapped; });
    if (first != workspace.views.end()) workspace.setFocusedView(*first);
}

View* mappedOrNull(View* view) { return view && view->mapped ? view : nullptr; }

void swapActiveWorkspaceWindows(Server& server, Output* first, Output* second, std::string* error) {
    if (!first || first == second || !second) return setActionError(error, "invalid outputs for swap");
    if (!first->workspaceGroup || !second->workspaceGroup)
        return setActionError(error, "output has no workspace group");
    Workspace* a = first->workspaceGroup->active;
    Workspace* b = second->workspaceGroup->active;
    if (!a || !b) return setActionError(error, "output has no active workspace");
    if (a->views.empty() && b->views.empty()) return;

    View* focusedA = a->focused;
    View* focusedB = b->focused;
    View* seatWindow = seatFocusedWindow(server);
    // Both workspaces stay while their windows change places: a stand-in
    // whose windows left first would otherwise be tidied away before the
    // others arrive. An emptied one goes afterwards.
    std::shared_ptr<WorkspaceLaunchAnchor> keepA = a->launchAnchor;
    std::shared_ptr<WorkspaceLaunchAnchor> keepB = b->launchAnchor;
    const Contents fromA = takeContents(*a);
    const Contents fromB = takeContents(*b);
    sendAway(fromA, *b);
    sendAway(fromB, *a);
    rebuild(*b, fromA);
    rebuild(*a, fromB);
    takeScroll(*b, fromA);
    takeScroll(*a, fromB);
    rememberFocus(*b, focusedA);
    rememberFocus(*a, focusedB);

    const bool follows = config().input.cursor.followsFocus;
    View* target = nullptr;
    View* focusedHere = mappedOrNull(a->focused);
    if (seatWindow && follows)
        target = seatWindow->mapped ? seatWindow : focusedHere;
    else
        target = focusedHere ? focusedHere : mappedOrNull(seatWindow);
    if (target) {
        server.focusManager->focusView(target, FocusReason::Gesture);
        if (follows) followWarp(server, *target);
    }
    a->markArrange(true);
    b->markArrange(true);
    keepA.reset();
    keepB.reset();
    first->workspaceGroup->reconcileDynamic();
    second->workspaceGroup->reconcileDynamic();
}

// The other output is the one a lookup finds from the current one; its
// message is the handler's error when it finds none.
template <Output* (*Lookup)(Server&, int, std::string*), int Argument>
bool actionSwapWith(Server& server, const Keybind&, std::string* error) {
    std::string message;
    Output* other = Lookup(server, Argument, &message);
    if (!other) {
        setActionError(error, message);
        return true;
    }
    swapActiveWorkspaceWindows(server, currentOutput(server), other, error);
    return true;
}

template <int Direction>
constexpr ActionHandler actionWorkspaceSwapActiveOutput = actionSwapWith<adjacentOutput, Direction>;
template <int Step>
constexpr ActionHandler actionWorkspaceSwapActiveOutputCycle = actionSwapWith<cycledOutput, Step>;

constexpr ActionSlot kWorkspaceSwapActions[] = {
    {KeybindAction::WorkspaceSwapActiveOutputLeft, actionWorkspaceSwapActiveOutput<4>},
    {KeybindAction::WorkspaceSwapActiveOutputRight, actionWorkspaceSwapActiveOutput<8>},
    {KeybindAction::WorkspaceSwapActiveOutputUp, actionWorkspaceSwapActiveOutput<1>},
    {KeybindAction::WorkspaceSwapActiveOutputDown, actionWorkspaceSwapActiveOutput<2>},
    {KeybindAction::WorkspaceSwapActiveOutputNext, actionWorkspaceSwapActiveOutputCycle<1>},
    {KeybindAction::WorkspaceSwapActiveOutputPrevious, actionWorkspaceSwapActiveOutputCycle<-1>},
};

} // namespace

void registerWorkspaceSwapActions(ActionHandlerTable& table) { table.add(kWorkspaceSwapActions); }

} // namespace halvoren
