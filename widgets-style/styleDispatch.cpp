// The style requests of OstraStyle: which element class serves which value,
// the conversion of its answers, the style's fixed answers and the fallbacks
// to the common style.

#include "ostraStyle.hpp"

#include "abstractElement.hpp"
#include "elementCache.hpp"
#include "elements/elementFactories.hpp"

#include <Ostra/StyleRegistry.h>

#include <QAbstractItemView>
#include <QGraphicsView>
#include <QMainWindow>
#include <QPainter>
#include <QStyleOption>

#include <cmath>
#include <limits>

namespace {

// One row of a dispatch table: the request values from first to last, both included, go to one
// factory. A range relies on the order of Qt's enums. PE_IndicatorArrowDown to PE_IndicatorArrowUp
// also takes in the left and right arrows that lie between them, so check what a range encloses
// before widening it.
struct DispatchEntry {
    int first;
    int last;
    // Rows may share a factory, as PE_Frame and PE_FrameWindow do; the table just points at it.
    const ElementFactory *factory;
};

// A primitive without a row goes on to the switch in drawPrimitive, which redirects a few to
// another primitive and leaves the rest to the common style. The range from PE_IndicatorSpinDown
// to PE_IndicatorSpinUp includes the minus and plus signs.
const DispatchEntry kPrimitiveElements[] = {
    {QStyle::PE_Frame, QStyle::PE_Frame, &factories::Frame},
    {QStyle::PE_FrameDefaultButton, QStyle::PE_FrameDefaultButton, &factories::Button},
    {QStyle::PE_FrameDockWidget, QStyle::PE_FrameDockWidget, &factories::Frame},
    {QStyle::PE_FrameFocusRect, QStyle::PE_FrameFocusRect, &factories::Focus},
    {QStyle::PE_FrameGroupBox, QStyle::PE_FrameGroupBox, &factories::GroupBox},
    {QStyle::PE_FrameLineEdit, QStyle::PE_FrameLineEdit, &factories::LineEdit},
    {QStyle::PE_FrameMenu, QStyle::PE_FrameMenu, &factories::Menu},
    {QStyle::PE_FrameStatusBarItem, QStyle::PE_FrameStatusBarItem, &factories::StatusBar},
    {QStyle::PE_FrameTabWidget, QStyle::PE_FrameTabWidget, &factories::TabWidget},
    {QStyle::PE_FrameWindow, QStyle::PE_FrameWindow, &factories::Frame},
    {QStyle::PE_FrameButtonBevel, QStyle::PE_FrameButtonBevel, &factories::Button},
    {QStyle::PE_FrameButtonTool, QStyle::PE_FrameButtonTool, &factories::ToolButton},
    {QStyle::PE_FrameTabBarBase, QStyle::PE_FrameTabBarBase, &factories::TabBar},
    {QStyle::PE_PanelButtonCommand, QStyle::PE_PanelButtonBevel, &factories::Button},
    {QStyle::PE_PanelButtonTool, QStyle::PE_PanelButtonTool, &factories::ToolButton},
    {QStyle::PE_PanelMenuBar, QStyle::PE_PanelMenuBar, &factories::MenuBar},
    {QStyle::PE_PanelToolBar, QStyle::PE_PanelToolBar, &factories::ToolBar},
    {QStyle::PE_PanelLineEdit, QStyle::PE_PanelLineEdit, &factories::LineEdit},
    {QStyle::PE_IndicatorArrowDown, QStyle::PE_IndicatorArrowUp, &factories::Indicator},
    {QStyle::PE_IndicatorBranch, QStyle::PE_IndicatorBranch, &factories::TreeView},
    {QStyle::PE_IndicatorButtonDropDown, QStyle::PE_IndicatorButtonDropDown, &factories::Indicator},
    {QStyle::PE_IndicatorCheckBox, QStyle::PE_IndicatorCheckBox, &factories::CheckBox},
    {QStyle::PE_IndicatorDockWidgetResizeHandle, QStyle::PE_IndicatorDockWidgetResizeHandle, &factories::Splitter},
    {QStyle::PE_IndicatorHeaderArrow, QStyle::PE_IndicatorHeaderArrow, &factories::Header},
    {QStyle::PE_IndicatorProgressChunk, QStyle::PE_IndicatorProgressChunk, &factories::ProgressBar},
    {QStyle::PE_IndicatorRadioButton, QStyle::PE_IndicatorRadioButton, &factories::RadioButton},
    {QStyle::PE_IndicatorSpinDown, QStyle::PE_IndicatorSpinUp, &factories::SpinBox},
    {QStyle::PE_IndicatorToolBarHandle, QStyle::PE_IndicatorToolBarSeparator, &factories::ToolBarAnyOption},
    {QStyle::PE_PanelTipLabel, QStyle::PE_PanelTipLabel, &factories::ToolTip},
    {QStyle::PE_PanelScrollAreaCorner, QStyle::PE_PanelScrollAreaCorner, &factories::ScrollAreaCorner},
    {QStyle::PE_Widget, QStyle::PE_Widget, &factories::Widget},
    {QStyle::PE_PanelItemViewItem, QStyle::PE_PanelItemViewItem, &factories::ItemView},
    {QStyle::PE_PanelStatusBar, QStyle::PE_PanelStatusBar, &factories::StatusBar},
    {QStyle::PE_IndicatorTabClose, QStyle::PE_IndicatorTabClose, &factories::TabCloseButton},
    {QStyle::PE_PanelMenu, QStyle::PE_PanelMenu, &factories::Menu},
};

// The whole control, its shape and its label share a factory, so the pieces of one control come
// from the same element class. The tool box tab needs two rows because its values are not adjacent
// in Qt's enum; one range over both would swallow the controls in between.
const DispatchEntry kControlElements[] = {
    {QStyle::CE_PushButton, QStyle::CE_PushButtonLabel, &factories::Button},
    {QStyle::CE_CheckBox, QStyle::CE_CheckBoxLabel, &factories::CheckBox},
    {QStyle::CE_RadioButton, QStyle::CE_RadioButtonLabel, &factories::RadioButton},
    {QStyle::CE_TabBarTab, QStyle::CE_TabBarTabLabel, &factories::Tab},
    {QStyle::CE_ProgressBar, QStyle::CE_ProgressBarLabel, &factories::ProgressBar},
    {QStyle::CE_MenuItem, QStyle::CE_MenuItem, &factories::MenuItem},
    {QStyle::CE_MenuBarItem, QStyle::CE_MenuBarItem, &factories::MenuBarItem},
    {QStyle::CE_MenuBarEmptyArea, QStyle::CE_MenuBarEmptyArea, &factories::MenuBar},
    {QStyle::CE_ToolButtonLabel, QStyle::CE_ToolButtonLabel, &factories::ToolButton},
    {QStyle::CE_Header, QStyle::CE_HeaderLabel, &factories::Header},
    {QStyle::CE_ToolBoxTab, QStyle::CE_ToolBoxTab, &factories::ToolBoxTab},
    {QStyle::CE_SizeGrip, QStyle::CE_SizeGrip, &factories::SizeGrip},
    {QStyle::CE_Splitter, QStyle::CE_Splitter, &factories::Splitter},
    {QStyle::CE_RubberBand, QStyle::CE_RubberBand, &factories::RubberBand},
    {QStyle::CE_DockWidgetTitle, QStyle::CE_DockWidgetTitle, &factories::DockWidget},
    {QStyle::CE_ScrollBarAddLine, QStyle::CE_ScrollBarLast, &factories::ScrollBar},
    {QStyle::CE_FocusFrame, QStyle::CE_FocusFrame, &factories::Frame},
    {QStyle::CE_ComboBoxLabel, QStyle::CE_ComboBoxLabel, &factories::ComboBox},
    {QStyle::CE_ToolBar, QStyle::CE_ToolBar, &factories::ToolBar},
    {QStyle::CE_ToolBoxTabShape, QStyle::CE_ToolBoxTabLabel, &factories::ToolBoxTab},
    {QStyle::CE_HeaderEmptyArea, QStyle::CE_HeaderEmptyArea, &factories::HeaderAnyOption},
    {QStyle::CE_ItemViewItem, QStyle::CE_ItemViewItem, &factories::ItemView},
    {QStyle::CE_ShapedFrame, QStyle::CE_ShapedFrame, &factories::Frame},
};

// Used for painting and for sub-control rectangles alike, so that what is drawn and what the mouse
// hits come from the same class. CC_Dial, for example, has no row and is left to the common style.
const DispatchEntry kComplexControls[] = {
    {QStyle::CC_SpinBox, QStyle::CC_SpinBox, &factories::SpinBox},
    {QStyle::CC_ComboBox, QStyle::CC_ComboBox, &factories::ComboBox},
    {QStyle::CC_ScrollBar, QStyle::CC_ScrollBar, &factories::ScrollBar},
    {QStyle::CC_Slider, QStyle::CC_Slider, &factories::Slider},
    {QStyle::CC_ToolButton, QStyle::CC_ToolButton, &factories::ToolButton},
    {QStyle::CC_TitleBar, QStyle::CC_TitleBar, &factories::TitleBar},
    {QStyle::CC_GroupBox, QStyle::CC_GroupBox, &factories::GroupBox},
};

// The check box and radio button ranges end at the contents. Their focus and click rectangles
// follow later in Qt's enum and are therefore answered by the common style, as is the focus
// rectangle of an item view item.
const DispatchEntry kSubElements[] = {
    {QStyle::SE_PushButtonContents, QStyle::SE_PushButtonFocusRect, &factories::Button},
    {QStyle::SE_CheckBoxIndicator, QStyle::SE_CheckBoxContents, &factories::CheckBox},
    {QStyle::SE_RadioButtonIndicator, QStyle::SE_RadioButtonContents, &factories::RadioButton},
    {QStyle::SE_ProgressBarGroove, QStyle::SE_ProgressBarLabel, &factories::ProgressBar},
    {QStyle::SE_ToolBoxTabContents, QStyle::SE_ToolBoxTabContents, &factories::ToolBoxTab},
    {QStyle::SE_HeaderLabel, QStyle::SE_HeaderArrow, &factories::Header},
    {QStyle::SE_ItemViewItemCheckIndicator, QStyle::SE_ItemViewItemCheckIndicator, &factories::ItemView},
    {QStyle::SE_LineEditContents, QStyle::SE_LineEditContents, &factories::LineEdit},
    {QStyle::SE_FrameContents, QStyle::SE_FrameContents, &factories::Frame},
    {QStyle::SE_DockWidgetCloseButton, QStyle::SE_DockWidgetIcon, &factories::DockWidget},
    {QStyle::SE_ItemViewItemDecoration, QStyle::SE_ItemViewItemText, &factories::ItemView},
    {QStyle::SE_PushButtonBevel, QStyle::SE_PushButtonBevel, &factories::Button},
};

// Each row covers a single type here. A type without a row, such as CT_MdiControls, is measured by
// the common style.
const DispatchEntry kContentsTypes[] = {
    {QStyle::CT_PushButton, QStyle::CT_PushButton, &factories::Button},
    {QStyle::CT_CheckBox, QStyle::CT_CheckBox, &factories::CheckBox},
    {QStyle::CT_RadioButton, QStyle::CT_RadioButton, &factories::RadioButton},
    {QStyle::CT_ToolButton, QStyle::CT_ToolButton, &factories::ToolButton},
    {QStyle::CT_ComboBox, QStyle::CT_ComboBox, &factories::ComboBox},
    {QStyle::CT_Splitter, QStyle::CT_Splitter, &factories::Splitter},
    {QStyle::CT_ProgressBar, QStyle::CT_ProgressBar, &factories::ProgressBar},
    {QStyle::CT_MenuItem, QStyle::CT_MenuItem, &factories::MenuItem},
    {QStyle::CT_MenuBarItem, QStyle::CT_MenuBarItem, &factories::MenuBarItem},
    {QStyle::CT_MenuBar, QStyle::CT_MenuBar, &factories::MenuBar},
    {QStyle::CT_Menu, QStyle::CT_Menu, &factories::Menu},
    {QStyle::CT_TabBarTab, QStyle::CT_TabBarTab, &factories::Tab},
    {QStyle::CT_Slider, QStyle::CT_Slider, &factories::Slider},
    {QStyle::CT_ScrollBar, QStyle::CT_ScrollBar, &factories::ScrollBar},
    {QStyle::CT_LineEdit, QStyle::CT_LineEdit, &factories::LineEdit},
    {QStyle::CT_SpinBox, QStyle::CT_SpinBox, &factories::SpinBox},
    {QStyle::CT_SizeGrip, QStyle::CT_SizeGrip, &factories::SizeGrip},
    {QStyle::CT_TabWidget, QStyle::CT_TabWidget, &factories::TabWidget},
    {QStyle::CT_HeaderSection, QStyle::CT_HeaderSection, &factories::Header},
    {QStyle::CT_GroupBox, QStyle::CT_GroupBox, &factories::GroupBox},
    {QStyle::CT_ItemViewItem, QStyle::CT_ItemViewItem, &factories::ItemView},
};

// Searched before kZeroMetrics, so a metric entered in both is answered by its element when there
// is one. Metrics that belong to no single control, such as the text cursor width and the general
// icon sizes, go to the Indicator factory. The two Menu rows are kept apart because
// PM_MenuTearoffHeight lies between them and stays with the common style.
const DispatchEntry kPixelMetrics[] = {
    {QStyle::PM_ButtonMargin, QStyle::PM_ButtonDefaultIndicator, &factories::Button},
    {QStyle::PM_MenuButtonIndicator, QStyle::PM_MenuButtonIndicator, &factories::MenuItem},
    {QStyle::PM_DefaultFrameWidth, QStyle::PM_DefaultFrameWidth, &factories::Frame},
    {QStyle::PM_SpinBoxFrameWidth, QStyle::PM_SpinBoxFrameWidth, &factories::SpinBox},
    {QStyle::PM_ComboBoxFrameWidth, QStyle::PM_ComboBoxFrameWidth, &factories::ComboBox},
    {QStyle::PM_ScrollBarExtent, QStyle::PM_ScrollBarSliderMin, &factories::ScrollBar},
    {QStyle::PM_SliderThickness, QStyle::PM_SliderLength, &factories::Slider},
    {QStyle::PM_DockWidgetSeparatorExtent, QStyle::PM_DockWidgetSeparatorExtent, &factories::Splitter},
    {QStyle::PM_DockWidgetFrameWidth, QStyle::PM_DockWidgetFrameWidth, &factories::DockWidget},
    {QStyle::PM_TabBarTabHSpace, QStyle::PM_TabBarTabVSpace, &factories::Tab},
    {QStyle::PM_TabBarBaseHeight, QStyle::PM_TabBarBaseHeight, &factories::TabBar},
    {QStyle::PM_ProgressBarChunkWidth, QStyle::PM_ProgressBarChunkWidth, &factories::ProgressBar},
    {QStyle::PM_SplitterWidth, QStyle::PM_SplitterWidth, &factories::Splitter},
    {QStyle::PM_TitleBarHeight, QStyle::PM_TitleBarHeight, &factories::TitleBar},
    {QStyle::PM_MenuHMargin, QStyle::PM_MenuPanelWidth, &factories::Menu},
    {QStyle::PM_MenuDesktopFrameWidth, QStyle::PM_MenuDesktopFrameWidth, &factories::Menu},
    {QStyle::PM_MenuBarItemSpacing, QStyle::PM_MenuBarHMargin, &factories::MenuBar},
    {QStyle::PM_IndicatorWidth, QStyle::PM_IndicatorHeight, &factories::CheckBox},
    {QStyle::PM_ExclusiveIndicatorWidth, QStyle::PM_ExclusiveIndicatorHeight, &factories::RadioButton},
    {QStyle::PM_HeaderMargin, QStyle::PM_HeaderGripMargin, &factories::Header},
    {QStyle::PM_TabBarScrollButtonWidth, QStyle::PM_TabBarScrollButtonWidth, &factories::TabBar},
    {QStyle::PM_ToolBarFrameWidth, QStyle::PM_ToolBarExtensionExtent, &factories::ToolBar},
    {QStyle::PM_ToolBarIconSize, QStyle::PM_ToolBarIconSize, &factories::ToolBar},
    {QStyle::PM_ListViewIconSize, QStyle::PM_LargeIconSize, &factories::Indicator},
    {QStyle::PM_FocusFrameVMargin, QStyle::PM_FocusFrameHMargin, &factories::Focus},
    {QStyle::PM_ToolTipLabelFrameWidth, QStyle::PM_ToolTipLabelFrameWidth, &factories::ToolTip},
    {QStyle::PM_CheckBoxLabelSpacing, QStyle::PM_CheckBoxLabelSpacing, &factories::CheckBox},
    {QStyle::PM_TabBarIconSize, QStyle::PM_TabBarIconSize, &factories::TabBar},
    {QStyle::PM_SizeGripSize, QStyle::PM_SizeGripSize, &factories::SizeGrip},
    {QStyle::PM_MessageBoxIconSize, QStyle::PM_MessageBoxIconSize, &factories::Indicator},
    {QStyle::PM_ButtonIconSize, QStyle::PM_ButtonIconSize, &factories::Button},
    {QStyle::PM_RadioButtonLabelSpacing, QStyle::PM_RadioButtonLabelSpacing, &factories::RadioButton},
    {QStyle::PM_TextCursorWidth, QStyle::PM_TextCursorWidth, &factories::Indicator},
    {QStyle::PM_TabCloseIndicatorWidth, QStyle::PM_TabCloseIndicatorHeight, &factories::TabCloseButton},
    {QStyle::PM_TreeViewIndentation, QStyle::PM_TreeViewIndentation, &factories::TreeView},
    {QStyle::PM_HeaderDefaultSectionSizeHorizontal, QStyle::PM_HeaderDefaultSectionSizeVertical, &factories::Header},
    {QStyle::PM_TitleBarButtonIconSize, QStyle::PM_TitleBarButtonSize, &factories::TitleBar},
    {QStyle::PM_LineEditIconSize, QStyle::PM_LineEditIconMargin, &factories::LineEdit},
};

// Metrics fixed at 0 when no element answers them.
constexpr QStyle::PixelMetric kZeroMetrics[] = {
    QStyle::PM_ButtonShiftHorizontal,       QStyle::PM_ButtonShiftVertical,    QStyle::PM_MenuBarPanelWidth,
    QStyle::PM_TabBarTabShiftHorizontal,    QStyle::PM_TabBarTabShiftVertical, QStyle::PM_TabBar_ScrollButtonOverlap,
    QStyle::PM_ScrollView_ScrollBarOverlap,
};

// A style hint with its constant answer, independent of option and widget.
struct FixedHint {
    QStyle::StyleHint hint;
    int value;
};

// These rows are matched before anything else in styleHint, so giving a hint to an element or to
// the switch there has no effect until its row is removed. The submenu delay is in milliseconds.
// With SH_ScrollBar_LeftClickAbsolutePosition at 1, a left click in the groove takes the slider to
// that place instead of moving by a page.
constexpr FixedHint kFixedHints[] = {
    {QStyle::SH_ScrollBar_MiddleClickAbsolutePosition, 1},
    {QStyle::SH_ProgressDialog_CenterCancelButton, 0},
    {QStyle::SH_Menu_SubMenuPopupDelay, 150},
    {QStyle::SH_ScrollView_FrameOnlyAroundContents, 0},
    {QStyle::SH_ComboBox_ListMouseTracking, 1},
    {QStyle::SH_Menu_MouseTracking, 1},
    {QStyle::SH_MenuBar_MouseTracking, 1},
    {QStyle::SH_TitleBar_NoBorder, 1},
    {QStyle::SH_Menu_Scrollable, 1},
    {QStyle::SH_GroupBox_TextLabelVerticalAlignment, Qt::AlignVCenter},
    {QStyle::SH_Menu_SloppySubMenus, 1},
    {QStyle::SH_ToolBox_SelectedPageTitleBold, 0},
    {QStyle::SH_ScrollBar_LeftClickAbsolutePosition, 1},
    {QStyle::SH_FocusFrame_Mask, 0},
    {QStyle::SH_MessageBox_TextInteractionFlags, Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse},
    {QStyle::SH_DialogButtonBox_ButtonsHaveIcons, 1},
    {QStyle::SH_MessageBox_CenterButtons, 0},
    {QStyle::SH_FocusFrame_AboveWidget, 1},
    {QStyle::SH_DockWidget_ButtonsHaveFrame, 0},
    {QStyle::SH_RequestSoftwareInputPanel, QStyle::RSIP_OnMouseClick},
    {QStyle::SH_Menu_SupportsSections, 1},
};

// Finds the factory for a request value, or null when no row covers it. The table is taken by
// reference to an array, so its length is deduced and a new row needs no count to be updated.
template <size_t N>
const ElementFactory *factoryFor(const DispatchEntry (&table)[N], int value)
{
    // The first matching row wins. Should two ranges overlap, the order of the rows would decide,
    // so keep them disjoint.
    for (const DispatchEntry &entry : table) {
        if (value >= entry.first && value <= entry.last)
            return entry.factory;
    }
    return nullptr;
}

// The common step of the six elementFor functions below: from value to factory, then through the
// element cache with the caller's key. The result is empty when no row covers the value or when
// cachedElement gives no element; callers treat both the same way and fall back.
template <size_t N>
std::shared_ptr<AbstractElement> elementFor(const DispatchEntry (&table)[N], int value, quint64 key, QStyle *style,
                                            const QStyleOption *option, const QWidget *widget)
{
    const ElementFactory *factory = factoryFor(table, value);
    // Returning here leaves the cache alone, so requests that no element class serves take up no
    // entry in it.
    if (!factory)
        return {};
    return cachedElement(*factory, key, style, option, widget);
}

int roundToInt(double value)
{
    const double rounded = std::round(value);
    // Written as a negated comparison so that NaN, for which every ordering test is false, is
    // caught here too and gives the smallest int.
    if (!(rounded > double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(rounded < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return int(rounded);
}

// Drops the fraction towards zero, 7.9 to 7 and -1.5 to -1, and limits the result to the range of
// int. pixelMetric uses this one, whereas sizes and the animation duration are rounded with
// roundToInt.
int truncateToInt(double value)
{
    // NaN has to be sorted out first: clamping would let it through to the cast.
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    return int(std::clamp(truncated, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// Decides whether a rubber band's mask is the whole rectangle or just its outline; styleHint asks
// for SH_RubberBand_Mask. It is whole for a band whose parent is an item view, a graphics view or
// a main window, or the viewport of an item view. A band without a widget or a parent gets the
// outline.
bool fullRubberBand(const QWidget *widget)
{
    const QObject *parent = widget ? widget->parent() : nullptr;
    if (!parent)
        return false;
    if (qobject_cast<const QAbstractItemView *>(parent) || qobject_cast<const QGraphicsView *>(parent)
        || qobject_cast<const QMainWindow *>(parent))
        return true;
    // A band inside an item view may be a child of the viewport, one level further down. The
    // comparison with viewport() keeps other children of the view from matching. A parent without
    // a parent of its own is fine, as the cast of null gives null.
    const auto *view = qobject_cast<const QAbstractItemView *>(parent->parent());
    return view && view->viewport() == parent;
}

} // namespace

// The caller supplies the key, which has to be built from the same value, option and widget as are
// passed here. An empty result means that the request must be answered in some other way.
std::shared_ptr<AbstractElement> elementForPrimitive(int value, quint64 key, QStyle *style, const QStyleOption *option,
                                                     const QWidget *widget)
{
    return elementFor(kPrimitiveElements, value, key, style, option, widget);
}

// Control elements have a table of their own since their numbers overlap with those of the
// primitives; a value looked up in the wrong table would find an unrelated element.
std::shared_ptr<AbstractElement> elementForControl(int value, quint64 key, QStyle *style, const QStyleOption *option,
                                                   const QWidget *widget)
{
    return elementFor(kControlElements, value, key, style, option, widget);
}

// Called for both drawing and sub-control rectangles; the sub-control is no part of the lookup and
// is passed to the element afterwards.
std::shared_ptr<AbstractElement> elementForComplexControl(int value, quint64 key, QStyle *style,
                                                          const QStyleOption *option, const QWidget *widget)
{
    return elementFor(kComplexControls, value, key, style, option, widget);
}

// Serves subElementRect; the value picks the element class here and is then given to the element
// again to name the rectangle wanted.
std::shared_ptr<AbstractElement> elementForSubElement(int value, quint64 key, QStyle *style, const QStyleOption *option,
                                                      const QWidget *widget)
{
    return elementFor(kSubElements, value, key, style, option, widget);
}

// Unlike the others, its key comes from contentsCacheKey in sizeFromContents and takes the
// contents size into account.
std::shared_ptr<AbstractElement> elementForContents(int value, quint64 key, QStyle *style, const QStyleOption *option,
                                                    const QWidget *widget)
{
    return elementFor(kContentsTypes, value, key, style, option, widget);
}

// An empty result sends pixelMetric on to its list of zero metrics and then to the common style.
std::shared_ptr<AbstractElement> elementForPixelMetric(int value, quint64 key, QStyle *style,
                                                       const QStyleOption *option, const QWidget *widget)
{
    return elementFor(kPixelMetrics, value, key, style, option, widget);
}

// Tries an element first, then a redirection to a related primitive, and last the common style. A
// redirected call enters this method again with the new value, so it gets its own key and may in
// turn be served by an element.
void OstraStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    // The hint is set before the lookup and is not reset, so it also holds for what the common
    // style draws in the fallback.
    if (painter)
        painter->setRenderHint(QPainter::Antialiasing);
    const quint64 key = cacheKey(RequestKind::Primitive, element, option, widget);
    if (auto served = elementForPrimitive(element, key, self(), option, widget)) {
        // The element may come from the cache and must take in the present option before it
        // paints. With a null painter it is updated and nothing is drawn.
        served->update();
        if (painter)
            served->paint(painter, DrawTarget::forPrimitive(element));
        return;
    }
    switch (element) {
    // Check marks in item views and menus look like a check box indicator, so the CheckBox row of
    // the table serves them.
    case PE_IndicatorItemViewItemCheck:
    case PE_IndicatorMenuCheckMark:
        drawPrimitive(PE_IndicatorCheckBox, option, painter, widget);
        return;
    // The table has a row for this arrow, so this case is reached only when no Header element was
    // obtained. The sort state then picks the plain up or down arrow, up being tested first.
    // Without either state, or without an option, nothing is drawn and the common style is not
    // asked.
    case PE_IndicatorHeaderArrow:
        if (option && (option->state & State_UpArrow))
            drawPrimitive(PE_IndicatorArrowUp, option, painter, widget);
        else if (option && (option->state & State_DownArrow))
            drawPrimitive(PE_IndicatorArrowDown, option, painter, widget);
        return;
    // Drawn as the arrow to the right whatever the layout direction of the option.
    case PE_IndicatorColumnViewArrow:
        drawPrimitive(PE_IndicatorArrowRight, option, painter, widget);
        return;
    default:
        QCommonStyle::drawPrimitive(element, option, painter, widget);
    }
}

// The same path as drawPrimitive, except that its fallback redirects nothing: a control is either
// left blank or given to the common style.
void OstraStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (painter)
        painter->setRenderHint(QPainter::Antialiasing);
    const quint64 key = cacheKey(RequestKind::Control, element, option, widget);
    if (auto served = elementForControl(element, key, self(), option, widget)) {
        served->update();
        if (painter)
            served->paint(painter, DrawTarget::forControl(element));
        return;
    }
    switch (element) {
    // The margins and the empty area of a menu are left blank on purpose. Without these cases the
    // common style would be asked to draw them.
    case CE_MenuVMargin:
    case CE_MenuHMargin:
    case CE_MenuEmptyArea:
        return;
    default:
        QCommonStyle::drawControl(element, option, painter, widget);
    }
}

// Paints the control as a whole; the element is told which control through the draw target. The
// key is formed exactly as in subControlRect, so with the same option and widget both work with
// the same cache key.
void OstraStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    if (painter)
        painter->setRenderHint(QPainter::Antialiasing);
    const quint64 key = cacheKey(RequestKind::ComplexControl, control, option, widget);
    if (auto served = elementForComplexControl(control, key, self(), option, widget)) {
        served->update();
        if (painter)
            served->paint(painter, DrawTarget::forComplex(control));
        return;
    }
    QCommonStyle::drawComplexControl(control, option, painter, widget);
}

// The element computes in real numbers and the answer is rounded to whole pixels by toRect at the
// very end. Rounding any earlier would let errors add up between neighbouring parts.
QRect OstraStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    const quint64 key = cacheKey(RequestKind::SubElement, element, option, widget);
    if (auto served = elementForSubElement(element, key, self(), option, widget)) {
        served->update();
        return served->subElementRect(element).toRect();
    }
    return QCommonStyle::subElementRect(element, option, widget);
}

// Finds the element by the complex control and then asks it for the single part.
// hitTestComplexControl builds on this method, so a change to the rectangles here also moves the
// areas that react to the mouse.
QRect OstraStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                 const QWidget *widget) const
{
    const quint64 key = cacheKey(RequestKind::ComplexControl, control, option, widget);
    if (auto served = elementForComplexControl(control, key, self(), option, widget)) {
        served->update();
        return served->subControlRect(subControl).toRect();
    }
    return QCommonStyle::subControlRect(control, option, subControl, widget);
}

// Decides itself only inside the groove of a scroll bar. Other controls, a null option and
// positions outside the groove go to the common style.
QStyle::SubControl OstraStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                                     const QPoint &pos, const QWidget *widget) const
{
    if (control != CC_ScrollBar || !option)
        return QCommonStyle::hitTestComplexControl(control, option, pos, widget);
    const QRect groove = subControlRect(CC_ScrollBar, option, SC_ScrollBarGroove, widget);
    if (!groove.contains(pos))
        return QCommonStyle::hitTestComplexControl(control, option, pos, widget);
    // The slider has to be tested before the page areas: the comparisons below look at one
    // coordinate against one edge and count on the slider having been ruled out.
    const QRect slider = subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget);
    if (slider.contains(pos))
        return SC_ScrollBarSlider;
    // In a vertical bar, positions above the slider page back and the remaining ones page forward.
    // With the slider's top at 40, y = 20 gives SC_ScrollBarSubPage.
    if (!(option->state & State_Horizontal))
        return pos.y() < slider.top() ? SC_ScrollBarSubPage : SC_ScrollBarAddPage;
    // A right-to-left bar starts at the right, so the page areas change sides. With a slider from
    // x = 40 and 20 wide, x = 70 gives SC_ScrollBarSubPage here, but SC_ScrollBarAddPage in the
    // left-to-right case below.
    if (option->direction != Qt::LeftToRight)
        return slider.left() < pos.x() ? SC_ScrollBarSubPage : SC_ScrollBarAddPage;
    return pos.x() < slider.left() + slider.width() ? SC_ScrollBarSubPage : SC_ScrollBarAddPage;
}

