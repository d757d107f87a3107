// The dwindle split tree: walks, insertion, arrangement, removal, swapping,
// moving a window to a neighbouring place, and the width and height
// fractions expressed through the split ratios.

#include "layout/dwindle_layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "layout/layout_math.hpp"

namespace halvoren {

using layout_math::roundToInt;
using Type = DwindleLayout::Node::Type;

namespace {

// Keeps tiled windows as the leaves of a binary tree whose inner nodes divide their box between
// two children by a ratio. Inserting, detaching and swapping edit the tree and then rebuild
// `columns_`, which lists the leaves in tree order, one window per column, so a column index is a
// leaf's position in that order. Arranging walks the tree from the root, storing each node's box
// and filling `targets_`, which the geometry lookups read. Boxes and targets describe the last
// arrangement, so most edits show on screen only after the next one.
constexpr double kMinShare = 0.1;
// A split gives neither child more than this or less than kMinShare, so a full width window still
// leaves its neighbour a tenth of each split.
constexpr double kMaxShare = 0.9;
// Absorbs floating point error: the share of a second child is stored as 1 - share and computed
// back, so the product may miss the exact power by a hair.
constexpr double kFullWidthTolerance = 0.0001;

// Calls `visit` for every node in tree order, first child before second.
template <typename Visit>
void walk(DwindleLayout::Node* root, Visit&& visit) {
    // An explicit stack takes the place of recursion. The second child is pushed before the first
    // so that the first is popped and visited first; a visitor that returns true ends the walk.
    std::vector<DwindleLayout::Node*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        DwindleLayout::Node* node = stack.back();
        stack.pop_back();
        if (visit(node)) return;
        if (node->second) stack.push_back(node->second.get());
        if (node->first) stack.push_back(node->first.get());
    }
}

std::unique_ptr<DwindleLayout::Node> makeLeaf(View* view, DwindleLayout::Node* parent) {
    auto leaf = std::make_unique<DwindleLayout::Node>();
    leaf->view = view;
    leaf->parent = parent;
    return leaf;
}

// How far a point lies outside the pixels [low, low + size) along one axis.
double axisDistance(int32_t low, int32_t size, double point) {
    const double below = static_cast<double>(low) - point;
    // The last pixel inside is low + size - 1. For low 100 and size 50, point 90 is 10 away, point
    // 120 is 0 away and point 160 is 11 away.
    const double above = point - (static_cast<double>(low) + size - 1);
    return std::max({below, above, 0.0});
}

} // namespace

DwindleLayout::~DwindleLayout() = default;

// Tree walks -----------------------------------------------------------------

DwindleLayout::Node* DwindleLayout::findNode(const View* view) const {
    Node* found = nullptr;
    if (!view) return nullptr;
    walk(root_.get(), [&](Node* node) {
        if (node->type == Type::Leaf && node->view == view) found = node;
        return found != nullptr;
    });
    return found;
}

DwindleLayout::Node* DwindleLayout::nodeAtFlatIndex(int index) const {
    if (index < 0) return nullptr;
    Node* found = nullptr;
    int count = 0;
    walk(root_.get(), [&](Node* node) {
        // The type test comes first, so the counter advances on leaves only and inner nodes do not
        // shift the index.
        if (node->type == Type::Leaf && count++ == index) found = node;
        return found != nullptr;
    });
    return found;
}

// Lists the ancestors that split along `orientation`, from the nearest to the outermost. A node
// still of type Auto matches neither orientation until an arrangement settles it.
std::vector<DwindleLayout::Split> DwindleLayout::splits(Node* node, Node::Type orientation) const {
    std::vector<Split> path;
    for (Node* child = node; child && child->parent; child = child->parent)
        if (child->parent->type == orientation) path.push_back({child->parent, child->parent->first.get() == child});
    // Going back from the outermost split, each entry's scale becomes the product of the shares
    // above it. With an outer share of 0.5 and an inner one of 0.6, the outer scale is 1.0 and the
    // inner 0.5.
    double scale = 1.0;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        it->scale = scale;
        scale *= splitShare(*it);
    }
    return path;
}

double DwindleLayout::splitShare(const Split& split) {
    return split.viaFirst ? split.node->ratio : 1.0 - split.node->ratio;
}

void DwindleLayout::setSplitShare(const Split& split, double share) {
    split.node->ratio = split.viaFirst ? share : 1.0 - share;
}

