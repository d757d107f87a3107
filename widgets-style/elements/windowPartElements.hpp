/*
 * Draws and measures the parts around a window's content by applying style rules to Qt's style
 * options. For each element, update() copies what it needs from the option and then queries the
 * rules; painting, rectangles and metrics work from that result, so update() has to come first.
 * The dock and title-bar elements also list their visible parts by name, and those names link the
 * layout, the rectangles and the button icons. The other elements are a single panel without
 * parts.
 */
#pragma once

// Dock widget titles, MDI title bars, size grips, splitters and scroll-area
// corners.

#include "abstractElement.hpp"

class QStyleOptionDockWidget;
class QStyleOptionTitleBar;

class DockWidgetElement : public AbstractElement
{
public:
    DockWidgetElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    QRectF subElementRect(QStyle::SubElement element) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    QIcon standardIcon(QStyle::StandardPixmap pixmap) override;
    void update() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    // The constructor's `option` again, cast without a type check, so the caller has to pass a
    // QStyleOptionDockWidget. It is not deleted here and must outlive the calls that read it.
    const QStyleOptionDockWidget *dockOption;
};

class TitleBarElement : public AbstractElement
{
public:
    TitleBarElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    QRectF subControlRect(QStyle::SubControl control) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    QStringList hints() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    // Same pointer as `option`, under the same terms; update() and paint() return early when it is
    // null.
    const QStyleOptionTitleBar *titleBarOption;
};

class SizeGripElement : public AbstractElement
{
public:
    using AbstractElement::AbstractElement;

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    QString elementType(const QStyleOption *option) override;
};

class SplitterElement : public AbstractElement
{
public:
    using AbstractElement::AbstractElement;

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    QString elementType(const QStyleOption *option) override;
};

class ScrollAreaCornerElement : public AbstractElement
{
public:
    using AbstractElement::AbstractElement;

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    void update() override;
    QString elementType(const QStyleOption *option) override;
};
