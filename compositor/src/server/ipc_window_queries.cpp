// The window, workspace and submap queries of the control channel; their
// answers are also the data of the windows, workspaces and submap events.

#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "config/config_enums.hpp"
#include "keybinds/action_catalogue.hpp"
#include "effects/view_effects.hpp"
#include "input/cursor.hpp"
#include "ipc/ipc_effect_slot.hpp"
#include "ipc/ipc_handlers.hpp"
#include "layout/layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

using json = nlohmann::json;

// Builds the JSON answers of four queries, each under an "ok" key, or under "err" when the focused
// window is asked for and there is none. The window list and the focused window share windowEntry,
// so a window has the same keys in both. Each of these two queries makes its own map of preview
// layouts and passes it down, so a workspace with an arrangement pending is arranged at most once
// per query, however many windows it holds. The workspace and submap answers are read straight
// from the server's state.
const char* contentTypeName(uint8_t type) {
    switch (type) {
    case 1: return "photo";
    case 2: return "video";
    case 3: return "game";
    default: return "none";
    }
}

// Copies of layouts arranged as they are about to be, per workspace with an
// arrangement pending; an empty entry means the live layout answers.
using PreviewLayouts = std::map<const Workspace*, std::unique_ptr<Layout>>;

// The layout whose boxes answer for the workspace: the live one, or while an
// arrangement is pending a copy arranged now, so that a query never runs the
// arrangement (and so never configures a client).
const Layout* answeringLayout(const Workspace& workspace, PreviewLayouts& previews) {
    if (!workspace.arrangePending) return workspace.layout.get();
    // Only the first window of a workspace inserts and pays for the preview. A null preview stays
    // in the map too, so later windows fall back to the live layout without trying again.
    auto [at, inserted] = previews.try_emplace(&workspace);
    if (inserted) at->second = workspace.previewArrangedLayout();
    // The map keeps ownership of the copy, so the returned pointer is good only while the query's
    // map lives.
    return at->second ? at->second.get() : workspace.layout.get();
}

// A floating window under the pointer's move grab, or any window a client's
// toplevel drag carries: it is where the pointer has it, not where it heads.
bool draggedNow(const Server& server, const View& view) {
    const Cursor* cursor = server.cursor.get();
    if (!cursor) return false;
    if (!view.tiled && cursor->isDraggingView(&view)) return true;
    return cursor->toplevelDragActive && cursor->grabbedView() == &view;
}

// Workspace, pin and visibility come from the placement root, while column, tab and geometry are
// looked up for the window itself. The root is used unchecked, so every window passed in must have
// one.
json windowEntry(Server& server, View& view, PreviewLayouts& previews) {
    const View* root = view.placementRoot();
    const ScratchpadManager* scratchpads = server.scratchpads.get();
    Workspace* workspace = root->workspace;
    json entry = json::object();
    entry["id"] = view.foreignId();
    // Absent values become empty strings here and for the output and parent, so a reader finds the
    // key in every entry.
    entry["workspace"] = workspace ? workspace->id : "";
    entry["scratchpad"] = scratchpads ? std::string(scratchpads->nameFor(&view)) : std::string();
    entry["active"] = view.foreignActivated();
    entry["app_id"] = view.appId() ? view.appId() : "";
    entry["title"] = view.title() ? view.title() : "";
    entry["xdg_tag"] = view.xdgTag.value_or("");
    entry["content_type"] = contentTypeName(view.contentType);
    entry["floating"] = !view.tiled;
    entry["title_bar"] = view.titleBarHeight() > 0;
    entry["fullscreen"] = view.scheduledFullscreen();
    entry["maximized"] = view.scheduledMaximized();
    entry["maximized_to_edges"] = view.maximizedToEdges;
    entry["pinned"] = root->pinned();
    // A window shows where its placement root lives: pinned, on every
    // workspace.
    entry["visible"] = view.shownIn(root->placeShown());
    // An output given by the scratchpads wins over the window's own current output.
    Output* output =
        scratchpads && scratchpads->outputFor(&view) ? scratchpads->outputFor(&view) : view.currentOutput();
    entry["output"] = output && output->wlrOutput ? output->wlrOutput->name : "";
    View* parent = view.shellParent();
    entry["parent"] = parent ? parent->foreignId() : "";

    // -1 stands for "none" in all three, and they go out as they are.
    int column = -1, row = -1, tabIndex = -1;
    // Negative when there is no workspace or its layout does not hold the window; the position
    // further down depends on this too.
    const int held = workspace ? workspace->layout->columnOf(&view) : -1;
    if (held >= 0) {
        const Column& lane = workspace->layout->columns()[static_cast<size_t>(held)];
        // The tab index counts from the group's first row: a window in row 3 of a group whose
        // first row is 2 gets 1.
        if (const TabGroup* group = tabGroupOf(lane, &view))
            tabIndex = workspace->layout->rowOf(&view) - static_cast<int>(group->firstRow);
        // Column and row are given for a scrolling layout only. In another layout they stay -1,
        // though the tab index may be set.
        if (workspace->scrollingLayout()) {
            column = held;
            row = workspace->layout->rowOf(&view);
        }
    }
    entry["column"] = column;
    entry["row"] = row;
    entry["tabbed"] = tabIndex >= 0;
    entry["tab_index"] = tabIndex;
    entry["tab_hidden"] = view.tabHidden;
    entry["minimizable"] = view.minimizable();
    entry["minimized"] = view.minimized;
    // Without an active region the key is still present, as null rather than an empty string.
    if (view.regionActive())
        entry["region"] = std::string(windowRegionName(view.region()));
    else
        entry["region"] = nullptr;
    entry["border_effect"] = effectSlotJson(view.effects->borderEffect, true);
    entry["window_effect"] = effectSlotJson(view.effects->windowEffect, false);
    // This is the focus its workspace remembers, so one window on each workspace can have it at
    // the same time.
    entry["focused"] = workspace && workspace->focused == &view;
    entry["urgent"] = view.urgent;
    entry["xwayland"] = view.xwaylandSurface != nullptr;
    entry["pid"] = view.pid();
    // A window the layout holds takes its tiled box, from the preview if an arrangement is
    // pending. A fullscreen one skips that box although it still has a column, and falls through
    // to the drag and target positions.
    if (held >= 0 && !view.scheduledFullscreen()) {
        const wlr_box box = workspace->presentedTiledBox(&view, answeringLayout(*workspace, previews));
        entry["x"] = box.x;
        entry["y"] = box.y;
    } else if (draggedNow(server, view)) {
        // Where it is drawn under the pointer.
        entry["x"] = view.layoutX();
        entry["y"] = view.layoutY();
    } else {
        entry["x"] = view.layoutTargetX();
        entry["y"] = view.layoutTargetY();
    }
    // The size is the committed one in every case, so while an arrangement is pending x and y can
    // already be the new ones with w and h still the old.
    const wlr_box content = view.committedContentBox();
    entry["w"] = content.width;
    entry["h"] = content.height;
    return entry;
}

} // namespace

