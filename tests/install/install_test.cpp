// The install tree: `cmake --install` into a temporary DESTDIR puts every
// file of the desktop under one prefix, systemd accepts the units, and a Qt
// Widgets program that picks the installed style plug-in with no style file
// around paints real controls from the engine's built-in default style.
//
// The program is this test binary itself: with BRIVEL_STYLE_PROBE set it
// shows the widget gallery and writes a screenshot, the widgets' rectangles
// and the libraries it loaded into that directory instead of running tests.

#include "exampleStyleColours.hpp"
#include "gallery.hpp"
#include "process.hpp"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QStyle>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using halvoren::test::ProcessOptions;
using halvoren::test::ProcessResult;
using halvoren::test::readFile;
using halvoren::test::runProcess;
using halvoren::test::TempDir;

// --- the program side --------------------------------------------------------

std::string loadedLibrary(const std::string& name) {
    // Reads the process's own memory map and returns the path of the first mapped file whose line
    // contains `name`, from the first slash to the end. A line ending in
    // `/tmp/t/root/usr/lib/libOstra.so.6` gives that path for `libOstra.so`. A library that is not
    // mapped gives an empty string.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        // Searching from the slash on matches the path only, not the address and inode columns.
        // `libOstra.so` does not match `libOstraWidgetsStyle.so`, so the engine and the plug-in
        // are told apart.
        if (slash != std::string::npos && line.find(name, slash) != std::string::npos) return line.substr(slash);
    }
    return {};
}

// Runs in the child process that SetUpTestSuite() starts; the return value becomes that child's
// exit status, 1 when the screenshot or the probe file cannot be written. `app` is declared first
// because widgets need a QApplication, and so that the window and menu are destroyed before it.
int paintGallery(int argc, char** argv, const QString& directory) {
    QApplication app(argc, argv);
    std::unique_ptr<QMainWindow> window(gallery::createGallery());
    std::unique_ptr<QMenu> menu(gallery::createMenu(nullptr));
    window->show();
    // Lets the events queued by show() be handled before the picture is taken.
    QCoreApplication::processEvents();
    if (!gallery::screenshot(window.get(), menu.get()).save(directory + QStringLiteral("/shot.png"), "PNG")) return 1;
    QFile file(directory + QStringLiteral("/probe.txt"));
    if (!file.open(QIODevice::WriteOnly)) return 1;
    QTextStream out(&file);
    // SetUpTestSuite() reads this file back word by word, so each fact is one key and one value
    // without spaces.
    out << "style " << QApplication::style()->name() << '\n';
    out << "engine " << QString::fromStdString(loadedLibrary("libOstra.so")) << '\n';
    out << "plugin " << QString::fromStdString(loadedLibrary("libOstraWidgetsStyle.so")) << '\n';
    // The name list ends with a null pointer. A name with no widget in the window is left out of
    // the file, and area() later returns a null rectangle for it.
    for (const char* const* name = gallery::kGalleryWidgets; *name; ++name) {
        const QWidget* widget = window->findChild<QWidget*>(QString::fromLatin1(*name));
        if (!widget) continue;
        // Nested widgets have positions relative to their parent; mapping to the window gives
        // coordinates that the tests use directly as pixel positions in shot.png.
        const QPoint at = widget->mapTo(window.get(), QPoint(0, 0));
        out << "widget " << *name << ' ' << at.x() << ' ' << at.y() << ' ' << widget->width() << ' ' << widget->height()
            << '\n';
    }
    return 0;
}

// --- installing --------------------------------------------------------------

struct Installed {
    // Holds the temporary directory for as long as the tree is used, since `root` lies inside it.
    std::unique_ptr<TempDir> dir;
    std::string root; // the DESTDIR
    ProcessResult result;

    // Plain string concatenation: root `/tmp/t/root` and `/usr/bin` give `/tmp/t/root/usr/bin`.
    // The argument has to start with a slash. Joining with the fs::path `/` operator would drop
    // the root, because the right side is absolute.
    std::string path(const std::string& absolute) const { return root + absolute; }
};

