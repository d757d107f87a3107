// Placement of the sub-elements of a widget part (icon, text, indicator ...)
// by the alignment codes of the style rules.

#include "abstractElement.hpp"

#include "propertyPainter.hpp"
#include "styleLog.hpp"

#include <Ostra/Properties.h>

#include <QFontMetrics>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Ostra::Properties;

namespace {

enum GroupKind { StartGroup = 0, CentreGroup = 1, EndGroup = 2, FillGroup = 3, NoGroup = -1 };

struct Group {
    QRectF rect;
    QList<SubElement> items;
};

int groupOf(int horizontal)
{
    switch (horizontal) {
    case AlignUnset:
    case AlignStart:
    case AlignStack:
    case AlignStackFill:
        return StartGroup;
    case AlignCenter:
        return CentreGroup;
    case AlignEnd:
        return EndGroup;
    case AlignFill:
        return FillGroup;
    default:
        return NoGroup;
    }
}

bool stacks(int vertical)
{
    return vertical == AlignStack || vertical == AlignStackFill;
}

struct Codes {
    int horizontal = 0;
    int vertical = 0;
    int order = 0;
};

Codes codesOf(const AlignmentPropertyGroup *alignment)
{
    if (!alignment)
        return {};
    return {alignment->horizontal().value_or(0), alignment->vertical().value_or(0), alignment->order().value_or(0)};
}

// The option's own size for the "Icon" sub-element, or an invalid size.
QSizeF optionIconSize(const QStyleOption *option)
{
    if (!option || option->version < 1)
        return QSizeF(-1, -1);
    switch (option->type) {
    case QStyleOption::SO_Button:
        return static_cast<const QStyleOptionButton *>(option)->iconSize;
    case QStyleOption::SO_Tab:
        return static_cast<const QStyleOptionTab *>(option)->iconSize;
    case QStyleOption::SO_MenuItem: {
        const int width = static_cast<const QStyleOptionMenuItem *>(option)->maxIconWidth;
        return QSizeF(width, width);
    }
    case QStyleOption::SO_ViewItem: {
        const auto *item = static_cast<const QStyleOptionViewItem *>(option);
        return item->icon.isNull() ? QSizeF(-1, -1) : QSizeF(item->decorationSize);
    }
    case QStyleOption::SO_ToolButton:
        return static_cast<const QStyleOptionToolButton *>(option)->iconSize;
    case QStyleOption::SO_ComboBox:
        return static_cast<const QStyleOptionComboBox *>(option)->iconSize;
    default:
        return QSizeF(-1, -1);
    }
}

// The text an option shows, by option type.
QString optionText(const QStyleOption *option)
{
    if (!option || option->version < 1)
        return QString();
    switch (option->type) {
    case QStyleOption::SO_Button:
        return static_cast<const QStyleOptionButton *>(option)->text;
    case QStyleOption::SO_Tab:
        return static_cast<const QStyleOptionTab *>(option)->text;
    case QStyleOption::SO_Header:
        return static_cast<const QStyleOptionHeader *>(option)->text;
    case QStyleOption::SO_MenuItem:
        return static_cast<const QStyleOptionMenuItem *>(option)->text;
    case QStyleOption::SO_ComboBox:
        return static_cast<const QStyleOptionComboBox *>(option)->currentText;
    case QStyleOption::SO_ToolButton:
        return static_cast<const QStyleOptionToolButton *>(option)->text;
    case QStyleOption::SO_ProgressBar:
        return static_cast<const QStyleOptionProgressBar *>(option)->text;
    case QStyleOption::SO_GroupBox:
        return static_cast<const QStyleOptionGroupBox *>(option)->text;
    case QStyleOption::SO_ToolBox:
        return static_cast<const QStyleOptionToolBox *>(option)->text;
    case QStyleOption::SO_DockWidget:
        return static_cast<const QStyleOptionDockWidget *>(option)->title;
    case QStyleOption::SO_ViewItem:
        return static_cast<const QStyleOptionViewItem *>(option)->text;
    case QStyleOption::SO_TitleBar:
        // Windows elide their title to the width of the label this gives.
        return static_cast<const QStyleOptionTitleBar *>(option)->text;
    default:
        return QString();
    }
}

// The stretch of the content the texts of a group may take: up to the
// groups beside it.
struct Room {
    double left = 0;
    double right = 0;
};

bool isTextItem(const SubElement &item)
{
    return item.name == QLatin1StringView("Text") || item.name == QLatin1StringView("ShortcutText");
}

// How a text keeps inside its room: one placed after the items before it
// (the start group's) loses what passes the room's right end, one placed
// before the items after it (the end group's) what passes its left end, and
// a centred one moves into the room when it fits and takes the whole room
// when not. The text is then elided or clipped to the room, as under Qt's
// own styles, instead of running under the parts beside it.
enum class Keep { Right, Left, Centred };

void keepInside(const Room &room, Keep keep, double &x, double &width)
{
    const double roomWidth = std::max(0.0, room.right - room.left);
    switch (keep) {
    case Keep::Centred:
        if (width > roomWidth) {
            x = room.left;
            width = roomWidth;
        } else {
            x = std::clamp(x, room.left, room.right - width);
        }
        break;
    case Keep::Left:
        if (x < room.left) {
            width = std::max(0.0, width - (room.left - x));
            x = room.left;
        }
        break;
    case Keep::Right:
        width = std::clamp(room.right - x, 0.0, width);
        break;
    }
}

void placeItems(Group &group, double spacing, const Room &room, Keep keep, SubElementMap &result)
{
    QPointF cursor = group.rect.topLeft();
    double remaining = group.rect.width();
    const double c = group.rect.height();
    const int s = group.items.isEmpty() ? 0 : int(spacing);
    const bool single = group.items.size() == 1;
    for (SubElement item : std::as_const(group.items)) {
        const int h = item.horizontalAlignment;
        const int v = item.verticalAlignment;
        double x = item.rect.x();
        double y = item.rect.y();
        double width = item.rect.width();
        double height = item.rect.height();

        if (h == AlignCenter && stacks(v)) {
            const QRect r = QRectF(cursor.x(), cursor.y(), remaining, c).toRect();
            x = r.left() + (r.width() - width) / 2;
        } else if (h == AlignCenter && single) {
            x = cursor.x() + remaining / 2 - width / 2;
            y = cursor.y() + c / 2 - height / 2;
        } else if (h == AlignFill) {
            const double measured = width;
            x = cursor.x();
            width = remaining;
            cursor.rx() += measured + s;
            remaining -= measured + s;
        } else {
            x = cursor.x();
            cursor.rx() += width + s;
            remaining -= width + s;
        }
        if (isTextItem(item))
            keepInside(room, h == AlignCenter && (single || stacks(v)) ? Keep::Centred : keep, x, width);

        switch (v) {
        case AlignUnset:
        case AlignStart:
            y = cursor.y();
            break;
        case AlignCenter:
            x = int(x + width / 2) - width / 2;
            y = int(cursor.y() + c / 2) - height / 2;
            break;
        case AlignEnd:
            y = cursor.y() + c - height;
            break;
        case AlignFill:
            y = cursor.y();
            height = c;
            break;
        case AlignStack:
        case AlignStackFill:
            y = cursor.y();
            cursor.ry() += height + s;
            break;
        default:
            break;
        }
        item.rect = QRectF(x, y, width, height);
        result.insert(item.name, item);
    }
}

// The measured box of the "Icon" sub-element at the start of the content:
// the option's icon size, else the icon size of its rules.
SubElement measureIcon(StylePropertyGroup *group, const QStyleOption *forOption, const QRectF &content)
{
    SubElement item;
    QSizeF size = optionIconSize(forOption);
    if (!size.isValid() || size.width() < 0 || size.height() < 0) {
        const IconPropertyGroup *icon = group ? group->icon() : nullptr;
        size = icon ? QSizeF(icon->width().value_or(0), icon->height().value_or(0)) : QSizeF(0, 0);
    }
    const Codes codes = codesOf(group && group->icon() ? group->icon()->alignment() : nullptr);
    item.horizontalAlignment = codes.horizontal;
    item.verticalAlignment = codes.vertical;
    item.order = codes.order;
    item.rect = QRectF(content.topLeft(), size);
    return item;
}

// The measured box of a text ("Text", or "ShortcutText" after the tab of a
// menu item's text) in the font of its rules, resolved against the
// widget's, else the widget's. A marker
// takes no room in a text with mnemonics; any other text is measured as it
// is drawn, every ampersand a glyph.
SubElement measureText(bool isText, bool mnemonics, StylePropertyGroup *group, const QStyleOption *forOption,
                       const QWidget *widget, const QRectF &content)
{
    SubElement item;
    const Codes codes = codesOf(group && group->text() ? group->text()->alignment() : nullptr);
    item.horizontalAlignment = codes.horizontal;
    item.verticalAlignment = codes.vertical;
    item.order = codes.order;
    if (!forOption) {
        // Nothing to measure without an option: an empty box at the start of
        // the content.
        item.rect = QRectF(content.topLeft(), QSizeF(0, 0));
        return item;
    }
    QString shown = optionText(forOption);
    const qsizetype tab = shown.indexOf(u'\t');
    if (tab >= 0)
        shown = isText ? shown.left(tab) : shown.mid(tab + 1);
    // The font it is drawn in: the rules' font resolved against the
    // widget's, where there are any.
    QFontMetrics metrics = forOption->fontMetrics;
    if (widget || (group && group->text() && group->text()->font()))
        metrics = QFontMetrics(textFont(forOption, widget ? widget->font() : QFont(), group));
    const int flags = textFlags(group) | (mnemonics ? Qt::TextShowMnemonic : 0);
    item.rect = QRectF(metrics.boundingRect(content.toRect(), flags, shown));
    return item;
}

// The measured box of any other sub-element: the layout size of its rules.
SubElement measureBox(StylePropertyGroup *group, const QRectF &content)
{
    SubElement item;
    const LayoutPropertyGroup *layout = group ? group->layout() : nullptr;
    const QSizeF size = layout ? QSizeF(layout->width().value_or(0), layout->height().value_or(0)) : QSizeF(0, 0);
    const Codes codes = codesOf(layout ? layout->alignment() : nullptr);
    item.horizontalAlignment = codes.horizontal;
    item.verticalAlignment = codes.vertical;
    item.order = codes.order;
    item.rect = QRectF(content.topLeft(), size);
    return item;
}

using Groups = std::array<Group, 4>;

// The measured sub-elements sorted into the start, centre, end and fill
// groups by their horizontal code and order, each group as large as its
// items in a row (or in a stack), at the content's place.
Groups groupItems(const QList<SubElement> &measured, const QRectF &content, double spacing)
{
    Groups groups;
    for (int kind = 0; kind < 4; ++kind) {
        Group &group = groups[size_t(kind)];
        for (const SubElement &item : measured) {
            if (groupOf(item.horizontalAlignment) == kind)
                group.items.append(item);
        }
        std::stable_sort(group.items.begin(), group.items.end(),
                         [](const SubElement &a, const SubElement &b) { return a.order < b.order; });
        group.rect = content;
        if (group.items.isEmpty()) {
            group.rect.setSize(QSizeF(0, 0));
            continue;
        }
        const bool stacked = std::any_of(group.items.cbegin(), group.items.cend(),
                                         [](const SubElement &item) { return stacks(item.verticalAlignment); });
        double width = 0;
        double height = 0;
        if (stacked) {
            width = std::max(content.width(), spacing + group.items.constLast().rect.width());
            for (const SubElement &item : std::as_const(group.items))
                height += item.rect.height() + spacing;
        } else {
            for (const SubElement &item : std::as_const(group.items))
                width += item.rect.width() + spacing;
            height = std::max(content.height(), group.items.constLast().rect.height());
        }
        group.rect.setSize(QSizeF(width, height));
    }
    return groups;
}

// The groups placed in the content: the start group at its left, the end
// group at its right, the centre group in the middle clear of both, the
// fill group between the start and the end group; their texts no wider than
// the room between the groups beside them.
SubElementMap placeGroups(Groups &groups, const QRectF &content, double spacing)
{
    Group &start = groups[StartGroup];
    Group &centre = groups[CentreGroup];
    Group &end = groups[EndGroup];
    Group &fill = groups[FillGroup];

    SubElementMap result;
    const double left = content.x();
    const double right = content.x() + content.width();
    start.rect.moveLeft(left);
    end.rect.moveLeft(right - end.rect.width());
    // Between the start group's items (its width ends with a spacing) and
    // the end group's, a spacing before them.
    const double startEnd = start.items.isEmpty() ? left : start.rect.x() + start.rect.width();
    const double endStart = end.items.isEmpty() ? right : end.rect.x() - spacing;
    placeItems(start, spacing, {left, endStart}, Keep::Right, result);
    placeItems(end, spacing, {startEnd, right}, Keep::Left, result);

    centre.rect.moveTopLeft(content.center() - QPointF(centre.rect.width(), centre.rect.height()) / 2);
    if (centre.rect.intersects(start.rect) && !start.items.isEmpty())
        centre.rect.setLeft(centre.rect.left() + start.rect.width() + spacing);
    if (centre.rect.intersects(end.rect))
        centre.rect.setRight(end.items.isEmpty() ? right : right - end.rect.width() - spacing);
    // A centred text may run into the spacings beside it, only not under
    // the items.
    const double startItemsEnd = start.items.isEmpty() ? left : startEnd - spacing;
    placeItems(centre, spacing, {startItemsEnd, end.items.isEmpty() ? right : end.rect.x()}, Keep::Right, result);

    const double fillLeft = start.rect.x() + start.rect.width();
    fill.rect.moveLeft(fillLeft);
    fill.rect.setWidth(end.rect.x() - fillLeft);
    placeItems(fill, spacing, {fill.rect.x(), fill.rect.x() + fill.rect.width()}, Keep::Right, result);
    return result;
}

} // namespace

