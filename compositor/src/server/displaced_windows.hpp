#pragma once
// What the carrying away of an output's windows (displaced_windows.cpp) and
// their return (displaced_restore.cpp) share.

#include "layout/layout_types.hpp"

namespace halvoren {

class Output;
class Workspace;
class WorkspaceGroup;

// The output may take windows: it is meant to be on, it is lit and it has
// its workspaces.
bool displacedOutputUsable(const Output& output);

// The arrangement of a workspace's layout as homes remember it; the strip of
// a scrolling workspace is measured in its own viewport.
LayoutCapture captureDisplacedLayout(const Workspace& workspace);

// The group's active workspace unless it stands in for another output's,
// else its first workspace that does not; null when every one does.
Workspace* firstOrdinaryWorkspace(WorkspaceGroup& group);

} // namespace halvoren
