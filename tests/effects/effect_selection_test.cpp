// Effect slots resolved against presets and pools: the pool policies, hold
// counts, the four slot actions and the clean-up after a reload.

#include <gtest/gtest.h>

#include "effects/effect_selection.hpp"
#include "effects/view_effects.hpp"

using namespace halvoren;

namespace {

// Every preset gets the same window shader text whatever its kind, so glow and the border preset
// of the padding test carry it too; the tests here depend on name, kind and padding, not on the
// source.
EffectPreset preset(std::string name, EffectKind kind) {
    EffectPreset p;
    p.name = std::move(name);
    p.kind = kind;
    p.source = "vec4 window(vec2 uv) { return vec4(1.0); }";
    return p;
}

// The policy defaults to UnusedFirst, so p, edges and solo use it and only pools that pass another
// policy differ.
EffectPool pool(std::string name, EffectKind kind, std::vector<std::string> members,
                EffectSelectionPolicy policy = EffectSelectionPolicy::UnusedFirst) {
    return EffectPool{std::move(name), kind, std::move(members), policy};
}

// Window presets a, b, c, q; window pools p (a, b, c) and rr (round robin
// over a, b, c); a border preset glow and a border pool edges.
Effects sample() {
    Effects e;
    // Order matters: a test erases q as the preset at index 3, so a new preset must go after it.
    for (const char* name : {"a", "b", "c", "q"}) e.presets.push_back(preset(name, EffectKind::Window));
    e.presets.push_back(preset("glow", EffectKind::Border));
    // Tests reach pools by position, p as pools[0] and rr as pools[1]; append new pools rather
    // than inserting them before these.
    e.pools.push_back(pool("p", EffectKind::Window, {"a", "b", "c"}));
    e.pools.push_back(pool("rr", EffectKind::Window, {"a", "b", "c"}, EffectSelectionPolicy::RoundRobin));
    e.pools.push_back(pool("edges", EffectKind::Border, {"glow"}));
    e.pools.push_back(pool("solo", EffectKind::Window, {"a"}));
    return e;
}

// Only the configured selector is set. The slot shows nothing and remembers no pool pick until it
// goes through resolve or apply.
EffectSlot configured(std::string selector) {
    EffectSlot slot;
    slot.configuredSelector = std::move(selector);
    return slot;
}

struct UnusedFirstCase {
    // Matched to the members by index. The list may be shorter than the member list; a member
    // without an entry counts as held zero times.
    std::vector<uint64_t> counts;
    const char* picked;
};

class UnusedFirst : public ::testing::TestWithParam<UnusedFirstCase> {};

TEST_P(UnusedFirst, PicksTheLeastHeldMemberLowestIndexFirst) {
    const std::vector<std::string> members{"a", "b", "c"};
    // The cursor goes in as "kept" and has to come back untouched, because this policy decides
    // from the counts alone.
    EffectMemberPick pick = pickEffectMember(members, GetParam().counts, EffectSelectionPolicy::UnusedFirst, "kept", 0);
    EXPECT_EQ(pick.member, GetParam().picked);
    EXPECT_EQ(pick.cursor, "kept");
}

// With {2, 1, 1} the lowest count is 1 and b is the first to have it. With {1} only a has an
// entry, so b and c count as 0 and b wins on index. An empty list is a three-way tie, which goes
// to a.
INSTANTIATE_TEST_SUITE_P(Counts, UnusedFirst,
                         ::testing::ValuesIn(std::vector<UnusedFirstCase>{
                             UnusedFirstCase{{1, 0, 0}, "b"}, UnusedFirstCase{{2, 1, 1}, "b"},
                             UnusedFirstCase{{0, 0, 0}, "a"}, UnusedFirstCase{{}, "a"}, UnusedFirstCase{{1}, "b"}}));

TEST(EffectSelection, EmptyPoolPicksNothing) {
    // An empty member list yields an empty name instead of an error, and the cursor "x" is handed
    // back unchanged.
    EffectMemberPick pick = pickEffectMember({}, {}, EffectSelectionPolicy::RoundRobin, "x", 3);
    EXPECT_EQ(pick.member, "");
    EXPECT_EQ(pick.cursor, "x");
}

TEST(EffectSelection, RoundRobinIsSharedByEverySlotAndRestartsAfterRedefinition) {
    Effects effects = sample();
    EffectSelection selection(1);
    // Four slots over three members, so the last one shows the walk wrapping round to a. The slots
    // share nothing but the selection object, which is therefore where the cursor must live.
    std::vector<EffectSlot> slots(4, configured("rr"));
    std::vector<std::string> got;
    for (EffectSlot& slot : slots) {
        EXPECT_TRUE(selection.resolve(slot, effects, EffectKind::Window, {}, true));
        got.push_back(slot.resolvedName);
        EXPECT_EQ(slot.resolvedPool, "rr");
    }
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "a"}));

    // The cursor member b goes away: the state is dropped, the next pick starts over.
    EffectSlot next = configured("rr");
    selection.resolve(next, effects, EffectKind::Window, {}, true); // cursor now b
    // The cursor names b, the member removed here. Carrying on from b's old place would give c, so
    // the a expected below proves that the walk really restarted.
    effects.pools[1].members = {"a", "c"};
    selection.reconcile(effects);
    EXPECT_EQ(selection.policies().count("rr"), 0u);
    // A new slot is needed: next already shows a pick from rr, and a slot that shows or remembers
    // a member may keep it without picking.
    EffectSlot fresh = configured("rr");
    selection.resolve(fresh, effects, EffectKind::Window, {}, true);
    EXPECT_EQ(fresh.resolvedName, "a");
}