SubElementMap AbstractElement::layoutSubElements(const Ostra::Element::List &elements, const QStyleOption *forOption,
                                                 const QStringList &givenNames)
{
    QStringList names = givenNames;
    if (names.isEmpty()) {
        qCDebug(styleLog) << "No subelements given, using Widget placeholder for" << elements;
        names = QStringList{QStringLiteral("Widget")};
    }

    StylePropertyGroup *outer = queryProperties(elements);
    const QRectF area = forOption ? insetRect(forOption, outer) : QRectF(0, 0, 0, 0);
    QRectF content = area;
    if (outer && outer->layout() && outer->layout()->padding())
        content = area.marginsRemoved(outer->layout()->padding()->toMargins());

    // Each sub-element but the icon and the text is measured by the rules of
    // the list that has it and the ones before it appended.
    Ostra::Element::List working = elements;
    QList<SubElement> measured;
    const bool mnemonics = hasFlag(TextMnemonics);
    for (const QString &name : std::as_const(names)) {
        const bool isIcon = name == QLatin1StringView("Icon");
        const bool isText = name == QLatin1StringView("Text");
        const bool isTextLike = isText || name == QLatin1StringView("ShortcutText");
        if (!isIcon && !isText)
            working.append(makeElement(name));
        StylePropertyGroup *group = queryProperties(working);
        SubElement item = isIcon       ? measureIcon(group, forOption, content)
                          : isTextLike ? measureText(isText, mnemonics, group, forOption, widget, content)
                                       : measureBox(group, content);
        item.name = name;
        measured.append(item);
    }

    const double spacing = layoutSpacing();
    Groups groups = groupItems(measured, content, spacing);
    return placeGroups(groups, content, spacing);
}
