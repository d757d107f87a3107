// Item view cells, header sections and tree branches.

#include "elements/itemViewElements.hpp"

#include "elementCache.hpp"
#include "propertyPainter.hpp"
#include "styleLog.hpp"

#include <Ostra/Properties.h>

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QListView>
#include <QPaintDevice>
#include <QPainter>
#include <QStyleOption>
#include <QTableView>
#include <QTreeView>

#include <cmath>

// Item view cells.

ItemViewElement::ItemViewElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), viewItemOption(static_cast<const QStyleOptionViewItem *>(option))
{
}

QString ItemViewElement::elementType(const QStyleOption *)
{
    return QStringLiteral("ItemViewItem");
}

// Prepares the cell for painting and measuring. Unlike the header, it does not collect part names,
// because updateProperties() lays out the same three parts for every cell.
void ItemViewElement::update()
{
    if (viewItemOption->features & QStyleOptionViewItem::HasCheckIndicator) {
        // The check box's own rules give the size of the check indicator.
        indicatorElementList =
            buildElementList(option, widget, {QStringLiteral("ItemViewItem"), QStringLiteral("CheckBox")});
        if (!indicatorElementList.isEmpty())
            indicatorProperties = queryProperties(indicatorElementList);
    }
    icon = viewItemOption->icon;
    text = viewItemOption->text;
    updateProperties();
}

// Finds the cell's rules, lets the common style place the parts inside the inset rectangle, then
// moves the text next to the icon. The element becomes valid only when rules are found.
void ItemViewElement::updateProperties()
{
    elementList = buildElementList(viewItemOption, widget, {QStringLiteral("ItemViewItem")});
    if (elementList.isEmpty()) {
        valid = false;
        qCWarning(styleLog) << "Could not find elementlist for this element!";
        return;
    }
    properties = queryProperties(elementList);
    // The common style takes its geometry from the option's rectangle, so the inset goes into a
    // copy and the caller's option stays as it was.
    QStyleOptionViewItem inset(*viewItemOption);
    inset.rect = insetRect(viewItemOption, properties).toRect();
    const struct {
        QStyle::SubElement element;
        const char *name;
    } parts[] = {
        {QStyle::SE_ItemViewItemText, "Text"},
        {QStyle::SE_ItemViewItemDecoration, "Icon"},
        {QStyle::SE_ItemViewItemCheckIndicator, "CheckBox"},
    };
    subElements.clear();
    for (const auto &part : parts) {
        SubElement entry;
        entry.name = QString::fromLatin1(part.name);
        entry.rect = QRectF(commonSubElementRect(part.element, &inset, widget));
        subElements.insert(entry.name, entry);
    }
    // A reference, so the moves below change the stored rectangle itself.
    SubElement &textEntry = subElements[QStringLiteral("Text")];
    const QRectF iconRect = subElementRectOf(QStringLiteral("Icon"));
    const double s = layoutSpacing();
    // Sets the text exactly one spacing from the icon without changing its size. On the left, an
    // icon at x 4 with width 16 and a spacing of 6 puts the text at x 26. On the right, an icon at
    // x 80 and text 50 wide put it at 80 - 6 - 50 = 24.
    switch (viewItemOption->decorationPosition) {
    case QStyleOptionViewItem::Left:
        textEntry.rect.moveLeft(iconRect.x() + iconRect.width() + s);
        break;
    case QStyleOptionViewItem::Right:
        textEntry.rect.moveLeft(iconRect.x() - s - textEntry.rect.width());
        break;
    case QStyleOptionViewItem::Top:
        textEntry.rect.moveTop(iconRect.y() + iconRect.height() + s);
        break;
    case QStyleOptionViewItem::Bottom:
        textEntry.rect.moveTop(iconRect.y() - s - textEntry.rect.height());
        break;
    }
    valid = true;
}

