#pragma once
// What the session lock and input capture are told when outputs change. The
// lock keeps a blank over every output and a lock surface per output; input
// capture keeps barrier zones along the layout's edges.

namespace halvoren {

class Output;
class Server;

namespace outputHooks {

// The set of outputs or their arrangement changed: the lock blank is resized
// and the lock tree raised while locked, the lock learns of new outputs.
void outputsChanged(Server& server);
// One output's enable, power or mode changed.
void outputStateChanged(Server& server, Output& output);
// The layout or the lit outputs that the capture zones follow changed; not
// acted on while an output configuration is being applied.
void captureZonesChanged(Server& server);

} // namespace outputHooks
} // namespace halvoren
