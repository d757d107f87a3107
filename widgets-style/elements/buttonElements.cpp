// Push buttons, check boxes, radio buttons and tab close buttons.

#include "elements/buttonElements.hpp"

#include "elementCache.hpp"
#include "propertyPainter.hpp"

#include <Ostra/Properties.h>

#include <QStyleOption>
#include <QWidget>

namespace {

// The check box and the radio button run the same Toggle code and differ just in this row of
// values. Values are matched by position with the fields of ToggleTraits, so a field added or
// moved there must be changed in both rows. Neighbours of one type, such as the width and height
// metrics, would swap without a compile error.
const ToggleTraits kCheckBox{"CheckBox",
                             QStyle::CE_CheckBox,
                             QStyle::CE_CheckBoxLabel,
                             QStyle::PE_IndicatorCheckBox,
                             QStyle::SE_CheckBoxIndicator,
                             QStyle::PM_IndicatorWidth,
                             QStyle::PM_IndicatorHeight,
                             QStyle::PM_CheckBoxLabelSpacing,
                             true};
// Qt gives radio buttons their own metrics, the Exclusive ones, so a request for PM_IndicatorWidth
// does not match this row and yields 0 from Toggle::pixelMetric. The false at the end turns off
// the indeterminate hint and selects the united rectangle in Toggle::subElementRect.
const ToggleTraits kRadioButton{"RadioButton",
                                QStyle::CE_RadioButton,
                                QStyle::CE_RadioButtonLabel,
                                QStyle::PE_IndicatorRadioButton,
                                QStyle::SE_RadioButtonIndicator,
                                QStyle::PM_ExclusiveIndicatorWidth,
                                QStyle::PM_ExclusiveIndicatorHeight,
                                QStyle::PM_RadioButtonLabelSpacing,
                                false};

// The shared behaviour of check boxes and radio buttons.
struct Toggle {
    // Held by reference: a Toggle is a temporary that an element builds around itself for one
    // call, so whatever must last has to be stored in the element.
    AbstractElement &e;
    const QStyleOptionButton *button;
    const ToggleTraits &traits;

    // Calls through e are virtual: e.updateSubElements() goes to the concrete class and comes back
    // to Toggle::updateSubElements in a second temporary. The names are listed before
    // updateProperties runs, so that it finds the current ones.
    void update()
    {
        // The indicator is queried under a list of its own, "CheckBox" then "Indicator" for a
        // check box, so that rules can style the mark separately from the control.
        e.indicatorElementList =
            e.buildElementList(e.option, e.widget, {QString::fromLatin1(traits.typeName), QStringLiteral("Indicator")});
        if (!e.indicatorElementList.isEmpty())
            e.indicatorProperties = e.queryProperties(e.indicatorElementList);
        e.icon = button->icon;
        e.text = button->text;
        e.updateSubElements();
        e.updateProperties();
    }

    void updateSubElements()
    {
        // Cleared first, or a second update would list the names twice.
        e.subElementNames.clear();
        e.subElementNames.append(QStringLiteral("Indicator"));
        if (!button->icon.isNull())
            e.subElementNames.append(QStringLiteral("Icon"));
        if (!button->text.isEmpty())
            e.subElementNames.append(QStringLiteral("Text"));
    }

    void paint(QPainter *painter, const DrawTarget &target)
    {
        if (!e.valid)
            return;
        // Qt asks for a toggle in three ways: the whole control, the label alone, or the indicator
        // alone as a primitive. For the whole control the panel goes first because what follows is
        // drawn over it. A target that matches none of the three draws nothing.
        if (target.control == int(traits.whole)) {
            e.paintPanel(painter);
            e.paintText(painter);
            e.paintIndicator(painter);
        } else if (target.control == int(traits.label)) {
            e.paintText(painter);
        } else if (target.primitive == traits.indicator) {
            e.paintIndicator(painter);
        }
    }

    void paintIndicator(QPainter *painter)
    {
        // Taken from the virtual subElementRect, so the mark is painted exactly where a caller
        // asking for the indicator's rectangle is told it lies.
        const QRectF rect = e.subElementRect(traits.indicatorRect);
        if (e.indicatorProperties)
            paintPropertyGroup(painter, rect, e.indicatorProperties, PaintBackgroundAndBorder);
    }

