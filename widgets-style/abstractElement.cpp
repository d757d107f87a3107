// The element base: element lists, engine queries, states and the default
// answers of every element.

#include "abstractElement.hpp"

#include "elementCache.hpp"
#include "propertyPainter.hpp"
#include "styleLog.hpp"

#include <Ostra/Properties.h>
#include <Ostra/Style.h>
#include <Ostra/StyleRegistry.h>

#include <QCommonStyle>
#include <QStyleOption>
#include <QWidget>

#include <cmath>
#include <limits>

using namespace Ostra::Properties;

namespace {

// Rounds half away from zero and saturates to the int range.
double roundToInt(double value)
{
    const double rounded = std::round(value);
    return std::clamp(rounded, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()));
}

bool nearlyZero(const QMarginsF &m)
{
    constexpr double kEpsilon = 1e-12;
    return std::abs(m.left()) <= kEpsilon && std::abs(m.top()) <= kEpsilon && std::abs(m.right()) <= kEpsilon
           && std::abs(m.bottom()) <= kEpsilon;
}

struct TypeName {
    QStyleOption::OptionType type;
    const char *name;
};

constexpr TypeName kElementTypes[] = {
    {QStyleOption::SO_FocusRect, "FocusFrame"},
    {QStyleOption::SO_Button, "Button"},
    {QStyleOption::SO_Tab, "TabButton"},
    {QStyleOption::SO_MenuItem, "MenuItem"},
    {QStyleOption::SO_Frame, "Frame"},
    {QStyleOption::SO_TabWidgetFrame, "Frame"},
    {QStyleOption::SO_ProgressBar, "ProgressBar"},
    {QStyleOption::SO_ToolBox, "ToolBox"},
    {QStyleOption::SO_Header, "HeaderViewDelegate"},
    {QStyleOption::SO_DockWidget, "DockWidget"},
    {QStyleOption::SO_ViewItem, "ItemViewItem"},
    {QStyleOption::SO_TabBarBase, "TabBar"},
    {QStyleOption::SO_RubberBand, "RubberBand"},
    {QStyleOption::SO_ToolBar, "ToolBar"},
    {QStyleOption::SO_GraphicsItem, "GraphicsItem"},
    {QStyleOption::SO_Slider, "Slider"},
    {QStyleOption::SO_SpinBox, "SpinBox"},
    {QStyleOption::SO_ToolButton, "ToolButton"},
    {QStyleOption::SO_ComboBox, "ComboBox"},
    {QStyleOption::SO_TitleBar, "TitleBar"},
    {QStyleOption::SO_GroupBox, "GroupBox"},
    {QStyleOption::SO_SizeGrip, "SizeGrip"},
};

} // namespace

AbstractElement::AbstractElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : option(option), style(style), widget(widget),
      query(std::make_unique<Ostra::ElementQuery>(Ostra::StyleRegistry::instance()->defaultStyle()))
{
}

AbstractElement::~AbstractElement() = default;

void AbstractElement::paint(QPainter *, const DrawTarget &target)
{
    qCWarning(styleLog).nospace() << "Drawing not implemented for " << target.complex << ' ' << target.control << ' '
                                  << target.primitive;
}

void AbstractElement::updateProperties()
{
    queryOwnList({});
    queryValidatingList(subElementNames);
}

QSizeF AbstractElement::sizeFromContents(const QSizeF &contents)
{
    return sizeFromProperties(properties, contents);
}

QRectF AbstractElement::subElementRect(QStyle::SubElement)
{
    return QRectF(0, 0, 0, 0);
}

QRectF AbstractElement::subControlRect(QStyle::SubControl)
{
    return QRectF(0, 0, 0, 0);
}

double AbstractElement::pixelMetric(QStyle::PixelMetric)
{
    return 0.0;
}

int AbstractElement::styleHint(QStyle::StyleHint)
{
    return 0;
}

QIcon AbstractElement::standardIcon(QStyle::StandardPixmap)
{
    return QIcon();
}

void AbstractElement::update() {}

void AbstractElement::paintText(QPainter *painter)
{
    if (!text.isEmpty() && valid)
        drawElementText(*this, painter, text, subElementRectOf(QStringLiteral("Text")), properties);
}

void AbstractElement::paintIcon(QPainter *painter)
{
    if (!icon.isNull() && valid)
        drawElementIcon(*this, painter, icon, properties, subElementRectOf(QStringLiteral("Icon")));
}