// Changes the nearest split first and goes outward only while the wish is not met, so distant
// windows are disturbed as little as possible. With two shares of 0.5 and a wish of 0.6, the inner
// split needs 0.6 / 0.5 = 1.2 and gets 0.9; the outer then needs 0.6 / 0.9, about 0.67, and the
// loop stops. A wish that is still unmet at the outermost split stays clamped, and the result is
// true all the same.
bool DwindleLayout::applyFraction(const std::vector<Split>& path, double fraction) {
    if (path.empty()) return false;
    const double target = std::clamp(fraction, kMinShare, 1.0);
    double acc = 1.0;
    for (const Split& split : path) {
        // `scale` covers the splits further out, not yet changed, and `acc` the shares already set
        // further in; their product is the fraction the leaf would have if this split's share were
        // 1.
        const double base = split.scale * acc;
        if (!(base > 0.0)) {
            setSplitShare(split, kMaxShare);
            acc *= kMaxShare;
            continue;
        }
        const double needed = target / base;
        const double share = std::clamp(needed, kMinShare, kMaxShare);
        setSplitShare(split, share);
        if (needed >= kMinShare && needed <= kMaxShare) break;
        acc *= share;
    }
    return true;
}

// Returns the owning pointer itself, so that assigning to it replaces the node in the tree, at the
// root as well as below a parent.
std::unique_ptr<DwindleLayout::Node>* DwindleLayout::slotOf(Node* node) {
    if (!node->parent) return &root_;
    return node->parent->first.get() == node ? &node->parent->first : &node->parent->second;
}

// Splitting and inserting ----------------------------------------------------

void DwindleLayout::splitLeaf(Node* leaf, View* view, Node::Type type, bool newFirst) {
    if (!leaf) return;
    View* old = leaf->view;
    leaf->type = type;
    leaf->view = nullptr;
    leaf->ratio = 0.5;
    leaf->first = makeLeaf(newFirst ? view : old, leaf);
    leaf->second = makeLeaf(newFirst ? old : view, leaf);
}

void DwindleLayout::splitLeafToward(Node* leaf, View* view, double x, double y) {
    if (!leaf) return;
    const wlr_box& b = leaf->box;
    // Uses the same width and height comparison as arrangeNode, so the side chosen here lies along
    // the axis the Auto split will get for this box; a square counts as side by side. In an 800 by
    // 600 box at x 0, a point at x 300 puts the new window first.
    const bool first = b.width < b.height ? y < b.y + b.height * 0.5 : x < b.x + b.width * 0.5;
    splitLeaf(leaf, view, Type::Auto, first);
}

void DwindleLayout::insertView(View* view, int index) {
    if (!view || findNode(view)) return;
    if (!root_) {
        root_ = makeLeaf(view, nullptr);
    } else {
        const int count = static_cast<int>(columns_.size());
        const int k = std::clamp(index, 0, count);
        // The new window goes behind the leaf before the index: with A, B, C and index 2, B is
        // split and the order becomes A, B, new, C. Index 0 has no leaf before it, so the first
        // leaf is split with the new window in front.
        splitLeaf(nodeAtFlatIndex(k == 0 ? 0 : k - 1), view, Type::Auto, k == 0);
    }
    rebuildFlatColumns();
}

// The row is ignored, since a column here holds a single window. The new window becomes a column
// of its own right behind the given one, so callers must look its column up again.
void DwindleLayout::insertViewIntoColumn(View* view, int column, int) {
    if (!view || findNode(view)) return;
    if (!root_) {
        root_ = makeLeaf(view, nullptr);
    } else {
        const int last = static_cast<int>(columns_.size()) - 1;
        splitLeaf(nodeAtFlatIndex(std::clamp(column, 0, std::max(last, 0))), view, Type::Auto, false);
    }
    rebuildFlatColumns();
}

void DwindleLayout::insertViewToward(View* view, int index, double x, double y) {
    if (!view || findNode(view)) return;
    const int k = std::min(static_cast<int>(columns_.size()), std::max(index, 0));
    Node* leaf = k >= 1 ? nodeAtFlatIndex(k - 1) : nullptr;
    // A leaf without a box has no halves to compare the point with, and index 0 has no preceding
    // leaf; both fall back to the plain insertion.
    if (!root_ || !leaf || leaf->box.width <= 0 || leaf->box.height <= 0) {
        insertView(view, index);
        return;
    }
    splitLeafToward(leaf, view, x, y);
    rebuildFlatColumns();
}

