// The registry of animated things, ticked once per frame time in the order of their phases.

#include "server/animatable.hpp"

#include <algorithm>

namespace halvoren {

void AnimatableRegistry::add(Animatable* animatable) {
    if (!animatable) return;
    const uint8_t phase = animatable->animationPhase();
    auto at = std::find_if(entries_.begin(), entries_.end(),
                           [phase](const Animatable* entry) { return entry->animationPhase() > phase; });
    entries_.insert(at, animatable);
}

void AnimatableRegistry::remove(Animatable* animatable) {
    std::erase(entries_, animatable);
    std::replace(ticking_.begin(), ticking_.end(), animatable, static_cast<Animatable*>(nullptr));
}

bool AnimatableRegistry::tick(double nowMs) {
    if (!(nowMs > lastTickMs_)) return active();
    lastTickMs_ = nowMs;
    // The copy keeps its storage, so a tick allocates nothing once it is large enough.
    ticking_.assign(entries_.begin(), entries_.end());
    bool moving = false;
    for (size_t i = 0; i < ticking_.size(); ++i)
        if (Animatable* entry = ticking_[i]) moving |= entry->tickAnimations(nowMs);
    ticking_.clear();
    return moving;
}

bool AnimatableRegistry::active() const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [](const Animatable* entry) { return entry->hasActiveAnimations(); });
}

bool AnimatableRegistry::activeFor(const Output* output) const {
    if (!output) return false;
    return std::any_of(entries_.begin(), entries_.end(), [output](const Animatable* entry) {
        return entry->hasActiveAnimations() && entry->animatesOn(output);
    });
}

} // namespace halvoren
