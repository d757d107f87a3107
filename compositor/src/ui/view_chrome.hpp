#pragma once
// What a window draws around itself through the compositor: the interface
// the window drives its server-side frame and its tab bar through.

#include <cstdint>
#include <memory>

struct wlr_scene_tree;

namespace halvoren {

struct ViewChromeGeometry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t borderInset = 0;
    int32_t cornerRadius = 0;
    int32_t titleBarHeight = 0;
    float scale = 1.0f;
    bool hidden = false;
    double zoom = 1.0;
    bool operator==(const ViewChromeGeometry&) const = default;
};

class ViewChromeAttachment {
public:
    virtual ~ViewChromeAttachment() = default;
    virtual void layout(const ViewChromeGeometry& geometry) = 0;
    virtual void setFocused(bool focused) = 0;
    virtual void setAlpha(float alpha) = 0;
    virtual void reloadConfig() = 0;
    // A passive copy drawn in another tree (window cards); null: none.
    virtual std::unique_ptr<ViewChromeAttachment> makePreview(wlr_scene_tree*) const { return nullptr; }
    virtual void syncPreview(ViewChromeAttachment&) const {}
    // The tree the chrome is drawn in; null when it has none.
    virtual wlr_scene_tree* sceneTree() const { return nullptr; }
};

} // namespace halvoren