// Installs the finished build into a fresh directory. CMake puts DESTDIR in front of the absolute
// install paths, so the configured prefix itself stays untouched. A failed install is not reported
// here: the caller has to check `result.status` before using the tree.
Installed installTree() {
    Installed tree;
    tree.dir = std::make_unique<TempDir>("brivel-install");
    tree.root = tree.dir->file("root");
    ProcessOptions options;
    options.env["DESTDIR"] = tree.root;
    options.timeoutMs = 120000;
    tree.result = runProcess({BRIVEL_CMAKE, "--install", BRIVEL_BUILD_DIR}, options);
    return tree;
}

struct InstalledFile {
    // The configured absolute directory, without the DESTDIR; Installed::path() adds that.
    const char* directory;
    const char* name;
    // Only true is checked, through the owner's execute bit; false says nothing about the file's
    // mode.
    bool executable;
};

const InstalledFile kInstalledFiles[] = {
    {BRIVEL_BINDIR, "brivelwc", true},
    {BRIVEL_UNITDIR, "brivelwc.service", false},
    {BRIVEL_UNITDIR, "brivelwc-session.target", false},
    {BRIVEL_UNITDIR, "brivelwc-shutdown.target", false},
    {BRIVEL_DATADIR "/wayland-sessions", "brivelwc.desktop", false},
    {BRIVEL_LIBDIR "/qt6/plugins/styles", "libOstraWidgetsStyle.so", false},
    {BRIVEL_LIBDIR, "libOstra.so.6", false},
    {BRIVEL_DATADIR "/ostra/styles", "default.ostra", false},
    {BRIVEL_DATADIR "/ostra/styles/images", "check.xpm", false},
    {BRIVEL_INCLUDEDIR "/Ostra", "StyleRegistry.h", false},
    {BRIVEL_DATADIR "/doc/brivelwc/examples", "config.toml", false},
    {BRIVEL_DATADIR "/doc/brivelwc/examples/shaders", "gradient-border.glsl", false},
};

// File names within BRIVEL_UNITDIR, which SystemdAcceptsTheUnits copies and verifies together.
const char* const kUnits[] = {"brivelwc.service", "brivelwc-session.target", "brivelwc-shutdown.target"};

TEST(InstallTest, PutsEveryFileUnderThePrefix) {
    const Installed tree = installTree();
    ASSERT_EQ(tree.result.status, 0) << tree.result.out << tree.result.err;
    for (const InstalledFile& file : kInstalledFiles) {
        const fs::path path = tree.path(std::string(file.directory) + "/" + file.name);
        std::error_code error;
        // The overload with an error code does not throw for a missing file, so the loop goes on
        // and reports each absent file. Symbolic links are followed, so a versioned library name
        // may be a link to a regular file.
        const fs::file_status status = fs::status(path, error);
        EXPECT_TRUE(fs::is_regular_file(status)) << path;
        if (file.executable) {
            EXPECT_NE(status.permissions() & fs::perms::owner_exec, fs::perms::none) << path;
        }
    }
    // Nothing lands outside the prefix.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree.root)) {
        // Directories are skipped because the parents of the prefix lie outside it: with the
        // prefix `/usr/local`, the tree also holds `/usr`.
        if (!entry.is_directory()) {
            // rfind() with position 0 is a test for "starts with". The slash after the prefix
            // keeps a sibling such as `/usr/local2` from passing for `/usr/local`.
            EXPECT_EQ(entry.path().string().rfind(tree.path(BRIVEL_PREFIX "/"), 0), 0u) << entry.path();
        }
    }

    // The service runs the installed program, and display managers start it.
    const std::string service = readFile(tree.path(BRIVEL_UNITDIR "/brivelwc.service"));
    // The newlines on both sides make this match a complete line, not a part of a longer value or
    // a commented-out setting.
    EXPECT_NE(service.find("\nType=notify\n"), std::string::npos) << service;
    EXPECT_NE(service.find("\nExecStart=" BRIVEL_BINDIR "/brivelwc\n"), std::string::npos) << service;
    const std::string entry = readFile(tree.path(BRIVEL_DATADIR "/wayland-sessions/brivelwc.desktop"));
    // The desktop entry holds the bare program name, unlike the service's absolute path.
    EXPECT_NE(entry.find("\nExec=brivelwc\n"), std::string::npos) << entry;
}

