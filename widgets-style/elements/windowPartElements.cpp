// Dock widget titles, MDI title bars, size grips, splitters and scroll-area
// corners.

#include "elements/windowPartElements.hpp"

#include "elementCache.hpp"
#include "propertyPainter.hpp"

#include <Ostra/Properties.h>

#include <QStyleOption>

namespace {

// Both lists of the title-bar classes are built from the class's own type
// only, so they are alike.
void updateTwoLists(AbstractElement &e, const QString &type)
{
    // `type` is the whole path here, with no part name, so both lists describe the bar or dock
    // itself and not one of its buttons.
    e.queryOwnList({type});
    e.queryValidatingList({type});
}

// The icon of a window button: the rules of (type, button) name it, or the
// default name does.
QIcon buttonIcon(AbstractElement &e, const QStyleOption *option, const QString &type, const QString &button,
                 const QString &defaultName)
{
    // A fresh list is built on each call, so a button can have rules of its own beside those in
    // the element's `properties`. For the dock's close button the pair is {"DockWidget",
    // "CloseButton"}.
    const Ostra::Element::List list = e.buildElementList(option, e.widget, {type, button});
    StylePropertyGroup *group = e.queryProperties(list);
    return iconFromProperties(e.style, group, defaultName);
}

} // namespace

// Dock widgets.

DockWidgetElement::DockWidgetElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), dockOption(static_cast<const QStyleOptionDockWidget *>(option))
{
}

QString DockWidgetElement::elementType(const QStyleOption *)
{
    return QStringLiteral("DockWidget");
}

// Takes over the option's present state. paintText() is handed no string, so the title has to be
// in `text` before painting.
void DockWidgetElement::update()
{
    icon = QIcon();
    text = dockOption->title;
    updateSubElements();
    updateProperties();
}

// Lists just the parts this dock has, cleared first so that a second update() doesn't double the
// names. A closable dock that can't float and is titled "Dock" yields CloseButton, Text.
void DockWidgetElement::updateSubElements()
{
    subElementNames.clear();
    if (!option)
        return;
    if (dockOption->closable)
        subElementNames.append(QStringLiteral("CloseButton"));
    if (dockOption->floatable)
        subElementNames.append(QStringLiteral("FloatButton"));
    if (!dockOption->title.isEmpty())
        subElementNames.append(QStringLiteral("Text"));
}

void DockWidgetElement::updateProperties()
{
    updateTwoLists(*this, QStringLiteral("DockWidget"));
}

// Answers the title control alone; another target leaves the painter untouched. The panel goes
// first because the text lies on top of it.
void DockWidgetElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid || target.control != QStyle::CE_DockWidgetTitle)
        return;
    paintPanel(painter);
    paintText(painter);
}

// Translates Qt's sub-element codes to part names. The close, float and text strings are those
// updateSubElements() appends, so a renamed part has to change in both places. An invalid element
// or another code gives an empty rectangle.
QRectF DockWidgetElement::subElementRect(QStyle::SubElement element)
{
    if (!valid)
        return QRectF(0, 0, 0, 0);
    switch (element) {
    case QStyle::SE_DockWidgetCloseButton:
        return subElementRectOf(QStringLiteral("CloseButton"));
    case QStyle::SE_DockWidgetFloatButton:
        return subElementRectOf(QStringLiteral("FloatButton"));
    case QStyle::SE_DockWidgetTitleBarText:
        return subElementRectOf(QStringLiteral("Text"));
    case QStyle::SE_DockWidgetIcon:
        return subElementRectOf(QStringLiteral("Icon"));
    default:
        return QRectF(0, 0, 0, 0);
    }
}

// Qt asks for one frame width, while a border can differ from side to side, hence the average.
// Other metrics give 0.
double DockWidgetElement::pixelMetric(QStyle::PixelMetric metric)
{
    return metric == QStyle::PM_DockWidgetFrameWidth ? averageBorderSize() : 0;
}

QIcon DockWidgetElement::standardIcon(QStyle::StandardPixmap pixmap)
{
    const QString type = QStringLiteral("DockWidget");
    switch (pixmap) {
    case QStyle::SP_TitleBarCloseButton:
    case QStyle::SP_DockWidgetCloseButton:
        return buttonIcon(*this, dockOption, type, QStringLiteral("CloseButton"),
                          QStringLiteral("window-close-symbolic"));
    // QDockWidget asks for this pixmap for its float button, so it is looked up under FloatButton.
    case QStyle::SP_TitleBarNormalButton:
        return buttonIcon(*this, dockOption, type, QStringLiteral("FloatButton"), QStringLiteral("window-restore"));
    default:
        return QIcon();
    }
}

