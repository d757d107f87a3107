// Dock widgets, title bars, size grips, splitters, item views, headers and
// tree branches.

#include "elementFixture.hpp"

#include "elements/itemViewElements.hpp"
#include "elements/windowPartElements.hpp"

#include <QListView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

// Checks that a widget style turns rule sheets into the right metrics, rectangles, icons and
// pixels for window parts and item views. Each test loads its rules first, fills a style option,
// then asks the style for values or renders into an image and samples pixels. Where geometry and
// colour can't show a result, the test draws once and fetches the element that served the request,
// to read its hints, attributes or child rectangles. Both fixtures build on ElementTest, and the
// item view tests that need a full item option get it from one shared helper.
class WindowPartTest : public ElementTest
{
};

TEST_F(WindowPartTest, DockWidgetTitles)
{
    // The third value of layout.alignment orders the buttons within the end group: close, with 1,
    // sits outermost and float, with 0, to its left. No spacing is set, so the two touch.
    rules(R"(
        DockWidget { layout.padding: 2 4; background.color: #ff0000; text.color: #000; }
        DockWidget CloseButton { layout.size: 16; layout.alignment: end center 1; icon.name: media-record-symbolic; }
        DockWidget FloatButton { layout.size: 14; layout.alignment: end center 0; }
        PaneSize { layout.size: 3; }
    )");
    QStyleOptionDockWidget option;
    prepare(option, QRect(0, 0, 200, 24));
    // The option is neither closable nor floatable and has no title yet, so the parts asked for
    // collapse to an empty rectangle instead of reserving room.
    EXPECT_EQ(style->subElementRect(QStyle::SE_DockWidgetCloseButton, &option), QRect(0, 0, 0, 0));
    EXPECT_EQ(style->subElementRect(QStyle::SE_DockWidgetTitleBarText, &option), QRect(0, 0, 0, 0));
    option.closable = true;
    option.floatable = true;
    option.title = QStringLiteral("Dock");
    // The vertical padding of 2 leaves 20 of the 24 pixels. The 16 pixel button is centred there
    // at 2 + (20 - 16) / 2 = 4, and the 14 pixel float button at 2 + (20 - 14) / 2 = 5.
    EXPECT_EQ(style->subElementRect(QStyle::SE_DockWidgetCloseButton, &option), QRect(200 - 4 - 16, 4, 16, 16));
    EXPECT_EQ(style->subElementRect(QStyle::SE_DockWidgetFloatButton, &option), QRect(200 - 4 - 16 - 14, 5, 14, 14));
    EXPECT_EQ(style->subElementRect(QStyle::SE_DockWidgetTitleBarText, &option).x(), 4);
    EXPECT_EQ(style->subElementRect(QStyle::SE_DockWidgetIcon, &option), QRect(0, 0, 0, 0));
    // Column 100 lies between the short title, which starts at 4, and the float button, which
    // starts at 166, so the sample can only hit background.
    EXPECT_EQ(control(QStyle::CE_DockWidgetTitle, &option, nullptr, QSize(200, 24)).pixelColor(100, 12),
              QColor(255, 0, 0));

    EXPECT_EQ(style->standardIcon(QStyle::SP_DockWidgetCloseButton, &option).name(),
              QStringLiteral("media-record-symbolic"));
    // No rule names an icon for the float button, so this is the name used without one, in
    // contrast to the close button above, whose icon comes from the rules.
    EXPECT_EQ(style->standardIcon(QStyle::SP_TitleBarNormalButton, &option).name(), QStringLiteral("window-restore"));
    // Without a dock option the common style answers.
    QStyleOption plain;
    EXPECT_NE(style->standardIcon(QStyle::SP_TitleBarNormalButton, &plain).name(), QStringLiteral("window-restore"));
}

TEST_F(WindowPartTest, TitleBars)
{
    rules(R"(
        TitleBar { layout.height: 26; layout.padding: 3 6; layout.spacing: 4; icon.size: 16; text.alignment: center center;
                   background.color: #ff0000; text.color: #000000; }
        TitleBar CloseButton, TitleBar MinimizeButton, TitleBar ShadeButton { layout.size: 18; layout.alignment: end center; }
        TitleBar NormalButton { layout.size: 21; }
    )");
    QStyleOptionTitleBar option;
    prepare(option, QRect(0, 0, 220, 26));
    option.text = QStringLiteral("Document");
    option.titleBarFlags = Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowShadeButtonHint;
    option.subControls = QStyle::SC_All;
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TitleBarHeight, &option), 26);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TitleBarButtonIconSize, &option), 16);
    // The metric is a single number for all buttons. It matches the 21 of NormalButton, the
    // largest size in the rules, although the others are 18.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TitleBarButtonSize, &option), 21);
    const QRect label = style->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel);
    EXPECT_GT(label.width(), 30);
    // The flags ask only for a title, a close button and a shade button, and the window is in its
    // normal state, so there is no restore button to place even though subControls requests
    // everything.
    EXPECT_EQ(style->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarNormalButton), QRect(0, 0, 0, 0));
    // Shade and unshade share one slot, so asking for either must give the same rectangle.
    EXPECT_EQ(style->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarUnshadeButton),
              style->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarShadeButton));
    EXPECT_FALSE(style->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton).isEmpty());
    const QImage image = complex(QStyle::CC_TitleBar, &option, nullptr, QSize(220, 26));
    EXPECT_GT(ostratest::countPixels(image, label, QColor(0, 0, 0), 90), 10);

    // Without a title or system menu hint no title is laid out or painted.
    QStyleOptionTitleBar untitled = option;
    untitled.titleBarFlags = Qt::WindowCloseButtonHint;
    EXPECT_EQ(style->subControlRect(QStyle::CC_TitleBar, &untitled, QStyle::SC_TitleBarLabel), QRect(0, 0, 0, 0));
    const QImage plain = complex(QStyle::CC_TitleBar, &untitled, nullptr, QSize(220, 26));
    // The probed strip spans columns 40 to 159, clear of the close button at the right end, so any
    // dark pixel found there would have to come from a title.
    EXPECT_EQ(ostratest::countPixels(plain, QRect(40, 0, 120, 26), QColor(0, 0, 0), 90), 0);

    option.titleBarState = Qt::WindowMaximized;
    style->drawComplexControl(QStyle::CC_TitleBar, &option, nullptr);
    // The whole hint list is compared, so a maximized title bar must carry this hint and no other.
    EXPECT_EQ(hintsOf(served<TitleBarElement>(RequestKind::ComplexControl, QStyle::CC_TitleBar, &option)),
              QStringList{"maximized"});
}

