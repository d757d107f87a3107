#pragma once
// Runs a program to completion and collects what it wrote.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "test_programs.hpp"

namespace halvoren::test {

struct ProcessResult {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

struct ProcessOptions {
    // Variables to set (a value) or to remove (nullopt) on top of our own environment.
    std::map<std::string, std::optional<std::string>> env;
    std::string input;
    int timeoutMs = 20000;
};

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// A fresh directory below the system temporary directory, removed on destruction.
class TempDir {
public:
    explicit TempDir(const std::string& stem = "brivel-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& content) const;

private:
    std::string path_;
};

std::string readFile(const std::string& path);

// For a child about to run a benchmark's compositor or client: the runtime
// directory and home, the headless backend with software rendering, and
// WAYLAND_DISPLAY set to "wayland-0" for a client or removed for a compositor.
void setHeadlessBenchEnvironment(const std::string& runtimeDir, const std::string& home, bool client);

} // namespace halvoren::test
