// Menus, menu bars, frames, group boxes and the plain panels.

#include "elementFixture.hpp"

#include "elements/frameElements.hpp"
#include "elements/menuElements.hpp"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

using Ostra::Element;

// These tests fill in style options by hand, set rule text and then ask one Qt style for sizes,
// metrics, sub-rectangles or painted pixels, so the expected numbers come from the rules. Menu
// tests also draw an item and look up the element that served the request, to read its text,
// names, states and hints. Frame tests pass real widgets as well, because their layouts and
// properties decide whether a border appears. In both groups the rules must be set before the
// first request that depends on them, and a draw must come before its element is looked up.
class MenuTest : public ElementTest
{
protected:
    // Each test starts from an item with no icon column and no check column, so a part that shows
    // up in a name list or a width comes from what the test itself adds.
    QStyleOptionMenuItem item(const QString &text,
                              QStyleOptionMenuItem::MenuItemType type = QStyleOptionMenuItem::Normal)
    {
        QStyleOptionMenuItem option;
        prepare(option, QRect(0, 0, 200, 24));
        option.text = text;
        option.menuItemType = type;
        option.maxIconWidth = 0;
        // Qt's own constructor sets this to true, which would widen each item by a check column
        // and upset the base widths.
        option.menuHasCheckableItems = false;
        return option;
    }

    // Draws first, with a null painter because only the update matters, and then finds the element
    // by the same request kind, control and option address. The lookup must repeat those three
    // values exactly. Tests read from the returned pointer and never delete it.
    MenuItemElement *updated(const QStyleOptionMenuItem &option)
    {
        style->drawControl(QStyle::CE_MenuItem, &option, nullptr);
        return served<MenuItemElement>(RequestKind::Control, QStyle::CE_MenuItem, &option);
    }
};

// Many expected numbers below come from here. Two-value padding is vertical then horizontal, so "2
// 8" adds 4 to the height and 16 to the width. The arrow measures 12, and a separator is 40 by 3.
const QByteArray kMenuRules = R"(
    MenuItem { layout.padding: 2 8; layout.spacing: 6; background.color: #ff0000; }
    MenuItem ShortcutText { text.alignment: end center; }
    MenuItem Arrow { layout.size: 12; layout.alignment: end center 1; }
    MenuItem Indicator { layout.size: 14; }
    MenuSeparator { layout.height: 3; layout.width: 40; background.color: #00ff00; }
)";

TEST_F(MenuTest, ShortcutsAreSplitAtTheFirstTab)
{
    rules(kMenuRules);
    auto *element = updated(item(QStringLiteral("Open\tCtrl+O")));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text, QStringLiteral("Open"));
    EXPECT_EQ(element->shortcutText, QStringLiteral("Ctrl+O"));
    EXPECT_EQ(element->subElementNames, (QStringList{"Text", "ShortcutText"}));
    // Only the first tab splits: "a" stays as the text and the second tab remains inside the
    // shortcut, giving "b\tc".
    QStyleOptionMenuItem twoTabs = item(QStringLiteral("a\tb\tc"));
    EXPECT_EQ(updated(twoTabs)->shortcutText, QStringLiteral("b\tc"));
    QStyleOptionMenuItem plain = item(QStringLiteral("Plain"));
    EXPECT_TRUE(updated(plain)->shortcutText.isEmpty());
}

