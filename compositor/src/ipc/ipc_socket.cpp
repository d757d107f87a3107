// The control socket's path and address.

#include "ipc/ipc_socket.hpp"

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>

namespace halvoren {

static_assert(sizeof(sockaddr_un::sun_path) == kIpcMaxSocketPath + 1);

std::string ipcSocketPath(std::string_view runtimeDir, std::string_view waylandName) {
    std::string path(runtimeDir);
    path += "/brivelwc-";
    path += waylandName;
    path += ".sock";
    return path;
}

bool ipcSocketAddress(std::string_view path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() > kIpcMaxSocketPath) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

} // namespace halvoren
