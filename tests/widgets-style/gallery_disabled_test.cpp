// Every part of the widget gallery, drawn by the "Ostra" style as Qt loads
// it, once enabled and once disabled: the disabled part differs from the
// enabled one and shows none of its enabled colours, neither the style's
// text colour nor its full accent. With the example style the disabled parts
// take the colours of its ":disabled" rules; with the same style stripped of
// those rules they still do not look enabled.

#include "exampleStyleColours.hpp"
#include "qtTestSupport.hpp"

#include "gallery.hpp"
#include "process.hpp"

#include <Ostra/Style.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostratest;

// Colours of the example style that the tests look for besides the shared
// ones: what enabled parts show, and what its disabled rules give them.
const QColor kMuted(0x7f, 0x8c, 0x8d);
const QColor kBlack(0, 0, 0);
const QColor kToolBarLine(0xdc, 0xde, 0xe0);
const QColor kSizeGrip(0xc9, 0xcc, 0xcf);
const QColor kGroupBoxBorder(0xcb, 0xcd, 0xd0);
const QColor kStatusItemLine(0xcf, 0xd2, 0xd4);
const QColor kSplitter(0xd5, 0xd8, 0xda);
const QColor kTitleBarImage(0xd5, 0xd9, 0xde);
const QColor kScrollHandle(0xbf, 0xc3, 0xc6);
const QColor kScrollGroove(0xe3, 0xe5, 0xe7);
const QColor kProgressGroove(0xdc, 0xdf, 0xe1);
const QColor kDisabledTitleBarImage(0xe6, 0xe8, 0xeb);
const QColor kDisabledText(0xa5, 0xa8, 0xab);
const QColor kDisabledShortcut(0xc3, 0xc6, 0xc8);
const QColor kDisabledFrame(0xcf, 0xd2, 0xd4);
const QColor kDisabledLine(0xe0, 0xe2, 0xe4);
const QColor kDisabledGroove(0xd8, 0xdb, 0xdd);
const QColor kDisabledScrollGroove(0xea, 0xec, 0xee);
const QColor kAccentMuted(0x9c, 0xc3, 0xda);
const QColor kAccentSoftMuted(0xdd, 0xe8, 0xee);
// A glyph of a disabled dock button: the disabled colour at the strength of
// a disabled icon over the dock's title, whose colour the engine mutes.
const QColor kDisabledDockGlyph(0xca, 0xcd, 0xcf);
// The window buttons' glyphs are thin antialiased strokes, few of whose
// pixels are wholly covered: their enabled colour is looked for loosely.
constexpr int kGlyphTolerance = 48;

// The example style's text without the rules that say how disabled parts
// look: selectors naming the disabled state are dropped, and rules left
// without a selector with them.
QByteArray withoutDisabledRules(const QByteArray &style)
{
    QString text = QString::fromUtf8(style);
    text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    text.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
    QString result;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype open = text.indexOf(u'{', start);
        if (open < 0) {
            result += text.mid(start);
            break;
        }
        const qsizetype close = text.indexOf(u'}', open);
        // What lies before the selectors: directives ending in ';'.
        const qsizetype prelude = text.lastIndexOf(u';', open) + 1;
        const qsizetype selectorsStart = std::max(prelude, start);
        result += text.mid(start, selectorsStart - start);
        QStringList kept;
        for (const QString &selector : text.mid(selectorsStart, open - selectorsStart).split(u',')) {
            if (!selector.contains(QStringLiteral(":disabled")))
                kept.append(selector.trimmed());
        }
        if (!kept.isEmpty())
            result += kept.join(QStringLiteral(", ")) + u' ' + text.mid(open, close - open + 1);
        start = close < 0 ? text.size() : close + 1;
    }
    return result.toUtf8();
}

// How a run gets its style file: the example style as it is, or stripped of
// its disabled rules (written with its images into a directory of its own).
struct LookCase {
    const char *name;
    bool disabledRules;
};

void PrintTo(const LookCase &c, std::ostream *out)
{
    *out << c.name;
}

// One part of the gallery: where it lies in the screenshot, the colours it
// shows when enabled (which the disabled one shows in none of their places),
// the colours it shows disabled with the example style's disabled rules, the
// darkest shade it shows disabled with those rules (invalid: no bound), and
// how near a pixel is to an enabled colour to count as showing it.
struct Part {
    const char *name;
    std::function<QRect()> area;
    std::vector<QColor> enabledColours;
    std::vector<QColor> ruleColours;
    QColor darkestRuleShade = QColor();
    int enabledTolerance = 2;
};

