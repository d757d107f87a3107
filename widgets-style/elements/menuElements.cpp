// Menus, menu bars and their items.

#include "elements/menuElements.hpp"

#include "elementCache.hpp"
#include "propertyPainter.hpp"

#include <Ostra/Properties.h>

#include <QApplication>
#include <QStyleOption>

// Menus.

QString MenuElement::elementType(const QStyleOption *)
{
    return QStringLiteral("Menu");
}

void MenuElement::update()
{
    updateSubElements();
    updateProperties();
}

void MenuElement::updateSubElements()
{
    subElementNames.clear();
    subElementNames.append(QStringLiteral("Frame"));
}

void MenuElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    if (target.primitive == QStyle::PE_FrameMenu)
        paintBorder(painter);
    else if (target.primitive == QStyle::PE_PanelMenu)
        paintPanel(painter);
}

QSizeF MenuElement::sizeFromContents(const QSizeF &contents)
{
    return contents;
}

double MenuElement::pixelMetric(QStyle::PixelMetric metric)
{
    switch (metric) {
    case QStyle::PM_MenuHMargin:
        return horizontalPaddingMargin();
    case QStyle::PM_MenuVMargin:
        return verticalPaddingMargin();
    case QStyle::PM_MenuPanelWidth:
        return averageBorderSize();
    default:
        return 0;
    }
}

// Menu bars.

QString MenuBarElement::elementType(const QStyleOption *)
{
    return QStringLiteral("MenuBar");
}

void MenuBarElement::update()
{
    updateProperties();
}

void MenuBarElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    if (target.control == QStyle::CE_MenuBarEmptyArea)
        paintPanel(painter);
    if (target.primitive == QStyle::PE_PanelMenuBar)
        paintPanel(painter);
}

double MenuBarElement::pixelMetric(QStyle::PixelMetric metric)
{
    switch (metric) {
    case QStyle::PM_MenuBarItemSpacing:
        return layoutSpacing();
    case QStyle::PM_MenuBarVMargin:
        return verticalPaddingMargin();
    case QStyle::PM_MenuBarHMargin:
        return horizontalPaddingMargin();
    default:
        return 0;
    }
}

// Menu bar items.

MenuBarItemElement::MenuBarItemElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), menuItemOption(static_cast<const QStyleOptionMenuItem *>(option))
{
}

QString MenuBarItemElement::elementType(const QStyleOption *)
{
    return QStringLiteral("MenuBarItem");
}

void MenuBarItemElement::update()
{
    if (!menuItemOption)
        return;
    indicatorIcon = QIcon();
    icon = menuItemOption->icon;
    text = menuItemOption->text;
    updateSubElements();
    updateProperties();
}

void MenuBarItemElement::updateSubElements()
{
    subElementNames.clear();
    subElementNames.append(QStringLiteral("Text"));
    if (!menuItemOption->icon.isNull())
        subElementNames.append(QStringLiteral("Icon"));
}

void MenuBarItemElement::updateProperties()
{
    const QStringList names{QStringLiteral("MenuBarItem")};
    elementList = buildElementList(menuItemOption, widget, names);
    if (!elementList.isEmpty())
        properties = queryProperties(elementList);
    subElementList = buildElementList(menuItemOption, widget, names);
    if (!subElementList.isEmpty())
        subElementProperties = queryProperties(subElementList);
    subElements = layoutSubElements(subElementList, menuItemOption, subElementNames);
    valid = true;
}

QStringList MenuBarItemElement::hints()
{
    QStringList result;
    if (!menuItemOption)
        return result;
    if (menuItemOption->checked)
        result.append(QStringLiteral("with-submenu"));
    if (menuItemOption->menuItemType == QStyleOptionMenuItem::Separator && !menuItemOption->text.isEmpty())
        result.append(QStringLiteral("with-title"));
    return result;
}

void MenuBarItemElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid || target.control != QStyle::CE_MenuBarItem)
        return;
    style->drawControl(QStyle::CE_MenuBarEmptyArea, option, painter, widget);
    paintPanel(painter);
    paintIcon(painter);
    paintText(painter);
    paintIndicator(painter);
}

// Menu items.

MenuItemElement::MenuItemElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), menuItemOption(static_cast<const QStyleOptionMenuItem *>(option))
{
}

