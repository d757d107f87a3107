// The window-free geometry of floating windows: grab margins, anchored
// positions, halves and quarters, the cascade and the remembered position;
// and the parts of a window's state: its floating box, its region, its pin and
// its memory of fullscreen.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

extern "C" {
#include <wlr/util/edges.h>
}

#include "keybinds/action_argument.hpp"
#include "view/floating_geometry.hpp"
#include "view/view_state.hpp"

using namespace halvoren;

namespace {

void expectBox(const wlr_box& box, int x, int y, int w, int h) {
    EXPECT_EQ(box.x, x);
    EXPECT_EQ(box.y, y);
    EXPECT_EQ(box.width, w);
    EXPECT_EQ(box.height, h);
}

TEST(FloatingGeometry, AWindowKeepsItsGrabMarginOnTheArea) {
    const wlr_box area{0, 0, 1000, 800};
    struct Case {
        int side;
        int kept;
    };
    for (const Case c : {Case{30, 10}, Case{200, 50}, Case{400, 75}}) {
        const FloatingPoint far = grabbableOrigin({5000, 5000}, c.side, c.side, area, 0);
        EXPECT_EQ(far.x, 1000 - c.kept) << c.side;
        EXPECT_EQ(far.y, 800 - c.kept) << c.side;
        const FloatingPoint before = grabbableOrigin({-5000, -5000}, c.side, c.side, area, 0);
        EXPECT_EQ(before.x + c.side, c.kept) << c.side;
        EXPECT_EQ(before.y + c.side, c.kept) << c.side;
    }
    // A title bar stays on the area.
    EXPECT_EQ(grabbableOrigin({100, -5000}, 200, 200, area, 24).y, 24);
}

TEST(FloatingGeometry, AnchoredPositionsMeasureFromTheirAnchor) {
    const wlr_box area{100, 50, 1000, 800};
    struct Case {
        WindowPositionAnchor anchor;
        int x;
        int y;
    };
    // A 200 x 100 window with offsets (10, 20).
    const Case cases[] = {
        {WindowPositionAnchor::TopLeft, 110, 70},     {WindowPositionAnchor::TopRight, 890, 70},
        {WindowPositionAnchor::BottomLeft, 110, 730}, {WindowPositionAnchor::BottomRight, 890, 730},
        {WindowPositionAnchor::Top, 510, 70},         {WindowPositionAnchor::Bottom, 510, 730},
        {WindowPositionAnchor::Left, 110, 420},       {WindowPositionAnchor::Right, 890, 420},
        {WindowPositionAnchor::Center, 510, 420},
    };
    for (const Case& c : cases) {
        const auto p = anchoredFloatingPosition(area, FloatingAnchor{10, 20, c.anchor}, 200, 100, 0);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->x, c.x) << static_cast<int>(c.anchor);
        EXPECT_EQ(p->y, c.y) << static_cast<int>(c.anchor);
    }
    // Without a position the window is centred; an empty area gives nothing.
    const auto centred = anchoredFloatingPosition(area, std::nullopt, 200, 100, 0);
    ASSERT_TRUE(centred);
    EXPECT_EQ(centred->x, 500);
    EXPECT_EQ(centred->y, 400);
    EXPECT_FALSE(anchoredFloatingPosition({0, 0, 0, 10}, std::nullopt, 200, 100, 0));
    // An offset that would push the window off the area is held back.
    const auto held =
        anchoredFloatingPosition(area, FloatingAnchor{5000, 0, WindowPositionAnchor::TopLeft}, 200, 100, 0);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->x, 1100 - 50);
}

// Offsets as large as a request can carry do not overflow: the window is
// held on the area as any far offset is.
TEST(FloatingGeometry, ExtremeOffsetsAreHeldOnTheArea) {
    const wlr_box area{100, 50, 1000, 800};
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        WindowPositionAnchor anchor;
        int32_t dx, dy;
        int x, y;
    };
    // A 200 x 100 window keeps 50 px of its width and 25 px of its height
    // on the area: x from -50 to 1050, y from -25 to 825.
    const Case cases[] = {
        {WindowPositionAnchor::BottomRight, 0, kMin, 900, 825}, {WindowPositionAnchor::BottomRight, kMin, 0, 1050, 750},
        {WindowPositionAnchor::TopLeft, kMax, kMax, 1050, 825}, {WindowPositionAnchor::TopLeft, kMin, kMin, -50, -25},
        {WindowPositionAnchor::Center, kMax, kMin, 1050, -25},  {WindowPositionAnchor::Right, kMax, kMax, -50, 825},
    };
    for (const Case& c : cases) {
        const auto p = anchoredFloatingPosition(area, FloatingAnchor{c.dx, c.dy, c.anchor}, 200, 100, 0);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->x, c.x) << static_cast<int>(c.anchor) << " " << c.dx << "," << c.dy;
        EXPECT_EQ(p->y, c.y) << static_cast<int>(c.anchor) << " " << c.dx << "," << c.dy;
    }
}

