// Push buttons, check boxes, radio buttons, tab close buttons and tool
// buttons.

#include "elementFixture.hpp"

#include "elements/buttonElements.hpp"
#include "elements/toolButtonElement.hpp"

#include <QCheckBox>
#include <QPushButton>

namespace {

using Ostra::Element;

// Fixture for the button tests: a test loads a small style sheet with rules(), asks the style
// about an option, and then checks the returned number, the painted image or the element that
// answered, which served() fetches by request kind, request and option.
class ButtonTest : public ElementTest
{
protected:
    // Every rectangle and pixel position expected in these tests rests on this 100 by 30 rectangle
    // at the origin, so changing it means recalculating them.
    QStyleOptionButton button(const QString &text = QStringLiteral("OK"))
    {
        QStyleOptionButton option;
        prepare(option, QRect(0, 0, 100, 30));
        option.text = text;
        return option;
    }
};

TEST_F(ButtonTest, MenuIndicatorWidensTheButton)
{
    // Padding of 4 on each side turns contents of 40 by 16 into 48 by 24. The indicator then adds
    // the spacing and its own width, 48 + 5 + 12 = 65, while the height stays 24 because 12 is
    // less than the contents' 16.
    rules("Button { layout.padding: 4; layout.spacing: 5; }\n"
          "Button Indicator { layout.size: 12; layout.alignment: end center; icon.name: arrow-down-symbolic; }");
    QStyleOptionButton plain = button();
    QStyleOptionButton withMenu = button();
    withMenu.features = QStyleOptionButton::HasMenu;
    const QSize a = style->sizeFromContents(QStyle::CT_PushButton, &plain, QSize(40, 16));
    const QSize b = style->sizeFromContents(QStyle::CT_PushButton, &withMenu, QSize(40, 16));
    EXPECT_EQ(a, QSize(48, 24));
    EXPECT_EQ(b, QSize(48 + 5 + 12, 24));

    // Without an indicator icon the menu takes no room.
    rules("Button { layout.padding: 4; layout.spacing: 5; }\nButton Indicator { layout.size: 12; }");
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_PushButton, &withMenu, QSize(40, 16)), QSize(48, 24));
}

TEST_F(ButtonTest, StatesAndHints)
{
    rules("Button { layout.width: 1; }");
    QStyleOptionButton option = button();
    option.features = QStyleOptionButton::AutoDefaultButton;
    style->drawControl(QStyle::CE_PushButton, &option, nullptr);
    // The element is fetched after the draw call, with the same kind, control and option address
    // as that call. The painter is null because the test looks at the element and not at pixels.
    auto *element = served<ButtonElement>(RequestKind::Control, QStyle::CE_PushButton, &option);
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->elementList.constLast()->states() & Element::Highlighted);

    // The assignment replaces the features, so AutoDefaultButton is gone and with it the
    // Highlighted state. No second draw is made: update() on the existing element has to pick up
    // the change from this same option, which therefore must stay alive as long as the element is
    // used.
    option.features = QStyleOptionButton::Flat | QStyleOptionButton::HasMenu | QStyleOptionButton::CommandLinkButton;
    element->update();
    EXPECT_EQ(hintsOf(element), (QStringList{"flat", "with-menu", "command-link-button"}));
    EXPECT_FALSE(element->elementList.constLast()->states() & Element::Highlighted);
}

// One row of the metrics table: the sheet to load, the metric to ask for and the whole number
// expected back.
struct MetricCase {
    const char *rules;
    QStyle::PixelMetric metric;
    int expected;
};