void AbstractElement::paintPanel(QPainter *painter)
{
    if (valid && option && properties)
        paintPropertyGroup(painter, QRectF(option->rect), properties, PaintBackgroundAndBorder);
}

void AbstractElement::paintBorder(QPainter *painter)
{
    if (valid && option && properties)
        paintPropertyGroup(painter, QRectF(option->rect), properties, PaintBorderOnly);
}

void AbstractElement::paintBackground(QPainter *painter)
{
    if (valid && option && properties)
        paintPropertyGroup(painter, QRectF(option->rect), properties, PaintBackgroundOnly);
}

void AbstractElement::paintIndicator(QPainter *painter)
{
    if (!indicatorIcon.isNull() && valid)
        drawElementIcon(*this, painter, indicatorIcon, properties, subElementRectOf(QStringLiteral("Indicator")));
}

QMap<QString, QVariant> AbstractElement::attributes()
{
    return {};
}

QStringList AbstractElement::hints()
{
    return {};
}

Ostra::Element::States AbstractElement::states()
{
    Ostra::Element::States result;
    if (!option)
        return result;
    // An option without any state bit says nothing of its part, unless its
    // palette is the disabled one or its widget is disabled: Qt hands that
    // palette to every disabled widget, and a disabled part whose window is
    // not the active one (an item of a menu that is not shown, a flat button
    // in a window in the background) carries no bit at all; the title bar of
    // an inactive MDI window takes the inactive palette instead, so only its
    // window tells that it is disabled.
    if (option->state == QStyle::State_None) {
        if (option->palette.currentColorGroup() == QPalette::Disabled || (widget && !widget->isEnabled()))
            result |= Ostra::Element::Disabled;
        return result;
    }
    const QStyle::State s = option->state;
    if (s & QStyle::State_MouseOver)
        result |= Ostra::Element::Hovered;
    if (s & QStyle::State_HasFocus)
        result |= Ostra::Element::ActiveFocus;
    if ((s & QStyle::State_HasFocus) && (s & QStyle::State_KeyboardFocusChange))
        result |= Ostra::Element::VisualFocus;
    if ((s & QStyle::State_Sunken) && !(s & QStyle::State_Raised))
        result |= Ostra::Element::Pressed;
    if ((s & QStyle::State_On) && !(s & QStyle::State_Off))
        result |= Ostra::Element::Checked;
    if (!(s & QStyle::State_Enabled))
        result |= Ostra::Element::Disabled;
    if (s & QStyle::State_Selected)
        result |= Ostra::Element::Highlighted;
    return result;
}

void AbstractElement::updateSubElements() {}

QSizeF AbstractElement::subElementSize(const QStringList &names)
{
    return measureSubElement(names);
}

QSizeF AbstractElement::measureSubElement(const QStringList &names)
{
    const Ostra::Element::List list = buildElementList(option, widget, names);
    if (list.isEmpty())
        return QSizeF(0, 0);
    StylePropertyGroup *group = queryProperties(list);
    if (!group)
        return QSizeF(0, 0);
    const LayoutPropertyGroup *layout = group->layout();
    const double width = layout ? std::trunc(layout->width().value_or(0)) : 0;
    const double height = layout ? std::trunc(layout->height().value_or(0)) : 0;
    return QSizeF(width, height);
}

Ostra::Element::List AbstractElement::buildElementList(const QStyleOption *forOption, const QWidget *forWidget,
                                                       const QStringList &names)
{
    QStringList entries;
    if (forWidget) {
        entries = forWidget->property("_ostra_member_list").toStringList();
        if (entries.isEmpty())
            entries = widgetMemberList(forWidget);
    }
    const QString type = elementType(forOption);
    if (entries.isEmpty() || entries.constLast() != type)
        entries.append(type);
    for (const QString &name : names) {
        if (name != entries.constLast())
            entries.append(name);
    }
    Ostra::Element::List result;
    result.reserve(entries.size());
    for (const QString &entry : std::as_const(entries))
        result.append(makeElement(entry));
    return result;
}

QString AbstractElement::elementType(const QStyleOption *forOption)
{
    if (forOption) {
        for (const TypeName &entry : kElementTypes) {
            if (forOption->type == entry.type)
                return QString::fromLatin1(entry.name);
        }
    }
    return QStringLiteral("Widget");
}

