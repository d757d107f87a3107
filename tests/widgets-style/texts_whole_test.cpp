// Texts drawn whole, beside Qt's Fusion style: the "Ostra" style, loaded as
// Qt loads it with the example style, draws every text of a widget in the
// room the widget made for it, in the font the widget measured it with,
// where Fusion draws it whole too: texts with mnemonic markers inside and
// outside their words, plain texts with ampersands, entries longer than
// their widget, a large application font and the fonts of a model.

#include "qtTestSupport.hpp"
#include "textRecorder.hpp"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace ostratest;

std::string show(const QString &text)
{
    return text.toStdString();
}

std::string show(const QRectF &rect)
{
    return QStringLiteral("(%1, %2 %3x%4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
}

// The application's font for the lifetime of the object.
class ApplicationFont
{
public:
    explicit ApplicationFont(const QFont &font) : m_old(QApplication::font()) { QApplication::setFont(font); }
    ~ApplicationFont() { QApplication::setFont(m_old); }
    ApplicationFont(const ApplicationFont &) = delete;
    ApplicationFont &operator=(const ApplicationFont &) = delete;

private:
    QFont m_old;
};

class TextsBesideFusion : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        qputenv("QT_PLUGIN_PATH", OSTRA_PLUGIN_DIR);
        qputenv("OSTRA_STYLE", OSTRA_EXAMPLE_STYLE);
        application();
        ostra = QStyleFactory::create(QStringLiteral("Ostra"));
        fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    }

    static void TearDownTestSuite()
    {
        delete ostra;
        delete fusion;
        ostra = fusion = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(ostra, nullptr);
        ASSERT_NE(fusion, nullptr);
    }

    // The two styles, the one under test first.
    static QList<QStyle *> styles() { return {ostra, fusion}; }

    // Gives the widget and everything in it the style, then shows it laid out.
    static void showIn(QWidget *widget, QStyle *style)
    {
        widget->setStyle(style);
        for (QWidget *child : widget->findChildren<QWidget *>())
            child->setStyle(style);
        widget->show();
        QCoreApplication::processEvents();
    }

    // A window of that title and size in `area`, shown with the style.
    static QMdiSubWindow *showWindow(QMdiArea &area, const QString &title, const QSize &size, QStyle *style)
    {
        area.resize(400, 200);
        QMdiSubWindow *window = area.addSubWindow(new QTextEdit);
        window->setWindowTitle(title);
        window->resize(size);
        showIn(&area, style);
        return window;
    }

    // Whether `inner` lies inside `outer`, give or take a pixel of rounding.
    static bool inside(const QRectF &inner, const QRectF &outer)
    {
        return outer.adjusted(-1, -1, 1, 1).contains(inner);
    }

    static inline QStyle *ostra = nullptr;
    static inline QStyle *fusion = nullptr;
};

// A tab is drawn with its mnemonic marker taken out, whether the marker
// sits at the start of the word, inside it or after a space: QTabBar sized
// the tab for the whole text, so nothing is elided.
TEST_F(TextsBesideFusion, MarkedTabsReadWhole)
{
    const char *const texts[] = {"T&able", "&Tree", "&List", "&Icon Mode List", "Save &As", "A&V", "Salt && Pepper"};
    for (QStyle *style : styles()) {
        QTabBar bar;
        for (const char *text : texts)
            bar.addTab(QString::fromUtf8(text));
        showIn(&bar, style);
        const QList<DrawnText> drawn = drawnTexts(&bar);
        for (int i = 0; i < bar.count(); ++i) {
            EXPECT_EQ(show(joinedText(drawn, bar.tabRect(i))), show(withoutMarkers(bar.tabText(i))))
                << show(style->name()) << " tab " << i;
        }
    }
}

