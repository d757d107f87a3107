// The compositor as the brivelwc program runs it, with an in-process keyboard,
// mouse and touchpad that a test drives through line commands on a socket.
//
//   chaos_host --devices PATH [-c CONFIG] [-s COMMAND]
//
// Each line on a connection to PATH is one command, answered "ok ..." once
// the compositor has handled it, or "err ..." when it is not understood:
//
//   key CODE 1|0                  an evdev key pressed or released
//   button CODE 1|0               a mouse button (BTN_LEFT ...) pressed or released
//   move DX DY                    relative mouse motion
//   warp X Y                      mouse motion to a layout point; answers where the cursor is
//   cursor                        answers where the cursor is: "ok X Y"
//   axis v|h DELTA                a wheel turn (120 a notch)
//   swipe-begin N | swipe-update DX DY | swipe-end 0|1 (1: cancelled)
//   pinch-begin N | pinch-update DX DY SCALE ROTATION | pinch-end 0|1
//   hold-begin N | hold-end 0|1
//   points tabs|cards             answers a layout point on each tab of the shown tab bars, or on
//                                 each card of the open overview: "ok X1 Y1 X2 Y2 ..."
//   grab                          answers the pointer's grab: "ok none|move|resize|tiled-resize|pending-resize|scroll"
//   release                       every held key and button let go, a running gesture cancelled
//   unplug keyboard|mouse|touchpad | plug keyboard|mouse|touchpad
//                                 the device taken away (what it held with it) or announced anew

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <linux/input-event-codes.h>

#include <wayland-server-core.h>

#include "test_devices.hpp"
#include "test_pointer.hpp"
#include "touch_tablet_devices.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output_layout.h>
}

#include "app/command_line.hpp"
#include "app/compositor_run.hpp"
#include "app/logger.hpp"
#include "input/cursor.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "ui/tab_presenter.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

// Mesa, fontconfig and pango keep allocations until the process exits.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libpango\nleak:libEGL_mesa.so\nleak:libgallium\nleak:libLLVM\nleak:libglapi\n"
           "leak:libGLESv2\n";
}

namespace halvoren {
namespace {

constexpr Logger kLog{"chaos-host"};

// Beyond these a command is refused: no hand moves a mouse a million pixels.
constexpr double kMaxDelta = 100000.0;
constexpr size_t kMaxLine = 4096;

bool parseNumber(std::string_view word, double& out) {
    if (word.empty()) return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
    return error == std::errc{} && end == word.data() + word.size() && std::isfinite(out) &&
           std::fabs(out) <= kMaxDelta;
}

bool parseInteger(std::string_view word, long lo, long hi, long& out) {
    if (word.empty()) return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
    return error == std::errc{} && end == word.data() + word.size() && out >= lo && out <= hi;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end > at) out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

// The devices and the commands that drive them.
class Devices {
public:
    explicit Devices(Server& server) : server_(server) {
        for (const char* device : {"keyboard", "mouse", "touchpad"}) plug(device);
    }

