#pragma once
// What every animated thing on screen implements, so that the server can tick
// it once per frame time in a fixed order of phases.

#include <cstdint>
#include <vector>

namespace halvoren {

class Output;

class Animatable {
public:
    virtual ~Animatable() = default;
    // Lower phases tick first: windows 0, workspace groups 1, everything else 2.
    virtual uint8_t animationPhase() const = 0;
    // Advances every animation to `nowMs` and applies it; true while anything still moves.
    virtual bool tickAnimations(double nowMs) = 0;
    virtual bool hasActiveAnimations() const = 0;
    // Whether the animations are drawn on `output`.
    virtual bool animatesOn(const Output* output) const = 0;
};

// The registered objects, sorted by phase and otherwise in registration order.
class AnimatableRegistry {
public:
    void add(Animatable* animatable);
    // Removes every occurrence; an object removed while others tick is not ticked.
    void remove(Animatable* animatable);
    // Ticks every object once per distinct time later than the last tick.
    bool tick(double nowMs);
    bool active() const;
    bool activeFor(const Output* output) const;
    const std::vector<Animatable*>& entries() const { return entries_; }

private:
    std::vector<Animatable*> entries_;
    std::vector<Animatable*> ticking_;
    double lastTickMs_ = 0;
};

} // namespace halvoren
