/*
 * Declares the elements behind Qt's clickable controls, each of which answers paint and metric
 * requests from a style option and the properties found for it. The push button has code of its
 * own. The check box and the radio button declare the same overrides because both pass their work
 * to one shared helper, steered by a ToggleTraits row. These three keep a typed pointer beside the
 * base class's option, while the tab close button manages with the plain one.
 */
#pragma once

// Push buttons, check boxes, radio buttons and tab close buttons.

#include "abstractElement.hpp"

// A forward declaration is enough for the pointers held here; code that reads the option must
// include QStyleOption.
class QStyleOptionButton;

class ButtonElement : public AbstractElement
{
public:
    ButtonElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    QRectF subElementRect(QStyle::SubElement element) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    QStringList hints() override;
    Ostra::Element::States states() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    // The same object as the base class's option under its specific type; it is not owned.
    const QStyleOptionButton *buttonOption;
};

// The values in which check boxes and radio buttons differ.
struct ToggleTraits {
    // Serves both as the element type and as the first name in the indicator's list, read as
    // Latin-1.
    const char *typeName;
    QStyle::ControlElement whole;
    QStyle::ControlElement label;
    QStyle::PrimitiveElement indicator;
    QStyle::SubElement indicatorRect;
    QStyle::PixelMetric indicatorWidth;
    QStyle::PixelMetric indicatorHeight;
    QStyle::PixelMetric labelSpacing;
    // Decides the two points where behaviour and not just a constant differs: the indeterminate
    // hint and the rectangle of everything beside the indicator.
    bool checkBox;
};

class CheckBoxElement : public AbstractElement
{
public:
    CheckBoxElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    QRectF subElementRect(QStyle::SubElement element) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    void paintIndicator(QPainter *painter) override;
    QStringList hints() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    const QStyleOptionButton *buttonOption;
};

class RadioButtonElement : public AbstractElement
{
public:
    RadioButtonElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    QRectF subElementRect(QStyle::SubElement element) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    void paintIndicator(QPainter *painter) override;
    QStringList hints() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    const QStyleOptionButton *buttonOption;
};

class TabCloseButtonElement : public AbstractElement
{
public:
    using AbstractElement::AbstractElement;

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
};