TEST_F(ButtonTest, Metrics)
{
    // Sheet lengths may be fractions while pixel metrics are integers. The margin is a single
    // number for all sides: padding of 4 and 2 gives 3, halfway between them. Fractions are
    // dropped and not rounded, so 7.9 gives 7 and a tiny padding on one side gives 0.
    const MetricCase cases[] = {
        {"Button { layout.padding: 0 0 0.0000000000001 0; }", QStyle::PM_ButtonMargin, 0},
        {"Button { layout.padding: 4 2; }", QStyle::PM_ButtonMargin, 3},
        {"Button { layout.padding: 7.9; }", QStyle::PM_ButtonMargin, 7},
        {"Button { border: 2 #000; }", QStyle::PM_ButtonDefaultIndicator, 2},
        {"Button { icon.size: 18 10; }", QStyle::PM_ButtonIconSize, 18},
        {"CheckBox Indicator { layout.size: 14 13; }", QStyle::PM_IndicatorWidth, 14},
        {"CheckBox Indicator { layout.size: 14 13; }", QStyle::PM_IndicatorHeight, 13},
        {"CheckBox { layout.spacing: 6; }", QStyle::PM_CheckBoxLabelSpacing, 6},
        {"RadioButton Indicator { layout.size: 15 12; }", QStyle::PM_ExclusiveIndicatorWidth, 15},
        {"RadioButton Indicator { layout.size: 15 12; }", QStyle::PM_ExclusiveIndicatorHeight, 12},
        {"RadioButton { layout.spacing: 3; }", QStyle::PM_RadioButtonLabelSpacing, 3},
    };
    for (const MetricCase &c : cases) {
        rules(c.rules);
        QStyleOptionButton option = button();
        // The sheet is streamed into the message because the rows share this line, and the text
        // shows which one failed.
        EXPECT_EQ(style->pixelMetric(c.metric, &option), c.expected) << c.rules;
    }
    // Without a button option the common style answers.
    QStyleOption plain;
    // A plain QStyleOption can't be cast to QStyleOptionButton, so the rules of the last row must
    // have no influence and the value has to match that of an untouched QCommonStyle.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_IndicatorWidth, &plain),
              QCommonStyle().pixelMetric(QStyle::PM_IndicatorWidth));
}

TEST_F(ButtonTest, PushButtonRectangles)
{
    // The first inset value is vertical and the second horizontal: x is 3, y is 2, the width is
    // 100 - 2 * 3 = 94 and the height is 30 - 2 * 2 = 26.
    rules("Button { layout.inset: 2 3; }");
    QStyleOptionButton option = button();
    EXPECT_EQ(style->subElementRect(QStyle::SE_PushButtonBevel, &option), QRect(3, 2, 94, 26));
    EXPECT_EQ(style->subElementRect(QStyle::SE_PushButtonFocusRect, &option), QRect(3, 2, 94, 26));
    // The qualified call bypasses the override but still runs on this style object, so metrics
    // that the common code asks for come from the sheet. A separate QCommonStyle would answer with
    // its own metrics.
    EXPECT_EQ(style->subElementRect(QStyle::SE_PushButtonContents, &option),
              style->QCommonStyle::subElementRect(QStyle::SE_PushButtonContents, &option));
}

TEST_F(ButtonTest, CheckBoxSizeHintsAndIndicator)
{
    rules("CheckBox { layout.spacing: 6; }\n"
          "CheckBox Indicator { layout.size: 16; layout.alignment: start center; background.color: #ff0000; }\n"
          "CheckBox:checked Indicator { background.color: #00ff00; }");
    QStyleOptionButton option = button(QStringLiteral("Check"));
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_CheckBox, &option, QSize(40, 16)), QSize(40 + 6 + 16, 16));

    // State_NoChange means a partly checked box. The same flag is set on the radio button below,
    // where it must not produce a hint: the lists are compared whole, so "with-icon" has to be the
    // sole entry there.
    option.state |= QStyle::State_NoChange;
    style->drawControl(QStyle::CE_CheckBox, &option, nullptr);
    EXPECT_EQ(hintsOf(served<CheckBoxElement>(RequestKind::Control, QStyle::CE_CheckBox, &option)),
              QStringList{"indeterminate"});
    QStyleOptionButton radio = button(QStringLiteral("Radio"));
    radio.state |= QStyle::State_NoChange;
    // The icon only has to be non-null here; the pixmap's contents are never looked at.
    radio.icon = QIcon(QPixmap(4, 4));
    style->drawControl(QStyle::CE_RadioButton, &radio, nullptr);
    EXPECT_EQ(hintsOf(served<RadioButtonElement>(RequestKind::Control, QStyle::CE_RadioButton, &radio)),
              QStringList{"with-icon"});

    // The indicator is painted from its own rules, green when checked.
    option.state = QStyle::State_Enabled | QStyle::State_On;
    const QImage image = control(QStyle::CE_CheckBox, &option);
    // The 16 pixel indicator sits at the left edge, centred vertically: x runs from 0 to 15 and y
    // from 7 to 22, as (30 - 16) / 2 = 7. The point (8, 15) is therefore well inside it.
    EXPECT_EQ(image.pixelColor(8, 15), QColor(0, 255, 0));
}