TEST_F(MenuTest, SeparatorsTakeTheirRulesSize)
{
    rules(kMenuRules);
    QStyleOptionMenuItem separator = item(QString(), QStyleOptionMenuItem::Separator);
    auto *element = updated(separator);
    EXPECT_TRUE(element->valid);
    EXPECT_TRUE(element->subElementNames.isEmpty());
    // The 100 by 20 contents are ignored for a separator without text; the rule's width and height
    // win. Once it has a title, the next size request returns the contents unchanged.
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_MenuItem, &separator, QSize(100, 20)), QSize(40, 3));
    separator.text = QStringLiteral("Section");
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_MenuItem, &separator, QSize(100, 20)), QSize(100, 20));
    EXPECT_EQ(hintsOf(updated(separator)), QStringList{"with-title"});

    // A line of the rule's size, centred in the item.
    separator.text.clear();
    // A 40 by 3 line centred in 200 by 24 spans x 80 to 120 and y 10.5 to 13.5. So (100, 11) is
    // fully green, (100, 8) lies above the line and (70, 11) to the left of it.
    const QImage image = control(QStyle::CE_MenuItem, &separator, nullptr, QSize(200, 24));
    EXPECT_EQ(image.pixelColor(100, 11), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(100, 8).alpha(), 0);
    EXPECT_EQ(image.pixelColor(70, 11).alpha(), 0);

    // Without size or alignment: one unit high across the whole width,
    // centred (here on a pixel boundary, so it covers two half rows).
    rules("MenuSeparator { background.color: #00ff00; }\nMenuItem { layout.width: 1; }");
    const QImage line = control(QStyle::CE_MenuItem, &separator, nullptr, QSize(200, 24));
    // One unit centred in 24 runs from y 11.5 to 12.5, so rows 11 and 12 are each about half
    // covered, with alpha near 127. The bound of 100 leaves room for rounding, and x 0 and 199
    // prove that the line reaches both ends.
    for (int x : {0, 100, 199}) {
        EXPECT_GT(line.pixelColor(x, 11).alpha(), 100) << x;
        EXPECT_GT(line.pixelColor(x, 12).alpha(), 100) << x;
    }
    EXPECT_EQ(line.pixelColor(100, 10).alpha(), 0);
    EXPECT_EQ(line.pixelColor(100, 13).alpha(), 0);
}

TEST_F(MenuTest, ItemWidthCountsEveryPart)
{
    rules(kMenuRules);
    QStyleOptionMenuItem plain = item(QStringLiteral("Item"));
    const QSize base = style->sizeFromContents(QStyle::CT_MenuItem, &plain, QSize(50, 16));
    // Contents, padding, one spacing for the text; half the horizontal
    // padding is taken off the contents (padded contents), none of the
    // vertical: the height is the text line's and the padding's.
    EXPECT_EQ(base, QSize(50 + 16 + 6 - 8 + 16, 16 + 4));

    // A submenu adds one spacing and the arrow: 80 + 6 + 12 = 98. The indicator metric must report
    // the same 12 as the arrow's rule.
    QStyleOptionMenuItem sub = item(QStringLiteral("Item"), QStyleOptionMenuItem::SubMenu);
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_MenuItem, &sub, QSize(50, 16)).width(), base.width() + 6 + 12);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_MenuButtonIndicator, &sub), 12);

    QStyleOptionMenuItem checkable = item(QStringLiteral("Item"));
    // The flag describes the whole menu. This item has no check mark of its own, yet it is widened
    // so that its text can line up with that of checkable items.
    checkable.menuHasCheckableItems = true;
    // Both metrics are read from the style instead of being written as numbers, so the expected
    // width follows whatever the style reports for this option.
    const int metrics = style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &checkable)
                        + style->pixelMetric(QStyle::PM_IndicatorWidth, &checkable);
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_MenuItem, &checkable, QSize(50, 16)).width(),
              base.width() + metrics + 12);
}

TEST_F(MenuTest, SizesFollowTheOptionAtTheSameAddress)
{
    // A menu measures its items one after another with one option object.
    rules(kMenuRules);
    QStyleOptionMenuItem option = item(QStringLiteral("Item"));
    const int plain = style->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(50, 16)).width();
    // The type changes but the address does not, so a size remembered by pointer alone would be
    // stale. The width must go from 80 to 98 and, after the change back, to 80 again.
    option.menuItemType = QStyleOptionMenuItem::SubMenu;
    const int sub = style->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(50, 16)).width();
    EXPECT_EQ(sub, plain + 6 + 12);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(50, 16)).width(), plain);
}

