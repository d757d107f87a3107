#pragma once
// Where a window's tab is on the tab bars of a workspace: the point the
// pointer, a finger or a pen presses to pick that tab.

#include <optional>
#include <utility>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output_layout.h>
}

#include "server/server.hpp"
#include "ui/tab_presenter.hpp"
#include "workspace/workspace.hpp"

namespace halvoren::test {

// A layout point on the tab of `view`, found by trying the whole layout in
// a grid of 8 by 4 px; none when the window shows no tab there.
inline std::optional<std::pair<double, double>> tabPoint(Server& server, Workspace& workspace, const View* view) {
    wlr_box area{};
    wlr_output_layout_get_box(server.outputLayout, nullptr, &area);
    for (int y = area.y; y < area.y + area.height; y += 4)
        for (int x = area.x; x < area.x + area.width; x += 8)
            if (std::optional<TabHit> hit = workspace.tabPresenter->tabAt(x, y);
                hit && hit->kind == 1 && hit->view == view)
                return std::pair{x + 0.5, y + 0.5};
    return std::nullopt;
}

} // namespace halvoren::test
