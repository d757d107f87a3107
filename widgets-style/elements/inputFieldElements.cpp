// Combo boxes, spin boxes and line edits.

#include "elements/inputFieldElements.hpp"

#include "elementCache.hpp"
#include "propertyPainter.hpp"

#include <Ostra/Properties.h>

#include <QAbstractSpinBox>
#include <QFrame>
#include <QLineEdit>
#include <QStyleOption>

#include <cmath>

namespace {

// Flips a rectangle within the option's rectangle for right-to-left layouts and leaves it alone
// for left-to-right. It is rounded to whole pixels first, since visualRect() works on QRect. In an
// option 100 wide starting at 0, a part at x 80 with width 20 lands at x 0.
QRectF mirrored(const QStyleOption *option, const QRectF &rect)
{
    return QRectF(QStyle::visualRect(option->direction, option->rect, rect.toRect()));
}

// Shrinks the rectangle by the inset of the rules. Without properties, a layout group or an inset
// it comes back unchanged, so callers need no check of their own.
QRectF lessInset(const QRect &rect, StylePropertyGroup *properties)
{
    QRectF result(rect);
    if (properties && properties->layout() && properties->layout()->inset())
        result = result.marginsRemoved(properties->layout()->inset()->toMargins());
    return result;
}

// Rounds each margin by itself, with halves going away from zero: 1.5 becomes 2 and 2.5 becomes 3.
QMargins rounded(const QMarginsF &m)
{
    return QMargins(int(std::round(m.left())), int(std::round(m.top())), int(std::round(m.right())),
                    int(std::round(m.bottom())));
}

} // namespace

// Combo boxes.

ComboBoxElement::ComboBoxElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), comboOption(static_cast<const QStyleOptionComboBox *>(option))
{
}

QString ComboBoxElement::elementType(const QStyleOption *)
{
    return QStringLiteral("ComboBox");
}

// Copies the option's state into members, then refreshes names and rules. The icon must be set
// before updateSubElements(), which lists the Icon part only if there is an icon.
void ComboBoxElement::update()
{
    editable = comboOption->editable;
    frame = comboOption->frame;
    // Cleared first so that an arrow from an earlier update does not survive when the rules now
    // name no icon.
    indicatorIcon = QIcon();
    indicatorElementList = buildElementList(option, widget, {QStringLiteral("Indicator")});
    if (!indicatorElementList.isEmpty()) {
        indicatorProperties = queryProperties(indicatorElementList);
        if (indicatorProperties && indicatorProperties->icon())
            indicatorIcon = iconFromProperties(style, indicatorProperties, QString());
    }
    icon = comboOption->currentIcon;
    text = comboOption->currentText;
    updateSubElements();
    updateProperties();
}

void ComboBoxElement::updateSubElements()
{
    subElementNames.clear();
    subElementNames.append(QStringLiteral("Text"));
    if (!icon.isNull())
        subElementNames.append(QStringLiteral("Icon"));
    subElementNames.append(QStringLiteral("Indicator"));
}

// Reads the option and not the copied members, so the answer does not depend on update() having
// run.
QStringList ComboBoxElement::hints()
{
    QStringList result;
    if (!comboOption->frame)
        result.append(QStringLiteral("flat"));
    if (comboOption->editable)
        result.append(QStringLiteral("editable"));
    return result;
}

// Draws one of two targets. The complex control gets the panel, icon and indicator but no text;
// the text comes with the separate label call. A frameless box gets a background in place of the
// full panel.
void ComboBoxElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    if (target.control == QStyle::CE_ComboBoxLabel) {
        paintIcon(painter);
        if (!editable)
            paintText(painter);
    } else if (target.complex == QStyle::CC_ComboBox) {
        if (frame)
            paintPanel(painter);
        else
            paintBackground(painter);
        paintIcon(painter);
        paintIndicator(painter);
    }
}

// An editable combo box shows its text in a line edit, so drawing it here too would put it on
// screen twice. The guard also covers callers other than paint().
void ComboBoxElement::paintText(QPainter *painter)
{
    if (!editable)
        AbstractElement::paintText(painter);
}

// The metric is one number for four sides, hence the average of the borders. Other metrics answer
// 0.
double ComboBoxElement::pixelMetric(QStyle::PixelMetric metric)
{
    return metric == QStyle::PM_ComboBoxFrameWidth ? averageBorderSize() : 0;
}

