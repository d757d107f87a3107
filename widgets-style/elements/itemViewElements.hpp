#pragma once

// Item view cells, header sections and tree branches.

#include "abstractElement.hpp"

class QStyleOptionHeader;
class QStyleOptionViewItem;

class ItemViewElement : public AbstractElement
{
public:
    ItemViewElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    QRectF subElementRect(QStyle::SubElement element) override;
    void update() override;
    void paintText(QPainter *painter) override;
    void paintIcon(QPainter *painter) override;
    void paintPanel(QPainter *painter) override;
    void paintIndicator(QPainter *painter) override;
    QMap<QString, QVariant> attributes() override;
    QStringList hints() override;
    QString elementType(const QStyleOption *option) override;

    const QStyleOptionViewItem *viewItemOption;
};

class HeaderElement : public AbstractElement
{
public:
    HeaderElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    QRectF subElementRect(QStyle::SubElement element) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    void paintText(QPainter *painter) override;
    QStringList hints() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    const QStyleOptionHeader *headerOption;
    bool horizontal = true;
};

class TreeViewElement : public AbstractElement
{
public:
    using AbstractElement::AbstractElement;

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    void paintIndicator(QPainter *painter) override;
    QStringList hints() override;
    QString elementType(const QStyleOption *option) override;

    bool open = false;
};