StylePropertyGroup *AbstractElement::queryProperties(const Ostra::Element::List &elements)
{
    query->setElements(elements);
    query->execute();
    return query->properties();
}

bool AbstractElement::drawnDisabled()
{
    return option && states().testFlag(Ostra::Element::Disabled);
}

QMarginsF AbstractElement::padding()
{
    if (properties && properties->layout() && properties->layout()->padding())
        return properties->layout()->padding()->toMargins();
    return QMarginsF();
}

QMarginsF AbstractElement::borderSizes()
{
    if (properties && properties->border())
        return properties->border()->sizes();
    return QMarginsF();
}

double AbstractElement::layoutHeight()
{
    if (properties)
        return properties->layout() ? properties->layout()->height().value_or(0) : 0;
    return option ? option->rect.height() : 0;
}

double AbstractElement::layoutWidth()
{
    if (properties)
        return properties->layout() ? properties->layout()->width().value_or(0) : 0;
    return option ? option->rect.width() : 0;
}

double AbstractElement::layoutSpacing()
{
    if (properties && properties->layout())
        return properties->layout()->spacing().value_or(0);
    return 0;
}

QSizeF AbstractElement::layoutSize()
{
    if (!indicatorProperties || !indicatorProperties->layout())
        return QSizeF(0, 0);
    const LayoutPropertyGroup *layout = indicatorProperties->layout();
    return QSizeF(layout->width().value_or(0), layout->height().value_or(0));
}

QSizeF AbstractElement::iconSize()
{
    if (!properties || !properties->icon())
        return QSizeF(0, 0);
    const IconPropertyGroup *group = properties->icon();
    return QSizeF(group->width().value_or(0), group->height().value_or(0));
}

QSizeF AbstractElement::sizeFromProperties(StylePropertyGroup *group, const QSizeF &contents)
{
    if (!valid)
        return contents;
    StylePropertyGroup *g = group ? group : properties;
    QMarginsF pad;
    QMarginsF inset;
    double minimumWidth = 0;
    double minimumHeight = 0;
    if (g && g->layout()) {
        const LayoutPropertyGroup *layout = g->layout();
        if (layout->padding())
            pad = layout->padding()->toMargins();
        if (layout->inset())
            inset = layout->inset()->toMargins();
        minimumWidth = layout->width().value_or(0);
        minimumHeight = layout->height().value_or(0);
    }
    QSizeF size = contents;
    if (hasFlag(PaddedContents))
        size -= paddingInContents(pad);
    const double width = std::max(pad.left(), inset.left()) + size.width() + std::max(pad.right(), inset.right());
    const double height = std::max(pad.top(), inset.top()) + size.height() + std::max(pad.bottom(), inset.bottom());
    return QSizeF(roundToInt(std::max(minimumWidth, width)), roundToInt(std::max(minimumHeight, height)));
}

QSizeF AbstractElement::paddingInContents(const QMarginsF &padding) const
{
    return QSizeF((padding.left() + padding.right()) / 2, (padding.top() + padding.bottom()) / 2);
}

double AbstractElement::averageBorderSize()
{
    const QMarginsF b = borderSizes();
    if (nearlyZero(b))
        return 0;
    return (b.left() + b.right() + b.top() + b.bottom()) * 0.25;
}

double AbstractElement::meanPadding()
{
    const QMarginsF p = padding();
    if (nearlyZero(p))
        return 0;
    return (p.left() + p.top() + p.right() + p.bottom()) / 4;
}

double AbstractElement::horizontalPaddingMargin()
{
    const QMarginsF p = padding();
    return nearlyZero(p) ? 0 : (p.left() + p.right()) / 2;
}

double AbstractElement::verticalPaddingMargin()
{
    const QMarginsF p = padding();
    return nearlyZero(p) ? 0 : (p.top() + p.bottom()) / 2;
}

double AbstractElement::layoutWidthOr(StylePropertyGroup *group, const QSizeF &fallback)
{
    if (!group)
        return 0;
    if (group->layout() && group->layout()->width())
        return *group->layout()->width();
    return fallback.width();
}

double AbstractElement::layoutHeightOr(StylePropertyGroup *group, const QSizeF &fallback)
{
    if (!group)
        return 0;
    if (group->layout() && group->layout()->height())
        return *group->layout()->height();
    return fallback.height();
}