QRectF ItemViewElement::subElementRect(QStyle::SubElement element)
{
    if (!valid) {
        warnInvalidSubElement(element);
        return QRectF(0, 0, 0, 0);
    }
    const double s = layoutSpacing();
    switch (element) {
    // Takes half a spacing off both ends of the text: with a spacing of 6, a width of 100 becomes
    // 94 and the start moves by 3.
    case QStyle::SE_ItemViewItemText: {
        const QRectF r = subElementRectOf(QStringLiteral("Text"));
        return QRectF(r.x() + s / 2, r.y(), r.width() - s, r.height());
    }
    case QStyle::SE_ItemViewItemDecoration:
        return subElementRectOf(QStringLiteral("Icon"));
    // Centres the indicator on the common style's box, shifted right by half a spacing. With a box
    // from 0 to 20, an indicator 16 wide and a spacing of 6, the left edge is 10 + 3 - 8 = 5.
    case QStyle::SE_ItemViewItemCheckIndicator: {
        const QRectF box = subElementRectOf(QStringLiteral("CheckBox"));
        // The check box rules' size; the common style's box where they give
        // none.
        QSizeF size = layoutSize();
        // Width and height fall back separately, so rules that give one of them still count.
        if (size.width() <= 0)
            size.setWidth(box.width());
        if (size.height() <= 0)
            size.setHeight(box.height());
        const QPointF centre = box.center();
        return QRectF(centre.x() + s / 2 - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                      size.height());
    }
    default:
        return QRectF(0, 0, 0, 0);
    }
}

// The common style measures text, icon and check box first; the rules are then applied to that
// size.
QSizeF ItemViewElement::sizeFromContents(const QSizeF &contents)
{
    const QSize common = commonSizeFromContents(QStyle::CT_ItemViewItem, option, contents.toSize(), widget);
    return sizeFromProperties(properties, QSizeF(common));
}

// The panel goes first because the other parts are drawn on top of it. The panel primitive is a
// separate request and draws nothing else.
void ItemViewElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    if (target.control == QStyle::CE_ItemViewItem) {
        paintPanel(painter);
        paintIcon(painter);
        paintText(painter);
        paintIndicator(painter);
    }
    if (target.primitive == QStyle::PE_PanelItemViewItem)
        paintPanel(painter);
}

// Picks the cell background by priority: an unselected item's own brush, then a colour set in the
// palette or a selected item's brush, then the colours of the rules.
void ItemViewElement::paintPanel(QPainter *painter)
{
    painter->save();
    const QRect rect = viewItemOption->rect;
    // Keeps the drawing inside this cell. An existing clip is narrowed and not replaced outright,
    // so a cell that is partly covered does not paint outside the area the caller allowed.
    if (painter->hasClipping())
        painter->setClipRegion(painter->clipRegion().intersected(QRegion(rect)), Qt::ReplaceClip);
    else
        painter->setClipRect(rect, Qt::ReplaceClip);

    const bool selected = viewItemOption->state & QStyle::State_Selected;
    const QBrush &brush = viewItemOption->backgroundBrush;
    // The item's own brush is painted as it is, with patterns or gradients, and the rules add just
    // the corner radii. This path returns early and so needs its own restore().
    if (brush.style() != Qt::NoBrush && !selected) {
        const CornerRadii radii = properties && properties->corners() ? properties->corners()->radii() : CornerRadii{};
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush);
        painter->drawPath(roundedRectPath(QRectF(rect), radii));
        painter->restore();
        return;
    }
    const QPalette::ColorRole role = selected ? QPalette::Highlight : QPalette::AlternateBase;
    QColor overrideColor;
    // Counts only a brush set explicitly for this role; a colour the palette merely inherits must
    // not override the rules.
    if (viewItemOption->palette.isBrushSet(viewItemOption->palette.currentColorGroup(), role))
        overrideColor = viewItemOption->palette.brush(QPalette::Current, role).color();
    // The unselected case has returned above, so a brush here belongs to a selected item, and its
    // colour takes the place of the highlight.
    if (brush.style() != Qt::NoBrush)
        overrideColor = brush.color();
    if (properties) {
        // A default QColor is invalid, which marks that nothing overrides the rules. With an
        // override the background alone is painted, without the border.
        if (overrideColor.isValid())
            paintPropertyGroup(painter, QRectF(rect), properties, PaintBackgroundOnly, overrideColor);
        else
            paintPropertyGroup(painter, QRectF(rect), properties, PaintBackgroundAndBorder);
    }
    painter->restore();
}

