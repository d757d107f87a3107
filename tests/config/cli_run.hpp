#pragma once
// Runs the program's client commands with a home of their own, so that no
// configuration of the machine is found.

#include <string>
#include <vector>

#include "process.hpp"

namespace halvoren::test {

inline ProcessResult runClient(std::vector<std::string> args, const TempDir& home) {
    args.insert(args.begin(), BRIVELWC_BIN);
    ProcessOptions options;
    options.env["HOME"] = home.path();
    options.env["XDG_CONFIG_HOME"] = home.path() + "/config";
    options.env["XDG_CONFIG_DIRS"] = home.path() + "/system";
    options.env["XDG_CACHE_HOME"] = home.path() + "/cache";
    options.env["BRIVEL_PRODUCT"] = std::nullopt;
    return runProcess(args, options);
}

} // namespace halvoren::test
