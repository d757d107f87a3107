// Dynamic workspaces: an output keeps its minimum number of workspaces, the
// workspaces named for it, and one empty workspace at the end (and, with
// empty_above, one at the start) while windows come and go. Also the
// re-creation of an output's workspace set after a configuration change.

#include <algorithm>
#include <format>

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "config/workspace_resolution.hpp"
#include "input/cursor.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/displaced_workspace.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// Keeps an output's list of workspaces in step with the configuration and with the windows
// present. reconcileDynamic is the recurring pass: it settles names, removes empty workspaces that
// need not stay, then fills up to the minimum and adds the empty ones at the ends.
// reconcileInventory handles a configuration change and either hands over to that pass or sorts
// the existing workspaces into a fixed set and moves windows out of the rest. List positions and
// stored indexes can differ in the middle of a pass, so refreshWorkspaceMetadata follows the
// changes; appendDynamicWorkspace and reconcileDynamicNames leave that call to their caller.
constexpr Logger kLog{"workspace"};

std::string identityName(const Output& output) {
    const OutputIdentity identity = output.identity();
    return identity.name.empty() ? std::string("output") : std::string(identity.name);
}

bool dynamicAndEmpty(const Workspace& workspace) { return !workspace.declared && !workspace.occupied(); }

bool holdsMappedWindow(const Workspace& workspace) {
    return std::any_of(workspace.views.begin(), workspace.views.end(), [](const View* view) { return view->mapped; });
}

// A pending launch still means to open its window here.
bool boundToLaunch(const Workspace& workspace) {
    // The workspace holds one reference itself, so only a count above 1 shows that something else
    // still refers to the anchor.
    return workspace.launchAnchor &&
           (workspace.launchAnchor.use_count() > 1 || workspace.launchAnchor->pendingViews != 0);
}

// A launched window is on its way to being placed here.
bool launchPlacing(const Workspace& workspace) {
    // Stricter than boundToLaunch: this keeps a workspace in the list during pruning, while a mere
    // binding only gets it held back.
    return workspace.launchAnchor && workspace.launchAnchor->pendingViews != 0;
}

} // namespace

Workspace* WorkspaceGroup::appendDynamicWorkspace() {
    // Names count from 1 and indexes from 0, so a fourth workspace is named 4 with index 3. The
    // limit is not tested here; callers must do that first.
    const size_t count = workspaces.size();
    workspaces.push_back(createConfiguredWorkspace(std::to_string(count + 1), false, count,
                                                   resolveUnnamedWorkspaceLayout(config(), output.identity(), count)));
    return workspaces.back().get();
}

Workspace* WorkspaceGroup::insertDynamicWorkspace(size_t index) {
    // Null means a fixed set, no output or a full one, so callers need to check the result.
    if (!dynamic || !output.wlrOutput || workspaceTotal() >= kMaxWorkspacesPerOutput) return nullptr;
    const size_t position = std::min(index, workspaces.size());
    auto created = createConfiguredWorkspace(std::to_string(position + 1), false, position,
                                             resolveUnnamedWorkspaceLayout(config(), output.identity(), position));
    // The plain pointer is taken before ownership moves into the list.
    Workspace* result = created.get();
    workspaces.insert(workspaces.begin() + static_cast<long>(position), std::move(created));
    refreshWorkspaceMetadata();
    return result;
}

Workspace* WorkspaceGroup::createWorkspace() {
    if (!dynamic) return nullptr;
    // An existing empty dynamic workspace is reused before a new one is made, the last in the list
    // first. Declared and displaced ones are passed over even when they are empty.
    for (auto it = workspaces.rbegin(); it != workspaces.rend(); ++it) {
        Workspace& candidate = **it;
        if (candidate.displaced || candidate.declared || candidate.occupied()) continue;
        kLog.debug("using empty dynamic workspace for create request on {}", identityName(output));
        return &candidate;
    }
    return insertDynamicWorkspace(workspaces.size());
}