TEST(FloatingGeometry, RegionsSplitTheAreaWithTheGapBetween) {
    const wlr_box area{0, 0, 1001, 600};
    expectBox(windowRegionBox(area, WindowRegion::Left, 10), 0, 0, 495, 600);
    expectBox(windowRegionBox(area, WindowRegion::Right, 10), 505, 0, 496, 600);
    expectBox(windowRegionBox(area, WindowRegion::Top, 10), 0, 0, 1001, 295);
    expectBox(windowRegionBox(area, WindowRegion::BottomRight, 10), 505, 305, 496, 295);
    expectBox(windowRegionBox(area, WindowRegion::Left, -1), 0, 0, 500, 600);
    expectBox(windowRegionBox({0, 0, 100, 100}, WindowRegion::Left, 500), 0, 0, 0, 100);
}

TEST(FloatingGeometry, TheCascadeStepsPastOccupiedCornersAndRestartsInside) {
    const wlr_box area{0, 0, 1000, 800};
    const std::vector<wlr_box> none;
    // Free: the wanted place.
    EXPECT_EQ(cascadePosition({area, {300, 200}, 400, 300, 32}, none), (FloatingPoint{300, 200}));
    // A window at the same corner pushes the next one a step right and down.
    const std::vector<wlr_box> one{{300, 200, 400, 300}};
    EXPECT_EQ(cascadePosition({area, {300, 200}, 400, 300, 32}, one), (FloatingPoint{332, 232}));
    // Two stacked: past both.
    const std::vector<wlr_box> two{{332, 232, 400, 300}, {300, 200, 400, 300}};
    EXPECT_EQ(cascadePosition({area, {300, 200}, 400, 300, 32}, two), (FloatingPoint{364, 264}));
    // Leaving the area restarts one step in from the left and top edges.
    const std::vector<wlr_box> edge{{600, 500, 400, 300}};
    EXPECT_EQ(cascadePosition({area, {600, 500}, 400, 300, 32}, edge), (FloatingPoint{32, 32}));
}

TEST(FloatingGeometry, TheCascadeTakesBoxesAtTheLimitsOfAnInt) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // A window as large as an int can say, beside one just as large: it goes
    // to the area's corner.
    const std::vector<wlr_box> huge{{10, 10, kMax, kMax}};
    EXPECT_EQ(cascadePosition({{0, 0, 1000, 800}, {10, 10}, kMax, kMax, 32}, huge), (FloatingPoint{0, 0}));
    // A step past a window at the far end of an area as large: back in from
    // the area's start.
    const std::vector<wlr_box> far{{kMax - 12, 0, 10, 10}};
    EXPECT_EQ(cascadePosition({{0, 0, kMax, kMax}, {kMax - 12, 0}, 10, 10, 32}, far), (FloatingPoint{32, 32}));
}

TEST(FloatingGeometry, ARememberedPositionScalesWithTheArea) {
    FloatingGeometry geometry;
    EXPECT_FALSE(geometry.restoredOrigin({0, 0, 1920, 1080}));
    geometry.rememberPositionFraction({960, 540}, {0, 0, 1920, 1080});
    const auto restored = geometry.restoredOrigin({0, 0, 2560, 1440});
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, (FloatingPoint{1280, 720}));
}

