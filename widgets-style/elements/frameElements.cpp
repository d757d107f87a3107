// Frames, group boxes, focus rectangles, rubber bands, plain widgets, status
// bars and tool tips.

#include "elements/frameElements.hpp"

#include "elementCache.hpp"
#include "propertyPainter.hpp"

#include <Ostra/Properties.h>

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDockWidget>
#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QQueue>
#include <QStackedLayout>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>

#include <cmath>
#include <limits>

namespace {

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast
// because converting a double outside the range of int is undefined.
int roundToInt(double value)
{
    const double rounded = std::round(value);
    return int(std::clamp(rounded, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// The layout below `top` (breadth first) that holds the widget; `top` when
// none does.
QLayout *layoutHolding(QLayout *top, const QWidget *widget)
{
    // A layout's indexOf sees its direct items and not those of nested layouts, so the nested ones
    // are queued and searched in turn. The start layout must not be null; frameWidth checks that
    // before calling.
    QQueue<QLayout *> queue;
    queue.enqueue(top);
    while (!queue.isEmpty()) {
        QLayout *layout = queue.dequeue();
        if (layout->indexOf(const_cast<QWidget *>(widget)) >= 0)
            return layout;
        for (QObject *child : layout->children()) {
            if (auto *inner = qobject_cast<QLayout *>(child))
                queue.enqueue(inner);
        }
    }
    return top;
}

// Maps the shape to the name used in the "shape" attribute, with three panel shapes sharing one
// name. A null result means an unknown shape, for which attributes() reports nothing.
const char *shapeName(int shape)
{
    switch (shape) {
    case QFrame::NoFrame:
        return "no-frame";
    case QFrame::Box:
        return "box";
    case QFrame::Panel:
    case QFrame::WinPanel:
    case QFrame::StyledPanel:
        return "panel";
    case QFrame::HLine:
        return "horizontal-line";
    case QFrame::VLine:
        return "vertical-line";
    default:
        return nullptr;
    }
}

} // namespace

// Frames.

FrameElement::FrameElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), frameOption(static_cast<const QStyleOptionFrame *>(option))
{
}

QString FrameElement::elementType(const QStyleOption *)
{
    return QStringLiteral("Frame");
}

void FrameElement::update()
{
    updateSubElements();
    updateProperties();
}

void FrameElement::updateSubElements()
{
    subElementNames.clear();
    subElementNames.append(QStringLiteral("Frame"));
}

void FrameElement::updateProperties()
{
    queryOwnList({});
    // Validity follows from the properties themselves: a query that yields none leaves the frame
    // undrawn.
    valid = properties != nullptr;
}

// Decides whether this widget gets a frame at all; the result is either the border size or 0. The
// tests run from the most binding to the most general and the first match wins, so their order is
// part of the behaviour.
double FrameElement::frameWidth()
{
    if (!widget)
        return 0;
    const double width = averageBorderSize();
    if (qobject_cast<const QMenu *>(widget) || qobject_cast<const QLineEdit *>(widget)
        || qobject_cast<const QComboBox *>(widget))
        return width;
    // An explicit wish set on the widget as a dynamic property overrides every test below it. An
    // unset property gives an invalid QVariant, which is different from one set to false.
    const QVariant force = widget->property("_breeze_force_frame");
    if (force.isValid())
        return force.toBool() ? width : 0;
    if (widget->property("_breeze_borders_sides").isValid())
        return width;
    const QWidget *parent = widget->parentWidget();
    // A scroll area is judged by its surroundings. One that fills a dock widget, a main window or
    // a stacked page needs no frame, while one with spacing around it does.
    if (qobject_cast<const QAbstractScrollArea *>(widget) && parent && parent->layout()) {
        QLayout *layout = layoutHolding(parent->layout(), widget);
        // Compared by class name, because these layout classes are private to Qt and cannot be
        // named in a cast.
        if (layout->inherits("QDockWidgetLayout") || layout->inherits("QMainWindowLayout")
            || qobject_cast<QStackedLayout *>(layout))
            return 0;
        if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
            if (grid->horizontalSpacing() > 0 || grid->verticalSpacing() > 0)
                return width;
        }
        // A lone view has no neighbour to be set apart from. With a spacing of 6, two items give
        // the frame its width, while a single item goes on to the tests below.
        if (layout->spacing() > 0 && layout->count() > 1)
            return width;
    }
    // Also reached by text browsers that the layout tests left undecided. The last two classes are
    // matched by name, which avoids a dependency on their headers.
    if (qobject_cast<const QTabWidget *>(widget) || qobject_cast<const QTextBrowser *>(widget)
        || widget->inherits("QComboBoxPrivateContainer") || widget->inherits("KCompletionBox"))
        return width;
    return 0;
}

double FrameElement::pixelMetric(QStyle::PixelMetric metric)
{
    return metric == QStyle::PM_DefaultFrameWidth ? frameWidth() : 0;
}

void FrameElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    // The property that makes frameWidth return 0 also stops the painting here, so that no border
    // appears where no room was kept for it.
    if (widget) {
        const QVariant force = widget->property("_breeze_force_frame");
        if (force.isValid() && !force.toBool())
            return;
    }
    if (target.control == QStyle::CE_FocusFrame || target.control == QStyle::CE_ShapedFrame) {
        switch (frameOption->frameShape) {
        case QFrame::Box:
        case QFrame::Panel:
        case QFrame::WinPanel:
        case QFrame::HLine:
        case QFrame::VLine:
            paintPanel(painter);
            break;
        case QFrame::StyledPanel:
            // A styled panel is drawn just where frameWidth grants it room; the explicit shapes
            // above are drawn regardless.
            if (pixelMetric(QStyle::PM_DefaultFrameWidth) != 0)
                paintPanel(painter);
            break;
        default:
            break;
        }
    }
    // Relies on the order of Qt's enumeration, in which the frame primitives form one unbroken run
    // between these two values.
    if (target.primitive >= QStyle::PE_Frame && target.primitive <= QStyle::PE_FrameTabBarBase)
        paintBorder(painter);
}

