// Which descriptors may make a security-context listener: a listening Unix
// stream socket to accept on, and a descriptor that can hang up to end it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "server/security_context_guard.hpp"

using namespace halvoren;

namespace {

// Descriptors a case makes; all are closed when the case ends.
struct Descriptors {
    // Hands out descriptors for one table row and remembers them in `open`, so a row can fail
    // halfway and still leave nothing behind.
    std::vector<int> open;
    ~Descriptors() {
        for (int fd : open) close(fd);
    }
    int keep(int fd) {
        // A failed call's -1 is passed on but not stored, so the destructor closes just
        // descriptors that were really made.
        if (fd >= 0) open.push_back(fd);
        return fd;
    }
    int socket(int domain, int type) { return keep(::socket(domain, type | SOCK_CLOEXEC, 0)); }
    // A Unix socket bound to an abstract address the kernel picks.
    int boundUnix(int type = SOCK_STREAM) {
        const int fd = socket(AF_UNIX, type);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The length covers the family field alone, which makes Linux choose a free abstract name.
        // With the full `sizeof(address)` the zeroed path would count as a name, and a second bind
        // to it would fail.
        return fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(sa_family_t)) == 0 ? fd : -1;
    }
    int listening(int domain, int type) {
        // An IPv4 socket gets a port of its own from listen().
        const int fd = domain == AF_UNIX ? boundUnix(type) : socket(domain, type);
        return fd >= 0 && listen(fd, 4) == 0 ? fd : -1;
    }
    int pipeEnd(int end) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return -1;
        // Both ends stay open until the row is done, although one is returned: closing the other
        // here would leave the returned end already hung up.
        keep(ends[0]);
        keep(ends[1]);
        return ends[end];
    }
    int pairEnd(int type) {
        int ends[2];
        if (socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, ends) != 0) return -1;
        keep(ends[0]);
        keep(ends[1]);
        return ends[0];
    }
    int memfd() { return keep(memfd_create("security-context-test", MFD_CLOEXEC)); }
    int eventfd() { return keep(::eventfd(0, EFD_CLOEXEC)); }
    int closed() {
        // Not passed through `keep`, since the destructor would then close the number a second
        // time, by which point it could belong to another descriptor.
        const int fd = ::eventfd(0, EFD_CLOEXEC);
        close(fd);
        return fd;
    }
};

struct DescriptorCase {
    const char* name;
    std::function<int(Descriptors&)> make;
    bool listens; // may be the listening socket
    bool hangsUp; // may be the close descriptor
};

// No row sets both flags: the one accepted listener is expected to be refused as a close
// descriptor. The two last rows stand for numbers with no open file behind them.
const DescriptorCase kCases[] = {
    {"listening Unix stream socket", [](Descriptors& d) { return d.listening(AF_UNIX, SOCK_STREAM); }, true, false},
    {"listening Unix seqpacket socket", [](Descriptors& d) { return d.listening(AF_UNIX, SOCK_SEQPACKET); }, false,
     false},
    {"listening IPv4 stream socket", [](Descriptors& d) { return d.listening(AF_INET, SOCK_STREAM); }, false, false},
    {"bound Unix stream socket that does not listen", [](Descriptors& d) { return d.boundUnix(); }, false, true},
    {"unbound Unix stream socket", [](Descriptors& d) { return d.socket(AF_UNIX, SOCK_STREAM); }, false, true},
    {"Unix datagram socket", [](Descriptors& d) { return d.socket(AF_UNIX, SOCK_DGRAM); }, false, false},
    {"connected stream socket end", [](Descriptors& d) { return d.pairEnd(SOCK_STREAM); }, false, true},
    {"connected seqpacket socket end", [](Descriptors& d) { return d.pairEnd(SOCK_SEQPACKET); }, false, true},
    {"datagram socket pair end", [](Descriptors& d) { return d.pairEnd(SOCK_DGRAM); }, false, false},
    {"pipe read end", [](Descriptors& d) { return d.pipeEnd(0); }, false, true},
    {"pipe write end", [](Descriptors& d) { return d.pipeEnd(1); }, false, true},
    {"memory file", [](Descriptors& d) { return d.memfd(); }, false, false},
    {"eventfd", [](Descriptors& d) { return d.eventfd(); }, false, false},
    {"regular file", [](Descriptors& d) { return d.keep(open("/proc/self/status", O_RDONLY | O_CLOEXEC)); }, false,
     false},
    {"closed descriptor", [](Descriptors& d) { return d.closed(); }, false, false},
    {"-1", [](Descriptors&) { return -1; }, false, false},
};

TEST(SecurityContextDescriptors, OnlyAListeningUnixStreamSocketListensAndOnlyWhatCanHangUpEndsAListener) {
    for (const DescriptorCase& c : kCases) {
        // Declared inside the loop so that a row's descriptors are closed before the next row
        // makes its own.
        Descriptors descriptors;
        const int fd = c.make(descriptors);
        // These rows are matched by name, so renaming them means changing this line as well. For
        // the others a -1 is a setup failure and must not reach the checks, where it would pass as
        // a refused descriptor.
        if (std::string(c.name) != "-1" && std::string(c.name) != "closed descriptor") {
            ASSERT_GE(fd, 0) << c.name << ": could not be made";
        }
        // Both functions return null for an acceptable descriptor, and each row is put to both, so
        // one table covers the two roles.
        EXPECT_EQ(securityContextListenFdProblem(fd) == nullptr, c.listens) << c.name;
        EXPECT_EQ(securityContextCloseFdProblem(fd) == nullptr, c.hangsUp) << c.name;
    }
}

} // namespace
