// The element base: states, type names, element lists, the size
// computation and painting through the base operations.

#include "probeElement.hpp"
#include "qtTestSupport.hpp"

#include "ostraStyle.hpp"

#include <Ostra/Properties.h>

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Ostra::Element;

class ElementBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ostratest::application();
        style = std::make_unique<OstraStyle>();
        elementCache().clear();
    }

    // The probe comes back before its first update(). Tests that need its element lists,
    // properties or the valid flag must call update() themselves.
    std::unique_ptr<ProbeElement> probe(const QStyleOption *option, const QWidget *widget = nullptr)
    {
        return std::make_unique<ProbeElement>(option, style.get(), widget);
    }

    std::unique_ptr<OstraStyle> style;
};

// One row of the state table. A row that names only state and expected runs with the active
// palette group and without a widget.
struct StateCase {
    QStyle::State state;
    Element::States expected;
    // The colour group of the option's palette: Qt gives disabled widgets the disabled one.
    QPalette::ColorGroup group = QPalette::Active;
    // The widget of the request: none, an enabled or a disabled one.
    enum Widget { NoWidget, EnabledWidget, DisabledWidget } widget = NoWidget;
};

TEST_F(ElementBaseTest, StatesFollowTheOptionState)
{
    using S = QStyle::StateFlag;
    // Opposite bits cancel: Raised takes back Sunken, and Off takes back On. KeyboardFocusChange
    // counts only together with HasFocus. Raised alone gives Disabled, because a state is present
    // and the Enabled bit is not in it, while an option with no bits at all says nothing about
    // being enabled and needs the palette or the widget to decide.
    const StateCase cases[] = {
        {S::State_None, {}},
        {S::State_Enabled, {}},
        {S::State_Raised, Element::Disabled},
        {S::State_Enabled | S::State_MouseOver, Element::Hovered},
        {S::State_Enabled | S::State_HasFocus, Element::ActiveFocus},
        {S::State_Enabled | S::State_HasFocus | S::State_KeyboardFocusChange,
         Element::ActiveFocus | Element::VisualFocus},
        {S::State_Enabled | S::State_KeyboardFocusChange, {}},
        {S::State_Enabled | S::State_Sunken, Element::Pressed},
        {S::State_Enabled | S::State_Sunken | S::State_Raised, {}},
        {S::State_Enabled | S::State_On, Element::Checked},
        {S::State_Enabled | S::State_On | S::State_Off, {}},
        {S::State_Enabled | S::State_Selected, Element::Highlighted},
        // No state bit at all: disabled only with the disabled palette.
        {S::State_None, Element::Disabled, QPalette::Disabled},
        {S::State_None, {}, QPalette::Inactive},
        {S::State_Enabled, {}, QPalette::Disabled},
        {S::State_Raised, Element::Disabled, QPalette::Disabled},
        // Nor the inactive palette of a window in the background: disabled
        // only when its widget is (the title bar of an MDI window).
        {S::State_None, Element::Disabled, QPalette::Inactive, StateCase::DisabledWidget},
        {S::State_None, {}, QPalette::Inactive, StateCase::EnabledWidget},
        {S::State_Enabled, {}, QPalette::Inactive, StateCase::DisabledWidget},
    };
    QStyleOption option;
    QWidget enabled;
    QWidget disabled;
    disabled.setEnabled(false);
    for (const StateCase &c : cases) {
        option.state = c.state;
        // This selects the palette's current group and leaves option.state alone, so a row can set
        // the two against each other, such as Enabled with the disabled group, where the state bit
        // wins.
        option.palette.setCurrentColorGroup(c.group);
        const QWidget *widget = c.widget == StateCase::NoWidget        ? nullptr
                                : c.widget == StateCase::EnabledWidget ? &enabled
                                                                       : &disabled;
        EXPECT_EQ(probe(&option, widget)->states(), c.expected)
            << int(c.state) << " in colour group " << int(c.group) << " with widget " << int(c.widget);
    }
    // Without an option there is nothing to derive states from, and the result is the empty set
    // rather than Disabled.
    EXPECT_EQ(probe(nullptr)->states(), Element::States());
}

