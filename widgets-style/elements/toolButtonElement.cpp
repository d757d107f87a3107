// Tool buttons: icon, text, arrow and the menu part of menu buttons.

#include "elements/toolButtonElement.hpp"

#include "elementCache.hpp"
#include "propertyPainter.hpp"
#include "styleLog.hpp"

#include <Ostra/Properties.h>

#include <QStyleOption>

ToolButtonElement::ToolButtonElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), toolButtonOption(static_cast<const QStyleOptionToolButton *>(option))
{
}

QString ToolButtonElement::elementType(const QStyleOption *)
{
    return QStringLiteral("ToolButton");
}

ToolButtonElement::MenuKind ToolButtonElement::menuKind() const
{
    if (!hasMenu)
        return NoMenu;
    const auto features = toolButtonOption->features;
    if (features & QStyleOptionToolButton::Menu)
        return WithMenuButton;
    if (features & QStyleOptionToolButton::PopupDelay)
        return WithInlineArrow;
    const bool showsMenu = toolButtonOption->toolButtonStyle != Qt::ToolButtonIconOnly
                           && (!toolButtonOption->text.isEmpty()
                               || (toolButtonOption->icon.isNull() && !(features & QStyleOptionToolButton::Arrow)));
    return showsMenu ? WithMenu : NoMenu;
}

void ToolButtonElement::update()
{
    const auto features = toolButtonOption->features;
    const Qt::ToolButtonStyle display = toolButtonOption->toolButtonStyle;
    hasMenu = features & (QStyleOptionToolButton::Menu | QStyleOptionToolButton::HasMenu);
    showArrow = (features & QStyleOptionToolButton::Arrow) && display != Qt::ToolButtonTextOnly;
    showIcon = !toolButtonOption->icon.isNull() && display != Qt::ToolButtonTextOnly;
    showText = !toolButtonOption->text.isEmpty() && display != Qt::ToolButtonIconOnly;
    icon = toolButtonOption->icon;
    text = toolButtonOption->text;
    updateSubElements();
    updateProperties();
}

void ToolButtonElement::updateSubElements()
{
    subElementNames.clear();
    if (showIcon || showArrow)
        subElementNames.append(QStringLiteral("Icon"));
    if (showText)
        subElementNames.append(QStringLiteral("Text"));
}

void ToolButtonElement::updateProperties()
{
    indicatorElementList = buildElementList(option, widget, {QStringLiteral("Indicator")});
    indicatorIcon = QIcon();
    if (!indicatorElementList.isEmpty()) {
        indicatorProperties = queryProperties(indicatorElementList);
        indicatorIcon = iconFromProperties(style, indicatorProperties, QString());
    }
    elementList = buildElementList(option, widget, {});
    if (elementList.isEmpty()) {
        valid = false;
        qCWarning(styleLog) << "Could not find elementlist for ToolButtonElement!";
        return;
    }
    properties = queryProperties(elementList);
    indicatorSubElements = layoutSubElements(elementList, option, {QStringLiteral("Indicator")});
    buttonRect = QRectF(toolButtonOption->rect);
    if (!hasMenu)
        menuRect = QRectF(0, 0, 0, 0);
    else
        placeMenu();

    QStyleOptionToolButton copy(*toolButtonOption);
    copy.version = 1;
    copy.rect = buttonRect.toRect();
    subElements = layoutSubElements(elementList, &copy, subElementNames);
    valid = true;
}

