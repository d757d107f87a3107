// Raising the open-file limit for the compositor and restoring it in every child before exec.

#include "app/fd_limit.hpp"

#include <cerrno>
#include <cstring>

#include <sys/resource.h>

#include "app/logger.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"fdlimit"};

struct rlimit gOriginalLimit{};
bool gRaised = false;

} // namespace

std::string rlimitValue(uint64_t value) {
    if (value == uint64_t(RLIM_INFINITY)) return "infinity";
    return std::to_string(value);
}

void raiseFileDescriptorLimit() {
    if (gRaised) return;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        kLog.warn("getrlimit(RLIMIT_NOFILE) failed: {}", strerror(errno));
        return;
    }
    gOriginalLimit = limit;
    if (limit.rlim_cur < limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            gRaised = true;
            kLog.info("raised RLIMIT_NOFILE {} -> {}", rlimitValue(limit.rlim_cur), rlimitValue(raised.rlim_cur));
        } else {
            kLog.warn("failed to raise RLIMIT_NOFILE from {}: {}", rlimitValue(limit.rlim_cur), strerror(errno));
        }
        return;
    }
    gRaised = true;
    kLog.info("RLIMIT_NOFILE already at hard limit ({})", rlimitValue(limit.rlim_cur));
}

void restoreFileDescriptorLimit() {
    if (gRaised) setrlimit(RLIMIT_NOFILE, &gOriginalLimit);
}

} // namespace halvoren
