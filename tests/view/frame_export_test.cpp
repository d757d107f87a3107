// Frames of the headless output exported through export-dmabuf while a
// window animates: the buffer a frame hands over is a memory file that
// carries no fence, and the client maps it as soon as the frame is ready,
// so the render of an exported frame is waited for before the frame is
// committed. The frames nobody asked for are only flushed.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

extern "C" {
#define static
#include <wlr/render/interface.h>
#include <wlr/types/wlr_export_dmabuf_v1.h>
#include <wlr/types/wlr_output.h>
#undef static
#include "render/fx_renderer/fx_renderer.h"
}

#include "app/listener.hpp"
#include "live_compositor.hpp"
#include "output/output.hpp"
#include "server/server.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

// The output's committed frames, told apart by whether a client had asked
// for them, and how many of each the renderer waited for before the commit
// handed the buffer over.
class FrameWaits {
public:
    FrameWaits(Server& server, wlr_output* output)
        : exports_(server.exportDmabufManager), output_(output), renderer_(fx_get_renderer(server.renderer)),
          seen_(renderer_->implicit_syncs) {
        // Linked before any frame of a client: it sees the frames the
        // commit is about to answer.
        commit_.connect<&FrameWaits::handleCommit>(&output->events.commit, this);
    }

    struct Count {
        int frames = 0;
        int waited = 0;
    };
    Count asked, unasked;

private:
    bool frameAsked() const {
        wlr_export_dmabuf_frame_v1* frame;
        wl_list_for_each(frame, &exports_->frames, link) {
            if (frame->output == output_) return true;
        }
        return false;
    }

    void handleCommit(const wlr_output_event_commit& event) {
        if (!(event.state->committed & WLR_OUTPUT_STATE_BUFFER)) return;
        Count& count = frameAsked() ? asked : unasked;
        count.frames++;
        if (renderer_->implicit_syncs != seen_) count.waited++;
        seen_ = renderer_->implicit_syncs;
    }

    wlr_export_dmabuf_manager_v1* exports_;
    wlr_output* output_;
    fx_renderer* renderer_;
    uint64_t seen_;
    Listener commit_;
};

} // namespace

TEST(FrameExport, ExportedFramesAreDrawnWholeAndOnlyTheyWaitForTheRender) {
    constexpr int kFreeFrames = 30;
    constexpr int kExported = 24;
    LiveCompositor compositor;
    Server& server = compositor.server();
    ASSERT_TRUE(wlr_renderer_is_fx(server.renderer));
    ASSERT_NE(server.exportDmabufManager, nullptr);
    FrameWaits waits(server, server.outputs.front()->wlrOutput);

    const std::string log = compositor.dir().file("export.txt");
    const pid_t client =
        compositor.spawn({EXPORT_CLIENT, "exported", std::to_string(kFreeFrames), std::to_string(kExported)}, log);
    std::string text;
    std::optional<int> ended;
    ASSERT_TRUE(compositor.dispatchUntil(
        [&] {
            text = test::readFile(log);
            return text.find("done\n") != std::string::npos || (ended = compositor.exitStatus(client));
        },
        60000))
        << text;
    ASSERT_FALSE(ended) << "the client ended with status " << *ended << ":\n" << text;

    // Each exported frame holds the one colour the window committed with it.
    std::istringstream lines(text);
    std::string word;
    int read = 0;
    while (lines >> word && word == "frame") {
        int committed = -1, seen = -1, most = -1;
        lines >> committed >> seen >> most;
        EXPECT_EQ(seen, 1) << "frame " << read << " was read half drawn:\n" << text;
        EXPECT_EQ(most, committed) << "frame " << read << ":\n" << text;
        read++;
    }
    EXPECT_EQ(read, kExported) << text;

    // The window painted frames nobody asked for before the first it read,
    // and goes on painting once it has read its last.
    const int before = waits.unasked.frames;
    EXPECT_GT(before, 0);
    ASSERT_TRUE(compositor.dispatchUntil([&] { return waits.unasked.frames >= before + kFreeFrames; }));

    EXPECT_EQ(waits.asked.frames, kExported);
    EXPECT_EQ(waits.asked.waited, kExported);
    EXPECT_EQ(waits.unasked.waited, 0);
}
