// Tabs, tab bar bases and tab widget frames.

#include "elements/tabElements.hpp"

#include "elementCache.hpp"
#include "propertyPainter.hpp"

#include <Ostra/Properties.h>

#include <QPainter>
#include <QStyleOption>
#include <QTabBar>

#include <algorithm>
#include <cmath>

namespace {

// "direction" from a tab shape, triangular or rounded alike.
QMap<QString, QVariant> directionAttribute(int shape)
{
    const char *name = nullptr;
    switch (shape & ~int(QTabBar::TriangularNorth)) {
    case QTabBar::RoundedNorth:
        name = "top";
        break;
    case QTabBar::RoundedSouth:
        name = "bottom";
        break;
    case QTabBar::RoundedWest:
        name = "left";
        break;
    case QTabBar::RoundedEast:
        name = "right";
        break;
    default:
        return {};
    }
    if (shape < QTabBar::RoundedNorth || shape > QTabBar::TriangularEast)
        return {};
    return {{QStringLiteral("direction"), QString::fromLatin1(name)}};
}

bool isVertical(int shape)
{
    return shape == QTabBar::RoundedWest || shape == QTabBar::RoundedEast || shape == QTabBar::TriangularWest
           || shape == QTabBar::TriangularEast;
}

} // namespace

// Tabs.

TabElement::TabElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), tabOption(static_cast<const QStyleOptionTab *>(option))
{
}

QString TabElement::elementType(const QStyleOption *)
{
    return QStringLiteral("TabButton");
}

void TabElement::update()
{
    if (!option)
        return;
    vertical = isVertical(tabOption->shape);
    const auto *bar = qobject_cast<const QTabBar *>(widget);
    immutable =
        bar && tabOption->documentMode && !bar->tabsClosable() && !bar->isMovable() && (bar->expanding() || vertical);
    icon = tabOption->icon;
    text = tabOption->text;
    updateSubElements();
    updateProperties();
}

void TabElement::updateSubElements()
{
    subElementNames.clear();
    if (!tabOption->icon.isNull())
        subElementNames.append(QStringLiteral("Icon"));
    if (!tabOption->text.isEmpty())
        subElementNames.append(QStringLiteral("Text"));
}

void TabElement::updateProperties()
{
    if (subElementNames.isEmpty() || !option) {
        valid = false;
        return;
    }
    elementList = buildElementList(tabOption, widget, {QStringLiteral("TabButton")});
    if (elementList.isEmpty()) {
        valid = false;
        return;
    }
    properties = queryProperties(elementList);
    QRect r = tabOption->rect;
    if (vertical)
        r = QRect(QPoint(0, 0), QPoint(r.bottom() - r.top(), r.right() - r.left()));
    const double s = layoutSpacing();
    const QSize left = tabOption->leftButtonSize;
    if (left.width() >= 1 && left.height() >= 1)
        r.setLeft(r.left() + int(s + (vertical ? left.height() : left.width())));
    const QSize right = tabOption->rightButtonSize;
    if (right.width() > 0 && right.height() > 0)
        r.setRight(r.right() - int(s + (vertical ? right.height() : right.width())));
    QStyleOptionTab copy(*tabOption);
    copy.rect = r;
    subElements = layoutSubElements(elementList, &copy, subElementNames);
    valid = true;
}

Ostra::Element::States TabElement::states()
{
    Ostra::Element::States result;
    if (!option || option->state == QStyle::State_None)
        return result;
    result = AbstractElement::states();
    result &= ~Ostra::Element::States(Ostra::Element::Checked | Ostra::Element::Highlighted);
    if (option->state & QStyle::State_Selected)
        result |= Ostra::Element::Checked;
    return result;
}

QStringList TabElement::hints()
{
    QStringList result;
    if (immutable)
        result.append(QStringLiteral("immutable"));
    const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
    const auto *bar = qobject_cast<const QTabBar *>(widget);
    if (tab && bar) {
        if (tab->tabIndex == 0)
            result.append(QStringLiteral("first"));
        else if (bar->count() == tab->tabIndex + 1)
            result.append(QStringLiteral("last"));
    }
    return result;
}