TEST_F(MenuTest, IconsOfMenuItems)
{
    rules(kMenuRules);
    QStyleOptionMenuItem withoutIcons = item(QStringLiteral("Item"));
    // A non-zero icon width in the menu reserves the Icon part even though this item has no icon,
    // which keeps texts aligned with those of items that have one.
    withoutIcons.maxIconWidth = 16;
    EXPECT_TRUE(updated(withoutIcons)->subElementNames.contains(QStringLiteral("Icon")));
    QStyleOptionMenuItem withIcon = item(QStringLiteral("Item"));
    withIcon.icon = QIcon(QPixmap(16, 16));
    EXPECT_FALSE(updated(withIcon)->icon.isNull());
    // The attribute applies to the whole application, so it is set only around the update and
    // restored before the checks; left on, it would hide icons in later tests. The element keeps
    // the result of its update, so reading it afterwards is fine.
    QApplication::setAttribute(Qt::AA_DontShowIconsInMenus, true);
    QStyleOptionMenuItem hidden = item(QStringLiteral("Item"));
    hidden.icon = QIcon(QPixmap(16, 16));
    auto *element = updated(hidden);
    QApplication::setAttribute(Qt::AA_DontShowIconsInMenus, false);
    EXPECT_TRUE(element->icon.isNull());
    EXPECT_FALSE(element->subElementNames.contains(QStringLiteral("Icon")));
}

TEST_F(MenuTest, StatesOfMenuItems)
{
    rules(kMenuRules);
    QStyleOptionMenuItem option = item(QStringLiteral("Item"));
    option.checked = true;
    // Qt marks the current menu item as selected, and the style turns that into its Hovered state,
    // so hover rules apply to keyboard selection too. The last element of the list stands for the
    // item itself.
    option.state |= QStyle::State_Selected;
    const Element::States states = updated(option)->elementList.constLast()->states();
    EXPECT_TRUE(states & Element::Checked);
    EXPECT_TRUE(states & Element::Hovered);
}

TEST_F(MenuTest, MenusAndMenuBars)
{
    rules(R"(
        Menu { layout.padding: 4 6 2 8; border: 2 #000; background.color: #ff0000; }
        MenuBar { layout.padding: 3 5; layout.spacing: 7; background.color: #0000ff; }
        MenuBarItem { background.color: #00ff00; layout.padding: 0 4; }
    )");
    QStyleOption option;
    prepare(option, QRect(0, 0, 100, 30));
    // Qt has one margin per axis, so opposite paddings are averaged. "4 6 2 8" is top, right,
    // bottom, left: (8 + 6) / 2 = 7 across and (4 + 2) / 2 = 3 down.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_MenuHMargin, &option), 7);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_MenuVMargin, &option), 3);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_MenuPanelWidth, &option), 2);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_MenuDesktopFrameWidth, &option), 0);
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_Menu, &option, QSize(33, 44)), QSize(33, 44));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_MenuBarItemSpacing, &option), 7);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_MenuBarVMargin, &option), 3);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_MenuBarHMargin, &option), 5);
    EXPECT_EQ(primitive(QStyle::PE_PanelMenu, &option).pixelColor(50, 15), QColor(255, 0, 0));
    // The frame request leaves the middle of the menu transparent; the background belongs to the
    // panel request above.
    EXPECT_EQ(primitive(QStyle::PE_FrameMenu, &option).pixelColor(50, 15).alpha(), 0);
    EXPECT_EQ(primitive(QStyle::PE_PanelMenuBar, &option).pixelColor(50, 15), QColor(0, 0, 255));

    // A menu bar item paints the bar under itself first.
    QStyleOptionMenuItem barItem;
    prepare(barItem, QRect(0, 0, 100, 30));
    barItem.text = QStringLiteral("File");
    barItem.menuItemType = QStyleOptionMenuItem::Normal;
    const QImage image = control(QStyle::CE_MenuBarItem, &barItem);
    EXPECT_EQ(image.pixelColor(50, 15), QColor(0, 255, 0));
    // With no background rule for the item, the bar's blue is what remains visible, which shows
    // that the bar is painted even when the item adds nothing.
    rules("MenuBar { background.color: #0000ff; }");
    EXPECT_EQ(control(QStyle::CE_MenuBarItem, &barItem).pixelColor(50, 15), QColor(0, 0, 255));
}

