// `brivelwc input-capture-permissions` and `input-capture-revoke`
// against a running compositor and the user's grant file.

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "eis/input_capture_permissions.hpp"
#include "live_compositor.hpp"

namespace halvoren {
namespace {

using test::LiveCompositor;

// The tests run the command-line program against a live compositor and judge it by exit status and
// output. listed() returns the stored grants as parsed JSON, and command() runs any other words
// with error text and output merged. The first test adds grants through a store object of its own
// on the default path, so the grant file is the state shared by both sides. The second runs a
// table of bad arguments against the two possible error texts.
constexpr const char* kRevokeFailed = "unable to revoke input capture permission (invalid id or state write failed)";

class CapturePermissionCommands : public ::testing::Test {
protected:
    void SetUp() override { compositor = std::make_unique<LiveCompositor>(); }

    nlohmann::json listed() {
        const test::ProcessResult result = compositor->run({BRIVELWC_BIN, "input-capture-permissions", "--json"});
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        // Parsed without exceptions: broken output gives a discarded value, which fails the
        // comparison in the test and does not end it with a throw.
        return nlohmann::json::parse(result.out, nullptr, false);
    }

    // `brivelwc WORDS...`, its error text folded into `out`.
    test::ProcessResult command(const std::vector<std::string>& words) {
        // The word after the script becomes $0 and the rest "$@", so the quotes keep an empty word
        // or "a b" as one argument. exec makes the exit status that of the program itself.
        std::vector<std::string> argv{"sh", "-c", "exec \"$0\" \"$@\" 2>&1", BRIVELWC_BIN};
        argv.insert(argv.end(), words.begin(), words.end());
        return compositor->run(argv);
    }

    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(CapturePermissionCommands, ListsAndRevokesRememberedGrants) {
    EXPECT_EQ(listed(), nlohmann::json::array());
    test::ProcessResult plain = command({"input-capture-permissions"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(command({"input-capture-revoke", "all"}).status, 0) << "nothing stored";

    // Grants written by another process of the user show up.
    InputCapturePermissions writer(InputCapturePermissions::defaultPath());
    const auto first = writer.issue("Remote desk", 3, 2, 1);
    const auto second = writer.issue("Barrier", 2, 2, 1);
    ASSERT_TRUE(first && second);
    const nlohmann::json grants = listed();
    ASSERT_EQ(grants.size(), 2u) << grants;
    // Compares the whole object, so an additional key in the listing would fail too.
    EXPECT_EQ(
        grants[0],
        (nlohmann::json{{"application", "Remote desk"}, {"capabilities", 3}, {"id", first->id}, {"persist_mode", 2}}));
    EXPECT_EQ(grants[1]["id"], second->id);

    // An id of the right form that matches no grant is a success and removes nothing, unlike the
    // malformed ids in the next test.
    EXPECT_EQ(command({"input-capture-revoke", std::string(32, '0')}).status, 0) << "unknown id";
    EXPECT_EQ(listed().size(), 2u);
    EXPECT_EQ(command({"input-capture-revoke", first->id}).status, 0);
    const nlohmann::json left = listed();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["id"], second->id);
    EXPECT_EQ(command({"input-capture-revoke", "all"}).status, 0);
    EXPECT_EQ(listed(), nlohmann::json::array());
    // The writer issued this grant itself, so the refusal shows that it does not rely on what it
    // once stored.
    EXPECT_FALSE(writer.restore(second->id, "Barrier", 2, 2, 1)) << "gone from the file too";
}

TEST_F(CapturePermissionCommands, RevokeRefusesMalformedRequests) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // A wrong number of words, an empty word, or a space, tab or newline inside one gives the
    // usage text. Anything else gets as far as the revocation and fails there: "ALL" is not "all",
    // ids of 31 or 33 characters have the wrong length, and 32 capital letters are refused as
    // well. A form feed is not treated as a blank, so that word fails as an id.
    const Case cases[] = {
        {{"all", "all"}, "usage: input-capture-revoke <id|all>"},
        {{""}, "usage: input-capture-revoke <id|all>"},
        {{"a b"}, "usage: input-capture-revoke <id|all>"},
        {{"a\tb"}, "usage: input-capture-revoke <id|all>"},
        {{"a\nb"}, "usage: input-capture-revoke <id|all>"},
        {{"a\fb"}, kRevokeFailed},
        {{"ALL"}, kRevokeFailed},
        {{std::string(32, 'A')}, kRevokeFailed},
        {{std::string(31, 'a')}, kRevokeFailed},
        {{std::string(33, 'a')}, kRevokeFailed},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"input-capture-revoke"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        const test::ProcessResult result = command(words);
        EXPECT_NE(result.status, 0) << testing::PrintToString(c.args);
        // Searched for and not compared, as the output may hold more than the message, such as a
        // line end.
        EXPECT_NE(result.out.find(c.error), std::string::npos) << testing::PrintToString(c.args) << ": " << result.out;
    }
}

} // namespace
} // namespace halvoren
