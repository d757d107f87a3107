// Nothing is told yet: the session lock and input capture fill these in when
// they arrive.

#include "server/output_hooks.hpp"

namespace halvoren::outputHooks {

void outputsChanged(Server&) {}
void outputStateChanged(Server&, Output&) {}
void captureZonesChanged(Server&) {}

} // namespace halvoren::outputHooks