// Frames.

class FrameTest : public ElementTest
{
protected:
    // The line width of 1 differs on purpose from the rule's border of 2, so a reported width of 2
    // can only come from the rules.
    QStyleOptionFrame frame(QFrame::Shape shape, const QRect &rect = QRect(0, 0, 60, 40))
    {
        QStyleOptionFrame option;
        prepare(option, rect);
        option.frameShape = shape;
        option.lineWidth = 1;
        return option;
    }
};

const QByteArray kFrameRules = "Frame { border: 2 #0000ff; background.color: #ff0000; }";

TEST_F(FrameTest, ScrollAreasAreFramedOnlyBesideOtherWidgets)
{
    rules(kFrameRules);
    QWidget alone;
    // The layout and the tree become children of the widget on the stack, which deletes them at
    // the end of the test. The tree has no neighbour and the spacing is 0; the second case changes
    // both.
    auto *aloneLayout = new QVBoxLayout(&alone);
    aloneLayout->setSpacing(0);
    auto *lonelyTree = new QTreeView;
    aloneLayout->addWidget(lonelyTree);
    QStyleOptionFrame option = frame(QFrame::StyledPanel);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, lonelyTree), 0);
    // The count equals the whole 120 by 60 image, so neither border nor background was painted.
    EXPECT_EQ(empty(control(QStyle::CE_ShapedFrame, &option, lonelyTree)), 120 * 60);

    QWidget beside;
    auto *besideLayout = new QVBoxLayout(&beside);
    besideLayout->setSpacing(6);
    auto *tree = new QTreeView;
    besideLayout->addWidget(tree);
    besideLayout->addWidget(new QLabel(QStringLiteral("label")));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, tree), 2);
    EXPECT_EQ(control(QStyle::CE_ShapedFrame, &option, tree).pixelColor(0, 20), QColor(0, 0, 255));

    // Two layouts deep: the inner layout's spacing decides.
    QWidget nested;
    auto *outer = new QVBoxLayout(&nested);
    outer->setSpacing(0);
    auto *inner = new QHBoxLayout;
    outer->addLayout(inner);
    // The tree is not in the window's top layout, whose spacing of 0 would mean no frame. The
    // search has to go down through the row to the column that holds the tree, with its spacing of
    // 4.
    auto *innerMost = new QVBoxLayout;
    inner->addLayout(innerMost);
    innerMost->setSpacing(4);
    auto *deepTree = new QTreeView;
    innerMost->addWidget(deepTree);
    innerMost->addWidget(new QLabel(QStringLiteral("x")));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, deepTree), 2);
}

TEST_F(FrameTest, PropertiesForceTheFrame)
{
    rules(kFrameRules);
    QWidget parent;
    auto *layout = new QVBoxLayout(&parent);
    layout->setSpacing(0);
    auto *tree = new QTreeView;
    layout->addWidget(tree);
    QStyleOptionFrame option = frame(QFrame::StyledPanel);
    // Alone in a layout with spacing 0, the tree would have no frame. The property overrides that
    // when true, and false gives 0 again.
    tree->setProperty("_breeze_force_frame", true);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, tree), 2);
    tree->setProperty("_breeze_force_frame", false);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, tree), 0);
    // Emptying the cache makes the paint build its element afresh under the current property
    // value. The plain widget below is no scroll area, so it gets its border without any property.
    elementCache().clear();
    EXPECT_EQ(empty(primitive(QStyle::PE_Frame, &option, tree)), 120 * 60);
    QWidget plain;
    EXPECT_EQ(primitive(QStyle::PE_Frame, &option, &plain).pixelColor(0, 20), QColor(0, 0, 255));
}