    std::string handle(std::string_view line) {
        const auto w = words(line);
        if (w.empty()) return "err empty line";
        const std::string_view name = w[0];
        auto arity = [&](size_t count) { return w.size() == count + 1; };
        double a = 0, b = 0, c = 0, d = 0;
        long n = 0, state = 0;
        if ((name == "plug" || name == "unplug") && arity(1)) {
            if (w[1] != "keyboard" && w[1] != "mouse" && w[1] != "touchpad") return "err unknown device";
            if ((name == "plug") == plugged(w[1])) return name == "plug" ? "err plugged in" : "err not plugged in";
            if (name == "plug")
                plug(w[1]);
            else
                unplug(w[1]);
            return "ok";
        }
        if (const std::string_view device = deviceOf(name); !device.empty() && !plugged(device))
            return "err not plugged in";
        if (name == "key" && arity(2) && parseInteger(w[1], 1, KEY_MAX, n) && parseInteger(w[2], 0, 1, state)) {
            const auto code = static_cast<uint32_t>(n);
            if (state == 1 ? !keys_.insert(code).second : keys_.erase(code) == 0)
                return state ? "err key already down" : "err key not down";
            keyboard_->key(code, state == 1);
            return "ok";
        }
        if (name == "button" && arity(2) && parseInteger(w[1], BTN_MOUSE, BTN_TASK, n) &&
            parseInteger(w[2], 0, 1, state)) {
            const auto code = static_cast<uint32_t>(n);
            if (state == 1 ? !buttons_.insert(code).second : buttons_.erase(code) == 0)
                return state ? "err button already down" : "err button not down";
            mouse_->button(code, state == 1);
            return "ok";
        }
        if (name == "move" && arity(2) && parseNumber(w[1], a) && parseNumber(w[2], b)) {
            mouse_->move(a, b);
            return where();
        }
        if (name == "warp" && arity(2) && parseNumber(w[1], a) && parseNumber(w[2], b)) {
            const wlr_cursor* cursor = server_.cursor->wlrCursor;
            mouse_->move(a - cursor->x, b - cursor->y);
            return where();
        }
        if (name == "cursor" && arity(0)) return where();
        if (name == "points" && arity(1) && (w[1] == "tabs" || w[1] == "cards")) return points(w[1] == "tabs");
        if (name == "grab" && arity(0)) {
            static constexpr const char* kGrabs[] = {"none",         "move",           "resize",
                                                     "tiled-resize", "pending-resize", "scroll"};
            const size_t index = server_.cursor->grab.index();
            return std::string("ok ") + (index < std::size(kGrabs) ? kGrabs[index] : "other");
        }
        if (name == "axis" && arity(2) && (w[1] == "v" || w[1] == "h") && parseNumber(w[2], a)) {
            mouse_->axis(w[1] == "v" ? WL_POINTER_AXIS_VERTICAL_SCROLL : WL_POINTER_AXIS_HORIZONTAL_SCROLL, a / 8.0,
                         static_cast<int32_t>(a), WL_POINTER_AXIS_SOURCE_WHEEL);
            return "ok";
        }
        if (name.ends_with("-begin") && arity(1) && parseInteger(w[1], 1, 10, n)) {
            const std::string_view kind = name.substr(0, name.size() - 6);
            if (kind != "swipe" && kind != "pinch" && kind != "hold") return "err unknown gesture";
            if (!gesture_.empty()) return "err a " + gesture_ + " runs";
            gesture_ = std::string(kind);
            fingers_ = static_cast<uint32_t>(n);
            begin();
            return "ok";
        }
        if (name == "swipe-update" && arity(2) && parseNumber(w[1], a) && parseNumber(w[2], b)) {
            if (gesture_ != "swipe") return "err no swipe runs";
            touchpad_->swipeUpdate(a, b);
            return "ok";
        }
        if (name == "pinch-update" && arity(4) && parseNumber(w[1], a) && parseNumber(w[2], b) &&
            parseNumber(w[3], c) && parseNumber(w[4], d) && c > 0) {
            if (gesture_ != "pinch") return "err no pinch runs";
            touchpad_->wait(8);
            wlr_pointer_pinch_update_event event{&touchpad_->pointer, touchpad_->time(), fingers_, a, b, c, d};
            wl_signal_emit_mutable(&touchpad_->pointer.events.pinch_update, &event);
            return "ok";
        }
        if (name.ends_with("-end") && arity(1) && parseInteger(w[1], 0, 1, state)) {
            if (gesture_.empty() || gesture_ != name.substr(0, name.size() - 4)) return "err no such gesture runs";
            end(state == 1);
            return "ok";
        }
        if (name == "release" && arity(0)) {
            release();
            return "ok";
        }
        return "err not understood";
    }

    // Lets go of everything.
    void release() {
        if (!gesture_.empty() && touchpad_) end(true);
        gesture_.clear();
        if (mouse_)
            for (uint32_t code : std::set<uint32_t>(buttons_)) mouse_->button(code, false);
        buttons_.clear();
        if (keyboard_)
            for (uint32_t code : std::set<uint32_t>(keys_)) keyboard_->key(code, false);
        keys_.clear();
    }

private:
    // A point on each tab or card, found on a grid over every output that is on.
    std::string points(bool tabs) const {
        std::string answer = "ok";
        std::set<const void*> seen;
        const bool overviewOpen = server_.overview && server_.overview->isOpen();
        if (!tabs && !overviewOpen) return answer;
        // A card is hit only inside its box: the overview's hit test, which
        // looks through the cards of every output, is asked only at the grid
        // points inside the box of a card not found yet (seven large outputs
        // make a grid of some 90000 points).
        std::vector<std::pair<const void*, wlr_box>> unseen;
        if (!tabs)
            for (const auto& entry : server_.views->entries())
                if (const Overview::Card* card = server_.overview->findCard(entry.get()))
                    unseen.emplace_back(card, card->box);
        auto inUnseen = [&](int x, int y) {
            return std::ranges::any_of(unseen, [&](const auto& card) {
                const wlr_box& b = card.second;
                return x >= b.x && y >= b.y && x < b.x + b.width && y < b.y + b.height;
            });
        };
        for (const auto& output : server_.outputs) {
            if (!output->enabled || !output->wlrOutput) continue;
            if (!tabs && unseen.empty()) break;
            wlr_box box{};
            wlr_output_layout_get_box(server_.outputLayout, output->wlrOutput, &box);
            const Workspace* workspace = output->workspaceGroup ? output->workspaceGroup->active : nullptr;
            if (tabs && (!workspace || !workspace->tabPresenter)) continue;
            for (int y = box.y + 2; y < box.y + box.height; y += 4)
                for (int x = box.x + 4; x < box.x + box.width; x += 16) {
                    const void* hit = nullptr;
                    if (tabs) {
                        const std::optional<TabHit> tab = workspace->tabPresenter->tabAt(x, y);
                        if (tab && tab->kind == 1) hit = tab->view;
                    } else if (inUnseen(x, y)) {
                        hit = server_.overview->cardAt(x, y);
                    }
                    if (!hit || !seen.insert(hit).second) continue;
                    std::erase_if(unseen, [&](const auto& card) { return card.first == hit; });
                    answer += " " + std::to_string(x) + " " + std::to_string(y);
                }
        }
        return answer;
    }

