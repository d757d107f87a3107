// The recent motion of one drag axis: its speed at release and where a fling of that speed comes to rest.

#include "input/swipe_tracker.hpp"

namespace halvoren {
namespace {

constexpr int32_t kHistoryMs = 150;
// −1000 × ln 0.997: the distance a speed of one unit per second still covers.
constexpr double kDecelerationDivisor = 3.004509020298724;

int32_t elapsed(uint32_t later, uint32_t earlier) { return static_cast<int32_t>(later - earlier); }

} // namespace

void SwipeTracker::push(double delta, uint32_t timeMs) {
    if (!history_.empty() && elapsed(timeMs, history_.back().timeMs) < 0) return;
    history_.push_back({delta, timeMs});
    total_ += delta;
    trimHistory(timeMs);
}

void SwipeTracker::trimHistory(uint32_t timeMs) {
    while (!history_.empty() && elapsed(timeMs, history_.front().timeMs) > kHistoryMs) history_.pop_front();
}

double SwipeTracker::velocity() const {
    if (history_.size() < 2) return 0.0;
    const int32_t span = elapsed(history_.back().timeMs, history_.front().timeMs);
    if (span == 0) return 0.0;
    double moved = 0.0;
    for (auto it = history_.begin() + 1; it != history_.end(); ++it) moved += it->delta;
    return moved / (span / 1000.0);
}

double SwipeTracker::projectedEndPos() const { return total_ + velocity() / kDecelerationDivisor; }

void SwipeTracker::reset() {
    history_.clear();
    total_ = 0.0;
}

} // namespace halvoren
