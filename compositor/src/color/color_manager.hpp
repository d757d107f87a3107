#pragma once
// The server of the colour-management protocol: clients describe their
// surfaces, learn the descriptions of outputs and the one preferred for each
// surface; the scene draws every surface with its description.

#include <memory>

struct wlr_scene;
struct wlr_scene_buffer;
struct wlr_surface;

namespace halvoren {

class ColorHost;
struct ColorDescription;

class ColorManager {
public:
    explicit ColorManager(ColorHost& host);
    ~ColorManager();
    ColorManager(const ColorManager&) = delete;
    ColorManager& operator=(const ColorManager&) = delete;

    bool valid() const;

    // The surface's current description; valid until its next commit.
    const ColorDescription* surfaceDescription(wlr_surface* surface) const;
    bool surfaceRequiresHdrOutput(wlr_surface* surface) const;
    // Gives a node that shows a copy of the surface's content its colours.
    void applySurfaceDescriptionToBuffer(wlr_surface* surface, wlr_scene_buffer* buffer) const;
    void updatePreferredDescriptions();
    bool registerScene(wlr_scene* scene);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace halvoren