    QSizeF sizeFromContents(const QSizeF &contents)
    {
        // The indicator and the gap beside it come on top of the size worked out for the contents.
        // If that is 100 by 24, with a spacing of 6 and an indicator 18 wide, the result is 124 by
        // 24.
        QSizeF size = e.sizeFromProperties(e.properties, contents);
        size.rwidth() += e.layoutSpacing() + e.layoutSize().width();
        return size;
    }

    double pixelMetric(QStyle::PixelMetric metric)
    {
        // Compared one by one because the constants come from the traits at run time, where a
        // switch would need compile-time labels. The width reported here is the one
        // sizeFromContents adds, which keeps the two in step.
        if (metric == traits.indicatorWidth)
            return e.layoutSize().width();
        if (metric == traits.indicatorHeight)
            return e.layoutSize().height();
        if (metric == traits.labelSpacing)
            return e.layoutSpacing();
        return 0;
    }

    QRectF subElementRect(QStyle::SubElement element)
    {
        // An element without valid properties warns and gives an empty rectangle instead of
        // reading its layout.
        if (!e.valid) {
            AbstractElement::warnInvalidSubElement(element);
            return QRectF(0, 0, 0, 0);
        }
        if (element == traits.indicatorRect) {
            // The laid-out rectangle is used when the option belongs to a control, be it a widget
            // or the styleObject that Qt Quick supplies. A bare option falls back to the common
            // calculation. The option itself must not be null here.
            if (e.option->styleObject || e.widget)
                return e.subElementRectOf(QStringLiteral("Indicator"));
            return QRectF(e.commonSubElementRect(element, e.option, e.widget));
        }
        if (traits.checkBox)
            return QRectF(e.commonSubElementRect(element, e.option, e.widget));
        // For a radio button, any other request gets the union of the sub-elements except the
        // indicator. The | of QRectF ignores a null rectangle, so this start value does not pull
        // the result to the origin. An icon at (24, 4) sized 16 by 16 and text at (46, 2) sized 60
        // by 20 give (24, 2) sized 82 by 20.
        QRectF bounds(0, 0, 0, 0);
        for (auto it = e.subElements.cbegin(); it != e.subElements.cend(); ++it) {
            // Rectangles are rounded to whole pixels before they join the union.
            if (it.key() != QLatin1StringView("Indicator"))
                bounds = bounds | QRectF(it->rect.toRect());
        }
        return bounds;
    }

    QStringList hints()
    {
        QStringList result;
        if (!button->icon.isNull())
            result.append(QStringLiteral("with-icon"));
        // State_NoChange is the third state of a tristate check box; the traits keep the hint from
        // radio buttons.
        if (traits.checkBox && (button->state & QStyle::State_NoChange))
            result.append(QStringLiteral("indeterminate"));
        return result;
    }
};

} // namespace

// The cast is unchecked and relies on the Button factory asking for an SO_Button option. The
// pointer is kept, not a copy, so the option must outlive every use of it through this element.
ButtonElement::ButtonElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), buttonOption(static_cast<const QStyleOptionButton *>(option))
{
}

void ButtonElement::update()
{
    // Reset so that a button that has lost its menu since the last update does not keep the old
    // icon, for which sizeFromContents would still add width.
    indicatorIcon = QIcon();
    if (buttonOption->features & QStyleOptionButton::HasMenu) {
        indicatorElementList = buildElementList(option, widget, {QStringLiteral("Indicator")});
        if (!indicatorElementList.isEmpty()) {
            // The order matters: the icon is read from the properties that this query has just
            // returned.
            indicatorProperties = queryProperties(indicatorElementList);
            indicatorIcon = iconFromProperties(style, indicatorProperties, QString());
        }
    }
    icon = buttonOption->icon;
    text = buttonOption->text;
    updateSubElements();
    updateProperties();
}

void ButtonElement::updateSubElements()
{
    // Rebuilt from scratch, in the order indicator, icon, text. The tests read the option and not
    // the icon and text members, so the result does not depend on update having copied them.
    subElementNames.clear();
    if (buttonOption->features & QStyleOptionButton::HasMenu)
        subElementNames.append(QStringLiteral("Indicator"));
    if (!buttonOption->icon.isNull())
        subElementNames.append(QStringLiteral("Icon"));
    if (!buttonOption->text.isEmpty())
        subElementNames.append(QStringLiteral("Text"));
}

