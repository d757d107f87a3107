#pragma once
// Where a window opens, decided from what is known of it and its resolved
// opening rules alone: the scratchpad it asks for, whether a rule wins over
// its launch, whether a client's drag carries it in, whether it tiles and
// which workspace takes it. The first configure forecasts by it and the
// mapping places by it.

#include <string>

#include "config/rule_resolution.hpp"

namespace halvoren {

// What the window tells of itself when it opens.
struct OpeningFacts {
    // Its launch placement still holds, with the scratchpad it was launched
    // from (empty when none).
    bool launched = false;
    std::string launchScratchpad;
    // It is still a member of a workspace (it maps again), or its launch
    // holds a workspace for it.
    bool onWorkspace = false;
    bool launchWorkspace = false;
    // A client's drag carries it in.
    bool dragged = false;
    // An X11 utility window that takes no input stays where its client put it.
    bool passive = false;
    // It looks like a window to tile (`View::looksTiled`).
    bool looksTiled = false;
};

// The workspace that takes the window before any scratchpad does: the one it
// is still a member of, the one its launch holds, or the one its rules name
// (else one with room, else the active one).
enum class OpeningWorkspace { Current, Launch, ByRule };

// Where the scratchpad it asks for comes from.
enum class OpeningScratchpad { None, Rule, Launch };

struct OpeningPlan {
    // The scratchpad asked for; empty when `scratchpadFrom` is None.
    OpeningScratchpad scratchpadFrom = OpeningScratchpad::None;
    std::string scratchpad;
    // A rule naming an output, a workspace or a scratchpad wins over the
    // launch; else a launch still holding decides.
    bool launchOverridden = false;
    bool followsLaunch = false;
    bool dragged = false;
    // The rules (or, without one, its looks) tile it; it tiles when nothing
    // floats it, and a drag floats it under the pointer.
    bool tiledByRule = false;
    bool tiled = false;
    OpeningWorkspace workspace = OpeningWorkspace::ByRule;
};

OpeningPlan planOpening(const OpeningFacts& facts, const ResolvedWindowRule& rule);

} // namespace halvoren
