#pragma once
// Where the control socket lives and the limits both ends agree on.

#include <cstddef>
#include <string>
#include <string_view>

struct sockaddr_un;

namespace halvoren {

// The longest socket path that fits a Unix socket address with its NUL.
inline constexpr size_t kIpcMaxSocketPath = 107;
inline constexpr size_t kIpcReadPiece = 4096;
inline constexpr size_t kIpcRequestLimit = 65536;
inline constexpr size_t kIpcAudioLineLimit = 4096;
inline constexpr size_t kIpcQueueLimit = 0x40000;
inline constexpr int kIpcConnectionTimeoutMs = 1000;
inline constexpr int kIpcAudioTimeoutMs = 250;

// runtimeDir + "/brivelwc-" + waylandName + ".sock"
std::string ipcSocketPath(std::string_view runtimeDir, std::string_view waylandName);

// Fills a zeroed address with the path; false when the path is too long.
bool ipcSocketAddress(std::string_view path, sockaddr_un& address);

} // namespace halvoren
