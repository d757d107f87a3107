// The factory of every element class: the option it requires and its flags.

#include "elements/elementFactories.hpp"

#include "abstractElement.hpp"

#include <QStyleOption>

namespace {

constexpr quint32 kNone = 0;
constexpr quint32 kMnemonics = AbstractElement::TextMnemonics;
constexpr quint32 kPaddedMnemonics = AbstractElement::PaddedContents | AbstractElement::TextMnemonics;
constexpr int kAny = ElementFactory::kAnyOption;

} // namespace

namespace factories {

const ElementFactory Button{"ButtonElement", QStyleOption::SO_Button, kMnemonics, nullptr};
const ElementFactory CheckBox{"CheckBoxElement", QStyleOption::SO_Button, kMnemonics, nullptr};
const ElementFactory RadioButton{"RadioButtonElement", QStyleOption::SO_Button, kMnemonics, nullptr};
const ElementFactory TabCloseButton{"TabCloseButtonElement", kAny, kNone, nullptr};
const ElementFactory ToolButton{"ToolButtonElement", QStyleOption::SO_ToolButton, kMnemonics, nullptr};
const ElementFactory ComboBox{"ComboBoxElement", QStyleOption::SO_ComboBox, kNone, nullptr};
const ElementFactory SpinBox{"SpinBoxElement", QStyleOption::SO_SpinBox, kNone, nullptr};
const ElementFactory LineEdit{"LineEditElement", QStyleOption::SO_Frame, kNone, nullptr};
const ElementFactory ToolBar{"ToolBarElement", QStyleOption::SO_ToolBar, kMnemonics, nullptr};
const ElementFactory ToolBarAnyOption{"ToolBarElement", kAny, kMnemonics, nullptr};
const ElementFactory ToolBoxTab{"ToolBoxTabElement", QStyleOption::SO_ToolBox, kMnemonics, nullptr};
const ElementFactory Indicator{"IndicatorElement", kAny, kNone, nullptr};
const ElementFactory Menu{"MenuElement", kAny, kNone, nullptr};
const ElementFactory MenuBar{"MenuBarElement", kAny, kNone, nullptr};
const ElementFactory MenuBarItem{"MenuBarItemElement", QStyleOption::SO_MenuItem, kMnemonics, nullptr};
const ElementFactory MenuItem{"MenuItemElement", QStyleOption::SO_MenuItem, kPaddedMnemonics, nullptr};
const ElementFactory Frame{"FrameElement", QStyleOption::SO_Frame, kNone, nullptr};
const ElementFactory GroupBox{"GroupBoxElement", QStyleOption::SO_GroupBox, kMnemonics, nullptr};
const ElementFactory Focus{"FocusElement", QStyleOption::SO_FocusRect, kNone, nullptr};
const ElementFactory RubberBand{"RubberBandElement", QStyleOption::SO_RubberBand, kNone, nullptr};
const ElementFactory Widget{"WidgetElement", kAny, kNone, nullptr};
const ElementFactory StatusBar{"StatusBarElement", kAny, kNone, nullptr};
const ElementFactory ToolTip{"ToolTipElement", QStyleOption::SO_Frame, kNone, nullptr};
const ElementFactory DockWidget{"DockWidgetElement", QStyleOption::SO_DockWidget, kMnemonics, nullptr};
const ElementFactory TitleBar{"TitleBarElement", QStyleOption::SO_TitleBar, kMnemonics, nullptr};
const ElementFactory SizeGrip{"SizeGripElement", QStyleOption::SO_SizeGrip, kNone, nullptr};
const ElementFactory Splitter{"SplitterElement", kAny, kNone, nullptr};
const ElementFactory ScrollAreaCorner{"ScrollAreaCornerElement", kAny, kNone, nullptr};
const ElementFactory ItemView{"ItemViewElement", QStyleOption::SO_ViewItem, kNone, nullptr};
const ElementFactory Header{"HeaderElement", QStyleOption::SO_Header, kNone, nullptr};
const ElementFactory HeaderAnyOption{"HeaderElement", kAny, kNone, nullptr};
const ElementFactory TreeView{"TreeViewElement", kAny, kNone, nullptr};
const ElementFactory ScrollBar{"ScrollBarElement", QStyleOption::SO_Slider, kNone, nullptr};
const ElementFactory ProgressBar{"ProgressBarElement", QStyleOption::SO_ProgressBar, kMnemonics, nullptr};
const ElementFactory Slider{"SliderElement", QStyleOption::SO_Slider, kNone, nullptr};
const ElementFactory Tab{"TabElement", QStyleOption::SO_Tab, kPaddedMnemonics, nullptr};
const ElementFactory TabBar{"TabBarElement", QStyleOption::SO_TabBarBase, kNone, nullptr};
const ElementFactory TabWidget{"TabWidgetElement", QStyleOption::SO_TabWidgetFrame, kNone, nullptr};

} // namespace factories