void ItemViewElement::paintIcon(QPainter *painter)
{
    if (!icon.isNull() && valid)
        drawElementIcon(*this, painter, icon, properties, subElementRect(QStyle::SE_ItemViewItemDecoration));
}

// Asks the style for the text area, and falls back to the whole cell when that area is empty so
// that the text still shows.
void ItemViewElement::paintText(QPainter *painter)
{
    if (text.isEmpty())
        return;
    QRectF rect(style->subElementRect(QStyle::SE_ItemViewItemText, viewItemOption, widget));
    if (rect.width() <= 0 || rect.height() <= 0)
        rect = QRectF(viewItemOption->rect);
    if (valid)
        drawElementText(*this, painter, text, rect, properties);
}

// Hands the check mark to the style as a button option, translating the item's check state into
// the state flags that primitive reads.
void ItemViewElement::paintIndicator(QPainter *painter)
{
    if (!(viewItemOption->features & QStyleOptionViewItem::HasCheckIndicator))
        return;
    QStyleOptionButton box;
    switch (viewItemOption->checkState) {
    case Qt::PartiallyChecked:
        box.state = QStyle::State_NoChange;
        break;
    case Qt::Checked:
        box.state = QStyle::State_On;
        break;
    default:
        box.state = QStyle::State_Off;
        break;
    }
    // Must follow the switch, which assigns the state and would wipe out a flag set earlier.
    if (!drawnDisabled())
        box.state |= QStyle::State_Enabled;
    box.rect = subElementRect(QStyle::SE_ItemViewItemCheckIndicator).toRect();
    box.palette = viewItemOption->palette;
    painter->save();
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, nullptr);
    painter->restore();
}

// Describes the surroundings of the cell for the rule lookup. At most one of the table, tree and
// list hints is given, taken from the view named in the option.
QStringList ItemViewElement::hints()
{
    QStringList result;
    const QWidget *view = viewItemOption->widget;
    if (qobject_cast<const QTableView *>(view))
        result.append(QStringLiteral("inside-table"));
    else if (qobject_cast<const QTreeView *>(view))
        result.append(QStringLiteral("inside-tree"));
    else if (qobject_cast<const QListView *>(view))
        result.append(QStringLiteral("inside-list"));
    result.append(QStringLiteral("hover-enabled"));
    if (viewItemOption->features & QStyleOptionViewItem::Alternate)
        result.append(QStringLiteral("alternating-colors"));
    if (viewItemOption->state & QStyle::State_Open)
        result.append(QStringLiteral("expanded"));
    // The popup list of a combo box is a private Qt class, so it can be recognised only by its
    // name.
    if (widget && widget->inherits("QComboBoxListView"))
        result.append(QStringLiteral("combobox"));
    return result;
}