TEST(EffectSelection, APolicyChangeLosesTheCursor) {
    Effects effects = sample();
    EffectSelection selection(1);
    EffectSlot slot = configured("rr");
    selection.resolve(slot, effects, EffectKind::Window, {}, true);
    // The cursor is the name of the member picked last, not an index.
    ASSERT_EQ(selection.policies().at("rr").cursor, "a");
    // The members stay as they were, so the policy change alone must cause reconcile to drop the
    // state.
    effects.pools[1].selection = EffectSelectionPolicy::Random;
    selection.reconcile(effects);
    EXPECT_EQ(selection.policies().count("rr"), 0u);
}

TEST(EffectSelection, RandomWithOneMemberStillDrawsFromTheGenerator) {
    Effects effects = sample();
    Effects wide;
    std::vector<std::string> many;
    // With a hundred members, two successive draws are unlikely to land on the same one, so the
    // comparison at the end can tell the first draw from the second.
    for (int i = 0; i < 100; ++i) {
        many.push_back("m" + std::to_string(i));
        wide.presets.push_back(preset(many.back(), EffectKind::Window));
    }
    wide.presets.push_back(preset("a", EffectKind::Window));
    wide.pools.push_back(pool("many", EffectKind::Window, many, EffectSelectionPolicy::Random));
    wide.pools.push_back(pool("one", EffectKind::Window, {"a"}, EffectSelectionPolicy::Random));

    // Both selections start from seed 7 and so produce the same sequence. One spends its first
    // draw on the one-member pool, the other on the large pool; their second draws agree only if
    // the one-member pick consumed a draw as well. A shortcut for single members would shift the
    // sequence and break this.
    EffectSelection oneThenMany(7), manyTwice(7);
    EXPECT_EQ(oneThenMany.pick(wide.pools[1], {}), "a");
    const std::string afterOne = oneThenMany.pick(wide.pools[0], {});
    manyTwice.pick(wide.pools[0], {});
    EXPECT_EQ(afterOne, manyTwice.pick(wide.pools[0], {}));
}

TEST(EffectSelection, APoolKeepsThePresetTheSlotAlreadyShows) {
    Effects effects = sample();
    EffectSelection selection(1);
    EffectSlot slot = configured("b");
    selection.resolve(slot, effects, EffectKind::Window, {}, true);
    ASSERT_EQ(slot.resolvedName, "b");
    // The slot shows b through a plain preset selector, and b is also a member of rr. Resolving
    // therefore adopts the pool without a pick, which leaves the shared round robin cursor
    // uncreated.
    slot.configuredSelector = "rr";
    selection.resolve(slot, effects, EffectKind::Window, {}, true);
    EXPECT_EQ(slot.resolvedName, "b");
    EXPECT_EQ(slot.resolvedPool, "rr");
    EXPECT_EQ(selection.policies().count("rr"), 0u) << "no pick was made";

    // A remembered pick that is still a member wins.
    EffectSlot remembered = configured("b");
    // The entry is written by hand so that the shown preset b and the remembered pick c are both
    // valid members of rr and disagree; the remembered one has to win.
    remembered.poolPicks["rr"] = "c";
    selection.resolve(remembered, effects, EffectKind::Window, {}, true);
    remembered.configuredSelector = "rr";
    selection.resolve(remembered, effects, EffectKind::Window, {}, true);
    EXPECT_EQ(remembered.resolvedName, "c");
}