TEST_F(ButtonTest, IndicatorRectangleComesFromTheLayoutOnlyForWidgets)
{
    rules("CheckBox Indicator { layout.size: 16; layout.alignment: end center; }");
    QStyleOptionButton option = button(QStringLiteral("Check"));
    // A separate QCommonStyle knows nothing of the sheet and serves as the reference for both
    // position and size.
    const QRect common = QCommonStyle().subElementRect(QStyle::SE_CheckBoxIndicator, &option);
    const QRect own = style->subElementRect(QStyle::SE_CheckBoxIndicator, &option);
    EXPECT_EQ(own.size(), QSize(16, 16));
    EXPECT_EQ(own.x(), 0); // the common style's place, with the style's indicator size
    QCheckBox box;
    // With a widget the sheet's alignment counts: "end" puts the indicator at x = 100 - 16 = 84,
    // and centring puts it at y = (30 - 16) / 2 = 7. The contents rectangle still comes from the
    // common code, even with the widget passed.
    const QRect laidOut = style->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    EXPECT_EQ(laidOut, QRect(84, 7, 16, 16));
    EXPECT_NE(laidOut, common);
    EXPECT_EQ(style->subElementRect(QStyle::SE_CheckBoxContents, &option, &box),
              style->QCommonStyle::subElementRect(QStyle::SE_CheckBoxContents, &option, &box));
}

TEST_F(ButtonTest, RadioContentsBoundIconAndText)
{
    rules("RadioButton { layout.spacing: 4; }\nRadioButton Indicator { layout.size: 16; }");
    // With neither text nor icon there is nothing to bound, and the result must be an empty
    // rectangle at the origin, not one placed beside the indicator.
    QStyleOptionButton option = button(QString());
    EXPECT_EQ(style->subElementRect(QStyle::SE_RadioButtonContents, &option), QRect(0, 0, 0, 0));
    option.text = QStringLiteral("Radio");
    option.iconSize = QSize(10, 10);
    option.icon = QIcon(QPixmap(10, 10));
    const QRect contents = style->subElementRect(QStyle::SE_RadioButtonContents, &option);
    // The element belongs to the sub-element request just made, so its Icon and Text rectangles
    // are the ones the contents were computed from. Their union has to equal the contents and must
    // leave the indicator out.
    auto *element = served<RadioButtonElement>(RequestKind::SubElement, QStyle::SE_RadioButtonContents, &option);
    ASSERT_NE(element, nullptr);
    const QRect icon = element->subElementRectOf(QStringLiteral("Icon")).toRect();
    const QRect text = element->subElementRectOf(QStringLiteral("Text")).toRect();
    EXPECT_EQ(contents, icon | text);
    EXPECT_FALSE(contents.contains(element->subElementRectOf(QStringLiteral("Indicator")).toRect()));
}

TEST_F(ButtonTest, TabCloseButtonDrawsItsIcon)
{
    rules("TabButton CloseButton { layout.size: 14 12; icon.color: #ff0000; }");
    // A tab close button is described by a plain QStyleOption, so these metrics must not depend on
    // a button option as the check box ones do.
    QStyleOption option;
    prepare(option, QRect(2, 2, 16, 16));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TabCloseIndicatorWidth, &option), 14);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TabCloseIndicatorHeight, &option), 12);
    const QImage image = primitive(QStyle::PE_IndicatorTabClose, &option);
    EXPECT_GT(ostratest::countPixels(image, QRect(2, 2, 16, 16), QColor(255, 0, 0), 60), 8);

    // Without option and widget the icon is laid out at the zero rectangle.
    style->drawPrimitive(QStyle::PE_IndicatorTabClose, nullptr, nullptr, nullptr);
    auto *element = served<TabCloseButtonElement>(RequestKind::Primitive, QStyle::PE_IndicatorTabClose, nullptr);
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->valid);
    EXPECT_EQ(element->subElementRectOf(QStringLiteral("Icon")), QRectF(0, 0, 0, 0));
    // The width comes from the sheet even when no option is given.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TabCloseIndicatorWidth), 14);
}

TEST_F(ButtonTest, PaintsPanelsAndLabels)
{
    rules(
        "Button { background.color: #204080; border: 1 #ff0000; text.color: #ffffff; text.alignment: center center; }");
    QStyleOptionButton option = button(QStringLiteral("Label"));
    // A zero resolve mask marks no palette colour as explicitly set, so the palette makes no claim
    // of its own against the white text colour of the sheet.
    option.palette.setResolveMask(0);
    const QImage whole = control(QStyle::CE_PushButton, &option);
    // Column 0 lies in the border, which is 1 wide, and x = 5 lies in the background, left of the
    // centred text. Text is checked by counting pixels in the middle, as exact glyph positions
    // depend on the font.
    EXPECT_EQ(whole.pixelColor(0, 15), QColor(255, 0, 0));
    EXPECT_EQ(whole.pixelColor(5, 15), QColor(0x20, 0x40, 0x80));
    EXPECT_GT(ostratest::countPixels(whole, QRect(30, 5, 40, 20), Qt::white, 60), 5);
    // The remaining requests each paint one layer: the label has text without background, the
    // bevel has the background, and the default frame has the border around a transparent middle.
    const QImage label = control(QStyle::CE_PushButtonLabel, &option);
    EXPECT_EQ(label.pixelColor(5, 15).alpha(), 0);
    EXPECT_GT(ostratest::countPixels(label, QRect(30, 5, 40, 20), Qt::white, 60), 5);
    const QImage bevel = primitive(QStyle::PE_PanelButtonCommand, &option);
    EXPECT_EQ(bevel.pixelColor(5, 15), QColor(0x20, 0x40, 0x80));
    const QImage frame = primitive(QStyle::PE_FrameDefaultButton, &option);
    EXPECT_EQ(frame.pixelColor(5, 15).alpha(), 0);
    EXPECT_EQ(frame.pixelColor(0, 15), QColor(255, 0, 0));
}