    // The device a command drives, if any.
    static std::string_view deviceOf(std::string_view command) {
        if (command == "key") return "keyboard";
        if (command == "button" || command == "move" || command == "warp" || command == "axis") return "mouse";
        if (command.starts_with("swipe-") || command.starts_with("pinch-") || command.starts_with("hold-"))
            return "touchpad";
        return {};
    }
    bool plugged(std::string_view device) const {
        return device == "keyboard" ? keyboard_ != nullptr
               : device == "mouse"  ? mouse_ != nullptr
                                    : touchpad_ != nullptr;
    }
    void plug(std::string_view device) {
        if (device == "keyboard")
            keyboard_ = std::make_unique<test::TestKeyboard>(server_, "chaos keyboard");
        else if (device == "mouse")
            mouse_ = std::make_unique<test::TestPointer>(server_, "chaos mouse");
        else
            touchpad_ = std::make_unique<test::TestTouchpad>(server_, "chaos touchpad");
    }
    // Gone in the middle of whatever it did: nothing is let go first.
    void unplug(std::string_view device) {
        if (device == "keyboard") {
            keyboard_.reset();
            keys_.clear();
        } else if (device == "mouse") {
            mouse_.reset();
            buttons_.clear();
        } else {
            touchpad_.reset();
            gesture_.clear();
        }
    }

    std::string where() const {
        const wlr_cursor* cursor = server_.cursor->wlrCursor;
        char text[64];
        snprintf(text, sizeof(text), "ok %.2f %.2f", cursor->x, cursor->y);
        return text;
    }

    void begin() {
        if (gesture_ == "swipe") {
            touchpad_->swipeBegin(fingers_);
            return;
        }
        touchpad_->wait(8);
        if (gesture_ == "pinch") {
            wlr_pointer_pinch_begin_event event{&touchpad_->pointer, touchpad_->time(), fingers_};
            wl_signal_emit_mutable(&touchpad_->pointer.events.pinch_begin, &event);
        } else {
            wlr_pointer_hold_begin_event event{&touchpad_->pointer, touchpad_->time(), fingers_};
            wl_signal_emit_mutable(&touchpad_->pointer.events.hold_begin, &event);
        }
    }

    void end(bool cancelled) {
        const std::string kind = std::move(gesture_);
        gesture_.clear();
        if (kind == "swipe") {
            touchpad_->swipeEnd(cancelled);
            return;
        }
        touchpad_->wait(8);
        if (kind == "pinch") {
            wlr_pointer_pinch_end_event event{&touchpad_->pointer, touchpad_->time(), cancelled};
            wl_signal_emit_mutable(&touchpad_->pointer.events.pinch_end, &event);
        } else {
            wlr_pointer_hold_end_event event{&touchpad_->pointer, touchpad_->time(), cancelled};
            wl_signal_emit_mutable(&touchpad_->pointer.events.hold_end, &event);
        }
    }

