// The copy of a virtual keyboard's keymap that wlroots reads in place of the
// client's file: as long as the size the client gave, never longer than the
// bound, and zeros wherever the client's file has nothing to read.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "server/virtual_keyboard_guard.hpp"

using namespace halvoren;

namespace {

int memoryFile(const std::string& content) {
    const int fd = memfd_create("virtual-keymap-test", MFD_CLOEXEC);
    if (fd >= 0 && !content.empty() &&
        write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

// The copy's size and its content up to `prefix` bytes.
struct Copy {
    unsigned size = 0;
    off_t fileSize = -1;
    std::string head;
};

Copy copyOf(int fd, unsigned size, size_t prefix) {
    Copy result;
    const int copy = copyVirtualKeymap(fd, size, &result.size);
    EXPECT_GE(copy, 0);
    if (copy < 0) return result;
    struct stat status{};
    fstat(copy, &status);
    result.fileSize = status.st_size;
    result.head.resize(prefix);
    result.head.resize(static_cast<size_t>(std::max<ssize_t>(0, pread(copy, result.head.data(), prefix, 0))));
    close(copy);
    return result;
}

TEST(VirtualKeymapCopy, AShortFileIsPaddedWithZerosToTheGivenSize) {
    const int fd = memoryFile("xkb_keymap {");
    ASSERT_GE(fd, 0);
    const Copy copy = copyOf(fd, 1 << 20, 16);
    close(fd);
    EXPECT_EQ(copy.size, 1u << 20);
    EXPECT_EQ(copy.fileSize, 1 << 20);
    EXPECT_EQ(copy.head, std::string("xkb_keymap {") + std::string(4, '\0'));
}

TEST(VirtualKeymapCopy, ALongerFileIsCutAtTheGivenSize) {
    const int fd = memoryFile("xkb_keymap { the rest }");
    ASSERT_GE(fd, 0);
    const Copy copy = copyOf(fd, 10, 64);
    close(fd);
    EXPECT_EQ(copy.size, 10u);
    EXPECT_EQ(copy.head, "xkb_keymap");
}

TEST(VirtualKeymapCopy, TheSizeIsBounded) {
    const int fd = memoryFile("xkb_keymap {");
    ASSERT_GE(fd, 0);
    const Copy copy = copyOf(fd, 0xffffffffu, 12);
    close(fd);
    EXPECT_EQ(copy.size, kMaxVirtualKeymapSize);
    EXPECT_EQ(copy.fileSize, static_cast<off_t>(kMaxVirtualKeymapSize));
    EXPECT_EQ(copy.head, "xkb_keymap {");
}

TEST(VirtualKeymapCopy, WhatIsNotARegularFileIsNotRead) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(write(ends[1], "xkb_keymap {", 12), 12);
    const Copy copy = copyOf(ends[0], 12, 12);
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(copy.size, 12u);
    EXPECT_EQ(copy.head, std::string(12, '\0'));
}

} // namespace