Ostra::Element::States ButtonElement::states()
{
    Ostra::Element::States result = AbstractElement::states();
    // Either flag is enough, as the masked value is nonzero for a default button and for an
    // auto-default one. The highlight is added to the states from the base class and replaces none
    // of them.
    if (buttonOption->features & (QStyleOptionButton::DefaultButton | QStyleOptionButton::AutoDefaultButton))
        result |= Ostra::Element::Highlighted;
    return result;
}

QStringList ButtonElement::hints()
{
    // The hints add up and do not exclude one another: a flat button with a menu yields "flat" and
    // "with-menu".
    QStringList result;
    if (buttonOption->features & QStyleOptionButton::Flat)
        result.append(QStringLiteral("flat"));
    if (buttonOption->features & QStyleOptionButton::HasMenu)
        result.append(QStringLiteral("with-menu"));
    if (buttonOption->features & QStyleOptionButton::CommandLinkButton)
        result.append(QStringLiteral("command-link-button"));
    return result;
}

QString ButtonElement::elementType(const QStyleOption *)
{
    return QStringLiteral("Button");
}

void ButtonElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    // A control element listed here is drawn and returns at once; other values go on to the
    // primitive switch below.
    switch (target.control) {
    case QStyle::CE_PushButton:
        // Painted from back to front: the panel would cover the icon, text and indicator if it
        // came later.
        paintPanel(painter);
        paintIcon(painter);
        paintText(painter);
        paintIndicator(painter);
        return;
    case QStyle::CE_PushButtonBevel:
        paintPanel(painter);
        return;
    case QStyle::CE_PushButtonLabel:
        paintIcon(painter);
        paintText(painter);
        return;
    default:
        break;
    }
    switch (target.primitive) {
    // Frame primitives get the border alone, while the panel primitives below get the full panel.
    case QStyle::PE_FrameDefaultButton:
    case QStyle::PE_FrameButtonBevel:
        paintBorder(painter);
        break;
    case QStyle::PE_PanelButtonCommand:
    case QStyle::PE_PanelButtonBevel:
        paintPanel(painter);
        break;
    default:
        break;
    }
}

QSizeF ButtonElement::sizeFromContents(const QSizeF &contents)
{
    QSizeF size = sizeFromProperties(properties, contents);
    // The test is on the icon and not on the HasMenu flag, so a menu for which no icon was found
    // adds no width. A size 90 wide with a spacing of 4 and an indicator 12 wide becomes 106 wide.
    if (!indicatorIcon.isNull())
        size.rwidth() += layoutSpacing() + subElementRectOf(QStringLiteral("Indicator")).width();
    return size;
}

double ButtonElement::pixelMetric(QStyle::PixelMetric metric)
{
    // Qt takes a single number per metric, so the icon size is reported by its width alone.
    // Metrics not listed give 0.
    switch (metric) {
    case QStyle::PM_ButtonMargin:
        return meanPadding();
    case QStyle::PM_ButtonDefaultIndicator:
        return averageBorderSize();
    case QStyle::PM_ButtonIconSize:
        return iconSize().width();
    default:
        return 0;
    }
}

QRectF ButtonElement::subElementRect(QStyle::SubElement element)
{
    if (!valid) {
        warnInvalidSubElement(element);
        return QRectF(0, 0, 0, 0);
    }
    // Bevel and focus rectangle follow the visible button, which the layout may inset: 100 by 30
    // at (0, 0) with an inset of 2 on each side becomes 96 by 26 at (2, 2). Each link of the chain
    // is tested, because properties may lack a layout and a layout may lack an inset; the option's
    // rectangle then stands.
    if (element == QStyle::SE_PushButtonBevel || element == QStyle::SE_PushButtonFocusRect) {
        QRectF rect(buttonOption->rect);
        if (properties && properties->layout() && properties->layout()->inset())
            rect = rect.marginsRemoved(properties->layout()->inset()->toMargins());
        return rect;
    }
    return QRectF(commonSubElementRect(element, option, widget));
}

