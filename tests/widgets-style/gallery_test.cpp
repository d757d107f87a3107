// The widget gallery with the "Ostra" style, loaded as Qt loads it: a
// screenshot (kept as a test artifact) in which every kind of widget shows
// the colours of the example style.

#include "exampleStyleColours.hpp"
#include "qtTestSupport.hpp"
#include "textRecorder.hpp"

#include "gallery.hpp"
#include "process.hpp"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

using namespace ostratest;

class GalleryTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        qputenv("QT_PLUGIN_PATH", OSTRA_PLUGIN_DIR);
        qputenv("OSTRA_STYLE", OSTRA_EXAMPLE_STYLE);
        ostratest::application();
        QStyle *style = QStyleFactory::create(QStringLiteral("Ostra"));
        ASSERT_NE(style, nullptr);
        QApplication::setStyle(style);
        window = gallery::createGallery();
        menu = gallery::createMenu(nullptr);
        window->show();
        QCoreApplication::processEvents();
        shot = new QImage(gallery::screenshot(window, menu, &menuOrigin));
        QDir().mkpath(QStringLiteral(OSTRA_ARTIFACT_DIR));
        shot->save(QStringLiteral(OSTRA_ARTIFACT_DIR "/ostra-gallery.png"));
    }

    static void TearDownTestSuite()
    {
        delete menu;
        delete window;
        delete shot;
    }

    // The widget's rectangle in the screenshot.
    static QRect area(const char *name)
    {
        const QWidget *widget = window->findChild<QWidget *>(QString::fromLatin1(name));
        if (!widget)
            return QRect();
        return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    }

    static int count(const QRect &rect, const QColor &color, int tolerance = 2)
    {
        return ostratest::countPixels(*shot, rect, color, tolerance);
    }

    static inline QMainWindow *window = nullptr;
    static inline QMenu *menu = nullptr;
    static inline QImage *shot = nullptr;
    static inline QPoint menuOrigin;
};

TEST_F(GalleryTest, ShowsEveryWidgetKind)
{
    for (const char *const *name = gallery::kGalleryWidgets; *name; ++name) {
        const QRect rect = area(*name);
        EXPECT_FALSE(rect.isEmpty()) << *name;
        EXPECT_TRUE(shot->rect().contains(rect)) << *name;
    }
}

// Every tab reads whole, its mnemonic marker taken out wherever it sits.
TEST_F(GalleryTest, TabsReadWhole)
{
    const QList<QTabBar *> bars = window->findChildren<QTabBar *>();
    ASSERT_GE(bars.size(), 2);
    for (QTabBar *bar : bars) {
        const QList<ostratest::DrawnText> drawn = ostratest::drawnTexts(bar);
        for (int i = 0; i < bar->count(); ++i) {
            EXPECT_EQ(ostratest::joinedText(drawn, bar->tabRect(i)).toStdString(),
                      ostratest::withoutMarkers(bar->tabText(i)).toStdString())
                << bar->objectName().toStdString() << " tab " << i;
        }
    }
}

struct ColourCheck {
    const char *widget;
    QColor color;
    int minimum;
    int tolerance;
};

TEST_F(GalleryTest, EveryElementShowsTheStylesColours)
{
    const ColourCheck checks[] = {
        {"pushButton", kButton, 500, 2}, // panel
        {"pushButton", kFrame, 80, 2}, // border
        {"defaultButton", kAccent, 80, 2}, // the default button's border
        {"menuButton", kText, 20, 30}, // label and menu arrow
        {"checkBox", kBase, 60, 2}, // empty indicator
        {"checkedBox", kAccent, 60, 2}, // checked indicator
        {"checkedBox", kWhite, 10, 2}, // its check mark (masked image)
        {"radioButton", kAccent, 40, 2}, // checked indicator
        {"toolButton", kButton, 200, 2}, // raised tool button
        {"menuToolButton", kFrame, 40, 2}, // border and the menu part's line
        {"lineEdit", kBase, 800, 2},
        {"comboBox", kButton, 800, 2},
        {"spinBox", kBase, 600, 2},
        {"toolBar", kWindow, 500, 2},
        {"toolBar", kAccentSoft, 100, 2}, // the checked tool bar action
        {"menuBar", kWindow, 500, 2},
        {"frame", kBase, 500, 2}, // a box frame is painted as a panel
        {"groupBox", QColor(0xcb, 0xcd, 0xd0), 200, 2}, // its border
        {"mdiArea", QColor(0xd5, 0xd9, 0xde), 100, 12}, // the title bar's image
        {"treeView", kAccent, 500, 2}, // the current item
        {"treeView", QColor(0xf2, 0xf3, 0xf4), 500, 2}, // header sections
        {"slider", kAccent, 60, 2}, // the filled part
        {"slider", kWhite, 100, 2}, // the handle
        {"scrollBar", QColor(0xbf, 0xc3, 0xc6), 100, 2}, // the handle
        {"scrollBar", QColor(0xe3, 0xe5, 0xe7), 500, 2}, // the groove
        {"progressBar", kAccent, 300, 2},
        {"progressBar", QColor(0xdc, 0xdf, 0xe1), 100, 2},
        {"tabBar", kBase, 500, 2}, // the selected tab
        {"tabBar", QColor(0xe4, 0xe6, 0xe8), 500, 2}, // the others
        {"tabWidget", kAccent, 40, 2}, // the selected tab's top line
        {"statusBar", QColor(0xdc, 0xde, 0xe0), 200, 2}, // its top border
        {"dockWidget", QColor(0xe4, 0xe6, 0xe8), 300, 2}, // title
        {"toolBox", QColor(0xe4, 0xe6, 0xe8), 500, 2}, // tabs
    };
    for (const ColourCheck &check : checks) {
        const QRect rect = area(check.widget);
        EXPECT_GE(count(rect, check.color, check.tolerance), check.minimum)
            << check.widget << " " << check.color.name().toStdString();
    }
}