TEST(EffectSelection, ASlotComesBackToItsPoolMemberButSetPicksAnew) {
    Effects effects = sample();
    EffectSelection selection(1);
    EffectSlot slot = configured("p");
    // Count 1 on a makes b the first unused member. The pick is also remembered in the slot under
    // the pool's name.
    selection.resolve(slot, effects, EffectKind::Window, std::vector<uint64_t>{1, 0, 0}, true);
    ASSERT_EQ(slot.resolvedName, "b");
    slot.configuredSelector = "q";
    selection.resolve(slot, effects, EffectKind::Window, {}, true);
    EXPECT_EQ(slot.resolvedName, "q");
    slot.configuredSelector = "p";
    // The slot now shows q, which is no member of p, so b can only come from the remembered pick;
    // the counts {0, 5, 0} would lead to a.
    selection.resolve(slot, effects, EffectKind::Window, std::vector<uint64_t>{0, 5, 0}, true);
    EXPECT_EQ(slot.resolvedName, "b") << "remembered, although unused_first would choose a";

    // Set with the same pool and the same counts ignores the remembered b and picks by policy,
    // giving a. The source turns to Runtime even though the configured selector is also p.
    EffectActionResult set =
        selection.apply(slot, effects, EffectKind::Window, EffectSlotAction::Set, "p", std::vector<uint64_t>{0, 5, 0});
    EXPECT_TRUE(set.changed);
    EXPECT_EQ(slot.resolvedName, "a");
    EXPECT_EQ(slot.source(), EffectSelectorSource::Runtime);
}

TEST(EffectSelection, OffSuppressesAndToggleShowsAgain) {
    Effects effects = sample();
    EffectSelection selection(1);
    EffectSlot slot = configured("");
    ASSERT_TRUE(selection.apply(slot, effects, EffectKind::Window, EffectSlotAction::Set, "q", {}).changed);
    // The name "off" is not looked up as a preset: it suppresses the slot. The runtime selector
    // and the resolved name survive, and only effectiveName becomes empty, which is how Toggle can
    // bring q back without being given a name.
    EXPECT_TRUE(selection.apply(slot, effects, EffectKind::Window, EffectSlotAction::Set, "off", {}).changed);
    EXPECT_TRUE(slot.suppressed);
    EXPECT_EQ(slot.runtimeSelector, "q");
    EXPECT_EQ(slot.effectiveName(), "");
    EXPECT_EQ(slot.resolvedName, "q");
    EXPECT_TRUE(selection.apply(slot, effects, EffectKind::Window, EffectSlotAction::Toggle, "", {}).changed);
    EXPECT_EQ(slot.effectiveName(), "q");

    // A slot that shows nothing cannot be suppressed.
    EffectSlot empty;
    // Toggling an empty slot is a no-op rather than a refusal: there is no error, but also no
    // change, so a caller must check both fields.
    EffectActionResult toggled = selection.apply(empty, effects, EffectKind::Window, EffectSlotAction::Toggle, "", {});
    EXPECT_FALSE(toggled.error);
    EXPECT_FALSE(toggled.changed);
    EXPECT_FALSE(empty.suppressed);
}

struct RefusalCase {
    EffectSlotAction action;
    const char* selector; // the slot's configured selector
    const char* name;
    EffectKind kind;
    const char* error;
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, LeaveTheSlotAlone) {
    Effects effects = sample();
    EffectSelection selection(1);
    EffectSlot slot = configured(GetParam().selector);
    // Resolving first gives the slot real state where the selector names something, as q does, so
    // the comparison below covers more than an empty slot.
    selection.resolve(slot, effects, GetParam().kind, {}, true);
    // The whole slot is copied and compared, so a refused action that had already written some
    // field would be caught.
    const EffectSlot before = slot;
    EffectActionResult result = selection.apply(slot, effects, GetParam().kind, GetParam().action, GetParam().name, {});
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, GetParam().error);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(slot, before);
}

