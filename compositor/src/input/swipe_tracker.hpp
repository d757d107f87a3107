#pragma once
// The recent motion of one drag axis: how fast a finger or the pointer was
// moving when it let go and where a fling of that speed would come to rest.

#include <cstddef>
#include <cstdint>
#include <deque>

namespace halvoren {

class SwipeTracker {
public:
    // Events older than the newest one are ignored; the history keeps the
    // last 150 ms.
    void push(double delta, uint32_t timeMs);
    void trimHistory(uint32_t timeMs);
    // Units per second over the kept history.
    double velocity() const;
    // Where the motion ends when its speed decays by 0.997 per millisecond.
    double projectedEndPos() const;
    void reset();

    double total() const { return total_; }
    size_t size() const { return history_.size(); }

private:
    struct Event {
        double delta = 0.0;
        uint32_t timeMs = 0;
    };
    std::deque<Event> history_;
    double total_ = 0.0;
};

} // namespace halvoren