// Defines the members of one toggle class, each a one-line call on a temporary Toggle. The
// parameter named traits is replaced wherever that word appears in the body, including
// traits.typeName. The body is one continued line, so a line comment inside it would swallow the
// rest, and an override added to the classes needs its forwarding function here.
#define TOGGLE_ELEMENT(Class, traits)                                                                                  \
    Class::Class(const QStyleOption *option, QStyle *style, const QWidget *widget)                                     \
        : AbstractElement(option, style, widget), buttonOption(static_cast<const QStyleOptionButton *>(option))        \
    {                                                                                                                  \
    }                                                                                                                  \
    void Class::paint(QPainter *painter, const DrawTarget &target)                                                     \
    {                                                                                                                  \
        Toggle{*this, buttonOption, traits}.paint(painter, target);                                                    \
    }                                                                                                                  \
    QSizeF Class::sizeFromContents(const QSizeF &contents)                                                             \
    {                                                                                                                  \
        return Toggle{*this, buttonOption, traits}.sizeFromContents(contents);                                         \
    }                                                                                                                  \
    QRectF Class::subElementRect(QStyle::SubElement element)                                                           \
    {                                                                                                                  \
        return Toggle{*this, buttonOption, traits}.subElementRect(element);                                            \
    }                                                                                                                  \
    double Class::pixelMetric(QStyle::PixelMetric metric)                                                              \
    {                                                                                                                  \
        return Toggle{*this, buttonOption, traits}.pixelMetric(metric);                                                \
    }                                                                                                                  \
    void Class::update()                                                                                               \
    {                                                                                                                  \
        Toggle{*this, buttonOption, traits}.update();                                                                  \
    }                                                                                                                  \
    void Class::paintIndicator(QPainter *painter)                                                                      \
    {                                                                                                                  \
        Toggle{*this, buttonOption, traits}.paintIndicator(painter);                                                   \
    }                                                                                                                  \
    QStringList Class::hints()                                                                                         \
    {                                                                                                                  \
        return Toggle{*this, buttonOption, traits}.hints();                                                            \
    }                                                                                                                  \
    void Class::updateSubElements()                                                                                    \
    {                                                                                                                  \
        Toggle{*this, buttonOption, traits}.updateSubElements();                                                       \
    }                                                                                                                  \
    QString Class::elementType(const QStyleOption *)                                                                   \
    {                                                                                                                  \
        return QString::fromLatin1(traits.typeName);                                                                   \
    }

// No semicolon follows, since an expansion ends with a function body.
TOGGLE_ELEMENT(CheckBoxElement, kCheckBox)
TOGGLE_ELEMENT(RadioButtonElement, kRadioButton)

#undef TOGGLE_ELEMENT

void TabCloseButtonElement::update()
{
    updateProperties();
}

void TabCloseButtonElement::updateProperties()
{
    // The close button is looked up below a tab button, so its style can depend on that parent. An
    // empty list clears valid and returns early, after which paint draws nothing.
    elementList = buildElementList(option, widget, {QStringLiteral("TabButton"), QStringLiteral("CloseButton")});
    if (elementList.isEmpty()) {
        valid = false;
        return;
    }
    properties = queryProperties(elementList);
    // The icon's entry is made by hand instead of by a layout, and covers the whole rectangle. The
    // subscript creates the entry on the first update and finds it again on later ones.
    SubElement &iconEntry = subElements[QStringLiteral("Icon")];
    iconEntry.name = QStringLiteral("Icon");
    if (option) {
        iconEntry.rect = QRectF(option->rect);
    } else if (widget) {
        // Without an option, a temporary one is filled from the widget, which sets its rectangle
        // to the widget's own in local coordinates. With neither, the icon gets an empty
        // rectangle.
        QStyleOption fromWidget(1, QStyleOption::SO_Default);
        fromWidget.initFrom(widget);
        iconEntry.rect = QRectF(fromWidget.rect);
    } else {
        iconEntry.rect = QRectF(0, 0, 0, 0);
    }
    icon = iconFromProperties(style, properties, QStringLiteral("window-close-symbolic"));
    // Set last, once properties, rectangle and icon are all in place for paint.
    valid = true;
}

void TabCloseButtonElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid || target.primitive != QStyle::PE_IndicatorTabClose)
        return;
    paintPanel(painter);
    paintIcon(painter);
}

double TabCloseButtonElement::pixelMetric(QStyle::PixelMetric metric)
{
    switch (metric) {
    case QStyle::PM_TabCloseIndicatorWidth:
        return layoutWidth();
    case QStyle::PM_TabCloseIndicatorHeight:
        return layoutHeight();
    default:
        return 0;
    }
}