void WorkspaceGroup::reconcileDynamic() {
    // A running switch reconciles when it ends.
    if (slideState.origin) return;
    // A held-back workspace whose launch is over goes.
    std::erase_if(heldBack, [](const auto& held) { return !boundToLaunch(*held); });
    // This flag matters only for the early return below; the full dynamic pass refreshes in any
    // case.
    bool changed = pruneDisplacedWorkspaces();
    ResolvedWorkspaces resolved;
    if (dynamic) resolved = resolveWorkspacesForOutput(config(), output.identity());
    if (!dynamic || !resolved.dynamic) {
        if (changed) refreshWorkspaceMetadata();
        return;
    }
    // Compared with the count from the last pass, so the message appears when the number changes
    // and not on every reconciliation.
    if (resolved.dropped != omittedDeclarations) {
        if (resolved.dropped > 0)
            kLog.error("{} named workspace declarations matching {} exceed the output limit and were omitted",
                       resolved.dropped, identityName(output));
        else
            kLog.info("all named workspace declarations now fit on {}", identityName(output));
        omittedDeclarations = resolved.dropped;
    }
    // Names come before pruning, because the tests for empty workspaces depend on which ones are
    // declared.
    reconcileDynamicNames(resolved.workspaces);

    const bool emptyAbove = config().workspaces.empty_above;
    // At least 1, so that the list has a last element when back() is read further down.
    const uint64_t minimum = std::max<uint64_t>(1, resolveDynamicWorkspaceMinimum(config(), output.identity()));

    // The empty workspaces that stay: the sentinels and the active one.
    auto keptWorkspaces = [&] {
        std::vector<const Workspace*> kept;
        const Workspace* top = nullptr;
        if (emptyAbove && !workspaces.empty() && dynamicAndEmpty(*workspaces.front())) top = workspaces.front().get();
        if (top) kept.push_back(top);
        bool activeIsBottom = false;
        // An empty active workspace stays. If everything after it is empty too, it doubles as the
        // bottom one and the others may go: with 1 occupied, 2 active and 3 empty, only 2 is kept
        // and 3 is removed when the minimum allows. For the last workspace the range is empty and
        // the test is true.
        if (active && active != top && dynamicAndEmpty(*active)) {
            kept.push_back(active);
            activeIsBottom = std::all_of(workspaces.begin() + static_cast<long>(active->index) + 1, workspaces.end(),
                                         [](const auto& next) { return dynamicAndEmpty(*next); });
        }
        // One workspace cannot serve as both the top and the bottom one, hence the comparison with
        // top.
        if (!activeIsBottom && !workspaces.empty() && workspaces.back().get() != top &&
            dynamicAndEmpty(*workspaces.back()))
            kept.push_back(workspaces.back().get());
        return std::pair{kept, top};
    };
    // `active->index` must be its position while the set is examined.
    for (size_t i = 0; i < workspaces.size(); ++i) workspaces[i]->index = i;
    auto [kept, top] = keptWorkspaces();

    // A workspace goes with its last mapped window: a window that unmapped
    // but stays is placed afresh when it maps again. An empty workspace a
    // pending launch still names is held back instead.
    for (size_t i = workspaces.size(); i-- > 0 && workspaces.size() > minimum;) {
        // Going from the end keeps the indexes still to be visited valid after a removal. The loop
        // stops at the minimum, so the empty workspaces nearest the front are the ones that
        // survive.
        const Workspace& candidate = *workspaces[i];
        if (candidate.declared || candidate.displaced || holdsMappedWindow(candidate) || launchPlacing(candidate) ||
            std::find(kept.begin(), kept.end(), &candidate) != kept.end())
            continue;
        if (boundToLaunch(candidate))
            holdBackWorkspaceAt(i);
        else
            destroyWorkspaceAt(i);
        changed = true;
    }
    while (workspaces.size() < minimum && !heldBack.empty()) restoreLaunchWorkspace(*heldBack.back());
    while (workspaces.size() < minimum && workspaceTotal() < kMaxWorkspacesPerOutput) appendDynamicWorkspace();
    const Workspace& last = *workspaces.back();
    // A last workspace that is declared, occupied or already used as the top one cannot be the
    // empty one at the end, so another is appended. On a full output it is simply left out.
    if ((last.declared || last.occupied() || &last == top) && workspaceTotal() < kMaxWorkspacesPerOutput)
        appendDynamicWorkspace();
    if (emptyAbove && !top && workspaceTotal() < kMaxWorkspacesPerOutput) {
        workspaces.insert(
            workspaces.begin(),
            createConfiguredWorkspace("1", false, 0, resolveUnnamedWorkspaceLayout(config(), output.identity(), 0)));
    }
    if (!active && !workspaces.empty()) makeActive(*workspaces.front());
    refreshWorkspaceMetadata();
}

