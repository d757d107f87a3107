#pragma once
// The interactive grabs the cursor holds one at a time: none, a window
// move, a floating resize, a tiled resize, a resize that waits for motion
// and a pointer drag that pans the scrolling strip.

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

extern "C" {
#include <wlr/util/box.h>
}

#include "view/floating_geometry.hpp"
#include "workspace/drop_target.hpp"

namespace halvoren {

class Output;
class ResizeGrab;
class View;
class Workspace;

// How a moved window lands.
enum class DragTarget : uint8_t { IntoLayout = 0, Floating = 1, Pinned = 2 };

struct PassthroughGrab {};

struct MoveGrab {
    View* view = nullptr;
    double grabOffset[2]{};
    DragTarget target = DragTarget::Floating;
    // The drag sets the window's real position.
    bool liveReposition = false;
    DragTarget unpinTarget = DragTarget::Floating;
    Workspace* sourceWorkspace = nullptr;
    int32_t sourceColumn = -1;
    std::optional<DropColumnWidth> columnWidth;
    DropTarget dropTarget;
    std::optional<WindowRegion> dropRegion;
    Output* regionPreviewOutput = nullptr;
    FloatingPoint origin;
    wlr_box originArea{};
    Output* zoneOutput = nullptr;
    uint32_t sharedEdges = 0;
    bool dwellElapsed = false;
    // Armed but not started: it starts after 10 px of motion.
    bool pending = false;
    double pressPoint[2]{};
    bool carryTabGroup = false;
    LiftedTabGroup liftedTabGroup;
};

struct FloatingResizeGrab {
    View* view = nullptr;
    // Pointer minus the moving corner.
    double grabOffset[2]{};
    wlr_box startBox{};
    uint32_t edges = 0;
};

struct ResizeGrabDeleter {
    void operator()(ResizeGrab* grab) const;
};

// The resize grabs of tiled windows know their workspace's layout by its
// generation (Workspace::layoutGeneration), which a layout put in its place
// never shares; the workspace itself ends them when it goes away.
struct TiledResizeGrab {
    View* view = nullptr;
    Workspace* workspace = nullptr;
    double pressPoint[2]{};
    uint32_t edges = 0;
    std::unique_ptr<ResizeGrab, ResizeGrabDeleter> resizeGrab;
    uint64_t layoutGeneration = 0;
};

struct PendingResizeGrab {
    View* view = nullptr;
    uint32_t button = 0;
    double pressPoint[2]{};
    uint32_t edges = 0;
    Workspace* workspace = nullptr;
    // The workspace's layout at the press; 0 for a floating window.
    uint64_t layoutGeneration = 0;
};

struct ScrollDragGrab {
    uint32_t button = 0;
    double lastPoint[2]{};
};

using CursorGrab =
    std::variant<PassthroughGrab, MoveGrab, FloatingResizeGrab, TiledResizeGrab, PendingResizeGrab, ScrollDragGrab>;

} // namespace halvoren
