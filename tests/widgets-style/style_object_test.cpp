// The style object: mnemonics, polishing, the application palette, the
// style's fixed answers, member lists and icons from properties.

#include "probeElement.hpp"
#include "qtTestSupport.hpp"

#include "elementCache.hpp"
#include "ostraStyle.hpp"

#include <Ostra/StyleRegistry.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleOption>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Counts the paint events it receives. Qt merges the updates pending for a widget, so the count
// rises when events are processed and not once per request; two requests made between two
// processEvents calls add one.
class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

class StyleObjectTest : public ::testing::Test
{
protected:
    // The application has to exist before a style or any widget is created. The element cache is
    // shared between styles, so it is emptied here to keep elements built by an earlier test from
    // being served in this one.
    void SetUp() override
    {
        ostratest::application();
        style = std::make_unique<OstraStyle>();
        elementCache().clear();
    }

    // The style is never told about the target, a bare QObject that ignores keys, so a reaction
    // shows that the style watches events across the whole application. Delivery is synchronous:
    // the flag can be checked right after the call, while a repaint still waits for processEvents.
    void sendKey(QEvent::Type type, int key)
    {
        QKeyEvent event(type, key, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
    }

    std::unique_ptr<OstraStyle> style;
    QObject target;
};

TEST_F(StyleObjectTest, AltKeyShowsMnemonicsAndRepaintsOnce)
{
    PaintCounter window;
    window.resize(50, 50);
    window.show();
    QCoreApplication::processEvents();
    // Showing the window paints it too, so the count starts from zero only after those events have
    // been processed.
    window.paints = 0;

    EXPECT_EQ(style->styleHint(QStyle::SH_UnderlineShortcut), 0);
    sendKey(QEvent::KeyPress, Qt::Key_Alt);
    EXPECT_TRUE(style->mnemonicsVisible);
    EXPECT_EQ(style->styleHint(QStyle::SH_UnderlineShortcut), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.paints, 1);

    sendKey(QEvent::KeyPress, Qt::Key_Alt); // auto-repeat
    // Other keys pressed and released while Alt is held neither hide the mnemonics nor cause a
    // repaint.
    sendKey(QEvent::KeyPress, Qt::Key_F);
    sendKey(QEvent::KeyRelease, Qt::Key_F);
    QCoreApplication::processEvents();
    EXPECT_TRUE(style->mnemonicsVisible);
    EXPECT_EQ(window.paints, 1);

    sendKey(QEvent::KeyRelease, Qt::Key_Alt);
    EXPECT_FALSE(style->mnemonicsVisible);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.paints, 2);

    sendKey(QEvent::KeyPress, Qt::Key_Alt);
    QApplicationStateChangeEvent change(Qt::ApplicationInactive);
    QApplication::sendEvent(&target, &change);
    EXPECT_FALSE(style->mnemonicsVisible);
    QCoreApplication::processEvents();
    // Alt was pressed and the state changed with no event processing in between, so their repaints
    // may arrive as one. The test therefore takes the count as it stands and does not expect a
    // fixed number.
    const int afterChange = window.paints;
    // The mnemonics are already hidden, so the same change sent again must not repaint the window.
    QApplication::sendEvent(&target, &change);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.paints, afterChange);
}

TEST_F(StyleObjectTest, DrawItemTextFollowsTheMnemonicState)
{
    auto draw = [&](int flags) {
        QImage image = ostratest::transparentImage(60, 20);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        style->drawItemText(&painter, image.rect(), flags, QPalette(), true, QStringLiteral("&File"));
        return image;
    };
    const QImage hidden = draw(Qt::TextHideMnemonic);
    const QImage shownAsked = draw(Qt::TextShowMnemonic);
    // The flag passed in does not decide: while mnemonics are hidden, asking to show them gives
    // the same pixels as asking to hide them. Below, with the state switched on directly, the hide
    // flag is overruled in the same way.
    EXPECT_EQ(shownAsked, hidden);
    style->mnemonicsVisible = true;
    const QImage shown = draw(Qt::TextShowMnemonic);
    EXPECT_EQ(draw(Qt::TextHideMnemonic), shown);
    // Without this check the equalities above would also pass if nothing were drawn or the
    // underline never appeared.
    EXPECT_NE(shown, hidden);
    style->mnemonicsVisible = false;
}