// Replaces the base class's border with the full panel for the shapes that have a frame. A frame
// without a shape still fills its background if the widget asks for that, and is otherwise left
// alone.
void FrameElement::paintBorder(QPainter *painter)
{
    if (!frameOption)
        return;
    switch (frameOption->frameShape) {
    case QFrame::NoFrame:
        if (widget && widget->autoFillBackground())
            paintBackground(painter);
        break;
    case QFrame::Box:
    case QFrame::Panel:
    case QFrame::WinPanel:
    case QFrame::StyledPanel:
    case QFrame::HLine:
    case QFrame::VLine:
        paintPanel(painter);
        break;
    default:
        break;
    }
}

// The option's shape takes precedence over the widget's, as it describes the frame being drawn.
// With neither an option nor a QFrame the map is empty; a styled panel gives "shape" with the
// value "panel".
QMap<QString, QVariant> FrameElement::attributes()
{
    int shape = -1;
    if (frameOption)
        shape = frameOption->frameShape;
    else if (const auto *frame = qobject_cast<const QFrame *>(widget))
        shape = frame->frameShape();
    else
        return {};
    const char *name = shapeName(shape);
    if (!name)
        return {};
    return {{QStringLiteral("shape"), QString::fromLatin1(name)}};
}

QStringList FrameElement::hints()
{
    QStringList result = frameEdgeHints(frameOption);
    if (widget && (widget->inherits("KDEPrivate::KPageListView") || widget->inherits("KDEPrivate::KPageTreeView"))) {
        // The page list sits at the leading edge of its dialog, so right-to-left text puts it on
        // the right.
        result.append(option && option->direction == Qt::RightToLeft ? QStringLiteral("panel-right")
                                                                     : QStringLiteral("panel-left"));
    }
    const auto *dock = widget ? qobject_cast<const QDockWidget *>(widget->parentWidget()) : nullptr;
    // The hint goes to a frame that is a direct child of the dock widget. A dock with no features
    // cannot be moved, floated or closed and gets no dock hint.
    if (dock && dock->features() != QDockWidget::NoDockWidgetFeatures) {
        switch (dock->dockLocation()) {
        case Qt::LeftDockWidgetArea:
            result.append(QStringLiteral("dock-left"));
            break;
        case Qt::RightDockWidgetArea:
            result.append(QStringLiteral("dock-right"));
            break;
        case Qt::TopDockWidgetArea:
            result.append(QStringLiteral("dock-top"));
            break;
        case Qt::BottomDockWidgetArea:
            result.append(QStringLiteral("dock-bottom"));
            break;
        default:
            break;
        }
    }
    return result;
}