// The installed example finds its shader and checks out clean with the
// installed program.
TEST(InstallTest, TheExampleConfigurationValidatesWhereItIsInstalled) {
    const Installed tree = installTree();
    ASSERT_EQ(tree.result.status, 0) << tree.result.out << tree.result.err;
    const std::string example = tree.path(BRIVEL_DATADIR "/doc/brivelwc/examples/config.toml");
    TempDir home("brivel-install-home");
    ProcessOptions options;
    // Home and cache point to a temporary directory, so the run does not depend on the user's own.
    options.env["HOME"] = home.path();
    options.env["XDG_CACHE_HOME"] = home.path();
    const ProcessResult validate =
        runProcess({tree.path(BRIVEL_BINDIR "/brivelwc"), "config", "validate", "--json", "-c", example}, options);
    EXPECT_EQ(validate.status, 0) << validate.out << validate.err;
    // The whole output is compared, so a single diagnostic fails the test even if the file still
    // counts as valid. The path must come back as it was given on the command line.
    EXPECT_EQ(validate.out, "{\"diagnostics\":[],\"path\":\"" + example + "\",\"valid\":true}\n");
}

TEST(InstallTest, SystemdAcceptsTheUnits) {
    // Checked first, so that a skipped test does not pay for an installation.
    if (std::string(BRIVEL_SYSTEMD_ANALYZE).empty()) GTEST_SKIP() << "systemd-analyze is not installed";
    const Installed tree = installTree();
    ASSERT_EQ(tree.result.status, 0) << tree.result.out << tree.result.err;
    // The units as the service manager would find them; the service's program
    // is looked for under the DESTDIR, which is the one change made.
    TempDir units("brivel-units");
    // The unit files are appended as arguments below, so one call verifies the three together.
    std::vector<std::string> argv{BRIVEL_SYSTEMD_ANALYZE, "--user", "--man=no", "verify"};
    for (const char* unit : kUnits) {
        std::string text = readFile(tree.path(std::string(BRIVEL_UNITDIR) + "/" + unit));
        const std::string exec = "ExecStart=" BRIVEL_BINDIR;
        // Only the directory part is replaced, and the rest of the line stays:
        // `ExecStart=/usr/bin/brivelwc` becomes `ExecStart=/tmp/t/root/usr/bin/brivelwc`.
        // Verification checks that the program exists, which it does only under the DESTDIR. A
        // unit without such a line is copied unchanged.
        if (const auto at = text.find(exec); at != std::string::npos)
            text.replace(at, exec.size(), "ExecStart=" + tree.path(BRIVEL_BINDIR));
        units.write(unit, text);
        argv.push_back(units.file(unit));
    }
    // Against systemd's own units only: units enabled on this machine (some
    // order themselves after the graphical session and before sockets.target)
    // are not ours to judge.
    ProcessOptions options;
    // The copies come first, so references between the units resolve to them. There must be no
    // colon at the end, as systemd would then append its default unit path.
    options.env["SYSTEMD_UNIT_PATH"] = units.path() + ":/usr/lib/systemd/user";
    const ProcessResult verify = runProcess(argv, options);
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    // Warnings are printed to stderr and need not change the exit status, so the output has to be
    // empty as well.
    EXPECT_EQ(verify.err, "");
}

// --- the style as a program sees it ------------------------------------------

using namespace ostratest;

// Compares red, green and blue separately and ignores alpha; with the tolerance of 3, a red of 100
// accepts 97 to 103. A point outside the image never matches, which is what ends the pixel walks
// in run() and in the tests at the image's edge.
bool near(const QImage& image, QPoint at, const QColor& color, int tolerance = 3) {
    if (!image.rect().contains(at)) return false;
    const QColor pixel = image.pixelColor(at);
    return std::abs(pixel.red() - color.red()) <= tolerance && std::abs(pixel.green() - color.green()) <= tolerance &&
           std::abs(pixel.blue() - color.blue()) <= tolerance;
}

// Length of the run of `color` that starts at `from` and goes in `step`.
int run(const QImage& image, QPoint from, QPoint step, const QColor& color) {
    // Stays 0 when the first pixel already differs. The step must not be (0, 0), or a match would
    // never end.
    int length = 0;
    for (QPoint at = from; near(image, at, color); at += step) ++length;
    return length;
}

