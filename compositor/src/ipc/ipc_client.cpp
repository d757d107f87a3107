// The command-line client of the control socket: one connection, one request, the reply or events printed.

#include "ipc/ipc_client.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <format>
#include <string_view>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/text_format.hpp"
#include "ipc/ipc_action_request.hpp"
#include "ipc/ipc_json.hpp"
#include "ipc/ipc_socket.hpp"
#include "keybinds/action_catalogue.hpp"
#include "keybinds/action_string.hpp"

namespace halvoren {
namespace {

// Sends one JSON line to the compositor's socket and prints what comes back. The entry points
// build a request, payloadOrFail serialises it before any socket is opened, connectToCompositor
// supplies the descriptor and sendAll writes the line. From there exchange collects a single reply
// until the stream ends, while runIpcSubscribe prints lines as they arrive. Failures go through
// fail, which flushes standard output first so that earlier output precedes the error, and whose
// result 1 serves directly as exit status.
int fail(std::string_view message) {
    std::fflush(stdout);
    std::fprintf(stderr, "error: %.*s\n", int(message.size()), message.data());
    return 1;
}

// An unset variable and an empty one look the same to callers, which test only for empty.
std::string_view environment(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

// A string is printed without JSON quotes; any other value appears as JSON text.
std::string errorText(const nlohmann::json& error) {
    return error.is_string() ? error.get<std::string>() : ipcDump(error);
}

// send may accept only part of the bytes, so the rest is offered again until none is left.
// MSG_NOSIGNAL makes a closed peer a failed call instead of a SIGPIPE that would end the process
// before the error is printed.
bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(size_t(sent));
    }
    return true;
}

// Serialises the request; a text that is not valid UTF-8 is reported.
std::optional<std::string> payloadOrFail(const nlohmann::json& request) {
    // Command-line arguments can hold arbitrary bytes, and the plain dump in requestPayload throws
    // on invalid UTF-8 where ipcDump would replace it.
    try {
        return requestPayload(request);
    } catch (const nlohmann::json::exception&) {
        fail("the request is not valid UTF-8");
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> ipcSocketPathFromEnvironment() {
    if (auto path = environment("BRIVEL_COMPOSITOR_SOCKET"); !path.empty()) return std::string(path);
    auto runtimeDir = environment("XDG_RUNTIME_DIR");
    auto display = environment("WAYLAND_DISPLAY");
    // Both variables are needed to build this path; if either is empty, BRIVEL_SOCKET is tried.
    if (!runtimeDir.empty() && !display.empty()) return ipcSocketPath(runtimeDir, display);
    if (auto path = environment("BRIVEL_SOCKET"); !path.empty()) return std::string(path);
    return std::nullopt;
}

int connectToCompositor() {
    auto path = ipcSocketPathFromEnvironment();
    if (!path) {
        fail("cannot find brivel socket (is the compositor running?)");
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        fail("failed to create socket");
        return -1;
    }
    sockaddr_un address;
    if (!ipcSocketAddress(*path, address)) {
        close(fd);
        fail("socket path too long");
        return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        fail("cannot connect to brivel socket (is the compositor running?)");
        return -1;
    }
    // The caller now owns the descriptor and has to close it.
    return fd;
}

// The request is taken by value, so the token is added to a copy. dump escapes newlines inside
// strings, which leaves the appended one as the only raw newline and thus the end of the request.
std::string requestPayload(nlohmann::json request) {
    if (auto token = environment("BRIVEL_LAUNCH_TOKEN"); !token.empty()) request["launch_token"] = std::string(token);
    std::string line = request.dump();
    line += '\n';
    return line;
}

int exchange(const nlohmann::json& request, int timeoutSeconds, IpcCommandPrinter printer, bool json) {
    auto payload = payloadOrFail(request);
    if (!payload) return 1;
    int fd = connectToCompositor();
    if (fd < 0) return 1;
    // The limit applies to each recv, not to the whole exchange: with 2, a reply whose pieces come
    // one second apart is still read to its end.
    struct timeval timeout{timeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (!sendAll(fd, *payload)) {
        close(fd);
        return fail("failed to send request");
    }
    std::string received;
    char piece[kIpcReadPiece];
    for (;;) {
        ssize_t got = recv(fd, piece, sizeof piece, 0);
        // Zero means the server closed the stream, a negative result an error or the timeout.
        // Either way the reply is judged by the bytes received so far.
        if (got <= 0) break;
        received.append(piece, size_t(got));
    }
    close(fd);
    // This has to precede back(), which is undefined on an empty string.
    if (received.empty()) return fail("malformed response");
    if (received.back() == '\n') received.pop_back();
    nlohmann::json reply = ipcParse(received);
    // ipcParse reports bad text as a discarded value rather than by throwing. That value is not an
    // object, so a reply cut off in the middle is rejected here.
    if (!reply.is_object() || reply.empty()) return fail("malformed response");
    if (auto error = reply.find("err"); error != reply.end()) return fail(errorText(*error));
    auto ok = reply.find("ok");
    if (ok == reply.end()) return fail("malformed response");
    // Only the value of "ok" is printed, not the whole reply. Without the JSON flag and without a
    // printer, success prints nothing.
    if (json) {
        std::string text = ipcDump(*ok);
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stdout);
    } else if (printer) {
        // The JSON library throws when a printer reads a value as the wrong type, so an unexpected
        // reply shape becomes an error line instead of ending the process.
        try {
            printer(*ok);
        } catch (const std::exception& e) {
            return fail(std::string("cannot print the reply: ") + e.what());
        }
    }
    // Output is buffered, so a failed write such as on a full disk may show up only at this flush.
    if (std::fflush(stdout) != 0) return fail("cannot write to standard output");
    return 0;
}

int runIpcCommand(const IpcCommandSpec& row, std::span<const std::string> args, bool json) {
    nlohmann::json request = {{"cmd", std::string(row.name)}};
    if (row.takesArguments) request["args"] = std::vector<std::string>(args.begin(), args.end());
    return exchange(request, int(row.timeoutSeconds), row.printer, json);
}

int runIpcAction(std::span<const std::string> words, bool json) {
    if (words.empty()) return fail("unknown action: ");
    // The name is looked up before the words are parsed so that an unknown action and wrong
    // arguments get different messages.
    const ActionSpec* spec = findActionSpec(std::string_view(words.front()));
    if (!spec) return fail("unknown action: " + words.front());
    Keybind binding{};
    if (!parseActionWords(words, binding))
        return fail(formatText("invalid arguments for {}; usage: {}{}{}", spec->name, spec->name,
                               spec->usage.empty() ? "" : " ", spec->usage));
    return exchange(actionRequest(binding), 2, nullptr, json);
}

// Unlike exchange, this sets no receive timeout, because events may be far apart.
int runIpcSubscribe(const std::vector<std::string>& events) {
    auto payload = payloadOrFail(nlohmann::json{{"cmd", "subscribe"}, {"events", events}});
    if (!payload) return 1;
    int fd = connectToCompositor();
    if (fd < 0) return 1;
    if (!sendAll(fd, *payload)) {
        close(fd);
        return fail("failed to send request");
    }
    // A reader that goes away shows up as a failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::string buffer;
    bool first = true;
    bool sawLine = false;
    char piece[kIpcReadPiece];
    for (;;) {
        ssize_t got = recv(fd, piece, sizeof piece, 0);
        if (got <= 0) break;
        buffer.append(piece, size_t(got));
        size_t start = 0;
        // Takes every complete line and leaves an unfinished one for the next read. With "a\nb\nc"
        // it prints a and b, start ends at 4, and the erase below keeps "c".
        for (size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string_view line(buffer.data() + start, end - start);
            // Only the first line is examined for a refusal; later ones are printed without
            // parsing.
            if (first) {
                first = false;
                nlohmann::json parsed = ipcParse(line);
                if (parsed.is_object()) {
                    if (auto error = parsed.find("err"); error != parsed.end()) {
                        close(fd);
                        return fail(errorText(*error));
                    }
                }
            }
            sawLine = true;
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            // Flushing after each line hands an event to a piped reader at once and reveals a
            // reader that has gone.
            if (std::fflush(stdout) != 0) {
                close(fd);
                return fail("cannot write to standard output");
            }
        }
        buffer.erase(0, start);
    }
    close(fd);
    // The end of the stream counts as success once at least one full line was printed.
    if (!sawLine) return fail("compositor closed the stream without sending anything");
    return 0;
}

} // namespace halvoren
