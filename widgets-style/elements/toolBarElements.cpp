// Tool bars with their handles and separators, tool box tabs, and the arrow
// indicators with the icon-size metrics.

#include "elements/toolBarElements.hpp"

#include "elementCache.hpp"
#include "propertyPainter.hpp"
#include "styleLog.hpp"

#include <Ostra/Properties.h>

#include <QStyleOption>

// Tool bars.

ToolBarElement::ToolBarElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), toolBarOption(qstyleoption_cast<const QStyleOptionToolBar *>(option))
{
}

QString ToolBarElement::elementType(const QStyleOption *)
{
    return QStringLiteral("ToolBar");
}

void ToolBarElement::update()
{
    updateSubElements();
    updateProperties();
}

void ToolBarElement::updateSubElements()
{
    subElementNames.clear();
    subElementNames.append(QStringLiteral("Frame"));
}

void ToolBarElement::updateProperties()
{
    elementList = buildElementList(toolBarOption, widget, {});
    if (!elementList.isEmpty()) {
        properties = queryProperties(elementList);
        subElements = layoutSubElements(elementList, toolBarOption, subElementNames);
    }
    queryPartList({QStringLiteral("Handle")}, handleElements, handleProperties);
    queryPartList({QStringLiteral("Separator")}, separatorElements, separatorProperties);
    queryPartList({QStringLiteral("Extension")}, extensionElements, extensionProperties);
    valid = !elementList.isEmpty();
    if (!valid)
        qCWarning(styleLog) << "Could not find elementlist for this element!";
}

QStringList ToolBarElement::hints()
{
    if (!toolBarOption)
        return {};
    switch (toolBarOption->toolBarArea) {
    case Qt::LeftToolBarArea:
        return {QStringLiteral("left")};
    case Qt::RightToolBarArea:
        return {QStringLiteral("right")};
    case Qt::TopToolBarArea:
        return {QStringLiteral("header")};
    case Qt::BottomToolBarArea:
        return {QStringLiteral("footer")};
    default:
        return {};
    }
}

double ToolBarElement::toolBarExtent(StylePropertyGroup *group)
{
    if (!group)
        return 0;
    const Ostra::Properties::LayoutPropertyGroup *layout = group->layout();
    const double width = layout ? layout->width().value_or(0) : 0;
    const double height = layout ? layout->height().value_or(0) : 0;
    if (!valid || !toolBarOption)
        return width;
    switch (toolBarOption->toolBarArea) {
    case Qt::LeftToolBarArea:
    case Qt::RightToolBarArea:
        return width;
    case Qt::TopToolBarArea:
    case Qt::BottomToolBarArea:
        return height;
    default:
        return 0;
    }
}

QRectF ToolBarElement::toolBarIndicatorRect(const QStyleOption *option, const QStyleOptionToolBar *toolBarOption,
                                            double t)
{
    if (!option)
        return QRectF(0, 0, 0, 0);
    const QRectF r(option->rect);
    const QRectF vertical(r.x() + (r.width() - t) / 2, r.y(), t, r.height());
    const QRectF horizontal(r.x(), r.y() + (r.height() - t) / 2, r.width(), t);
    if (!toolBarOption)
        return r.height() > r.width() ? vertical : horizontal;
    switch (toolBarOption->toolBarArea) {
    case Qt::TopToolBarArea:
    case Qt::BottomToolBarArea:
        return vertical;
    case Qt::NoToolBarArea:
    case Qt::LeftToolBarArea:
    case Qt::RightToolBarArea:
    case Qt::AllToolBarAreas:
        return horizontal;
    default:
        return r;
    }
}

void ToolBarElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    if (target.control == QStyle::CE_ToolBar || target.primitive == QStyle::PE_PanelToolBar) {
        paintPanel(painter);
    } else if (target.primitive == QStyle::PE_IndicatorToolBarHandle) {
        if (option && handleProperties)
            paintPropertyGroup(painter, toolBarIndicatorRect(option, toolBarOption, handleExtent()), handleProperties,
                               PaintBackgroundAndBorder);
    } else if (target.primitive == QStyle::PE_IndicatorToolBarSeparator) {
        if (option && separatorProperties)
            paintPropertyGroup(painter, toolBarIndicatorRect(option, toolBarOption, separatorExtent()),
                               separatorProperties, PaintBackgroundAndBorder);
    }
}

double ToolBarElement::pixelMetric(QStyle::PixelMetric metric)
{
    switch (metric) {
    case QStyle::PM_ToolBarFrameWidth:
        return averageBorderSize();
    case QStyle::PM_ToolBarHandleExtent:
        return handleExtent();
    case QStyle::PM_ToolBarItemSpacing:
        return layoutSpacing();
    case QStyle::PM_ToolBarItemMargin:
        return meanPadding();
    case QStyle::PM_ToolBarSeparatorExtent:
        return separatorExtent();
    case QStyle::PM_ToolBarExtensionExtent:
        return toolBarExtent(extensionProperties);
    case QStyle::PM_ToolBarIconSize:
        return iconSize().width();
    default:
        return 0;
    }
}

