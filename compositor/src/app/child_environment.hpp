#pragma once
// The environment block handed to a child's exec. It is built in the parent
// before fork, so that the child only swaps a pointer and executes: no
// allocation and no environment lock between fork and exec.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvoren {

class ChildEnvironment {
public:
    // A copy of the process's own environment, in its order.
    static ChildEnvironment current();
    // Entries of the form NAME=VALUE; an entry without '=' is kept as it is.
    explicit ChildEnvironment(std::vector<std::string> entries = {});

    void set(std::string_view name, std::string_view value);
    void unset(std::string_view name);
    void assign(std::string_view name, const std::optional<std::string>& value);
    std::optional<std::string> get(std::string_view name) const;

    // A null-terminated array for execve, valid until the next change.
    char** envp();

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

} // namespace halvoren