// Title bars.

namespace {

struct WindowButton {
    Qt::WindowType flag;
    const char *name;
    const char *iconName;
};

// Shared by updateSubElements() and paint(), so a button is listed and drawn under the same flag,
// in the order of the rows. A new row reaches both, but subControlRect() has its own switch and
// needs a case for the name as well.
constexpr WindowButton kWindowButtons[] = {
    {Qt::WindowContextHelpButtonHint, "HelpButton", "help-contextual-symbolic"},
    {Qt::WindowMinimizeButtonHint, "MinimizeButton", "window-minimize-symbolic"},
    {Qt::WindowMaximizeButtonHint, "MaximizeButton", "window-maximize-symbolic"},
    {Qt::WindowCloseButtonHint, "CloseButton", "window-close-symbolic"},
    {Qt::WindowSystemMenuHint, "SystemMenu", "application-menu-symbolic"},
    {Qt::WindowShadeButtonHint, "ShadeButton", "window-shade-symbolic"},
};

// True when there is text and at least one of the two flags is set: "Document" with just a
// close-button flag gives false. updateSubElements() and paint() both ask here, so they decide
// alike.
bool showsTitle(const QStyleOptionTitleBar *option)
{
    return !option->text.isEmpty() && (option->titleBarFlags & (Qt::WindowTitleHint | Qt::WindowSystemMenuHint));
}

} // namespace

TitleBarElement::TitleBarElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), titleBarOption(static_cast<const QStyleOptionTitleBar *>(option))
{
}

QString TitleBarElement::elementType(const QStyleOption *)
{
    return QStringLiteral("TitleBar");
}

// Without an option the earlier icon, text, names and lists stay as they are.
void TitleBarElement::update()
{
    if (!titleBarOption)
        return;
    icon = titleBarOption->icon;
    text = titleBarOption->text;
    updateSubElements();
    updateProperties();
}

// Rebuilds the part names from the option. A bar with text, the title and close flags and no icon
// yields Text, CloseButton.
void TitleBarElement::updateSubElements()
{
    if (!titleBarOption)
        return;
    subElementNames.clear();
    if (showsTitle(titleBarOption))
        subElementNames.append(QStringLiteral("Text"));
    if (!titleBarOption->icon.isNull())
        subElementNames.append(QStringLiteral("Icon"));
    for (const WindowButton &button : kWindowButtons) {
        if (titleBarOption->titleBarFlags & button.flag)
            subElementNames.append(QString::fromLatin1(button.name));
    }
}

void TitleBarElement::updateProperties()
{
    updateTwoLists(*this, QStringLiteral("TitleBar"));
}

// Turns the window-state bits into hint words. The bits are tested one by one, so both words can
// appear, and a state with neither bit gives an empty list.
QStringList TitleBarElement::hints()
{
    QStringList result;
    if (!titleBarOption)
        return result;
    if (titleBarOption->titleBarState & Qt::WindowMaximized)
        result.append(QStringLiteral("maximized"));
    if (titleBarOption->titleBarState & Qt::WindowMinimized)
        result.append(QStringLiteral("minimized"));
    return result;
}

QSizeF TitleBarElement::sizeFromContents(const QSizeF &contents)
{
    return contents;
}

// Qt wants one number for icons and for buttons, so the width stands for both directions. The
// button size comes from the NormalButton rules, whichever buttons the bar shows.
double TitleBarElement::pixelMetric(QStyle::PixelMetric metric)
{
    switch (metric) {
    case QStyle::PM_TitleBarHeight:
        return layoutHeight();
    case QStyle::PM_TitleBarButtonIconSize:
        return iconSize().width();
    case QStyle::PM_TitleBarButtonSize:
        return subElementSize({QStringLiteral("TitleBar"), QStringLiteral("NormalButton")}).width();
    default:
        return 0;
    }
}

