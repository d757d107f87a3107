#pragma once
// What the colour-management server needs of the compositor it serves.

#include <optional>

struct wl_display;
struct wlr_output;
struct wlr_renderer;
struct wlr_scene;
struct wlr_surface;

namespace halvoren {

class ColorHost {
public:
    virtual ~ColorHost() = default;

    // The inputs of an output's description, for outputs the compositor manages.
    struct OutputColorState {
        float sdrWhite;
        bool automaticHdr;
    };

    virtual wl_display* colorDisplay() = 0;
    virtual wlr_renderer* colorRenderer() = 0;
    virtual wlr_scene* colorMainScene() = 0;
    virtual bool colorStopping() const = 0;
    virtual std::optional<OutputColorState> outputColorState(wlr_output* output) = 0;
    // The current output of the mapped window whose root surface is the root of
    // this surface; null when there is none.
    virtual wlr_output* windowOutput(wlr_surface* surface) = 0;
    // That window's output re-decides its HDR wish.
    virtual void updateWindowHdr(wlr_surface* surface) = 0;
    virtual wlr_output* preferredColorOutput() = 0;
};

} // namespace halvoren
