// [drm]: the devices the compositor leaves alone, and the errors that keep a
// malformed policy from being applied at all.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "load_fixture.hpp"
#include "read_tables.hpp"

using namespace halvoren;
using halvoren::test::TableRead;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

constexpr auto kWarning = ConfigDiagnostic::Warning;
constexpr auto kError = ConfigDiagnostic::Error;

// Provides read(), which returns the messages for one text and leaves the parsed policy in record.
// Nothing carries over between reads: the rows below expect lists holding just their own entries.
class Drm : public TableRead {};

const std::string kExpectedForm = "(expected domain:bus:slot.function, for example 0000:01:00.0)";

TEST_F(Drm, EntriesAndWhatEachOneSays) {
    struct Case {
        std::string text;
        std::vector<std::string> messages;
        std::vector<std::string> devices;
        std::vector<std::string> addresses;
    };
    // A wrong type for the table or a list gives one message and no entries, while a bad element
    // is dropped alone: after two relative paths, /dev/dri/card0 is still kept. Device paths count
    // as duplicates by exact text, so /dev//dri/card1 stays beside /dev/dri/card1. PCI addresses
    // are lowercased first, so 0000:0A:1f.7 and 0000:0a:1F.7 collapse to 0000:0a:1f.7. The doubled
    // backslash before u0000 leaves the escape for the TOML parser, which puts the NUL into the
    // value.
    for (const auto& c : std::vector<Case>{
             {"", {}, {}, {}},
             {"[drm]\n", {}, {}, {}},
             {"drm = \"card1\"", {"drm must be a table"}, {}, {}},
             {"drm = [\"/dev/dri/card1\"]", {"drm must be a table"}, {}, {}},
             {"[drm]\nignored_devices = []", {}, {}, {}},
             {"[drm]\nignored_devices = \"/dev/dri/card1\"",
              {"drm.ignored_devices must be an array of strings"},
              {},
              {}},
             {"[drm]\nignored_devices = [\"/dev/dri/card1\", \"/\"]", {}, {"/dev/dri/card1", "/"}, {}},
             {"[drm]\nignored_devices = [\"dev/dri/card1\", \"~/card\", \"/dev/dri/card0\"]",
              {"drm.ignored_devices must be an absolute path (got \"dev/dri/card1\")",
               "drm.ignored_devices must be an absolute path (got \"~/card\")"},
              {"/dev/dri/card0"},
              {}},
             {"[drm]\nignored_devices = [\"\", 3, \"/dev/\\u0000card\"]",
              {"drm.ignored_devices cannot be empty", "drm.ignored_devices must be a string",
               "drm.ignored_devices cannot contain NUL"},
              {},
              {}},
             {"[drm]\nignored_devices = [\"/dev/dri/card1\", \"/dev/dri/card1\", \"/dev//dri/card1\"]",
              {"ignoring duplicate drm.ignored_devices entry \"/dev/dri/card1\""},
              {"/dev/dri/card1", "/dev//dri/card1"},
              {}},
             {"[drm]\nignored_pci_addresses = [\"0000:0A:1f.7\", \"0000:0a:1F.7\", \"ABCD:ef:00.0\"]",
              {"ignoring duplicate drm.ignored_pci_addresses entry \"0000:0a:1f.7\""},
              {},
              {"0000:0a:1f.7", "abcd:ef:00.0"}},
             {"[drm]\nignored_pci_addresses = [5]", {"drm.ignored_pci_addresses entries must be strings"}, {}, {}},
             {"[drm]\nignored_pci_addresses = \"0000:01:00.0\"",
              {"drm.ignored_pci_addresses must be an array of strings"},
              {},
              {}},
             {"[drm]\ndevices = [\"/dev/dri/card1\"]\nignored_devices = [\"/dev/dri/card2\"]",
              {"unknown key drm.devices"},
              {"/dev/dri/card2"},
              {}},
         }) {
        EXPECT_EQ(read(c.text), c.messages) << c.text;
        EXPECT_EQ(record.drm.ignored_devices, c.devices) << c.text;
        EXPECT_EQ(record.drm.ignored_pci_addresses, c.addresses) << c.text;
    }
}