// Maps Qt's sub-control codes to part names. Unlike the dock's subElementRect(), it also reports
// an invalid element through warnInvalidSubControl() before returning the empty rectangle.
QRectF TitleBarElement::subControlRect(QStyle::SubControl control)
{
    if (!valid) {
        warnInvalidSubControl(control);
        return QRectF(0, 0, 0, 0);
    }
    const char *name = nullptr;
    switch (control) {
    case QStyle::SC_TitleBarSysMenu:
        name = "SystemMenu";
        break;
    case QStyle::SC_TitleBarMinButton:
        name = "MinimizeButton";
        break;
    case QStyle::SC_TitleBarMaxButton:
        name = "MaximizeButton";
        break;
    case QStyle::SC_TitleBarCloseButton:
        name = "CloseButton";
        break;
    case QStyle::SC_TitleBarNormalButton:
        name = "NormalButton";
        break;
    // Shade and unshade share one place, as there is one ShadeButton part.
    case QStyle::SC_TitleBarShadeButton:
    case QStyle::SC_TitleBarUnshadeButton:
        name = "ShadeButton";
        break;
    case QStyle::SC_TitleBarContextHelpButton:
        name = "HelpButton";
        break;
    case QStyle::SC_TitleBarLabel:
        name = "Text";
        break;
    default:
        return QRectF(0, 0, 0, 0);
    }
    return subElementRectOf(QString::fromLatin1(name));
}

// Draws the whole bar in one pass, whatever the target says: panel, title, icon, then buttons. The
// tests repeat those of updateSubElements(), so the two have to change together.
void TitleBarElement::paint(QPainter *painter, const DrawTarget &)
{
    if (!valid || !titleBarOption)
        return;
    paintPanel(painter);
    if (showsTitle(titleBarOption))
        paintText(painter);
    if (!titleBarOption->icon.isNull())
        drawElementIcon(*this, painter, titleBarOption->icon, properties, subElementRectOf(QStringLiteral("Icon")));
    const QString type = QStringLiteral("TitleBar");
    for (const WindowButton &button : kWindowButtons) {
        if (!(titleBarOption->titleBarFlags & button.flag))
            continue;
        const QString name = QString::fromLatin1(button.name);
        // The glyph is looked up per button, while the drawing takes the bar's own `properties`.
        const QIcon glyph = buttonIcon(*this, titleBarOption, type, name, QString::fromLatin1(button.iconName));
        drawElementIcon(*this, painter, glyph, properties, subElementRectOf(name));
    }
}

// Size grips.

QString SizeGripElement::elementType(const QStyleOption *)
{
    return QStringLiteral("SizeGrip");
}

void SizeGripElement::update()
{
    updateProperties();
}

void SizeGripElement::updateProperties()
{
    updateSingleList(QStringLiteral("SizeGrip"));
}

void SizeGripElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (valid && target.control == QStyle::CE_SizeGrip)
        paintPanel(painter);
}

// One number serves both sides of the grip, so the layout width decides.
double SizeGripElement::pixelMetric(QStyle::PixelMetric metric)
{
    return metric == QStyle::PM_SizeGripSize ? layoutWidth() : 0;
}

// Splitters.

QString SplitterElement::elementType(const QStyleOption *)
{
    return QStringLiteral("Splitter");
}

void SplitterElement::update()
{
    updateProperties();
}

void SplitterElement::updateProperties()
{
    updateSingleList(QStringLiteral("Splitter"));
}

// Serves two handles: Qt draws the one of a QSplitter as a control and the one between dock
// widgets as a primitive, so both fields of the target are tested.
void SplitterElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    if (target.control == QStyle::CE_Splitter)
        paintPanel(painter);
    if (target.primitive == QStyle::PE_IndicatorDockWidgetResizeHandle)
        paintPanel(painter);
}

// Both metrics read the same width, so splitter handles and dock separators get equal thickness: a
// width of 6 makes each 6.
double SplitterElement::pixelMetric(QStyle::PixelMetric metric)
{
    switch (metric) {
    case QStyle::PM_DockWidgetSeparatorExtent:
    case QStyle::PM_SplitterWidth:
        return layoutWidth();
    default:
        return 0;
    }
}

// Scroll-area corners.

QString ScrollAreaCornerElement::elementType(const QStyleOption *)
{
    return QStringLiteral("ScrollAreaCorner");
}

void ScrollAreaCornerElement::update()
{
    updateProperties();
}

void ScrollAreaCornerElement::updateProperties()
{
    updateSingleList(QStringLiteral("ScrollAreaCorner"));
}

// The corner arrives as a primitive, not as a control like the size grip.
void ScrollAreaCornerElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (valid && target.primitive == QStyle::PE_PanelScrollAreaCorner)
        paintPanel(painter);
}
