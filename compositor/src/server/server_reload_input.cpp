// The input side of a reload: keymaps and repeat of every keyboard device,
// the seat's settings and the cursor's theme and size.

#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "server/server.hpp"

namespace halvoren {

void Server::applyInputConfig() {
    applyKeyboardConfig();
    if (seat) seat->applyConfig();
    if (cursor) cursor->applyConfig();
}

} // namespace halvoren