json IpcCommands::windows(Server& server, std::span<const std::string>) {
    json list = json::array();
    PreviewLayouts previews;
    // Unmapped windows are left out; with none mapped the answer is an empty array, not an error.
    for (const auto& entry : server.views->entries())
        if (entry->mapped) list.push_back(windowEntry(server, *entry, previews));
    return json{{"ok", list}};
}

json IpcCommands::focusedWindow(Server& server, std::span<const std::string>) {
    // The leading :: is needed: inside this class the plain name would find this very method
    // instead of the free function.
    View* view = ::halvoren::focusedWindow(server);
    if (!view) return json{{"err", "no focused window"}};
    PreviewLayouts previews;
    return json{{"ok", windowEntry(server, *view, previews)}};
}

json IpcCommands::workspaces(Server& server, std::span<const std::string>) {
    json list = json::array();
    Output* preferred = server.outputFromWlr(server.preferredOutput());
    for (const auto& output : server.outputs) {
        WorkspaceGroup* group = output->workspaceGroup.get();
        if (!group) continue;
        for (size_t i = 0; i < group->workspaces.size(); ++i) {
            const Workspace* workspace = group->workspaceAt(i);
            if (!workspace) continue;
            json entry = json::object();
            entry["id"] = workspace->id;
            entry["name"] = workspace->name;
            entry["named"] = workspace->declared;
            // Counted from 0 inside and from 1 in the answer, so index 0 is sent as 1.
            entry["index"] = workspace->index + 1;
            entry["output"] = output->wlrOutput ? output->wlrOutput->name : "";
            entry["active"] = workspace->active;
            // Several outputs can each have an active workspace; only one on the preferred output
            // counts as focused.
            entry["focused"] = workspace->active && preferred == output.get();
            entry["occupied"] = workspace->occupied();
            entry["window_count"] = workspace->windowCount();
            const View* focused = workspace->focused;
            // A remembered focus that is not mapped is reported as no window, in line with the
            // window list, which would not contain it.
            entry["focused_window"] = focused && focused->mapped ? focused->foreignId() : "";
            bool urgent = false;
            // One urgent window is enough; a workspace without windows is not urgent.
            for (const View* view : workspace->views) urgent = urgent || view->urgent;
            entry["urgent"] = urgent;
            // The live layout's own mode is preferred, and the workspace's stored mode answers
            // when it has no layout.
            entry["layout"] = layoutModeName(workspace->layout ? workspace->layout->mode() : workspace->mode);
            entry["layout_override"] = workspace->modeOverridden;
            list.push_back(std::move(entry));
        }
    }
    return json{{"ok", list}};
}

json IpcCommands::submap(Server& server, std::span<const std::string>) {
    const auto& stack = server.submapStack();
    // No submap is a valid answer, so it is null under "ok". Otherwise the last one on the stack
    // is named.
    if (stack.empty()) return json{{"ok", nullptr}};
    return json{{"ok", stack.back()}};
}

} // namespace halvoren