// Puts the menu part where the indicator rules align it and takes its room
// out of the button part (except for the inline arrow of a delayed popup).
void ToolButtonElement::placeMenu()
{
    menuRect = indicatorSubElements.value(QStringLiteral("Indicator")).rect;
    const MenuKind kind = menuKind();
    if (!indicatorProperties)
        return;
    const Ostra::Properties::LayoutPropertyGroup *layout = indicatorProperties->layout();
    const Ostra::Properties::AlignmentPropertyGroup *alignment = layout ? layout->alignment() : nullptr;
    const int h = alignment ? alignment->horizontal().value_or(0) : 0;
    const int v = alignment ? alignment->vertical().value_or(0) : 0;
    const QMarginsF p = layout && layout->padding() ? layout->padding()->toMargins() : QMarginsF();

    menuRect = QRectF(menuRect.x() - p.left(), menuRect.y() - p.top(), menuRect.width() + p.left() + p.right(),
                      menuRect.height() + p.top() + p.bottom());
    const QMarginsF e = padding();
    const double grownWidth = menuRect.width();
    const double grownHeight = menuRect.height();

    using enum Ostra::Properties::AlignmentCode;
    switch (h) {
    case AlignUnset:
    case AlignEnd:
    case AlignStack:
        if (kind == WithMenu) {
            menuRect.setWidth(grownWidth - p.left() - e.right());
            menuRect.moveLeft(buttonRect.x() + buttonRect.width() - e.right() - menuRect.width());
        } else {
            menuRect.moveLeft(buttonRect.x() + buttonRect.width() - grownWidth);
        }
        if (kind != WithInlineArrow)
            buttonRect.setWidth(menuRect.x() - buttonRect.x());
        break;
    case AlignStart: {
        if (kind == WithMenu) {
            menuRect.setWidth(grownWidth - p.right() - e.left());
            menuRect.moveLeft(buttonRect.x() + e.left());
        } else {
            menuRect.moveLeft(buttonRect.x());
        }
        if (kind != WithInlineArrow) {
            const double d = menuRect.x() + menuRect.width() - buttonRect.x();
            buttonRect.setX(buttonRect.x() + d);
        }
        break;
    }
    case AlignCenter:
        menuRect.moveLeft(int(buttonRect.x() + buttonRect.width() / 2) - grownWidth / 2);
        menuRect.moveTop(int(menuRect.y() + grownHeight / 2) - grownHeight / 2);
        break;
    case AlignFill:
    case AlignStackFill:
        menuRect.moveLeft(buttonRect.x());
        menuRect.setWidth(buttonRect.width());
        break;
    default:
        break;
    }

    switch (v) {
    case AlignUnset:
    case AlignCenter:
    case AlignStack:
        menuRect.moveLeft(int(menuRect.x() + menuRect.width() / 2) - menuRect.width() / 2);
        menuRect.moveTop(int(buttonRect.y() + buttonRect.height() / 2) - menuRect.height() / 2);
        break;
    case AlignStart:
        menuRect.moveTop(buttonRect.y());
        if (kind != WithInlineArrow)
            buttonRect.setY(buttonRect.y() + menuRect.height());
        break;
    case AlignEnd:
        menuRect.moveTop(buttonRect.y() + buttonRect.height() - menuRect.height());
        if (kind != WithInlineArrow)
            buttonRect.setHeight(menuRect.y() - buttonRect.y());
        break;
    case AlignFill:
    case AlignStackFill:
        menuRect.moveTop(buttonRect.y());
        menuRect.setHeight(buttonRect.height());
        break;
    default:
        break;
    }
}

void ToolButtonElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    if (target.control == QStyle::CE_ToolButtonLabel) {
        paintText(painter);
    } else if (target.complex == QStyle::CC_ToolButton) {
        paintPanel(painter);
        paintIcon(painter);
        paintText(painter);
        paintIndicator(painter);
    } else if (target.primitive == QStyle::PE_FrameButtonTool) {
        paintBorder(painter);
    } else if (target.primitive == QStyle::PE_PanelButtonTool) {
        paintPanel(painter);
    }
}

