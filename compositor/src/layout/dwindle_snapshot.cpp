// Capturing the dwindle split tree with slots in place of windows, and
// rebuilding it around the windows that still exist: the split of a missing
// window collapses into its remaining child.

#include <functional>

#include "layout/dwindle_layout.hpp"

namespace halvoren {

namespace {

using Node = DwindleLayout::Node;

// Holds no boxes and no window pointers. The slot has a meaning only in a leaf.
struct SavedNode {
    Node::Type type = Node::Type::Leaf;
    std::unique_ptr<SavedNode> first;
    std::unique_ptr<SavedNode> second;
    double ratio = 0.5;
    bool orientationLocked = false;
    uint32_t slot = 0;
};

class DwindleSnapshot final : public LayoutSnapshot {
public:
    LayoutMode mode() const override { return LayoutMode::Dwindle; }
    uint64_t memberCount() const override { return slotCount; }

    std::unique_ptr<SavedNode> root;
    uint64_t slotCount = 0;
};

// Numbers the leaves depth first, first child before second, so each slot equals its index in the
// member list: H(A, V(B, C)) gives A = 0, B = 1, C = 2.
std::unique_ptr<SavedNode> copyTree(const Node* node, std::vector<LayoutMember>& members) {
    if (!node) return nullptr;
    auto saved = std::make_unique<SavedNode>();
    saved->type = node->type;
    saved->ratio = node->ratio;
    saved->orientationLocked = node->orientationLocked;
    if (node->type == Node::Type::Leaf) {
        saved->slot = static_cast<uint32_t>(members.size());
        members.push_back({saved->slot, node->view});
    } else {
        saved->first = copyTree(node->first.get(), members);
        saved->second = copyTree(node->second.get(), members);
    }
    return saved;
}

// Returns null for a subtree with no window left. If B is missing from H(A, V(B, C)), V vanishes
// together with its ratio and C becomes the second child of H.
std::unique_ptr<Node> rebuild(const SavedNode* saved, Node* parent, const std::vector<View*>& slots) {
    if (!saved) return nullptr;
    if (saved->type == Node::Type::Leaf) {
        if (saved->slot >= slots.size() || !slots[saved->slot]) return nullptr;
        auto leaf = std::make_unique<Node>();
        leaf->view = slots[saved->slot];
        leaf->parent = parent;
        return leaf;
    }
    auto split = std::make_unique<Node>();
    split->type = saved->type;
    split->ratio = saved->ratio;
    split->orientationLocked = saved->orientationLocked;
    split->parent = parent;
    split->first = rebuild(saved->first.get(), split.get(), slots);
    split->second = rebuild(saved->second.get(), split.get(), slots);
    if (split->first && split->second) return split;
    // With both children gone this moves a null pointer, and the caller one level up then
    // collapses in turn.
    std::unique_ptr<Node> survivor = std::move(split->first ? split->first : split->second);
    // The survivor still points at the split that is destroyed on return, so its parent must be
    // set to the node above.
    if (survivor) survivor->parent = parent;
    return survivor;
}

} // namespace

LayoutCapture DwindleLayout::captureState() const {
    auto snapshot = std::make_shared<DwindleSnapshot>();
    LayoutCapture capture;
    snapshot->root = copyTree(root_.get(), capture.members);
    // Must follow copyTree, which fills the member list.
    snapshot->slotCount = capture.members.size();
    capture.snapshot = std::move(snapshot);
    return capture;
}

bool DwindleLayout::restoreState(const LayoutSnapshot& snapshot, std::span<const LayoutMember> members) {
    const auto* saved = dynamic_cast<const DwindleSnapshot*>(&snapshot);
    // Accepts only a dwindle snapshot and only while the tree is empty, so existing nodes are
    // never replaced.
    if (!saved || root_) return false;
    std::optional<std::vector<View*>> slots = resolveLayoutMembers(saved->slotCount, members);
    // The members are resolved before the tree is touched, so a refusal leaves the layout as it
    // was.
    if (!slots) return false;
    root_ = rebuild(saved->root.get(), nullptr, *slots);
    // The old targets do not describe the rebuilt tree. Until the next arrangement, directional
    // focus finds no neighbour.
    targets_.clear();
    rebuildFlatColumns();
    return true;
}

} // namespace halvoren