Ostra::Element::Ptr AbstractElement::makeElement(const QString &type)
{
    Ostra::Element::Ptr element;
    for (const Ostra::Element::Ptr &existing : std::as_const(elementList)) {
        if (existing && existing->type() == type) {
            element = existing;
            break;
        }
    }
    if (!element) {
        element = Ostra::Element::create();
        element->setType(type);
    }
    element->setStates(states());
    element->setAttributes(attributes());
    QStringList elementHints = hints();
    if (widget) {
        if (type == QLatin1StringView("ApplicationWindow") && widget->window() && !widget->window()->isActiveWindow())
            elementHints.append(QStringLiteral("inactive"));
        if (widget->property("_kde_highlight_neutral").toBool())
            elementHints.append(QStringLiteral("changed"));
    }
    element->setHints(elementHints);
    return element;
}

SubElement AbstractElement::subElement(const QString &name) const
{
    auto it = subElements.constFind(name);
    if (it == subElements.constEnd())
        return SubElement();
    return *it;
}

bool AbstractElement::servesRequest(const ElementFactory &factory, const QStyle *requestStyle,
                                    const QStyleOption *requestOption, const QWidget *requestWidget) const
{
    if (m_factory != &factory || style != requestStyle || widget != requestWidget || option != requestOption)
        return false;
    const int type = requestOption ? requestOption->type : -1;
    const int version = requestOption ? requestOption->version : -1;
    return type == m_optionType && version == m_optionVersion;
}

void AbstractElement::recordCreation(const ElementFactory *factory, const QStyleOption *createdFor)
{
    m_factory = factory;
    m_optionType = createdFor ? createdFor->type : -1;
    m_optionVersion = createdFor ? createdFor->version : -1;
}

QRect AbstractElement::commonSubElementRect(QStyle::SubElement element, const QStyleOption *forOption,
                                            const QWidget *forWidget) const
{
    auto *common = qobject_cast<QCommonStyle *>(style);
    if (!common || !forOption)
        return QRect();
    return common->QCommonStyle::subElementRect(element, forOption, forWidget);
}

QSize AbstractElement::commonSizeFromContents(QStyle::ContentsType type, const QStyleOption *forOption,
                                              const QSize &contents, const QWidget *forWidget) const
{
    auto *common = qobject_cast<QCommonStyle *>(style);
    if (!common || !forOption)
        return contents;
    return common->QCommonStyle::sizeFromContents(type, forOption, contents, forWidget);
}

void AbstractElement::commonDrawControl(QStyle::ControlElement element, const QStyleOption *forOption,
                                        QPainter *painter, const QWidget *forWidget) const
{
    auto *common = qobject_cast<QCommonStyle *>(style);
    if (common && forOption && painter)
        common->QCommonStyle::drawControl(element, forOption, painter, forWidget);
}

void AbstractElement::warnInvalidSubElement(QStyle::SubElement element)
{
    qCWarning(styleLog) << "Subelementrect for " << element << "is not valid";
}

void AbstractElement::warnInvalidSubControl(QStyle::SubControl control)
{
    qCWarning(styleLog) << "subControlRect for " << control << "is not valid";
}

void AbstractElement::updateSingleList(const QString &typeName)
{
    elementList = buildElementList(option, widget, {typeName});
    if (!elementList.isEmpty())
        properties = queryProperties(elementList);
    valid = !elementList.isEmpty();
}

void AbstractElement::queryOwnList(const QStringList &names, OwnLayout layout)
{
    elementList = buildElementList(option, widget, names);
    if (elementList.isEmpty())
        return;
    properties = queryProperties(elementList);
    if (layout == OwnLayout::SubElements)
        subElements = layoutSubElements(elementList, option, subElementNames);
}

void AbstractElement::queryPartList(const QStringList &names, Ostra::Element::List &list,
                                    StylePropertyGroup *&partProperties)
{
    list = buildElementList(option, widget, names);
    if (!list.isEmpty())
        partProperties = queryProperties(list);
}

void AbstractElement::queryValidatingList(const QStringList &names)
{
    subElementList = buildElementList(option, widget, names);
    valid = !subElementList.isEmpty();
    if (valid)
        subElementProperties = queryProperties(subElementList);
    else
        qCWarning(styleLog) << "Could not find elementlist for this element!";
}
