#pragma once

// Tool buttons: icon, text, arrow and the menu part of menu buttons.

#include "abstractElement.hpp"

class QStyleOptionToolButton;

class ToolButtonElement : public AbstractElement
{
public:
    enum MenuKind {
        NoMenu = 0,
        WithMenu = 1,
        WithInlineArrow = 2,
        WithMenuButton = 3,
    };

    ToolButtonElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    QRectF subControlRect(QStyle::SubControl control) override;
    void update() override;
    void paintIcon(QPainter *painter) override;
    void paintIndicator(QPainter *painter) override;
    QMap<QString, QVariant> attributes() override;
    QStringList hints() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    MenuKind menuKind() const;

    const QStyleOptionToolButton *toolButtonOption;
    bool hasMenu = false;
    bool showArrow = false;
    bool showIcon = false;
    bool showText = false;
    QRectF buttonRect{0, 0, 0, 0};
    QRectF menuRect{0, 0, 0, 0};
    SubElementMap indicatorSubElements;

private:
    void placeMenu();
};