void DwindleLayout::insertViewSplitOnView(View* view, View* target, uint32_t edges) {
    if (!view || findNode(view)) return;
    Node* leaf = findNode(target);
    if (!leaf) return;
    if (edges == 0) {
        splitLeaf(leaf, view, Type::Auto, false);
    } else {
        const bool sideways = edges & (WLR_EDGE_LEFT | WLR_EDGE_RIGHT);
        splitLeaf(leaf, view, sideways ? Type::Horizontal : Type::Vertical, edges & (WLR_EDGE_LEFT | WLR_EDGE_TOP));
        // Without the lock, the next arrangement could choose the orientation from the box's shape
        // again and undo the edge that was asked for.
        leaf->orientationLocked = true;
    }
    rebuildFlatColumns();
}

// Arrangement ----------------------------------------------------------------

void DwindleLayout::arrange(const wlr_box& area) {
    const int32_t gap = outerInset();
    // The size is kept at 1 or more because arrangeNode ignores smaller boxes, which would leave
    // the layout without targets when the gaps exceed the area.
    arrangeArea(
        wlr_box{area.x + gap, area.y + gap, std::max(1, area.width - 2 * gap), std::max(1, area.height - 2 * gap)});
}

// Expects a box with the outer gap already taken off. Passing the root's stored box back in
// therefore repeats an arrangement without shrinking it again.
void DwindleLayout::arrangeArea(const wlr_box& box) {
    targets_.clear();
    if (root_) arrangeNode(root_.get(), box);
    rebuildFlatColumns();
}

void DwindleLayout::arrangeNode(Node* node, const wlr_box& box) {
    if (!node || box.width < 1 || box.height < 1) return;
    node->box = box;
    if (node->type == Type::Leaf) {
        if (node->view) targets_.push_back({node->view, box});
        return;
    }
    const bool preserve = config && config->preserveSplit;
    // An Auto split is settled here in any case. One already settled is chosen anew from its box
    // at each arrangement, unless it is locked or preserveSplit is on.
    if (node->type == Type::Auto || (!node->orientationLocked && !preserve))
        node->type = box.width < box.height ? Type::Vertical : Type::Horizontal;
    const int32_t gap = innerGap();
    const double ratio = std::clamp(node->ratio, kMinShare, kMaxShare);
    const bool sideways = node->type == Type::Horizontal;
    const int32_t length = sideways ? box.width : box.height;
    // The first child gives up half the gap and the second takes what remains, so rounding and odd
    // gaps leave no stray pixel. For length 1000, ratio 0.3 and gap 10 the sizes are 295 and 695,
    // which with the gap make 1000 again. The minimum of 1 can exceed the length in very small
    // boxes.
    const int32_t a = std::max(1, roundToInt(length * ratio) - gap / 2);
    const int32_t b = std::max(1, length - a - gap);
    wlr_box firstBox = box;
    wlr_box secondBox = box;
    if (sideways) {
        firstBox.width = a;
        secondBox.x = box.x + a + gap;
        secondBox.width = b;
    } else {
        firstBox.height = a;
        secondBox.y = box.y + a + gap;
        secondBox.height = b;
    }
    arrangeNode(node->first.get(), firstBox);
    arrangeNode(node->second.get(), secondBox);
}

void DwindleLayout::rebuildFlatColumns() {
    columns_.clear();
    collectColumns(root_.get());
}

void DwindleLayout::collectColumns(const Node* node) {
    // The cast only satisfies walk, which takes a mutable node; the visitor reads the tree and
    // writes to `columns_` alone.
    walk(const_cast<Node*>(node), [&](Node* n) {
        if (n->type == Type::Leaf && n->view) {
            Column column;
            column.rows = {n->view};
            column.heightWeights = {1.0};
            columns_.push_back(std::move(column));
        }
        return false;
    });
}

// Removing, swapping, moving -------------------------------------------------

void DwindleLayout::detachNode(Node* node) {
    if (!node) return;
    if (!node->parent) {
        root_.reset();
        return;
    }
    Node* parent = node->parent;
    std::unique_ptr<Node> sibling = std::move(parent->first.get() == node ? parent->second : parent->first);
    // The slot and the grandparent are read while the parent still exists, because the final
    // assignment destroys it.
    std::unique_ptr<Node>* slot = slotOf(parent);
    Node* grand = parent->parent;
    if (sibling) sibling->parent = grand;
    *slot = std::move(sibling); // frees the parent and the node's subtree
}

void DwindleLayout::removeView(View* view) {
    Node* leaf = findNode(view);
    if (!leaf) return;
    detachNode(leaf);
    // Dropped at once so that lookups no longer find the window; the remaining targets keep their
    // old boxes until the next arrangement.
    std::erase_if(targets_, [&](const LayoutTarget& t) { return t.view == view; });
    rebuildFlatColumns();
}

