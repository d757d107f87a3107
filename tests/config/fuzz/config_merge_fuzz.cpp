// Merges a main configuration file with the files it includes. The input is
// a set of files separated by NUL bytes: the main file, then "a.toml",
// "b.toml" and "sub/c.toml"; a file whose part is empty or absent does not
// exist, so includes may be missing, cyclic or repeated.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config_merge.hpp"
#include "fuzz_support.hpp"
#include "process.hpp"

using namespace halvoren;

namespace {
constexpr std::array<std::string_view, 4> kFileNames{"main.toml", "a.toml", "b.toml", "sub/c.toml"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const test::TempDir dir("brivel-fuzz");
    static const bool once = [] {
        fuzz::quietLog();
        // "~/" and "$HOME" in include paths stay inside the scratch directory.
        setenv("HOME", dir.path().c_str(), 1);
        return true;
    }();
    (void)once;
    fuzz::clearDirectory(dir.path());
    std::string_view rest = fuzz::text(data, size);
    for (size_t i = 0; i < kFileNames.size(); ++i) {
        const size_t end = rest.find('\0');
        const std::string_view part = rest.substr(0, end);
        if (i == 0 || !part.empty()) dir.write(std::string(kFileNames[i]), std::string(part));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    const configmerge::MergeResult result = configmerge::mergeWithIncludes(dir.file(std::string(kFileNames[0])));
    // A failed merge says why.
    if (result.failed && result.diagnostics.empty()) std::abort();
    return 0;
}
