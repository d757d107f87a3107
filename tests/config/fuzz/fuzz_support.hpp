#pragma once
// What the fuzz targets share besides the test support's temporary
// directories (the temporary directory is a memory file system here).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace halvoren::fuzz {

// The logger's console becomes /dev/null: messages are still formatted.
void quietLog();

// Removes everything inside `directory`.
void clearDirectory(const std::filesystem::path& directory);

inline std::string_view text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

} // namespace halvoren::fuzz
