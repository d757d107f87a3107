/*
 * Turns the style options of text and value fields into painting, sizes and rectangles. The
 * constructor keeps the option pointer, update() copies what it needs and refreshes the rules, and
 * the paint and geometry methods then work from both. Run update() again after the option changes,
 * or the copies and the option disagree.
 */
#pragma once

// Combo boxes, spin boxes and line edits.

#include "abstractElement.hpp"

class QStyleOptionComboBox;
class QStyleOptionFrame;
class QStyleOptionSpinBox;

class ComboBoxElement : public AbstractElement
{
public:
    ComboBoxElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    QRectF subControlRect(QStyle::SubControl control) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    void paintText(QPainter *painter) override;
    QStringList hints() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    // The caller's option, cast without a type check and not copied: it must really be a combo box
    // option and outlive the element's use.
    const QStyleOptionComboBox *comboOption;
    bool editable = false;
    // Chooses between a full panel and a plain background in paint(); update() refreshes it.
    bool frame = true;
};

class SpinBoxElement : public AbstractElement
{
public:
    SpinBoxElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    QRectF subControlRect(QStyle::SubControl control) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    QStringList hints() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    const QStyleOptionSpinBox *spinOption;
    // Taken from the option's button symbols in update(); sizeFromContents() reserves room for
    // buttons when it is true.
    bool hasButtons = true;
    bool frame = true;
};

class LineEditElement : public AbstractElement
{
public:
    LineEditElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    QRectF subElementRect(QStyle::SubElement element) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    QStringList hints() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;
    QSizeF iconSize() override;

    const QStyleOptionFrame *frameOption;
    // Decides whether the line edit panel is painted with its frame; update() works it out from
    // the widget or option.
    bool hasFrame = true;
};