TEST_F(ElementBaseTest, TypeNamesFollowTheOptionType)
{
    EXPECT_EQ(probe(nullptr)->elementType(nullptr), QStringLiteral("Widget"));
    QStyleOption plain;
    QStyleOptionButton button;
    QStyleOptionTabWidgetFrame tabFrame;
    QStyleOptionSlider slider;
    QStyleOptionHeader header;
    QStyleOptionComplex complex;
    // This probe holds no option itself, so each name below comes from the argument of
    // elementType() alone.
    auto p = probe(nullptr);
    EXPECT_EQ(p->elementType(&plain), QStringLiteral("Widget"));
    EXPECT_EQ(p->elementType(&button), QStringLiteral("Button"));
    EXPECT_EQ(p->elementType(&tabFrame), QStringLiteral("Frame"));
    EXPECT_EQ(p->elementType(&slider), QStringLiteral("Slider"));
    EXPECT_EQ(p->elementType(&header), QStringLiteral("HeaderViewDelegate"));
    // The bare complex option has no name of its own and falls back to Widget, although the slider
    // option derived from it has one.
    EXPECT_EQ(p->elementType(&complex), QStringLiteral("Widget"));
}

// Reduces a list to its type names, outermost first, so that a whole list can be compared in one
// expectation.
QStringList typesOf(const Element::List &list)
{
    QStringList types;
    for (const Element::Ptr &element : list)
        types.append(element->type());
    return types;
}

TEST_F(ElementBaseTest, ElementListsAvoidRepeatingTheLastName)
{
    QWidget widget;
    // The property supplies the ancestor names from the outside in. It already ends in Button, the
    // option's own type, so that name must not be added a second time.
    widget.setProperty("_ostra_member_list", QStringList{QStringLiteral("Dialog"), QStringLiteral("Button")});
    QStyleOptionButton option;
    auto p = probe(&option, &widget);
    EXPECT_EQ(typesOf(p->buildElementList(&option, &widget, {})), (QStringList{"Dialog", "Button"}));
    // Only neighbours are compared. The leading Button repeats the end of the widget's list and
    // the second Icon repeats the first, so four names add just Icon and Text.
    EXPECT_EQ(typesOf(p->buildElementList(&option, &widget, {"Button", "Icon", "Icon", "Text"})),
              (QStringList{"Dialog", "Button", "Icon", "Text"}));
    // With no widget the list starts from the option's type.
    EXPECT_EQ(typesOf(p->buildElementList(&option, nullptr, {"Indicator"})), (QStringList{"Button", "Indicator"}));

    // Without the property the list is computed from the widget.
    QPushButton pushButton;
    EXPECT_EQ(typesOf(p->buildElementList(&option, &pushButton, {})), (QStringList{"Button"}));
}

TEST_F(ElementBaseTest, ElementsCarryThePartsStatesAndHints)
{
    // The rule applies only if the outer element already carries the hint inactive when the query
    // runs, so the width of 3 read below also checks that hints are set before the rules are
    // matched.
    ostratest::useStyle("ApplicationWindow.inactive Button { layout.width: 3; }");
    QWidget window;
    window.setProperty("_ostra_member_list", QStringList{QStringLiteral("ApplicationWindow")});
    // This property becomes the hint changed on both elements, whereas inactive appears on the
    // ApplicationWindow element only.
    window.setProperty("_kde_highlight_neutral", true);
    QStyleOptionButton option;
    option.state = QStyle::State_Enabled | QStyle::State_MouseOver;
    auto p = probe(&option, &window);
    p->update();
    ASSERT_EQ(p->elementList.size(), 2);
    const Element::Ptr &outer = p->elementList[0];
    EXPECT_EQ(outer->type(), QStringLiteral("ApplicationWindow"));
    // The option's states are given to the ancestors as well, not only to the last element.
    EXPECT_EQ(outer->states(), Element::Hovered);
    EXPECT_EQ(outer->hints(), (QStringList{"inactive", "changed"}));
    EXPECT_EQ(p->elementList[1]->hints(), (QStringList{"changed"}));
    ASSERT_NE(p->properties, nullptr);
    // The option's rectangle is empty, so 3 can only come from the rule and not from the fallback
    // to the option.
    EXPECT_EQ(p->layoutWidth(), 3);

    // The next update reuses the same element objects.
    const Element::Ptr before = p->elementList[1];
    // The variable before holds its own reference. The old element therefore stays alive through
    // the update, and an equal pointer means the same object, not a new one at a reused address.
    p->names = {QStringLiteral("Text")};
    p->update();
    EXPECT_EQ(p->elementList[1], before);
    // The list with the sub-element names shares its leading elements with elementList instead of
    // building copies.
    EXPECT_EQ(p->subElementList[1], before);
}