bool DwindleLayout::swapLeafViews(Node* a, Node* b) {
    if (!a || !b || a == b || a->type != Type::Leaf || b->type != Type::Leaf) return false;
    View* first = a->view;
    View* second = b->view;
    std::swap(a->view, b->view);
    // Nodes and boxes stay put and only the windows trade places, so exchanging them in the
    // targets as well keeps the box lookups right without a new arrangement.
    for (LayoutTarget& target : targets_) {
        if (target.view == first)
            target.view = second;
        else if (target.view == second)
            target.view = first;
    }
    rebuildFlatColumns();
    return true;
}

bool DwindleLayout::consume(View* view, int direction) {
    if ((direction != -1 && direction != 1) || !findNode(view)) return false;
    View* neighbour = directionalNeighbor(targets_, view, true, direction);
    return neighbour && swapLeafViews(findNode(view), findNode(neighbour));
}

// Exchanges two windows and does not shift those between them: with A, B, C, moving 0 to 2 gives
// C, B, A.
void DwindleLayout::moveColumn(int from, int to) {
    const int count = static_cast<int>(columns_.size());
    if (from < 0 || from >= count) return;
    to = std::clamp(to, 0, count - 1);
    if (from != to) swapLeafViews(nodeAtFlatIndex(from), nodeAtFlatIndex(to));
}

bool DwindleLayout::moveView(View* view, bool horizontal, int direction) {
    if (direction != -1 && direction != 1) return false;
    Node* leaf = findNode(view);
    if (!leaf || !leaf->parent || root_->box.width < 1 || root_->box.height < 1) return false;
    const wlr_box box = leaf->box;
    if (box.width <= 0 || box.height <= 0) return false;
    const int32_t gap = innerGap();
    double px = 0;
    double py = 0;
    if (horizontal) {
        py = box.y + box.height * 0.5;
        // The probe point lies just across the gap. A box at x 0 with width 495 and gap 10 gives
        // 505 to the right, the neighbour's first pixel; from a box at x 505 the point to the left
        // is 494, the neighbour's last.
        px = direction < 0 ? static_cast<double>(box.x - gap - 1) : static_cast<double>(box.x + box.width + gap);
    } else {
        px = box.x + box.width * 0.5;
        py = direction < 0 ? static_cast<double>(box.y - gap - 1) : static_cast<double>(box.y + box.height + gap);
    }
    // A copy, because detaching the leaf can destroy the root node that holds this box.
    const wlr_box whole = root_->box;
    if (px < whole.x || px >= whole.x + whole.width || py < whole.y || py >= whole.y + whole.height) return false;

    Node* parent = leaf->parent;
    Node* sibling = parent->first.get() == leaf ? parent->second.get() : parent->first.get();
    // True when the sibling lies on the side of the move: behind a first child when moving
    // forward, before a second child when moving back.
    const bool towardSibling = (direction > 0) == (parent->first.get() == leaf);
    if (parent->type == (horizontal ? Type::Horizontal : Type::Vertical) && towardSibling && sibling &&
        sibling->type == Type::Leaf) {
        // With a single window next door, exchanging the children is enough; the split keeps its
        // node, orientation and lock, and both windows end up with equal shares.
        std::swap(parent->first, parent->second);
        parent->ratio = 0.5;
        arrangeArea(whole);
        return true;
    }
    detachNode(leaf);
    // Lets the remaining windows fill the freed space first, so that the probe point is measured
    // against the boxes they have without the moved window. The leaf is gone by now, and only
    // `view` and the point carry on.
    arrangeArea(whole);
    const LayoutTarget* nearest = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const LayoutTarget& target : targets_) {
        const double dx = axisDistance(target.box.x, target.box.width, px);
        const double dy = axisDistance(target.box.y, target.box.height, py);
        const double distance = dx * dx + dy * dy;
        // A point inside a box has distance 0. With the strict comparison, the first target in
        // tree order wins a tie.
        if (distance < best) {
            best = distance;
            nearest = &target;
        }
    }
    if (!nearest) return false;
    // `nearest` points into `targets_`, which the arrangement that follows clears, so its window
    // has to be read before that.
    splitLeafToward(findNode(nearest->view), view, px, py);
    arrangeArea(whole);
    return true;
}

bool DwindleLayout::toggleSplit(View* view) {
    Node* leaf = findNode(view);
    if (!leaf || !leaf->parent) return false;
    Node* parent = leaf->parent;
    const bool sideways =
        parent->type == Type::Horizontal || (parent->type == Type::Auto && parent->box.width >= parent->box.height);
    parent->type = sideways ? Type::Vertical : Type::Horizontal;
    parent->orientationLocked = true;
    return true;
}

