#pragma once
// The strip of tabs along one side of a tab group's shown window: a filled
// slot with a label per visible tab, scroll buttons when not all fit, and the
// hit test of a point on it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <wlr/util/box.h>
}

#include "config/config_enums.hpp"
#include "ui/view_chrome.hpp"

struct wlr_scene_buffer;
struct wlr_scene_rect;

namespace halvoren {

class TabLabelCache;
struct Config;

struct TabBarStyle {
    TabBarLook look = TabBarLook::Titles;
    TabBarPosition position = TabBarPosition::Top;
    int32_t thickness = 24;
    std::string font;
    int32_t padding = 0;
    int32_t tabGap = 0;
    int32_t cornerRadius = 0;
    TitleAlign titleAlign = TitleAlign::Center;
    std::array<float, 4> background{}, text{}, active{}, activeText{}, activeUnfocused{}, activeUnfocusedText{},
        urgent{}, urgentText{};
    bool operator==(const TabBarStyle&) const = default;
};

TabBarStyle resolveTabBarStyle(const Config& config);

struct TabBarEntry {
    std::string title;
    bool urgent = false;
    bool operator==(const TabBarEntry&) const = default;
};

struct TabBarModel {
    std::vector<TabBarEntry> entries;
    uint64_t selected = 0;
    uint64_t firstVisible = 0;
    uint64_t maxVisible = 0;
    int32_t gap = 0;
    bool operator==(const TabBarModel&) const = default;
};

// kind: 0 none, 1 tab, 2 scroll back, 3 scroll forward.
struct TabBarHit {
    uint8_t kind = 0;
    uint64_t index = 0;
};

// Where a window dropped on the bar joins the tabs: the insertion index
// (0 to the number of entries) and the marker to show, in bar coordinates.
struct TabBarDrop {
    uint64_t index = 0;
    wlr_box marker{};
};

class TabBar final : public ViewChromeAttachment {
public:
    TabBar(wlr_scene_tree* parent, std::shared_ptr<TabLabelCache> cache);
    ~TabBar() override;
    TabBar(const TabBar&) = delete;
    TabBar& operator=(const TabBar&) = delete;

    void layout(const ViewChromeGeometry& geometry) override;
    void setFocused(bool focused) override;
    void setAlpha(float alpha) override;
    void reloadConfig() override;
    wlr_scene_tree* sceneTree() const override { return tree_; }
    // A copy for a window card, drawn from this bar's tabs.
    std::unique_ptr<ViewChromeAttachment> makePreview(wlr_scene_tree* parent) const override;
    void syncPreview(ViewChromeAttachment& preview) const override;

    void setModel(TabBarModel model);
    const TabBarModel& model() const { return model_; }
    // The bar's box in layout coordinates; empty when nothing is drawn.
    wlr_box layoutBox() const;
    // x and y relative to the bar's box.
    TabBarHit pointAt(double x, double y) const;
    TabBarDrop dropAt(double x, double y) const;
    // Top and bottom bars run horizontally.
    bool horizontal() const;
    const TabBarStyle& style() const { return style_; }
    size_t labelCount() const;

private:
    struct Slot {
        wlr_scene_rect* fill = nullptr;
        wlr_scene_buffer* label = nullptr;
    };
    struct Strip {
        uint64_t first = 0;
        uint64_t count = 0;
        int32_t length = 0;
        int32_t button = 0;
        int32_t offset = 0;
        int32_t area = 0;
        int32_t gap = 0;
        int32_t quotient = 0;
        int32_t remainder = 0;
    };
    bool drawn() const;
    wlr_box localBox() const;
    Strip strip() const;
    wlr_box span(int32_t start, int32_t extent) const;
    // Tab i among the visible ones: its start in the tab area and its length.
    static int32_t tabStart(const Strip& s, uint64_t i);
    static int32_t tabExtent(const Strip& s, uint64_t i);
    // The visible tab under a point of the tab area (the last one past them).
    static uint64_t tabUnder(const Strip& s, double along);
    int zoomed(int value) const;
    void redraw();
    void paintSlot(Slot& slot, const wlr_box& box, const std::array<float, 4>& fill, const std::array<float, 4>& text,
                   const std::string& label, int32_t inset, TitleAlign align);
    static void clearSlot(Slot& slot);

    wlr_scene_tree* tree_ = nullptr;
    std::shared_ptr<TabLabelCache> labelCache_;
    TabBarStyle style_;
    TabBarModel model_;
    ViewChromeGeometry geometry_{};
    std::vector<Slot> slots_;
    Slot backButton_;
    Slot forwardButton_;
    bool focused_ = false;
    float alpha_ = 1.0f;
};

} // namespace halvoren