TEST_F(Drm, MalformedAddresses) {
    // The form is broken in different ways: slot 20 is above 1f, functions 8 and 9 are above 7,
    // the domain is absent, the bus has one digit, blanks are not trimmed, a separator is wrong,
    // or g is not a hex digit.
    for (const char* address :
         {"0000:01:20.0", "0000:01:00.8", "0000:01:00.9", "01:00.0", "0000:1:00.0", " 0000:01:00.0", "0000:01:00.0 ",
          "", "0000-01:00.0", "000g:01:00.0", "0000:01:00:0", "0000:01:0g.0"}) {
        std::string text = std::string("[drm]\nignored_pci_addresses = [\"") + address + "\"]";
        EXPECT_THAT(read(text), ElementsAre("invalid drm.ignored_pci_addresses entry \"" + std::string(address) +
                                            "\" " + kExpectedForm))
            << address;
        EXPECT_THAT(record.drm.ignored_pci_addresses, IsEmpty());
    }
    // The upper bounds themselves fit: ffff:ff:1f.7 has the largest domain, bus, slot and
    // function.
    EXPECT_THAT(read("[drm]\nignored_pci_addresses = [\"0000:00:1f.0\", \"ffff:ff:1f.7\"]"), IsEmpty());
}

TEST_F(Drm, OnlyARepeatedEntryIsAWarning) {
    read("[drm]\nignored_devices = [\"/a\", \"/a\", \"b\"]\nother = 1\nignored_pci_addresses = [\"x\"]\n");
    // The repeated /a is the warning; the relative path b, the unknown key and the malformed
    // address x are errors.
    EXPECT_THAT(severities(), ElementsAre(kWarning, kError, kError, kError));
}

TEST_F(Drm, EveryEntryIsReadWhateverCameBefore) {
    // The keys are visited in key order, and each list goes on after a bad element.
    auto found = read(R"([drm]
zeta = 1
ignored_pci_addresses = ["0000:01:00.0", 7, "0000:02:00.0"]
ignored_devices = [1, "/dev/dri/card1"]
alpha = true
)");
    // The messages are expected in the order the text writes the keys, zeta first and alpha last.
    // The 7 between two addresses costs neither neighbour.
    EXPECT_THAT(found, ElementsAreArray({"unknown key drm.zeta", "drm.ignored_pci_addresses entries must be strings",
                                         "drm.ignored_devices must be a string", "unknown key drm.alpha"}));
    EXPECT_THAT(record.drm.ignored_devices, ElementsAre("/dev/dri/card1"));
    EXPECT_THAT(record.drm.ignored_pci_addresses, ElementsAreArray({"0000:01:00.0", "0000:02:00.0"}));
}

// Goes through load() and loaded(), so these tests see what becomes of the whole configuration and
// not of the table alone.
class DrmLoad : public halvoren::test::ConfigLoad {};

TEST_F(DrmLoad, AnErrorRejectsTheWholeFileAndARepeatDoesNot) {
    // The xwayland setting sits in another table as a witness: it stays true, so the error in
    // [drm] kept that table out as well, along with the valid card1 path.
    load("[drm]\nignored_devices = [\"/dev/dri/card1\", \"dev/dri/card2\"]\n[general]\nxwayland = false\n");
    EXPECT_THAT(loaded().drm.ignored_devices, IsEmpty());
    EXPECT_TRUE(loaded().general.xwayland);

    EXPECT_THAT(load("[drm]\nignored_devices = [\"/dev/dri/card1\", \"/dev/dri/card1\"]\n"),
                ElementsAre("ignoring duplicate drm.ignored_devices entry \"/dev/dri/card1\""));
    EXPECT_THAT(loaded().drm.ignored_devices, ElementsAre("/dev/dri/card1"));
}

TEST_F(DrmLoad, AMissingIncludeStopsAnyPolicy) {
    // An include listed as optional stops the policy just as a required one does. The include
    // lines come before [drm], since a dotted key after that header would belong to the drm table.
    for (const char* include : {"include.files = [\"gone.toml\"]\n", "include.optional.files = [\"gone.toml\"]\n"}) {
        auto found = load(std::string(include) + "[drm]\nignored_devices = [\"/dev/dri/card1\"]\n");
        EXPECT_THAT(found, testing::Contains("cannot safely load DRM policy while an include is missing")) << include;
        EXPECT_THAT(loaded().drm.ignored_devices, IsEmpty());
    }
}

TEST_F(DrmLoad, TheErrorsArePlacedAtTheirElements) {
    load("[drm]\nignored_devices = [\n  \"/ok\",\n  \"bad\",\n]\n");
    ASSERT_EQ(configDiagnostics().size(), 1u);
    // The position is that of the element, counted from 1: "bad" is on the fourth line of the
    // text, after two blanks.
    EXPECT_EQ(configDiagnostics()[0].line, 4u);
    EXPECT_EQ(configDiagnostics()[0].column, 3u);
    EXPECT_EQ(configDiagnostics()[0].severity, ConfigDiagnostic::Error);
}

} // namespace