// Places the indicator beside the contents with one spacing between. With a base of 100 by 30, a
// spacing of 6 and an indicator 20 wide, the result is 126 by 30. The height comes from the
// contents alone, so a taller indicator does not raise it.
QSizeF ComboBoxElement::sizeFromContents(const QSizeF &contents)
{
    const QSizeF base = sizeFromProperties(properties, contents);
    const QSizeF indicator = sizeFromProperties(properties, subElementRectOf(QStringLiteral("Indicator")).size());
    return QSizeF(base.width() + layoutSpacing() + indicator.width(), base.height());
}

QRectF ComboBoxElement::subControlRect(QStyle::SubControl control)
{
    if (!valid) {
        warnInvalidSubControl(control);
        return QRectF(0, 0, 0, 0);
    }
    const QRect r = comboOption->rect;
    switch (control) {
    case QStyle::SC_ComboBoxFrame:
        return QRectF(lessInset(r, properties).toRect());
    // The field starts left of the text by the padding and, if there is an icon, by the icon and
    // one spacing; its width is what borders and arrow leave over. With a box 200 by 32, borders
    // of 1, an arrow area 32 wide, no icon, left padding 8 and text at x 9, the field is at x 1,
    // 166 wide and 30 high, ending where the arrow area begins at 167.
    case QStyle::SC_ComboBoxEditField: {
        const QMargins b = rounded(borderSizes());
        // This rectangle may already be mirrored, but just its width is used below, and mirroring
        // does not change that.
        const QRectF arrow = subControlRect(QStyle::SC_ComboBoxArrow);
        const QMarginsF p = padding();
        const double s = icon.isNull() ? 0 : layoutSpacing();
        const QRectF textRect = subElementRectOf(QStringLiteral("Text"));
        const QRectF iconRect = subElementRectOf(QStringLiteral("Icon"));
        const QRectF field(textRect.x() - s - p.left() - iconRect.width(), r.y() + b.top(),
                           r.width() - b.left() - b.right() - arrow.width(), r.height() - b.top() - b.bottom());
        return mirrored(comboOption, field);
    }
    // Widens the indicator by one spacing on both sides, so the area is larger than the drawn
    // arrow: width 20 with spacing 6 gives 32.
    case QStyle::SC_ComboBoxArrow: {
        const QRectF indicator = subElementRectOf(QStringLiteral("Indicator"));
        const double s = layoutSpacing();
        return mirrored(comboOption,
                        QRectF(indicator.x() - s, indicator.y(), indicator.width() + 2 * s, indicator.height()));
    }
    case QStyle::SC_ComboBoxListBoxPopup:
        return QRectF(r);
    default:
        return QRectF(0, 0, 0, 0);
    }
}

// Spin boxes.

SpinBoxElement::SpinBoxElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), spinOption(static_cast<const QStyleOptionSpinBox *>(option))
{
}

QString SpinBoxElement::elementType(const QStyleOption *)
{
    return QStringLiteral("SpinBox");
}

// Reads the frame and button settings before the rules are refreshed. The cached hasButtons serves
// sizeFromContents(); painting and geometry ask the option itself.
void SpinBoxElement::update()
{
    frame = spinOption->frame;
    queryPartList({QStringLiteral("Indicator")}, indicatorElementList, indicatorProperties);
    hasButtons = spinOption->buttonSymbols != QAbstractSpinBox::NoButtons;
    updateSubElements();
    updateProperties();
}

// Only the button is a laid-out part. The edit field has no entry because subControlRect() derives
// it from the width the buttons leave.
void SpinBoxElement::updateSubElements()
{
    subElementNames.clear();
    subElementNames.append(QStringLiteral("Indicator"));
}

QStringList SpinBoxElement::hints()
{
    return {QStringLiteral("constrained")};
}

double SpinBoxElement::pixelMetric(QStyle::PixelMetric metric)
{
    return metric == QStyle::PM_SpinBoxFrameWidth ? averageBorderSize() : 0;
}