TEST(FloatingGeometry, ABoxToComeBackToIsCarriedToAnotherAreaAsAPlaceIs) {
    const wlr_box left{0, 0, 1280, 720};
    const wlr_box right{1280, 0, 1600, 1000};
    struct Case {
        const char* what;
        RestoreBox box;
        wlr_box from;
        wlr_box to;
        int32_t titleBar;
        RestoreBox carried;
    };
    const Case cases[] = {
        {"the same fractions", {true, 100, 290, 600, 400}, left, right, 0, {true, 1405, 403, 600, 400}},
        {"and back", {true, 1405, 403, 600, 400}, right, left, 0, {true, 100, 290, 600, 400}},
        // On a smaller area the far edge keeps its grab margin of 75.
        {"kept grabbable", {true, 1200, 660, 400, 300}, left, {0, 0, 640, 360}, 0, {true, 565, 285, 400, 300}},
        {"the title bar on the area", {true, 100, 0, 600, 400}, left, right, 24, {true, 1405, 24, 600, 400}},
        {"an invalid box", {false, 100, 290, 600, 400}, left, right, 0, {false, 100, 290, 600, 400}},
        {"an empty area", {true, 100, 290, 600, 400}, left, {1280, 0, 0, 1000}, 0, {true, 100, 290, 600, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RestoreBox out = carriedRestoreBox(c.box, c.from, c.to, c.titleBar);
        EXPECT_EQ(out.valid, c.carried.valid);
        EXPECT_EQ(out.x, c.carried.x);
        EXPECT_EQ(out.y, c.carried.y);
        EXPECT_EQ(out.width, c.carried.width);
        EXPECT_EQ(out.height, c.carried.height);
    }
}

TEST(FloatingGeometry, ASizeRequestRetiresOnceItsSerialIsAcknowledged) {
    FloatingGeometry geometry;
    EXPECT_EQ(geometry.retireSizeRequestIfSettled(5), (std::pair<bool, bool>{true, false}));
    geometry.sizeRequestSerial = 10;
    geometry.sizeRequestPending = true;
    geometry.requestedSize = {true, 0, 0, 300, 200};
    EXPECT_EQ(geometry.retireSizeRequestIfSettled(9), (std::pair<bool, bool>{false, true}));
    EXPECT_TRUE(geometry.requestedSize.valid);
    EXPECT_EQ(geometry.retireSizeRequestIfSettled(10), (std::pair<bool, bool>{true, true}));
    EXPECT_FALSE(geometry.requestedSize.valid);
    EXPECT_FALSE(geometry.sizeRequestPending);
}

TEST(ViewFloating, ANewMappingForgetsTheBoxesButNotTheMaximizeOrTheResizeUnderWay) {
    ViewFloating floating;
    floating.setFloatingMaximized(true);
    floating.setMaximizeRestore({true, 10, 20, 300, 200});
    floating.setFullscreenRestore({true, 30, 40, 500, 400});
    floating.setPlacedMaximizedBox({0, 0, 1920, 1080});
    floating.setRestoreSize({true, 0, 0, 640, 480});
    floating.beginSizeRequest(7, 640, 480);
    floating.beginResize(WLR_EDGE_LEFT, {10, 20, 300, 200});
    floating.storePendingWidth(400, std::nullopt);
    floating.storePendingPosition(FloatingAnchor{});
    floating.saveColumnWidth(std::nullopt, 0.5);
    floating.forgetForNextMapping();
    EXPECT_FALSE(floating.maximizeRestore().valid);
    EXPECT_FALSE(floating.fullscreenRestore().valid);
    expectBox(floating.placedMaximizedBox(), 0, 0, 0, 0);
    EXPECT_FALSE(floating.geometry().restoreSize.valid);
    EXPECT_FALSE(floating.geometry().sizeRequestPending);
    EXPECT_FALSE(floating.pendingPlacement());
    EXPECT_FALSE(floating.savedColumnWidth());
    // The unmapping ends the maximize and the pointer ends the resize.
    EXPECT_TRUE(floating.floatingMaximized());
    EXPECT_EQ(floating.resizeEdges(), uint32_t{WLR_EDGE_LEFT});
}

// The anchor of a resize lives until the resize has ended and the client
// has answered the last size asked; a request dropped, or a new mapping,
// ends one that waited only for that answer.
TEST(ViewFloating, AResizeAnchorLastsUntilTheResizeEndsAndTheLastSizeIsAnswered) {
    struct Case {
        const char* name;
        void (*steps)(ViewFloating&);
        uint32_t edges;
    };
    const Case cases[] = {
        {"ended, unanswered", [](ViewFloating& f) { f.endResize(); }, WLR_EDGE_LEFT},
        {"ended, answered by an older serial",
         [](ViewFloating& f) {
             f.endResize();
             f.retireSizeRequestIfSettled(4);
         },
         WLR_EDGE_LEFT},
        {"ended, then answered",
         [](ViewFloating& f) {
             f.endResize();
             f.retireSizeRequestIfSettled(5);
         },
         0},
        {"answered while under way", [](ViewFloating& f) { f.retireSizeRequestIfSettled(5); }, WLR_EDGE_LEFT},
        {"answered, then ended",
         [](ViewFloating& f) {
             f.retireSizeRequestIfSettled(5);
             f.endResize();
         },
         0},
        {"dropped while under way", [](ViewFloating& f) { f.dropSizeRequest(); }, WLR_EDGE_LEFT},
        {"ended, then dropped",
         [](ViewFloating& f) {
             f.endResize();
             f.dropSizeRequest();
         },
         0},
        {"ended, then mapped anew",
         [](ViewFloating& f) {
             f.endResize();
             f.forgetForNextMapping();
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFloating floating;
        floating.beginResize(WLR_EDGE_LEFT, {10, 20, 300, 200});
        floating.beginSizeRequest(5, 350, 200);
        c.steps(floating);
        EXPECT_EQ(floating.resizeEdges(), c.edges);
    }
    // Ended with nothing asked, it ends at once.
    ViewFloating floating;
    floating.beginResize(WLR_EDGE_TOP, {10, 20, 300, 200});
    floating.endResize();
    EXPECT_EQ(floating.resizeEdges(), 0u);
}

// A pin fullscreen set aside and the tiling to go back to are forgotten
// for the next mapping; the pin itself the unmapping ends.
TEST(ViewPinning, ANewMappingForgetsThePinFullscreenSetAside) {
    ViewPinning pinning;
    pinning.rememberOrigin(true);
    pinning.pin();
    pinning.suspendForFullscreen();
    pinning.forgetForNextMapping();
    EXPECT_FALSE(pinning.pinnedFromTiled());
    EXPECT_FALSE(pinning.takeSuspendedPin());
    pinning.pin();
    pinning.forgetForNextMapping();
    EXPECT_TRUE(pinning.pinned());
}

// What fullscreen chose, parked or keeps to restore is forgotten; the
// record of the client's commits is not, since the client goes on.
TEST(FullscreenMemory, ANewMappingForgetsItsChoicesButNotTheClientsLastCommit) {
    FullscreenMemory memory;
    memory.noteCommit(true);
    memory.setCompositorFullscreen(true);
    memory.deferUnfullscreen(FullscreenMemory::Clock::now());
    memory.setRestoreEdgesAfterFullscreen(true);
    memory.setRefullscreenOnTile(true);
    memory.forgetForNextMapping();
    EXPECT_FALSE(memory.compositorFullscreen());
    EXPECT_FALSE(memory.deferredUnfullscreen());
    EXPECT_FALSE(memory.restoreEdgesAfterFullscreen());
    EXPECT_FALSE(memory.refullscreenOnTile());
    EXPECT_TRUE(memory.fullscreenAtLastCommit());
}

TEST(ViewFloating, APendingDimensionIsTakenAsItsPixelsAndFractionTogether) {
    ViewFloating floating;
    floating.storePendingWidth(400, 0.5);
    floating.storePendingHeight(std::nullopt, 0.25);
    EXPECT_TRUE(floating.pendingPlacement());
    EXPECT_EQ(floating.takePendingWidth(), (ViewFloating::PendingExtent{400, 0.5}));
    EXPECT_TRUE(floating.pendingPlacement());
    EXPECT_EQ(floating.takePendingHeight(), (ViewFloating::PendingExtent{std::nullopt, 0.25}));
    EXPECT_FALSE(floating.pendingPlacement());
    EXPECT_EQ(floating.takePendingWidth(), (ViewFloating::PendingExtent{}));
}

TEST(ViewRegion, TheBoxToReturnToIsValidOnlyWithBothSidesPositive) {
    struct Case {
        int32_t width;
        int32_t height;
        bool valid;
    };
    for (const Case c : {Case{300, 200, true}, Case{0, 200, false}, Case{300, 0, false}, Case{-1, -1, false}}) {
        ViewRegion region;
        region.recordRestore({!c.valid, 5, 6, c.width, c.height});
        EXPECT_EQ(region.regionRestore().valid, c.valid) << c.width << "x" << c.height;
        region.snap(WindowRegion::Right, {960, 0, 960, 1080});
        EXPECT_TRUE(region.regionActive());
        EXPECT_EQ(region.region(), WindowRegion::Right);
        region.clear();
        EXPECT_FALSE(region.regionActive());
        EXPECT_FALSE(region.regionRestore().valid);
        expectBox(region.regionBox(), 0, 0, 0, 0);
    }
}

} // namespace
