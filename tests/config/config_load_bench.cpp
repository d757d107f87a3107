// Measures reading and validating a configuration of about 2,000 lines spread
// over a root file and its includes, the way the compositor loads it.
//
//   config_load_bench [runs]
//
// Prints the line count and the fastest, median and slowest load.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <format>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/logger.hpp"
#include "config/config_store.hpp"

namespace fs = std::filesystem;
using namespace halvoren;

namespace {

// Counts newlines, so a last line without one would be missed; the generated texts all end in a
// newline.
size_t countLines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

std::string rootFile() {
    // The include keys have to come before the first table header. In TOML a dotted key after
    // "[general]" would belong to that table.
    std::string s = "include.files = [\"rules.toml\", \"binds.toml\", \"outputs.toml\"]\n"
                    "include.optional.files = [\"local.toml\"]\n\n";
    s += "[general]\nautostart = [\"waybar\", \"mako\", \"swayidle -w\"]\nmod_key = \"Super\"\nxwayland = true\n"
         "show_cheatsheet = true\nfocus_on_activate = false\n\n";
    s +=
        "[appearance]\nborder_width = 2\ncorner_radius = 10\ndrag_opacity = 0.75\n"
        "[appearance.title_bar]\nmode = \"negotiated\"\nheight = 28\nfont = \"sans 10\"\n"
        "buttons = [\"minimize\", \"maximize\", \"close\"]\n[appearance.blur]\nenabled = true\npasses = 2\nradius = 5\n"
        "[appearance.shadow]\nenabled = true\nsoftness = 10\n[appearance.tab_bar]\nheight = 24\nposition = \"top\"\n\n";
    s +=
        "[colors]\nbackground = \"#141419ff\"\ntext_primary = \"#e8e8eaff\"\naccent_primary = \"#7aa3ffff\"\n"
        "[colors.title_bar]\nbackground = \"#292933ff\"\nclose = \"#ff6b6bff\"\n[colors.border]\nfocused = \"#7aa3ffff\"\n\n";
    s += "[animation]\nenabled = true\nduration_ms = 250\ncurve = \"ease-out-cubic\"\n"
         "[animation.springs.soft]\ndamping = 1.0\nstiffness = 300\n[animation.beziers.snap]\n"
         "[animation.windows_in]\ncurve = \"soft\"\nstyle = \"popin\"\nscale = 0.5\n"
         "[animation.workspaces]\nstyle = \"slide\"\n\n";
    s += "[layout]\nmode = \"scrolling\"\ngap = 8\nextent_presets = [0.333, 0.5, 0.667]\n"
         "[layout.struts]\nleft = 0\nright = 0\n[layout.scrolling]\ncenter_focused = \"on_overflow\"\n\n";
    s += "[input.keyboard]\nlayout = \"us,de\"\noptions = \"grp:alt_shift_toggle\"\nrepeat_rate = 30\n"
         "[input.touchpad]\ntap = true\nnatural_scroll = true\nscroll_factor = 0.5\n"
         "[input.mouse]\nsensitivity = -0.2\n\n";
    // Spreads 30 workspaces over DP-0, DP-1 and DP-2, which are among the outputs that outputsFile
    // describes.
    for (int i = 0; i < 30; ++i) s += std::format("[[workspace]]\nname = \"ws{}\"\noutput = \"DP-{}\"\n\n", i, i % 3);
    for (int i = 0; i < 20; ++i)
        s += std::format("[[scratchpad]]\nname = \"pad{}\"\nspawn_when_empty = \"foot --app-id pad{}\"\n\n", i, i);
    return s;
}

// Gives the largest file: 135 window rules of 7 lines and 50 layer rules of 4, or 1,145 lines. The
// backslashes are halved twice, by C++ and then by TOML, so the pattern ends up with an escaped
// dot. For i = 134 the rule floats, with opacity 0.9 and a colour starting with 86; the index
// stays below 256, so two hex digits are enough.
std::string rulesFile() {
    std::string s;
    for (int i = 0; i < 135; ++i)
        s +=
            std::format("[[window_rule]]\nmatch.app_id = \"^org\\\\.example\\\\.app{}$\"\nmatch.title = \"Window {}\"\n"
                        "default_floating = {}\nopacity = 0.{}\nborder_color_focused = \"#{:02x}a3ffff\"\n\n",
                        i, i, i % 2 == 0 ? "true" : "false", i % 9 + 1, i);
    for (int i = 0; i < 50; ++i) s += std::format("[[layer_rule]]\nmatch.namespace = \"panel{}\"\nblur = true\n\n", i);
    return s;
}

// Combines 36 keys with 7 sets of modifiers into 252 different bindings. They must not repeat, as
// TOML forbids a key twice in one table, and they are quoted because a bare key cannot contain a
// plus sign.
std::string bindsFile() {
    std::string s = "[keybinds]\n";
    const char* keys = "abcdefghijklmnopqrstuvwxyz0123456789";
    // The bound is the length of keys, 26 letters and 10 digits, and has to change along with it.
    for (int i = 0; i < 36; ++i)
        for (const char* mods :
             {"Mod", "Mod+Shift", "Mod+Ctrl", "Mod+Alt", "Mod+Shift+Ctrl", "Mod+Shift+Alt", "Mod+Ctrl+Alt"})
            s += std::format("\"{}+{}\" = \"spawn foot -e task{}\"\n", mods, keys[i], i);
    return s;
}

std::string outputsFile() {
    std::string s;
    // The index goes into the output name, the position (0, 2560, up to 99840) and both workspace
    // names, so no two outputs share any of them.
    for (int i = 0; i < 40; ++i)
        s += std::format("[output.\"DP-{}\"]\nmode = \"2560x1440@143.912\"\nposition = [{}, 0]\nscale = 1.25\n"
                         "vrr = \"fullscreen\"\nhdr = \"auto\"\nbit_depth = 10\nworkspaces = [\"a{}\", \"b{}\"]\n\n",
                         i, i * 2560, i, i);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    // Without an argument there are 50 runs. Text that is no number gives 0 from atoi and is
    // raised to 1, so ms is never empty when its first and last elements are read below.
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    // The process id keeps two benchmarks running at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / std::format("brivel-bench-{}", getpid());
    fs::create_directories(dir);
    struct File {
        const char* name;
        std::string text;
    };
    // The names must match the include lists in rootFile. local.toml sets xwayland against the
    // value in the root file, so the load also has a conflicting key to settle.
    std::vector<File> files{{"config.toml", rootFile()},
                            {"rules.toml", rulesFile()},
                            {"binds.toml", bindsFile()},
                            {"outputs.toml", outputsFile()},
                            {"local.toml", "[general]\nxwayland = false\n"}};
    size_t lines = 0;
    for (const auto& f : files) {
        // The temporary stream closes at the end of the statement, so the text is on file before
        // the first load reads it.
        std::ofstream(dir / f.name) << f.text;
        lines += countLines(f.text);
    }
    std::string root = (dir / "config.toml").string();

    FILE* devnull = std::fopen("/dev/null", "w");
    // Sends the console log to the null device, so that the speed of a terminal does not enter the
    // measured times.
    detail::setLogConsoleForTesting(devnull);
    std::vector<double> ms;
    loadConfig(root.c_str()); // warm-up
    // The load before this loop is not timed, as it may have to wait for files and set up state
    // that later loads find ready.
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        loadConfig(root.c_str());
        auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    detail::setLogConsoleForTesting(nullptr);
    // Sorting puts the fastest run first and the slowest last. The median is the element at half
    // the size: index 25 of 50 runs, the upper of the two middle values.
    std::sort(ms.begin(), ms.end());
    std::printf("%zu lines in %zu files, %zu diagnostics\n", lines, files.size(), configDiagnostics().size());
    std::printf("load and validate over %d runs: fastest %.2f ms, median %.2f ms, slowest %.2f ms\n", runs, ms.front(),
                ms[ms.size() / 2], ms.back());
    fs::remove_all(dir);
    return 0;
}