QString MenuItemElement::elementType(const QStyleOption *)
{
    return QStringLiteral("MenuItem");
}

void MenuItemElement::update()
{
    if (!menuItemOption)
        return;
    separator = menuItemOption->menuItemType == QStyleOptionMenuItem::Separator;
    subMenu = menuItemOption->menuItemType == QStyleOptionMenuItem::SubMenu;
    checkBox = menuItemOption->checkType == QStyleOptionMenuItem::NonExclusive;
    radioButton = menuItemOption->checkType == QStyleOptionMenuItem::Exclusive;
    menuHasCheckableItems = menuItemOption->menuHasCheckableItems;
    if (subMenu) {
        arrowElements = buildElementList(menuItemOption, widget, {QStringLiteral("MenuItem"), QStringLiteral("Arrow")});
        arrowProperties = queryProperties(arrowElements);
        arrowIcon = iconFromProperties(style, arrowProperties, QStringLiteral("arrow-right-symbolic"));
    }
    if (checkBox || radioButton) {
        QStyleOptionButton button;
        if (widget)
            button.initFrom(widget);
        checkElements = buildElementList(
            &button, widget,
            {checkBox ? QStringLiteral("CheckBox") : QStringLiteral("RadioButton"), QStringLiteral("Indicator")});
        checkProperties = queryProperties(checkElements);
    }
    icon = QApplication::testAttribute(Qt::AA_DontShowIconsInMenus) ? QIcon() : menuItemOption->icon;
    text = menuItemOption->text;
    updateSubElements();
    updateProperties();
}

void MenuItemElement::updateSubElements()
{
    subElementNames.clear();
    const QString whole = text;
    if (separator) {
        if (!text.isEmpty())
            subElementNames.append(QStringLiteral("Text"));
        return;
    }
    if (menuHasCheckableItems)
        subElementNames.append(QStringLiteral("Indicator"));
    if (menuItemOption->maxIconWidth > 0 || !icon.isNull())
        subElementNames.append(QStringLiteral("Icon"));
    shortcutText.clear();
    if (!text.isEmpty()) {
        subElementNames.append(QStringLiteral("Text"));
        const qsizetype tab = whole.indexOf(u'\t');
        if (tab >= 0) {
            subElementNames.append(QStringLiteral("ShortcutText"));
            shortcutText = whole.mid(tab + 1);
            text = whole.left(tab);
        }
    }
    if (subMenu)
        subElementNames.append(QStringLiteral("Arrow"));
}

void MenuItemElement::updateProperties()
{
    elementList = buildElementList(menuItemOption, widget, {QStringLiteral("MenuItem")});
    separatorElements = buildElementList(menuItemOption, widget, {QStringLiteral("MenuSeparator")});
    if (!separatorElements.isEmpty())
        separatorProperties = queryProperties(separatorElements);
    if (elementList.isEmpty()) {
        valid = false;
    } else {
        properties = queryProperties(elementList);
        subElements = layoutSubElements(elementList, menuItemOption, subElementNames);
        const QSizeF size = iconSize();
        auto iconEntry = subElements.find(QStringLiteral("Icon"));
        if (!icon.isNull() && size.width() > 0 && size.height() > 0 && iconEntry != subElements.end()) {
            const QRectF r = iconEntry->rect;
            iconEntry->rect = QRectF(r.x() + (r.width() - size.width()) / 2, r.y() + (r.height() - size.height()) / 2,
                                     size.width(), size.height());
        }
        valid = true;
    }
    if (!shortcutText.isEmpty()) {
        shortcutElements =
            buildElementList(menuItemOption, widget, {QStringLiteral("MenuItem"), QStringLiteral("ShortcutText")});
        shortcutProperties = queryProperties(shortcutElements);
    }
}

Ostra::Element::States MenuItemElement::states()
{
    Ostra::Element::States result = AbstractElement::states();
    result &= ~Ostra::Element::States(Ostra::Element::Checked | Ostra::Element::Hovered);
    if (menuItemOption && menuItemOption->checked)
        result |= Ostra::Element::Checked;
    if (menuItemOption && (menuItemOption->state & QStyle::State_Selected))
        result |= Ostra::Element::Hovered;
    return result;
}

