// Progress that never moves backwards, made from any curve as its normalised cumulative travel.

#include "animation/monotonic_easing.hpp"

#include <algorithm>
#include <cmath>

namespace halvoren {

void MonotonicEasing::fallBackToLinear() {
    curve_ = AnimationCurve{};
    monotonic_ = true;
}

void MonotonicEasing::reset(const AnimationCurve& curve) {
    curve_ = curve;
    monotonic_ = true;

    std::array<double, kSamples + 1> samples;
    samples[0] = 0.0;
    samples[kSamples] = 1.0;
    for (int i = 1; i < kSamples; ++i) {
        const double s = applyEasing(curve, static_cast<double>(i) / kSamples);
        if (!std::isfinite(s)) {
            fallBackToLinear();
            return;
        }
        if (s < samples[i - 1] || s < 0.0 || s > 1.0) monotonic_ = false;
        samples[i] = s;
    }
    if (monotonic_) return;

    double scale = 1.0;
    for (double s : samples) scale = std::max(scale, std::fabs(s));
    table_[0] = 0.0;
    for (int k = 1; k <= kSamples; ++k) table_[k] = table_[k - 1] + std::fabs(samples[k] - samples[k - 1]) / scale;

    const double total = table_[kSamples];
    if (!std::isfinite(total) || total <= 2.220446049250313e-16) {
        fallBackToLinear();
        return;
    }
    for (double& entry : table_) entry /= total;
    table_[0] = 0.0;
    table_[kSamples] = 1.0;
}

double MonotonicEasing::value(double t) const {
    if (!(t > 0.0)) return 0.0;
    if (t >= 1.0) return 1.0;
    if (monotonic_) return std::clamp(applyEasing(curve_, t), 0.0, 1.0);

    const double x = kSamples * t;
    const int i = std::min(static_cast<int>(x), kSamples - 1);
    const double f = x - i;
    if (f >= 1.0) return table_[i + 1];
    return table_[i] + (table_[i + 1] - table_[i]) * f;
}

} // namespace halvoren
