/*
 * Declares the elements that turn a Qt style option into painting, sizes and rectangles for simple
 * decorations and containers. An element is built from an option, the style and a widget, and each
 * class overrides the parts of the AbstractElement interface where it differs; the rest keeps the
 * base behaviour. Where a class stores a typed option pointer, it is a raw pointer, so the option
 * must outlive every use made of the element.
 */
#pragma once

// Frames, group boxes, focus rectangles, rubber bands, plain widgets, status
// bars and tool tips.

#include "abstractElement.hpp"

class QStyleOptionFocusRect;
class QStyleOptionFrame;
class QStyleOptionGroupBox;

class FrameElement : public AbstractElement
{
public:
    FrameElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    QRectF subElementRect(QStyle::SubElement element) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    void paintBorder(QPainter *painter) override;
    QMap<QString, QVariant> attributes() override;
    QStringList hints() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    // The frame width of this frame; 0 means that no frame is drawn.
    double frameWidth();

    // Has no default value, so the constructor must set it before any method reads it.
    const QStyleOptionFrame *frameOption;
};

class GroupBoxElement : public AbstractElement
{
public:
    GroupBoxElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    QRectF subControlRect(QStyle::SubControl control) override;
    void update() override;
    void paintText(QPainter *painter) override;
    void paintIcon(QPainter *painter) override;
    QStringList hints() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    const QStyleOptionGroupBox *groupBoxOption;
    // Stays false until code in the class sets it, so a reader that runs earlier sees a box that
    // is not checkable.
    bool checkable = false;
};

class FocusElement : public AbstractElement
{
public:
    FocusElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    QStringList hints() override;
    QString elementType(const QStyleOption *option) override;

    const QStyleOptionFocusRect *focusOption;
};

// Stores nothing beyond the base class, which is why the inherited constructors are enough.
class RubberBandElement : public AbstractElement
{
public:
    using AbstractElement::AbstractElement;

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    void update() override;
    QString elementType(const QStyleOption *option) override;
};

class ToolTipElement : public AbstractElement
{
public:
    ToolTipElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    QStringList hints() override;
    QString elementType(const QStyleOption *option) override;

    const QStyleOptionFrame *frameOption;
};

// Overrides neither elementType() nor updateProperties(), so the rule lookup for plain widgets
// rests on the base versions.
class WidgetElement : public AbstractElement
{
public:
    using AbstractElement::AbstractElement;

    void paint(QPainter *painter, const DrawTarget &target) override;
    int styleHint(QStyle::StyleHint hint) override;
    void update() override;
};

// Names its own parts in updateSubElements() but leaves updateProperties() to the base class.
class StatusBarElement : public AbstractElement
{
public:
    using AbstractElement::AbstractElement;

    void paint(QPainter *painter, const DrawTarget &target) override;
    void update() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;
};