QMap<QString, QVariant> TabElement::attributes()
{
    QMap<QString, QVariant> result = directionAttribute(tabOption->shape);
    if (!icon.isNull() && text.isEmpty())
        result.insert(QStringLiteral("display"), QStringLiteral("icon-only"));
    else if (icon.isNull() && !text.isEmpty())
        result.insert(QStringLiteral("display"), QStringLiteral("text-only"));
    return result;
}

double TabElement::pixelMetric(QStyle::PixelMetric metric)
{
    if (!valid || !properties || !properties->layout() || !properties->layout()->padding())
        return 0;
    const QMarginsF p = properties->layout()->padding()->toMargins();
    switch (metric) {
    case QStyle::PM_TabBarTabHSpace:
        return std::trunc((p.left() + p.right()) * 0.5);
    case QStyle::PM_TabBarTabVSpace:
        return std::trunc((p.top() + p.bottom()) * 0.5);
    default:
        return 0;
    }
}

QSizeF TabElement::sizeFromContents(const QSizeF &contents)
{
    if (!valid || !option)
        return contents;
    const double s = layoutSpacing();
    const bool hasIcon = !tabOption->icon.isNull();
    const bool hasText = !tabOption->text.isEmpty();
    const bool hasLeft = tabOption->leftButtonSize.width() > 0 && tabOption->leftButtonSize.height() > 0;
    const bool hasRight = tabOption->rightButtonSize.width() > 0 && tabOption->rightButtonSize.height() > 0;
    const int parts = int(hasIcon) + int(hasText) + int(hasLeft) + int(hasRight);
    double extra = 0;
    if (hasIcon && parts == 1) {
        extra = std::trunc(-s);
    } else {
        for (int i = 1; i < parts; ++i)
            extra = std::trunc(extra + s);
    }
    QSizeF size = contents;
    if (vertical)
        size.rheight() += extra;
    else
        size.rwidth() += extra;
    // The layout width is a least width of the contents; the layout height
    // is the tab's least height, which the base computation keeps: the
    // label's line and the vertical padding go on top of the contents, so
    // that a label in a large font keeps its padding inside the tab.
    size.setWidth(std::max(size.width(), std::trunc(layoutWidth())));
    return sizeFromProperties(properties, size);
}

void TabElement::rotate(QPainter *painter) const
{
    if (!vertical)
        return;
    const QRect r = tabOption->rect;
    QTransform transform;
    if (tabOption->shape == QTabBar::RoundedEast || tabOption->shape == QTabBar::TriangularEast) {
        transform.translate(r.right() + 1, r.top());
        transform.rotate(90);
    } else {
        transform.translate(r.left(), r.bottom() + 1);
        transform.rotate(-90);
    }
    painter->setTransform(transform, true);
}

void TabElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid || !option)
        return;
    switch (target.control) {
    case QStyle::CE_TabBarTabShape:
        paintPanel(painter);
        break;
    case QStyle::CE_TabBarTabLabel:
        painter->save();
        rotate(painter);
        paintIcon(painter);
        paintText(painter);
        painter->restore();
        break;
    case QStyle::CE_TabBarTab:
        paintPanel(painter);
        painter->save();
        rotate(painter);
        paintIcon(painter);
        paintText(painter);
        paintIndicator(painter);
        painter->restore();
        break;
    default:
        break;
    }
}

