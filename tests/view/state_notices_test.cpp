// The notices a window gives of a change of its state (View::announce):
// one change, made through the operation that makes it, tells each kind it
// changes once, however many steps of other operations it takes.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "live_compositor.hpp"

#include "config/config_store.hpp"
#include "layout/layout.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "view/view_notices.hpp"
#include "workspace/workspace.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;
using Kind = View::StateChange;

namespace {

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Listed: return "listed";
    case Kind::Presented: return "presented";
    case Kind::Shown: return "shown";
    case Kind::Floating: return "floating";
    case Kind::Pinned: return "pinned";
    case Kind::Workspace: return "workspace";
    case Kind::Attachments: return "attachments";
    case Kind::Fullscreen: return "fullscreen";
    case Kind::Count: break;
    }
    return "?";
}

// The notices of one window while the watch lives, counted by kind.
class NoticeCount {
public:
    explicit NoticeCount(const View& view) {
        setStateNoticeWatchForTesting([this, &view](const View& from, Kind kind) {
            if (&from == &view) ++counts_[kindName(kind)];
        });
    }
    ~NoticeCount() { setStateNoticeWatchForTesting({}); }
    NoticeCount(const NoticeCount&) = delete;
    NoticeCount& operator=(const NoticeCount&) = delete;

    // Where a window moves, its presentation is told as it goes, frame by
    // frame: those notices are not the change's.
    std::map<std::string, int> withoutPresentation() const {
        std::map<std::string, int> counts = counts_;
        counts.erase(kindName(Kind::Presented));
        return counts;
    }

private:
    std::map<std::string, int> counts_;
};

class StateNotices : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
        compositor = std::make_unique<LiveCompositor>([] { configStore().config.layout.mode = LayoutMode::Scrolling; });
    }

    std::unique_ptr<LiveCompositor> compositor;
};

struct NoticeCase {
    const char* what;
    // Puts the tile into the state the change starts from; told before the
    // count begins.
    std::function<void(View&)> before;
    std::function<void(View&)> change;
    std::map<std::string, int> told;
};

// Each change starts from a fresh tile of a scrolling workspace, alone on it.
TEST_F(StateNotices, OneChangeTellsEachKindItChangesOnce) {
    using T = View::Transition;
    const auto nothing = [](View&) {};
    const auto floated = [](View& view) { view.setFloating(true, View::Focus::Keep); };
    const std::map<std::string, int> listed{{"listed", 1}};
    const std::map<std::string, int> fullscreen{{"fullscreen", 1}};
    const NoticeCase cases[] = {
        {"a tile goes fullscreen", nothing, [](View& view) { view.toggleFullscreen(); }, fullscreen},
        {"a tile leaves fullscreen", [](View& view) { view.toggleFullscreen(); },
         [](View& view) { view.toggleFullscreen(); }, fullscreen},
        {"a tile maximizes", nothing, [](View& view) { view.setMaximized(true, T::Instant); }, listed},
        {"a tile maximizes to its edges", nothing, [](View& view) { view.setMaximizedToEdges(true, T::Instant); },
         listed},
        {"a tile's maximize to its edges ends", [](View& view) { view.setMaximizedToEdges(true, T::Instant); },
         [](View& view) { view.setMaximizedToEdges(false, T::Instant); }, listed},
        {"a tile maximized to its edges goes fullscreen",
         [](View& view) { view.setMaximizedToEdges(true, T::Instant); }, [](View& view) { view.toggleFullscreen(); },
         {{"listed", 1}, {"fullscreen", 1}}},
        {"a tile maximized to its edges is maximized", [](View& view) { view.setMaximizedToEdges(true, T::Instant); },
         [](View& view) { view.setMaximized(true, T::Instant); }, listed},
        {"a floating window maximizes", floated, [](View& view) { view.setMaximized(true, T::Instant); }, listed},
        {"a floating window maximizes to its edges", floated,
         [](View& view) { view.setMaximizedToEdges(true, T::Instant); }, listed},
        // A tile that floats takes a floating place, which the list shows.
        {"a tile floats", nothing, [](View& view) { view.setFloating(true, View::Focus::Keep); },
         {{"listed", 1}, {"floating", 1}}},
        {"a floating window tiles", floated, [](View& view) { view.setFloating(false, View::Focus::Keep); },
         {{"floating", 1}}},
        {"a maximized tile floats maximized", [](View& view) { view.setMaximized(true, T::Instant); },
         [](View& view) { view.toggleFloating(View::Focus::Keep); }, {{"listed", 1}, {"floating", 1}}},
        {"a fullscreen tile floats into the stacking layout", [](View& view) { view.toggleFullscreen(); },
         [](View& view) { view.floatForStackingLayout(); },
         {{"listed", 1}, {"floating", 1}, {"fullscreen", 1}}},
        {"a tile is pinned", nothing, [](View& view) { view.setPinned(true, View::Focus::Keep); },
         {{"listed", 1}, {"floating", 1}, {"pinned", 1}}},
        // Out of the layout, as a tile the pointer or the overview carries.
        {"a tile out of its layout floats as its workspace turns stacking",
         [](View& view) { view.workspace->layoutDetach(&view, false); },
         [](View& view) { view.workspace->overrideLayoutMode(LayoutMode::Stacking); }, {{"floating", 1}}},
    };
    for (const NoticeCase& row : cases) {
        SCOPED_TRACE(row.what);
        pid_t client = 0;
        View* view = compositor->openFocused({"foot", "-o", "main.initial-window-size-pixels=700x500"}, &client);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->tiled);
        ASSERT_TRUE(compositor->settle(*view));
        row.before(*view);
        ASSERT_TRUE(compositor->settle(*view));
        std::map<std::string, int> told;
        {
            const NoticeCount count(*view);
            row.change(*view);
            told = count.withoutPresentation();
        }
        EXPECT_EQ(told, row.told);
        // The next row opens its window on a workspace of the scrolling layout.
        if (Workspace* workspace = view->workspace; workspace && workspace->mode != LayoutMode::Scrolling)
            workspace->overrideLayoutMode(LayoutMode::Scrolling);
        compositor->stop(client);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().empty(); }));
    }
}

} // namespace
