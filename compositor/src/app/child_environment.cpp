// The environment block of a child, built before fork: setting, unsetting and reading variables.

#include "app/child_environment.hpp"

#include <algorithm>

extern char** environ;

namespace halvoren {
namespace {

bool entryNames(const std::string& entry, std::string_view name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
}

} // namespace

ChildEnvironment ChildEnvironment::current() {
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
    return ChildEnvironment(std::move(entries));
}

ChildEnvironment::ChildEnvironment(std::vector<std::string> entries) : entries_(std::move(entries)) {}

void ChildEnvironment::set(std::string_view name, std::string_view value) {
    std::string entry;
    entry.reserve(name.size() + 1 + value.size());
    entry.append(name).append("=").append(value);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const std::string& e) { return entryNames(e, name); });
    if (it == entries_.end()) {
        entries_.push_back(std::move(entry));
        return;
    }
    *it = std::move(entry);
    // A duplicate later in the block would still be seen by some programs.
    entries_.erase(std::remove_if(it + 1, entries_.end(), [&](const std::string& e) { return entryNames(e, name); }),
                   entries_.end());
}

void ChildEnvironment::unset(std::string_view name) {
    std::erase_if(entries_, [&](const std::string& e) { return entryNames(e, name); });
}

void ChildEnvironment::assign(std::string_view name, const std::optional<std::string>& value) {
    if (value)
        set(name, *value);
    else
        unset(name);
}

std::optional<std::string> ChildEnvironment::get(std::string_view name) const {
    for (const auto& e : entries_)
        if (entryNames(e, name)) return e.substr(name.size() + 1);
    return std::nullopt;
}

char** ChildEnvironment::envp() {
    pointers_.clear();
    pointers_.reserve(entries_.size() + 1);
    for (auto& e : entries_) pointers_.push_back(e.data());
    pointers_.push_back(nullptr);
    return pointers_.data();
}

} // namespace halvoren
