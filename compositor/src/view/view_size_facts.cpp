// The size facts of a window that the layouts read: the client's minimum
// and maximum size, the title bar and the states that override the tile.

#include "layout/view_constraints.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

ViewSizeFacts readViewSizeFacts(const View* view) {
    const SizeHints hints = view->sizeHints();
    ViewSizeFacts facts;
    facts.minWidth = hints.minWidth;
    facts.minHeight = hints.minHeight;
    facts.maxWidth = hints.maxWidth;
    facts.maxHeight = hints.maxHeight;
    facts.titleBarHeight = view->titleBarHeight();
    facts.layoutFullscreen = view->layoutFullscreen();
    facts.maximizedToEdges = view->maximizedToEdges;
    return facts;
}

} // namespace

void installViewSizeFacts() { setViewSizeFactsReader(readViewSizeFacts); }

} // namespace halvoren
