#pragma once
// The title bar and resize frame the compositor draws around a window whose
// client does not decorate itself.

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/title_bar_geometry.hpp"
#include "ui/view_chrome.hpp"
#include "view/surface_blur_options.hpp"

struct wlr_buffer;
struct wlr_scene_blur;
struct wlr_scene_buffer;
struct wlr_scene_node;
struct wlr_scene_rect;

namespace halvoren {

class TabLabelCache;

class SsdFrame final : public ViewChromeAttachment {
public:
    // The resize areas go into edgeParent (parent when null), below parent
    // when edgeParent is parent's own parent.
    SsdFrame(wlr_scene_tree* parent, std::shared_ptr<TabLabelCache> cache, wlr_scene_tree* edgeParent);
    ~SsdFrame() override;
    SsdFrame(const SsdFrame&) = delete;
    SsdFrame& operator=(const SsdFrame&) = delete;

    void layout(const ViewChromeGeometry& geometry) override;
    void setFocused(bool focused) override;
    void setAlpha(float alpha) override { setAlphas(alpha, alpha); }
    void reloadConfig() override { redraw(); }
    wlr_scene_tree* sceneTree() const override { return tree_; }
    // A copy for a window card: no resize areas, nothing takes input.
    std::unique_ptr<ViewChromeAttachment> makePreview(wlr_scene_tree* parent) const override;
    void syncPreview(ViewChromeAttachment& preview) const override;
    // Static copies of what the frame shows now (its blur, the title bar
    // without the separator line, the buttons, the label and the icons),
    // for pictures that outlive it; `target` sits where the frame's parent
    // tree sits. Nothing while the title bar is off.
    void snapshot(wlr_scene_tree* target) const;

    void setTitle(std::string_view title);
    void setButtons(std::span<const TitleBarButton> buttons);
    void setResizable(bool resizable);
    void setMaximizeEnabled(bool enabled);
    void setMaximized(bool maximized);
    void setHovered(SsdFramePart part);
    void setPressed(SsdFramePart part);
    void setAlphas(float frame, float blur);
    // The blur behind a see-through title bar: what the window's rules allow
    // of it, and whether it blurs everything below while the window is
    // dragged rather than only the bottom layer.
    void setBlurOptions(const SurfaceBlurOptions& options);
    void setBlurLive(bool live);
    wlr_scene_blur* blurNode() const { return blur_; }

    // x and y relative to the content's top-left corner.
    SsdFrameHit pointAt(double x, double y) const;
    bool contains(const wlr_scene_node* node) const;

    int32_t titleBarHeight() const { return geometry_.titleBarHeight; }
    bool maximizeEnabled() const { return maximizeEnabled_; }
    SsdFramePart pressed() const { return pressed_; }
    const std::string& title() const { return title_; }
    wlr_scene_buffer* titleLabel() const { return titleLabel_; }
    wlr_scene_node* edgeNode() const;

private:
    void redraw();
    void updateColors();
    void updateBlur();
    void updateButtonIcon(TitleBarButton button, const std::array<float, 4>& color, float alpha, bool visible);
    int zoomed(int value) const;
    void placeRect(wlr_scene_rect* rect, int x, int y, int width, int height);
    std::span<const TitleBarButton> visibleButtons() const;
    wlr_scene_rect* buttonRect(TitleBarButton button) const;

    wlr_scene_tree* tree_ = nullptr;
    wlr_scene_tree* edgeTree_ = nullptr;
    wlr_scene_rect* titleRect_ = nullptr;
    wlr_scene_rect* highlightRect_ = nullptr;
    wlr_scene_rect* separatorRect_ = nullptr;
    wlr_scene_blur* blur_ = nullptr;
    SurfaceBlurOptions blurOptions_{.allowed = false};
    bool blurLive_ = false;
    wlr_scene_buffer* titleLabel_ = nullptr;
    wlr_scene_rect* closeRect_ = nullptr;
    wlr_scene_rect* maximizeRect_ = nullptr;
    wlr_scene_rect* minimizeRect_ = nullptr;
    std::array<wlr_scene_buffer*, 3> iconNodes_{};
    std::array<wlr_buffer*, 3> iconBuffers_{};
    std::array<std::array<float, 4>, 3> iconColors_{};
    std::array<int32_t, 3> iconSizes_{};
    std::array<bool, 3> iconRestore_{};
    std::vector<TitleBarButton> buttons_;
    std::array<wlr_scene_rect*, 4> edgeRects_{};
    std::shared_ptr<TabLabelCache> labelCache_;
    ViewChromeGeometry geometry_{};
    std::string title_;
    bool focused_ = false;
    bool resizable_ = true;
    bool maximizeEnabled_ = false;
    bool maximized_ = false;
    bool preview_ = false;
    float alpha_ = 1.0f;
    float blurAlpha_ = 1.0f;
    SsdFramePart hovered_ = SsdFramePart::None;
    SsdFramePart pressed_ = SsdFramePart::None;
};

} // namespace halvoren
