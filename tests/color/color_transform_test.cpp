// A window whose buffer is BT.2020 with the PQ transfer function is drawn
// converted to the SDR output: its pixels match what lcms2 makes of the same
// values, from BT.2020 primaries with PQ relative to the SDR reference white
// to sRGB primaries with gamma 2.2.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <lcms2.h>

#include "live_compositor.hpp"
#include "ppm_image.hpp"
#include "server/scene.hpp"

#include "server/server.hpp"
#include "view/view.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

namespace fs = std::filesystem;

// Cd/m2 that PQ content shows as SDR white.
constexpr double kPqReferenceWhite = 203.0;

double pqToNits(double v) {
    constexpr double m1 = 2610.0 / 16384.0, m2 = 2523.0 / 4096.0 * 128.0;
    constexpr double c1 = 3424.0 / 4096.0, c2 = 2413.0 / 4096.0 * 32.0, c3 = 2392.0 / 4096.0 * 32.0;
    const double p = std::pow(std::max(v, 0.0), 1.0 / m2);
    return 10000.0 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1.0 / m1);
}

// What lcms2 makes of an 8-bit PQ BT.2020 colour on an sRGB-primaries,
// gamma 2.2 display, as 8-bit values.
std::array<double, 3> lcmsExpected(const std::array<int, 3>& pq) {
    std::vector<float> table(4096);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<float>(
            std::min(pqToNits(static_cast<double>(i) / (table.size() - 1)) / kPqReferenceWhite, 1.0));
    cmsToneCurve* pqCurve =
        cmsBuildTabulatedToneCurveFloat(nullptr, static_cast<cmsUInt32Number>(table.size()), table.data());
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE bt2020{{0.708, 0.292, 1.0}, {0.170, 0.797, 1.0}, {0.131, 0.046, 1.0}};
    const cmsCIExyYTRIPLE srgb{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* inCurves[3] = {pqCurve, pqCurve, pqCurve};
    cmsToneCurve* outCurves[3] = {gamma, gamma, gamma};
    cmsHPROFILE source = cmsCreateRGBProfile(&d65, &bt2020, inCurves);
    cmsHPROFILE display = cmsCreateRGBProfile(&d65, &srgb, outCurves);
    cmsHTRANSFORM transform =
        cmsCreateTransform(source, TYPE_RGB_DBL, display, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const double in[3] = {pq[0] / 255.0, pq[1] / 255.0, pq[2] / 255.0};
    double out[3] = {0, 0, 0};
    if (transform) cmsDoTransform(transform, in, out, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(source);
    cmsCloseProfile(display);
    cmsFreeToneCurve(pqCurve);
    cmsFreeToneCurve(gamma);
    return {out[0] * 255.0, out[1] * 255.0, out[2] * 255.0};
}

class ColorTransform : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
        compositor = std::make_unique<LiveCompositor>();
    }

    std::optional<test::Image> screenshot() {
        const std::string shot = compositor->dir().file("shot.ppm");
        fs::remove(shot);
        if (compositor->run({"grim", "-t", "ppm", shot}).status != 0) return std::nullopt;
        test::Image image = test::readPpm(shot);
        if (image.width == 0) return std::nullopt;
        return image;
    }

    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(ColorTransform, PqBt2020WindowMatchesLcmsOnAnSdrOutput) {
    struct Case {
        std::array<int, 3> pq;
    } const cases[] = {{{128, 115, 102}}, {{120, 118, 110}}, {{105, 110, 100}}};
    for (const Case& c : cases) {
        char fill[16];
        snprintf(fill, sizeof fill, "window:%02x%02x%02x", c.pq[0], c.pq[1], c.pq[2]);
        const std::string out = compositor->dir().file("client.txt");
        const pid_t pid = compositor->spawn(
            {COLOR_CLIENT, "3", "new", "tf:11", "named:6", "create", fill, "surface", "set", "commit", "wait"}, out);
        View* view = nullptr;
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            view = compositor->mappedView("color-client");
            return view && compositor->server().surfaceImageDescription(view->rootSurface()) != nullptr;
        }));
        const std::array<double, 3> expected = lcmsExpected(c.pq);
        uint32_t seen = 0;
        const auto near = [&](uint32_t pixel) {
            const int got[3] = {int(pixel >> 16 & 0xff), int(pixel >> 8 & 0xff), int(pixel & 0xff)};
            for (int i = 0; i < 3; ++i)
                if (std::fabs(got[i] - expected[i]) > 3.0) return false;
            return true;
        };
        // The window may still be opening (and fading) on a busy machine.
        EXPECT_TRUE(compositor->dispatchUntil(
            [&] {
                std::optional<test::Image> image = screenshot();
                if (!image) return false;
                // The middle of the window's surface on the screen.
                int x = 0, y = 0;
                if (!wlr_scene_node_coords(&view->surfaceTree->node, &x, &y)) return false;
                x += 100;
                y += 75;
                seen = image->at(x, y);
                return near(seen);
            },
            20000))
            << "expected " << expected[0] << " " << expected[1] << " " << expected[2] << ", seen " << std::hex << seen;
        // Drawn unconverted, the buffer would show its own values.
        const uint32_t raw = uint32_t(c.pq[0]) << 16 | uint32_t(c.pq[1]) << 8 | uint32_t(c.pq[2]);
        EXPECT_NE(seen, raw);
        compositor->stop(pid);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("color-client") == nullptr; }));
    }
}

} // namespace
