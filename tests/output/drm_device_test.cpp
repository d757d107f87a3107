/*
 * Checks the DRM device policy from its text helpers up to the audit of open descriptors. Tables
 * cover name parsing, backend selection and the comparison of GPU identities. The DrmMachine
 * fixture then plays udev, stat and directory listings through one FakeDrmSource, which the
 * policies under test borrow by pointer, so a test changes the machine by changing that source.
 * The audit tests first resolve the excluded paths to identities and then verify the open
 * descriptors against them. The last tests make the same calls on the real system through udev.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <libudev.h>

#include "../app/log_capture.hpp"
#include "fake_drm_source.hpp"
#include "output/drm_device.hpp"
#include "output/drm_exclusion.hpp"

using namespace halvoren;
using halvoren::test::devnum;
using halvoren::test::FakeDrmSource;
using halvoren::test::LogCapture;

namespace {

// The prefix has to stand at the start and be followed by digits up to the end: "card" has no
// digits, "card1a" ends in a letter and "xcard1" starts too early.
TEST(DrmNames, NumericSuffix) {
    struct Case {
        const char* name;
        const char* prefix;
        bool expected;
    } cases[] = {
        {"card", "card", false},   {"card10", "card", true}, {"card1a", "card", false}, {"renderD128", "renderD", true},
        {"xcard1", "card", false}, {"", "", false},          {"123", "", true},         {"12a", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.prefix);
        EXPECT_EQ(hasNumericSuffix(c.name, c.prefix), c.expected);
    }
}

// The label must match in case and come first apart from blanks, and blanks and a carriage return
// around the number are dropped. The number must fit 32 bits: 4294967295 is the largest accepted,
// and 4294967296 gives no value instead of wrapping to 0.
TEST(DrmNames, NvidiaDeviceMinor) {
    struct Case {
        const char* line;
        std::optional<uint32_t> expected;
    } cases[] = {
        {"  Device Minor:\t 3 \r", 3u},
        {"Device Minor: 0", 0u},
        {"Device Minor: 3a", std::nullopt},
        {"Device Minor:", std::nullopt},
        {"Device Minor: \r", std::nullopt},
        {"Device Minor: 4294967296", std::nullopt},
        {"Device Minor: 4294967295", 4294967295u},
        {"Device Minor: -1", std::nullopt},
        {"Model: Device Minor: 3", std::nullopt},
        {"device minor: 3", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parseNvidiaDeviceMinor(c.line), c.expected);
    }
}

// Digits must follow "nvidia", which keeps the control and modeset nodes out. The " (deleted)"
// ending is what Linux adds to a descriptor's link target once the file is unlinked, and such a
// node still counts as a GPU.
TEST(DrmNames, NvidiaGpuNodes) {
    struct Case {
        const char* path;
        bool expected;
    } cases[] = {
        {"/dev/nvidia0", true},    {"/dev/nvidia12", true},        {"/dev/nvidia0 (deleted)", true},
        {"nvidia3", true},         {"/dev/nvidia", false},         {"nvidia", false},
        {"/dev/nvidiactl", false}, {"/dev/nvidia-modeset", false}, {"", false},
        {"/dev/nvidia1x", false},  {" (deleted)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isNvidiaGpuDeviceNode(c.path), c.expected);
    }
}

// Entries are compared exactly, so "drm ,libinput" selects libinput but not drm, while empty
// entries between commas are skipped. A selection can use DRM without being filterable: a repeated
// name or a further backend such as headless clears that flag and leaves usesDrm set. Leaving
// WLR_BACKENDS unset makes libinput first and optional, whereas a list that names it makes it
// required.
TEST(DrmBackendSelection, FromTheEnvironment) {
    struct Case {
        const char* backends; // null: WLR_BACKENDS unset
        bool nested;
        DrmBackendEnvironment expected;
    } cases[] = {
        {nullptr, false, {true, true, true, true, true}},
        {nullptr, true, {false, true, true, true, true}},
        {"drm,libinput", false, {true, true, true, false, false}},
        {"libinput,drm", false, {true, true, true, true, false}},
        {"drm", false, {true, true, false, false, false}},
        {"drm,headless", false, {true, false, false, false, false}},
        {"drm,,libinput,", false, {true, true, true, false, false}},
        {"drm,drm", false, {true, false, false, false, false}},
        {"drm,libinput,libinput", false, {true, false, true, false, false}},
        {"DRM", false, {false, false, false, false, false}},
        {"drm ,libinput", false, {false, false, true, true, false}},
        {"wayland", true, {false, false, false, false, false}},
        {"", false, {false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backends ? c.backends : "(unset)");
        // Null stands for an unset variable and becomes nullopt; any string is passed on as an
        // explicit selection.
        auto backends = c.backends ? std::optional<std::string_view>(c.backends) : std::nullopt;
        // The table's nested flag is played by waylandDisplay alone; the checks after the loop
        // cover the other two variables.
        auto got = resolveDrmBackendEnvironment(backends,
                                                {.waylandDisplay = c.nested, .waylandSocket = false, .display = false});
        EXPECT_EQ(got.usesDrm, c.expected.usesDrm);
        EXPECT_EQ(got.filterable, c.expected.filterable);
        EXPECT_EQ(got.usesLibinput, c.expected.usesLibinput);
        EXPECT_EQ(got.libinputFirst, c.expected.libinputFirst);
        EXPECT_EQ(got.libinputOptional, c.expected.libinputOptional);
    }
    // Any of the three session variables makes an unset selection nested.
    EXPECT_FALSE(
        resolveDrmBackendEnvironment(std::nullopt, {.waylandDisplay = false, .waylandSocket = true, .display = false})
            .usesDrm);
    EXPECT_FALSE(
        resolveDrmBackendEnvironment(std::nullopt, {.waylandDisplay = false, .waylandSocket = false, .display = true})
            .usesDrm);
}

// The devnode is the same for all identities made here, yet several rows expect no match, so the
// path plays no part in the comparison.
DrmDeviceIdentity identity(uint64_t number, std::string parent, std::optional<std::string> slot) {
    return {"/dev/x", number, std::move(parent), std::move(slot)};
}

// The strongest fact known on both sides decides. Two PCI slots settle it even against an equal
// parent and number, as in "other slot, same parent". If one slot is missing, the parent paths
// decide, and "other parent" stays unequal although both numbers are 1. The device number counts
// when a parent path is missing too.
TEST(DrmIdentity, PhysicalEqualityAndExclusionMatch) {
    struct Case {
        const char* name;
        DrmDeviceIdentity device;
        DrmDeviceIdentity excluded;
        bool same;
        DrmExclusionMatch match;
    } cases[] = {
        {"same slot", identity(1, "/a", "0000:01:00.0"), identity(2, "/b", "0000:01:00.0"), true,
         DrmExclusionMatch::PciAddress},
        {"other slot, same parent", identity(1, "/a", "0000:01:00.0"), identity(1, "/a", "0000:02:00.0"), false,
         DrmExclusionMatch::None},
        {"same parent", identity(1, "/p", std::nullopt), identity(2, "/p", "0000:01:00.0"), true,
         DrmExclusionMatch::PhysicalGpu},
        {"other parent", identity(1, "/p", std::nullopt), identity(1, "/q", std::nullopt), false,
         DrmExclusionMatch::None},
        {"device number", identity(7, "", std::nullopt), identity(7, "/q", std::nullopt), true,
         DrmExclusionMatch::DeviceNumber},
        {"other number", identity(7, "", std::nullopt), identity(8, "", std::nullopt), false, DrmExclusionMatch::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sameDrmPhysicalDevice(c.device, c.excluded), c.same);
        // Several rows have a slot or a parent on one side only, so the comparison is made both
        // ways round to show that the order of the arguments does not matter.
        EXPECT_EQ(sameDrmPhysicalDevice(c.excluded, c.device), c.same);
        std::vector<DrmDeviceIdentity> excluded = {c.excluded};
        EXPECT_EQ(drmExclusionMatch(c.device, excluded, {}), c.match);
    }
    // Ignored addresses are compared with the PCI slot alone. A device without a slot therefore
    // does not match here, whatever its parent and number are.
    std::vector<std::string> addresses = {"0000:03:00.0"};
    EXPECT_EQ(drmExclusionMatch(identity(1, "/p", "0000:03:00.0"), {}, addresses), DrmExclusionMatch::PciAddress);
    EXPECT_EQ(drmExclusionMatch(identity(1, "/p", "0000:04:00.0"), {}, addresses), DrmExclusionMatch::None);
    EXPECT_EQ(drmExclusionMatch(identity(1, "/p", std::nullopt), {}, addresses), DrmExclusionMatch::None);
    // These words end up in the audit's log message, as in "(matched PCI address)", so changing
    // them changes the messages expected further down.
    EXPECT_STREQ(drmExclusionReason(DrmExclusionMatch::DeviceNumber), "device number");
    EXPECT_STREQ(drmExclusionReason(DrmExclusionMatch::PhysicalGpu), "physical GPU");
    EXPECT_STREQ(drmExclusionReason(DrmExclusionMatch::PciAddress), "PCI address");
}

// Two GPUs: 0000:01:00.0 with card1 and renderD128, 0000:02:00.0 with card2,
// a sound device below the first GPU, /dev/null and a plain file.
class DrmMachine : public ::testing::Test {
protected:
    // Parents are created before their children because each child is given its parent's pointer,
    // and the sound device also reads gpu1's syspath. Tests later change these devices through the
    // same pointers.
    void SetUp() override {
        gpu1 = source.pci("0000:01:00.0");
        gpu2 = source.pci("0000:02:00.0");
        card1 = source.drm("card1", gpu1, devnum(226, 1));
        render1 = source.drm("renderD128", gpu1, devnum(226, 128));
        card2 = source.drm("card2", gpu2, devnum(226, 2));
        // A connector is in the drm subsystem like a card but has a name that does not end in
        // plain digits, and it hangs below the card instead of the PCI device.
        connector = source.drm("card1-DP-1", card1, 0);
        sound = source.add({"sound",
                            "controlC1",
                            *gpu1->syspath + "/sound/card1/controlC1",
                            "/dev/snd/controlC1",
                            devnum(116, 5),
                            {},
                            {},
                            gpu1});
        // The udev entry and the node that stat sees are set up separately for this device. A test
        // can thus leave one of them out, as the audit of a node unknown to udev does.
        source.characterDevice("/dev/snd/controlC1", devnum(116, 5));
        source.add({"mem", "null", "/sys/devices/virtual/mem/null", "/dev/null", devnum(1, 3), {}, {}, nullptr});
        source.characterDevice("/dev/null", devnum(1, 3));
        source.regularFile("/etc/hosts");
        // A stable by-path name that leads to card1, for checking that selectors may be links.
        source.statLink("/dev/dri/by-path/pci-0000:01:00.0-card", "/dev/dri/card1");
        // The audit starts from a listing that can be read and holds no descriptors.
        source.directory("/proc/self/fd", {});
    }
    // The policy keeps working on the fixture's source, so changes made to the source after this
    // call are visible to it. It must not outlive the fixture.
    DrmDevicePolicy policy(std::vector<std::string> devices, std::vector<std::string> addresses = {},
                           std::string seat = "seat0") {
        return DrmDevicePolicy(&source, std::move(seat), std::move(devices), std::move(addresses));
    }

    FakeDrmSource source;
    test::FakeDevice *gpu1, *gpu2, *card1, *render1, *card2, *connector, *sound;
};

// A DRM node needs both the subsystem and a card or render name. The connector fails by its name
// and the sound device by its subsystem.
TEST_F(DrmMachine, NodesAndIdentities) {
    EXPECT_TRUE(isDrmNode(test::FakeNode(card1)));
    EXPECT_TRUE(isDrmNode(test::FakeNode(render1)));
    EXPECT_FALSE(isDrmNode(test::FakeNode(connector)));
    EXPECT_FALSE(isDrmNode(test::FakeNode(sound)));
    // Working on a copy leaves the fixture's card1 as it was. The copy keeps the name "card1", so
    // the missing subsystem alone makes the check fail.
    test::FakeDevice noSubsystem = *card1;
    noSubsystem.subsystem.reset();
    EXPECT_FALSE(isDrmNode(test::FakeNode(&noSubsystem)));

    // The connector's drm ancestor is passed over for the parent path.
    test::FakeNode node(connector);
    // Number and path come from the arguments, not from udev: 5 is returned although the connector
    // was created with 0. The walk upwards goes from the connector past card1 to gpu1, which
    // supplies the parent path and the slot.
    auto id = physicalIdentityFromUdev(&node, 5, "/given");
    EXPECT_EQ(id.devnode, "/given");
    EXPECT_EQ(id.devnum, 5u);
    EXPECT_EQ(id.parentSyspath, *gpu1->syspath);
    EXPECT_EQ(id.pciSlot, "0000:01:00.0");

    // Without a udev device the identity keeps what the caller gave and has neither parent nor
    // slot, which leaves the device number as the one fact to compare by.
    auto bare = physicalIdentityFromUdev(nullptr, 9, "/dev/dri/card9");
    EXPECT_EQ(bare.devnode, "/dev/dri/card9");
    EXPECT_TRUE(bare.parentSyspath.empty());
    EXPECT_FALSE(bare.pciSlot);
}

TEST_F(DrmMachine, ResolvesConfiguredPaths) {
    auto viaLink = resolveDrmPath(source, "/dev/dri/by-path/pci-0000:01:00.0-card");
    ASSERT_TRUE(viaLink);
    // The result names the node udev knows, not the link that was asked for.
    EXPECT_EQ(viaLink->devnode, "/dev/dri/card1");
    EXPECT_EQ(viaLink->pciSlot, "0000:01:00.0");

    auto render = resolveDrmPath(source, "/dev/dri/renderD128");
    ASSERT_TRUE(render);
    // Card and render node have different device numbers, 1 and 128 in the minor part, but share
    // the slot 0000:01:00.0 and so count as one GPU.
    EXPECT_TRUE(sameDrmPhysicalDevice(*render, *viaLink));

    // The rows fail at successive steps: card7 cannot be stat'ed, /etc/hosts is found but is no
    // character device, and the last two are character devices that turn out not to be DRM nodes.
    struct Case {
        const char* path;
        std::string error;
    } cases[] = {
        {"/dev/null", "not a DRM card or render node"},
        {"/etc/hosts", "not a character device"},
        {"/dev/dri/card7", std::string("stat failed: ") + strerror(ENOENT)},
        {"/dev/snd/controlC1", "not a DRM card or render node"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto result = resolveDrmPath(source, c.path);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
    }
}

TEST_F(DrmMachine, ResolvingIgnoredDevices) {
    {
        // A capture of its own for each block keeps a message logged by one case from satisfying
        // the check of another.
        LogCapture log;
        auto p = policy({"/dev/dri/renderD128"});
        ASSERT_TRUE(p.resolveIgnoredDevices());
        ASSERT_EQ(p.excludedIdentities().size(), 1u);
        EXPECT_TRUE(log.contains("resolved ignored DRM selector /dev/dri/renderD128"));
        // The whole GPU is excluded: its card too, by its PCI address.
        auto card = resolveDrmPath(source, "/dev/dri/card1");
        // The selector named the render node, yet the card matches by address: exclusion works on
        // the identity of the GPU and not on the configured path.
        EXPECT_EQ(p.match(*card), DrmExclusionMatch::PciAddress);
        EXPECT_EQ(p.match(*resolveDrmPath(source, "/dev/dri/card2")), DrmExclusionMatch::None);
    }
    {
        LogCapture log;
        // Resolving stops at the first selector that fails. card2 was stored before /dev/null was
        // reached, and card1 after it is not looked at, which is why one identity remains instead
        // of two.
        auto p = policy({"/dev/dri/card2", "/dev/null", "/dev/dri/card1"});
        EXPECT_FALSE(p.resolveIgnoredDevices());
        EXPECT_EQ(p.excludedIdentities().size(), 1u); // card2 stays
        EXPECT_TRUE(log.contains("cannot resolve ignored DRM selector /dev/null: not a DRM card or render node. Use "
                                 "ignored_pci_addresses for a GPU that is absent or bound to vfio-pci at startup"));
    }
    {
        LogCapture log;
        auto p = policy({"/dev/dri/missing"});
        EXPECT_FALSE(p.resolveIgnoredDevices());
        EXPECT_TRUE(log.contains(std::string("cannot resolve ignored DRM selector /dev/dri/missing: stat failed: ") +
                                 strerror(ENOENT)));
    }
    {
        // A card without a parent gets neither a parent path nor a PCI slot. It can be opened and
        // recognised, but a device number alone is not accepted as the identity to exclude.
        source.drm("card5", nullptr, devnum(226, 5));
        LogCapture log;
        auto p = policy({"/dev/dri/card5"});
        EXPECT_FALSE(p.resolveIgnoredDevices());
        EXPECT_TRUE(log.contains(
            "ignored DRM selector /dev/dri/card5 has no stable GPU identity; use ignored_pci_addresses instead"));
    }
    // With nothing to resolve the call succeeds, so a configuration without ignored devices does
    // not count as a failure.
    EXPECT_TRUE(policy({}).resolveIgnoredDevices());
}

std::vector<std::string> devnodes(const std::vector<DrmDeviceIdentity>& cards) {
    std::vector<std::string> nodes;
    for (const auto& card : cards) nodes.push_back(card.devnode);
    return nodes;
}

// The boot card is recognised by an attribute on its PCI device or on the card itself. The scan
// also lists a connector, which must drop out because it is not a card.
TEST_F(DrmMachine, EnumeratesTheBootCardFirst) {
    auto* card0 = source.drm("card0", source.pci("0000:00:02.0"), devnum(226, 0));
    source.cards({card0, connector, card1});
    // Only card1's PCI device is the boot VGA device.
    gpu1->attributes["boot_vga"] = "1";
    auto cards = policy({}).enumerateDrmCards();
    ASSERT_TRUE(cards);
    EXPECT_EQ(devnodes(*cards), (std::vector<std::string>{"/dev/dri/card1", "/dev/dri/card0"}));

    // The old mark and the old scan list are both removed first, so that card2 is the one marked
    // card and the list holds just the three cards named next.
    gpu1->attributes.clear();
    source.scan.syspaths.clear();
    source.cards({card0, card1, card2});
    card2->attributes["boot_display"] = "1";
    cards = policy({}).enumerateDrmCards();
    // The boot card changes places with the first one: card0, card1, card2 becomes card2, card1,
    // card0. Moving it to the front and keeping the rest in order would give card2, card0, card1.
    EXPECT_EQ(devnodes(*cards), (std::vector<std::string>{"/dev/dri/card2", "/dev/dri/card1", "/dev/dri/card0"}));
}

// card1 has no ID_SEAT property and is treated as belonging to seat0. A policy without a seat name
// does not filter and lists both cards.
TEST_F(DrmMachine, EnumerationFollowsTheSeat) {
    card2->properties["ID_SEAT"] = "seat1";
    source.cards({card1, card2});
    EXPECT_EQ(devnodes(*policy({}, {}, "seat0").enumerateDrmCards()), (std::vector<std::string>{"/dev/dri/card1"}));
    EXPECT_EQ(devnodes(*policy({}, {}, "seat1").enumerateDrmCards()), (std::vector<std::string>{"/dev/dri/card2"}));
    EXPECT_EQ(policy({}, {}, "").enumerateDrmCards()->size(), 2u);
    // A syspath udev no longer knows is skipped.
    source.scan.syspaths.push_back("/sys/devices/gone/drm/card9");
    EXPECT_EQ(policy({}, {}, "").enumerateDrmCards()->size(), 2u);
}

// A failed scan yields no result at all, while a scan that works but finds nothing yields a result
// with an empty list. Callers can thus tell an error from a machine without cards.
TEST_F(DrmMachine, EnumerationFailures) {
    for (auto [status, message] :
         {std::pair{DrmCardScan::Status::AllocationFailed, "failed to allocate a udev DRM enumeration"},
          std::pair{DrmCardScan::Status::ScanFailed, "failed to enumerate DRM cards through udev"}}) {
        source.scan.status = status;
        LogCapture log;
        EXPECT_FALSE(policy({}).enumerateDrmCards());
        EXPECT_TRUE(log.contains(message));
    }
    // Resetting the scan also clears the failed status left by the loop.
    source.scan = {};
    auto empty = policy({}).enumerateDrmCards();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

// Adds the open-descriptor audit to the played machine. Tests set up descriptors in the source
// first, then call audit, and read the messages of the latest run through logged.
class DrmAudit : public DrmMachine {
protected:
    // Audits with card2's GPU excluded by path and one PCI address ignored.
    bool audit(LogCapture& log, std::vector<std::string> addresses = {"0000:09:00.0"}) {
        // A new policy for each run means that no exclusions carry over between the audits of one
        // test.
        auto p = policy({"/dev/dri/card2"}, std::move(addresses));
        // Resolving has to come before verifying, since it turns the path of card2 into the
        // identity the audit compares with. EXPECT is used because a fatal assertion cannot leave
        // a function that returns bool.
        EXPECT_TRUE(p.resolveIgnoredDevices());
        bool ok = p.verifyNoExcludedDeviceIsOpen("after allocator creation");
        // The text is copied so that it can still be searched, and printed on failure,
        // independently of the caller's capture.
        lastLog = log.text();
        return ok;
    }
    bool logged(const std::string& text) const { return lastLog.find(text) != std::string::npos; }
    std::string lastLog;
};

// An open GPU is no failure by itself: card1 has a known slot that is neither card2's nor the
// ignored address, so it passes like the ordinary files.
TEST_F(DrmAudit, PassesWithOnlyOtherDevicesOpen) {
    source.openDescriptor(0, "/dev/null");
    source.openDescriptor(3, "/dev/dri/card1");
    source.openDescriptor(4, "/etc/hosts");
    source.openDescriptor(5, "/dev/dri/card9"); // closed since the listing: stat fails with ENOENT
    LogCapture log;
    EXPECT_TRUE(audit(log));
}

TEST_F(DrmAudit, FindsExcludedGpusAndTheirDevices) {
    struct Case {
        const char* name;
        // The opening is stored as a function and run inside the loop. Done while the table is
        // built, it would put the descriptors of all cases into the listing, where the reset below
        // would then remove them.
        std::function<void()> open;
        std::vector<std::string> addresses;
        std::string message;
    } cases[] = {
        {"excluded card",
         [&] { source.openDescriptor(7, "/dev/dri/card2"); },
         {},
         "excluded device /dev/dri/card2 is open after allocator creation (matched PCI address)"},
        {"ignored PCI address",
         [&] { source.openDescriptor(7, "/dev/dri/renderD128"); },
         {"0000:01:00.0"},
         "excluded device /dev/dri/renderD128 is open after allocator creation (matched PCI address)"},
        {"another device of an ignored GPU",
         [&] { source.openDescriptor(8, "/dev/snd/controlC1"); },
         {"0000:01:00.0"},
         "excluded device /dev/snd/controlC1 is open after allocator creation (matched PCI address)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the descriptor of the previous case. Without this, card2 from the first row would
        // still be open and could fail the later audits for the wrong reason.
        source.directory("/proc/self/fd", {});
        c.open();
        LogCapture log;
        EXPECT_FALSE(audit(log, c.addresses));
        // The first row was excluded by path but is reported as a PCI match, because card2 has a
        // slot and slots are compared first. In the last row the sound device is caught through
        // its PCI ancestor gpu1, although it is no DRM node.
        EXPECT_TRUE(logged(c.message)) << lastLog;
    }
}

// The audit fails when the GPU behind an open DRM node cannot be told, even if no exclusion
// matches: the node could belong to an excluded GPU.
TEST_F(DrmAudit, RefusesDevicesItCannotAttribute) {
    // A DRM node that udev does not know.
    source.characterDevice("/dev/dri/card8", devnum(226, 8));
    source.openDescriptor(9, "/dev/dri/card8");
    LogCapture log;
    EXPECT_FALSE(audit(log));
    EXPECT_TRUE(logged("cannot attribute open DRM device /dev/dri/card8 after allocator creation because its GPU "
                       "identity is unavailable"))
        << lastLog;
}

// The NVIDIA nodes are known to stat but not to udev, so the audit has to find their PCI address
// through the driver's directory. The descriptors opened here stay open through all the blocks,
// and only the driver's files and the ignored addresses change.
TEST_F(DrmAudit, AttributesNvidiaNodesThroughTheDriversFiles) {
    source.characterDevice("/dev/nvidia0", devnum(195, 0));
    source.characterDevice("/dev/nvidiactl", devnum(195, 255));
    source.openDescriptor(10, "/dev/nvidiactl");
    {
        LogCapture log;
        EXPECT_TRUE(audit(log)); // the control node is no GPU node
    }
    source.openDescriptor(11, "/dev/nvidia0");
    {
        // Driver not loaded: no table.
        LogCapture log;
        EXPECT_FALSE(audit(log));
        EXPECT_TRUE(logged("cannot attribute open NVIDIA GPU device /dev/nvidia0 after allocator creation because its "
                           "PCI metadata is unavailable"))
            << lastLog;
    }
    // A listing consists of the error on opening, the entries, and the error met while reading on.
    // The entry's directory name is the GPU's PCI address, and its information file gives the
    // minor number.
    source.directory("/proc/driver/nvidia/gpus", {{}, {"/proc/driver/nvidia/gpus/0000:09:00.0"}, {}});
    // Minor 0 ties this entry to /dev/nvidia0, which gives the node the address 0000:09:00.0.
    source.lines("/proc/driver/nvidia/gpus/0000:09:00.0/information",
                 {"Model: \t\t Some GPU", "Device Minor: \t 0", "Bus Type: PCIe"});
    {
        LogCapture log;
        EXPECT_FALSE(audit(log)); // 0000:09:00.0 is ignored
        EXPECT_TRUE(logged("excluded device /dev/nvidia0 is open after allocator creation (matched PCI address)"))
            << lastLog;
    }
    {
        LogCapture log;
        // The node is still attributed to 0000:09:00.0, but now another address is ignored, so the
        // same open descriptor passes.
        EXPECT_TRUE(audit(log, {"0000:0a:00.0"}));
    }
    // A directory that exists but cannot be read gets a message of its own, unlike the missing one
    // above, and the audit fails as well.
    source.directory("/proc/driver/nvidia/gpus", {std::make_error_code(std::errc::permission_denied), {}, {}});
    {
        LogCapture log;
        EXPECT_FALSE(audit(log));
        EXPECT_TRUE(logged("cannot inspect proprietary NVIDIA GPU metadata: " +
                           std::make_error_code(std::errc::permission_denied).message()));
    }
    // An error in the middle of the listing also fails the audit, since the entries read so far
    // may lack the GPU in question.
    source.directory("/proc/driver/nvidia/gpus", {{}, {}, std::make_error_code(std::errc::io_error)});
    {
        LogCapture log;
        EXPECT_FALSE(audit(log));
        EXPECT_TRUE(logged("cannot continue inspecting proprietary NVIDIA GPU metadata: " +
                           std::make_error_code(std::errc::io_error).message()));
    }
}

TEST_F(DrmAudit, FailsWhenItCannotLook) {
    {
        LogCapture log;
        // Without a source there is nothing to inspect, and with an address to keep closed the
        // audit reports failure instead of passing unchecked.
        DrmDevicePolicy noSession(nullptr, "seat0", {}, {"0000:01:00.0"});
        EXPECT_FALSE(noSession.verifyNoExcludedDeviceIsOpen("after renderer recovery"));
        EXPECT_TRUE(log.contains("native session is unavailable after renderer recovery"));
    }
    auto denied = std::make_error_code(std::errc::permission_denied);
    source.directory("/proc/self/fd", {denied, {}, {}});
    {
        LogCapture log;
        EXPECT_FALSE(audit(log));
        EXPECT_TRUE(logged("cannot inspect open devices after allocator creation: " + denied.message()));
    }
    source.directory("/proc/self/fd", {});
    source.openDescriptor(3, "/dev/null");
    // A descriptor that cannot be examined fails the audit. The ENOENT of one closed since the
    // listing is the case that passes, as tested above.
    source.statError("/proc/self/fd/3", EACCES);
    {
        LogCapture log;
        EXPECT_FALSE(audit(log));
        EXPECT_TRUE(logged(std::string("cannot inspect descriptor /proc/self/fd/3 after allocator creation: ") +
                           strerror(EACCES)));
    }
    auto ioError = std::make_error_code(std::errc::io_error);
    // Replacing the listing also removes descriptor 3 with its stat error, so this failure can
    // come from the read error alone.
    source.directory("/proc/self/fd", {{}, {}, ioError});
    {
        LogCapture log;
        EXPECT_FALSE(audit(log));
        EXPECT_TRUE(logged("cannot continue inspecting open devices after allocator creation: " + ioError.message()));
    }
}

// The real system: this process has no GPU open, and /dev/null is no GPU.
class SystemDrmSource : public ::testing::Test {
protected:
    void SetUp() override {
        handle = udev_new();
        ASSERT_NE(handle, nullptr);
        source = makeSystemDrmDeviceSource(handle);
    }
    void TearDown() override {
        // The source was made from the udev handle, so it is destroyed before the handle is
        // released.
        source.reset();
        udev_unref(handle);
    }
    struct udev* handle = nullptr;
    std::unique_ptr<DrmDeviceSource> source;
};

// The same messages as on the played machine, which shows that the fake source and the system
// source agree on a wrong device, a missing path and a node that is no character device.
TEST_F(SystemDrmSource, ResolvesPathsThroughUdev) {
    auto null = resolveDrmPath(*source, "/dev/null");
    ASSERT_FALSE(null);
    EXPECT_EQ(null.error(), "not a DRM card or render node");
    auto missing = resolveDrmPath(*source, "/dev/brivel-missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::string("stat failed: ") + strerror(ENOENT));
    auto directory = resolveDrmPath(*source, "/dev");
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error(), "not a character device");
}

TEST_F(SystemDrmSource, AuditsThisProcess) {
    DrmDevicePolicy p(source.get(), "seat0", {}, {"0000:7f:00.0"});
    // Passes as long as nothing this process has open belongs to the ignored address; all its real
    // descriptors are examined.
    EXPECT_TRUE(p.verifyNoExcludedDeviceIsOpen("in the test"));
    auto cards = p.enumerateDrmCards();
    EXPECT_TRUE(cards); // a machine without GPUs lists none
}

} // namespace