// Tool buttons.

class ToolButtonTest : public ElementTest
{
protected:
    // Icon-only tool button of 60 by 30 with both sub-controls enabled; the features decide how
    // the menu part is treated.
    QStyleOptionToolButton toolButton(QStyleOptionToolButton::ToolButtonFeatures features)
    {
        QStyleOptionToolButton option;
        prepare(option, QRect(0, 0, 60, 30));
        option.features = features;
        option.toolButtonStyle = Qt::ToolButtonIconOnly;
        option.icon = QIcon(QPixmap(16, 16));
        option.iconSize = QSize(16, 16);
        option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
        return option;
    }

    // Returns the button part first and the menu part second, both for the same option.
    std::pair<QRect, QRect> parts(const QStyleOptionToolButton &option)
    {
        return {style->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton),
                style->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu)};
    }
};

TEST_F(ToolButtonTest, MenuPartTakesItsRoomFromTheButton)
{
    rules("ToolButton Indicator { layout.size: 12; layout.alignment: 0 0; }");
    // The menu part sits at the right edge, x = 60 - 12 = 48, and is centred vertically, y = (30 -
    // 12) / 2 = 9. The button gives up those 12 pixels and keeps a width of 48.
    const auto menuButton = parts(toolButton(QStyleOptionToolButton::MenuButtonPopup));
    EXPECT_EQ(menuButton.second, QRect(48, 9, 12, 12));
    EXPECT_EQ(menuButton.first, QRect(0, 0, 48, 30));
    // With a delayed popup the indicator has the same place but lies over the button, which keeps
    // its full 60 by 30.
    const auto delayed = parts(toolButton(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::PopupDelay));
    EXPECT_EQ(delayed.second, QRect(48, 9, 12, 12));
    EXPECT_EQ(delayed.first, QRect(0, 0, 60, 30));

    // A centred indicator, at x = (60 - 12) / 2 = 24, touches no edge, so there is no side to take
    // room from and the button stays whole.
    rules("ToolButton Indicator { layout.size: 12; layout.alignment: center center; }");
    const auto centred = parts(toolButton(QStyleOptionToolButton::MenuButtonPopup));
    EXPECT_EQ(centred.first, QRect(0, 0, 60, 30));
    EXPECT_EQ(centred.second, QRect(24, 9, 12, 12));

    // An indicator in a corner takes room along both axes: the button starts at (12, 12) and
    // shrinks to 60 - 12 = 48 by 30 - 12 = 18.
    rules("ToolButton Indicator { layout.size: 12; layout.alignment: start top; }");
    const auto leftTop = parts(toolButton(QStyleOptionToolButton::MenuButtonPopup));
    EXPECT_EQ(leftTop.second, QRect(0, 0, 12, 12));
    EXPECT_EQ(leftTop.first, QRect(12, 12, 48, 18));

    const auto none = parts(toolButton(QStyleOptionToolButton::None));
    EXPECT_EQ(none.second, QRect(0, 0, 0, 0));
    EXPECT_EQ(none.first, QRect(0, 0, 60, 30));
}

