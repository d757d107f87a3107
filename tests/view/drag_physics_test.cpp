// The wobble mesh of a dragged window: its bounds, its rest and the limits
// that keep it sane.

#include <gtest/gtest.h>

#include <cmath>

#include "view/drag_physics.hpp"

using halvoren::DragPhysics;

namespace {

DragPhysics grabbedMesh(float width, float height, DragPhysics::Tuning tuning = {}) {
    DragPhysics mesh;
    mesh.begin(width, height, 0.5f, 0.1f, 7, tuning);
    return mesh;
}

TEST(DragPhysics, AStillPointerLeavesTheMeshAtRest) {
    DragPhysics mesh = grabbedMesh(400, 300);
    mesh.move(0, 0);
    EXPECT_FALSE(mesh.live);
    EXPECT_FALSE(mesh.tick(0.016, 0.016).first);
}

// The margin a bent window reaches outside its box is tested on a window of
// the running compositor (drag_presentation_test.cpp).
TEST(DragPhysics, TheBoundFollowsTheWindowSize) {
    DragPhysics::Tuning tuning;
    tuning.maxDisplacementPx = 300;
    DragPhysics mesh = grabbedMesh(1000, 500, tuning);
    EXPECT_FLOAT_EQ(mesh.displacementBound(), 200.0f);
    tuning.maxDisplacementPx = 150;
    EXPECT_FLOAT_EQ(grabbedMesh(1000, 500, tuning).displacementBound(), 150.0f);
}

TEST(DragPhysics, MotionBendsTheMeshButNotThePointUnderThePointer) {
    DragPhysics mesh = grabbedMesh(400, 300);
    mesh.move(80, 0);
    ASSERT_TRUE(mesh.live);
    EXPECT_GT(mesh.maxDisplacement(), 1.0f);
    const auto [dx, dy] = mesh.displacementAt(0.5f, 0.1f);
    EXPECT_NEAR(dx, 0.0, 1e-3);
    EXPECT_NEAR(dy, 0.0, 1e-3);
    // Violent motion stays within the bound and the speed limit.
    for (int i = 0; i < 50; ++i) {
        mesh.move(i % 2 ? 5000.0f : -5000.0f, 3000.0f);
        mesh.tick(1.0 / 60, 1.0 / 60);
        EXPECT_LE(mesh.maxDisplacement(), mesh.displacementBound() + 1e-3f);
        EXPECT_LE(mesh.maxVelocity(), 4000.0f + 1e-3f);
    }
}

TEST(DragPhysics, AReleasedMeshSettlesAndALongPauseStopsItAtOnce) {
    DragPhysics mesh = grabbedMesh(400, 300);
    mesh.move(60, 30);
    mesh.release();
    double elapsed = 0;
    while (mesh.tick(1.0 / 60, 1.0 / 60).first && elapsed < 10) elapsed += 1.0 / 60;
    EXPECT_LT(elapsed, 10) << "the wobble ends";
    EXPECT_FALSE(mesh.live);
    EXPECT_EQ(mesh.maxDisplacement(), 0.0f);

    DragPhysics paused = grabbedMesh(400, 300);
    paused.move(60, 30);
    EXPECT_FALSE(paused.tick(2.0, 1.0 / 60).first);
    EXPECT_FALSE(paused.live);
}

TEST(DragPhysics, ResizingScalesTheWobbleWithTheWindow) {
    DragPhysics mesh = grabbedMesh(400, 300);
    mesh.move(40, 0);
    const float before = mesh.displacement[15].x;
    mesh.resize(800, 300, 0.5f, 0.1f);
    EXPECT_NEAR(mesh.displacement[15].x, before * 2, std::abs(before) * 0.05 + 1e-3);
}

} // namespace