// Widths and heights ---------------------------------------------------------

double DwindleLayout::widthFraction(int column) const {
    Node* leaf = nodeAtFlatIndex(column);
    // Starts at the whole width and is multiplied by each side-by-side share above the leaf: 0.5
    // and 0.6 give 0.3. A window without such splits, or an index without a leaf, reads as 1.0.
    double fraction = 1.0;
    if (leaf)
        for (const Split& split : splits(leaf, Type::Horizontal)) fraction *= splitShare(split);
    return fraction;
}

double DwindleLayout::heightFraction(const View* view) const {
    Node* leaf = findNode(view);
    double fraction = 1.0;
    if (leaf)
        for (const Split& split : splits(leaf, Type::Vertical)) fraction *= splitShare(split);
    return fraction;
}

bool DwindleLayout::setWidthFraction(int column, double fraction) {
    Node* leaf = nodeAtFlatIndex(column);
    return leaf && applyFraction(splits(leaf, Type::Horizontal), fraction);
}

bool DwindleLayout::setHeightFraction(View* view, double fraction) {
    Node* leaf = findNode(view);
    return leaf && applyFraction(splits(leaf, Type::Vertical), fraction);
}

bool DwindleLayout::isFullWidth(int column) const {
    Node* leaf = nodeAtFlatIndex(column);
    if (!leaf) return false;
    const size_t count = splits(leaf, Type::Horizontal).size();
    // The widest a leaf can be set to is 0.9 per split, so 0.9 with one split and 0.81 with two
    // count as full. A window without a side-by-side split does not count, as there is nothing to
    // toggle.
    return count >= 1 && widthFraction(column) >= std::pow(kMaxShare, static_cast<double>(count)) - kFullWidthTolerance;
}

// Returns whether the column is at full width afterwards, and also false when there is no split to
// change. The earlier width is not remembered: toggling off goes to 0.5. From two shares of 0.9,
// the inner one drops to about 0.56 and the outer stays.
bool DwindleLayout::toggleFullWidth(int column) {
    Node* leaf = nodeAtFlatIndex(column);
    if (!leaf || splits(leaf, Type::Horizontal).empty()) return false;
    if (isFullWidth(column)) {
        setWidthFraction(column, 0.5);
        return false;
    }
    setWidthFraction(column, 1.0);
    return true;
}

std::optional<double> DwindleLayout::cycleWidth(int column, int direction) {
    return cycleWidthThroughPresets(column, direction);
}

// Lookups --------------------------------------------------------------------

int DwindleLayout::columnOf(const View* view) const {
    if (!view) return -1;
    for (size_t i = 0; i < columns_.size(); ++i)
        if (!columns_[i].rows.empty() && columns_[i].rows.front() == view) return static_cast<int>(i);
    return -1;
}

wlr_box DwindleLayout::targetBox(const View* view) const {
    for (const LayoutTarget& target : targets_)
        if (target.view == view) return target.box;
    return wlr_box{};
}

// The index refers to `targets_` and is the one targetBoxByIndex takes. Right and bottom edges are
// excluded, and a point in a gap yields -1.
int DwindleLayout::leafIndexAt(double x, double y) const {
    for (size_t i = 0; i < targets_.size(); ++i) {
        const wlr_box& b = targets_[i].box;
        if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) return static_cast<int>(i);
    }
    return -1;
}

wlr_box DwindleLayout::targetBoxByIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= targets_.size()) return wlr_box{};
    return targets_[static_cast<size_t>(index)].box;
}

LayoutSize DwindleLayout::initialSize(const wlr_box& area, bool, std::optional<double>, std::optional<int>,
                                      const View* view) const {
    const wlr_box content = contentArea(area);
    int32_t w = content.width;
    int32_t h = content.height;
    if (columns_.empty()) return LayoutSize{w, h};
    Node* leaf = findNode(view);
    // A window not yet in the tree is measured against the last leaf, the one that insertion at
    // the end splits.
    if (!leaf) leaf = nodeAtFlatIndex(static_cast<int>(columns_.size()) - 1);
    if (leaf && leaf->box.width > 0) w = leaf->box.width;
    if (leaf && leaf->box.height > 0) h = leaf->box.height;
    // Halves the longer side as a new split would, with the tie rule of arrangeNode: a 1000 by 600
    // leaf with gap 10 gives 495 by 600.
    if (h > w)
        h = std::max(1, roundToInt(h * 0.5) - innerGap() / 2);
    else
        w = std::max(1, roundToInt(w * 0.5) - innerGap() / 2);
    return LayoutSize{w, h};
}

} // namespace halvoren
