#pragma once

// Tabs, tab bar bases and tab widget frames.

#include "abstractElement.hpp"

class QStyleOptionTab;
class QStyleOptionTabBarBase;
class QStyleOptionTabWidgetFrame;

class TabElement : public AbstractElement
{
public:
    TabElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    void paintText(QPainter *painter) override;
    QMap<QString, QVariant> attributes() override;
    QStringList hints() override;
    Ostra::Element::States states() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    const QStyleOptionTab *tabOption;
    bool vertical = false;
    bool immutable = false;

private:
    void rotate(QPainter *painter) const;
};

class TabBarElement : public AbstractElement
{
public:
    TabBarElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    int styleHint(QStyle::StyleHint hint) override;
    void update() override;
    void paintPanel(QPainter *painter) override;
    QMap<QString, QVariant> attributes() override;
    QStringList hints() override;
    QString elementType(const QStyleOption *option) override;

    const QStyleOptionTabBarBase *tabBarBaseOption;
};

class TabWidgetElement : public AbstractElement
{
public:
    TabWidgetElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void update() override;
    QMap<QString, QVariant> attributes() override;
    QString elementType(const QStyleOption *option) override;

    const QStyleOptionTabWidgetFrame *tabWidgetFrameOption;
};
