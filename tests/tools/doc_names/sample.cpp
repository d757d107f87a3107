// The member of the checker's sample class that its documents place here.

#include "sample.hpp"

namespace sample {

void Sample::definedInSample() {}

} // namespace sample
