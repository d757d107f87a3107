// Focus neighbours and interactive resizing of the dwindle layout: focus
// follows the arranged boxes, and every edge of a window is the divider of
// one ancestor split whose ratio a drag changes.

#include <algorithm>
#include <unordered_set>

#include "layout/dwindle_layout.hpp"

namespace halvoren {

using Type = DwindleLayout::Node::Type;

namespace {

// A drag always stores at least 5 % and at most 95 % for the first child, so neither side of a
// divider can be dragged down to nothing.
constexpr double kMinBoundary = 0.05;
constexpr double kMaxBoundary = 0.95;

// Edge test order: left, right, top, bottom.
constexpr uint32_t kEdgeOrder[] = {WLR_EDGE_LEFT, WLR_EDGE_RIGHT, WLR_EDGE_TOP, WLR_EDGE_BOTTOM};

// One axis of a drag. The ratio and the span are read once when the grab begins and stay fixed
// until it ends.
struct EdgePart {
    bool present = false;
    uint32_t edge = 0;
    double startRatio = 0.0;
    double span = 0.0;
};

class DwindleResizeGrab final : public ResizeGrab {
public:
    DwindleResizeGrab(DwindleLayout& owner, View* view, EdgePart horizontal, EdgePart vertical)
        : owner(owner), view(view), horizontal(horizontal), vertical(vertical) {}

    // The deltas must be total offsets since the grab began, because each call adds them to the
    // unchanged start ratio. With a start ratio of 0.5 and a span of 1000, dx = 100 gives 0.6, and
    // a later dx = 0 gives 0.5 again. Only the ratio is written here; the boxes follow at the next
    // arrangement.
    void applyDelta(double dx, double dy, const wlr_box&) override {
        if (horizontal.present && horizontal.span > 0)
            owner.setResizeBoundary(view, horizontal.edge, horizontal.startRatio + dx / horizontal.span);
        if (vertical.present && vertical.span > 0)
            owner.setResizeBoundary(view, vertical.edge, vertical.startRatio + dy / vertical.span);
    }
    const Layout* ownerLayout() const override { return &owner; }

private:
    DwindleLayout& owner;
    View* view;
    EdgePart horizontal;
    EdgePart vertical;
};

bool sideEdge(uint32_t edge) { return edge == WLR_EDGE_LEFT || edge == WLR_EDGE_RIGHT; }

} // namespace

// Focus ----------------------------------------------------------------------

LeafFocus DwindleLayout::focusHorizontalLeaf(const View* view, int direction) const {
    // The search runs over the last arranged targets, not over the tree. The flag is true even
    // when there is no neighbour.
    return LeafFocus{directionalNeighbor(targets_, view, true, direction), true};
}

LeafFocus DwindleLayout::focusVerticalLeaf(const View* view, int direction) const {
    return LeafFocus{directionalNeighbor(targets_, view, false, direction), true};
}

// Returns the leaves of the largest subtree that holds the target but not the source. In a tree
// H(A, V(B, C)), going from A to C yields B and C, while going from B to C yields only C.
std::vector<View*> DwindleLayout::focusPeers(const View* from, const View* to) const {
    std::vector<View*> peers;
    Node* source = findNode(from);
    Node* target = findNode(to);
    if (!source || !target || source == target) return peers;
    std::unordered_set<const Node*> above;
    for (Node* node = source; node; node = node->parent) above.insert(node);
    Node* side = target;
    while (side->parent && !above.contains(side->parent)) side = side->parent;
    // The second child is pushed before the first, so the first is popped earlier and the peers
    // come out in tree order.
    std::vector<Node*> stack{side};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        if (node->type == Type::Leaf && node->view) peers.push_back(node->view);
        if (node->second) stack.push_back(node->second.get());
        if (node->first) stack.push_back(node->first.get());
    }
    return peers;
}

// Boundaries -----------------------------------------------------------------

DwindleLayout::Node* DwindleLayout::boundaryNode(const View* view, uint32_t edge) const {
    Node* below = findNode(view);
    if (!below) return nullptr;
    const bool side = sideEdge(edge);
    const bool nearEdge = edge == WLR_EDGE_LEFT || edge == WLR_EDGE_TOP;
    for (Node* parent = below->parent; parent; below = parent, parent = parent->parent) {
        // An Auto split counts as one above the other here, like Vertical.
        const bool fits = side ? parent->type == Type::Horizontal : parent->type != Type::Horizontal;
        const bool farSide = nearEdge ? parent->second.get() == below : parent->first.get() == below;
        if (fits && farSide) return parent;
    }
    return nullptr;
}

uint32_t DwindleLayout::resizableEdges(const View* view) const {
    uint32_t edges = 0;
    for (uint32_t edge : kEdgeOrder)
        if (boundaryNode(view, edge)) edges |= edge;
    return edges;
}

uint32_t DwindleLayout::sanitizeResizeEdges(const View* view, uint32_t edges) const {
    return edges & resizableEdges(view);
}

uint32_t DwindleLayout::resizeEdgesAt(const View* view, double x, double y) const {
    return resizableEdgesInTarget(view, x, y);
}

bool DwindleLayout::resizeBoundary(const View* view, uint32_t edge, double* ratioOut, double* spanOut) const {
    const Node* boundary = boundaryNode(view, edge);
    if (!boundary) return false;
    const double span = boundary->type == Type::Horizontal ? boundary->box.width : boundary->box.height;
    // A split that was never arranged still has an empty box. Refusing it also keeps the drag from
    // dividing by zero.
    if (span <= 0) return false;
    if (ratioOut) *ratioOut = boundary->ratio;
    if (spanOut) *spanOut = span;
    return true;
}

bool DwindleLayout::setResizeBoundary(View* view, uint32_t edge, double value) {
    Node* boundary = boundaryNode(view, edge);
    if (!boundary) return false;
    boundary->ratio = std::clamp(value, kMinBoundary, kMaxBoundary);
    return true;
}

std::unique_ptr<ResizeGrab> DwindleLayout::beginResize(View* view, uint32_t edges, const wlr_box&) {
    // Picks at most one edge per axis. If both are requested, the near one wins, and the far one
    // is used only when the near one has no usable boundary.
    auto part = [&](uint32_t near, uint32_t far) {
        EdgePart found;
        for (uint32_t edge : {near, far}) {
            if ((edges & edge) && resizeBoundary(view, edge, &found.startRatio, &found.span)) {
                found.present = true;
                found.edge = edge;
                return found;
            }
        }
        return EdgePart{};
    };
    const EdgePart horizontal = part(WLR_EDGE_LEFT, WLR_EDGE_RIGHT);
    const EdgePart vertical = part(WLR_EDGE_TOP, WLR_EDGE_BOTTOM);
    if (!horizontal.present && !vertical.present) return nullptr;
    return std::make_unique<DwindleResizeGrab>(*this, view, horizontal, vertical);
}

} // namespace halvoren
