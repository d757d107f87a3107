// wlroots maps a virtual keyboard's keymap file with the size its client
// gives and lets xkbcommon read all of it. A file shorter than that size (or
// one its client shrinks in the meantime) makes the read run past its end,
// and the compositor dies of SIGBUS. The library cannot be patched here, so
// the keymap request passes a filter first: wlroots gets a copy of the
// keymap in a memory file of the compositor's own, which is as long as the
// size says, and the client's descriptor is closed. A keymap that was short
// is then a malformed one, which wlroots refuses on its own.

#include "server/virtual_keyboard_guard.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern "C" {
#include <wlr/types/wlr_virtual_keyboard_v1.h>
}

#include "app/listener.hpp"
#include "app/logger.hpp"
#include "server/request_filter.hpp"
#include "virtual-keyboard-unstable-v1-protocol.h"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

class VirtualKeyboardGuard {
public:
    VirtualKeyboardGuard(wl_display* display, wlr_virtual_keyboard_manager_v1* manager)
        : keymapFilter_(display, "zwp_virtual_keyboard_v1", "keymap", filterKeymap, this) {
        managerDestroy_.connect<&VirtualKeyboardGuard::handleManagerDestroy>(&manager->events.destroy, this);
    }

private:
    static void filterKeymap(void*, wl_resource* keyboard, const void* handlers, wl_argument* args) {
        const uint32_t format = args[0].u;
        const int fd = args[1].h;
        // wlroots keeps the descriptor of an inert keyboard open.
        if (!wlr_virtual_keyboard_v1_from_resource(keyboard)) {
            close(fd);
            return;
        }
        unsigned size = 0;
        const int copy = copyVirtualKeymap(fd, args[2].u, &size);
        close(fd);
        if (copy < 0) {
            wl_client_post_no_memory(wl_resource_get_client(keyboard));
            return;
        }
        static_cast<const struct zwp_virtual_keyboard_v1_interface*>(handlers)->keymap(wl_resource_get_client(keyboard),
                                                                                       keyboard, format, copy, size);
    }

    void handleManagerDestroy() { delete this; }

    RequestFilter keymapFilter_;
    Listener managerDestroy_;
};

} // namespace

int copyVirtualKeymap(int fd, unsigned size, unsigned* copiedSize) {
    const unsigned length = std::min(size, kMaxVirtualKeymapSize);
    const int copy = memfd_create("brivel-virtual-keymap", MFD_CLOEXEC);
    if (copy < 0 || ftruncate(copy, length) != 0) {
        if (copy >= 0) close(copy);
        return -1;
    }
    // Only a regular file is read: anything else could block the compositor.
    struct stat status{};
    const bool readable = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    char buffer[16384];
    for (off_t offset = 0; readable && offset < static_cast<off_t>(length);) {
        const ssize_t got = pread(fd, buffer, std::min<size_t>(sizeof(buffer), length - offset), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || pwrite(copy, buffer, static_cast<size_t>(got), offset) != got) break;
        offset += got;
    }
    *copiedSize = length;
    return copy;
}

wlr_virtual_keyboard_manager_v1* createGuardedVirtualKeyboardManager(wl_display* display) {
    if (!RequestFilter::canRun()) {
        kLog.error("the virtual-keyboard manager is not offered: its keymaps cannot be checked");
        return nullptr;
    }
    wlr_virtual_keyboard_manager_v1* manager = wlr_virtual_keyboard_manager_v1_create(display);
    if (manager) new VirtualKeyboardGuard(display, manager);
    return manager;
}

} // namespace halvoren