class DisabledGalleryTest : public ::testing::TestWithParam<LookCase>
{
protected:
    void SetUp() override
    {
        qputenv("QT_PLUGIN_PATH", OSTRA_PLUGIN_DIR);
        application();
        QString stylePath = QStringLiteral(OSTRA_EXAMPLE_STYLE);
        if (!GetParam().disabledRules) {
            QFile example(stylePath);
            ASSERT_TRUE(example.open(QIODevice::ReadOnly));
            const QByteArray stripped = withoutDisabledRules(example.readAll());
            ASSERT_FALSE(stripped.contains(":disabled"));
            const Ostra::Style::Ptr parsed = Ostra::Style::fromData(stripped);
            ASSERT_TRUE(parsed->errors().isEmpty()) << parsed->errors().join(u'\n').toStdString();
            ASSERT_GT(parsed->ruleCount(), 100);
            const QDir images = QFileInfo(stylePath).dir().filePath(QStringLiteral("images"));
            const QDir target(QString::fromStdString(dir.path()));
            ASSERT_TRUE(target.mkpath(QStringLiteral("images")));
            for (const QString &image : images.entryList(QDir::Files))
                ASSERT_TRUE(QFile::copy(images.filePath(image), target.filePath(QStringLiteral("images/") + image)));
            stylePath = target.filePath(QStringLiteral("stripped.ostra"));
            QFile out(stylePath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(stripped);
        }
        // A new style object loads the style file that OSTRA_STYLE names.
        qputenv("OSTRA_STYLE", stylePath.toUtf8());
        QStyle *style = QStyleFactory::create(QStringLiteral("Ostra"));
        ASSERT_NE(style, nullptr);
        QApplication::setStyle(style);

        enabledWindow.reset(gallery::createGallery());
        enabledMenu.reset(gallery::createMenu(nullptr));
        disabledWindow.reset(gallery::createGallery());
        disabledMenu.reset(gallery::createMenu(nullptr));
        gallery::setControlsEnabled(disabledWindow.get(), disabledMenu.get(), false);
        enabledWindow->show();
        disabledWindow->show();
        QCoreApplication::processEvents();
        enabled = gallery::screenshot(enabledWindow.get(), enabledMenu.get(), &menuOrigin);
        disabled = gallery::screenshot(disabledWindow.get(), disabledMenu.get());
        ASSERT_EQ(enabled.size(), disabled.size());
        QDir().mkpath(QStringLiteral(OSTRA_ARTIFACT_DIR));
        disabled.save(QStringLiteral(OSTRA_ARTIFACT_DIR "/ostra-gallery-disabled-%1.png")
                          .arg(QString::fromLatin1(GetParam().name)));
    }

    void TearDown() override
    {
        enabledWindow.reset();
        enabledMenu.reset();
        disabledWindow.reset();
        disabledMenu.reset();
        qputenv("OSTRA_STYLE", OSTRA_EXAMPLE_STYLE);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Ostra")));
    }

    // Where a widget of the enabled gallery lies in the screenshots (the
    // disabled gallery is laid out alike).
    QRect area(const QWidget *widget) const
    {
        return widget ? QRect(widget->mapTo(enabledWindow.get(), QPoint(0, 0)), widget->size()) : QRect();
    }

    template <typename T = QWidget>
    T *find(const char *name) const
    {
        return enabledWindow->findChild<T *>(QString::fromLatin1(name));
    }

    QRect named(std::initializer_list<const char *> names) const
    {
        QRect united;
        for (const char *name : names)
            united |= area(find(name));
        return united;
    }

    // The areas of the parts that are not one widget or a few named ones.

    // The checked buttons of the tool bar.
    QRect toolBarButtonsArea() const
    {
        QRect united;
        for (QToolButton *button : find<QToolBar>("toolBar")->findChildren<QToolButton *>()) {
            if (button->isChecked())
                united |= area(button);
        }
        return united;
    }

    QTreeView *tree() const { return find<QTreeView>("treeView"); }

    // The stretch of the group box above its first control.
    QRect groupBoxTitleArea() const
    {
        const QRect box = named({"groupBox"});
        return QRect(box.topLeft(), QSize(box.width(), find("pushButton")->y()));
    }

    QRect dockTitleArea() const
    {
        const QDockWidget *dock = find<QDockWidget>("dockWidget");
        return QRect(area(dock).topLeft(), QSize(dock->width(), dock->widget()->y()));
    }

    // The separator between the dock and the central widget.
    QRect dockSeparatorArea() const
    {
        const QDockWidget *dock = find<QDockWidget>("dockWidget");
        const QRect central = area(enabledWindow->centralWidget());
        return QRect(QPoint(dock->geometry().right() + 1, dock->y()),
                     QPoint(central.left() - 1, dock->geometry().bottom()));
    }

    QMdiSubWindow *subWindow() const { return find<QMdiArea>("mdiArea")->subWindowList().value(0); }

    QRect titleBarArea() const
    {
        const QMdiSubWindow *sub = subWindow();
        return QRect(area(sub).topLeft(), QSize(sub->width(), sub->widget()->y()));
    }

    // The stretch of the title bar that its buttons take, from the first to
    // the last one named, as the style places them.
    QRect titleBarButtonsArea(QStyle::SubControl first, QStyle::SubControl last) const
    {
        const QMdiSubWindow *sub = subWindow();
        const QRect bar = titleBarArea();
        QStyleOptionTitleBar option;
        option.initFrom(sub);
        option.rect = QRect(QPoint(0, 0), bar.size());
        option.text = sub->windowTitle();
        option.icon = sub->windowIcon();
        option.titleBarFlags = sub->windowFlags();
        option.titleBarState = sub->windowState();
        option.subControls = QStyle::SC_All;
        const QRect buttons = sub->style()->subControlRect(QStyle::CC_TitleBar, &option, first, sub)
                              | sub->style()->subControlRect(QStyle::CC_TitleBar, &option, last, sub);
        return QRect(bar.left() + buttons.left(), bar.top(), buttons.width(), bar.height());
    }

    // The dock's float and close buttons.
    QRect dockButtonsArea() const
    {
        QRect united;
        for (const QAbstractButton *button :
             find<QDockWidget>("dockWidget")->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
            united |= area(button);
        return united;
    }

    QRect toolBoxTabsArea() const
    {
        QRect united;
        for (QAbstractButton *tab : find<QToolBox>("toolBox")->findChildren<QAbstractButton *>())
            united |= area(tab);
        return united;
    }

    QRect closeButtonsArea() const
    {
        const QTabBar *bar = find<QTabBar>("tabBar");
        QRect united;
        for (int i = 0; i < bar->count(); ++i)
            united |= area(bar->tabButton(i, QTabBar::RightSide));
        return united;
    }

    QRect sizeGripArea() const { return area(find<QStatusBar>("statusBar")->findChild<QSizeGrip *>()); }

    // The bottom line of the tab widget's frame.
    QRect tabWidgetFrameArea() const
    {
        const QRect frame = named({"tabWidget"});
        return QRect(frame.left(), frame.bottom() - 1, frame.width(), 2);
    }

    QRect treeBranchesArea() const
    {
        const QRect viewport = area(tree()->viewport());
        return QRect(viewport.topLeft(), QSize(tree()->indentation(), viewport.height()));
    }

    // The parts of the gallery, each drawn by the element classes its name
    // gives. Not in the gallery, or never disabled there: the focus frame,
    // rubber band, tool tip, scroll area corner, plain widget, the arrow
    // indicators and the base line of a tab bar (its tabs cover it).
    std::vector<Part> parts() const
    {
        return {
            {"push buttons: ButtonElement",
             [this] { return named({"pushButton", "defaultButton", "menuButton"}); },
             {kText, kButton, kFrame, kAccent},
             {kDisabledText, kDisabledFrame}},
            {"check boxes: CheckBoxElement",
             [this] { return named({"checkBox", "checkedBox"}); },
             {kText, kBase, kAccent},
             {kDisabledText, kAccentMuted, kDisabledFrame}},
            {"radio button: RadioButtonElement",
             [this] { return named({"radioButton"}); },
             {kText, kAccent},
             {kDisabledText, kAccentMuted}},
            {"tool buttons: ToolButtonElement",
             [this] { return named({"toolButton", "menuToolButton"}) | toolBarButtonsArea(); },
             {kText, kButton, kAccentSoft, kAccent},
             {kDisabledText, kDisabledFrame, kAccentSoftMuted}},
            {"combo box: ComboBoxElement",
             [this] { return named({"comboBox"}); },
             {kText, kButton, kFrame},
             {kDisabledText, kDisabledFrame}},
            {"spin box: SpinBoxElement",
             [this] { return named({"spinBox"}); },
             {kText, kBase, kFrame},
             {kDisabledFrame}},
            {"line edit: LineEditElement", [this] { return named({"lineEdit"}); }, {kBase, kFrame}, {kDisabledFrame}},
            {"tool bar: ToolBarElement", [this] { return named({"toolBar"}); }, {kToolBarLine}, {kDisabledLine}},
            {"tool box tabs: ToolBoxTabElement", [this] { return toolBoxTabsArea(); }, {kText}, {kDisabledText}},
            {"menu bar: MenuBarElement, MenuBarItemElement",
             [this] { return named({"menuBar"}); },
             {kText},
             {kDisabledText}},
            // The menu's "Disabled" item is disabled in either menu: its text
            // blends into the frame's colour.
            {"menu items: MenuItemElement",
             [this] { return QRect(menuOrigin, enabledMenu->size()); },
             {kText, kAccent, kMuted},
             {kDisabledText, kDisabledShortcut, kAccentMuted}},
            {"menu frame: MenuElement",
             [this] { return QRect(menuOrigin, QSize(2, enabledMenu->height())); },
             {kFrame},
             {kDisabledFrame}},
            {"frame: FrameElement", [this] { return named({"frame"}); }, {kFrame}, {kDisabledFrame}},
            {"group box title: GroupBoxElement",
             [this] { return groupBoxTitleArea(); },
             {kText, kGroupBoxBorder},
             {kDisabledText, kDisabledLine}},
            {"status bar: StatusBarElement",
             [this] { return named({"statusBar"}).adjusted(0, 0, -sizeGripArea().width(), 0); },
             {kToolBarLine, kStatusItemLine},
             {kDisabledLine}},
            {"size grip: SizeGripElement", [this] { return sizeGripArea(); }, {kSizeGrip}, {kDisabledLine}},
            {"dock title: DockWidgetElement",
             [this] { return dockTitleArea(); },
             {kText, kFrame},
             {kDisabledText, kDisabledFrame}},
            {"dock float and close buttons: ToolButtonElement, DockWidgetElement",
             [this] { return dockButtonsArea(); },
             {kBlack},
             {kDisabledDockGlyph},
             kDisabledText,
             kGlyphTolerance},
            {"dock separator: SplitterElement", [this] { return dockSeparatorArea(); }, {kSplitter}, {kDisabledLine}},
            {"MDI title bar: TitleBarElement",
             [this] { return titleBarArea(); },
             {kBlack, kTitleBarImage},
             {kDisabledTitleBarImage}},
            {"MDI menu button: TitleBarElement",
             [this] { return titleBarButtonsArea(QStyle::SC_TitleBarSysMenu, QStyle::SC_TitleBarSysMenu); },
             {kBlack},
             {},
             kDisabledText,
             kGlyphTolerance},
            {"MDI minimize, maximize and close buttons: TitleBarElement",
             [this] { return titleBarButtonsArea(QStyle::SC_TitleBarMinButton, QStyle::SC_TitleBarCloseButton); },
             {kBlack},
             {},
             kDisabledText,
             kGlyphTolerance},
            {"tree rows: ItemViewElement",
             [this] { return area(tree()->viewport()); },
             {kText, kAccent},
             {kDisabledText, kAccentMuted}},
            {"tree branches: TreeViewElement", [this] { return treeBranchesArea(); }, {kMuted}, {}},
            {"header sections: HeaderElement",
             [this] { return area(tree()->header()); },
             {kText, kFrame},
             {kDisabledText, kDisabledFrame}},
            {"slider: SliderElement",
             [this] { return named({"slider"}); },
             {kAccent, kSliderGroove, kFrame},
             {kAccentMuted, kDisabledGroove, kDisabledLine}},
            {"scroll bar: ScrollBarElement",
             [this] { return named({"scrollBar"}); },
             {kScrollHandle, kScrollGroove},
             {kDisabledGroove, kDisabledScrollGroove}},
            {"progress bar: ProgressBarElement",
             [this] { return named({"progressBar"}); },
             {kAccent, kText, kProgressGroove},
             {kAccentMuted, kDisabledText}},
            {"tabs: TabElement",
             [this] { return named({"tabBar"}); },
             {kText, kAccent, kFrame},
             {kDisabledText, kAccentMuted, kDisabledFrame}},
            {"tab close buttons: TabCloseButtonElement", [this] { return closeButtonsArea(); }, {kMuted}, {}},
            {"tab widget frame: TabWidgetElement", [this] { return tabWidgetFrameArea(); }, {kFrame}, {kDisabledFrame}},
        };
    }

    // Colours that must not show are looked for with a small tolerance;
    // the solid fills and lines of the rules show their colours exactly.
    static int count(const QImage &image, const QRect &rect, const QColor &color, int tolerance = 2)
    {
        return countPixels(image, rect, color, tolerance);
    }

    // The pixels that show `color` in the enabled part and still show it in
    // the disabled one. (Elsewhere the disabled part may well show it: the
    // edges of a disabled text blend into colours such as the frame's.)
    std::vector<QPoint> kept(const QRect &rect, const QColor &color, int tolerance) const
    {
        std::vector<QPoint> result;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (near(enabled.pixelColor(x, y), color, tolerance)
                    && near(disabled.pixelColor(x, y), color, tolerance))
                    result.emplace_back(x, y);
            }
        }
        return result;
    }

