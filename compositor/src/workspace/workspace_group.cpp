#include "workspace/workspace_group.hpp"

#include <format>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_ext_workspace_v1.h>
#include <wlr/types/wlr_output.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "config/workspace_resolution.hpp"
#include "input/cursor.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"workspace"};
// Workspace handles offer activate and deactivate; remove and assign are not offered.
constexpr uint32_t kWorkspaceCapabilities = 3;
constexpr uint32_t kGroupCapabilities = 1;

std::string outputIdentityName(const Output& output) {
    return output.wlrOutput && output.wlrOutput->name && *output.wlrOutput->name ? output.wlrOutput->name : "output";
}

} // namespace

WorkspaceGroup::WorkspaceGroup(Server& server, Output& output) : server(server), output(output) {
    server.registerAnimatable(this);
    if (server.workspaceManager) {
        handle = wlr_ext_workspace_group_handle_v1_create(server.workspaceManager, kGroupCapabilities);
        if (handle) {
            handle->data = this;
            if (output.wlrOutput) wlr_ext_workspace_group_handle_v1_output_enter(handle, output.wlrOutput);
        }
    }
    // The output rules and [[workspace]] rules give the workspaces the output
    // starts with; a dynamic output without named ones starts with its first.
    ResolvedWorkspaces initial = resolveWorkspacesForOutput(config(), output.identity());
    dynamic = initial.dynamic;
    for (auto& workspace : initial.workspaces)
        appendWorkspace(std::move(workspace.name), workspace.declared, std::move(workspace.layout));
    if (workspaces.empty()) appendWorkspace("1", false, layoutForSlot("1", false, 0));
    activate(workspaces.front().get(), true);
    kLog.info("workspace group for {} with {} workspaces", outputIdentityName(output), workspaces.size());
}

WorkspaceGroup::~WorkspaceGroup() {
    server.unregisterAnimatable(this);
    active = previous = nullptr;
    if (handle && output.wlrOutput) wlr_ext_workspace_group_handle_v1_output_leave(handle, output.wlrOutput);
    while (!workspaces.empty()) workspaces.pop_back();
    if (handle) {
        if (handle->data == this) handle->data = nullptr;
        wlr_ext_workspace_group_handle_v1_destroy(handle);
    }
    handle = nullptr;
    server.scheduleIpcWorkspacesEvent();
}

bool WorkspaceGroup::tickAnimations(double nowMs) {
    bool moved = false;
    for (size_t i = 0; i < workspaces.size(); ++i) moved = workspaces[i]->tickLayoutMotion(nowMs) || moved;
    return moved;
}

bool WorkspaceGroup::hasActiveAnimations() const {
    for (const auto& workspace : workspaces)
        if (workspace->layoutMotionActive()) return true;
    return false;
}

Workspace* WorkspaceGroup::workspaceAt(size_t index) const {
    return index < workspaces.size() ? workspaces[index].get() : nullptr;
}

Workspace* WorkspaceGroup::workspaceAtClamped(size_t index) const {
    if (Workspace* found = workspaceAt(index)) return found;
    return dynamic && !workspaces.empty() ? workspaces.back().get() : nullptr;
}

Workspace* WorkspaceGroup::workspaceNamed(std::string_view name) const {
    for (const auto& workspace : workspaces)
        if (workspace->declared && workspace->name == name) return workspace.get();
    return nullptr;
}

Workspace* WorkspaceGroup::workspaceFromHandle(wlr_ext_workspace_handle_v1* wanted) const {
    for (const auto& workspace : workspaces)
        if (workspace->handle == wanted) return workspace.get();
    return nullptr;
}

ResolvedLayoutConfig WorkspaceGroup::layoutForSlot(std::string_view name, bool declared, size_t index) const {
    if (declared) return resolveWorkspaceLayout(config(), output.identity(), name, index);
    return resolveUnnamedWorkspaceLayout(config(), output.identity(), index);
}

std::string WorkspaceGroup::nextWorkspaceId() {
    const std::string prefix = outputIdentityName(output);
    for (;;) {
        std::string id = formatText("{}:{}", prefix, idCounter++);
        bool taken = false;
        for (const auto& other : server.outputs) {
            if (!other->workspaceGroup) continue;
            for (const auto& workspace : other->workspaceGroup->workspaces) taken = taken || workspace->id == id;
        }
        if (!taken) return id;
    }
}

Workspace* WorkspaceGroup::appendWorkspace(std::string name, bool declared, ResolvedLayoutConfig settings) {
    if (workspaces.size() >= kMaxWorkspacesPerOutput) return nullptr;
    wlr_ext_workspace_handle_v1* workspaceHandle = nullptr;
    std::string id = nextWorkspaceId();
    if (server.workspaceManager)
        workspaceHandle = wlr_ext_workspace_handle_v1_create(server.workspaceManager, id.c_str(), kWorkspaceCapabilities);
    workspaces.push_back(std::make_unique<Workspace>(*this, workspaceHandle, std::move(id), std::move(name),
                                                     workspaces.size(), declared, std::move(settings)));
    server.scheduleIpcWorkspacesEvent();
    return workspaces.back().get();
}

void WorkspaceGroup::activate(Workspace* workspace, bool) {
    if (!workspace || &workspace->group != this || workspace == active) return;
    // Switches happen at once; the slide between workspaces is not drawn yet.
    if (active) {
        previous = active;
        active->setActive(false);
    }
    active = workspace;
    workspace->setActive(true);
    kLog.debug("activate workspace {} on {}", workspace->name, outputIdentityName(output));
}

void WorkspaceGroup::select(Workspace* workspace) {
    if (!workspace || &workspace->group != this) return;
    Workspace* target = workspace;
    if (workspace == active && config().workspaces.back_and_forth && previous && previous != active) target = previous;
    activate(target, true);
    server.focusManager->refocus(&output);
}

void WorkspaceGroup::deactivate(Workspace* workspace) {
    if (!workspace || workspace != active) return;
    Workspace* replacement = workspaceAt(0);
    if (replacement == workspace) replacement = workspaceAt(1);
    if (replacement) {
        activate(replacement, false);
    } else {
        workspace->setActive(false);
        active = nullptr;
    }
    server.focusManager->refocus(&output);
}

void WorkspaceGroup::flushArrange() {
    for (size_t i = 0; i < workspaces.size(); ++i) workspaces[i]->flushArrange();
}

void WorkspaceGroup::refreshLayouts() {
    for (const auto& workspace : workspaces) {
        workspace->modeOverridden = false;
        ResolvedLayoutConfig settings = layoutForSlot(workspace->name, workspace->declared, workspace->index);
        if (!(settings == workspace->config)) workspace->applyLayoutConfig(std::move(settings));
    }
}

} // namespace halvoren