// Names the layout from the text's side, the reverse of the option: a decoration at the top means
// that the text is below the icon.
QMap<QString, QVariant> ItemViewElement::attributes()
{
    QMap<QString, QVariant> result;
    switch (viewItemOption->decorationPosition) {
    case QStyleOptionViewItem::Top:
        result.insert(QStringLiteral("display"), QStringLiteral("text-below-icon"));
        break;
    case QStyleOptionViewItem::Bottom:
        result.insert(QStringLiteral("display"), QStringLiteral("text-above-icon"));
        break;
    case QStyleOptionViewItem::Left:
        result.insert(QStringLiteral("display"), QStringLiteral("text-after-icon"));
        break;
    case QStyleOptionViewItem::Right:
        result.insert(QStringLiteral("display"), QStringLiteral("text-before-icon"));
        break;
    }
    const auto *view = qobject_cast<const QAbstractItemView *>(viewItemOption->widget);
    // The position in the row matters when whole rows are selected, since neighbouring cells then
    // form one shape. With other selection behaviours a cell stands alone and is reported as the
    // only one. A missing view is treated like row selection.
    if (!view || view->selectionBehavior() == QAbstractItemView::SelectRows) {
        const char *position = nullptr;
        switch (viewItemOption->viewItemPosition) {
        case QStyleOptionViewItem::Invalid:
            position = "invalid";
            break;
        case QStyleOptionViewItem::Beginning:
            position = "beginning";
            break;
        case QStyleOptionViewItem::Middle:
            position = "middle";
            break;
        case QStyleOptionViewItem::End:
            position = "end";
            break;
        case QStyleOptionViewItem::OnlyOne:
            position = "onlyone";
            break;
        }
        if (position)
            result.insert(QStringLiteral("position"), QString::fromLatin1(position));
    } else {
        result.insert(QStringLiteral("position"), QStringLiteral("onlyone"));
    }
    return result;
}

// Header sections.

HeaderElement::HeaderElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), headerOption(qstyleoption_cast<const QStyleOptionHeader *>(option))
{
}

QString HeaderElement::elementType(const QStyleOption *)
{
    return QStringLiteral("HeaderViewDelegate");
}

// The constructor's checked cast gives null for an option of another type, so that case ends here
// as invalid. The sort icon comes last because it needs the properties found by
// updateProperties().
void HeaderElement::update()
{
    if (!headerOption) {
        valid = false;
        return;
    }
    horizontal = headerOption->orientation == Qt::Horizontal;
    text = headerOption->text;
    icon = headerOption->icon;
    updateSubElements();
    updateProperties();
    indicatorIcon = QIcon();
    if (properties && valid) {
        // Qt's header view reports ascending order as SortDown, so the arrow names look swapped:
        // ascending gets the up arrow. hints() uses the same pairing, and the two must stay in
        // step.
        if (headerOption->sortIndicator == QStyleOptionHeader::SortUp)
            indicatorIcon = iconFromProperties(style, properties, QStringLiteral("arrow-down-symbolic"));
        else if (headerOption->sortIndicator == QStyleOptionHeader::SortDown)
            indicatorIcon = iconFromProperties(style, properties, QStringLiteral("arrow-up-symbolic"));
    }
}

// Lists just the parts that are present, so absent ones take no room in the layout. It reads the
// option without a null check and relies on update() having made one.
void HeaderElement::updateSubElements()
{
    subElementNames.clear();
    if (!icon.isNull())
        subElementNames.append(QStringLiteral("Icon"));
    if (!text.isEmpty())
        subElementNames.append(QStringLiteral("Text"));
    if (headerOption->sortIndicator != QStyleOptionHeader::None)
        subElementNames.append(QStringLiteral("Indicator"));
}

void HeaderElement::updateProperties()
{
    elementList = buildElementList(headerOption, widget, {QStringLiteral("HeaderViewDelegate")});
    if (elementList.isEmpty()) {
        valid = false;
        qCWarning(styleLog) << "Could not find elementlist for this element!";
        return;
    }
    properties = queryProperties(elementList);
    subElements = layoutSubElements(elementList, headerOption, subElementNames);
    valid = true;
}

// Header margin and grip margin share the layout spacing, and the sort mark's size is the width of
// the layout size.
double HeaderElement::pixelMetric(QStyle::PixelMetric metric)
{
    switch (metric) {
    case QStyle::PM_HeaderDefaultSectionSizeHorizontal:
        return layoutWidth();
    case QStyle::PM_HeaderDefaultSectionSizeVertical:
        return layoutHeight();
    case QStyle::PM_HeaderMarkSize:
        return layoutSize().width();
    case QStyle::PM_HeaderMargin:
    case QStyle::PM_HeaderGripMargin:
        return layoutSpacing();
    default:
        return 0;
    }
}

