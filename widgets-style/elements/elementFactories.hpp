/*
 * Declares the constants through which the style's elements are made. Each one ties a class name
 * to the option type it accepts, its text and padding flags and the function that constructs it,
 * so code that picks a factory needs no knowledge of the element classes.
 */
#pragma once

// One factory per element class (two for the tool bar and the header, which
// are also made for any option).

#include "elementCache.hpp"

namespace factories {

// A const at namespace scope is local to its source file by default. The extern here gives each
// factory one shared object, provided that the defining source includes this header, and a new
// factory needs both a declaration and a definition.
extern const ElementFactory Button;
extern const ElementFactory CheckBox;
extern const ElementFactory RadioButton;
extern const ElementFactory TabCloseButton;
extern const ElementFactory ToolButton;
extern const ElementFactory ComboBox;
extern const ElementFactory SpinBox;
extern const ElementFactory LineEdit;
extern const ElementFactory ToolBar;
extern const ElementFactory ToolBarAnyOption;
extern const ElementFactory ToolBoxTab;
extern const ElementFactory Indicator;
extern const ElementFactory Menu;
extern const ElementFactory MenuBar;
extern const ElementFactory MenuBarItem;
extern const ElementFactory MenuItem;
extern const ElementFactory Frame;
extern const ElementFactory GroupBox;
extern const ElementFactory Focus;
extern const ElementFactory RubberBand;
extern const ElementFactory Widget;
extern const ElementFactory StatusBar;
extern const ElementFactory ToolTip;
extern const ElementFactory DockWidget;
extern const ElementFactory TitleBar;
extern const ElementFactory SizeGrip;
extern const ElementFactory Splitter;
extern const ElementFactory ScrollAreaCorner;
extern const ElementFactory ItemView;
extern const ElementFactory Header;
extern const ElementFactory HeaderAnyOption;
extern const ElementFactory TreeView;
extern const ElementFactory ScrollBar;
extern const ElementFactory ProgressBar;
extern const ElementFactory Slider;
extern const ElementFactory Tab;
extern const ElementFactory TabBar;
extern const ElementFactory TabWidget;

} // namespace factories
