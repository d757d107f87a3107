/*
 * Records what the device settings code does to a device and lets a test script the replies.
 * Queries are answered from a map the test fills, writes go to an ordered log, and chosen settings
 * can be made to fail. The members are public: a test sets the answers before the call and reads
 * the records after it.
 */
#pragma once
// A device's libinput configuration without libinput: answers the queries it
// was given and keeps every setting it was asked to write.

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "input/device_settings.hpp"

namespace halvoren::test {

class FakeLibinputDevice : public LibinputDevice {
public:
    // A query without a prepared answer yields 0.0, so a test has to fill in each capability it
    // wants the device to have.
    double query(LibinputQuery what) const override {
        const auto it = answers.find(what);
        return it == answers.end() ? 0.0 : it->second;
    }
    // The write is logged before the refusal is checked, so a refused setting still counts as
    // attempted. An accepted scroll method also becomes the answer to later queries; other
    // settings leave the answers alone.
    bool set(LibinputSetting what, double value) override {
        writes.emplace_back(what, value);
        if (refused.contains(what)) return false;
        if (what == LibinputSetting::ScrollMethod) answers[LibinputQuery::ScrollMethod] = value;
        return true;
    }
    CalibrationMatrix defaultCalibration() const override { return defaultMatrix; }
    void setCalibration(const CalibrationMatrix& matrix) override { calibration = matrix; }
    // The points are copied, because the span only borrows them from the caller.
    CustomAccelResult applyCustomAccel(double step, std::span<const double> points) override {
        customAccel = {step, std::vector<double>(points.begin(), points.end())};
        return customResult;
    }

    // The last value written for a setting.
    std::optional<double> written(LibinputSetting what) const {
        std::optional<double> last;
        for (const auto& [setting, value] : writes)
            if (setting == what) last = value;
        return last;
    }
    size_t writesOf(LibinputSetting what) const {
        size_t count = 0;
        for (const auto& entry : writes) count += entry.first == what;
        return count;
    }

    std::map<LibinputQuery, double> answers;
    std::set<LibinputSetting> refused;
    std::vector<std::pair<LibinputSetting, double>> writes;
    CalibrationMatrix defaultMatrix{1, 0, 0, 0, 1, 0};
    // Stays empty until a calibration is written, which tells "not touched" from "written with the
    // default".
    std::optional<CalibrationMatrix> calibration;
    std::optional<std::pair<double, std::vector<double>>> customAccel;
    CustomAccelResult customResult = CustomAccelResult::Applied;
};

} // namespace halvoren::test
