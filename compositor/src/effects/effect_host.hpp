#pragma once
// What the effect registry and the output and window effects need of the
// compositor they run in. The `Server` implements it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct wl_event_loop;
struct wlr_output;
struct wlr_renderer;

namespace halvoren {

class OutputEffects;
struct EffectSlot;

// The pointer as the cursor effect sees it, in layout coordinates.
struct EffectPointer {
    double x = 0;
    double y = 0;
    bool shown = false;
};

class EffectHost {
public:
    virtual ~EffectHost() = default;

    // The effects of every output, in the server's output order.
    virtual std::vector<OutputEffects*> effectOutputs() = 0;
    // The server's cursor slot.
    virtual const EffectSlot& cursorEffectSlot() const = 0;
    // Every runtime selector currently set: mapped windows (border, then
    // window slot), outputs, then the cursor.
    virtual std::vector<std::string> runtimeEffectSelectors() const = 0;
    // CLOCK_MONOTONIC milliseconds on the animation clock.
    virtual uint64_t animationClockMsec() const = 0;
    // Creates or removes the scene tree effect lights are drawn into.
    virtual void setEffectLightLayer(bool on) = 0;
    // The output at a layout position, or null.
    virtual wlr_output* effectOutputAt(double x, double y) const = 0;
    // The pointer, or nothing when there is no cursor.
    virtual std::optional<EffectPointer> effectPointer() const = 0;
    virtual wl_event_loop* effectEventLoop() = 0;
    virtual wlr_renderer* effectRenderer() const = 0;
    // The session is locked.
    virtual bool effectsLocked() const = 0;
    // Frames may be drawn: not stopping, and the seat session (if any) is active.
    virtual bool effectFramesAllowed() const = 0;
    // An image-copy capture of that output is active.
    virtual bool outputCaptured(const wlr_output* output) const = 0;
};

} // namespace halvoren