TEST_F(ElementBaseTest, LayoutValuesFallBackToTheOption)
{
    // With no rules loaded the query finds nothing. Null properties are a normal outcome and still
    // leave the element valid after update().
    ostratest::useStyle("");
    QStyleOptionButton option;
    option.rect = QRect(5, 5, 40, 30);
    auto p = probe(&option);
    p->update();
    EXPECT_EQ(p->properties, nullptr);
    EXPECT_TRUE(p->valid);
    // Width and height fall back to the size of the option's rectangle, its offset of 5, 5 playing
    // no part. Spacing, padding and sub-element sizes have no such source and fall back to zero,
    // as does the width when there is no option.
    EXPECT_EQ(p->layoutWidth(), 40);
    EXPECT_EQ(p->layoutHeight(), 30);
    EXPECT_EQ(p->layoutSpacing(), 0);
    EXPECT_EQ(p->padding(), QMarginsF());
    EXPECT_EQ(p->subElementSize({"Anything"}), QSizeF(0, 0));
    EXPECT_EQ(probe(nullptr)->layoutWidth(), 0);
}

TEST_F(ElementBaseTest, SubElementSizesAreTruncated)
{
    ostratest::useStyle("Metric { layout.size: 10.7 3.2; }");
    QStyleOptionButton option;
    auto p = probe(&option);
    // The fraction is cut off, not rounded: 10.7 gives 10, where rounding would give 11. No
    // update() is needed first, since sub-element sizes are looked up on their own.
    EXPECT_EQ(p->subElementSize({"Metric"}), QSizeF(10, 3));
    EXPECT_EQ(p->measureSubElement({"Other"}), QSizeF(0, 0));
}

TEST_F(ElementBaseTest, SizeFromPropertiesAddsPaddingOrInset)
{
    // Padding is written top, right, bottom, left, so left is 4 and right is 6. The larger of
    // padding and inset counts on each side: 5 + 6 across and 2 + 2 down, which turns 20 x 10 into
    // 31 x 14.
    ostratest::useStyle("Button { layout.padding: 2 6 2 4; layout.inset: 0 5; }");
    QStyleOptionButton option;
    auto p = probe(&option);
    EXPECT_EQ(p->sizeFromProperties(nullptr, QSizeF(20, 10)), QSizeF(20, 10)); // not valid yet
    p->update();
    EXPECT_EQ(p->sizeFromProperties(nullptr, QSizeF(20, 10)), QSizeF(31, 14));
    // Padded contents hold half of each axis's padding already (a tab's
    // spaces): 20 - 5 wide and 10 - 2 high before the padding goes on.
    p->flags |= AbstractElement::PaddedContents;
    EXPECT_EQ(p->sizeFromProperties(nullptr, QSizeF(20, 10)), QSizeF(26, 12));

    ostratest::useStyle("Button { layout.size: 100 40; layout.padding: 1; }");
    auto sized = probe(&option);
    sized->update();
    // layout.size acts as a minimum. Contents of 20 x 10 with a padding of 1 need 22 x 12 and get
    // 100 x 40. Larger contents win and are rounded: 202.4 gives 202 and 52.5 gives 53.
    EXPECT_EQ(sized->sizeFromContents(QSizeF(20, 10)), QSizeF(100, 40));
    EXPECT_EQ(sized->sizeFromContents(QSizeF(200.4, 50.5)), QSizeF(202, 53));
}

TEST_F(ElementBaseTest, AverageBorderSizeTreatsOnlyAllZeroAsNone)
{
    QStyleOptionButton option;
    // The tiny bottom edge lies within Qt's fuzzy distance of zero, yet it must stay in the mean
    // while other sides are larger. Leaving it out would give exactly 0.75, which the comparison
    // below can still tell from the expected value.
    ostratest::useStyle("Button { border.left: 1; border.top: 1; border.right: 1; border.bottom: 0.0000000000001; }");
    auto p = probe(&option);
    p->update();
    EXPECT_DOUBLE_EQ(p->averageBorderSize(), (3 + 1e-13) / 4);
    // Here every side is zero or within that fuzzy distance, so the mean is exactly 0, even for
    // the padding whose bottom side is 1e-13.
    ostratest::useStyle("Button { border.size: 0; layout.padding: 0 0 0.0000000000001 0; }");
    auto zero = probe(&option);
    zero->update();
    EXPECT_EQ(zero->averageBorderSize(), 0);
    EXPECT_EQ(zero->meanPadding(), 0);
}

