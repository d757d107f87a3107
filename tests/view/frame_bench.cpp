// The compositor's CPU time per presented frame while four weston-simple-shm
// clients animate on one 1920x1080 output for ten seconds, beside weston's
// GL renderer on the same software GL. A benchmark to run by hand:
//   build/debug/tests/view/frame_bench [seconds]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "process.hpp"

using namespace halvoren::test;

namespace {

// Runs the compositors in a table one after another under the same load and prints one row of
// figures for each. For each peer, measure starts the compositor in fresh temporary directories,
// adds four animating clients, then runs the frame counter and reads the compositor's CPU time
// before and after it. The processes share only the runtime directory and its log files, and they
// are stopped, clients first, before the next peer starts.
struct Peer {
    std::string name;
    std::vector<std::string> argv;
    bool brivel;
};

pid_t spawn(const std::vector<std::string>& argv, const std::string& runtime, const std::string& home,
            const std::string& log, bool client) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setHeadlessBenchEnvironment(runtime, home, client);
    setenv("BRIVEL_SOCKET", (runtime + "/brivelwc-wayland-0.sock").c_str(), 1);
    // Several processes can write to one log, such as the four clients, so append mode keeps them
    // from overwriting each other.
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and the stdio buffers copied
    // from the parent, which would otherwise print pending rows twice; waitFor then returns 127.
    _exit(127);
}

int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and gives -1, so it also counts as failed.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stop(pid_t pid) {
    kill(pid, SIGTERM);
    // Allows about 3 seconds (300 polls of 10 ms) for a normal exit, then kills. Both ways reap
    // the child, so no zombie is left.
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// User plus system CPU time of a process in milliseconds.
double cpuMs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The second field is the program name in parentheses and may itself hold spaces or
    // parentheses. Splitting therefore starts after the last one, at field 3, which is why the
    // loop counts from 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) stime = std::atol(field.c_str());
    }
    // Clock ticks to milliseconds: at 100 ticks per second, 250 ticks are 2500 ms.
    return (utime + stime) * 1000.0 / sysconf(_SC_CLK_TCK);
}

void measure(const Peer& peer, double seconds) {
    TempDir runtime("bench-runtime");
    TempDir home("bench-home");
    const std::string log = runtime.file("log");
    std::vector<std::string> argv = peer.argv;
    if (peer.brivel) {
        // The start-up cheatsheet would cover the windows, which then get no frames.
        const std::string config = home.file("config.toml");
        std::ofstream(config) << "[general]\nshow_cheatsheet = false\n";
        argv.insert(argv.end(), {"-c", config});
    }
    const pid_t compositor = spawn(argv, runtime.path(), home.path(), log, false);
    // The display socket appearing shows that the compositor is up; the wait gives up after about
    // 30 seconds and goes on regardless.
    for (int i = 0; i < 3000 && access(runtime.file("wayland-0").c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (peer.brivel) {
        // One 1920x1080 output in place of the backend's first one.
        waitFor(spawn({BRIVELWC_BIN, "output-create", "BENCH-1", "1920x1080"}, runtime.path(), home.path(), log, true));
        // Destroyed only after the new output was requested, so that one remains for the windows.
        waitFor(spawn({BRIVELWC_BIN, "output-destroy", "HEADLESS-1"}, runtime.path(), home.path(), log, true));
    }
    std::vector<pid_t> clients;
    for (int i = 0; i < 4; ++i)
        clients.push_back(spawn({"weston-simple-shm"}, runtime.path(), home.path(), runtime.file("shm.log"), true));
    // Keeps the clients' start-up work out of the measured span.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    const std::string counted = runtime.file("frames");
    const double before = cpuMs(compositor);
    const pid_t counter = spawn({FRAME_COUNTER, std::to_string(seconds)}, runtime.path(), home.path(), counted, true);
    const int status = waitFor(counter);
    const double after = cpuMs(compositor);
    long frames = 0;
    double elapsed = 0;
    std::istringstream(readFile(counted)) >> frames >> elapsed;
    for (pid_t client : clients) stop(client);
    stop(compositor);
    // Also guards the divisions below: a counter that failed leaves both values at zero.
    if (status != 0 || frames <= 0 || elapsed <= 0) {
        std::printf("%-12s no frames counted (see %s)\n", peer.name.c_str(), log.c_str());
        return;
    }
    const double cpu = after - before;
    // With 1200 ms of CPU, 600 frames and 10 s, the row reads 120.0, 60.0 and 2.00.
    std::printf("%-12s %10.1f %12.1f %16.2f\n", peer.name.c_str(), cpu / elapsed, frames / elapsed, cpu / frames);
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const std::vector<Peer> peers = {
        {"brivelwc", {BRIVELWC_BIN}, true},
        {"weston (gl)",
         {"weston", "--backend=headless", "--renderer=gl", "--width=1920", "--height=1080", "--socket=wayland-0"},
         false},
    };
    std::printf("4 weston-simple-shm on one 1920x1080 output, %.0f s\n", seconds);
    std::printf("%-12s %10s %12s %16s\n", "compositor", "CPU ms/s", "frames/s", "CPU ms/frame");
    for (const Peer& peer : peers) measure(peer, seconds);
    return 0;
}