TEST_F(ToolButtonTest, InstantPopupWithTextWidensTheButton)
{
    rules("ToolButton { layout.padding: 2; }\n"
          "ToolButton Indicator { layout.size: 10; layout.alignment: end center; icon.name: arrow-down-symbolic; }");
    // HasMenu without PopupDelay or MenuButtonPopup means that the whole button opens the menu at
    // once, which the element reports as WithMenu.
    QStyleOptionToolButton option = toolButton(QStyleOptionToolButton::HasMenu);
    option.text = QStringLiteral("Tool");
    option.toolButtonStyle = Qt::ToolButtonTextBesideIcon;
    style->drawComplexControl(QStyle::CC_ToolButton, &option, nullptr);
    auto *element = served<ToolButtonElement>(RequestKind::ComplexControl, QStyle::CC_ToolButton, &option);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->menuKind(), ToolButtonElement::WithMenu);
    EXPECT_EQ(hintsOf(element), (QStringList{"with-menu", "raised"}));
    const QSize size = style->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(40, 16));
    // Growth is how far the menu part reaches beyond the button part. It is added to the padded
    // contents, 40 + 2 * 2 = 44 by 16 + 2 * 2 = 20.
    const QSizeF growth = (element->buttonRect | element->menuRect).size() - element->buttonRect.size();
    EXPECT_EQ(size, QSize(44 + qRound(growth.width()), 20 + qRound(growth.height())));
    // Without this check the size comparison above would also pass if the menu added no width at
    // all.
    EXPECT_GT(growth.width(), 0);
}

TEST_F(ToolButtonTest, AttributesAndHints)
{
    rules("ToolButton { layout.width: 1; }");
    // A null attribute means that the element must carry no "display" attribute at all, as for
    // ToolButtonFollowStyle, which names no layout of its own.
    const struct {
        Qt::ToolButtonStyle display;
        const char *attribute;
    } cases[] = {
        {Qt::ToolButtonIconOnly, "icon-only"},
        {Qt::ToolButtonTextOnly, "text-only"},
        {Qt::ToolButtonTextBesideIcon, "text-beside-icon"},
        {Qt::ToolButtonTextUnderIcon, "text-under-icon"},
        {Qt::ToolButtonFollowStyle, nullptr},
    };
    for (const auto &c : cases) {
        QStyleOptionToolButton option = toolButton(QStyleOptionToolButton::None);
        option.toolButtonStyle = c.display;
        style->drawComplexControl(QStyle::CC_ToolButton, &option, nullptr);
        auto *element = served<ToolButtonElement>(RequestKind::ComplexControl, QStyle::CC_ToolButton, &option);
        const QVariant display = element->elementList.constLast()->attribute(QStringLiteral("display"));
        if (c.attribute)
            EXPECT_EQ(display.toString(), QString::fromLatin1(c.attribute));
        else
            EXPECT_FALSE(display.isValid());
        EXPECT_TRUE(hintsOf(element).isEmpty());
        // The cached element was made for an option that dies at the end of this pass. Clearing
        // the cache keeps the next pass, whose option may have the same address, from being served
        // the old element. The element pointer must not be used after this.
        elementCache().clear();
    }
    // Menu has the same value as MenuButtonPopup in Qt, hence "with-menu-button". State_Sunken
    // adds "menu-open", and since the whole list is compared, "raised" must be missing although
    // State_Raised is set.
    QStyleOptionToolButton open = toolButton(QStyleOptionToolButton::Menu);
    open.state |= QStyle::State_AutoRaise | QStyle::State_Raised | QStyle::State_Sunken;
    style->drawComplexControl(QStyle::CC_ToolButton, &open, nullptr);
    EXPECT_EQ(hintsOf(served<ToolButtonElement>(RequestKind::ComplexControl, QStyle::CC_ToolButton, &open)),
              (QStringList{"with-menu-button", "menu-open"}));
}

TEST_F(ToolButtonTest, ArrowsReplaceTheIcon)
{
    rules("ToolButton { icon.alignment: center center; }\nIndicatorArrowLeft { icon.color: #ff0000; }");
    QStyleOptionToolButton option = toolButton(QStyleOptionToolButton::Arrow);
    option.arrowType = Qt::LeftArrow;
    // With a null icon, red pixels in the middle can come from nothing but the arrow and its own
    // rule.
    option.icon = QIcon();
    const QImage arrow = complex(QStyle::CC_ToolButton, &option);
    EXPECT_GT(ostratest::countPixels(arrow, QRect(20, 5, 20, 20), QColor(255, 0, 0), 60), 10);
    // The Arrow feature stays set while the arrow type is now NoArrow. The feature alone must keep
    // the icon from being drawn: the red 16 by 16 pixmap would otherwise show up in the count,
    // which has to be 0.
    option.arrowType = Qt::NoArrow;
    QPixmap red(16, 16);
    // A new QPixmap has undefined contents, so it is filled to be sure that a painted icon would
    // be noticed.
    red.fill(QColor(255, 0, 0));
    option.icon = QIcon(red);
    const QImage none = complex(QStyle::CC_ToolButton, &option);
    EXPECT_EQ(ostratest::countPixels(none, none.rect(), QColor(255, 0, 0), 60), 0);
}

} // namespace