// Works in two stages. For the whole control it draws the panel and sends each button back through
// the style as a primitive; for one of those primitives it draws a single symbol into the option's
// rectangle.
void SpinBoxElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    if (target.complex == QStyle::CC_SpinBox) {
        if (frame)
            paintPanel(painter);
        else
            paintBackground(painter);
        if (spinOption->buttonSymbols == QAbstractSpinBox::NoButtons)
            return;
        const bool plusMinus = spinOption->buttonSymbols == QAbstractSpinBox::PlusMinus;
        // Pairs each button with its arrow and its plus or minus form, so the loop handles both
        // button styles alike.
        const struct {
            QStyle::SubControl control;
            QStyle::PrimitiveElement arrows;
            QStyle::PrimitiveElement signs;
        } buttons[] = {
            {QStyle::SC_SpinBoxUp, QStyle::PE_IndicatorSpinUp, QStyle::PE_IndicatorSpinPlus},
            {QStyle::SC_SpinBoxDown, QStyle::PE_IndicatorSpinDown, QStyle::PE_IndicatorSpinMinus},
        };
        for (const auto &button : buttons) {
            QStyleOptionSpinBox copy;
            // Assigns just the part declared in QStyleOption, including the source's version and
            // type. The fields of the derived option classes must therefore be copied one by one
            // below, or they would keep their defaults.
            static_cast<QStyleOption &>(copy) = static_cast<const QStyleOption &>(*spinOption);
            copy.version = 1;
            copy.type = QStyleOption::SO_SpinBox;
            copy.subControls = spinOption->subControls;
            copy.activeSubControls = spinOption->activeSubControls;
            copy.buttonSymbols = spinOption->buttonSymbols;
            copy.stepEnabled = spinOption->stepEnabled;
            copy.frame = spinOption->frame;
            // The primitive stage fills option->rect, so the copy must carry the button's
            // rectangle and not that of the whole spin box.
            copy.rect = subControlRect(button.control).toRect();
            style->drawPrimitive(plusMinus ? button.signs : button.arrows, &copy, painter, nullptr);
        }
        return;
    }
    const char *name = nullptr;
    switch (target.primitive) {
    case QStyle::PE_IndicatorSpinDown:
        name = "arrow-down-symbolic";
        break;
    case QStyle::PE_IndicatorSpinMinus:
        name = "spinbox-decrease";
        break;
    case QStyle::PE_IndicatorSpinPlus:
        name = "spinbox-increase";
        break;
    case QStyle::PE_IndicatorSpinUp:
        name = "arrow-up-symbolic";
        break;
    // Leaving here for other primitives guarantees that name is set when the icon is looked up.
    default:
        return;
    }
    const QIcon arrow = iconFromProperties(style, properties, QString::fromLatin1(name));
    drawElementIcon(*this, painter, arrow, properties, QRectF(option->rect));
}

// Adds the frame on four sides but padding only to the width. Contents of 60 by 20 with a frame of
// 1, side paddings of 8 and buttons of 24 by 16 give 60 + 2 + 16 + 24 = 102 wide, and the larger
// of 22 and 32 high.
QSizeF SpinBoxElement::sizeFromContents(const QSizeF &contents)
{
    // Asked through the style, with option and widget, and not taken from this element's own
    // pixelMetric().
    const int f = style->pixelMetric(QStyle::PM_SpinBoxFrameWidth, option, widget);
    const QMarginsF p = padding();
    QSizeF size(contents.width() + 2 * f + p.left() + p.right(), contents.height() + 2 * f);
    if (hasButtons) {
        // At least as high as the two buttons, and as high as its field
        // (the line edit's own size) needs: a larger font makes it grow
        // beside the line edits.
        const QRectF up = subControlRect(QStyle::SC_SpinBoxUp);
        const QRectF down = subControlRect(QStyle::SC_SpinBoxDown);
        // The buttons are stacked, so the wider one counts for the width while their heights add
        // up.
        size.rwidth() += std::max(up.width(), down.width());
        size.setHeight(std::max(size.height(), up.height() + down.height()));
    }
    return size;
}

// Computes the parts for left-to-right and mirrors the answer once at the end. Without buttons the
// up and down areas are empty and the edit field takes the whole rectangle.
QRectF SpinBoxElement::subControlRect(QStyle::SubControl control)
{
    if (!valid) {
        warnInvalidSubControl(control);
        return QRectF(0, 0, 0, 0);
    }
    const QRect r = spinOption->rect;
    const QRectF indicator = subElementRectOf(QStringLiteral("Indicator"));
    // QRect::right() is the last pixel inside, so 1 is added to get the edge. Truncating puts the
    // buttons on a whole pixel: a right edge of 100 and a width of 24.5 give 75.
    const double bx = std::trunc(r.right() + 1 - indicator.width());
    const Ostra::Properties::LayoutPropertyGroup *layout = properties ? properties->layout() : nullptr;
    const double lw = layout ? layout->width().value_or(0) : 0;
    const double lh = layout ? layout->height().value_or(0) : 0;
    const bool none = spinOption->buttonSymbols == QAbstractSpinBox::NoButtons;
    QRectF answer;
    switch (control) {
    case QStyle::SC_SpinBoxUp:
        answer = none ? QRectF(0, 0, 0, 0) : QRectF(bx, r.y(), indicator.width(), indicator.height());
        break;
    case QStyle::SC_SpinBoxDown:
        // Starts one indicator height below the top, whatever the height of the box: with buttons
        // 16 high and the top at 0, the lower one is at y 16.
        answer =
            none ? QRectF(0, 0, 0, 0) : QRectF(bx, r.y() + indicator.height(), indicator.width(), indicator.height());
        break;
    case QStyle::SC_SpinBoxFrame:
        // The layout size acts as a minimum, so the frame can be larger than the option's
        // rectangle.
        answer = QRectF(r.x(), r.y(), std::max<double>(lw, r.width()), std::max<double>(lh, r.height()));
        break;
    case QStyle::SC_SpinBoxEditField:
        answer = none ? QRectF(r) : QRectF(r.x(), r.y(), r.width() - indicator.width(), r.height());
        break;
    default:
        answer = QRectF(r);
        break;
    }
    return mirrored(spinOption, answer);
}

