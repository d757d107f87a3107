#pragma once
// Reads a configuration text through every root table, as a load does, but
// keeps the record whatever was reported, so that a test can see what a
// rejected value left behind. Diagnostics come back in file order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/config_merge.hpp"
#include "config/config_store.hpp"
#include "config/effect_references.hpp"
#include "config/registry.hpp"
#include "config/section.hpp"
#include "config_test_support.hpp"

namespace halvoren::test {

class TableRead : public ::testing::Test {
protected:
    // Out of line, with read(): the record's members are made, moved and
    // destroyed in one unit instead of in every test unit.
    TableRead();
    ~TableRead() override;

    void SetUp() override { detail::resetConfigStoreForTesting(); }
    void TearDown() override { detail::resetConfigStoreForTesting(); }

    std::vector<std::string> read(const std::string& text);

    // The severities of the last read, in the order of its messages.
    std::vector<ConfigDiagnostic::Severity> severities() const {
        std::vector<ConfigDiagnostic::Severity> out;
        for (const auto& d : configStore().diagnostics) out.push_back(d.severity);
        return out;
    }

    Config record;
    std::vector<EffectReference> references;
};

} // namespace halvoren::test
