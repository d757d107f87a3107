#pragma once

// Menus, menu bars and their items.

#include "abstractElement.hpp"

class QStyleOptionMenuItem;

class MenuElement : public AbstractElement
{
public:
    using AbstractElement::AbstractElement;

    void paint(QPainter *painter, const DrawTarget &target) override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;
};

class MenuBarElement : public AbstractElement
{
public:
    using AbstractElement::AbstractElement;

    void paint(QPainter *painter, const DrawTarget &target) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    QString elementType(const QStyleOption *option) override;
};

class MenuBarItemElement : public AbstractElement
{
public:
    MenuBarItemElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    void update() override;
    QStringList hints() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    const QStyleOptionMenuItem *menuItemOption;
};

class MenuItemElement : public AbstractElement
{
public:
    MenuItemElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    void paintText(QPainter *painter) override;
    void paintPanel(QPainter *painter) override;
    QStringList hints() override;
    Ostra::Element::States states() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;
    QSizeF paddingInContents(const QMarginsF &padding) const override;

    const QStyleOptionMenuItem *menuItemOption;
    bool separator = false;
    bool subMenu = false;
    bool checkBox = false;
    bool radioButton = false;
    bool menuHasCheckableItems = false;
    Ostra::Element::List checkElements;
    StylePropertyGroup *checkProperties = nullptr;
    Ostra::Element::List arrowElements;
    StylePropertyGroup *arrowProperties = nullptr;
    QIcon arrowIcon;
    Ostra::Element::List shortcutElements;
    StylePropertyGroup *shortcutProperties = nullptr;
    Ostra::Element::List separatorElements;
    StylePropertyGroup *separatorProperties = nullptr;
    QString shortcutText;
};
