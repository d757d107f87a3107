#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/config.hpp"
#include "config/config_merge.hpp"
#include "config/config_schema.hpp"
#include "config/fields/factories.hpp"
#include "config_test_support.hpp"
#include "json_text.hpp"
#include "process.hpp"
#include "sample_fields.hpp"
#include "schema_drift.hpp"

using namespace halvoren;
using halvoren::test::checkDrift;
using halvoren::test::Drift;
using registry::Json;
using registry::KeyDescription;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

KeyDescription key(std::string path, std::string_view type) {
    KeyDescription d;
    d.path = std::move(path);
    d.type = type;
    return d;
}

KeyDescription bounded(std::string path, std::string_view type, double min, double max) {
    KeyDescription d = key(std::move(path), type);
    d.min = min;
    d.max = max;
    return d;
}

Json options(const std::string& text) { return halvoren::test::parseOrderedJson(text)["options"]; }

TEST(SchemaJson, BoundsFollowTheTypeWord) {
    auto text =
        configSchemaJson({bounded("a.int", "int", 1, 10000), bounded("a.float", "float", 0, 1),
                          bounded("a.trunc", "int", -2.9, 2.9), bounded("a.arr", "int_or_string_array", 0, 7.5)},
                         "1.0", std::nullopt);
    EXPECT_NE(text.find("\"min\": 1,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"max\": 10000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"min\": 0.0,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"max\": 1.0\n"), std::string::npos) << text;
    auto list = options(text);
    EXPECT_EQ(list[3]["path"], "a.trunc");
    EXPECT_EQ(list[3]["min"], -2);
    EXPECT_TRUE(list[3]["max"].is_number_integer());
    EXPECT_EQ(list[3]["max"], 2);
    EXPECT_EQ(list[0]["max"], 7);
}

TEST(SchemaJson, MembersInOrderAndOnlyWhenPresent) {
    KeyDescription full = bounded("x", "enum", 0, 1);
    full.values = {"a", "b"};
    full.format = "curve";
    full.defaultValue = "a";
    auto text = configSchemaJson({full, key("y", "bool")}, "1.0", std::nullopt);
    EXPECT_EQ(text, R"({
  "version": "1.0",
  "options": [
    {
      "path": "x",
      "type": "enum",
      "values": [
        "a",
        "b"
      ],
      "min": 0.0,
      "max": 1.0,
      "format": "curve",
      "default": "a"
    },
    {
      "path": "y",
      "type": "bool"
    }
  ]
}
)");
}

TEST(SchemaJson, RevisionSitsBetweenVersionAndOptions) {
    auto with = halvoren::test::parseOrderedJson(configSchemaJson({}, "1.0", "abc1234"));
    std::vector<std::string> members;
    for (auto& [name, value] : with.items()) members.push_back(name);
    EXPECT_THAT(members, ElementsAreArray({"version", "revision", "options"}));
    EXPECT_EQ(configSchemaJson({}, "1.0", std::nullopt), "{\n  \"version\": \"1.0\",\n  \"options\": []\n}\n");
}

TEST(SchemaJson, SortedByPathBytewise) {
    auto list = options(configSchemaJson({key("b", "int"), key("animation.duration_ms", "int"),
                                          key("animation", "table"), key("Z", "int"), key("animation_x", "int")},
                                         "1", std::nullopt));
    std::vector<std::string> paths;
    for (const auto& o : list) paths.push_back(o["path"]);
    EXPECT_THAT(paths, ElementsAreArray({"Z", "animation", "animation.duration_ms", "animation_x", "b"}));
}

TEST(SchemaJson, NonAsciiTextIsWrittenAsUtf8) {
    KeyDescription d = key("font", "string");
    d.defaultValue = "Bézier";
    EXPECT_NE(configSchemaJson({d}, "1", std::nullopt).find("\"Bézier\""), std::string::npos);
}

TEST(SchemaSummary, CountsOptionsPerSection) {
    auto text = configSchemaSummary({key("animation", "table"), key("animation.duration_ms", "int"),
                                     key("animation.springs", "map"), key("animation.springs.<name>.damping", "float"),
                                     key("window_rule", "array_of_tables"), key("window_rule[].app_id", "string"),
                                     key("general", "table"), key("general.xwayland", "bool"),
                                     key("a_section_name_longer_than_24", "int")});
    EXPECT_EQ(text, "5 options in 4 sections\n\n"
                    "section                 options\n"
                    "a_section_name_longer_than_24      1\n"
                    "animation                     2\n"
                    "general                       1\n"
                    "window_rule                   1\n");
    EXPECT_EQ(configSchemaSummary({}), "0 options in 0 sections\n\nsection                 options\n");
}

