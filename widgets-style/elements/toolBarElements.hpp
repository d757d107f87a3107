#pragma once

// Tool bars with their handles and separators, tool box tabs, and the arrow
// indicators with the icon-size metrics.

#include "abstractElement.hpp"

class QStyleOptionToolBar;
class QStyleOptionToolBox;

class ToolBarElement : public AbstractElement
{
public:
    ToolBarElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    QStringList hints() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    // The thickness of a tool bar part described by the group.
    double toolBarExtent(StylePropertyGroup *group);
    double handleExtent() { return toolBarExtent(handleProperties); }
    double separatorExtent() { return toolBarExtent(separatorProperties); }
    // The bar of thickness t in which a handle or separator is drawn.
    static QRectF toolBarIndicatorRect(const QStyleOption *option, const QStyleOptionToolBar *toolBarOption, double t);

    const QStyleOptionToolBar *toolBarOption;
    Ostra::Element::List handleElements;
    StylePropertyGroup *handleProperties = nullptr;
    Ostra::Element::List separatorElements;
    StylePropertyGroup *separatorProperties = nullptr;
    Ostra::Element::List extensionElements;
    StylePropertyGroup *extensionProperties = nullptr;
};

class ToolBoxTabElement : public AbstractElement
{
public:
    ToolBoxTabElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    QRectF subElementRect(QStyle::SubElement element) override;
    void update() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    const QStyleOptionToolBox *toolBoxOption;
};

class IndicatorElement : public AbstractElement
{
public:
    using AbstractElement::AbstractElement;

    void paint(QPainter *painter, const DrawTarget &target) override;
    double pixelMetric(QStyle::PixelMetric metric) override;

    // Reads the six metrics once; the element is valid from then on.
    void initialize();

    int listViewIconSize = 0;
    int smallIconSize = 0;
    int iconViewIconSize = 0;
    int largeIconSize = 0;
    int messageBoxIconSize = 0;
    int textCursorWidth = 0;

private:
    void paintIndicatorIcon(QPainter *painter, const QString &indicatorName, const QString &fallbackIconName);
};