QStringList MenuItemElement::hints()
{
    QStringList result;
    if (!menuItemOption)
        return result;
    if (subMenu)
        result.append(QStringLiteral("with-submenu"));
    if (separator && !menuItemOption->text.isEmpty())
        result.append(QStringLiteral("with-title"));
    return result;
}

QSizeF MenuItemElement::sizeFromContents(const QSizeF &contents)
{
    if (!menuItemOption)
        return contents;
    if (menuItemOption->menuItemType == QStyleOptionMenuItem::Separator) {
        const Ostra::Properties::LayoutPropertyGroup *layout =
            separatorProperties ? separatorProperties->layout() : nullptr;
        QSizeF size(layout ? layout->width().value_or(0) : 0, layout ? layout->height().value_or(0) : 0);
        if (!text.isEmpty())
            size = size.expandedTo(contents);
        return sizeFromProperties(separatorProperties, size);
    }
    const double s = layoutSpacing();
    const QMarginsF p = padding();
    double width = contents.width() + p.left() + p.right();
    if (!text.isEmpty())
        width += s;
    if (!icon.isNull())
        width += s + subElementRectOf(QStringLiteral("Icon")).width();
    if (subMenu)
        width += s + subElementRectOf(QStringLiteral("Arrow")).width();
    if (menuItemOption->menuHasCheckableItems) {
        const bool exclusive = menuItemOption->checkType == QStyleOptionMenuItem::Exclusive;
        const int spacing = style->pixelMetric(
            exclusive ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, option, widget);
        const int indicator = style->pixelMetric(
            exclusive ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, option, widget);
        width += (spacing + s) + (indicator + s);
    }
    if (!shortcutText.isEmpty())
        width += s + subElementRectOf(QStringLiteral("ShortcutText")).width();
    return sizeFromProperties(properties, QSizeF(width, contents.height()));
}

// Half the horizontal padding comes off an item's width, as it always has;
// its height is the text line's, to which a menu adds nothing, so all of
// the vertical padding goes on top of it.
QSizeF MenuItemElement::paddingInContents(const QMarginsF &padding) const
{
    return QSizeF((padding.left() + padding.right()) / 2, 0);
}

double MenuItemElement::pixelMetric(QStyle::PixelMetric metric)
{
    if (metric == QStyle::PM_MenuButtonIndicator && subMenu)
        return subElementRectOf(QStringLiteral("Arrow")).width();
    return 0;
}

void MenuItemElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid || target.control != QStyle::CE_MenuItem)
        return;
    paintPanel(painter);
    if ((checkBox || radioButton) && checkProperties)
        paintPropertyGroup(painter, subElementRectOf(QStringLiteral("Indicator")), checkProperties,
                           PaintBackgroundAndBorder);
    paintIcon(painter);
    paintText(painter);
    if (subMenu && valid)
        drawElementIcon(*this, painter, arrowIcon, properties, subElementRectOf(QStringLiteral("Arrow")));
}

void MenuItemElement::paintText(QPainter *painter)
{
    if (!valid)
        return;
    if (!text.isEmpty())
        drawElementText(*this, painter, text, subElementRectOf(QStringLiteral("Text")), properties);
    if (!shortcutText.isEmpty())
        drawElementText(*this, painter, shortcutText, subElementRectOf(QStringLiteral("ShortcutText")),
                        shortcutProperties);
}

void MenuItemElement::paintPanel(QPainter *painter)
{
    if (menuItemOption->menuItemType == QStyleOptionMenuItem::Separator) {
        if (!separatorProperties)
            return;
        QRectF rect = insetRect(menuItemOption, separatorProperties);
        const Ostra::Properties::LayoutPropertyGroup *layout = separatorProperties->layout();
        const std::optional<int> horizontal =
            layout && layout->alignment() ? layout->alignment()->horizontal() : std::nullopt;
        if (!horizontal || *horizontal == Ostra::Properties::AlignFill) {
            const double w = layout && layout->width() ? *layout->width() : menuItemOption->rect.width();
            const double h = layout && layout->height() ? *layout->height() : 1.0;
            rect = QRectF(rect.x() + (rect.width() - w) / 2, rect.y() + (rect.height() - h) / 2, w, h);
        }
        paintPropertyGroup(painter, rect, separatorProperties, PaintBackgroundAndBorder);
        return;
    }
    if (properties)
        paintPropertyGroup(painter, QRectF(menuItemOption->rect), properties, PaintBackgroundAndBorder);
}