// Takes the laid-out label or arrow, keeps it clear of the section's padding, and mirrors it for
// right-to-left. Other parts start from an empty rectangle.
QRectF HeaderElement::subElementRect(QStyle::SubElement element)
{
    if (!valid) {
        warnInvalidSubElement(element);
        return QRectF(0, 0, 0, 0);
    }
    QRectF rect(0, 0, 0, 0);
    if (element == QStyle::SE_HeaderLabel)
        rect = subElementRectOf(QStringLiteral("Text"));
    else if (element == QStyle::SE_HeaderArrow)
        rect = subElementRectOf(QStringLiteral("Indicator"));
    if (!headerOption)
        return rect;
    const QMarginsF p = padding();
    const double left = headerOption->rect.left() + p.left();
    if (left > rect.x()) {
        // Narrows before moving, because the difference is zero once the rectangle has moved. The
        // right edge stays put: x 0 and width 50 with a left limit of 8 become x 8 and width 42.
        rect.setWidth(rect.width() - (left - rect.x()));
        rect.moveLeft(left);
    }
    // Limits the width and not the right edge: a section 100 wide with a right padding of 8 allows
    // at most 92.
    if (rect.width() > headerOption->rect.width() - p.right())
        rect.setWidth(headerOption->rect.width() - p.right());
    // A part that is not there (no text, no sort arrow) stays an empty
    // rectangle where the padding moved it, not one of negative width.
    if (rect.width() < 0)
        rect.setWidth(0);
    return QRectF(QStyle::visualRect(headerOption->direction, headerOption->rect, rect.toRect()));
}

// Adds up icon, text and sort arrow, takes at least the given contents size, and then applies the
// rules. Text 60 wide, an icon of 16, a spacing of 4 and an arrow of 10 make 60 + 16 + 4 = 80,
// then 10 + 4 + 80 = 94. An invalid element returns the contents unchanged.
QSizeF HeaderElement::sizeFromContents(const QSizeF &contents)
{
    if (!valid || !headerOption)
        return contents;
    const double a = subElementRect(QStyle::SE_HeaderArrow).width();
    const double s = layoutSpacing();
    const QFontMetrics &fm = headerOption->fontMetrics;
    double w = 0;
    // Starting from the font height keeps a section without text or icon one line high.
    double h = fm.height();
    if (!text.isEmpty()) {
        const QSize textSize = fm.size(0, text);
        w = textSize.width();
        h = textSize.height();
    }
    if (!icon.isNull()) {
        const QSizeF iconArea = iconSize();
        // The spacing separates icon and text, so an icon alone does not get it.
        w += iconArea.width() + (text.isEmpty() ? 0 : s);
        h = std::max(h, iconArea.height());
    }
    // Only horizontal headers reserve room for the arrow. Its width also serves as its height
    // here.
    if (horizontal && headerOption->sortIndicator != QStyleOptionHeader::None) {
        h = std::max(a, h);
        w = a + s + w;
    }
    const QSizeF size(std::max(std::trunc(w), contents.width()), std::max(std::trunc(h), contents.height()));
    return sizeFromProperties(properties, size);
}

// The full header draws panel, icon, text and arrow in that order, so the panel stays behind.
// Sections and the empty area get the panel alone, and the label is left to the common style.
void HeaderElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    switch (target.control) {
    case QStyle::CE_Header:
        paintPanel(painter);
        paintIcon(painter);
        paintText(painter);
        paintIndicator(painter);
        break;
    case QStyle::CE_HeaderSection:
    case QStyle::CE_HeaderEmptyArea:
        paintPanel(painter);
        break;
    case QStyle::CE_HeaderLabel:
        commonDrawControl(QStyle::CE_HeaderLabel, option, painter, widget);
        break;
    default:
        break;
    }
    if (target.primitive == QStyle::PE_IndicatorHeaderArrow)
        paintIndicator(painter);
}

void HeaderElement::paintText(QPainter *painter)
{
    if (!text.isEmpty() && valid)
        drawElementText(*this, painter, text, subElementRect(QStyle::SE_HeaderLabel), properties);
}

