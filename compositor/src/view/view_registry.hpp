#pragma once
// The owner of every window, most recently focused first.

#include <memory>
#include <vector>

#include "view/view.hpp"

namespace halvoren {

class ViewRegistry {
public:
    ViewRegistry() = default;
    ~ViewRegistry() { clear(); }
    ViewRegistry(const ViewRegistry&) = delete;
    ViewRegistry& operator=(const ViewRegistry&) = delete;

    // Takes ownership and appends at the least recent end.
    View* add(std::unique_ptr<View> view);
    // Drops every entry of the window, keeping the others' order, and destroys it.
    void remove(View* view);
    void clear();
    // Moves the window to the front; nothing when absent or already first.
    void promote(View* view);

    // A window of its own: not attached to another, whose place it shares.
    static bool isPlacementRoot(const std::unique_ptr<View>& entry) { return entry && !entry->attachParent; }

    std::vector<std::unique_ptr<View>>& entries() { return views_; }

private:
    std::vector<std::unique_ptr<View>> views_;
};

} // namespace halvoren
