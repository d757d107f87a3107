#pragma once
// The time stamp of input events the compositor makes up itself (a pointer
// focus given without motion, a synthesized scroll step): milliseconds on the
// monotonic clock, as libinput stamps the real ones.

#include <chrono>
#include <cstdint>

namespace halvoren {

inline uint32_t inputNowMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace halvoren