// A name must exist, be of the slot's kind and, for Cycle, be a pool. Cycle without a name needs a
// slot already resolved through a pool, which q is not. Toggle and Reset refuse even a valid name.
// The messages are compared in full, so rewording one means changing its row.
INSTANTIATE_TEST_SUITE_P(
    Actions, Refusals,
    ::testing::ValuesIn(std::vector<RefusalCase>{
        RefusalCase{EffectSlotAction::Set, "", "", EffectKind::Window, "effect name is required"},
        RefusalCase{EffectSlotAction::Set, "", "nope", EffectKind::Window, "unknown effect 'nope'"},
        RefusalCase{EffectSlotAction::Set, "", "glow", EffectKind::Window,
                    "effect 'glow' is a border preset, not a window preset"},
        RefusalCase{EffectSlotAction::Cycle, "q", "", EffectKind::Window, "no pool to cycle"},
        RefusalCase{EffectSlotAction::Cycle, "", "edges", EffectKind::Window,
                    "effect 'edges' is a border pool, not a window pool"},
        RefusalCase{EffectSlotAction::Cycle, "", "q", EffectKind::Window, "effect 'q' is a preset; a pool is required"},
        RefusalCase{EffectSlotAction::Toggle, "", "q", EffectKind::Window, "unexpected effect argument"},
        RefusalCase{EffectSlotAction::Reset, "", "q", EffectKind::Window, "unexpected effect argument"}}));

