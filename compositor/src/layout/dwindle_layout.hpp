#pragma once
// The dwindle layout: the windows are the leaves of a split tree whose every
// inner node cuts its rectangle in two at a ratio, side by side or one above
// the other. A new window splits one leaf; the rest of the tree stays. The
// flat columns, one per leaf in tree order, are a read-only projection of the
// tree for the callers that think in columns.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "layout/layout.hpp"

namespace halvoren {

class DwindleLayout final : public Layout {
public:
    struct Node {
        enum class Type : uint8_t { Leaf = 0, Auto = 1, Horizontal = 2, Vertical = 3 };
        Type type = Type::Leaf;
        std::unique_ptr<Node> first;  // left or top
        std::unique_ptr<Node> second; // right or bottom
        Node* parent = nullptr;
        double ratio = 0.5; // share of `first`, clamped only when used
        View* view = nullptr;
        bool orientationLocked = false;
        wlr_box box{};
    };

    // One ancestor split on the path from a node to the root.
    struct Split {
        Node* node = nullptr;
        bool viaFirst = false;
        double scale = 1.0; // product of the shares of the same-kind splits above
    };

    DwindleLayout() = default;
    ~DwindleLayout() override;

    // Layout
    LayoutMode mode() const override { return LayoutMode::Dwindle; }
    int columnOf(const View* view) const override;
    int rowOf(const View*) const override { return 0; }
    LayoutCapture captureState() const override;
    bool restoreState(const LayoutSnapshot& snapshot, std::span<const LayoutMember> members) override;
    void insertView(View* view, int index) override;
    void insertViewIntoColumn(View* view, int column, int row) override;
    bool consume(View* view, int direction) override;
    bool expel(View* view, int direction) override { return consume(view, direction); }
    bool consumeFrom(View*, int) override { return false; }
    bool moveViewVertical(View* view, int direction) override { return moveView(view, false, direction); }
    bool swapViews(View* a, View* b) override { return swapLeafViews(findNode(a), findNode(b)); }
    void removeView(View* view) override;
    void moveColumn(int from, int to) override;
    void arrange(const wlr_box& area) override;
    wlr_box targetBox(const View* view) const override;
    LayoutSize initialSize(const wlr_box& area, bool fullExtent, std::optional<double> widthFraction,
                           std::optional<int> widthPixels, const View* view) const override;
    LeafFocus focusHorizontalLeaf(const View* view, int direction) const override;
    LeafFocus focusVerticalLeaf(const View* view, int direction) const override;
    std::vector<View*> focusPeers(const View* from, const View* to) const override;
    std::optional<double> cycleWidth(int column, int direction) override;
    bool toggleFullWidth(int column) override;
    bool setWidthFraction(int column, double fraction) override;
    void clearFullWidthState(int) override {}
    double widthFraction(int column) const override;
    double heightFraction(const View* view) const override;
    bool setHeightFraction(View* view, double fraction) override;
    uint32_t resizeEdgesAt(const View* view, double x, double y) const override;
    uint32_t sanitizeResizeEdges(const View* view, uint32_t edges) const override;
    std::unique_ptr<ResizeGrab> beginResize(View* view, uint32_t edges, const wlr_box& area) override;
    const std::vector<Column>& columns() const override { return columns_; }
    bool isFullWidth(int column) const override;

    // Tree walks.
    Node* findNode(const View* view) const;
    Node* nodeAtFlatIndex(int index) const;
    std::vector<Split> splits(Node* node, Node::Type orientation) const;
    static double splitShare(const Split& split);
    static void setSplitShare(const Split& split, double share);
    bool applyFraction(const std::vector<Split>& path, double fraction);
    const Node* root() const { return root_.get(); }

    // Editing.
    void splitLeaf(Node* leaf, View* view, Node::Type type, bool newFirst);
    void splitLeafToward(Node* leaf, View* view, double x, double y);
    void insertViewToward(View* view, int index, double x, double y);
    void insertViewSplitOnView(View* view, View* target, uint32_t edges);
    bool swapLeafViews(Node* a, Node* b);
    void detachNode(Node* node);
    bool moveView(View* view, bool horizontal, int direction);
    bool toggleSplit(View* view);

    // Arrangement and lookups.
    void arrangeNode(Node* node, const wlr_box& box);
    void arrangeArea(const wlr_box& box);
    void rebuildFlatColumns();
    int leafIndexAt(double x, double y) const;
    wlr_box targetBoxByIndex(int index) const;

    // Resizing: the split whose divider is an edge of the window.
    Node* boundaryNode(const View* view, uint32_t edge) const;
    uint32_t resizableEdges(const View* view) const;
    bool resizeBoundary(const View* view, uint32_t edge, double* ratioOut, double* spanOut) const;
    bool setResizeBoundary(View* view, uint32_t edge, double value);

private:
    void collectColumns(const Node* node);
    std::unique_ptr<Node>* slotOf(Node* node);
    int32_t innerGap() const { return tileSpacing(); }

    std::unique_ptr<Node> root_;
    std::vector<Column> columns_;
    std::vector<LayoutTarget> targets_;
};

} // namespace halvoren