TEST_F(StyleObjectTest, PolishMarksWidgets)
{
    QMenu menu;
    QScrollBar scrollBar;
    // Set to the opposite of what is expected, as is the spin box's background fill below, so that
    // the later checks prove polishing cleared them.
    scrollBar.setAttribute(Qt::WA_OpaquePaintEvent, true);
    QSpinBox spinBox;
    spinBox.setAutoFillBackground(true);
    QLineEdit edit;
    for (QWidget *widget : std::initializer_list<QWidget *>{&menu, &scrollBar, &spinBox, &edit})
        style->polish(widget);
    EXPECT_TRUE(menu.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(scrollBar.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(spinBox.autoFillBackground());
    EXPECT_TRUE(edit.testAttribute(Qt::WA_Hover));
    EXPECT_FALSE(edit.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(edit.property("_ostra_member_list").toStringList(), QStringList{"TextField"});
    EXPECT_EQ(menu.property("_ostra_member_list").toStringList(), QStringList{"Menu"});
    // The cast picks the widget overload, since a bare nullptr would fit the application overload
    // as well. The call only has to return without crashing.
    style->polish(static_cast<QWidget *>(nullptr));
}

TEST_F(StyleObjectTest, ToolTipsAreTranslucent)
{
    QToolTip::showText(QPoint(10, 10), QStringLiteral("tip"));
    QWidget *tip = nullptr;
    // The tip's class is private to Qt, so the widget can only be found by its class name among
    // the top-level widgets.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel"))
            tip = widget;
    }
    ASSERT_NE(tip, nullptr);
    style->polish(tip);
    EXPECT_TRUE(tip->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(tip->property("_ostra_member_list").toStringList(), QStringList{"Label"});
    QToolTip::hideText();
}

TEST_F(StyleObjectTest, ComboBoxPopupIsTranslucent)
{
    QComboBox combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo.setStyle(style.get());
    QWidget *container = combo.view()->parentWidget();
    ASSERT_NE(container, nullptr);
    ASSERT_TRUE(container->inherits("QComboBoxPrivateContainer"));
    style->polish(container);
    EXPECT_TRUE(container->testAttribute(Qt::WA_TranslucentBackground));
    // Polishing the container does not name the view inside it. value(0) gives an empty string for
    // a missing or empty list, so this also holds when the property was never set.
    EXPECT_EQ(combo.view()->property("_ostra_member_list").toStringList().value(0), QString());
    style->polish(combo.view());
    EXPECT_EQ(combo.view()->property("_ostra_member_list").toStringList().constLast(), QStringLiteral("Popup"));
}

TEST_F(StyleObjectTest, ApplicationPaletteTakesTheWindowColour)
{
    // The palette belongs to the whole application, so it is put back between the two halves and
    // again at the end, or the colour would leak into the next check and into later tests.
    const QPalette original = QApplication::palette();
    ostratest::useStyle("ApplicationWindow { background.color: #123456; }");
    style->polish(qApp);
    EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Window), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::Window), QColor(0x12, 0x34, 0x56));

    QApplication::setPalette(original);
    // With no rule for the application window, polishing must leave the window colour as it was.
    ostratest::useStyle("Button { background.color: #123456; }");
    style->polish(qApp);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), original.color(QPalette::Window));
    QApplication::setPalette(original);
}

TEST_F(StyleObjectTest, FixedMetricsAndHints)
{
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ButtonShiftHorizontal), 0);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap), 0);
    EXPECT_EQ(style->styleHint(QStyle::SH_Menu_SubMenuPopupDelay), 150);
    EXPECT_EQ(style->styleHint(QStyle::SH_GroupBox_TextLabelVerticalAlignment), int(Qt::AlignVCenter));
    EXPECT_EQ(style->styleHint(QStyle::SH_MessageBox_TextInteractionFlags), 5);
    EXPECT_EQ(style->styleHint(QStyle::SH_RequestSoftwareInputPanel), int(QStyle::RSIP_OnMouseClick));
    EXPECT_EQ(style->styleHint(QStyle::SH_ScrollBar_LeftClickAbsolutePosition), 1);
}

TEST_F(StyleObjectTest, AnimationDurationFollowsThePlatform)
{
    auto registry = Ostra::StyleRegistry::instance();
    ostratest::useStyle("@animation-scale 0.5;");
    // Half scale gives 75, so the full duration is 150.
    EXPECT_EQ(style->styleHint(QStyle::SH_Widget_Animation_Duration), 75);
    ostratest::useStyle("@animation-scale 0;");
    EXPECT_EQ(style->styleHint(QStyle::SH_Widget_Animation_Duration), 0);
    ostratest::useStyle("@animation-scale 0.01;");
    // 150 * 0.01 is 1.5, and the answer 2 shows that the result is rounded and not cut off.
    EXPECT_EQ(style->styleHint(QStyle::SH_Widget_Animation_Duration), 2);
}