TEST(EffectSelection, CycleWalksThePoolAndAOneMemberPoolOnlyTakesOver) {
    Effects effects = sample();
    EffectSelection selection(1);
    EffectSlot slot = configured("p");
    selection.resolve(slot, effects, EffectKind::Window, {}, true);
    ASSERT_EQ(slot.resolvedName, "a");
    std::vector<std::string> walked;
    for (int i = 0; i < 3; ++i) {
        // Cycle follows member order and ignores the pool's policy: with empty counts unused_first
        // would answer a each time, while the walk goes from a to b, c and back to a. Without a
        // name it uses the pool the slot is resolved through and makes that the runtime selector.
        EXPECT_TRUE(selection.apply(slot, effects, EffectKind::Window, EffectSlotAction::Cycle, "", {}).changed);
        walked.push_back(slot.resolvedName);
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(slot.runtimeSelector, "p");

    EffectSlot solo = configured("solo");
    selection.resolve(solo, effects, EffectKind::Window, {}, true);
    // The shown preset stays a throughout. The first cycle counts as a change only because it sets
    // the runtime selector; the second finds that already set and reports none.
    EXPECT_TRUE(selection.apply(solo, effects, EffectKind::Window, EffectSlotAction::Cycle, "", {}).changed)
        << "the runtime selector is set";
    EXPECT_FALSE(selection.apply(solo, effects, EffectKind::Window, EffectSlotAction::Cycle, "", {}).changed);
    EXPECT_EQ(solo.resolvedName, "a");
}

TEST(EffectSelection, ResetDropsTheRuntimeStateAndPicksAgain) {
    Effects effects = sample();
    EffectSelection selection(1);
    EffectSlot slot = configured("p");
    selection.resolve(slot, effects, EffectKind::Window, std::vector<uint64_t>{0, 0, 0}, true);
    ASSERT_EQ(slot.resolvedName, "a");
    // These two actions leave both a runtime selector and a suppressed slot, so the reset has two
    // separate things to clear.
    selection.apply(slot, effects, EffectKind::Window, EffectSlotAction::Set, "q", {});
    selection.apply(slot, effects, EffectKind::Window, EffectSlotAction::Set, "off", {});
    // The counts {3, 0, 1} make b the least held member, while the slot still remembers a from its
    // first resolve. Getting b shows that Reset picks anew, as Set does.
    EffectActionResult reset =
        selection.apply(slot, effects, EffectKind::Window, EffectSlotAction::Reset, "", std::vector<uint64_t>{3, 0, 1});
    EXPECT_TRUE(reset.changed);
    EXPECT_FALSE(slot.runtimeSelector);
    EXPECT_FALSE(slot.suppressed);
    EXPECT_EQ(slot.resolvedName, "b") << "a fresh pick, not the remembered a";
    EXPECT_EQ(slot.source(), EffectSelectorSource::Default);
}

TEST(EffectSelection, PruneDropsAnInvalidRuntimeSelectorAndStalePicks) {
    Effects effects = sample();
    EffectSelection selection(1);
    EffectSlot slot = configured("p");
    selection.resolve(slot, effects, EffectKind::Window, {}, true);
    selection.apply(slot, effects, EffectKind::Window, EffectSlotAction::Set, "q", {});
    effects.presets.erase(effects.presets.begin() + 3); // q
    // Removing a makes the pick remembered for p stale, apart from the runtime selector q that has
    // just lost its preset. One prune has to clean up both.
    effects.pools[0].members = {"b", "c"};
    // The dropped selector is returned, so that the caller can report it. Prune does not touch
    // what the slot shows; a resolve must follow before it falls back to its configured pool.
    EXPECT_EQ(selection.prune(slot, effects, EffectKind::Window), "q");
    EXPECT_FALSE(slot.runtimeSelector);
    EXPECT_EQ(slot.resolvedName, "q") << "until the slot is resolved again";
    EXPECT_EQ(slot.poolPicks.count("p"), 0u);
    // With nothing invalid left, a second prune returns no value.
    EXPECT_FALSE(selection.prune(slot, effects, EffectKind::Window));
}

TEST(EffectSelection, NothingResolvesWhileDisabled) {
    Effects effects = sample();
    EffectSelection selection(1);
    EffectSlot slot = configured("q");
    // The last argument says whether effects are enabled. With false even the valid preset q is
    // not resolved.
    EXPECT_FALSE(selection.resolve(slot, effects, EffectKind::Window, {}, false));
    EXPECT_EQ(slot.resolvedName, "");
    // Names of another kind or of nothing resolve to nothing.
    slot.configuredSelector = "edges";
    EXPECT_FALSE(selection.resolve(slot, effects, EffectKind::Window, {}, true));
    EXPECT_EQ(slot.resolvedName, "");
}

TEST(EffectSelection, HoldCountsSkipSuppressedExcludedAndForeignSlots) {
    const EffectPool p = pool("p", EffectKind::Window, {"a", "b"});
    EffectSlot onA, onB, suppressed, other, excluded;
    // These three slots have identical pool and name, so only the suppressed flag and the excluded
    // address set them apart.
    for (EffectSlot* slot : {&onA, &suppressed, &excluded}) {
        slot->resolvedPool = "p";
        slot->resolvedName = "a";
    }
    onB.resolvedPool = "p";
    onB.resolvedName = "b";
    suppressed.suppressed = true;
    other.resolvedPool = "q";
    other.resolvedName = "a";
    const EffectSlot* slots[] = {&onA, &onB, &suppressed, &other, &excluded, nullptr};
    // Counts come back in member order. Four slots show a, but one is suppressed, one was picked
    // through pool q and one is excluded, which leaves 1; b has 1. The null entry is skipped. The
    // exclusion goes by address, since onA has the same contents and still counts.
    EXPECT_EQ(effectPoolHoldCounts(p, slots, &excluded), (EffectHoldCounts{1, 1}));
}

TEST(EffectSelection, RuleSelectorsWinOverTheDefault) {
    EffectSlot slot;
    configureSlotSelector(slot, std::string("glow"), "plain");
    EXPECT_EQ(slot.configuredSelector, "glow");
    EXPECT_EQ(slot.configuredSource, EffectSelectorSource::Rule);
    // Without a rule selector both fields are overwritten, so a slot that a rule once configured
    // does not keep the Rule source.
    configureSlotSelector(slot, std::nullopt, "plain");
    EXPECT_EQ(slot.configuredSelector, "plain");
    EXPECT_EQ(slot.configuredSource, EffectSelectorSource::Default);
    EXPECT_EQ(effectSelectorSourceName(EffectSelectorSource(9)), "default");
}

struct GateCase {
    BorderEffectGate gate;
    bool applies;
};

class BorderGate : public ::testing::TestWithParam<GateCase> {};

TEST_P(BorderGate, DecidesWhetherTheBorderEffectIsDrawn) {
    EXPECT_EQ(borderEffectApplies(GetParam().gate), GetParam().applies);
}

// The flags are given by position, so reordering the members of the gate would silently change
// what each row means. In these rows the effect applies when the third flag and at least one of
// the first two are set and the last two are clear.
INSTANTIATE_TEST_SUITE_P(
    Flags, BorderGate,
    ::testing::ValuesIn(std::vector<GateCase>{
        GateCase{{true, false, true, false, false}, true}, GateCase{{false, false, true, false, false}, false},
        GateCase{{false, true, true, false, false}, true}, GateCase{{true, false, true, true, false}, false},
        GateCase{{true, false, true, false, true}, false}, GateCase{{true, true, false, false, false}, false}}));

TEST(BorderPadding, OnlyACompiledBorderPresetPads) {
    EffectPreset border = preset("glow", EffectKind::Border);
    border.padding = 12;
    EffectPreset window = preset("tint", EffectKind::Window);
    // The window preset has the same padding as the border one, so its 0 below comes from its kind
    // and not from a missing value. A null preset also gives 0.
    window.padding = 12;
    EXPECT_EQ(borderPresetPadding(&border, true), 12);
    EXPECT_EQ(borderPresetPadding(&border, false), 0);
    EXPECT_EQ(borderPresetPadding(&window, true), 0);
    EXPECT_EQ(borderPresetPadding(nullptr, true), 0);
}

} // namespace