void TabElement::paintText(QPainter *painter)
{
    if (text.isEmpty() || !valid)
        return;
    const QRect r = style->subElementRect(QStyle::SE_TabBarTabText, option, widget);
    const SubElement entry = subElement(QStringLiteral("Text"));
    QRectF rect = entry.rect;
    using enum Ostra::Properties::AlignmentCode;
    switch (entry.horizontalAlignment) {
    case AlignUnset:
    case AlignStart:
        rect.moveLeft(r.left());
        break;
    case AlignEnd:
        rect.moveLeft(r.right() - rect.width());
        break;
    case AlignCenter:
    case AlignFill:
    case AlignStack:
    case AlignStackFill: {
        const QPoint centre((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
        rect.moveTopLeft(QPointF(centre.x() - rect.width() / 2, centre.y() - rect.height() / 2));
        break;
    }
    default:
        break;
    }
    drawElementText(*this, painter, text, rect, properties);
}

// Tab bar bases.

TabBarElement::TabBarElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), tabBarBaseOption(static_cast<const QStyleOptionTabBarBase *>(option))
{
}

QString TabBarElement::elementType(const QStyleOption *)
{
    return QStringLiteral("TabBar");
}

void TabBarElement::update()
{
    updateProperties();
}

void TabBarElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (valid && target.primitive == QStyle::PE_FrameTabBarBase)
        paintPanel(painter);
}

void TabBarElement::paintPanel(QPainter *painter)
{
    if (option)
        paintPropertyGroup(painter, QRectF(option->rect), properties, PaintBorderOnly);
}

double TabBarElement::pixelMetric(QStyle::PixelMetric metric)
{
    switch (metric) {
    case QStyle::PM_TabBarBaseHeight:
        return layoutHeight();
    case QStyle::PM_TabBarScrollButtonWidth:
        return subElementSize({QStringLiteral("TabScrollButton")}).width();
    case QStyle::PM_TabBarIconSize:
        return iconSize().width();
    default:
        return 0;
    }
}

int TabBarElement::styleHint(QStyle::StyleHint hint)
{
    if (hint == QStyle::SH_TabBar_Alignment) {
        const std::optional<int> code = properties && properties->layout() && properties->layout()->alignment()
                                            ? properties->layout()->alignment()->horizontal()
                                            : std::nullopt;
        if (!code)
            return Qt::AlignLeft;
        using enum Ostra::Properties::AlignmentCode;
        switch (*code) {
        case AlignUnset:
        case AlignStart:
            return Qt::AlignLeft;
        case AlignCenter:
            return Qt::AlignHCenter;
        case AlignEnd:
            return Qt::AlignRight;
        case AlignFill:
        case AlignStack:
        case AlignStackFill:
            return Qt::AlignJustify;
        default:
            return Qt::AlignHCenter;
        }
    }
    if (hint == QStyle::SH_TabBar_ElideMode) {
        const std::optional<int> code = properties && properties->text() ? properties->text()->elide() : std::nullopt;
        if (!code)
            return Qt::ElideRight;
        switch (*code) {
        case 0:
            return Qt::ElideNone;
        case 1:
            return Qt::ElideLeft;
        case 2:
            return Qt::ElideMiddle;
        case 3:
            return Qt::ElideRight;
        default:
            return Qt::ElideLeft;
        }
    }
    return 0;
}

QStringList TabBarElement::hints()
{
    if (widget && widget->inherits("KMultiTabBar"))
        return {QStringLiteral("KMultiTabBar")};
    return {};
}

QMap<QString, QVariant> TabBarElement::attributes()
{
    return directionAttribute(tabBarBaseOption->shape);
}

// Tab widget frames.

TabWidgetElement::TabWidgetElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget),
      tabWidgetFrameOption(static_cast<const QStyleOptionTabWidgetFrame *>(option))
{
}

QString TabWidgetElement::elementType(const QStyleOption *)
{
    return QStringLiteral("TabWidget");
}

void TabWidgetElement::update()
{
    updateProperties();
}

void TabWidgetElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (valid && target.primitive == QStyle::PE_FrameTabWidget)
        paintPanel(painter);
}

QMap<QString, QVariant> TabWidgetElement::attributes()
{
    return directionAttribute(tabWidgetFrameOption->shape);
}
