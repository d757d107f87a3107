#pragma once
// A watch on the notices windows give of the changes of their state, for
// the tests: each notice View::announce tells (at once, or when the batch
// of its operation ends) is handed to the watch before the control socket
// and the overview hear of it.

#include <functional>

#include "view/view.hpp"

namespace halvoren {

using StateNoticeWatch = std::function<void(const View&, View::StateChange)>;

// Replaces the watch; an empty one ends it.
void setStateNoticeWatchForTesting(StateNoticeWatch watch);

} // namespace halvoren