    // The pixels of the disabled part darker than `shade` (by their grey
    // value, with a small tolerance).
    std::vector<QPoint> darkerThan(const QRect &rect, const QColor &shade) const
    {
        std::vector<QPoint> result;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if (qGray(disabled.pixel(x, y)) < qGray(shade.rgb()) - 2)
                    result.emplace_back(x, y);
            }
        }
        return result;
    }

    halvoren::test::TempDir dir{"ostra-disabled"};
    std::unique_ptr<QMainWindow> enabledWindow;
    std::unique_ptr<QMenu> enabledMenu;
    std::unique_ptr<QMainWindow> disabledWindow;
    std::unique_ptr<QMenu> disabledMenu;
    QImage enabled;
    QImage disabled;
    QPoint menuOrigin;
};

TEST_P(DisabledGalleryTest, EveryPartLooksDisabled)
{
    for (const Part &part : parts()) {
        const QRect rect = part.area();
        SCOPED_TRACE(QStringLiteral("%1 at %2,%3 %4x%5")
                         .arg(QString::fromLatin1(part.name))
                         .arg(rect.x())
                         .arg(rect.y())
                         .arg(rect.width())
                         .arg(rect.height())
                         .toStdString());
        ASSERT_FALSE(rect.isEmpty());
        ASSERT_TRUE(enabled.rect().contains(rect));
        EXPECT_NE(enabled.copy(rect), disabled.copy(rect));
        for (const QColor &color : {kText, kAccent})
            EXPECT_EQ(count(disabled, rect, color), 0) << color.name().toStdString();
        for (const QColor &color : part.enabledColours) {
            EXPECT_GE(count(enabled, rect, color, part.enabledTolerance), 3)
                << "enabled " << color.name().toStdString();
            const std::vector<QPoint> stayed = kept(rect, color, part.enabledTolerance);
            EXPECT_TRUE(stayed.empty()) << color.name().toStdString() << " kept in " << stayed.size()
                                        << " places, the first at " << stayed.front().x() << ',' << stayed.front().y();
        }
        if (!GetParam().disabledRules)
            continue;
        for (const QColor &color : part.ruleColours)
            EXPECT_GE(count(disabled, rect, color, 0), 3) << "rule's " << color.name().toStdString();
        if (part.darkestRuleShade.isValid()) {
            const std::vector<QPoint> darker = darkerThan(rect, part.darkestRuleShade);
            EXPECT_TRUE(darker.empty()) << darker.size() << " pixels darker than "
                                        << part.darkestRuleShade.name().toStdString() << ", the first at "
                                        << darker.front().x() << ',' << darker.front().y() << " in "
                                        << disabled.pixelColor(darker.front()).name().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, DisabledGalleryTest,
                         ::testing::Values(LookCase{"WithDisabledRules", true},
                                           LookCase{"WithoutDisabledRules", false}),
                         [](const ::testing::TestParamInfo<LookCase> &info) { return std::string(info.param.name); });

} // namespace