TEST_F(FrameTest, FramesWithoutShapePaintTheirBackgroundWhenFilling)
{
    rules(kFrameRules);
    QStyleOptionFrame option = frame(QFrame::NoFrame);
    QWidget widget;
    EXPECT_EQ(empty(primitive(QStyle::PE_Frame, &option, &widget)), 120 * 60);
    widget.setAutoFillBackground(true);
    // The same option and widget were painted just before, so the cache is emptied to make the new
    // fill setting count. Only the background then appears: (20, 20) is red, while column 0, where
    // the border would be, stays transparent.
    elementCache().clear();
    const QImage image = primitive(QStyle::PE_Frame, &option, &widget);
    EXPECT_EQ(image.pixelColor(20, 20), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(0, 20).alpha(), 0);
}

TEST_F(FrameTest, ContentsLessTheRoundedBorders)
{
    rules("Frame { border: 1.5 #000; }");
    QStyleOptionFrame option = frame(QFrame::StyledPanel);
    // The qualified call skips the style's override and gives Qt's plain rectangle. The border of
    // 1.5 is rounded up to 2 and taken off each side, which keeps the contents clear of the border
    // in whole pixels.
    const QRect common = style->QCommonStyle::subElementRect(QStyle::SE_FrameContents, &option, nullptr);
    EXPECT_EQ(style->subElementRect(QStyle::SE_FrameContents, &option), common.adjusted(2, 2, -2, -2));
}

TEST_F(FrameTest, ShapesAndHints)
{
    // The first rule matches an attribute made from the frame shape, the second a hint made from
    // the option's features. Each option satisfies only one of them, so the colour tells which
    // rule applied.
    rules("Frame[shape=horizontal-line] { background.color: #00ff00; }\nFrame.flat { background.color: #ff0000; }");
    QStyleOptionFrame line = frame(QFrame::HLine);
    EXPECT_EQ(control(QStyle::CE_ShapedFrame, &line).pixelColor(30, 20), QColor(0, 255, 0));
    QStyleOptionFrame flat = frame(QFrame::Box);
    flat.features = QStyleOptionFrame::Flat;
    EXPECT_EQ(control(QStyle::CE_ShapedFrame, &flat).pixelColor(30, 20), QColor(255, 0, 0));
}

TEST_F(FrameTest, GroupBoxes)
{
    rules(R"(
        GroupBox { layout.padding: 6 8; border: 1 #000; icon.size: 16; icon.alignment: start top 0;
                   text.alignment: start top 1; layout.spacing: 4; }
    )");
    QGroupBox box(QStringLiteral("Title"));
    box.setCheckable(true);
    QStyleOptionGroupBox option;
    prepare(option, QRect(0, 0, 200, 100));
    option.text = QStringLiteral("Title");
    option.subControls = QStyle::SC_All;
    const QRect check = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, &box);
    const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    // The check box starts at the left padding of 8; the border of 1 is not added. Order 0 puts it
    // before the title, which has order 1 in the same group.
    EXPECT_EQ(check.x(), 8);
    EXPECT_GT(label.x(), check.right());
    EXPECT_NEAR(check.center().y(), label.center().y(), 1);
    EXPECT_EQ(style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, &box), option.rect);
    const QRect contents = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, &box);
    EXPECT_GE(contents.top(), label.bottom());
    EXPECT_TRUE(option.rect.contains(contents));

    option.direction = Qt::RightToLeft;
    const QRect mirrored = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    // Mirroring happens inside the option's rectangle: a label at x 28 and 30 wide, say, would
    // move to 200 - 28 - 30 = 142.
    EXPECT_EQ(mirrored, QStyle::visualRect(Qt::RightToLeft, option.rect, label));

    option.features = QStyleOptionFrame::Flat | QStyleOptionFrame::Rounded;
    style->drawComplexControl(QStyle::CC_GroupBox, &option, nullptr, &box);
    EXPECT_EQ(hintsOf(served<GroupBoxElement>(RequestKind::ComplexControl, QStyle::CC_GroupBox, &option, &box)),
              (QStringList{"flat", "rounded"}));
}