void WorkspaceGroup::reconcileDynamicNames(const std::vector<ResolvedWorkspace>& entries) {
    std::vector<std::string> wanted;
    // A name listed in transferredNames is not wanted here, so it is not created a second time.
    for (const ResolvedWorkspace& entry : entries)
        if (entry.declared &&
            std::find(transferredNames.begin(), transferredNames.end(), entry.name) == transferredNames.end())
            wanted.push_back(entry.name);
    std::vector<std::string> claimed;
    auto isClaimed = [&](const std::string& name) {
        return std::find(claimed.begin(), claimed.end(), name) != claimed.end();
    };
    for (size_t i = 0; i < workspaces.size(); ++i) {
        Workspace& workspace = *workspaces[i];
        if (workspace.displaced || !workspace.declared) continue;
        const bool isWanted = std::find(wanted.begin(), wanted.end(), workspace.name) != wanted.end();
        // A transferred workspace keeps its name even if the configuration no longer lists it. Of
        // several with the same wanted name, only the first keeps it.
        if (workspace.transferred || (isWanted && !isClaimed(workspace.name))) {
            claimed.push_back(workspace.name);
            continue;
        }
        // A name no longer wanted is replaced by the position, such as 3 at index 2, and the
        // declaration is dropped. The windows stay, and the later pruning may then remove the
        // workspace once it has no mapped window.
        workspace.rename(std::to_string(i + 1), i, false);
    }
    const bool emptyAbove = config().workspaces.empty_above;
    // Each missing name is inserted at the same front position, so walking backwards leaves them
    // in configured order: inserting c, b, a yields a, b, c.
    for (auto it = wanted.rbegin(); it != wanted.rend(); ++it) {
        const std::string& name = *it;
        if (isClaimed(name)) continue;
        if (workspaceTotal() < kMaxWorkspacesPerOutput) {
            // Position 1 leaves an empty top workspace in its place ahead of the names.
            const size_t position = emptyAbove && !workspaces.empty() && dynamicAndEmpty(*workspaces.front()) ? 1 : 0;
            workspaces.insert(
                workspaces.begin() + static_cast<long>(position),
                createConfiguredWorkspace(name, true, position,
                                          resolveWorkspaceLayout(config(), output.identity(), name, position)));
            claimed.push_back(name);
            continue;
        }
        // A full output hands an empty dynamic workspace over to the name.
        for (size_t i = 0; i < workspaces.size(); ++i) {
            Workspace& workspace = *workspaces[i];
            const bool topSentinel = emptyAbove && i == 0 && dynamicAndEmpty(workspace);
            const bool bottomSentinel = i + 1 == workspaces.size() && dynamicAndEmpty(workspace);
            // The empty ones at the ends and one a launch still refers to are not given away. If
            // nothing qualifies, the name stays without a workspace until a later pass.
            if (topSentinel || bottomSentinel || workspace.displaced || workspace.declared || workspace.occupied() ||
                boundToLaunch(workspace))
                continue;
            workspace.rename(name, i, true);
            // This workspace was set up for an unnamed position, so the layout configured for the
            // name has to be applied after the rename.
            workspace.applyLayoutConfig(resolveWorkspaceLayout(config(), output.identity(), name, i));
            claimed.push_back(name);
            break;
        }
    }
}