// Tool box tabs.

ToolBoxTabElement::ToolBoxTabElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), toolBoxOption(static_cast<const QStyleOptionToolBox *>(option))
{
}

QString ToolBoxTabElement::elementType(const QStyleOption *)
{
    return QStringLiteral("ToolBox");
}

void ToolBoxTabElement::update()
{
    icon = toolBoxOption->icon;
    text = toolBoxOption->text;
    updateSubElements();
    updateProperties();
}

void ToolBoxTabElement::updateSubElements()
{
    subElementNames.clear();
    if (!toolBoxOption->icon.isNull())
        subElementNames.append(QStringLiteral("Icon"));
    if (!toolBoxOption->text.isEmpty())
        subElementNames.append(QStringLiteral("Text"));
}

void ToolBoxTabElement::updateProperties()
{
    if (subElementNames.isEmpty()) {
        valid = false;
        return;
    }
    const QStringList names{QStringLiteral("ToolBox"), QStringLiteral("TabButton")};
    elementList = buildElementList(option, widget, names);
    if (!elementList.isEmpty())
        properties = queryProperties(elementList);
    subElementList = buildElementList(option, widget, names + subElementNames);
    if (!subElementList.isEmpty())
        subElementProperties = queryProperties(subElementList);
    subElements = layoutSubElements(elementList, option, subElementNames);
    valid = true;
}

void ToolBoxTabElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    switch (target.control) {
    case QStyle::CE_ToolBoxTabShape:
        paintPanel(painter);
        break;
    case QStyle::CE_ToolBoxTabLabel:
        paintIcon(painter);
        paintText(painter);
        break;
    case QStyle::CE_ToolBoxTab:
        paintPanel(painter);
        paintIcon(painter);
        paintText(painter);
        break;
    default:
        break;
    }
}

QRectF ToolBoxTabElement::subElementRect(QStyle::SubElement)
{
    return valid ? QRectF(option->rect) : QRectF(0, 0, 0, 0);
}

// Indicators.

void IndicatorElement::initialize()
{
    int *const targets[] = {&listViewIconSize, &smallIconSize,      &iconViewIconSize,
                            &largeIconSize,    &messageBoxIconSize, &textCursorWidth};
    const char *const names[] = {"ListViewIconSize", "SmallIconSize",      "IconViewIconSize",
                                 "LargeIconSize",    "MessageBoxIconSize", "TextCursorWidth"};
    for (size_t i = 0; i < std::size(names); ++i)
        *targets[i] = int(measureSubElement({QString::fromLatin1(names[i])}).width());
    valid = true;
}

void IndicatorElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    switch (target.primitive) {
    case QStyle::PE_IndicatorArrowDown:
        paintIndicatorIcon(painter, QStringLiteral("IndicatorArrowDown"), QStringLiteral("arrow-down-symbolic"));
        break;
    case QStyle::PE_IndicatorArrowLeft:
        paintIndicatorIcon(painter, QStringLiteral("IndicatorArrowLeft"), QStringLiteral("arrow-left-symbolic"));
        break;
    case QStyle::PE_IndicatorArrowRight:
        paintIndicatorIcon(painter, QStringLiteral("IndicatorArrowRight"), QStringLiteral("arrow-right-symbolic"));
        break;
    case QStyle::PE_IndicatorArrowUp:
        paintIndicatorIcon(painter, QStringLiteral("IndicatorArrowUp"), QStringLiteral("arrow-up-symbolic"));
        break;
    case QStyle::PE_IndicatorButtonDropDown:
        paintIndicatorIcon(painter, QStringLiteral("IndicatorButtonDropDown"), QStringLiteral("arrow-down-symbolic"));
        break;
    default:
        break;
    }
}

void IndicatorElement::paintIndicatorIcon(QPainter *painter, const QString &indicatorName,
                                          const QString &fallbackIconName)
{
    const Ostra::Element::List elements = buildElementList(option, widget, {indicatorName});
    StylePropertyGroup *group = queryProperties(elements);
    const QIcon arrow = iconFromProperties(style, group, fallbackIconName);
    if (option)
        drawElementIcon(*this, painter, arrow, group, QRectF(option->rect));
}

double IndicatorElement::pixelMetric(QStyle::PixelMetric metric)
{
    switch (metric) {
    case QStyle::PM_ListViewIconSize:
        return listViewIconSize;
    case QStyle::PM_IconViewIconSize:
        return iconViewIconSize;
    case QStyle::PM_SmallIconSize:
        return smallIconSize;
    case QStyle::PM_LargeIconSize:
        return largeIconSize;
    case QStyle::PM_MessageBoxIconSize:
        return messageBoxIconSize;
    case QStyle::PM_TextCursorWidth:
        return textCursorWidth;
    default:
        return 0;
    }
}