TEST_F(WindowPartTest, GripsSplittersAndCorners)
{
    rules(R"(
        SizeGrip { layout.size: 13; background.color: #ff0000; }
        Splitter { layout.size: 7; background.color: #00ff00; }
        ScrollAreaCorner { background.color: #0000ff; }
    )");
    QStyleOptionSizeGrip grip;
    prepare(grip, QRect(0, 0, 20, 20));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SizeGripSize, &grip), 13);
    EXPECT_EQ(control(QStyle::CE_SizeGrip, &grip).pixelColor(10, 10), QColor(255, 0, 0));
    QStyleOption plain;
    prepare(plain, QRect(0, 0, 20, 20));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SplitterWidth, &plain), 7);
    // Dock separators take their extent from the Splitter rule, and the dock resize handle below
    // is painted with its colour too. Changing that rule therefore affects both kinds of handle.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, &plain), 7);
    EXPECT_EQ(control(QStyle::CE_Splitter, &plain).pixelColor(10, 10), QColor(0, 255, 0));
    EXPECT_EQ(primitive(QStyle::PE_IndicatorDockWidgetResizeHandle, &plain).pixelColor(10, 10), QColor(0, 255, 0));
    EXPECT_EQ(primitive(QStyle::PE_PanelScrollAreaCorner, &plain).pixelColor(10, 10), QColor(0, 0, 255));

    rules("");
    QStyleOption wide;
    prepare(wide, QRect(0, 0, 33, 20));
    // Here the width of the option's rectangle is the answer: 33, not the height of 20. With no
    // option there is no rectangle to read, and the metric is 0.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SplitterWidth, &wide), 33);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SplitterWidth), 0);
}

