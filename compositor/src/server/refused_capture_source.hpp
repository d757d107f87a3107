#pragma once
// The capture source the compositor hands out for a single-window capture it
// refuses (a window protected from capture, or one it cannot capture): it
// offers a one-pixel image and fails every frame as stopped, so that the
// client learns of the refusal from its frame as the capture protocol says,
// without a pixel of the window.

struct wl_display;
struct wlr_ext_image_capture_source_v1;

namespace halvoren {

// The display's refused source, made on first use; it lives as long as the
// display.
wlr_ext_image_capture_source_v1* refusedCaptureSource(wl_display* display);

} // namespace halvoren