// One installation and one run of the probe program serve the whole suite: SetUpTestSuite() fills
// the static members, and the tests only look up pixels and facts in them.
class InstalledStyleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new Installed(installTree());
        // A fatal failure leaves only this function. `shot` then stays null, which SetUp() checks
        // before a test uses it.
        ASSERT_EQ(tree->result.status, 0) << tree->result.out << tree->result.err;
        const std::string empty = tree->dir->file("empty");
        fs::create_directories(empty);
        const std::string out = tree->dir->file("probe");
        fs::create_directories(out);
        ProcessOptions options;
        // This variable makes main() call paintGallery() in the child instead of running tests.
        options.env["BRIVEL_STYLE_PROBE"] = out;
        options.env["QT_QPA_PLATFORM"] = "offscreen";
        options.env["QT_STYLE_OVERRIDE"] = "Ostra";
        options.env["QT_PLUGIN_PATH"] = tree->path(BRIVEL_LIBDIR "/qt6/plugins");
        options.env["LD_LIBRARY_PATH"] = tree->path(BRIVEL_LIBDIR);
        options.env["OSTRA_STYLE"] = std::nullopt;
        // Both XDG data locations lead to an empty directory, so no style file is found through
        // them and the built-in style is used.
        options.env["XDG_DATA_HOME"] = empty;
        options.env["XDG_DATA_DIRS"] = empty;
        options.timeoutMs = 60000;
        // `/proc/self/exe` is this test binary, wherever it was built.
        probe = new ProcessResult(runProcess({"/proc/self/exe"}, options));
        ASSERT_EQ(probe->status, 0) << probe->err;
        shot = new QImage(QString::fromStdString(out + "/shot.png"));
        std::istringstream lines(readFile(out + "/probe.txt"));
        std::string key;
        while (lines >> key) {
            // `widget slider 10 200 160 24` becomes the entry `slider` with QRect(10, 200, 160,
            // 24). Every other key is followed by exactly one word, so a new fact with more fields
            // needs its own branch here.
            if (key == "widget") {
                std::string name;
                int x, y, w, h;
                lines >> name >> x >> y >> w >> h;
                widgets[name] = QRect(x, y, w, h);
            } else {
                std::string value;
                lines >> value;
                facts[key] = value;
            }
        }
    }

    static void TearDownTestSuite() {
        // Deleting a null pointer does nothing, so this also works after a setup that stopped
        // early.
        delete shot;
        delete probe;
        delete tree;
    }

    void SetUp() override {
        // This is the data directory of the running machine, not the one under the DESTDIR. The
        // pixel tests hold only for the built-in style.
        if (fs::exists(BRIVEL_DATADIR "/ostra/styles/default.ostra"))
            GTEST_SKIP() << "a default style is installed on this machine";
        ASSERT_NE(shot, nullptr);
        // QImage does not throw when a file cannot be loaded; it becomes a null image, in which
        // near() would reject every pixel.
        ASSERT_FALSE(shot->isNull());
    }

    static QRect area(const std::string& name) {
        const auto it = widgets.find(name);
        return it == widgets.end() ? QRect() : it->second;
    }

    // From `from` in `step`: past the window's background within a few
    // pixels comes the border, then the fill.
    static ::testing::AssertionResult framed(QPoint from, QPoint step, const QColor& border, const QColor& fill) {
        QPoint at = from;
        // Steps over at most six pixels of window background, with a tighter tolerance than for
        // the border. For example, with background at x 10 and 11 and a one-pixel border at 12,
        // the fill must be found at 13 or 14.
        for (int i = 0; i < 6 && near(*shot, at, kWindow, 2); ++i) at += step;
        const QPoint edge = at;
        // A border is accepted at one to three pixels; 0 means that another colour came first.
        const int width = run(*shot, at, step, border);
        if (width < 1 || width > 3)
            return ::testing::AssertionFailure() << "no border at " << edge.x() << "," << edge.y();
        at += step * width;
        // An edge may blend border and fill in one pixel.
        if (!near(*shot, at, fill) && !near(*shot, at + step, fill))
            return ::testing::AssertionFailure() << "no fill inside the border at " << at.x() << "," << at.y();
        return ::testing::AssertionSuccess();
    }

    // A box framed on all four sides, probed through its centre lines.
    static ::testing::AssertionResult framedBox(const QRect& rect, const QColor& border, const QColor& fill) {
        // Each probe starts on the outermost pixel of one side and moves inwards. QRect::right()
        // and bottom() are the last pixels inside the rectangle, so no correction by one is
        // needed.
        const QPoint c = rect.center();
        const struct {
            QPoint from, step;
        } sides[] = {{{rect.left(), c.y()}, {1, 0}},
                     {{rect.right(), c.y()}, {-1, 0}},
                     {{c.x(), rect.top()}, {0, 1}},
                     {{c.x(), rect.bottom()}, {0, -1}}};
        for (const auto& side : sides) {
            // The first side that fails is returned, so the message carries the coordinates of
            // that side.
            if (::testing::AssertionResult r = framed(side.from, side.step, border, fill); !r) return r;
        }
        return ::testing::AssertionSuccess();
    }

    // The three pointers are created in SetUpTestSuite() and released in TearDownTestSuite();
    // tests must not delete or replace them.
    static inline Installed* tree = nullptr;
    static inline ProcessResult* probe = nullptr;
    static inline QImage* shot = nullptr;
    static inline std::map<std::string, QRect> widgets;
    static inline std::map<std::string, std::string> facts;
};