// Item views.

class ItemViewTest : public ElementTest
{
protected:
    // Builds an item with text, an icon and a middle position, which tests then adjust. The option
    // keeps only a raw pointer to the view, so the view must outlive it. The pixmap is never
    // filled, so only its 16 by 16 size is meaningful, not its pixels.
    QStyleOptionViewItem viewItem(const QWidget *view)
    {
        QStyleOptionViewItem option;
        prepare(option, QRect(0, 0, 160, 24));
        option.text = QStringLiteral("Item");
        option.icon = QIcon(QPixmap(16, 16));
        option.decorationSize = QSize(16, 16);
        option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
        option.widget = view;
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.decorationAlignment = Qt::AlignCenter;
        option.viewItemPosition = QStyleOptionViewItem::Middle;
        return option;
    }
};

TEST_F(ItemViewTest, TextSitsOneSpacingFromTheIcon)
{
    rules("ItemViewItem { layout.spacing: 5; }");
    QListView view;
    QStyleOptionViewItem option = viewItem(&view);
    // Placing the icon on the right makes the text end where the icon's gap begins, so the spacing
    // shows up as a plain difference between two edges.
    option.decorationPosition = QStyleOptionViewItem::Right;
    style->drawControl(QStyle::CE_ItemViewItem, &option, nullptr);
    auto *element = served<ItemViewElement>(RequestKind::Control, QStyle::CE_ItemViewItem, &option);
    // A fatal check, since the element is dereferenced right after it.
    ASSERT_NE(element, nullptr);
    const QRectF icon = element->subElementRectOf(QStringLiteral("Icon"));
    const QRectF text = element->subElementRectOf(QStringLiteral("Text"));
    EXPECT_DOUBLE_EQ(text.x() + text.width(), icon.x() - 5);
    QStyleOptionViewItem inset(option);
    // The qualified call bypasses the style's own override and gives the common style's width. The
    // element's text keeps that full width: the spacing moves it without shrinking it, unlike the
    // rectangle answered below.
    EXPECT_DOUBLE_EQ(text.width(), style->QCommonStyle::subElementRect(QStyle::SE_ItemViewItemText, &inset).width());
    // The answered text rectangle is narrowed by the spacing.
    const QRect answered = style->subElementRect(QStyle::SE_ItemViewItemText, &option);
    EXPECT_EQ(answered.width(), qRound(text.width() - 5));
}

TEST_F(ItemViewTest, BackgroundsFromBrushesPalettesAndRules)
{
    rules("ItemViewItem { background.color: #ff0000; border: 1 #0000ff; corners: 4; }");
    QTreeView view;
    QStyleOptionViewItem option = viewItem(&view);
    // Text and icon are removed so that the pixel sampled in the middle of the row shows
    // background alone.
    option.text.clear();
    option.icon = QIcon();
    const QImage ruled = primitive(QStyle::PE_PanelItemViewItem, &option, nullptr, QSize(160, 24));
    EXPECT_EQ(ruled.pixelColor(80, 12), QColor(255, 0, 0));
    EXPECT_EQ(ruled.pixelColor(80, 0), QColor(0, 0, 255));

    // The item's own brush replaces both rule colours. Row 0, blue from the border before, turns
    // green as well, while the shape still follows the rules.
    option.backgroundBrush = QColor(0, 255, 0);
    const QImage brushed = primitive(QStyle::PE_PanelItemViewItem, &option, nullptr, QSize(160, 24));
    EXPECT_EQ(brushed.pixelColor(80, 12), QColor(0, 255, 0));
    EXPECT_EQ(brushed.pixelColor(80, 0), QColor(0, 255, 0));
    EXPECT_EQ(brushed.pixelColor(0, 0).alpha(), 0); // the rules' corner radius

    // Selection changes only where the brush reaches: the centre stays green, but row 0, where the
    // 1 pixel border lies, goes from green to transparent.
    option.state |= QStyle::State_Selected;
    const QImage selected = primitive(QStyle::PE_PanelItemViewItem, &option, nullptr, QSize(160, 24));
    EXPECT_EQ(selected.pixelColor(80, 12), QColor(0, 255, 0));
    EXPECT_EQ(selected.pixelColor(80, 0).alpha(), 0); // background only, inside the border
}

