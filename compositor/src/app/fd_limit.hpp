#pragma once
// The open-file limit: raised to the hard limit for the compositor, given
// back to every child before it executes its program.

#include <cstdint>
#include <string>

namespace halvoren {

void raiseFileDescriptorLimit();
// Async-signal-safe: called between fork and exec.
void restoreFileDescriptorLimit();
std::string rlimitValue(uint64_t value);

} // namespace halvoren
