/*
 * Checks the registry that advances animated objects once per frame time. Recorders stand in for
 * the objects: each writes its name to a shared log when it is ticked, so the log shows both who
 * was ticked and in what order. A hook in the recorder lets a test add or remove objects in the
 * middle of a tick, and a plain flag decides whether the object reports itself as still moving.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "server/animatable.hpp"

using namespace halvoren;

namespace {

// A scripted object: tests set its public fields between ticks to choose what it reports.
struct Recorder : Animatable {
    Recorder(std::string name, uint8_t phase, std::vector<std::string>& log)
        : name(std::move(name)), phase(phase), log(log) {}
    uint8_t animationPhase() const override { return phase; }
    bool tickAnimations(double) override {
        log.push_back(name);
        // Runs after the name is logged, so an object that changes the registry from here still
        // appears in the log before the effects of that change.
        if (onTick) onTick();
        return moving;
    }
    bool hasActiveAnimations() const override { return moving; }
    bool animatesOn(const Output* output) const override { return output == on; }

    std::string name;
    uint8_t phase;
    std::vector<std::string>& log;
    bool moving = false;
    const Output* on = nullptr;
    std::function<void()> onTick;
};

// The registry works with plain pointers, so the recorders are held by unique_ptr: their addresses
// stay the same while the vector grows. The registry is declared last and thus destroyed first,
// while the recorders and the log still exist.
class Registry : public ::testing::Test {
protected:
    Recorder& make(const std::string& name, uint8_t phase) {
        objects.push_back(std::make_unique<Recorder>(name, phase, ticked));
        return *objects.back();
    }
    std::vector<std::string> ticked;
    std::vector<std::unique_ptr<Recorder>> objects;
    AnimatableRegistry registry;
};

TEST_F(Registry, TicksByPhaseThenRegistrationOrder) {
    auto& group = make("group", 1);
    auto& hint = make("hint", 2);
    auto& overview = make("overview", 2);
    auto& window = make("window", 0);
    // Registered with phases 1, 2, 2, 0. The expected order is phase 0, then 1, then the two of
    // phase 2 as they were added. The null added below must leave no trace in the tick.
    for (Animatable* a : std::initializer_list<Animatable*>{&group, &hint, &overview, &window}) registry.add(a);
    registry.add(nullptr);
    registry.tick(10);
    EXPECT_EQ(ticked, (std::vector<std::string>{"window", "group", "hint", "overview"}));
}

TEST_F(Registry, OneTickPerDistinctLaterTime) {
    auto& window = make("window", 0);
    window.moving = true;
    registry.add(&window);
    // Times 16, 16, 15 and NaN give one tick in total, yet each call still returns true because
    // the window is moving. NaN compares false with every number, so it must not pass as a later
    // time.
    EXPECT_TRUE(registry.tick(16));
    EXPECT_TRUE(registry.tick(16)); // a second output at the same frame time
    EXPECT_TRUE(registry.tick(15)); // an earlier time
    EXPECT_TRUE(registry.tick(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(ticked.size(), 1u);
    window.moving = false;
    // 17 is later than 16, so the object is ticked a second time and its new answer is returned.
    EXPECT_FALSE(registry.tick(17));
    EXPECT_EQ(ticked.size(), 2u);
}

TEST_F(Registry, ObjectsRegisteredDuringATickWaitForTheNext) {
    auto& late = make("late", 0);
    auto& first = make("first", 2);
    first.onTick = [&] {
        // The size check keeps the hook from adding the object again in the second tick, when
        // there are already two entries.
        if (registry.entries().size() == 1) registry.add(&late);
    };
    registry.add(&first);
    registry.tick(1);
    EXPECT_EQ(ticked, (std::vector<std::string>{"first"}));
    registry.tick(2);
    // In the second tick the late object comes first although it was added last, since its phase 0
    // goes before phase 2.
    EXPECT_EQ(ticked, (std::vector<std::string>{"first", "late", "first"}));
}

TEST_F(Registry, AnObjectRemovedDuringATickIsNotTicked) {
    auto& killer = make("killer", 0);
    auto& victim = make("victim", 2);
    // Phase 0 runs before phase 2, so the victim is still waiting for its turn when it is removed.
    // It must be skipped in this same tick, as an object may be destroyed right after its removal.
    killer.onTick = [&] { registry.remove(&victim); };
    registry.add(&killer);
    registry.add(&victim);
    registry.tick(1);
    EXPECT_EQ(ticked, (std::vector<std::string>{"killer"}));
}

TEST_F(Registry, RemovingDropsEveryOccurrence) {
    auto& twice = make("twice", 2);
    auto& other = make("other", 2);
    registry.add(&twice);
    registry.add(&other);
    registry.add(&twice);
    // Adding the same object twice keeps two entries, so removal cannot stop at the first match.
    ASSERT_EQ(registry.entries().size(), 3u);
    registry.remove(&twice);
    EXPECT_EQ(registry.entries(), (std::vector<Animatable*>{&other}));
}

TEST_F(Registry, ActivityPerOutput) {
    auto& window = make("window", 0);
    // Made-up addresses that are never dereferenced: the recorder merely compares them.
    const Output* left = reinterpret_cast<const Output*>(0x10);
    const Output* right = reinterpret_cast<const Output*>(0x20);
    window.on = left;
    registry.add(&window);
    EXPECT_FALSE(registry.active());
    window.moving = true;
    EXPECT_TRUE(registry.active());
    // Activity on an output needs both: the object is moving and it animates on that output.
    EXPECT_TRUE(registry.activeFor(left));
    EXPECT_FALSE(registry.activeFor(right));
    EXPECT_FALSE(registry.activeFor(nullptr));
}

} // namespace