TEST_F(GalleryTest, MenuIsDrawnAsAPopup)
{
    const QRect rect(menuOrigin, menu->size());
    EXPECT_GE(count(rect, kBase), 3000);
    EXPECT_GE(count(rect, kFrame), 100); // border
    EXPECT_GE(count(rect, kAccent), 60); // the checked item's indicator
    // The window's background does not show inside the menu.
    EXPECT_EQ(count(rect.adjusted(4, 4, -4, -4), kWindow, 0), 0);
}

TEST_F(GalleryTest, ShowsEveryControlDisabledToo)
{
    const QColor disabledText(0xa5, 0xa8, 0xab); // the example style's $disabled
    std::unique_ptr<QMainWindow> disabledWindow(gallery::createGallery());
    std::unique_ptr<QMenu> disabledMenu(gallery::createMenu(nullptr));
    gallery::setControlsEnabled(disabledWindow.get(), disabledMenu.get(), false);
    disabledWindow->show();
    QCoreApplication::processEvents();
    QPoint origin;
    const QImage disabledShot = gallery::screenshot(disabledWindow.get(), disabledMenu.get(), &origin);
    ASSERT_EQ(disabledShot.size(), shot->size());

    // The buttons' labels and the menu's items: the text colour where the
    // shown gallery has it, the style's disabled text colour in its place.
    const std::pair<const char *, QRect> texts[] = {
        {"defaultButton", area("defaultButton")},
        {"menuButton", area("menuButton")},
        {"menu", QRect(origin, disabledMenu->size())},
    };
    for (const auto &[name, rect] : texts) {
        EXPECT_GE(count(rect, kText), 3) << name;
        EXPECT_EQ(ostratest::countPixels(disabledShot, rect, kText, 2), 0) << name;
        EXPECT_GE(ostratest::countPixels(disabledShot, rect, disabledText, 2), 10) << name;
    }
    // Check box and radio button indicators lose their colours.
    const ColourCheck indicators[] = {
        {"checkBox", kBase, 60, 2},
        {"checkedBox", kAccent, 60, 2},
        {"radioButton", kAccent, 40, 2},
    };
    for (const ColourCheck &check : indicators) {
        EXPECT_EQ(ostratest::countPixels(disabledShot, area(check.widget), check.color, check.tolerance), 0)
            << check.widget;
        EXPECT_GE(count(area(check.widget), check.color, check.tolerance), check.minimum) << check.widget;
    }
}

TEST_F(GalleryTest, ProgramWritesTheSameScreenshot)
{
    halvoren::test::TempDir dir("ostra-gallery");
    const std::string file = dir.file("shot.png");
    halvoren::test::ProcessOptions options;
    options.env["QT_QPA_PLATFORM"] = "offscreen";
    options.env["QT_PLUGIN_PATH"] = OSTRA_PLUGIN_DIR;
    options.env["OSTRA_STYLE"] = OSTRA_EXAMPLE_STYLE;
    options.timeoutMs = 60000;
    const halvoren::test::ProcessResult result =
        halvoren::test::runProcess({OSTRA_GALLERY_BIN, "--screenshot", file}, options);
    ASSERT_EQ(result.status, 0) << result.err;
    const QImage image(QString::fromStdString(file));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), shot->size());

    const std::string disabledFile = dir.file("disabled.png");
    const halvoren::test::ProcessResult disabled =
        halvoren::test::runProcess({OSTRA_GALLERY_BIN, "--disabled", "--screenshot", disabledFile}, options);
    ASSERT_EQ(disabled.status, 0) << disabled.err;
    const QImage disabledImage(QString::fromStdString(disabledFile));
    EXPECT_EQ(disabledImage.size(), shot->size());
    EXPECT_NE(disabledImage, image);

    const halvoren::test::ProcessResult missing =
        halvoren::test::runProcess({OSTRA_GALLERY_BIN, "--style-name", "NoSuchStyle", "--screenshot", file}, options);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no widget style named NoSuchStyle"), std::string::npos) << missing.err;
}

} // namespace