QStringList HeaderElement::hints()
{
    if (!headerOption)
        return {};
    switch (headerOption->sortIndicator) {
    case QStyleOptionHeader::SortUp:
        return {QStringLiteral("sort-descending")};
    case QStyleOptionHeader::SortDown:
        return {QStringLiteral("sort-ascending")};
    default:
        return {};
    }
}

// Tree branches.

QString TreeViewElement::elementType(const QStyleOption *)
{
    return QStringLiteral("TreeView");
}

// Rows without children have no arrow, so the element turns invalid and paint() does nothing.
void TreeViewElement::update()
{
    if (!option)
        return;
    const QStyle::State state = option->state;
    if (!(state & QStyle::State_Children)) {
        valid = false;
        return;
    }
    // With neither flag set, the earlier value of open is kept.
    if (state & QStyle::State_Open)
        open = true;
    else if (state & QStyle::State_Item)
        open = false;
    updateProperties();
}

// Looks up rules for the branch arrow alone; its element list, and not one for the tree itself,
// decides whether the element is valid.
void TreeViewElement::updateProperties()
{
    indicatorElementList =
        buildElementList(option, widget, {QStringLiteral("TreeViewDelegate"), QStringLiteral("Indicator")});
    if (indicatorElementList.isEmpty()) {
        valid = false;
        return;
    }
    indicatorProperties = queryProperties(indicatorElementList);
    valid = true;
}

void TreeViewElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (valid && target.primitive == QStyle::PE_IndicatorBranch)
        paintIndicator(painter);
}

void TreeViewElement::paintIndicator(QPainter *painter)
{
    // Repeats the test for children because this method can be called without going through
    // paint().
    if (!valid || !option || !(option->state & QStyle::State_Children))
        return;
    const Ostra::Properties::LayoutPropertyGroup *layout =
        indicatorProperties ? indicatorProperties->layout() : nullptr;
    const double w = layout ? layout->width().value_or(0) : 0;
    const double h = layout ? layout->height().value_or(0) : 0;
    const QIcon arrow =
        iconFromProperties(style, indicatorProperties,
                           open ? QStringLiteral("arrow-down-symbolic") : QStringLiteral("arrow-right-symbolic"));
    const QRect r = option->rect;
    int width = r.width();
    int height = r.height();
    // Limits the arrow to the branch area. An arrow of 16 by 16 in an area of 20 by 12 is cut to
    // 16 by 12, and the smaller side then gives a square pixmap of 12. If the rules give no size,
    // the area itself sets the side.
    const int fitWidth = std::min(qRound(w), width);
    const int fitHeight = std::min(qRound(h), height);
    if (fitWidth > 0 && fitHeight > 0) {
        width = fitWidth;
        height = fitHeight;
    }
    const int side = std::min(width, height);
    if (side <= 0)
        return;
    // Takes the pixel ratio of the device being painted on, so the arrow is sharp there; the
    // application's ratio, and finally 1, serve when there is no device.
    const qreal ratio =
        painter->device() ? painter->device()->devicePixelRatioF() : (qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    const QIcon::Mode mode = drawnDisabled() ? QIcon::Disabled : QIcon::Normal;
    const QPixmap pixmap = arrow.pixmap(QSize(side, side), ratio, mode, QIcon::Off);
    painter->save();
    style->drawItemPixmap(painter,
                          QRectF(r.left() + (r.width() - w) / 2, r.top() + (r.height() - h) / 2, w, h).toRect(),
                          Qt::AlignCenter, pixmap);
    painter->restore();
}

// The indentation has its own rule entry under the delegate, and its width is the answer; other
// metrics give 0.
double TreeViewElement::pixelMetric(QStyle::PixelMetric metric)
{
    if (metric == QStyle::PM_TreeViewIndentation)
        return subElementSize({QStringLiteral("TreeViewDelegate"), QStringLiteral("Indentation")}).width();
    return 0;
}

QStringList TreeViewElement::hints()
{
    if (option && (option->state & QStyle::State_Open))
        return {QStringLiteral("expanded")};
    return {};
}