// Line edits.

LineEditElement::LineEditElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), frameOption(static_cast<const QStyleOptionFrame *>(option))
{
}

QString LineEditElement::elementType(const QStyleOption *)
{
    return QStringLiteral("TextField");
}

// Finds out whether there is a frame from the best source at hand: the QLineEdit itself, else the
// frame shape for another widget, else the line width when there is no widget.
void LineEditElement::update()
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        hasFrame = edit->hasFrame();
    else if (widget)
        hasFrame = frameOption->frameShape != QFrame::NoFrame;
    else
        hasFrame = frameOption->lineWidth > 0;
    updateSubElements();
    updateProperties();
}

void LineEditElement::updateSubElements()
{
    subElementNames.clear();
    subElementNames.append(QStringLiteral("TextField"));
}

// An editor opened in a table is a child of the view's viewport, so the table is the grandparent
// and not the parent.
QStringList LineEditElement::hints()
{
    QStringList result = frameEdgeHints(frameOption);
    const QObject *parent = widget ? widget->parent() : nullptr;
    const QObject *grandParent = parent ? parent->parent() : nullptr;
    if (grandParent && (grandParent->inherits("QTableView") || grandParent->inherits("QTableWidget")))
        result.append(QStringLiteral("inside-table"));
    return result;
}

void LineEditElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid || !widget)
        return;
    // Inside a combo box or spin box the outer control draws the panel. Drawing one here as well
    // would put a second frame inside the first.
    const QObject *parent = widget->parent();
    if (parent && (parent->inherits("QComboBox") || parent->inherits("QAbstractSpinBox")))
        return;
    if (target.primitive == QStyle::PE_FrameLineEdit) {
        paintBorder(painter);
    } else if (target.primitive == QStyle::PE_PanelLineEdit) {
        if (hasFrame)
            paintPanel(painter);
        else
            paintBackground(painter);
    }
}

// Adds padding only; borders and the layout's own size do not enter.
QSizeF LineEditElement::sizeFromContents(const QSizeF &contents)
{
    const QMarginsF p = padding();
    return QSizeF(contents.width() + p.left() + p.right(), contents.height() + p.top() + p.bottom());
}

QSizeF LineEditElement::iconSize()
{
    return subElementSize({QStringLiteral("LineEditIconSize")});
}

double LineEditElement::pixelMetric(QStyle::PixelMetric metric)
{
    switch (metric) {
    case QStyle::PM_LineEditIconSize:
        return iconSize().width();
    // One margin has to stand for four paddings, so they are averaged: 4, 2, 4 and 2 give 3. A
    // missing rule at any step gives 0.
    case QStyle::PM_LineEditIconMargin: {
        if (!valid || !subElementProperties || !subElementProperties->layout()
            || !subElementProperties->layout()->padding())
            return 0;
        const QMarginsF p = subElementProperties->layout()->padding()->toMargins();
        return (p.left() + p.top() + p.right() + p.bottom()) / 4;
    }
    default:
        return 0;
    }
}

// Handles the contents rectangle and passes other parts, or an invalid element, to the common
// style. The inset comes off first, then the rounded padding: 200 by 32 with no inset and paddings
// of 8 at the sides and 4 above and below leaves 184 by 24 at (8, 4).
QRectF LineEditElement::subElementRect(QStyle::SubElement element)
{
    if (!valid || element != QStyle::SE_LineEditContents)
        return QRectF(commonSubElementRect(element, option, widget));
    const QRect r = lessInset(frameOption->rect, properties).toRect();
    const QMargins p = rounded(padding());
    return QRectF(r.x() + p.left(), r.y() + p.top(), r.width() - p.left() - p.right(),
                  r.height() - p.top() - p.bottom());
}