TEST(Schema, TheIncludeEntriesComeLast) {
    Config defaults;
    auto list = registry::describeConfig(defaults);
    ASSERT_GE(list.size(), 4u);
    auto tail = std::vector<KeyDescription>(list.end() - 4, list.end());
    EXPECT_EQ(tail[0].path, "include");
    EXPECT_EQ(tail[0].type, "table");
    EXPECT_EQ(tail[1].path, "include.files");
    EXPECT_EQ(tail[1].type, "string_array");
    EXPECT_EQ(tail[1].format, "path");
    EXPECT_EQ(tail[2].path, "include.optional");
    EXPECT_EQ(tail[2].type, "table");
    EXPECT_EQ(tail[3].path, "include.optional.files");
    EXPECT_EQ(tail[3].format, "path");
    for (const auto& d : tail) {
        EXPECT_TRUE(d.defaultValue.is_null());
        EXPECT_FALSE(d.min || d.max);
        EXPECT_THAT(d.values, IsEmpty());
    }
    EXPECT_THAT(configSchemaSummary(list), testing::HasSubstr("include                       2\n"));
}

// --- the reader and the schema cannot drift apart -------------------------

TEST(SchemaDrift, TheRootFieldsReadExactlyWhatTheyDescribe) {
    Config defaults;
    Config context;
    EXPECT_EQ(checkDrift(configFields(), defaults, context, {"include"}), Drift{});
}

TEST(SchemaDrift, TheSampleTablesReadExactlyWhatTheyDescribe) {
    Config defaults;
    Config context;
    EXPECT_EQ(checkDrift(halvoren::test::sampleRootFields(), defaults, context, {"include"}), Drift{});
}

TEST(SchemaDrift, TheMergeAcceptsEveryDescribedIncludeKey) {
    Config defaults;
    std::string text;
    std::vector<std::string> paths;
    for (const auto& d : registry::describeConfig(defaults))
        if (d.path.starts_with("include") && d.type != "table") text += d.path + " = []\n";
    halvoren::test::TempDir dir;
    dir.write("config.toml", text);
    auto merged = configmerge::mergeWithIncludes(dir.file("config.toml"));
    EXPECT_THAT(merged.diagnostics, IsEmpty()) << text;
    EXPECT_EQ(text, "include.files = []\ninclude.optional.files = []\n");
    // And a key it does not describe is refused.
    dir.write("config.toml", "include.other = []\n");
    EXPECT_TRUE(configmerge::mergeWithIncludes(dir.file("config.toml")).failed);
}

struct Record {
    int a = 1;
    int b = 2;
    std::vector<int> rules;
};

TEST(SchemaDrift, FindsKeysReadButNotDescribedAndTheReverse) {
    KeyDescription only;
    only.type = "int";
    KeyDescription list = key("", "array_of_tables");
    KeyDescription child = key(".size", "int");
    static const registry::Fields<Record> fields{
        registry::integer("a", 0, 9, &Record::a),
        // Described, never read.
        registry::checked<Record>("ghost", only, {}),
        // Reads a key nobody describes.
        registry::step<Record>([](Section& s, Record&, registry::ReadContext&) { s.claim("hidden"); }),
        // A rule list whose entries read "size" and an undescribed "colour".
        registry::handRead<Record>("rules", list, {key("[].size", "int")},
                                   [](Section& s, Record& r, registry::ReadContext&) {
                                       const toml::node* node = s.claim("rules");
                                       if (!node || !node->is_array()) return;
                                       size_t i = 0;
                                       for (const auto& entry : *node->as_array()) {
                                           Section e(*entry.as_table(), std::format("rules[{}]", i++), s.diagnostics());
                                           int size = 0;
                                           e.integer("size", 0, 9, size).integer("colour", 0, 9, size);
                                       }
                                   })};
    // The "ghost" reader of a checked field is replaced: it never claims.
    auto broken = fields;
    broken[1].read = [](Section&, Record&, registry::ReadContext&) { return true; };
    Record defaults;
    Config context;
    Drift found = checkDrift(broken, defaults, context);
    EXPECT_THAT(found.undescribed, ElementsAreArray({"hidden", "rules[].colour"}));
    EXPECT_THAT(found.unread, ElementsAre("ghost"));
}

} // namespace
