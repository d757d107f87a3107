/*
 * Checks how configuration texts and files are merged into one table. The DeepMerge tests hand two
 * parsed tables straight to deepMerge(), while the Includes tests write files into a temporary
 * directory, run mergeWithIncludes() on the root file and look at the table, the file lists and
 * the diagnostics it returns. Expected tables are parsed from TOML as well, so tables are compared
 * with tables. Paths occur in two spellings: the list of files holds resolved paths, whereas a
 * message such as "include not found" names the file as it was reached, so an expectation has to
 * pick canonical() or path() accordingly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "config/config_merge.hpp"
#include "process.hpp"
#include "config_test_support.hpp"

using namespace halvoren;
using halvoren::test::messages;
using halvoren::test::parseText;
using halvoren::test::ScopedEnv;
using halvoren::test::TempDir;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

namespace {

// The weak form also accepts a path whose last parts do not exist, which the tests with missing
// includes need. The plain form would fail on them.
std::string canonical(const std::string& path) { return fs::weakly_canonical(path).string(); }

// Keeps the order of r.files, because the ElementsAre checks compare the order in which files were
// met as well as their names.
std::vector<std::string> fileList(const configmerge::MergeResult& r) {
    std::vector<std::string> out;
    for (const auto& f : r.files) out.push_back(f.string());
    return out;
}

// --- deep merge -----------------------------------------------------------

TEST(DeepMerge, ArraysOfTablesAccumulateSourceLast) {
    auto target = parseText("[[window_rule]]\nn = 1\n[[window_rule]]\nn = 2\n");
    auto source = parseText("[[window_rule]]\nn = 3\n");
    // The source is moved from here, so only the target may be looked at afterwards.
    configmerge::deepMerge(target, std::move(source));
    const auto* rules = target["window_rule"].as_array();
    // Two tables from the target and one from the source. The source goes last, so index 2 holds n
    // = 3.
    ASSERT_EQ(rules->size(), 3u);
    EXPECT_EQ((*rules)[2].as_table()->get("n")->value<int64_t>(), 3);
}

TEST(DeepMerge, AnEmptyArrayClearsTheTablesMergedBefore) {
    auto target = parseText("[[window_rule]]\nn = 1\n[[window_rule]]\nn = 2\n");
    // Joining an empty array by the rule for arrays of tables would change nothing. It is treated
    // as a reset instead, which gives a later file a way to drop the rules collected so far.
    configmerge::deepMerge(target, parseText("window_rule = []\n"));
    EXPECT_TRUE(target["window_rule"].as_array()->empty());
}

TEST(DeepMerge, TablesMergeKeyByKeyAndValuesKeepTheirPositions) {
    auto target = parseText("[general]\nx = 1\ny = 2\n", "/a.toml");
    auto source = parseText("\n\n[general]\nx = 3\nz = 4\n", "/b.toml");
    configmerge::deepMerge(target, std::move(source));
    const auto& general = *target["general"].as_table();
    EXPECT_EQ(general.get("x")->value<int64_t>(), 3);
    EXPECT_EQ(general.get("y")->value<int64_t>(), 2);
    EXPECT_EQ(*general.get("x")->source().path, "/b.toml");
    EXPECT_EQ(general.get("x")->source().begin.line, 4u);
    auto key = general.find("x");
    EXPECT_EQ(*key->first.source().path, "/a.toml");
    EXPECT_EQ(key->first.source().begin.line, 2u);
    // A key met only in the source has no position of its own.
    EXPECT_FALSE(general.find("z")->first.source().path);
    EXPECT_EQ(*general.get("z")->source().path, "/b.toml");
}

struct ReplaceCase {
    const char* target;
    const char* source;
    const char* expected; // the value of "k" afterwards, as TOML
};

class DeepMergeReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(DeepMergeReplace, TheSourceValueReplacesTheTarget) {
    const auto& c = GetParam();
    auto target = parseText(c.target);
    configmerge::deepMerge(target, parseText(c.source));
    auto expected = parseText(c.expected);
    // The two tables come from different texts, so this compares keys and values and leaves source
    // positions aside.
    EXPECT_EQ(target, expected) << c.target << " <- " << c.source;
}

// Arrays are joined only if both sides hold nothing but tables. Plain arrays are replaced, so
// ["a", "b"] with ["c"] leaves ["c"], and [{a = 2}, 3] counts as plain because of the 3. A change
// between table, string and array replaces the value, and an empty source leaves the target as it
// was.
INSTANTIATE_TEST_SUITE_P(Cases, DeepMergeReplace,
                         ::testing::Values(ReplaceCase{"[k]\na = 1\n", "k = \"s\"\n", "k = \"s\"\n"},
                                           ReplaceCase{"k = \"s\"\n", "[k]\na = 1\n", "[k]\na = 1\n"},
                                           ReplaceCase{"k = [\"a\", \"b\"]\n", "k = [\"c\"]\n", "k = [\"c\"]\n"},
                                           ReplaceCase{"k = [\"a\"]\n", "[[k]]\na = 1\n", "[[k]]\na = 1\n"},
                                           ReplaceCase{"[[k]]\na = 1\n", "k = [{a = 2}, 3]\n", "k = [{a = 2}, 3]\n"},
                                           ReplaceCase{"k = 1\n", "", "k = 1\n"}, ReplaceCase{"", "k = 1\n", "k = 1\n"},
                                           ReplaceCase{"k = []\n", "[[k]]\na = 1\n", "[[k]]\na = 1\n"}));

// --- include trees --------------------------------------------------------

class Includes : public ::testing::Test {
protected:
    TempDir dir{"brivel-merge"};
    // The path as spelled, with links left unresolved. The file need not exist.
    std::string path(const std::string& name) const { return dir.file(name); }
    // Works from the files on disk at the time of the call, so a test may rewrite the root and
    // merge again.
    configmerge::MergeResult merge(const std::string& root = "config.toml") const {
        return configmerge::mergeWithIncludes(path(root));
    }
};

TEST_F(Includes, AFileWithoutIncludes) {
    dir.write("config.toml", "a = 1\n");
    auto r = merge();
    EXPECT_EQ(r.table, parseText("a = 1\n"));
    EXPECT_THAT(fileList(r), ElementsAre(canonical(path("config.toml"))));
    EXPECT_THAT(r.diagnostics, IsEmpty());
    EXPECT_FALSE(r.failed || r.missingInclude || r.missingOptionalInclude);
}

TEST_F(Includes, PrecedenceAndJoinedRules) {
    // The root wins over its includes, a later include over an earlier one, and the optional files
    // over the required ones. Thus root stays "root", both takes "two" over "one", and opt goes
    // from "one" through "two" to "opt".
    dir.write("config.toml", R"(include.files = ["one.toml", "two.toml"]
include.optional.files = ["opt.toml"]
[general]
root = "root"
[[window_rule]]
from = "root"
)");
    dir.write("one.toml",
              "[general]\nroot = \"one\"\nboth = \"one\"\nopt = \"one\"\n[[window_rule]]\nfrom = \"one\"\n");
    dir.write("two.toml", "[general]\nboth = \"two\"\nopt = \"two\"\n[[window_rule]]\nfrom = \"two\"\n");
    dir.write("opt.toml", "[general]\nopt = \"opt\"\n");
    auto r = merge();
    EXPECT_THAT(r.diagnostics, IsEmpty());
    // The rules follow the same order from weakest to strongest: one, two, then the root, whose
    // own rules come last.
    EXPECT_EQ(r.table, parseText(R"([general]
root = "root"
both = "two"
opt = "opt"
[[window_rule]]
from = "one"
[[window_rule]]
from = "two"
[[window_rule]]
from = "root"
)"));
    // The root is listed first although its values are applied over those of its includes: this is
    // the order of visiting, not of precedence.
    EXPECT_THAT(fileList(r), ElementsAre(canonical(path("config.toml")), canonical(path("one.toml")),
                                         canonical(path("two.toml")), canonical(path("opt.toml"))));
    // The directive is used up by the merge and must not reach the reader of the table as a key.
    EXPECT_FALSE(r.table.contains("include"));
}

TEST_F(Includes, ACycleIsMergedOnce) {
    dir.write("config.toml", "include.files = [\"b.toml\"]\na = 1\n");
    dir.write("b.toml", "include.files = [\"config.toml\"]\nb = 2\n");
    auto r = merge();
    // Both files contribute once. The way back from b.toml to the root is cut with a warning, and
    // the merge still counts as successful.
    EXPECT_EQ(r.table, parseText("a = 1\nb = 2\n"));
    EXPECT_THAT(messages(r.diagnostics),
                ElementsAre("include cycle or duplicate skipped: " + canonical(path("config.toml"))));
    EXPECT_EQ(r.diagnostics[0].severity, ConfigDiagnostic::Warning);
    // This warning carries no file of its own; the path is found only in the message.
    EXPECT_TRUE(r.diagnostics[0].file.empty());
    EXPECT_FALSE(r.failed);
    EXPECT_THAT(fileList(r), ElementsAre(canonical(path("config.toml")), canonical(path("b.toml"))));
}

TEST_F(Includes, AFileReachedTwiceAlsoThroughALinkCountsOnce) {
    dir.write("config.toml", "include.files = [\"b.toml\", \"link.toml\"]\n");
    dir.write("b.toml", "include.files = [\"c.toml\"]\n");
    // An array of tables is used on purpose: a plain key merged twice would look the same as once,
    // but a second pass over this file would leave two entries in r.
    dir.write("c.toml", "[[r]]\nc = 1\n");
    fs::create_symlink(path("c.toml"), path("link.toml"));
    auto r = merge();
    EXPECT_EQ(r.table, parseText("[[r]]\nc = 1\n"));
    // c.toml is first reached through b.toml. The link then resolves to the same file, so files
    // are told apart by resolved path and not by the name used, and the message gives the resolved
    // one.
    EXPECT_THAT(messages(r.diagnostics),
                ElementsAre("include cycle or duplicate skipped: " + canonical(path("c.toml"))));
}

TEST_F(Includes, IncludesNamedThroughLinksKeepTheirNames) {
    // Six ways to meet a name: a link to a file, a file below a linked directory, no link at all,
    // a second link to a file already read, a link to a file with a syntax error, and a missing
    // file below a linked directory.
    dir.write("config.toml", R"(include.files = ["theme.toml", "palette/colors.toml", "plain.toml", "again.toml",
                 "broken.toml", "palette/missing.toml"]
)");
    dir.write("themes/dark.toml", "a = 1\n");
    dir.write("palettes/blue/colors.toml", "b = 2\n");
    dir.write("plain.toml", "c = 3\n");
    dir.write("bad/broken.toml", "[x\n");
    // A relative link target is resolved from the directory that holds the link, so these links
    // stay inside the temporary directory.
    fs::create_symlink("themes/dark.toml", path("theme.toml"));
    fs::create_symlink("palettes/blue", path("palette"));
    fs::create_symlink("themes/dark.toml", path("again.toml"));
    fs::create_symlink("bad/broken.toml", path("broken.toml"));
    auto r = merge();
    EXPECT_EQ(r.table, parseText("a = 1\nb = 2\nc = 3\n"));
    // The files read are listed by what they are, and so is what a link leads to...
    EXPECT_THAT(fileList(r), ElementsAre(canonical(path("config.toml")), canonical(path("themes/dark.toml")),
                                         canonical(path("palettes/blue/colors.toml")), canonical(path("plain.toml")),
                                         canonical(path("bad/broken.toml")),
                                         canonical(path("palettes/blue/missing.toml"))));
    // ...while the names behind the links, read, skipped, broken or missing,
    // are kept too: pointing a link elsewhere changes the configuration.
    std::vector<std::string> names;
    for (const auto& name : r.linkedNames) names.push_back(name.string());
    // plain.toml is absent because no link is involved. again.toml is present although it adds no
    // entry to the list of files, as its target had already been read through theme.toml.
    EXPECT_THAT(names, ElementsAre(path("theme.toml"), path("palette/colors.toml"), path("again.toml"),
                                   path("broken.toml"), path("palette/missing.toml")));
}

TEST_F(Includes, MalformedDirectives) {
    struct Case {
        const char* text;
        std::vector<std::string> errors;
    };
    // The text is a C string, so a real NUL would cut it short. The doubled backslash passes the
    // escape on to the TOML parser, which makes the NUL. That case also shows that a bad entry
    // does not hide the next one.
    for (const auto& c : std::vector<Case>{
             {"include = 3\n", {"include must be a table"}},
             {"include.files = \"x.toml\"\n", {"include.files must be an array of strings"}},
             {"include.file = [\"x.toml\"]\n", {"unknown key include.file"}},
             {"include.optional = [\"x\"]\n", {"include.optional must be a table"}},
             {"include.optional.other = 1\n", {"unknown key include.optional.other"}},
             {"include.files = [1, \"\\u0000.toml\"]\n",
              {"include.files entries must be strings", "include.files entries cannot contain NUL"}},
         }) {
        dir.write("config.toml", c.text);
        auto r = merge();
        EXPECT_EQ(messages(r.diagnostics), c.errors) << c.text;
        EXPECT_TRUE(r.failed) << c.text;
        for (const auto& d : r.diagnostics) EXPECT_EQ(d.severity, ConfigDiagnostic::Error) << c.text;
        // The include key is removed even when its value is unusable, so that it is not reported
        // again as an ordinary setting.
        EXPECT_FALSE(r.table.contains("include")) << c.text;
    }
}

TEST_F(Includes, BadElementsDoNotStopTheOthers) {
    dir.write("config.toml", "include.optional.files = [\"a.toml\", 7, \"b.toml\"]\n");
    dir.write("a.toml", "a = 1\n");
    dir.write("b.toml", "b = 1\n");
    auto r = merge();
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics[0].message, "include.optional.files entries must be strings");
    EXPECT_EQ(r.diagnostics[0].line, 1u);
    // The text before the 7 takes 36 columns: 26 up to and including the bracket, 8 for the quoted
    // a.toml, then the comma and the space.
    EXPECT_EQ(r.diagnostics[0].column, 37u);
    EXPECT_EQ(r.table, parseText("a = 1\nb = 1\n"));
}

TEST_F(Includes, MissingRequiredAndOptionalIncludes) {
    dir.write("config.toml", "include.files = [\"gone.toml\", \"here.toml\"]\n");
    dir.write("here.toml", "here = true\n");
    auto r = merge();
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics[0].message,
              "include not found: " + path("gone.toml") + " (from " + path("config.toml") + ")");
    // A missing required file is a warning and sets missingInclude, but does not fail the merge;
    // here.toml is still merged.
    EXPECT_EQ(r.diagnostics[0].severity, ConfigDiagnostic::Warning);
    EXPECT_EQ(r.diagnostics[0].file, path("config.toml"));
    EXPECT_TRUE(r.missingInclude);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.table, parseText("here = true\n"));
    // The missing file keeps its place in the list, between the root and the include after it.
    EXPECT_THAT(fileList(r), ElementsAre(canonical(path("config.toml")), canonical(path("gone.toml")),
                                         canonical(path("here.toml"))));

    // An optional file that is missing gives no message at all; missingOptionalInclude is the only
    // trace of it.
    dir.write("config.toml", "include.optional.files = [\"gone.toml\"]\n");
    r = merge();
    EXPECT_THAT(r.diagnostics, IsEmpty());
    EXPECT_TRUE(r.missingOptionalInclude);
    EXPECT_FALSE(r.missingInclude);
}

TEST_F(Includes, EntriesThatAreNoRegularFiles) {
    fs::create_directory(path("dir.toml"));
    // The empty entry is joined to the directory of the including file and so names that
    // directory, hence the trailing slash in the second message. Something that exists but is not
    // a regular file fails the merge, whereas a missing file does not.
    dir.write("config.toml", "include.files = [\"dir.toml\", \"\"]\n");
    auto r = merge();
    EXPECT_THAT(messages(r.diagnostics),
                ElementsAre("cannot inspect included config file " + path("dir.toml") + ": not a regular file",
                            "cannot inspect included config file " + dir.path() + "/: not a regular file"));
    EXPECT_TRUE(r.failed);
}

TEST_F(Includes, VariablesAndHomeAreExpanded) {
    ScopedEnv home("HOME", dir.path() + "/home");
    ScopedEnv sub("BRIVEL_TEST_SUB", "parts");
    ScopedEnv nope("BRIVEL_TEST_NOPE", std::nullopt);
    dir.write("home/h.toml", "h = 1\n");
    dir.write("parts/p.toml", "p = 1\n");
    dir.write("parts/q.toml", "q = 1\n");
    // The odd names stand in the optional list so that their absence raises no message, and the
    // list of files then shows what each expanded to. The unset variable leaves "/extra.toml", an
    // absolute path. A tilde followed by a user name and a dollar sign at the end are kept as
    // written, relative to the root file.
    dir.write(
        "config.toml",
        "include.files = [\"~/h.toml\", \"$BRIVEL_TEST_SUB/p.toml\", \"${BRIVEL_TEST_SUB}/q.toml\"]\n"
        "include.optional.files = [\"$BRIVEL_TEST_NOPE/extra.toml\", \"${HOME.toml\", \"~user/x.toml\", \"a$\"]\n");
    auto r = merge();
    EXPECT_THAT(r.diagnostics, IsEmpty());
    EXPECT_EQ(r.table, parseText("h = 1\np = 1\nq = 1\n"));
    // Unset variables expand to nothing; an unclosed brace stays as written.
    EXPECT_THAT(fileList(r),
                ElementsAre(canonical(path("config.toml")), canonical(path("home/h.toml")),
                            canonical(path("parts/p.toml")), canonical(path("parts/q.toml")), "/extra.toml",
                            canonical(path("${HOME.toml")), canonical(path("~user/x.toml")), canonical(path("a$"))));
}

TEST_F(Includes, ATildeWithoutHomeIsARelativeName) {
    // HOME is set but empty. Expanding the tilde would give an empty name, so it is taken
    // literally and the file called "~" is read.
    ScopedEnv home("HOME", "");
    dir.write("~", "t = 1\n");
    dir.write("config.toml", "include.files = [\"~\"]\n");
    auto r = merge();
    EXPECT_THAT(r.diagnostics, IsEmpty());
    EXPECT_EQ(r.table, parseText("t = 1\n"));
}

TEST_F(Includes, SyntaxErrorsAreErrorsAtTheirPosition) {
    dir.write("config.toml", "include.files = [\"bad.toml\", \"good.toml\"]\n");
    dir.write("bad.toml", "a = 1\nb = = 2\n");
    dir.write("good.toml", "good = 1\n");
    auto r = merge();
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics[0].severity, ConfigDiagnostic::Error);
    EXPECT_EQ(r.diagnostics[0].file, path("bad.toml"));
    EXPECT_EQ(r.diagnostics[0].line, 2u);
    // The line is exact, but for the column it is enough that one was given.
    EXPECT_GT(r.diagnostics[0].column, 0u);
    EXPECT_TRUE(r.failed);
    // The broken file contributes nothing, not even the valid a = 1 on its first line, while the
    // include after it is still merged.
    EXPECT_EQ(r.table, parseText("good = 1\n"));
    EXPECT_THAT(fileList(r),
                ElementsAre(canonical(path("config.toml")), canonical(path("bad.toml")), canonical(path("good.toml"))));
}

TEST_F(Includes, BrokenEncodingIsADiagnostic) {
    // The bytes ff and fe never occur in UTF-8, so parsing fails; with no other file to merge, the
    // table stays empty.
    dir.write("config.toml", "name = \"\xff\xfe\"\n");
    auto r = merge();
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.table.empty());
}

TEST_F(Includes, RedefinitionsNameTheKeyAsWritten) {
    // The key contains an equals sign and needs its quotes. The message has to show them, since
    // a=b.c would read as something else.
    dir.write("config.toml", "\"a=b\".c = 1\n\"a=b\".c = 2\n");
    auto r = merge();
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics[0].message,
              "Error while parsing key-value pair: cannot redefine existing integer '\"a=b\".c'");
    // x.y becomes a table through x.y.z, so giving it a value on the next line is a redefinition
    // of a table, not of an integer.
    dir.write("config.toml", "x.y.z = 1\nx.y = 2\n");
    r = merge();
    EXPECT_EQ(r.diagnostics.at(0).message, "Error while parsing key-value pair: cannot redefine existing table 'x.y'");
    // Other messages pass unchanged.
    dir.write("config.toml", "p = {x = 1}\np.y = 2\n");
    r = merge();
    EXPECT_EQ(r.diagnostics.at(0).message,
              "Error while parsing key-value pair: cannot redefine existing table as dotted key-value pair");
}

TEST_F(Includes, EffectDeclarationsInDeclarationOrder) {
    // The included file's declarations come first, then those of the root in the order written. b
    // stands before a, so a list sorted by name would fail here.
    dir.write("config.toml", "include.files = [\"fx.toml\"]\n"
                             "[effects.preset.b]\nkind = \"window\"\n\n\n\n\n[effects.preset.a]\n"
                             "[effects.preset.blur]\nkind = \"border\"\n");
    dir.write("fx.toml", "[effects.preset.blur]\nkind = \"window\"\n[effects.pool.glow]\n");
    auto r = merge();
    std::vector<std::string> presets;
    for (const auto& p : r.presets) presets.push_back(p.name);
    EXPECT_THAT(presets, ElementsAreArray({"blur", "b", "a"}));
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics[0].severity, ConfigDiagnostic::Error);
    // The second declaration is reported and points to the first: in "[effects.preset.blur]" the
    // name blur starts at column 17. Although this is an Error, failed stays false.
    EXPECT_EQ(r.diagnostics[0].message, "effects.preset.blur is also defined in " + path("fx.toml") + ":1:17");
    EXPECT_EQ(r.diagnostics[0].file, path("config.toml"));
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.presets[0].region.begin.line, 1u);
    ASSERT_EQ(r.pools.size(), 1u);
}

TEST_F(Includes, APoolNamedLikeAPresetIsDropped) {
    dir.write("config.toml", "[effects.preset.glow]\n[effects.pool.glow]\n[effects.pool.keep]\n");
    auto r = merge();
    ASSERT_EQ(r.diagnostics.size(), 1u);
    EXPECT_EQ(r.diagnostics[0].message,
              "ignoring effects.pool.glow (preset with this name declared at " + path("config.toml") + ":1:17)");
    EXPECT_EQ(r.diagnostics[0].line, 2u);
    const auto* pools = r.table.at_path("effects.pool").as_table();
    EXPECT_FALSE(pools->contains("glow"));
    EXPECT_TRUE(pools->contains("keep"));
    // The dropped pool is gone from the table but still recorded in r.pools, so the two must not
    // be taken to match.
    EXPECT_EQ(r.pools.size(), 2u);
}

TEST_F(Includes, AnEffectsTableWithoutPresetTablesRecordsNothing) {
    // preset is a string here, not a table of presets. Nothing is recorded as a declaration, and
    // the value stays in the merged table as written.
    dir.write("config.toml", "[effects]\npreset = \"x\"\n");
    auto r = merge();
    EXPECT_THAT(r.presets, IsEmpty());
    EXPECT_EQ(r.table, parseText("[effects]\npreset = \"x\"\n"));
}

} // namespace
