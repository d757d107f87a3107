// The shader file of a preset: path rules, the size limit, and files that
// are no regular files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.hpp>

#include "config/section.hpp"
#include "config_test_support.hpp"
#include "effects/shader_source.hpp"
#include "process.hpp"

using namespace halvoren;
using halvoren::test::messages;
using halvoren::test::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

namespace fs = std::filesystem;

// The tests feed readShaderSource a one-key TOML table and check the shader it returns, the paths
// to watch and the diagnostic texts. read() builds that table from a raw value and the file it
// claims to come from, and readFile() does the same for a plain name beside configFile. The shared
// diagnostics list is refilled by each read() and turned into texts by found(), so found() has to
// be checked before the next read. Files go into a temporary directory that belongs to the single
// test.
class ShaderSource : public ::testing::Test {
protected:
    // Reads the key "shader" of a table whose text claims to come from
    // `source` (empty: no file).
    ShaderReadResult read(const std::string& value, const std::string& source) {
        // The value is pasted in as TOML text, so callers bring their own quotes: 5 parses as an
        // integer, while a file name has to arrive with quotes around it.
        toml::table table =
            source.empty() ? toml::parse("shader = " + value + "\n") : toml::parse("shader = " + value + "\n", source);
        // Emptied first so that a test can read several times and still compare the whole list.
        diagnostics.clear();
        std::vector<ConfigDiagnostic> sectionDiagnostics;
        Section section(table, "effects.preset.x", sectionDiagnostics);
        ShaderReadResult result = readShaderSource(section, "shader", diagnostics);
        // The section gets a list of its own, so a complaint from it fails here even in tests that
        // expect a diagnostic from the reader.
        EXPECT_THAT(sectionDiagnostics, IsEmpty()) << "the key is claimed";
        return result;
    }
    // The name is put between quotes without escaping, so it must hold no quote or backslash.
    ShaderReadResult readFile(const std::string& name) { return read("\"" + name + "\"", configFile); }
    std::vector<std::string> found() const { return messages(diagnostics); }

    TempDir dir{"brivel-shaders"};
    // Must be declared after dir, because members are initialised in that order. The tests use
    // only its path: a relative shader is looked up in its directory, and the file itself is never
    // written here.
    std::string configFile = dir.file("config.toml");
    std::vector<ConfigDiagnostic> diagnostics;
};

TEST_F(ShaderSource, AnAbsentKeyGivesNothing) {
    toml::table table;
    std::vector<ConfigDiagnostic> none;
    Section section(table, "p", none);
    auto result = readShaderSource(section, "shader", diagnostics);
    EXPECT_FALSE(result.shader);
    EXPECT_THAT(result.watchPaths, IsEmpty());
    EXPECT_THAT(diagnostics, IsEmpty());
}

TEST_F(ShaderSource, ValuesThatAreNoPath) {
    for (std::string value : {"5", "{ a = 1 }"}) {
        auto result = read(value, configFile);
        EXPECT_THAT(found(), ElementsAre("shader path must be a string")) << value;
        EXPECT_THAT(result.watchPaths, IsEmpty());
    }
    // The doubled backslash leaves the escape for the TOML parser to decode, so the NUL arrives
    // inside a three-character string and does not cut the C++ literal short.
    for (std::string value : {"\"\"", "\"a\\u0000b\""}) {
        auto result = read(value, configFile);
        EXPECT_THAT(found(), ElementsAre("shader path must not be empty or contain NUL bytes")) << value;
        EXPECT_THAT(result.watchPaths, IsEmpty());
    }
    read("\"glow.frag\"", "");
    EXPECT_THAT(found(), ElementsAre("relative shader requires a config source path"));
    // The position is that of the value, not of the key: "shader = " fills nine columns, so the
    // value starts in column 10.
    EXPECT_EQ(diagnostics[0].line, 1u);
    EXPECT_EQ(diagnostics[0].column, 10u);
}

TEST_F(ShaderSource, ARelativePathFollowsTheFileThatNamesIt) {
    fs::create_directories(dir.file("include/fx"));
    // Both files have the same relative path but different text, so the text that comes back shows
    // which directory was used.
    dir.write("fx/glow.frag", "void main() {}\n");
    dir.write("include/fx/glow.frag", "include copy\n");
    // Written in an include file: resolved against its directory.
    auto result = read("\"fx/./glow.frag\"", dir.file("include/more.toml"));
    // more.toml does not have to exist, since only its directory counts. The single dot is gone
    // from both the shader path and the watched path.
    ASSERT_TRUE(result.shader);
    EXPECT_EQ(result.shader->source, "include copy\n");
    EXPECT_EQ(result.shader->path, dir.file("include/fx/glow.frag"));
    EXPECT_THAT(result.watchPaths, ElementsAre(dir.file("include/fx/glow.frag")));
    // Up one level and through a single dot.
    result = read("\"../fx/./glow.frag\"", dir.file("include/more.toml"));
    ASSERT_TRUE(result.shader);
    // include/../fx/./glow.frag is reduced to fx/glow.frag, so one file gets one spelling
    // whichever config names it.
    EXPECT_EQ(result.shader->path, dir.file("fx/glow.frag"));
    EXPECT_EQ(result.shader->source, "void main() {}\n");
    // An absolute path is taken as it stands.
    result = read("\"" + dir.file("fx/glow.frag") + "\"", "");
    // The source was empty here, which is an error for a relative path only.
    ASSERT_TRUE(result.shader);
    EXPECT_THAT(diagnostics, IsEmpty());
}