QRectF FrameElement::subElementRect(QStyle::SubElement element)
{
    QRect rect = commonSubElementRect(element, option, widget);
    if (element == QStyle::SE_FrameContents) {
        // Each border side is rounded by itself to keep the contents on whole pixels. A rectangle
        // of 100 by 40 at (0, 0) with borders of 1 becomes 98 by 38 at (1, 1); right and bottom
        // are negated because adjust moves those edges.
        const QMarginsF b = borderSizes();
        rect.adjust(roundToInt(b.left()), roundToInt(b.top()), -roundToInt(b.right()), -roundToInt(b.bottom()));
    }
    return QRectF(rect);
}

// Group boxes.

GroupBoxElement::GroupBoxElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), groupBoxOption(static_cast<const QStyleOptionGroupBox *>(option))
{
}

QString GroupBoxElement::elementType(const QStyleOption *)
{
    return QStringLiteral("GroupBox");
}

void GroupBoxElement::update()
{
    if (!groupBoxOption)
        return;
    const auto *box = qobject_cast<const QGroupBox *>(widget);
    // Known from the widget alone: an option without a QGroupBox behind it counts as not
    // checkable.
    checkable = box && box->isCheckable();
    text = groupBoxOption->text;
    // Comes after checkable and text are set, which decide the names, and before updateProperties,
    // which lays out the names listed here.
    updateSubElements();
    updateProperties();
}

void GroupBoxElement::updateSubElements()
{
    subElementNames.clear();
    if (checkable)
        subElementNames.append(QStringLiteral("Icon"));
    if (!text.isEmpty())
        subElementNames.append(QStringLiteral("Text"));
}

void GroupBoxElement::updateProperties()
{
    elementList = buildElementList(groupBoxOption, widget, {});
    // Returning early leaves the old properties and rectangles in place, so they must not be used
    // while valid is false.
    if (elementList.isEmpty()) {
        valid = false;
        return;
    }
    properties = queryProperties(elementList);
    subElements = layoutSubElements(elementList, groupBoxOption, subElementNames);
    valid = true;
}

QStringList GroupBoxElement::hints()
{
    QStringList result;
    if (!groupBoxOption)
        return result;
    if (groupBoxOption->features & QStyleOptionFrame::Flat)
        result.append(QStringLiteral("flat"));
    if (groupBoxOption->features & QStyleOptionFrame::Rounded)
        result.append(QStringLiteral("rounded"));
    return result;
}

// A group box measures its title in its own font; the rules may draw the
// title in another (a bold one), which takes the difference more room.
QSizeF GroupBoxElement::sizeFromContents(const QSizeF &contents)
{
    QSizeF size = sizeFromProperties(properties, contents);
    if (!valid || !widget || text.isEmpty())
        return size;
    const QFont measured = widget->font();
    const QFontMetricsF drawn(textFont(option, measured, properties));
    // Keeps the ampersand of a mnemonic out of both measurements, so "&Options" is measured as
    // "Options".
    const int flags = Qt::TextShowMnemonic;
    const double extra = drawn.size(flags, text).width() - QFontMetricsF(measured).size(flags, text).width();
    // The difference is added when the drawn font is wider and ignored when it is narrower. Widths
    // of 64.3 drawn and 60 measured differ by 4.3, which is rounded up to 5 so that the last glyph
    // is not cut.
    if (extra > 0)
        size.rwidth() += std::ceil(extra);
    return size;
}

void GroupBoxElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    // As a primitive the group box is just its frame; the title and check box belong to the
    // complex control below.
    if (target.primitive == QStyle::PE_FrameGroupBox)
        paintBorder(painter);
    if (target.complex == QStyle::CC_GroupBox) {
        paintPanel(painter);
        paintIcon(painter);
        paintText(painter);
        paintIndicator(painter);
    }
}

void GroupBoxElement::paintIcon(QPainter *painter)
{
    if (!checkable || !groupBoxOption)
        return;
    // The check box is drawn by the style itself, so it looks like any other check box. State,
    // palette, direction and font metrics are copied by hand because no widget is passed from
    // which they could be taken. The state carries over whether the box is checked, enabled or
    // hovered.
    QStyleOptionButton box;
    box.state = groupBoxOption->state;
    box.rect = subControlRect(QStyle::SC_GroupBoxCheckBox).toRect();
    box.palette = groupBoxOption->palette;
    box.direction = groupBoxOption->direction;
    box.fontMetrics = groupBoxOption->fontMetrics;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, nullptr);
}

