// The member of the checker's sample class that its documents place elsewhere.

#include "sample.hpp"

namespace sample {

void Sample::definedInOther() {}

} // namespace sample