TEST_F(FrameTest, CheckBoxKeepsItsPlaceWithAnotherAlignment)
{
    rules(R"(
        GroupBox { layout.padding: 6 8; icon.size: 16; icon.alignment: start top 0; text.alignment: start bottom 1; }
    )");
    QGroupBox box(QStringLiteral("Title"));
    box.setCheckable(true);
    QStyleOptionGroupBox option;
    prepare(option, QRect(0, 0, 200, 100));
    option.text = QStringLiteral("Title");
    const QRect check = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, &box);
    // With the title at the bottom, the check box is not moved to line up with it. It stays at the
    // left padding 8 and top padding 6, at its icon size of 16.
    EXPECT_EQ(check, QRect(8, 6, 16, 16));
}

TEST_F(FrameTest, PanelsAndHints)
{
    rules(R"(
        FocusFrame { layout.padding: 1 3; background.color: #ff0000; }
        RubberBand { background.color: #00ff00; }
        StatusBar { background.color: #0000ff; }
        StatusBar Item { background.color: #ffff00; }
        ToolTip { border: 3 #000; background.color: #00ffff; }
        Widget { background.color: #ff00ff; }
    )");
    QStyleOptionFocusRect focus;
    prepare(focus, QRect(0, 0, 60, 40));
    // Padding "1 3" is vertical then horizontal, so the horizontal margin is 3 and the vertical
    // one 1.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_FocusFrameHMargin, &focus), 3);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_FocusFrameVMargin, &focus), 1);
    EXPECT_EQ(primitive(QStyle::PE_FrameFocusRect, &focus).pixelColor(30, 20), QColor(255, 0, 0));
    // This state changes no colour here, as no rule uses the hint, so the test reads it from the
    // element after a draw without a painter.
    focus.state |= QStyle::State_FocusAtBorder;
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, nullptr);
    EXPECT_EQ(hintsOf(served<FocusElement>(RequestKind::Primitive, QStyle::PE_FrameFocusRect, &focus)),
              QStringList{"focus-at-border"});

    QStyleOptionRubberBand band;
    prepare(band, QRect(0, 0, 60, 40));
    EXPECT_EQ(control(QStyle::CE_RubberBand, &band).pixelColor(30, 20), QColor(0, 255, 0));
    QStyleOption plain;
    prepare(plain, QRect(0, 0, 60, 40));
    EXPECT_EQ(primitive(QStyle::PE_PanelStatusBar, &plain).pixelColor(30, 20), QColor(0, 0, 255));
    EXPECT_EQ(primitive(QStyle::PE_FrameStatusBarItem, &plain).pixelColor(30, 20), QColor(255, 255, 0));
    EXPECT_EQ(primitive(QStyle::PE_Widget, &plain).pixelColor(30, 20), QColor(255, 0, 255));
    QStyleOptionFrame tip;
    prepare(tip, QRect(0, 0, 60, 40));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, &tip), 3);
    EXPECT_EQ(primitive(QStyle::PE_PanelTipLabel, &tip).pixelColor(30, 20), QColor(0, 255, 255));

    // These hints are asked for without option or widget, and none of the rules above mention
    // them. The enum values are cast because styleHint returns a plain int.
    EXPECT_EQ(style->styleHint(QStyle::SH_FormLayoutWrapPolicy), int(QFormLayout::DontWrapRows));
    EXPECT_EQ(style->styleHint(QStyle::SH_FormLayoutFieldGrowthPolicy), int(QFormLayout::ExpandingFieldsGrow));
    EXPECT_EQ(style->styleHint(QStyle::SH_FormLayoutFormAlignment), int(Qt::AlignLeft | Qt::AlignTop));
    EXPECT_EQ(style->styleHint(QStyle::SH_FormLayoutLabelAlignment), int(Qt::AlignRight));
}

} // namespace
