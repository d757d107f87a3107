/*
 * Runs the query for the system keymap against a private D-Bus server and checks the names it
 * returns and what it logs. FakeLocaled listens on a socket in a temporary directory and answers
 * from its own thread, and SystemBusAddress points the query there through the environment. In
 * each test the server is created before the address, so the address is restored before the server
 * goes away. ConsoleCapture has to be in place before the query, or the warning goes elsewhere.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <systemd/sd-bus.h>

#include "app/logger.hpp"
#include "input/system_keymap.hpp"
#include "process.hpp"

using namespace halvoren;

namespace {

// Points the system bus at an address for the life of the object.
class SystemBusAddress {
public:
    explicit SystemBusAddress(const std::string& address) {
        // The old value is copied into a string, because the pointer from getenv may not survive
        // the setenv below.
        if (const char* old = getenv("DBUS_SYSTEM_BUS_ADDRESS")) saved_ = old;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    }
    ~SystemBusAddress() {
        // An empty optional means the variable did not exist, so it is removed again rather than
        // left behind as an empty string.
        if (saved_)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", saved_->c_str(), 1);
        else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

private:
    std::optional<std::string> saved_;
};

// Collects what the logger writes to the console.
class ConsoleCapture {
public:
    ConsoleCapture() : file_(tmpfile()) { detail::setLogConsoleForTesting(file_); }
    ~ConsoleCapture() {
        // The logger has to let go of the file before it is closed, otherwise a later message
        // would go to a closed stream.
        detail::setLogConsoleForTesting(nullptr);
        fclose(file_);
    }
    // Flushes what the logger has buffered, then reads from the start to the end of the file. That
    // leaves the position at the end, so later messages are appended and a further call returns
    // the whole text again.
    std::string text() const {
        fflush(file_);
        std::string out;
        rewind(file_);
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, file_)) > 0) out.append(buffer, n);
        return out;
    }

private:
    FILE* file_;
};

// A stand-in for the system bus with localed on it: a peer-to-peer sd-bus
// server on a Unix socket that answers the bus daemon's Hello and serves
// the locale object's four keyboard properties.
using Properties = std::map<std::string, std::string>;

class FakeLocaled {
public:
    // The socket is listening before the thread starts and before the constructor returns. A
    // client may therefore connect at once: the kernel queues it until serve() accepts. Properties
    // named in failing answer with an error.
    explicit FakeLocaled(Properties properties, std::set<std::string> failing = {})
        : properties_(std::move(properties)), failing_(std::move(failing)), dir_("brivel-localed") {
        path_ = dir_.file("bus");
        listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
        if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 4) != 0)
            ADD_FAILURE() << "cannot listen on " << path_;
        thread_ = std::thread([this] { serve(); });
    }
    // The flag is set before the join, and both loops look at it at least every 50 ms when idle.
    // The socket is closed only after the thread has ended, since serve() polls it until then.
    ~FakeLocaled() {
        stop_ = true;
        thread_.join();
        close(listenFd_);
    }
    std::string address() const { return "unix:path=" + path_; }
    int connections() const { return connections_; }

private:
    // An sd-bus client opens a bus connection with Hello and expects its unique name in reply; any
    // well-formed name will do, as nothing here routes by it.
    static int hello(sd_bus_message* call, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(call, "s", ":1.42");
    }
    // One getter for all four properties, told apart by name; it runs on the server thread and
    // only reads maps that stay unchanged after construction. A name in failing_ gives an error
    // even if it has a value, and one without a value gives an empty string.
    static int property(sd_bus*, const char*, const char*, const char* name, sd_bus_message* reply, void* data,
                        sd_bus_error* error) {
        auto* self = static_cast<FakeLocaled*>(data);
        if (self->failing_.count(name))
            return sd_bus_error_setf(error, SD_BUS_ERROR_ACCESS_DENIED, "%s is hidden", name);
        auto it = self->properties_.find(name);
        return sd_bus_message_append(reply, "s", it == self->properties_.end() ? "" : it->second.c_str());
    }

    static constexpr sd_bus_vtable kBusVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Hello", "", "s", hello, 0),
        SD_BUS_VTABLE_END,
    };
    static constexpr sd_bus_vtable kLocaleVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("X11Layout", "s", property, 0, 0),
        SD_BUS_PROPERTY("X11Variant", "s", property, 0, 0),
        SD_BUS_PROPERTY("X11Options", "s", property, 0, 0),
        SD_BUS_PROPERTY("X11Model", "s", property, 0, 0),
        SD_BUS_VTABLE_END,
    };

    // Takes one client at a time, so a second one would wait until the first hangs up. The poll
    // times out after 50 ms to look at stop_ again.
    void serve() {
        while (!stop_) {
            pollfd p{listenFd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // Counted on accept, so a connection shows up even if no call follows on it.
            ++connections_;
            runConnection(fd);
        }
    }

    void runConnection(int fd) {
        sd_bus* bus = nullptr;
        sd_id128_t id;
        sd_id128_randomize(&id);
        // The accepted socket becomes the server end of a direct connection. Both objects are
        // registered before the bus starts, so they exist when the first message is handled.
        if (sd_bus_new(&bus) < 0 || sd_bus_set_fd(bus, fd, fd) < 0 || sd_bus_set_server(bus, 1, id) < 0 ||
            sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/DBus", "org.freedesktop.DBus", kBusVtable, this) <
                0 ||
            sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/locale1", "org.freedesktop.locale1", kLocaleVtable,
                                     this) < 0 ||
            sd_bus_start(bus) < 0) {
            ADD_FAILURE() << "fake bus did not start";
            sd_bus_unref(bus);
            close(fd);
            return;
        }
        while (!stop_) {
            int r = sd_bus_process(bus, nullptr);
            if (r < 0) break; // the client hung up
            // A positive result means something was handled and more may be queued, so waiting is
            // put off until there is nothing left to do.
            if (r > 0) continue;
            // The timeout is in microseconds: 50000 is the same 50 ms as in serve().
            if (sd_bus_wait(bus, 50000) < 0) break;
        }
        sd_bus_flush_close_unref(bus);
    }

    std::map<std::string, std::string> properties_;
    std::set<std::string> failing_;
    test::TempDir dir_;
    std::string path_;
    int listenFd_ = -1;
    std::atomic<bool> stop_{false};
    // Atomic because the server thread counts while the test thread reads.
    std::atomic<int> connections_{0};
    std::thread thread_;
};

TEST(SystemKeymap, WithoutASystemBusTheDefaultKeymapIsUsedAtOnce) {
    test::TempDir dir("brivel-nobus");
    // The directory exists but the socket does not, so connecting fails immediately. The limit of
    // 500 ms below would catch a query that waits for a timeout or retries.
    SystemBusAddress address("unix:path=" + dir.file("no-bus-here"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(querySystemKeymap().empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(SystemKeymap, LocaledNamesAreTakenWhenTheyBuildAKeymap) {
    FakeLocaled localed(Properties{
        {"X11Layout", "us,ru"}, {"X11Variant", ","}, {"X11Options", "grp:alt_shift_toggle"}, {"X11Model", "pc105"}});
    SystemBusAddress address(localed.address());
    // The order of the fields is layout, variant, options, model.
    EXPECT_EQ(querySystemKeymap(), (XkbNames{"us,ru", ",", "grp:alt_shift_toggle", "pc105"}));
    // All four properties have to be read over the same connection.
    EXPECT_EQ(localed.connections(), 1);
}

TEST(SystemKeymap, AnInvalidLocaledKeymapIsIgnoredWithAWarning) {
    FakeLocaled localed(Properties{{"X11Layout", "no-such-layout"}});
    SystemBusAddress address(localed.address());
    ConsoleCapture console;
    EXPECT_TRUE(querySystemKeymap().empty());
    // The names the server did not set arrive as empty strings and are printed as such. Only the
    // layout is wrong, and that is enough to discard the whole set.
    EXPECT_NE(console.text().find("ignoring systemd-localed keymap layout='no-such-layout' variant='' options='' "
                                  "model='' (invalid XKB configuration)"),
              std::string::npos)
        << console.text();
}

TEST(SystemKeymap, EmptyAnswersAndFailedReadsGiveEmptyNames) {
    {
        FakeLocaled localed(Properties{});
        SystemBusAddress address(localed.address());
        ConsoleCapture console;
        EXPECT_TRUE(querySystemKeymap().empty());
        // Having no names configured is a normal state, so it must not cause a warning.
        EXPECT_EQ(console.text(), "");
    }
    {
        // One property that cannot be read ends the query.
        FakeLocaled localed(Properties{{"X11Layout", "de"}}, {"X11Options"});
        SystemBusAddress address(localed.address());
        // The layout "de" can be read, yet the result is empty: a partly read set is not used.
        EXPECT_TRUE(querySystemKeymap().empty());
        EXPECT_EQ(localed.connections(), 1);
    }
}

} // namespace
