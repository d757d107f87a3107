// The members of the checker's sample class that its documents place here.

#include "sample.hpp"

namespace sample {

void Sample::definedInSample() {}

void Sample::alsoInSample() { ready_.connect<&Sample::definedInSample>(this); }

} // namespace sample
