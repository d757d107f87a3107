#pragma once
// Screenshots of a running compositor taken with grim, and the polling of
// them until one shows what a test waits for.

#include <cstdlib>
#include <functional>
#include <string>

#include "live_compositor.hpp"
#include "ppm_image.hpp"

namespace halvoren::test {

// An empty image when grim fails. PRES_KEEP names a file that keeps a copy.
inline Image grimShot(LiveCompositor& compositor) {
    const std::string path = compositor.dir().file("shot.ppm");
    if (compositor.run({"grim", "-t", "ppm", path}).status != 0) return {};
    if (const char* keep = getenv("PRES_KEEP")) compositor.run({"cp", path, keep});
    return readPpm(path);
}

inline bool screenshotShows(LiveCompositor& compositor, const std::function<bool(const Image&)>& wanted,
                            int timeoutMs = 20000) {
    return compositor.dispatchUntil(
        [&] {
            const Image image = grimShot(compositor);
            return image.width > 0 && wanted(image);
        },
        timeoutMs);
}

} // namespace halvoren::test