void GroupBoxElement::paintText(QPainter *painter)
{
    // The caller can leave the label out through subControls, in which case no title is drawn even
    // if there is a text.
    if (!groupBoxOption || !(groupBoxOption->subControls & QStyle::SC_GroupBoxLabel) || text.isEmpty())
        return;
    const QRectF rect = subControlRect(QStyle::SC_GroupBoxLabel);
    if (valid)
        drawElementText(*this, painter, text, rect, properties);
}

// The check box and label rectangles are worked out from left to right and mirrored at the end for
// right-to-left text.
QRectF GroupBoxElement::subControlRect(QStyle::SubControl control)
{
    if (!valid || !option) {
        warnInvalidSubControl(control);
        return QRectF(0, 0, 0, 0);
    }
    QRectF rect(0, 0, 0, 0);
    switch (control) {
    case QStyle::SC_GroupBoxCheckBox: {
        rect = subElementRectOf(QStringLiteral("Icon"));
        const SubElement iconEntry = subElement(QStringLiteral("Icon"));
        const SubElement textEntry = subElement(QStringLiteral("Text"));
        // With equal alignment the check box is centred on the title, so that both share a middle
        // line whatever their heights. A title at y 4 with height 20 and a box 16 high put the box
        // at y 4 + 10 - 8 = 6.
        if (iconEntry.verticalAlignment == textEntry.verticalAlignment)
            rect.moveTop(textEntry.rect.y() + textEntry.rect.height() / 2 - rect.height() / 2);
        break;
    }
    case QStyle::SC_GroupBoxLabel:
        rect = subElementRectOf(QStringLiteral("Text"));
        break;
    case QStyle::SC_GroupBoxContents: {
        // Below the title (and the check box), inside the padding.
        const QRectF r(option->rect);
        const double titleHeight = subElementRectOf(QStringLiteral("Text")).height();
        const QMarginsF p = padding();
        // Without a title the height of one text line is reserved. A box at y 0, 100 high, with a
        // title 18 high, no check box and a padding of 6 has its contents start at 24 and be 70
        // high.
        const double emptyTitle = text.isEmpty() ? option->fontMetrics.height() : 0;
        const double indicator = checkable ? style->pixelMetric(QStyle::PM_IndicatorHeight, option, widget) : 0;
        const double gap = std::max(emptyTitle, indicator);
        const double top = r.y() + titleHeight + gap + p.top();
        // Clamped at 0 so that a box smaller than its padding and title gives an empty area and
        // not a negative size.
        const double width = std::max(0.0, r.width() - p.left() - p.right());
        const double height = std::max(0.0, r.y() + r.height() - p.bottom() - top);
        return QRectF(r.x() + p.left(), top, width, height);
    }
    case QStyle::SC_GroupBoxFrame:
        return QRectF(option->rect);
    default:
        break;
    }
    // In a box 200 wide, a check box 16 wide at x 8 moves to x 176 for right-to-left text and
    // stays put otherwise.
    return QRectF(QStyle::visualRect(option->direction, option->rect, rect.toRect()));
}

// Focus rectangles.

FocusElement::FocusElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), focusOption(static_cast<const QStyleOptionFocusRect *>(option))
{
}

QString FocusElement::elementType(const QStyleOption *)
{
    return QStringLiteral("FocusFrame");
}

void FocusElement::update()
{
    updateProperties();
}

void FocusElement::updateProperties()
{
    // The element has no sub-elements to lay out, so a list with its own name suffices.
    updateSingleList(QStringLiteral("FocusFrame"));
}

void FocusElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (valid && target.primitive == QStyle::PE_FrameFocusRect)
        paintPanel(painter);
}

// Reports the room that the focus frame needs around its widget, taken from the padding in the
// rules. Other metrics give 0.
double FocusElement::pixelMetric(QStyle::PixelMetric metric)
{
    switch (metric) {
    case QStyle::PM_FocusFrameVMargin:
        return verticalPaddingMargin();
    case QStyle::PM_FocusFrameHMargin:
        return horizontalPaddingMargin();
    default:
        return 0;
    }
}

