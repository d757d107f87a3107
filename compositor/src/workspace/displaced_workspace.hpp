#pragma once
// What is remembered of a workspace whose output went away, and where each
// of its windows belongs, so that they can go home when the output returns.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "layout/layout_config.hpp"
#include "layout/layout_types.hpp"

namespace halvoren {

// Made once when the output goes, shared by the stand-in workspace and by
// the homes of the windows that lived on it.
struct DisplacedWorkspace {
    std::string originName; // connector name of the output it lived on
    std::string originMake;
    std::string originModel;
    std::string originSerial;
    std::string name;
    uint64_t index = 0;
    bool declared = false;
    uint64_t configGeneration = 0;
    std::optional<LayoutMode> modeOverride;
    // Present for a workspace the user had moved to that output.
    std::optional<ResolvedLayoutConfig> savedLayout;

    bool sameKey(const DisplacedWorkspace& other) const {
        return originName == other.originName && name == other.name && index == other.index &&
               declared == other.declared;
    }
};

// Where one window belongs while its output is away: the workspace of a
// record, with the mode override and configuration generation the record
// keeps, which the output handling may bring up to date (it also fills the
// place in the layout and on the output). A home is shared and never
// changed; View::rewriteDisplacedHome puts a changed copy in its place.
struct DisplacedHome {
    explicit DisplacedHome(std::shared_ptr<const DisplacedWorkspace> record)
        : outputName(record->originName), workspaceName(record->name), workspaceIndex(record->index),
          workspaceDeclared(record->declared), modeOverride(record->modeOverride),
          configGeneration(record->configGeneration), workspace(std::move(record)) {}

    std::string outputName;
    std::string workspaceName;
    uint64_t workspaceIndex = 0;
    bool workspaceDeclared = false;
    std::shared_ptr<const LayoutSnapshot> snapshot;
    uint32_t memberOrdinal = 0;
    // The window had yet to join its named column; whether it opened that
    // column there; a column width its rules gave while it was away.
    bool namedColumnPending = false;
    bool columnFounder = false;
    std::optional<int32_t> pendingColumnPixels;
    std::optional<double> pendingColumnFraction;
    std::optional<LayoutMode> modeOverride;
    // A floating window's position as fractions of its output's box.
    std::optional<std::pair<double, double>> relativePosition;
    uint64_t configGeneration = 0;
    // Recorded on a window that stayed where it was, because its workspace
    // took in windows of an output that went away: it lets the workspace get
    // its own arrangement back once they have left.
    bool hostRecord = false;
    std::shared_ptr<const DisplacedWorkspace> workspace;

    // The home is the workspace the record describes.
    bool matches(const DisplacedWorkspace& record) const {
        return outputName == record.originName && workspaceName == record.name && workspaceIndex == record.index &&
               workspaceDeclared == record.declared;
    }
    bool sameWorkspace(const DisplacedHome& other) const {
        return outputName == other.outputName && workspaceName == other.workspaceName &&
               workspaceIndex == other.workspaceIndex && workspaceDeclared == other.workspaceDeclared;
    }
};

} // namespace halvoren

namespace halvoren {

// The settings a stand-in or restored workspace takes: the saved ones of a
// transferred workspace while the layout settings have not changed since,
// else those the rules give its first output, with the mode override it had
// while the configuration is the same.
ResolvedLayoutConfig displacedWorkspaceLayout(const DisplacedWorkspace& record);

} // namespace halvoren