QSize OstraStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                                   const QWidget *widget) const
{
    // The contents size goes into the key because it is an input of the answer: the same button
    // with a longer text must not be mistaken for the shorter one.
    const quint64 key = contentsCacheKey(type, contentsSize, option, widget);
    if (auto served = elementForContents(type, key, self(), option, widget)) {
        // Widgets measure their parts one after another with one option
        // object: a cached element must read the option it is given now.
        served->update();
        const QSizeF size = served->sizeFromContents(QSizeF(contentsSize));
        // Width and height are rounded separately and kept within int, so 23.5 x 17.2 becomes 24 x
        // 17.
        return QSize(roundToInt(size.width()), roundToInt(size.height()));
    }
    return QCommonStyle::sizeFromContents(type, option, contentsSize, widget);
}

// Asks three sources in turn: the element from the table, the metrics fixed at zero, and the
// common style. PM_ButtonShiftHorizontal, for example, has no row in the table and is found in the
// zero list, while PM_TabBarTabOverlap is in neither and is left to the common style.
int OstraStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    const quint64 key = cacheKey(RequestKind::PixelMetric, metric, option, widget);
    if (auto served = elementForPixelMetric(metric, key, self(), option, widget))
        return truncateToInt(served->pixelMetric(metric));
    for (PixelMetric zero : kZeroMetrics) {
        if (metric == zero)
            return 0;
    }
    return QCommonStyle::pixelMetric(metric, option, widget);
}