// Texts that Qt's widgets show as they are: a combo box's entry, a header
// section and an MDI window's title keep every ampersand and lie inside the
// label rectangle their style answers for them, and a progress bar's text
// keeps them too.
TEST_F(TextsBesideFusion, PlainTextsKeepTheirAmpersands)
{
    const char *const texts[] = {"Salt & Pepper", "Q&A", "R&&D", "Tom & Jerry"};
    for (QStyle *style : styles()) {
        for (const char *utf8 : texts) {
            const QString text = QString::fromUtf8(utf8);
            const std::string where = show(style->name()) + " " + utf8;

            QComboBox combo;
            combo.addItem(text);
            showIn(&combo, style);
            combo.resize(combo.sizeHint());
            QCoreApplication::processEvents();
            QStyleOptionComboBox comboOption;
            comboOption.initFrom(&combo);
            comboOption.currentText = text;
            comboOption.editable = false;
            const QRectF field =
                style->subControlRect(QStyle::CC_ComboBox, &comboOption, QStyle::SC_ComboBoxEditField, &combo);
            const QList<DrawnText> comboTexts = drawnTexts(&combo);
            EXPECT_EQ(show(joinedText(comboTexts, combo.rect())), show(text)) << where << " combo box";
            for (const DrawnText &drawn : comboTexts)
                EXPECT_TRUE(inside(drawn.box, field)) << where << " combo box " << show(drawn.box) << show(field);

            QTableWidget table(1, 1);
            table.setHorizontalHeaderLabels({text});
            table.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
            table.resize(300, 120);
            showIn(&table, style);
            QHeaderView *header = table.horizontalHeader();
            QStyleOptionHeader headerOption;
            headerOption.initFrom(header);
            headerOption.rect = QRect(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
            headerOption.section = 0;
            headerOption.text = text;
            headerOption.orientation = Qt::Horizontal;
            const QRectF label = style->subElementRect(QStyle::SE_HeaderLabel, &headerOption, header);
            const QList<DrawnText> headerTexts = drawnTexts(header->viewport());
            EXPECT_EQ(show(joinedText(headerTexts, headerOption.rect)), show(text)) << where << " header";
            for (const DrawnText &drawn : headerTexts)
                EXPECT_TRUE(inside(drawn.box, label)) << where << " header " << show(drawn.box) << show(label);

            QMdiArea area;
            QMdiSubWindow *window = showWindow(area, text, QSize(300, 150), style);
            EXPECT_EQ(show(joinedText(drawnTexts(window), QRectF(0, 0, window->width(), 30))), show(text))
                << where << " window title";

            QProgressBar progress;
            progress.setRange(0, 100);
            progress.setValue(50);
            progress.setFormat(text + QStringLiteral(" %p%"));
            progress.resize(300, progress.sizeHint().height());
            showIn(&progress, style);
            EXPECT_EQ(show(joinedText(drawnTexts(&progress), progress.rect())), show(text + QStringLiteral(" 50%")))
                << where << " progress bar";
        }
    }
}

// An entry longer than its combo box is shown up to the drop-down arrow and
// no further, and a window title longer than its title bar between the
// window menu and the buttons: neither runs under the parts beside it.
TEST_F(TextsBesideFusion, LongTextsStayInTheirRoom)
{
    const QString entry = QStringLiteral("A much longer entry than the first ones");
    const QString title = QStringLiteral("A title of sixty characters that its window cannot show whole");
    for (QStyle *style : styles()) {
        const std::string name = show(style->name());
        for (const bool fixed : {false, true}) {
            QComboBox combo;
            combo.addItems({QStringLiteral("One"), QStringLiteral("Two")});
            if (fixed)
                combo.setFixedWidth(90);
            showIn(&combo, style);
            combo.addItem(entry);
            combo.setCurrentIndex(2);
            QCoreApplication::processEvents();
            QStyleOptionComboBox option;
            option.initFrom(&combo);
            option.currentText = entry;
            const QRectF arrow = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &combo);
            const QList<DrawnText> drawn = drawnTexts(&combo);
            ASSERT_FALSE(drawn.isEmpty()) << name;
            for (const DrawnText &text : drawn) {
                EXPECT_LE(text.visible.right(), arrow.left() + 1)
                    << name << (fixed ? " fixed" : "") << " combo box " << show(text.visible) << show(arrow);
                EXPECT_GE(text.visible.width(), 20) << name << " combo box " << show(text.text);
            }
        }

        QMdiArea area;
        QMdiSubWindow *window = showWindow(area, title, QSize(250, 120), style);
        QStyleOptionTitleBar option;
        option.initFrom(window);
        option.text = title;
        option.icon = window->windowIcon();
        option.titleBarFlags = window->windowFlags();
        option.titleBarState = window->windowState();
        option.subControls = QStyle::SC_All;
        option.rect = QRect(0, 0, window->width(), style->pixelMetric(QStyle::PM_TitleBarHeight, &option, window));
        double left = 0;
        double right = window->width();
        for (const QStyle::SubControl button :
             {QStyle::SC_TitleBarSysMenu, QStyle::SC_TitleBarMinButton, QStyle::SC_TitleBarMaxButton,
              QStyle::SC_TitleBarCloseButton, QStyle::SC_TitleBarContextHelpButton}) {
            const QRectF rect = style->subControlRect(QStyle::CC_TitleBar, &option, button, window);
            if (rect.isEmpty())
                continue;
            if (button == QStyle::SC_TitleBarSysMenu)
                left = std::max(left, rect.right());
            else
                right = std::min(right, rect.left());
        }
        const QList<DrawnText> drawn = drawnTexts(window);
        int titles = 0;
        for (const DrawnText &text : drawn) {
            if (text.box.bottom() > option.rect.bottom() || text.text.isEmpty())
                continue;
            ++titles;
            EXPECT_TRUE(text.text.endsWith(QChar(0x2026))) << name << " title " << show(text.text);
            EXPECT_GE(text.visible.left(), left - 1) << name << " title " << show(text.visible);
            EXPECT_LE(text.visible.right(), right + 1) << name << " title " << show(text.visible);
        }
        EXPECT_GE(titles, 1) << name;
    }
}

