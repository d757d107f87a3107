/*
 * Exercises the scene graph's node operations directly, with no output and no rendering. The
 * fixture gives each test a fresh scene and destroys its root afterwards, which takes along
 * whatever nodes the test left in it. A test builds a small tree, changes it and reads the result
 * back from the node's fields, from its visible region or from what a listener recorded. Visible
 * regions are in scene coordinates, so a node that moved is probed at its moved place. Sibling
 * lists run from bottom to top: a list head's next is the lowest node and its prev the topmost.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene_test_util.hpp"

namespace halvoren::test {
namespace {

class SceneNodes : public ::testing::Test {
      protected:
	void SetUp() override {
		scene = wlr_scene_create();
	}
	void TearDown() override {
		wlr_scene_node_destroy(&scene->tree.node);
	}

	wlr_scene_rect *rect(wlr_scene_tree *parent, int w, int h,
		const float color[4] = kOpaqueRed) {
		return wlr_scene_rect_create(parent, w, h, color);
	}

	wlr_scene *scene = nullptr;
};

TEST_F(SceneNodes, SceneDefaults) {
	// The root node sits at the very start of the scene, so a pointer to the one can be cast to
	// the other.
	EXPECT_EQ(static_cast<void *>(scene), static_cast<void *>(&scene->tree.node));
	EXPECT_EQ(scene->tree.node.parent, nullptr);
	EXPECT_TRUE(scene->restack_xwayland_surfaces);
	EXPECT_TRUE(scene->calculate_visibility);
	EXPECT_EQ(scene->background_color[3], 1.0f);
	EXPECT_EQ(scene->blur_data.num_passes, 3);
}

TEST_F(SceneNodes, NewNodesStackOnTop) {
	wlr_scene_rect *a = rect(&scene->tree, 10, 10);
	wlr_scene_tree *tree = wlr_scene_tree_create(&scene->tree);
	EXPECT_TRUE(a->node.enabled);
	EXPECT_EQ(a->node.type, WLR_SCENE_NODE_RECT);
	EXPECT_EQ(tree->node.parent, &scene->tree);
	EXPECT_EQ(scene->tree.children.prev, &tree->node.link);
	EXPECT_EQ(scene->tree.children.next, &a->node.link);
	// The rect covers 0 to 10 on both axes and nothing lies over it. A tree has no area of its
	// own, so its region stays empty.
	EXPECT_TRUE(regionContains(&a->node.visible, 5, 5));
	EXPECT_TRUE(regionEmpty(&tree->node.visible));
}

TEST_F(SceneNodes, RestackingThatChangesNothingNotifiesNobody) {
	wlr_scene_rect *bottom = rect(&scene->tree, 10, 10);
	wlr_scene_rect *top = rect(&scene->tree, 10, 10);
	SignalRecorder updates;
	ASSERT_TRUE(wlr_scene_node_add_update_listener(&scene->tree.node, &updates.listener));

	// The two rects are already neighbours in this order, at the origin and enabled, so each of
	// these six calls asks for what is already there.
	wlr_scene_node_place_above(&top->node, &bottom->node);
	wlr_scene_node_raise_to_top(&top->node);
	wlr_scene_node_lower_to_bottom(&bottom->node);
	wlr_scene_node_place_below(&bottom->node, &top->node);
	wlr_scene_node_set_position(&top->node, 0, 0);
	wlr_scene_node_set_enabled(&top->node, true);
	EXPECT_EQ(updates.count(), 0u);

	// Now the order really changes, from bottom, top to top, bottom. Only a minimum is checked,
	// not how many notifications one restack causes.
	wlr_scene_node_raise_to_top(&bottom->node);
	EXPECT_EQ(scene->tree.children.prev, &bottom->node.link);
	EXPECT_GE(updates.count(), 1u);
}

TEST_F(SceneNodes, RestackingAgainstAStrangerIsRefused) {
	wlr_scene_tree *other = wlr_scene_tree_create(&scene->tree);
	wlr_scene_rect *a = rect(&scene->tree, 10, 10);
	wlr_scene_rect *b = rect(other, 10, 10);
	// Placing needs two siblings. Here b lives under another tree, and in the next call the node
	// is its own reference; both calls must leave a under the root and topmost.
	wlr_scene_node_place_above(&a->node, &b->node);
	wlr_scene_node_place_below(&a->node, &a->node);
	EXPECT_EQ(a->node.parent, &scene->tree);
	EXPECT_EQ(scene->tree.children.prev, &a->node.link);
}

TEST_F(SceneNodes, ListenerOnTreeHearsGrandchild) {
	wlr_scene_tree *outer = wlr_scene_tree_create(&scene->tree);
	wlr_scene_tree *inner = wlr_scene_tree_create(outer);
	wlr_scene_rect *leaf = rect(inner, 10, 10);
	SignalRecorder updates;
	ASSERT_TRUE(wlr_scene_node_add_update_listener(&outer->node, &updates.listener));
	wlr_scene_rect_set_size(leaf, 20, 20);
	ASSERT_EQ(updates.count(), 1u);
	// The listener sits two levels above the rect, and the signal's data is the node that changed,
	// not the tree listened on.
	EXPECT_EQ(updates.data[0], &leaf->node);
}

TEST_F(SceneNodes, DisablingATreeClearsAndRestoresVisibility) {
	wlr_scene_tree *tree = wlr_scene_tree_create(&scene->tree);
	wlr_scene_rect *a = rect(tree, 10, 10);
	wlr_scene_rect *b = rect(tree, 10, 10);
	wlr_scene_node_set_position(&b->node, 20, 0);
	wlr_scene_rect *below = rect(&scene->tree, 50, 50);
	// The rect was created last and so on top. Lowered, it loses the point (5, 5) to the opaque
	// rect a.
	wlr_scene_node_lower_to_bottom(&below->node);
	EXPECT_FALSE(regionContains(&below->node.visible, 5, 5));

	// Only the tree is switched off. Its children lose their visible regions with it, and the rect
	// below gets the covered area back.
	wlr_scene_node_set_enabled(&tree->node, false);
	EXPECT_TRUE(regionEmpty(&a->node.visible));
	EXPECT_TRUE(regionEmpty(&b->node.visible));
	EXPECT_TRUE(regionContains(&below->node.visible, 5, 5));

	wlr_scene_node_set_enabled(&tree->node, true);
	EXPECT_TRUE(regionContains(&a->node.visible, 5, 5));
	// Rect b starts at x 20 and is 10 wide, so 25 lies inside it and outside a.
	EXPECT_TRUE(regionContains(&b->node.visible, 25, 5));
	EXPECT_FALSE(regionContains(&below->node.visible, 5, 5));
}

TEST_F(SceneNodes, CoordsUnderDisabledAncestor) {
	wlr_scene_tree *tree = wlr_scene_tree_create(&scene->tree);
	wlr_scene_node_set_position(&tree->node, 10, 20);
	wlr_scene_rect *leaf = rect(tree, 5, 5);
	wlr_scene_node_set_position(&leaf->node, 1, 2);
	int x = 0, y = 0;
	EXPECT_TRUE(wlr_scene_node_coords(&leaf->node, &x, &y));
	wlr_scene_node_set_enabled(&tree->node, false);
	// Cleared so that the checks below can't pass on values left by the first call.
	x = y = 0;
	EXPECT_FALSE(wlr_scene_node_coords(&leaf->node, &x, &y));
	// The coordinates are filled in even when the result is false: 10 + 1 and 20 + 2, the sum of
	// the offsets up to the root.
	EXPECT_EQ(x, 11);
	EXPECT_EQ(y, 22);
}

struct BufferVisit {
	wlr_scene_buffer *buffer;
	int x, y;
};

// The data pointer must be a vector of BufferVisit; each call appends one entry, so the vector
// also keeps the order of the walk.
void recordBuffer(wlr_scene_buffer *buffer, int sx, int sy, void *data) {
	static_cast<std::vector<BufferVisit> *>(data)->push_back({buffer, sx, sy});
}

TEST_F(SceneNodes, ForEachBuffer) {
	wlr_scene_tree *tree = wlr_scene_tree_create(&scene->tree);
	wlr_scene_node_set_position(&tree->node, 100, 50);
	wlr_scene_buffer *first = wlr_scene_buffer_create(tree, nullptr);
	wlr_scene_node_set_position(&first->node, 1, 2);
	wlr_scene_tree *hidden = wlr_scene_tree_create(tree);
	// This buffer is under a disabled tree and the rect further down is no buffer, so the walk
	// should report the first buffer alone.
	wlr_scene_buffer_create(hidden, nullptr);
	wlr_scene_node_set_enabled(&hidden->node, false);
	rect(tree, 4, 4);

	std::vector<BufferVisit> visits;
	wlr_scene_node_for_each_buffer(&tree->node, recordBuffer, &visits);
	ASSERT_EQ(visits.size(), 1u);
	EXPECT_EQ(visits[0].buffer, first);
	// The start node's own offset counts: 100 + 1 and 50 + 2.
	EXPECT_EQ(visits[0].x, 101);
	EXPECT_EQ(visits[0].y, 52);

	visits.clear();
	wlr_scene_node_for_each_buffer(&first->node, recordBuffer, &visits);
	ASSERT_EQ(visits.size(), 1u);
	// Started at the buffer itself, the walk adds no ancestor offsets, so the position is just 1,
	// 2.
	EXPECT_EQ(visits[0].x, 1);
	EXPECT_EQ(visits[0].y, 2);

	visits.clear();
	wlr_scene_node_set_enabled(&tree->node, false);
	wlr_scene_node_for_each_buffer(&tree->node, recordBuffer, &visits);
	EXPECT_TRUE(visits.empty());
}

// The hit test and the buffer walks pass over trees that hold no buffer or
// rect: what is created in, moved into or moved along with such a tree is
// still found, and what is gone is not.
TEST_F(SceneNodes, BuffersAndRectsAreFoundWhereverTheyAreCreatedOrMoved) {
	const float shade[4] = {0, 0, 0, 0.5f};
	wlr_scene_tree *shadows = wlr_scene_tree_create(&scene->tree);
	wlr_scene_shadow_create(shadows, 200, 200, 0, shade, 4.0f);
	wlr_scene_tree *home = wlr_scene_tree_create(&scene->tree);
	wlr_scene_tree *mid = wlr_scene_tree_create(&scene->tree);
	wlr_scene_tree *deep = wlr_scene_tree_create(mid);
	wlr_scene_rect *target = rect(home, 20, 20);
	wlr_scene_node_set_position(&target->node, 10, 10);
	wlr_scene_buffer *buffer = wlr_scene_buffer_create(home, nullptr);
	// Counts the buffers that a walk from the root reaches.
	auto buffers = [&] {
		std::vector<BufferVisit> visits;
		wlr_scene_node_for_each_buffer(&scene->tree.node, recordBuffer, &visits);
		return visits.size();
	};
	auto hit = [&](double x, double y) {
		return wlr_scene_node_at(&scene->tree.node, x, y, nullptr, nullptr);
	};
	EXPECT_EQ(hit(15, 15), &target->node);
	// The shadow covers this point, but shadows are not hit; the target ends at 30.
	EXPECT_EQ(hit(100, 100), nullptr);

	// Positions are relative to the parent. All the trees here stay at the origin, so the target
	// remains at 10, 10 in the scene through every move.
	wlr_scene_node_reparent(&target->node, deep);
	wlr_scene_node_reparent(&buffer->node, deep);
	EXPECT_EQ(hit(15, 15), &target->node);
	EXPECT_EQ(buffers(), 1u);

	// Moved with the tree that holds them, under a tree of shadows only.
	wlr_scene_node_reparent(&mid->node, shadows);
	EXPECT_EQ(hit(15, 15), &target->node);
	EXPECT_EQ(buffers(), 1u);
	// The old parent is empty by now, and destroying it must not touch the nodes that left it.
	wlr_scene_node_destroy(&home->node);
	EXPECT_EQ(hit(15, 15), &target->node);

	wlr_scene_node_destroy(&target->node);
	EXPECT_EQ(hit(15, 15), nullptr);
	wlr_scene_node_destroy(&buffer->node);
	EXPECT_EQ(buffers(), 0u);

	// The chain is now shadows, mid, deep, inner, and it holds no buffer or rect until these two
	// are created at its end.
	wlr_scene_tree *inner = wlr_scene_tree_create(deep);
	wlr_scene_rect *late = rect(inner, 5, 5);
	wlr_scene_buffer_create(inner, nullptr);
	EXPECT_EQ(hit(2, 2), &late->node);
	EXPECT_EQ(buffers(), 1u);
}

TEST_F(SceneNodes, ReparentingUnderItselfOrADescendantIsRefused) {
	wlr_scene_tree *outer = wlr_scene_tree_create(&scene->tree);
	wlr_scene_tree *inner = wlr_scene_tree_create(outer);
	wlr_scene_tree *deepest = wlr_scene_tree_create(inner);

	// Accepting this would close a loop cut off from the root. The node itself and a null parent
	// are refused as well, with the tree left as it was.
	wlr_scene_node_reparent(&outer->node, deepest);
	wlr_scene_node_reparent(&outer->node, outer);
	wlr_scene_node_reparent(&outer->node, nullptr);
	EXPECT_EQ(outer->node.parent, &scene->tree);
	EXPECT_EQ(deepest->node.parent, inner);

	wlr_scene_node_reparent(&deepest->node, &scene->tree);
	EXPECT_EQ(deepest->node.parent, &scene->tree);
	// Moving upwards is allowed, and the node arrives on top of its new siblings.
	EXPECT_EQ(scene->tree.children.prev, &deepest->node.link);
}

TEST_F(SceneNodes, ReparentMovesVisibility) {
	wlr_scene_tree *left = wlr_scene_tree_create(&scene->tree);
	wlr_scene_tree *right = wlr_scene_tree_create(&scene->tree);
	wlr_scene_node_set_position(&right->node, 100, 0);
	wlr_scene_rect *leaf = rect(left, 10, 10);
	EXPECT_TRUE(regionContains(&leaf->node.visible, 5, 5));
	wlr_scene_node_reparent(&leaf->node, right);
	EXPECT_FALSE(regionContains(&leaf->node.visible, 5, 5));
	// The leaf keeps its local 0, 0, so the new parent's offset shifts its area to 100 to 110.
	EXPECT_TRUE(regionContains(&leaf->node.visible, 105, 5));
}

TEST_F(SceneNodes, ReparentBetweenScenesCarriesTheFailedCapturePolicy) {
	wlr_scene *other = wlr_scene_create();
	scene->capture_policy_failed = true;
	wlr_scene_rect *leaf = rect(&scene->tree, 10, 10);
	wlr_scene_node_reparent(&leaf->node, &other->tree);
	EXPECT_TRUE(other->capture_policy_failed);
	// The fixture knows only its own scene, so this one is destroyed here, together with the leaf
	// that moved into it.
	wlr_scene_node_destroy(&other->tree.node);
}

struct DestroyOrder {
	SignalRecorder tree, child;
};

TEST_F(SceneNodes, DestroyingATreeSignalsTheTreeFirst) {
	wlr_scene_tree *tree = wlr_scene_tree_create(&scene->tree);
	wlr_scene_rect *child = rect(tree, 10, 10);
	std::vector<int> order;
	// The listener has to stay the first member, because the handler casts the listener's address
	// back to the recorder.
	struct Recorder {
		wl_listener listener;
		std::vector<int> *order;
		int id;
	};
	Recorder treeRecorder{{}, &order, 1};
	Recorder childRecorder{{}, &order, 2};
	auto notify = [](wl_listener *listener, void *) {
		auto *recorder = reinterpret_cast<Recorder *>(listener);
		recorder->order->push_back(recorder->id);
		// Unlinks itself while the signal's list still exists; the node holding that list is being
		// destroyed.
		wl_list_remove(&listener->link);
	};
	treeRecorder.listener.notify = notify;
	childRecorder.listener.notify = notify;
	wl_signal_add(&tree->node.events.destroy, &treeRecorder.listener);
	wl_signal_add(&child->node.events.destroy, &childRecorder.listener);
	wlr_scene_node_destroy(&tree->node);
	EXPECT_EQ(order, (std::vector<int>{1, 2}));
	EXPECT_TRUE(wl_list_empty(&scene->tree.children));
	// A null node is accepted and ignored.
	wlr_scene_node_destroy(nullptr);
}

TEST_F(SceneNodes, SizesByKind) {
	int w, h;
	wlr_scene_tree *tree = wlr_scene_tree_create(&scene->tree);
	scene_node_get_size(&tree->node, &w, &h);
	EXPECT_EQ(w, 0);
	wlr_scene_buffer *buffer = wlr_scene_buffer_create(&scene->tree, nullptr);
	buffer->buffer_width = 30;
	buffer->buffer_height = 10;
	buffer->transform = WL_OUTPUT_TRANSFORM_90;
	scene_node_get_size(&buffer->node, &w, &h);
	// The quarter turn swaps the sides: 30 by 10 becomes 10 by 30.
	EXPECT_EQ(w, 10);
	EXPECT_EQ(h, 30);
	buffer->dst_width = 7;
	buffer->dst_height = 8;
	scene_node_get_size(&buffer->node, &w, &h);
	// An explicit destination size takes precedence over the buffer's size and is not rotated.
	EXPECT_EQ(w, 7);
	EXPECT_EQ(h, 8);
	// The sizes were written by hand on a node without a buffer, so they go back to zero before
	// the scene is torn down.
	buffer->buffer_width = buffer->buffer_height = 0;
	buffer->dst_width = buffer->dst_height = 0;
}

TEST_F(SceneNodes, BackgroundColorIsStored) {
	const float color[4] = {0.1f, 0.2f, 0.3f, 1.0f};
	wlr_scene_set_background_color(scene, color);
	EXPECT_EQ(scene->background_color[2], 0.3f);
}

} // namespace
} // namespace halvoren::test