QStringList FocusElement::hints()
{
    // option and focusOption are one pointer under two types, so testing the first guards the
    // second.
    if (option && (focusOption->state & QStyle::State_FocusAtBorder))
        return {QStringLiteral("focus-at-border")};
    return {};
}

// Rubber bands.

QString RubberBandElement::elementType(const QStyleOption *)
{
    return QStringLiteral("RubberBand");
}

void RubberBandElement::update()
{
    updateProperties();
}

void RubberBandElement::updateProperties()
{
    updateSingleList(QStringLiteral("RubberBand"));
}

void RubberBandElement::paint(QPainter *painter, const DrawTarget &target)
{
    // A rubber band is a control element in Qt, unlike the focus rectangle and the tool tip, which
    // are primitives; hence the test on another field of the target.
    if (valid && target.control == QStyle::CE_RubberBand)
        paintPanel(painter);
}

// Tool tips.

ToolTipElement::ToolTipElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), frameOption(static_cast<const QStyleOptionFrame *>(option))
{
}

QString ToolTipElement::elementType(const QStyleOption *)
{
    return QStringLiteral("ToolTip");
}

void ToolTipElement::update()
{
    updateProperties();
}

void ToolTipElement::updateProperties()
{
    updateSingleList(QStringLiteral("ToolTip"));
}

void ToolTipElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (valid && target.primitive == QStyle::PE_PanelTipLabel)
        paintPanel(painter);
}

double ToolTipElement::pixelMetric(QStyle::PixelMetric metric)
{
    // The label's frame width matches the border that paint draws, so the text keeps clear of it.
    return metric == QStyle::PM_ToolTipLabelFrameWidth ? averageBorderSize() : 0;
}

QStringList ToolTipElement::hints()
{
    // Computed from the frame option just as in FrameElement::hints, so both follow the same edge
    // rules.
    return frameEdgeHints(frameOption);
}

// Plain widgets.

void WidgetElement::update()
{
    updateProperties();
}

// Places forms at the top left with their labels aligned to the right. Hints not listed give 0.
int WidgetElement::styleHint(QStyle::StyleHint hint)
{
    switch (hint) {
    case QStyle::SH_FormLayoutFieldGrowthPolicy:
        return 1;
    case QStyle::SH_FormLayoutFormAlignment:
        return Qt::AlignLeft | Qt::AlignTop;
    case QStyle::SH_FormLayoutLabelAlignment:
        return Qt::AlignRight;
    default:
        return 0;
    }
}

void WidgetElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid || target.primitive != QStyle::PE_Widget)
        return;
    // Matched by class name, which avoids a dependency on the library that defines it. Such a bar
    // is drawn as the base of a tab bar in place of an ordinary panel.
    if (widget && widget->inherits("KMultiTabBar")) {
        QStyleOptionTabBarBase base;
        base.initFrom(widget);
        bool ok = false;
        const int position = widget->property("position").toInt(&ok);
        if (ok) {
            // The index is the widget's position value, so the order of this list matters: 0 gives
            // RoundedWest and 2 gives RoundedNorth. A position that is no number or lies outside 0
            // to 3 leaves the shape at the option's default.
            const QTabBar::Shape shapes[] = {QTabBar::RoundedWest, QTabBar::RoundedEast, QTabBar::RoundedNorth,
                                             QTabBar::RoundedSouth};
            if (position >= 0 && position < 4)
                base.shape = shapes[position];
        }
        style->drawPrimitive(QStyle::PE_FrameTabBarBase, &base, painter, widget);
        return;
    }
    paintPanel(painter);
}

// Status bars.

QString StatusBarElement::elementType(const QStyleOption *)
{
    return QStringLiteral("StatusBar");
}

void StatusBarElement::update()
{
    updateSubElements();
    updateProperties();
}

void StatusBarElement::updateSubElements()
{
    // Assigned as a whole, so repeated updates do not pile up names.
    subElementNames = QStringList{QStringLiteral("Item")};
}

void StatusBarElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    if (target.primitive == QStyle::PE_FrameStatusBarItem) {
        // Qt asks for the item frame once per item, with that item's rectangle in the option. The
        // item's own properties are used, not those of the bar, and without them no frame is
        // drawn.
        if (subElementProperties && option)
            paintPropertyGroup(painter, QRectF(option->rect), subElementProperties, PaintBackgroundAndBorder);
    } else if (target.primitive == QStyle::PE_PanelStatusBar) {
        paintPanel(painter);
    }
}
