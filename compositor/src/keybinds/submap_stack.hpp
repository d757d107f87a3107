#pragma once
// The stack of entered submaps. The last name is the active submap; an
// empty stack is the root layer. Names are not checked, and entering the
// same submap twice stacks it twice.

#include <string>
#include <string_view>
#include <vector>

namespace halvoren {

class SubmapStack {
public:
    void push(std::string name) { names_.push_back(std::move(name)); }
    // Leaves one level; false (and no change) at the root layer.
    bool pop() {
        if (names_.empty()) return false;
        names_.pop_back();
        return true;
    }
    // The active submap, or the empty string at the root layer.
    std::string_view current() const { return names_.empty() ? std::string_view{} : std::string_view{names_.back()}; }
    bool empty() const { return names_.empty(); }
    size_t depth() const { return names_.size(); }
    // Bottom first.
    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
};

} // namespace halvoren