TEST_F(InstalledStyleTest, ProgramUsesTheInstalledPluginAndTheBuiltInStyle) {
    // The name is reported in lower case although the override asks for `Ostra`.
    EXPECT_EQ(facts["style"], "ostra");
    // An engine taken from the build directory or the system fails here, and so does one that was
    // not loaded, because its path is empty.
    EXPECT_EQ(facts["engine"].rfind(tree->root + "/", 0), 0u) << facts["engine"];
    EXPECT_EQ(facts["plugin"].rfind(tree->root + "/", 0), 0u) << facts["plugin"];
    EXPECT_NE(probe->err.find("using the built-in default style"), std::string::npos) << probe->err;
}

TEST_F(InstalledStyleTest, ButtonsAndLineEditsAreFramed) {
    EXPECT_TRUE(framedBox(area("pushButton"), kFrame, kButton));
    EXPECT_TRUE(framedBox(area("lineEdit"), kFrame, kBase));
}

TEST_F(InstalledStyleTest, CheckBoxShowsASquareIndicator) {
    const QRect box = area("checkBox");
    const int y = box.center().y();
    // Has to hold before the scan below, which searches the same row for the first pixel of the
    // fill.
    ASSERT_TRUE(framed({box.left(), y}, {1, 0}, kFrame, kBase));
    // The indicator's inside: as wide as it is high.
    int x = box.left();
    while (x < box.right() && !near(*shot, {x, y}, kBase)) ++x;
    // The width is measured on the centre row and the height on the column through the middle of
    // that run: a run of 14 from x 13 gives column 20. `top` first climbs to the upper end of the
    // fill, so that the height covers all of it.
    const int width = run(*shot, {x, y}, {1, 0}, kBase);
    const int column = x + width / 2;
    int top = y;
    while (near(*shot, {column, top - 1}, kBase)) --top;
    const int height = run(*shot, {column, top}, {0, 1}, kBase);
    EXPECT_GE(width, 10);
    EXPECT_LE(width, 18);
    EXPECT_LE(std::abs(width - height), 2) << width << "x" << height;

    const QRect checked = area("checkedBox");
    int filled = 0;
    // Looks at the first 24 pixels of the centre row and counts those in the accent colour or the
    // white of the mark; at least ten must match.
    for (int i = checked.left(); i < checked.left() + 24; ++i)
        filled += near(*shot, {i, checked.center().y()}, kAccent) || near(*shot, {i, checked.center().y()}, kWhite);
    EXPECT_GE(filled, 10); // the checked indicator is filled with its mark
}

