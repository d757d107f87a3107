// The window-rule pattern matcher: a pattern, a NUL byte, then the subject
// (a title or an application id of any length). Compiling may fail; a
// compiled pattern searches and matches the subject within its limits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/rule_regex.hpp"
#include "fuzz_support.hpp"

using namespace halvoren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    const std::string_view input = fuzz::text(data, size);
    const size_t split = input.find('\0');
    const std::string_view pattern = input.substr(0, split);
    std::string_view subject = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    auto compiled = RuleRegex::compile(pattern);
    if (!compiled) return 0;
    (void)compiled->matchesWhole(subject);
    (void)compiled->search(subject);
    // Long texts, as a misbehaving client sends them: the subject repeated.
    if (!subject.empty() && subject.size() < 256) {
        std::string longer;
        while (longer.size() < 20000) longer += subject;
        (void)compiled->search(longer);
        (void)compiled->matchesWhole(longer);
    }
    return 0;
}
