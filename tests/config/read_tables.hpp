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
    void SetUp() override { detail::resetConfigStoreForTesting(); }
    void TearDown() override { detail::resetConfigStoreForTesting(); }

    std::vector<std::string> read(const std::string& text) {
        detail::resetConfigStoreForTesting();
        toml::table table = parseText(text);
        record = Config{};
        references.clear();
        std::vector<configmerge::EffectDeclaration> none;
        registry::ReadContext context{&record, &references, &none, &none};
        {
            Section root(table, "", configStore().diagnostics);
            for (const auto& field : configFields()) field.read(root, record, context);
        }
        configStore().sortDiagnostics();
        return messages(configStore().diagnostics);
    }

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