void WorkspaceGroup::reconcileInventory() {
    // Must come first, because reconcileDynamic returns at once while a switch is running.
    slideFinish();
    while (!heldBack.empty()) restoreLaunchWorkspace(*heldBack.back());
    transferredNames.clear();
    for (const auto& workspace : workspaces) workspace->transferred = false;
    ResolvedWorkspaces resolved = resolveWorkspacesForOutput(config(), output.identity());
    dynamic = resolved.dynamic;
    if (dynamic) {
        reconcileDynamic();
        kLog.info("reconciled {} to {} workspaces (0 windows relocated)", identityName(output), workspaces.size());
        return;
    }
    omittedDeclarations = 0;
    const size_t n = resolved.workspaces.size();
    std::vector<std::unique_ptr<Workspace>> old;
    std::vector<std::unique_ptr<Workspace>> displacedOnes;
    // Displaced workspaces are set apart so that they cannot be matched to a configured slot by
    // name or position.
    for (auto& workspace : workspaces) (workspace->displaced ? displacedOnes : old).push_back(std::move(workspace));
    workspaces.clear();

    // Slots are filled by declared name first and by old position second, so a position match
    // cannot take a workspace another entry wants by name. From declared a, b to b, x: b moves to
    // slot 0, x is created, and a remains in old with its windows to be moved.
    std::vector<std::unique_ptr<Workspace>> slots(n);
    for (size_t i = 0; i < n; ++i) {
        const ResolvedWorkspace& entry = resolved.workspaces[i];
        if (!entry.declared) continue;
        for (auto& candidate : old)
            if (candidate && candidate->declared && candidate->name == entry.name) {
                slots[i] = std::move(candidate);
                break;
            }
    }
    for (size_t i = 0; i < n; ++i) {
        const ResolvedWorkspace& entry = resolved.workspaces[i];
        // The null check matters because the name pass leaves empty pointers behind in old.
        if (!slots[i] && i < old.size() && old[i]) slots[i] = std::move(old[i]);
        if (slots[i])
            slots[i]->rename(entry.name, i, entry.declared);
        else
            slots[i] = createConfiguredWorkspace(entry.name, entry.declared, i, entry.layout);
    }
    size_t homeless = 0;
    for (auto& workspace : displacedOnes) {
        // A displaced workspace is worth keeping if it has a view, mapped or not, or if a launch
        // still refers to it. Kept ones follow the configured slots as long as there is room; the
        // rest join the leaving ones.
        const bool keep = !workspace->views.empty() || boundToLaunch(*workspace);
        if (keep && slots.size() < kMaxWorkspacesPerOutput) {
            const size_t position = slots.size();
            const DisplacedWorkspace& record = *workspace->displaced;
            workspace->rename(record.declared ? record.name : std::to_string(position + 1), position, record.declared);
            slots.push_back(std::move(workspace));
        } else {
            if (keep) ++homeless;
            old.push_back(std::move(workspace));
        }
    }
    if (homeless > 0)
        kLog.warn("{} temporary workspaces no longer fit on {}; their windows retain their disconnected homes",
                  homeless, identityName(output));
    workspaces = std::move(slots);

    size_t relocated = 0;
    Workspace* candidateActive = nullptr;
    const bool activeSurvived =
        std::any_of(workspaces.begin(), workspaces.end(), [&](const auto& kept) { return kept.get() == active; });
    // The windows of a removed workspace go to one of the output's own
    // workspaces, never to a stand-in kept after them: there they would take
    // the other output's home and leave with it.
    for (auto& leaving : old) {
        if (!leaving || n == 0) continue;
        // The old index picks the nearest new workspace, clamped to the configured ones: index 7
        // with n of 4 goes to 3. The n == 0 check above keeps n - 1 from wrapping around.
        Workspace* target = workspaces[std::min(leaving->index, n - 1)].get();
        if (leaving.get() == active) {
            leaving->setActive(false);
            candidateActive = target;
        }
        // Iterates over a copy, since moving a view to another workspace can change the list it
        // came from.
        const std::vector<View*> moving = leaving->views;
        for (View* view : moving) {
            view->setWorkspace(target, true);
            ++relocated;
        }
    }
    const bool previousSurvived =
        std::any_of(workspaces.begin(), workspaces.end(), [&](const auto& kept) { return kept.get() == previous; });
    // Must be cleared before old is emptied below, or it would point to a destroyed workspace.
    if (!previousSurvived) previous = nullptr;
    if (!activeSurvived) {
        // The old active workspace is about to be destroyed, so the pointer is reset before
        // makeActive runs on the replacement.
        active = nullptr;
        if (candidateActive) makeActive(*candidateActive);
    }
    if (previous == active) previous = nullptr;
    // The leftover workspaces are destroyed only here, after their windows have moved and active
    // and previous no longer refer to them.
    old.clear();
    refreshWorkspaceMetadata();
    for (const auto& workspace : workspaces) workspace->applyVisibility();
    // Windows carried to another workspace let the pointer go, as any other
    // change of workspace does.
    if (relocated > 0 || !activeSurvived) {
        if (server.cursor) server.cursor->clearConstraint();
        server.focusManager->refocus();
    }
    kLog.info("reconciled {} to {} workspaces ({} windows relocated)", identityName(output), workspaces.size(),
              relocated);
}

} // namespace halvoren
