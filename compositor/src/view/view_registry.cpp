// The owner of every window, most recently focused first.

#include "view/view_registry.hpp"

#include <algorithm>

namespace halvoren {

View* ViewRegistry::add(std::unique_ptr<View> view) {
    views_.push_back(std::move(view));
    return views_.back().get();
}

void ViewRegistry::remove(View* view) {
    // The window leaves the list before it is destroyed, so that nothing its
    // destruction calls finds it there.
    std::vector<std::unique_ptr<View>> doomed;
    for (auto it = views_.begin(); it != views_.end();) {
        if (it->get() == view) {
            doomed.push_back(std::move(*it));
            it = views_.erase(it);
        } else {
            ++it;
        }
    }
}

void ViewRegistry::clear() {
    while (!views_.empty()) {
        std::unique_ptr<View> doomed = std::move(views_.back());
        views_.pop_back();
    }
}

void ViewRegistry::promote(View* view) {
    auto it = std::find_if(views_.begin(), views_.end(), [view](const auto& entry) { return entry.get() == view; });
    if (it == views_.end() || it == views_.begin()) return;
    std::rotate(views_.begin(), it, it + 1);
}

} // namespace halvoren