TEST_F(ShaderSource, AMissingFileIsStillWatched) {
    auto result = readFile("gone.frag");
    EXPECT_FALSE(result.shader);
    EXPECT_THAT(found(),
                ElementsAre("cannot read shader file '" + dir.file("gone.frag") + "': No such file or directory"));
    // With the path reported in spite of the error, a caller that watches it can notice the file
    // being created later.
    EXPECT_THAT(result.watchPaths, ElementsAre(dir.file("gone.frag")));
}

TEST_F(ShaderSource, TheSizeLimit) {
    // The limit is inclusive: exactly kMaxShaderSourceBytes pass and one byte more is refused.
    dir.write("exact.frag", std::string(kMaxShaderSourceBytes, 'x'));
    auto result = readFile("exact.frag");
    ASSERT_TRUE(result.shader);
    EXPECT_EQ(result.shader->source.size(), kMaxShaderSourceBytes);

    dir.write("large.frag", std::string(kMaxShaderSourceBytes + 1, 'x'));
    result = readFile("large.frag");
    EXPECT_FALSE(result.shader);
    EXPECT_THAT(found(), ElementsAre("shader source exceeds 256 KiB"));
    EXPECT_THAT(result.watchPaths, ElementsAre(dir.file("large.frag")));
}

TEST_F(ShaderSource, BlankFiles) {
    // The length 3 is needed: without it the string would end at the NUL and be a plain "a", which
    // is not blank.
    for (const std::string& text : {std::string(), std::string("\n\n  \t\r\n"), std::string("a\0b", 3)}) {
        dir.write("blank.frag", text);
        EXPECT_FALSE(readFile("blank.frag").shader);
        EXPECT_THAT(found(), ElementsAre("shader source must not be blank or contain NUL bytes"));
    }
    // A form feed does not count as blank, although isspace() would say so; newline, space, tab
    // and carriage return do.
    dir.write("feed.frag", "\f");
    auto result = readFile("feed.frag");
    ASSERT_TRUE(result.shader);
    EXPECT_EQ(result.shader->source, "\f");
}

TEST_F(ShaderSource, OnlyRegularFilesAreOpened) {
    fs::create_directories(dir.file("folder.frag"));
    // The owner may read the pipe, so the refusal is due to its type and not to its permissions.
    ASSERT_EQ(::mkfifo(dir.file("pipe.frag").c_str(), 0600), 0);
    fs::create_symlink(dir.file("pipe.frag"), dir.file("link-to-pipe.frag"));
    fs::create_symlink("/dev/zero", dir.file("link-to-device.frag"));
    for (std::string name : {"folder.frag", "pipe.frag", "link-to-pipe.frag", "link-to-device.frag"}) {
        // A FIFO opened for reading would wait for a writer; a device would
        // be read for ever. Neither may happen.
        auto result = readFile(name);
        EXPECT_FALSE(result.shader) << name;
        // For the links the message names the link as written, not the target whose type caused
        // the refusal.
        EXPECT_THAT(found(), ElementsAre("shader file '" + dir.file(name) + "' must be a readable regular file"))
            << name;
        EXPECT_THAT(result.watchPaths, ElementsAre(dir.file(name)));
    }
    auto absolute = read("\"/dev/null\"", "");
    // Once opened, /dev/null would read as an empty file and give the "blank" message; this text
    // shows that the type is checked first.
    EXPECT_THAT(found(), ElementsAre("shader file '/dev/null' must be a readable regular file"));
}

TEST_F(ShaderSource, ALinkToARegularFileIsFollowed) {
    dir.write("real.frag", "void main() {}\n");
    fs::create_symlink(dir.file("real.frag"), dir.file("link.frag"));
    auto result = readFile("link.frag");
    ASSERT_TRUE(result.shader);
    EXPECT_EQ(result.shader->source, "void main() {}\n");
    // The path stays as written: links are not resolved.
    EXPECT_EQ(result.shader->path, dir.file("link.frag"));
}

TEST_F(ShaderSource, AnUnreadableFile) {
    // Permission bits do not stop root, so the read below would succeed.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    dir.write("secret.frag", "x");
    fs::permissions(dir.file("secret.frag"), fs::perms::none);
    EXPECT_FALSE(readFile("secret.frag").shader);
    EXPECT_THAT(found(), ElementsAre("cannot read shader file '" + dir.file("secret.frag") + "': Permission denied"));
}

} // namespace