// The close and restore buttons of title bars and dock widgets take their icons from the
// DockWidget factory, which is named directly instead of being looked up in a table. Other icons,
// and these three when no element is obtained, come from the common style.
QIcon OstraStyle::standardIcon(StandardPixmap pixmap, const QStyleOption *option, const QWidget *widget) const
{
    if (pixmap == SP_TitleBarCloseButton || pixmap == SP_TitleBarNormalButton || pixmap == SP_DockWidgetCloseButton) {
        const quint64 key = standardIconCacheKey(option, widget);
        if (auto served = cachedElement(factories::DockWidget, key, self(), option, widget))
            return served->standardIcon(pixmap);
    }
    return QCommonStyle::standardIcon(pixmap, option, widget);
}

// Answers in the order fixed value, element or computed value, common style. A case of the switch
// that ends in break, because no element was obtained, also reaches the common style at the end.
int OstraStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *returnData) const
{
    for (const FixedHint &fixed : kFixedHints) {
        if (fixed.hint == hint)
            return fixed.value;
    }
    const quint64 key = cacheKey(RequestKind::StyleHint, hint, option, widget);
    switch (hint) {
    // Alignment and elision of tab bars depend on the style's rules, so they are asked of a TabBar
    // element.
    case SH_TabBar_Alignment:
    case SH_TabBar_ElideMode:
        if (auto served = cachedElement(factories::TabBar, key, self(), option, widget))
            return served->styleHint(hint);
        break;
    // Form layouts have no element class of their own here; the general Widget element answers for
    // them.
    case SH_FormLayoutWrapPolicy:
    case SH_FormLayoutFieldGrowthPolicy:
    case SH_FormLayoutFormAlignment:
    case SH_FormLayoutLabelAlignment:
        if (auto served = cachedElement(factories::Widget, key, self(), option, widget))
            return served->styleHint(hint);
        break;
    // Reflects the flag at the moment of the call. A widget that has already been painted shows a
    // change only after it is painted again.
    case SH_UnderlineShortcut:
        return mnemonicsVisible ? 1 : 0;
    // The base duration is 150 milliseconds, multiplied by the platform's scale: 0.5 gives 75, and
    // 0 gives 0, which turns these animations off.
    case SH_Widget_Animation_Duration:
        return roundToInt(Ostra::StyleRegistry::instance()->platform()->animationScale() * 150.0);
    case SH_RubberBand_Mask: {
        // The type field must say that this is a mask before the cast below may be made, and a
        // version above 1 is declined. Returning 0 tells the caller that no mask was filled in.
        if (!returnData || returnData->version > 1 || returnData->type != QStyleHintReturn::SH_Mask || !option)
            return 0;
        auto *mask = static_cast<QStyleHintReturnMask *>(returnData);
        mask->region = QRegion(option->rect);
        // Leaves a frame one pixel wide by cutting out the interior: from a 100 x 50 rectangle a
        // hole of 98 x 48 is removed. In the views and windows named by fullRubberBand the whole
        // rectangle stays.
        if (!fullRubberBand(widget))
            mask->region -= QRegion(option->rect.adjusted(1, 1, -1, -1));
        return 1;
    }
    default:
        break;
    }
    return QCommonStyle::styleHint(hint, option, widget, returnData);
}
