#pragma once
// The command-line forms of the client: what follows "subscribe" or the
// name of a table command, read into the client's requests.

#include "ipc/ipc_commands.hpp"

namespace halvoren {

// argv[1] is "subscribe".
int runSubscribeCommandLine(int argc, char** argv);

// argv[1] is "msg" and the action listing was not asked for.
int runMsgCommandLine(int argc, char** argv);

// argv[1] is the name of the row.
int runTableCommandLine(const IpcCommandSpec& row, int argc, char** argv);

} // namespace halvoren