void ToolButtonElement::paintIcon(QPainter *painter)
{
    if (toolButtonOption->toolButtonStyle == Qt::ToolButtonTextOnly)
        return;
    const QRectF rect = subElementRectOf(QStringLiteral("Icon"));
    if (toolButtonOption->features & QStyleOptionToolButton::Arrow) {
        QStyle::PrimitiveElement arrow;
        switch (toolButtonOption->arrowType) {
        case Qt::UpArrow:
            arrow = QStyle::PE_IndicatorArrowUp;
            break;
        case Qt::DownArrow:
            arrow = QStyle::PE_IndicatorArrowDown;
            break;
        case Qt::LeftArrow:
            arrow = QStyle::PE_IndicatorArrowLeft;
            break;
        case Qt::RightArrow:
            arrow = QStyle::PE_IndicatorArrowRight;
            break;
        default:
            return;
        }
        QStyleOptionToolButton copy(*toolButtonOption);
        copy.version = 1;
        copy.rect = rect.toRect();
        style->drawPrimitive(arrow, &copy, painter, nullptr);
    } else if (!icon.isNull()) {
        drawElementIcon(*this, painter, icon, properties, rect);
    }
}

void ToolButtonElement::paintIndicator(QPainter *painter)
{
    if (!hasMenu)
        return;
    const QRectF menu = subControlRect(QStyle::SC_ToolButtonMenu);
    const QSizeF size = indicatorSubElements.value(QStringLiteral("Indicator")).rect.size();
    if (indicatorProperties)
        paintPropertyGroup(painter, menu, indicatorProperties, PaintBackgroundAndBorder);
    drawElementIcon(*this, painter, indicatorIcon, indicatorProperties,
                    QRectF(menu.x() + menu.width() / 2 - size.width() / 2,
                           menu.y() + menu.height() / 2 - size.height() / 2, size.width(), size.height()));
}

namespace {

QMap<QString, QVariant> displayAttribute(Qt::ToolButtonStyle display)
{
    const char *value = nullptr;
    switch (display) {
    case Qt::ToolButtonIconOnly:
        value = "icon-only";
        break;
    case Qt::ToolButtonTextOnly:
        value = "text-only";
        break;
    case Qt::ToolButtonTextBesideIcon:
        value = "text-beside-icon";
        break;
    case Qt::ToolButtonTextUnderIcon:
        value = "text-under-icon";
        break;
    default:
        return {};
    }
    return {{QStringLiteral("display"), QString::fromLatin1(value)}};
}

} // namespace

QMap<QString, QVariant> ToolButtonElement::attributes()
{
    return displayAttribute(toolButtonOption->toolButtonStyle);
}

QStringList ToolButtonElement::hints()
{
    QStringList result;
    if (toolButtonOption->features == QStyleOptionToolButton::None)
        return result;
    switch (menuKind()) {
    case WithMenu:
        result.append(QStringLiteral("with-menu"));
        break;
    case WithInlineArrow:
        result.append(QStringLiteral("with-inline-arrow"));
        break;
    case WithMenuButton:
        result.append(QStringLiteral("with-menu-button"));
        break;
    case NoMenu:
        break;
    }
    const QStyle::State state = toolButtonOption->state;
    if (!(state & QStyle::State_AutoRaise))
        result.append(QStringLiteral("raised"));
    if ((state & QStyle::State_Raised) && (state & QStyle::State_Sunken))
        result.append(QStringLiteral("menu-open"));
    return result;
}

QSizeF ToolButtonElement::sizeFromContents(const QSizeF &contents)
{
    QSizeF size = sizeFromProperties(properties, contents);
    if (!indicatorIcon.isNull() && menuKind() == WithMenu)
        size += (buttonRect | menuRect).size() - buttonRect.size();
    return size;
}

QRectF ToolButtonElement::subControlRect(QStyle::SubControl control)
{
    if (!valid) {
        warnInvalidSubControl(control);
        return QRectF(0, 0, 0, 0);
    }
    switch (control) {
    case QStyle::SC_ToolButton:
        return buttonRect;
    case QStyle::SC_ToolButtonMenu:
        return menuRect;
    default:
        return QRectF(0, 0, 0, 0);
    }
}
