#pragma once
// The compositor's life in a process, from its first log line to the
// server's teardown: one sequence, run by the brivelwc program and by any
// program that runs the same compositor with something of its own beside it.

#include "app/command_line.hpp"

namespace halvoren {

class Server;

// What a program adds to the compositor it runs.
class CompositorGuest {
public:
    virtual ~CompositorGuest() = default;
    // Once the server has started, before its loop runs; false ends the run
    // with status 1 (the guest says why).
    virtual bool attach(Server& server) = 0;
    // Once the loop has ended, or the run ends early or throws, before the
    // server goes; only after `attach`.
    virtual void detach() {}
};

// The log file, the wlroots log and the open-file limit: the first steps of
// a compositor process, taken before its options are read.
void prepareCompositorProcess();

// Loads the configuration, makes and starts the server with the child
// reaper installed, lets the guest attach, runs the loop and takes it all
// down again. Returns the process's exit status; an exception is logged
// once the server has gone, and gives 1.
int runCompositor(const CompositorOptions& options, CompositorGuest& guest);

} // namespace halvoren
