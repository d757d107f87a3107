#pragma once
// Reading one configuration file, with the files it includes, into a Config.

#include <filesystem>

#include "config/registry.hpp"

namespace halvoren {

struct Config;

// 0: `target` now holds the configuration read from the file. 2: the file
// was rejected (an error diagnostic) and `target` is unchanged. Diagnostics,
// the files read and the missing-include flag go into the store, whose
// attempt the caller has begun; `root` exists and is a regular file.
int parseConfig(Config& target, const std::filesystem::path& root);

namespace detail {
// Reads with `fields` in place of the root field list (null: the real one).
void setRootFieldsForTesting(const registry::Fields<Config>* fields);
} // namespace detail

} // namespace halvoren
