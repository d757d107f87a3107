// The factory of every element class: the option it requires and its flags.

#include "elements/elementFactories.hpp"

#include "abstractElement.hpp"
#include "elements/buttonElements.hpp"
#include "elements/frameElements.hpp"
#include "elements/inputFieldElements.hpp"
#include "elements/itemViewElements.hpp"
#include "elements/menuElements.hpp"
#include "elements/rangeElements.hpp"
#include "elements/tabElements.hpp"
#include "elements/toolBarElements.hpp"
#include "elements/toolButtonElement.hpp"
#include "elements/windowPartElements.hpp"

#include <QStyleOption>

namespace {

// Gives every element class a creation function of one signature, so that the factories can hold
// plain function pointers. The shared pointer is made for T and converted on return, so it still
// destroys the object as a T.
template <typename T>
std::shared_ptr<AbstractElement> construct(const QStyleOption *option, QStyle *style, const QWidget *widget)
{
    return std::make_shared<T>(option, style, widget);
}

// The downcast is unchecked. It holds because the Indicator factory is the one that passes this
// function, and its construct function makes an IndicatorElement.
void initializeIndicator(AbstractElement &element)
{
    static_cast<IndicatorElement &>(element).initialize();
}

constexpr quint32 kNone = 0;
constexpr quint32 kMnemonics = AbstractElement::TextMnemonics;
// The flags are bits and combine with |, so menu items and tabs get both the padding and the
// mnemonic behaviour.
constexpr quint32 kPaddedMnemonics = AbstractElement::PaddedContents | AbstractElement::TextMnemonics;
// Marks a factory whose class works with whatever option type it is given.
constexpr int kAny = ElementFactory::kAnyOption;

} // namespace

