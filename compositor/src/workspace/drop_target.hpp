#pragma once
// Where a dragged tiled window lands when it is dropped at the pointer, the
// insertion itself, and the tab group that travels with a dragged tab.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

extern "C" {
#include <wlr/util/box.h>
}

namespace halvoren {

class Server;
class View;
class Workspace;

struct DropTarget {
    Workspace* workspace = nullptr;
    // Column, stack or leaf; -1 without a target.
    int32_t index = -1;
    // Row inside the column or stack; -1 for a new one at the index.
    int32_t slot = -1;
    View* tabAnchor = nullptr;
    // Dwindle: the window whose leaf is split, and on which side.
    View* splitTarget = nullptr;
    uint32_t edges = 0;
    wlr_box hint{};
};

struct DropTargetOptions {
    bool clipHint = false;
    // Near the edges of a scrollable strip: a new first or last column.
    bool edgeZones = false;
    // The first and last columns reach the strip's ends.
    bool openStripEnds = false;
};

struct DropColumnWidth {
    double fraction = 0.5;
    bool fullWidth = false;
};

struct TabGroupHome {
    int32_t column = -1;
    int32_t row = -1;
    double weight = 1.0;
    std::optional<DropColumnWidth> columnWidth;
};

struct LiftedTabGroup {
    std::vector<View*> members;
    std::optional<bool> tabBar;
    TabGroupHome home;
};

DropTarget computeDropTarget(Workspace& workspace, double x, double y, const View* dragged,
                             const DropTargetOptions& options);
void applyDrop(Server& server, View& view, Workspace& workspace, const DropTarget& target,
               const std::optional<DropColumnWidth>& width, bool arrangeNow);
std::optional<DropColumnWidth> captureDropColumnWidth(const Workspace& workspace, const View& view);

LiftedTabGroup liftTabGroup(Workspace& workspace, View& dragged);
void landTabGroup(View& dragged, const LiftedTabGroup& lifted, bool keepInPlace);
void rebuildTabGroup(View& anchor, Workspace& workspace, std::span<View* const> members, std::optional<bool> tabBar);
void returnTabGroup(View& anchor, std::span<View* const> members, std::optional<bool> tabBar, const TabGroupHome& home);

} // namespace halvoren