TEST_F(InstalledStyleTest, SliderShowsGrooveAndHandle) {
    const QRect slider = area("slider");
    // The groove: the rows where groove and fill together run furthest.
    std::vector<int> lengths;
    for (int y = slider.top(); y <= slider.bottom(); ++y) {
        // Counts matching pixels across the row instead of one unbroken run, because the handle
        // interrupts the groove.
        int length = 0;
        for (int x = slider.left(); x <= slider.right(); ++x)
            length += near(*shot, {x, y}, kSliderGroove) || near(*shot, {x, y}, kAccent);
        lengths.push_back(length);
    }
    const auto best = std::max_element(lengths.begin(), lengths.end());
    const int bestLength = *best;
    // `lengths` has one entry per row from slider.top() on, so the index is the offset of the row.
    // Among equally long rows, max_element() picks the topmost.
    const int bestRow = slider.top() + int(best - lengths.begin());
    // Integer arithmetic: a slider 160 pixels wide needs at least 96 groove pixels. The remainder
    // leaves room for the handle and the margins.
    ASSERT_GE(bestLength, slider.width() * 6 / 10);
    const int thickness =
        int(std::count_if(lengths.begin(), lengths.end(), [&](int l) { return l >= bestLength / 2; }));
    EXPECT_GE(thickness, 2);
    EXPECT_LE(thickness, 6);

    // The handle: a round white shape across the groove, at 40 of 0..100.
    QRect handle;
    for (int y = slider.top(); y <= slider.bottom(); ++y)
        for (int x = slider.left(); x <= slider.right(); ++x)
            if (near(*shot, {x, y}, kWhite, 1)) handle |= QRect(x, y, 1, 1);
    // `handle` is the box around all nearly white pixels; uniting a null rectangle with the first
    // pixel gives that pixel.
    ASSERT_FALSE(handle.isEmpty());
    EXPECT_GE(handle.width(), 10);
    EXPECT_LE(handle.width(), 20);
    EXPECT_LE(std::abs(handle.width() - handle.height()), 2) << handle.width() << "x" << handle.height();
    EXPECT_GT(handle.height(), thickness);
    EXPECT_LE(handle.top(), bestRow);
    EXPECT_GE(handle.bottom(), bestRow);
    // The centre's share of the full width: 64 pixels into a slider of 160 gives 0.4. The handle
    // travels less than the full width, so with a 16-pixel handle the centre is near 8 + 0.4 * 144
    // = 65.6, or 0.41, which the tolerance allows.
    const double position = double(handle.center().x() - slider.left()) / slider.width();
    EXPECT_NEAR(position, 0.4, 0.12);
    // Filled up to the handle, plain groove after it.
    EXPECT_TRUE(near(*shot, {handle.left() - 4, bestRow}, kAccent));
    // Probing four pixels away from the white area leaves room for the handle's edge.
    EXPECT_TRUE(near(*shot, {handle.right() + 4, bestRow}, kSliderGroove));
}

TEST_F(InstalledStyleTest, TabBarShowsSeparateTabs) {
    const QRect bar = area("tabBar");
    // Across the tabs' lower part: one run of fill per tab, the current
    // (first) one in the base colour, the others in the tab colour.
    const int y = bar.top() + bar.height() * 3 / 4;
    struct Run {
        int start, length;
        bool current;
    };
    std::vector<Run> runs;
    // The header has no increment: the body moves `x` on by the length of the run it has just
    // measured.
    for (int x = bar.left(); x <= bar.right();) {
        const bool current = near(*shot, {x, y}, kBase);
        const int length = current ? run(*shot, {x, y}, {1, 0}, kBase) : run(*shot, {x, y}, {1, 0}, kTab);
        // Shorter runs are passed over and not counted as tabs.
        if (length >= 20) runs.push_back({x, length, current});
        // A pixel in neither colour gives length 0; without the minimum of 1 the loop would stay
        // on it forever.
        x += std::max(length, 1);
    }
    // Must be fatal, since the next lines index three elements.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[0].current);
    EXPECT_FALSE(runs[1].current);
    EXPECT_FALSE(runs[2].current);
    for (const Run& tab : runs) {
        // Each tab has its side borders and a top edge.
        const int left = tab.start - 1, right = tab.start + tab.length;
        EXPECT_TRUE(near(*shot, {left, y}, kFrame) || near(*shot, {left - 1, y}, kFrame)) << tab.start;
        EXPECT_TRUE(near(*shot, {right, y}, kFrame) || near(*shot, {right + 1, y}, kFrame)) << tab.start;
        const QPoint mid(tab.start + tab.length / 2, bar.top());
        // Probes downwards from the top of the bar. framed() skips up to six background pixels, so
        // a tab may start lower than the bar does.
        EXPECT_TRUE(framed(mid, {0, 1}, tab.current ? kAccent : kFrame, tab.current ? kBase : kTab)) << tab.start;
    }
}

} // namespace

// The variable is checked before GoogleTest starts. Otherwise the child process would run the
// suite itself and start yet another probe.
int main(int argc, char** argv) {
    if (const char* directory = std::getenv("BRIVEL_STYLE_PROBE"))
        return paintGallery(argc, argv, QString::fromLocal8Bit(directory));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