TEST_F(ElementBaseTest, PaintsPanelIconAndTextFromTheProperties)
{
    ostratest::useStyle(R"(
        Button {
            background.color: #204080;
            border: 2 #ff8000;
            corners: 6;
            icon.name: window-close-symbolic;
            icon.color: #00ff00;
            icon.alignment: start center 0;
            text.color: #ffffff;
            text.alignment: start center 1;
            layout.padding: 4 8;
            layout.spacing: 6;
        }
    )");
    QStyleOptionButton option;
    option.rect = QRect(0, 0, 160, 40);
    option.state = QStyle::State_Enabled;
    option.iconSize = QSize(16, 16);
    // The option's icon is a bare pixmap without a name. The green pixels counted below can only
    // come from icon.name and icon.color, so the rule takes precedence over the option.
    option.icon = QIcon(QPixmap(16, 16));
    option.text = QStringLiteral("Label");
    option.fontMetrics = QFontMetrics(QApplication::font());
    auto p = probe(&option);
    p->names = {QStringLiteral("Icon"), QStringLiteral("Text")};
    p->update();
    ASSERT_TRUE(p->valid);

    QImage image = ostratest::transparentImage(160, 40);
    {
        // The inner block ends the painter before the image is read, so all drawing has reached
        // the pixels.
        QPainter painter(&image);
        p->paint(&painter, DrawTarget::forControl(QStyle::CE_PushButton));
    }
    // The corner outside the radius stays empty, the border and the panel
    // are filled.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // The border is 2 wide, so row 0 and column 159 lie inside it away from the corners. The point
    // at x = 150 is past the border and the label and shows the bare panel.
    EXPECT_TRUE(ostratest::near(image.pixelColor(80, 0), QColor(0xff, 0x80, 0x00)));
    EXPECT_TRUE(ostratest::near(image.pixelColor(159, 20), QColor(0xff, 0x80, 0x00)));
    EXPECT_TRUE(ostratest::near(image.pixelColor(150, 20), QColor(0x20, 0x40, 0x80)));
    // The icon is the rule's icon in the rule's colour, at the laid-out place.
    const QRectF iconRect = p->subElementRectOf(QStringLiteral("Icon"));
    // The left padding puts the icon at x = 8, and centring 16 in a height of 40 puts it at y =
    // 12.
    EXPECT_EQ(iconRect, QRectF(8, 12, 16, 16));
    EXPECT_GT(ostratest::countPixels(image, iconRect.toRect(), QColor(0, 255, 0), 40), 10);
    // The text is drawn after the icon.
    const QRectF textRect = p->subElementRectOf(QStringLiteral("Text"));
    // Vertical centring snaps the item's centre to whole pixels.
    EXPECT_NEAR(textRect.x(), 8 + 16 + 6, 0.5);
    // Antialiased glyph edges mix white with the panel, hence the wide tolerance and a low minimum
    // count instead of an exact one.
    EXPECT_GT(ostratest::countPixels(image, textRect.toRect(), Qt::white, 60), 10);
    // Start alignment keeps the label to the left, so no white may appear from x = 100 on.
    EXPECT_EQ(ostratest::countPixels(image, QRect(100, 4, 40, 30), Qt::white, 60), 0);
}

TEST_F(ElementBaseTest, InvalidElementsPaintNothing)
{
    QStyleOptionButton option;
    option.rect = QRect(0, 0, 20, 20);
    ostratest::useStyle("Button { background.color: red; }");
    // update() is deliberately not called, so the element is not valid and paint() must leave all
    // 20 * 20 = 400 pixels transparent, although a matching rule is loaded.
    auto p = probe(&option);
    QImage image = ostratest::transparentImage(20, 20);
    {
        QPainter painter(&image);
        p->paint(&painter, DrawTarget::forControl(0));
    }
    EXPECT_EQ(ostratest::countPixels(image, image.rect(), Qt::transparent, 0), 400);
}

} // namespace