// With a large application font a menu item is at least as high as its
// text line, and a tab's label keeps a margin above and below inside it.
TEST_F(TextsBesideFusion, LargeFontKeepsTextLinesWhole)
{
    QFont large = QApplication::font();
    large.setPixelSize(30);
    const ApplicationFont font(large);
    const QFontMetrics metrics(large);
    for (QStyle *style : styles()) {
        const std::string name = show(style->name());
        QMenu menu;
        menu.addAction(QStringLiteral("&Open gjpq"));
        menu.addAction(QStringLiteral("Save As"));
        showIn(&menu, style);
        for (QAction *action : menu.actions())
            EXPECT_GE(menu.actionGeometry(action).height(), metrics.height()) << name << " menu item";

        QTabBar bar;
        bar.addTab(QStringLiteral("First"));
        bar.addTab(QStringLiteral("Second"));
        showIn(&bar, style);
        const QList<DrawnText> drawn = drawnTexts(&bar);
        ASSERT_EQ(drawn.size(), 2) << name;
        for (const DrawnText &text : drawn) {
            const QRect tab = bar.tabRect(bar.tabAt(text.box.center().toPoint()));
            EXPECT_GE(text.box.top(), tab.top() + 2) << name << " tab " << show(text.box);
            EXPECT_LE(text.box.bottom(), tab.bottom() - 2) << name << " tab " << show(text.box);
        }
    }
}

// With a large application font a spin box grows with its text as the line
// edit beside it does, and its text shows whole, descenders too.
TEST_F(TextsBesideFusion, LargeFontMakesSpinBoxesGrow)
{
    QFont large = QApplication::font();
    large.setPixelSize(30);
    const ApplicationFont font(large);
    for (QStyle *style : styles()) {
        const std::string name = show(style->name());
        QWidget panel;
        auto *layout = new QVBoxLayout(&panel);
        auto *spin = new QSpinBox;
        spin->setSuffix(QStringLiteral(" px"));
        spin->setValue(42);
        auto *edit = new QLineEdit(QStringLiteral("42 px"));
        layout->addWidget(spin);
        layout->addWidget(edit);
        showIn(&panel, style);
        EXPECT_GE(spin->height(), edit->height()) << name;
        const QList<DrawnText> drawn = drawnTexts(spin);
        ASSERT_FALSE(drawn.isEmpty()) << name;
        for (const DrawnText &text : drawn) {
            EXPECT_EQ(show(text.text), "42 px") << name;
            EXPECT_GE(text.visible.height(), text.box.height() - 0.5)
                << name << " " << show(text.visible) << " of " << show(text.box);
        }
    }
}

// An item view draws each item in the item's own font, as the model gives
// it (a bold unread row, a smaller secondary one) and as the view measured
// it; every text shows whole.
TEST_F(TextsBesideFusion, ItemsAreDrawnInTheirModelsFonts)
{
    for (QStyle *style : styles()) {
        const std::string name = show(style->name());
        QListView view;
        QStandardItemModel model;
        QFont bold = view.font();
        bold.setBold(true);
        QFont small = view.font();
        small.setPixelSize(QFontInfo(view.font()).pixelSize() * 3 / 4);
        auto *unread = new QStandardItem(QStringLiteral("Unread message"));
        unread->setFont(bold);
        auto *secondary = new QStandardItem(QStringLiteral("A secondary line in a smaller font"));
        secondary->setFont(small);
        model.appendRow(unread);
        model.appendRow(secondary);
        model.appendRow(new QStandardItem(QStringLiteral("Plain")));
        view.setModel(&model);
        view.resize(300, 120);
        showIn(&view, style);
        const QList<DrawnText> drawn = drawnTexts(view.viewport());
        ASSERT_EQ(drawn.size(), 3) << name;
        for (const DrawnText &text : drawn) {
            const QList<QStandardItem *> items = model.findItems(text.text);
            ASSERT_EQ(items.size(), 1) << name << " " << show(text.text);
            const QFontInfo want(items.first()->font().resolve(view.font()));
            const QFontInfo got(text.font);
            EXPECT_EQ(got.bold(), want.bold()) << name << " " << show(text.text);
            EXPECT_EQ(got.pixelSize(), want.pixelSize()) << name << " " << show(text.text);
            EXPECT_GE(text.visible.height(), text.box.height() - 0.5) << name << " " << show(text.text);
        }
    }
}

// A group box at its least width shows its whole title, also where the
// rules draw the title in a wider font than the widget measured it in.
TEST_F(TextsBesideFusion, GroupBoxTitlesFitTheLeastWidth)
{
    for (QStyle *style : styles()) {
        const std::string name = show(style->name());
        QGroupBox box(QStringLiteral("Preferences of the &whole long title"));
        auto *layout = new QVBoxLayout(&box);
        layout->addWidget(new QLineEdit);
        showIn(&box, style);
        box.resize(box.minimumSizeHint());
        QCoreApplication::processEvents();
        const QList<DrawnText> drawn = drawnTexts(&box);
        EXPECT_EQ(show(joinedText(drawn, box.rect())), show(withoutMarkers(box.title()))) << name;
        for (const DrawnText &text : drawn) {
            EXPECT_TRUE(inside(text.box, box.rect())) << name << " " << show(text.box);
            EXPECT_GE(text.visible.width(), text.box.width() - 0.5) << name << " " << show(text.visible);
        }
    }
}

} // namespace
