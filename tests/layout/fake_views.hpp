#pragma once
// Stand-in windows for layout tests: distinct addresses that are never
// dereferenced, with per-window constraints looked up by address.

#include <array>
#include <map>

#include "layout/layout.hpp"

namespace halvoren::test {

class FakeViews {
public:
    FakeViews() { table().clear(); }
    ~FakeViews() { table().clear(); }

    View* operator[](size_t i) { return reinterpret_cast<View*>(&slots_[i]); }

    // Gives the window constraints; others keep the unconstrained defaults.
    void constrain(View* view, LayoutConstraints c) { table()[view] = c; }

    static LayoutConstraints lookup(const View* view) {
        auto it = table().find(view);
        return it == table().end() ? LayoutConstraints{} : it->second;
    }

private:
    static std::map<const View*, LayoutConstraints>& table() {
        static std::map<const View*, LayoutConstraints> constraints;
        return constraints;
    }
    std::array<char, 64> slots_{};
};

// The configuration of a scrolling workspace with every other key at its
// default: gap 8, border width 2, no outer border.
inline ResolvedLayoutConfig scrollingConfig() {
    ResolvedLayoutConfig config;
    config.mode = LayoutMode::Scrolling;
    return config;
}

} // namespace halvoren::test