TEST_F(ItemViewTest, HintsAndPositions)
{
    rules("ItemViewItem { layout.width: 1; }");
    QTableView table;
    // With single items selectable, each cell stands alone. The position is therefore "onlyone"
    // even though the option itself says Middle.
    table.setSelectionBehavior(QAbstractItemView::SelectItems);
    QStyleOptionViewItem option = viewItem(&table);
    option.features |= QStyleOptionViewItem::Alternate;
    option.state |= QStyle::State_Open;
    style->drawControl(QStyle::CE_ItemViewItem, &option, nullptr);
    auto *element = served<ItemViewElement>(RequestKind::Control, QStyle::CE_ItemViewItem, &option);
    // List equality also fixes the order of the hints. The Alternate feature and the Open state
    // set above account for the last two.
    EXPECT_EQ(hintsOf(element), (QStringList{"inside-table", "hover-enabled", "alternating-colors", "expanded"}));
    EXPECT_EQ(element->elementList.constLast()->attribute(QStringLiteral("position")).toString(),
              QStringLiteral("onlyone"));
    EXPECT_EQ(element->elementList.constLast()->attribute(QStringLiteral("display")).toString(),
              QStringLiteral("text-after-icon"));
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    // The selection behaviour belongs to the view, not to the option, so the element is updated
    // explicitly before its position is read again. With whole rows selected, the option's Middle
    // then shows through.
    element->update();
    EXPECT_EQ(element->elementList.constLast()->attribute(QStringLiteral("position")).toString(),
              QStringLiteral("middle"));
}

TEST_F(ItemViewTest, CheckIndicatorTakesTheCheckBoxSize)
{
    // Both rules use 12, so the rectangle reserved in the item and the indicator painted in it
    // agree, and the centre of the answered rectangle must show the indicator's green.
    rules(
        "ItemViewItem CheckBox { layout.size: 12; }\nCheckBox Indicator { layout.size: 12; background.color: #00ff00; }");
    QListView view;
    QStyleOptionViewItem option = viewItem(&view);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = Qt::Checked;
    const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option);
    EXPECT_EQ(check.size(), QSize(12, 12));
    const QImage image = control(QStyle::CE_ItemViewItem, &option, nullptr, QSize(160, 24));
    EXPECT_EQ(image.pixelColor(check.center()), QColor(0, 255, 0));
}

