/*
 * Exercises the field factories in both directions: reading TOML into record members and
 * describing those members as a list of keys. readSample() parses a text, runs the list from
 * sampleFields() over one Section and hands back the record, the diagnostics and the combined
 * result; describeSample() walks the same list to collect descriptions. The order of that list
 * therefore decides the order of messages and descriptions, and the expectations depend on it.
 * Other tests use small records of their own for hooks and strictness, or check text helpers and
 * shared choice tables.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/fields/factories.hpp"
#include "config_test_support.hpp"
#include "json_text.hpp"

using namespace halvoren;
using halvoren::test::messages;
using halvoren::test::parseText;
using registry::Json;
using registry::KeyDescription;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

enum class Mode : uint8_t { Off = 0, Timeout = 1, Sticky = 2 };

struct Inner {
    int count = 3;
    std::optional<double> factor;
};

// Pairs plain members with optional ones of the same kind, so that factories are tried both with a
// default and with no value at all; an unset optional has to be described with a null default.
struct Sample {
    bool flag = true;
    std::optional<bool> maybe;
    std::string name = "n";
    std::optional<std::string> label;
    int number = 250;
    double ratio = 0.5;
    float narrow = 0.25f;
    Color tint = rgbaOf(0x292933ff);
    std::optional<Color> accent;
    std::vector<std::string> list{"a"};
    Mode mode = Mode::Timeout;
    std::optional<Mode> maybeMode;
    std::string style = "slide";
    Inner inner;
    std::vector<std::string> names; // filled by the map reader
    // Receives the path given to the custom reader, not the value found there.
    std::string custom;

    // Takes 0xRRGGBBAA and scales each byte to 0..1: 0x292933ff gives 41/255, 41/255, 51/255 (0.2)
    // and alpha 1.
    static constexpr Color rgbaOf(uint32_t hex) {
        return {((hex >> 24) & 0xff) / 255.0f, ((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f,
                (hex & 0xff) / 255.0f};
    }
};

const std::vector<registry::Choice<Mode>>& modes() {
    // The last entry is flagged as an alias: "stick" is read as Sticky but is kept out of listed
    // names. The order here is the order in which messages and descriptions name the values.
    static const std::vector<registry::Choice<Mode>> table{
        {"off", Mode::Off}, {"timeout", Mode::Timeout}, {"sticky", Mode::Sticky}, {"stick", Mode::Sticky, true}};
    return table;
}

const registry::Fields<Inner>& innerFields() {
    static const registry::Fields<Inner> fields{registry::integer("count", 1, 10, &Inner::count),
                                                registry::real("factor", 0.1, 10.0, &Inner::factor)};
    return fields;
}

const registry::Fields<Sample>& sampleFields() {
    // Built once, on first use, and shared by reading and describing.
    static const registry::Fields<Sample> fields = [] {
        registry::Fields<Sample> list;
        list.push_back(registry::boolean("flag", &Sample::flag));
        list.push_back(registry::boolean("maybe", &Sample::maybe));
        list.push_back(registry::text("name", &Sample::name));
        list.push_back(registry::text("label", &Sample::label));
        list.push_back(registry::integer("number", 1, 10000, &Sample::number));
        list.push_back(registry::real("ratio", 0.0, 1.0, &Sample::ratio));
        list.push_back(registry::real("narrow", 0.0, 1.0, &Sample::narrow));
        list.push_back(registry::color("tint", &Sample::tint));
        list.push_back(registry::color("accent", &Sample::accent));
        list.push_back(registry::strings("list", &Sample::list));
        // The two mode fields share a table but not a case rule: "STICKY" fits mode, while "Off"
        // is refused for maybe_mode.
        list.push_back(registry::choice("mode", &Sample::mode, modes(), registry::Case::Insensitive));
        list.push_back(registry::choice("maybe_mode", &Sample::maybeMode, modes(), registry::Case::Sensitive));
        std::vector<registry::Choice<std::string>> styles{{"slide", "slide"}, {"fade", "fade"}};
        list.push_back(registry::choice("style", &Sample::style, styles, registry::Case::Sensitive));
        list.push_back(registry::table("inner", &Sample::inner, innerFields()));
        // Describes the value under a free name; with the child it yields springs.<name> and
        // springs.<name>.damping after the entry for springs itself.
        KeyDescription entry;
        entry.type = "table";
        KeyDescription child;
        child.path = "damping";
        child.type = "float";
        list.push_back(registry::map<Sample>(
            "springs", entry,
            [](Section& section, Sample& s, registry::ReadContext&) {
                // Takes the names and leaves the values unread. The table iterates in sorted key
                // order, so hard comes before soft whichever was written first, and a key inside
                // an entry, such as anything in springs.x, draws no message.
                for (const auto& [key, value] : section.table()) s.names.emplace_back(key.str());
            },
            {child}, "map"));
        KeyDescription customEntry;
        customEntry.type = "string";
        customEntry.format = "curve";
        // The reader stores the path it is handed, which lets a test check that the prefix was
        // joined on; the second function supplies the default for the description.
        list.push_back(registry::custom<Sample>(
            "curve", customEntry,
            [](const toml::node& node, const std::string& path, Sample& s, registry::ReadContext&) { s.custom = path; },
            [](const Sample& s) { return Json(s.custom); }, {}));
        return list;
    }();
    return fields;
}

struct Read {
    Sample sample;
    std::vector<ConfigDiagnostic> diagnostics;
    // Stays true while no field's read() has returned false; a warning alone does not clear it for
    // the fields used here.
    bool ok = true;
};

Read readSample(const std::string& text) {
    auto doc = parseText(text);
    Read r;
    registry::ReadContext context;
    {
        // The block ends the Section before r is returned, so that whatever it does on destruction
        // still reaches the list handed back.
        Section section(doc, "s", r.diagnostics);
        // read() stands left of && so that it runs for each field even after an earlier one
        // returned false; the other way round, the rest would be skipped.
        for (const auto& f : sampleFields()) r.ok = f.read(section, r.sample, context) && r.ok;
    }
    return r;
}

std::vector<KeyDescription> describeSample(const Sample& sample, const std::string& prefix = "s") {
    std::vector<KeyDescription> out;
    registry::describeFields(sampleFields(), sample, prefix, out);
    return out;
}

// The result refers into the list, so the list has to outlive its use. A missing path records a
// failure and yields an empty description, which lets the calling test go on.
const KeyDescription& find(const std::vector<KeyDescription>& list, const std::string& path) {
    for (const auto& d : list)
        if (d.path == path) return d;
    // Static because a reference to it leaves the function.
    static KeyDescription none;
    ADD_FAILURE() << "no description " << path;
    return none;
}

TEST(Fields, AbsentKeysKeepDefaultsWithoutDiagnostics) {
    auto r = readSample("");
    EXPECT_TRUE(r.ok);
    EXPECT_THAT(r.diagnostics, IsEmpty());
    EXPECT_EQ(r.sample.number, 250);
    EXPECT_EQ(r.sample.mode, Mode::Timeout);
    // Asks whether the optional is empty; one holding false would fail this.
    EXPECT_FALSE(r.sample.maybe);
}

TEST(Fields, ValuesAreReadIntoTheirMembers) {
    // Covers the looser forms that are accepted: 250.0 goes into an int member, the integers 1 and
    // 2 go into doubles, an empty name replaces "n", and hex digits may be of either case.
    auto r = readSample(R"(flag = false
maybe = false
name = ""
label = "x"
number = 250.0
ratio = 1
narrow = 0.75
tint = "#FF0000"
accent = "#ff000080"
list = ["p", "q"]
mode = "STICKY"
maybe_mode = "off"
style = "fade"
curve = "ease"
[inner]
count = 4
factor = 2
[springs.soft]
damping = 1
[springs.hard]
)");
    EXPECT_THAT(messages(r.diagnostics), IsEmpty());
    const Sample& s = r.sample;
    EXPECT_FALSE(s.flag);
    // The optional is set and holds false, which this comparison tells apart from an unset one.
    EXPECT_EQ(s.maybe, false);
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.label, "x");
    EXPECT_EQ(s.number, 250);
    EXPECT_EQ(s.ratio, 1.0);
    EXPECT_EQ(s.narrow, 0.75f);
    // The text gives six digits without an alpha, which then becomes ff.
    EXPECT_EQ(registry::formatColor(s.tint), "#ff0000ff");
    EXPECT_EQ(registry::formatColor(*s.accent), "#ff000080");
    EXPECT_THAT(s.list, ElementsAreArray({"p", "q"}));
    EXPECT_EQ(s.mode, Mode::Sticky);
    EXPECT_EQ(s.maybeMode, Mode::Off);
    EXPECT_EQ(s.style, "fade");
    EXPECT_EQ(s.inner.count, 4);
    EXPECT_EQ(s.inner.factor, 2.0);
    EXPECT_THAT(s.names, ElementsAreArray({"hard", "soft"}));
    EXPECT_EQ(s.custom, "s.curve");
}

TEST(Fields, BadValuesWarnOnceAndKeepTheMember) {
    // Messages follow the field list, not the text: tint is written last yet is reported before
    // mode. The out-of-range number differs from the rest in that its member does change, from 250
    // to 10000.
    auto r = readSample(R"(flag = 1
name = 3
number = 20000
mode = "sometimes"
maybe_mode = "Off"
style = 4
inner = 5
springs = 6
tint = "#fff"
)");
    // Wrong types and unlisted words are warnings here, so the result stays true; strict() is what
    // turns a warning into a failure.
    EXPECT_TRUE(r.ok);
    EXPECT_THAT(
        messages(r.diagnostics),
        ElementsAreArray({"ignoring s.flag (expected boolean)", "ignoring s.name (expected string)",
                          "s.number = 20000 out of range, clamped to 10000", "ignoring s.tint (invalid color '#fff')",
                          "ignoring s.mode \"sometimes\" (expected \"off\", \"timeout\", or \"sticky\")",
                          "ignoring s.maybe_mode \"Off\" (expected \"off\", \"timeout\", or \"sticky\")",
                          "ignoring s.style (expected \"slide\" or \"fade\")", "ignoring s.inner (expected table)",
                          "ignoring s.springs (expected table)"}));
    EXPECT_TRUE(r.sample.flag);
    EXPECT_EQ(r.sample.number, 10000);
    EXPECT_EQ(r.sample.mode, Mode::Timeout);
    EXPECT_FALSE(r.sample.maybeMode);
}

TEST(Fields, AliasIsAcceptedButNeverListed) {
    auto r = readSample("mode = \"stick\"\n");
    EXPECT_THAT(r.diagnostics, IsEmpty());
    EXPECT_EQ(r.sample.mode, Mode::Sticky);
    EXPECT_THAT(registry::choiceNames(modes()), ElementsAreArray({"off", "timeout", "sticky"}));
    // Sticky has two entries in the table, and the name given back is the listed one.
    EXPECT_EQ(registry::choiceName(modes(), Mode::Sticky), Json("sticky"));
}

TEST(Fields, EmptyWordAndBlanksNeverFit) {
    // Words are matched whole, without trimming: " off" is not "off".
    auto r = readSample("mode = \"\"\nmaybe_mode = \" off\"\n");
    EXPECT_THAT(messages(r.diagnostics),
                ElementsAreArray({"ignoring s.mode \"\" (expected \"off\", \"timeout\", or \"sticky\")",
                                  "ignoring s.maybe_mode \" off\" (expected \"off\", \"timeout\", or \"sticky\")"}));
}

TEST(Fields, UnknownKeysOfSubTablesComeAfterTheirKeys) {
    // speed is written first yet reported last, because a key is known to be unclaimed once the
    // fields of inner have been read. The 0 is raised to the lower bound 1.
    auto r = readSample("[inner]\nspeed = 1\ncount = 0\n[springs.x]\nanything = 1\n");
    EXPECT_THAT(messages(r.diagnostics),
                ElementsAreArray({"s.inner.count = 0 out of range, clamped to 1", "unknown key s.inner.speed"}));
}

TEST(Fields, DescriptionsCarryTypesBoundsValuesAndDefaults) {
    Sample defaults;
    auto list = describeSample(defaults);
    std::vector<std::string> paths;
    for (const auto& d : list) paths.push_back(d.path);
    // Depth first: a table or map is followed at once by its children, and <name> stands for
    // whichever key a map holds.
    EXPECT_THAT(paths, ElementsAreArray({"s.flag",
                                         "s.maybe",
                                         "s.name",
                                         "s.label",
                                         "s.number",
                                         "s.ratio",
                                         "s.narrow",
                                         "s.tint",
                                         "s.accent",
                                         "s.list",
                                         "s.mode",
                                         "s.maybe_mode",
                                         "s.style",
                                         "s.inner",
                                         "s.inner.count",
                                         "s.inner.factor",
                                         "s.springs",
                                         "s.springs.<name>",
                                         "s.springs.<name>.damping",
                                         "s.curve"}));
    EXPECT_EQ(find(list, "s.flag").type, "bool");
    EXPECT_EQ(find(list, "s.flag").defaultValue, Json(true));
    EXPECT_TRUE(find(list, "s.maybe").defaultValue.is_null());
    EXPECT_EQ(find(list, "s.name").defaultValue, Json("n"));
    EXPECT_EQ(find(list, "s.number").type, "int");
    EXPECT_EQ(find(list, "s.number").min, 1.0);
    EXPECT_EQ(find(list, "s.number").max, 10000.0);
    // The default keeps the kind of its member: a JSON integer for an int, a JSON floating-point
    // number for narrow.
    EXPECT_TRUE(find(list, "s.number").defaultValue.is_number_integer());
    EXPECT_EQ(find(list, "s.ratio").type, "float");
    EXPECT_TRUE(find(list, "s.narrow").defaultValue.is_number_float());
    EXPECT_EQ(find(list, "s.tint").type, "color");
    EXPECT_EQ(find(list, "s.tint").defaultValue, Json("#292933ff"));
    EXPECT_TRUE(find(list, "s.accent").defaultValue.is_null());
    EXPECT_EQ(find(list, "s.list").type, "string_array");
    EXPECT_EQ(find(list, "s.list").defaultValue, Json::array({"a"}));
    EXPECT_EQ(find(list, "s.mode").type, "enum");
    EXPECT_THAT(find(list, "s.mode").values, ElementsAreArray({"off", "timeout", "sticky"}));
    EXPECT_EQ(find(list, "s.mode").defaultValue, Json("timeout"));
    EXPECT_TRUE(find(list, "s.maybe_mode").defaultValue.is_null());
    EXPECT_EQ(find(list, "s.inner").type, "table");
    // A table has no default of its own; the defaults are on its children.
    EXPECT_TRUE(find(list, "s.inner").defaultValue.is_null());
    EXPECT_EQ(find(list, "s.springs").type, "map");
    EXPECT_EQ(find(list, "s.springs.<name>").type, "table");
    EXPECT_EQ(find(list, "s.curve").format, "curve");
    // Describing twice gives the same entries.
    auto again = describeSample(defaults);
    // Has to stop on a size mismatch, since the loop indexes both lists by i.
    ASSERT_EQ(again.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(again[i].defaultValue, list[i].defaultValue);
    // Bare keys without a prefix.
    EXPECT_EQ(describeSample(defaults, "").front().path, "flag");
}

TEST(Fields, AStringChoiceWithoutAListedDefaultHasNoDefault) {
    Sample sample;
    // zoom is neither slide nor fade, so the description gives null and not a word that reading
    // would refuse.
    sample.style = "zoom";
    EXPECT_TRUE(find(describeSample(sample), "s.style").defaultValue.is_null());
}

TEST(Fields, TableAcceptRunsAfterTheChildrenAlsoForNonTables) {
    struct Parent {
        Inner inner;
        std::vector<std::string> seen;
    };
    // The last argument is a hook that gets the node and the record once the children have been
    // read, and its answer becomes the result of the field.
    static const registry::Fields<Parent> fields{registry::table(
        "inner", &Parent::inner, innerFields(), [](const toml::node& node, Inner& inner, registry::ReadContext&) {
            return node.is_table() && inner.count == 2;
        })};
    // count = 2 passes because the hook sees the new value and not the default 3. count = 3 lies
    // within 1..10, but the hook refuses it, and inner = 1 shows that it also runs for a node that
    // is not a table. With an empty text count is still 3, so the expected true means that the
    // hook did not run.
    for (auto [text, ok] : {std::pair{"[inner]\ncount = 2\n", true}, std::pair{"inner = 1\n", false},
                            std::pair{"[inner]\ncount = 3\n", false}, std::pair{"", true}}) {
        auto doc = parseText(text);
        std::vector<ConfigDiagnostic> diagnostics;
        Parent parent;
        registry::ReadContext context;
        Section section(doc, "", diagnostics);
        EXPECT_EQ(fields[0].read(section, parent, context), ok) << text;
    }
}

TEST(Fields, CheckedStepAndStrict) {
    struct Rec {
        int value = 0;
        int passes = 0;
    };
    KeyDescription description;
    description.type = "int";
    KeyDescription child;
    child.path = "horizontal";
    child.type = "float";
    int calls = 0;
    // The hook's return value is the field's result, and the hook is skipped when the key is
    // absent. It sets value before judging the node, so a refused node still leaves its mark on
    // rec.
    auto checked = registry::checked<Rec>(
        "v", description,
        [&](const toml::node& node, const std::string& path, Rec& rec, registry::ReadContext&) {
            ++calls;
            EXPECT_EQ(path, "t.v");
            rec.value = 1;
            return node.is_integer();
        },
        [](const Rec& rec) { return Json(rec.value); }, {child});
    // A step has no key: it gets the whole section on each read and fetches what it needs with
    // claim(), which gives null for an absent key.
    auto step = registry::step<Rec>([](Section& s, Rec& rec, registry::ReadContext&) {
        ++rec.passes;
        if (const toml::node* n = s.claim("w")) s.warn(*n, "noted");
    });
    // Makes a read that adds a diagnostic count as failed, though the step itself returns nothing.
    auto strictStep = registry::strict(step);
    Rec rec;
    registry::ReadContext context;
    std::vector<ConfigDiagnostic> diagnostics;

    auto absent = parseText("");
    {
        Section section(absent, "t", diagnostics);
        EXPECT_TRUE(checked.read(section, rec, context));
        EXPECT_TRUE(strictStep.read(section, rec, context));
    }
    EXPECT_EQ(calls, 0);
    auto present = parseText("v = \"x\"\nw = 1\n");
    {
        Section section(present, "t", diagnostics);
        EXPECT_FALSE(checked.read(section, rec, context));
        EXPECT_TRUE(step.read(section, rec, context));
        EXPECT_FALSE(strictStep.read(section, rec, context)); // it reported something
    }
    EXPECT_EQ(calls, 1);
    // Three passes: strictStep on the empty text, then step and strictStep on the second one. The
    // last still got w from claim(), although step had claimed it in the same section.
    EXPECT_EQ(rec.passes, 3);

    std::vector<KeyDescription> out;
    checked.describe(rec, "t.v", out);
    step.describe(rec, "t", out);
    // The checked field gives its own entry and that of its child; the step adds none.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].defaultValue, Json(1));
    EXPECT_EQ(out[1].path, "t.v.horizontal");
    EXPECT_TRUE(step.key.empty());
}

TEST(Fields, StrictFailsOnAClampWarning) {
    struct Rec {
        int n = 5;
    };
    auto field = registry::strict(registry::integer("n", 1, 3, &Rec::n));
    auto doc = parseText("n = 9\n");
    std::vector<ConfigDiagnostic> diagnostics;
    Rec rec;
    registry::ReadContext context;
    Section section(doc, "", diagnostics);
    // The clamp from 9 to 3 is a warning, which is enough for strict() to fail the read, but the
    // clamped value is stored all the same.
    EXPECT_FALSE(field.read(section, rec, context));
    EXPECT_EQ(rec.n, 3);
}

TEST(Fields, FloatMembersRoundTripThroughDouble) {
    auto r = readSample("narrow = 2\n");
    EXPECT_EQ(r.sample.narrow, 1.0f);
    // The message prints whole numbers without a trailing .0.
    EXPECT_THAT(messages(r.diagnostics), ElementsAre("s.narrow = 2 out of range, clamped to 1"));
}

TEST(TextHelpers, FormatColor) {
    // Channels are limited to 0..1, so 1.5 gives ff and -0.2 gives 00. 0.5 * 255 is 127.5, which
    // is rounded up to 128, or 80 in hex.
    EXPECT_EQ(registry::formatColor({1.5f, -0.2f, 0.5f, 1.0f}), "#ff0080ff");
    EXPECT_EQ(registry::formatColor(Sample::rgbaOf(0x292933ff)), "#292933ff");
    Color parsed{};
    ASSERT_TRUE(parseColor("#ABCDEF", parsed));
    EXPECT_EQ(registry::formatColor(parsed), "#abcdefff");
}

TEST(TextHelpers, QuotedList) {
    EXPECT_EQ(registry::quotedList({}), "");
    EXPECT_EQ(registry::quotedList({"a"}), "\"a\"");
    EXPECT_EQ(registry::quotedList({"a", "b"}), "\"a\" or \"b\"");
    // From three words on, a comma also stands before "or"; with two there is none.
    EXPECT_EQ(registry::quotedList({"Super", "Alt", "Ctrl", "Shift"}), "\"Super\", \"Alt\", \"Ctrl\", or \"Shift\"");
}

TEST(Registry, LowercaseFoldsOnlyAscii) {
    // c3 84 is a single non-ASCII letter in UTF-8 and has to pass through byte for byte.
    EXPECT_EQ(lowercase("MiXeD-09_\xc3\x84"), "mixed-09_\xc3\x84");
    EXPECT_EQ(lowercase(""), "");
}

TEST(Registry, SharedChoiceTables) {
    // ElementsAreArray is ordered, so moving an entry within a table fails here as well.
    EXPECT_THAT(registry::choiceNames(hdrModes()), ElementsAreArray({"off", "on", "auto", "fullscreen"}));
    EXPECT_THAT(registry::choiceNames(vrrModes()), ElementsAreArray({"disabled", "always", "fullscreen"}));
    EXPECT_THAT(registry::choiceNames(contentTypes()), ElementsAreArray({"none", "photo", "video", "game"}));
}

TEST(Registry, HandReadDescribesItsExtrasAfterItself) {
    struct Rec {};
    KeyDescription own;
    own.type = "table";
    KeyDescription extra;
    // The leading dot makes this a suffix to the field's own path: include and .files join to
    // include.files.
    extra.path = ".files";
    extra.type = "string_array";
    bool called = false;
    auto field = registry::handRead<Rec>("include", own, {extra},
                                         [&](Section&, Rec&, registry::ReadContext&) { called = true; });
    std::vector<KeyDescription> out;
    field.describe(Rec{}, "include", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].path, "include.files");
    auto doc = parseText("");
    std::vector<ConfigDiagnostic> diagnostics;
    Section section(doc, "", diagnostics);
    Rec rec;
    registry::ReadContext context;
    // Unlike with a checked field, the hook runs though the text has no include key; it returns
    // nothing, and the read counts as successful.
    EXPECT_TRUE(field.read(section, rec, context));
    EXPECT_TRUE(called);
}

} // namespace
