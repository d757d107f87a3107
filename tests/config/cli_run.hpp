#pragma once
// Runs the program under test as a command of its own, with a home and
// configuration directories of the test's making.

#include <string>
#include <vector>

#include "process.hpp"

namespace halvoren::test {

inline ProcessResult runBrivelwc(std::vector<std::string> args, const TempDir& home) {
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