TEST_F(ItemViewTest, HeaderSections)
{
    rules(R"(
        HeaderViewDelegate { layout.size: 30 27; layout.padding: 2 6; layout.spacing: 4; background.color: #ff0000; }
        HeaderViewDelegate Indicator { layout.size: 10; layout.alignment: end center; }
    )");
    QStyleOptionHeader option;
    prepare(option, QRect(0, 0, 120, 26));
    option.text = QStringLiteral("Name");
    option.orientation = Qt::Horizontal;
    // The rule's size is read by orientation: a horizontal header takes the width, 30, as its
    // default section size, and a vertical one the height, 27.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_HeaderDefaultSectionSizeHorizontal, &option), 30);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_HeaderDefaultSectionSizeVertical, &option), 27);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_HeaderMargin, &option), 4);
    // No sort indicator is set yet, so the mark takes no room. The plain size measured next is the
    // baseline for the sorted one.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_HeaderMarkSize, &option), 0);
    const QSize plain = style->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(10, 10));
    option.sortIndicator = QStyleOptionHeader::SortUp;
    const QRect arrow = style->subElementRect(QStyle::SE_HeaderArrow, &option);
    EXPECT_EQ(arrow.size(), QSize(10, 10));
    // QRect::right() is the last column inside the rectangle, hence the final 1. The 10 pixel
    // arrow covers columns 100 to 109.
    EXPECT_EQ(arrow.right(), 120 - 6 - 4 - 1); // the end group counts a spacing after the arrow
    const QSize sorted = style->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(10, 10));
    // Sorting adds the arrow's 10 pixels and one spacing of 4, so the section grows by 14.
    EXPECT_EQ(sorted.width(), plain.width() + 10 + 4);
    style->drawControl(QStyle::CE_Header, &option, nullptr);
    // QHeaderView reports a descending order as SortUp, so the hint names the sort order and not
    // the direction of the arrow.
    EXPECT_EQ(hintsOf(served<HeaderElement>(RequestKind::Control, QStyle::CE_Header, &option)),
              QStringList{"sort-descending"});
    // A vertical header does not add the arrow.
    option.orientation = Qt::Vertical;
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(10, 10)).width(), plain.width());
    EXPECT_EQ(control(QStyle::CE_HeaderSection, &option).pixelColor(60, 13), QColor(255, 0, 0));
    // The empty area of a header has no header option and draws nothing.
    QStyleOption area;
    prepare(area, QRect(0, 0, 50, 26));
    // The count must reach 120 * 60 = 7200 pixels, so nothing may be painted even outside the
    // option's own 50 by 26 area.
    EXPECT_EQ(empty(control(QStyle::CE_HeaderEmptyArea, &area)), 120 * 60);
}

TEST_F(ItemViewTest, TreeBranches)
{
    QTemporaryDir icons;
    rules(
        "TreeViewDelegate Indicator { layout.size: 12; icon.color: #ff0000; }\nTreeViewDelegate Indentation { layout.size: 22; }");
    QTreeView tree;
    QStyleOption option;
    // The Children state is what calls for an arrow. The last drawing in this test drops it, keeps
    // Item, and must come out blank.
    prepare(option, QRect(0, 0, 20, 20), QStyle::State_Enabled | QStyle::State_Children | QStyle::State_Item);
    // Closed: the right-pointing arrow, whose tip is on the right.
    const QImage closed = primitive(QStyle::PE_IndicatorBranch, &option, &tree);
    EXPECT_EQ(closed.pixelColor(9, 10), QColor(255, 0, 0));
    // A 12 pixel indicator centred in the 20 pixel square covers 4 to 15. This point is inside
    // that square but above the narrowing tip, so it tells a right-pointing arrow from a filled
    // box.
    EXPECT_EQ(closed.pixelColor(13, 6).alpha(), 0);
    option.state |= QStyle::State_Open;
    // Both drawings use the same option object, so the cache is emptied to keep the open image
    // from depending on the element made for the closed one.
    elementCache().clear();
    const QImage open = primitive(QStyle::PE_IndicatorBranch, &option, &tree);
    EXPECT_EQ(open.pixelColor(10, 9), QColor(255, 0, 0));
    EXPECT_NE(open, closed);
    option.state = QStyle::State_Enabled | QStyle::State_Item;
    EXPECT_EQ(empty(primitive(QStyle::PE_IndicatorBranch, &option, &tree)), 120 * 60);
    // Only the widget is passed here: the indentation must come from the rules without a style
    // option.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, &tree), 22);
}

} // namespace