TEST_F(StyleObjectTest, RubberBandMask)
{
    QStyleOption option;
    option.rect = QRect(0, 0, 10, 10);
    // With no return object, or one of another type as below, there is nowhere to put a mask, and
    // the hint answers 0.
    EXPECT_EQ(style->styleHint(QStyle::SH_RubberBand_Mask, &option, nullptr, nullptr), 0);
    QStyleHintReturnVariant wrongType;
    EXPECT_EQ(style->styleHint(QStyle::SH_RubberBand_Mask, &option, nullptr, &wrongType), 0);

    QListView view;
    QRubberBand inView(QRubberBand::Rectangle, &view);
    QStyleHintReturnMask mask;
    EXPECT_EQ(style->styleHint(QStyle::SH_RubberBand_Mask, &option, &inView, &mask), 1);
    EXPECT_EQ(mask.region, QRegion(0, 0, 10, 10));

    // Here the band's parent is the viewport and the view is one step further up; it must count as
    // inside the view all the same and get the full rectangle.
    QRubberBand inViewport(QRubberBand::Rectangle, view.viewport());
    EXPECT_EQ(style->styleHint(QStyle::SH_RubberBand_Mask, &option, &inViewport, &mask), 1);
    EXPECT_EQ(mask.region, QRegion(0, 0, 10, 10));

    QRubberBand alone(QRubberBand::Rectangle);
    EXPECT_EQ(style->styleHint(QStyle::SH_RubberBand_Mask, &option, &alone, &mask), 1);
    // A band outside a view is masked to a frame one pixel wide: 10x10 less the inner 8x8 leaves
    // 36 pixels. (0, 5) lies on the left edge, (5, 5) in the hole.
    EXPECT_EQ(mask.region, QRegion(0, 0, 10, 10) - QRegion(1, 1, 8, 8));
    EXPECT_TRUE(mask.region.contains(QPoint(0, 5)));
    EXPECT_FALSE(mask.region.contains(QPoint(5, 5)));
}

TEST_F(StyleObjectTest, UnservedRequestsDrawNothingOrFallBack)
{
    QImage image = ostratest::transparentImage(20, 20);
    QPainter painter(&image);
    QStyleOption option;
    option.rect = QRect(0, 0, 20, 20);
    style->drawControl(QStyle::CE_MenuEmptyArea, &option, &painter);
    style->drawControl(QStyle::CE_MenuHMargin, &option, &painter);
    style->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &option, &painter);
    // A new painter has this hint off, so the calls above switched it on and left it on.
    EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
    painter.end();
    // 20 * 20 is 400, so every pixel is still transparent.
    EXPECT_EQ(ostratest::countPixels(image, image.rect(), Qt::transparent, 0), 400);
}

TEST_F(StyleObjectTest, MemberListsNameTheWidgetAndItsAncestors)
{
    QDialog dialog;
    auto *edit = new QLineEdit(&dialog);
    // Names run from the outermost ancestor to the widget itself.
    EXPECT_EQ(widgetMemberList(edit), (QStringList{"Dialog", "TextField"}));
    EXPECT_TRUE(widgetMemberList(nullptr).isEmpty());
    QStackedWidget stack;
    // A stacked widget has no name of its own here and goes by its base class, QFrame. Plain
    // widgets, as below, add no name at all.
    EXPECT_EQ(widgetMemberList(&stack), QStringList{"Frame"});
    QWidget plain;
    auto *inner = new QWidget(&plain);
    EXPECT_TRUE(widgetMemberList(inner).isEmpty());
    QComboBox combo;
    EXPECT_EQ(widgetMemberList(combo.view()).constLast(), QStringLiteral("Popup"));
    EXPECT_EQ(widgetMemberList(combo.view()).constFirst(), QStringLiteral("ComboBox"));
}

TEST_F(StyleObjectTest, IconsFromPropertiesFallBackToTheirDefaultName)
{
    ostratest::useStyle("");
    const QIcon arrow = iconFromProperties(style.get(), nullptr, QStringLiteral("arrow-down-symbolic"));
    ASSERT_FALSE(arrow.isNull());
    // The pixel ratio of 1 keeps the image at 16x16 on any screen, so that (8, 7) is a point near
    // its middle.
    const QImage image = arrow.pixmap(QSize(16, 16), 1.0).toImage();
    const QColor text = style->standardPalette().color(QPalette::Text);
    EXPECT_TRUE(ostratest::near(image.pixelColor(8, 7), text)) << image.pixelColor(8, 7).name().toStdString();
    EXPECT_TRUE(iconFromProperties(style.get(), nullptr, QString()).isNull());
}

TEST_F(StyleObjectTest, DestroyingOneStyleLeavesTheOtherWorking)
{
    ostratest::useStyle("Button { layout.width: 5; }");
    auto second = std::make_unique<OstraStyle>();
    ostratest::useStyle("Button { layout.width: 5; }");
    QStyleOptionButton option;
    auto element = cachedElement(kButtonProbe, 3, second.get(), &option, nullptr);
    ASSERT_NE(element, nullptr);
    style.reset();
    // Destroying one style empties the whole shared cache, including the element just cached for
    // the other. The next lookup with the same arguments must build it again from the rules, hence
    // the width of 5.
    EXPECT_EQ(elementCache().size(), 0);
    auto again = cachedElement(kButtonProbe, 3, second.get(), &option, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->layoutWidth(), 5);
}

} // namespace