namespace factories {

// The option type is what makes the static_cast in the element's constructor hold: ButtonElement
// treats its option as a QStyleOptionButton without a check. Loosening it to kAny would let
// another option be read as a button. The same goes for the two rows below.
const ElementFactory Button{"ButtonElement", QStyleOption::SO_Button, kMnemonics, construct<ButtonElement>};
const ElementFactory CheckBox{"CheckBoxElement", QStyleOption::SO_Button, kMnemonics, construct<CheckBoxElement>};
const ElementFactory RadioButton{"RadioButtonElement", QStyleOption::SO_Button, kMnemonics,
                                 construct<RadioButtonElement>};
// Any option will do, because the element reads nothing beyond the base class's rectangle and
// falls back to the widget when there is no option.
const ElementFactory TabCloseButton{"TabCloseButtonElement", kAny, kNone, construct<TabCloseButtonElement>};
const ElementFactory ToolButton{"ToolButtonElement", QStyleOption::SO_ToolButton, kMnemonics,
                                construct<ToolButtonElement>};
const ElementFactory ComboBox{"ComboBoxElement", QStyleOption::SO_ComboBox, kNone, construct<ComboBoxElement>};
const ElementFactory SpinBox{"SpinBoxElement", QStyleOption::SO_SpinBox, kNone, construct<SpinBoxElement>};
const ElementFactory LineEdit{"LineEditElement", QStyleOption::SO_Frame, kNone, construct<LineEditElement>};
const ElementFactory ToolBar{"ToolBarElement", QStyleOption::SO_ToolBar, kMnemonics, construct<ToolBarElement>};
// Shares its name and construct function with ToolBar and differs in the option type alone, so the
// name string does not tell the two factories apart.
const ElementFactory ToolBarAnyOption{"ToolBarElement", kAny, kMnemonics, construct<ToolBarElement>};
const ElementFactory ToolBoxTab{"ToolBoxTabElement", QStyleOption::SO_ToolBox, kMnemonics,
                                construct<ToolBoxTabElement>};
// The one row with a fifth value, a function to run on the element besides its constructor.
const ElementFactory Indicator{"IndicatorElement", kAny, kNone, construct<IndicatorElement>, initializeIndicator};
const ElementFactory Menu{"MenuElement", kAny, kNone, construct<MenuElement>};
const ElementFactory MenuBar{"MenuBarElement", kAny, kNone, construct<MenuBarElement>};
const ElementFactory MenuBarItem{"MenuBarItemElement", QStyleOption::SO_MenuItem, kMnemonics,
                                 construct<MenuBarItemElement>};
const ElementFactory MenuItem{"MenuItemElement", QStyleOption::SO_MenuItem, kPaddedMnemonics,
                              construct<MenuItemElement>};
// FrameElement reads the frame shape from its option, hence SO_Frame. Its code also copes with a
// null option in places, taking the shape from the widget instead.
const ElementFactory Frame{"FrameElement", QStyleOption::SO_Frame, kNone, construct<FrameElement>};
const ElementFactory GroupBox{"GroupBoxElement", QStyleOption::SO_GroupBox, kMnemonics, construct<GroupBoxElement>};
const ElementFactory Focus{"FocusElement", QStyleOption::SO_FocusRect, kNone, construct<FocusElement>};
const ElementFactory RubberBand{"RubberBandElement", QStyleOption::SO_RubberBand, kNone, construct<RubberBandElement>};
// WidgetElement does not cast its option to a narrower type, so no type is demanded.
const ElementFactory Widget{"WidgetElement", kAny, kNone, construct<WidgetElement>};
const ElementFactory StatusBar{"StatusBarElement", kAny, kNone, construct<StatusBarElement>};
const ElementFactory ToolTip{"ToolTipElement", QStyleOption::SO_Frame, kNone, construct<ToolTipElement>};
const ElementFactory DockWidget{"DockWidgetElement", QStyleOption::SO_DockWidget, kMnemonics,
                                construct<DockWidgetElement>};
// A window's title is plain text, its ampersands glyphs as Qt's own styles
// draw them.
const ElementFactory TitleBar{"TitleBarElement", QStyleOption::SO_TitleBar, kNone, construct<TitleBarElement>};
const ElementFactory SizeGrip{"SizeGripElement", QStyleOption::SO_SizeGrip, kNone, construct<SizeGripElement>};
const ElementFactory Splitter{"SplitterElement", kAny, kNone, construct<SplitterElement>};
const ElementFactory ScrollAreaCorner{"ScrollAreaCornerElement", kAny, kNone, construct<ScrollAreaCornerElement>};
const ElementFactory ItemView{"ItemViewElement", QStyleOption::SO_ViewItem, kNone, construct<ItemViewElement>};
const ElementFactory Header{"HeaderElement", QStyleOption::SO_Header, kNone, construct<HeaderElement>};
// Accepts options that Header would not, so HeaderElement cannot take for granted that it holds a
// header option.
const ElementFactory HeaderAnyOption{"HeaderElement", kAny, kNone, construct<HeaderElement>};
const ElementFactory TreeView{"TreeViewElement", kAny, kNone, construct<TreeViewElement>};
const ElementFactory ScrollBar{"ScrollBarElement", QStyleOption::SO_Slider, kNone, construct<ScrollBarElement>};
// A progress bar's text is plain too: its ampersands are glyphs, as Qt's
// own styles draw them.
const ElementFactory ProgressBar{"ProgressBarElement", QStyleOption::SO_ProgressBar, kNone,
                                 construct<ProgressBarElement>};
// Sliders and scroll bars share the SO_Slider option type, so the option alone cannot decide
// between this factory and ScrollBar.
const ElementFactory Slider{"SliderElement", QStyleOption::SO_Slider, kNone, construct<SliderElement>};
const ElementFactory Tab{"TabElement", QStyleOption::SO_Tab, kPaddedMnemonics, construct<TabElement>};
const ElementFactory TabBar{"TabBarElement", QStyleOption::SO_TabBarBase, kNone, construct<TabBarElement>};
const ElementFactory TabWidget{"TabWidgetElement", QStyleOption::SO_TabWidgetFrame, kNone, construct<TabWidgetElement>};

} // namespace factories