    Server& server_;
    std::unique_ptr<test::TestKeyboard> keyboard_;
    std::unique_ptr<test::TestPointer> mouse_;
    std::unique_ptr<test::TestTouchpad> touchpad_;
    std::set<uint32_t> keys_;
    std::set<uint32_t> buttons_;
    std::string gesture_;
    uint32_t fingers_ = 0;
};

// The socket the commands arrive on and its connections, on the event loop.
class CommandSocket {
public:
    CommandSocket(wl_event_loop* loop, Devices& devices) : loop_(loop), devices_(devices) {}
    ~CommandSocket() {
        for (auto& [fd, connection] : connections_) {
            wl_event_source_remove(connection.source);
            close(fd);
        }
        if (source_) wl_event_source_remove(source_);
        if (fd_ >= 0) {
            close(fd_);
            unlink(path_.c_str());
        }
    }
    CommandSocket(const CommandSocket&) = delete;
    CommandSocket& operator=(const CommandSocket&) = delete;

    bool listen(const std::string& path) {
        sockaddr_un address{};
        if (path.size() >= sizeof(address.sun_path)) return false;
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, path.c_str(), path.size() + 1);
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ < 0) return false;
        unlink(path.c_str());
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd_, 4) != 0)
            return false;
        path_ = path;
        source_ = wl_event_loop_add_fd(loop_, fd_, WL_EVENT_READABLE, onAccept, this);
        return source_ != nullptr;
    }

private:
    struct Connection {
        wl_event_source* source = nullptr;
        std::string pending;
    };

    static int onAccept(int, uint32_t, void* data) {
        static_cast<CommandSocket*>(data)->handleAccept();
        return 0;
    }
    static int onReadable(int fd, uint32_t mask, void* data) {
        static_cast<CommandSocket*>(data)->handleReadable(fd, mask);
        return 0;
    }

    void handleAccept() {
        const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        Connection& connection = connections_[fd];
        connection.source = wl_event_loop_add_fd(loop_, fd, WL_EVENT_READABLE, onReadable, this);
        if (!connection.source) drop(fd);
    }

    void handleReadable(int fd, uint32_t mask) {
        auto found = connections_.find(fd);
        if (found == connections_.end()) return;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got <= 0) {
            if (got < 0 && (errno == EAGAIN || errno == EINTR) && !(mask & (WL_EVENT_HANGUP | WL_EVENT_ERROR))) return;
            drop(fd);
            return;
        }
        std::string& pending = found->second.pending;
        pending.append(buffer, static_cast<size_t>(got));
        size_t newline;
        while ((newline = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::string answer = devices_.handle(line) + "\n";
            // The driver reads each answer before it sends the next line:
            // a short answer always fits the socket's buffer. A driver that
            // gave up waiting has closed its end; that ends the connection,
            // not the compositor.
            if (send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size())) {
                drop(fd);
                return;
            }
        }
        if (pending.size() > kMaxLine) drop(fd);
    }

    void drop(int fd) {
        auto found = connections_.find(fd);
        if (found == connections_.end()) return;
        if (found->second.source) wl_event_source_remove(found->second.source);
        connections_.erase(found);
        close(fd);
    }

    wl_event_loop* loop_;
    Devices& devices_;
    int fd_ = -1;
    std::string path_;
    wl_event_source* source_ = nullptr;
    std::map<int, Connection> connections_;
};

// The devices and the socket that drives them, beside the compositor while
// its loop runs; they go before the server does.
class HostDevices : public CompositorGuest {
public:
    explicit HostDevices(std::string path) : path_(std::move(path)) {}

    bool attach(Server& server) override {
        devices_ = std::make_unique<Devices>(server);
        commands_ = std::make_unique<CommandSocket>(wl_display_get_event_loop(server.display), *devices_);
        if (!commands_->listen(path_)) {
            kLog.error("cannot listen on {}: {}", path_, strerror(errno));
            return false;
        }
        kLog.info("device commands on {}", path_);
        return true;
    }

    void detach() override {
        commands_.reset();
        if (devices_) devices_->release();
        devices_.reset();
    }

private:
    std::string path_;
    std::unique_ptr<Devices> devices_;
    std::unique_ptr<CommandSocket> commands_;
};

int run(int argc, char** argv) {
    prepareCompositorProcess();
    // "--devices PATH" is the host's own; the rest is the compositor's.
    std::string devicesPath;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--devices" && i + 1 < argc)
            devicesPath = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    const std::optional<CompositorOptions> options = parseCompositorOptions(static_cast<int>(rest.size()), rest.data());
    if (!options || devicesPath.empty()) {
        fprintf(stderr, "usage: chaos_host --devices PATH [-c CONFIG] [-s COMMAND]\n");
        return 1;
    }
    HostDevices devices(std::move(devicesPath));
    return runCompositor(*options, devices);
}

} // namespace
} // namespace halvoren

int main(int argc, char** argv) { return halvoren::run(argc, argv); }
