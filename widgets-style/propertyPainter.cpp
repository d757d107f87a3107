// Painting of property groups: panels, borders with rounded corners,
// background images, texts and icons.

#include "propertyPainter.hpp"

#include "abstractElement.hpp"
#include "elementCache.hpp"

#include <Ostra/Properties.h>

#include <QBitmap>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Ostra::Properties;

// One cache serves the whole process and is built on the first call. It is handed out by
// reference, so an image inserted while painting one widget is found again when the next one is
// painted.
ImageCache &imageCache()
{
    static ImageCache cache;
    return cache;
}

// Takes the layout inset off the option's rectangle: a 100 x 30 option at (0, 0) with insets of 4
// left and right and 2 top and bottom gives (4, 2, 92, 26). A null option gives an empty rectangle
// at the origin, and a missing group, layout or inset leaves the rectangle whole. The size has no
// lower bound here; paintPropertyGroup treats an inset that uses up the rectangle separately.
QRectF insetRect(const QStyleOption *option, StylePropertyGroup *group)
{
    if (!option)
        return QRectF(0, 0, 0, 0);
    QRectF rect(option->rect);
    if (group && group->layout() && group->layout()->inset()) {
        const QMarginsF inset = group->layout()->inset()->toMargins();
        rect = QRectF(rect.x() + inset.left(), rect.y() + inset.top(), rect.width() - inset.left() - inset.right(),
                      rect.height() - inset.top() - inset.bottom());
    }
    return rect;
}

// Translates the group's alignment and wrap mode into the Qt flags that drawElementText passes on
// with the text.
int textFlags(StylePropertyGroup *group)
{
    if (!group)
        return Qt::AlignLeft | Qt::AlignVCenter;
    // Layout and alignment are both optional. An axis without a value counts as start horizontally
    // and centre vertically, which matches the answer given for no group at all.
    const AlignmentPropertyGroup *alignment = group->layout() ? group->layout()->alignment() : nullptr;
    const int h = alignment ? alignment->horizontal().value_or(AlignStart) : AlignStart;
    const int v = alignment ? alignment->vertical().value_or(AlignCenter) : AlignCenter;
    int horizontal = Qt::AlignHCenter;
    switch (h) {
    case AlignUnset:
    case AlignStart:
        horizontal = Qt::AlignLeft;
        break;
    case AlignCenter:
        horizontal = Qt::AlignHCenter;
        break;
    case AlignEnd:
        horizontal = Qt::AlignRight;
        break;
    // Fill and the two stack values all become justified text, while a value outside the listed
    // ones keeps the centre preset from above the switch.
    case AlignFill:
    case AlignStack:
    case AlignStackFill:
        horizontal = Qt::AlignJustify;
        break;
    default:
        break;
    }
    int vertical = Qt::AlignVCenter;
    if (v == AlignStart)
        vertical = Qt::AlignTop;
    else if (v == AlignEnd)
        vertical = Qt::AlignBottom;
    int flags = horizontal | vertical | Qt::AlignVCenter;
    if (const TextPropertyGroup *text = group->text()) {
        // An unset wrap mode becomes -1, which matches neither test, so the text gets no wrap
        // flag.
        const int wrap = text->wrapMode().value_or(-1);
        if (wrap == 1 || wrap == 4)
            flags |= Qt::TextWordWrap;
        else if (wrap == 3)
            flags |= Qt::TextWrapAnywhere;
    }
    return flags;
}

// Reads one axis of the group's alignment for callers that need the raw value and not Qt flags.
// The fallback covers a missing group, layout, alignment or axis value. An axis explicitly set to
// AlignUnset counts as a value and is returned as it is.
int alignmentValue(StylePropertyGroup *group, int fallback, AlignmentAxis axis)
{
    if (!group || !group->layout() || !group->layout()->alignment())
        return fallback;
    const AlignmentPropertyGroup *alignment = group->layout()->alignment();
    const std::optional<int> value =
        axis == AlignmentAxis::Horizontal ? alignment->horizontal() : alignment->vertical();
    return value.value_or(fallback);
}

// Limits each radius to half the shorter side, so that two neighbouring arcs cannot overlap: a
// radius of 20 in a 100 x 30 rectangle becomes 15. Negative radii, and a negative limit from a
// negative width or height, end up as 0.
CornerRadii clampRadii(const CornerRadii &radii, qreal width, qreal height)
{
    const qreal limit = std::min(width / 2, height / 2);
    CornerRadii result;
    for (size_t i = 0; i < radii.size(); ++i)
        result[i] = std::max<qreal>(0, std::min(radii[i], limit));
    return result;
}

// Builds the outline clockwise on screen, from just above the bottom-left arc round to the same
// point. The radii are used as given, so callers clamp them first. Mind the index order: the
// bottom-left radius comes before the bottom-right one, which is not the order in which the path
// visits them.
QPainterPath roundedRectPath(const QRectF &r, const CornerRadii &radii)
{
    const qreal tl = radii[0];
    const qreal tr = radii[1];
    const qreal bl = radii[2];
    const qreal br = radii[3];
    const qreal right = r.x() + r.width();
    const qreal bottom = r.y() + r.height();
    QPainterPath path;
    path.moveTo(r.x(), bottom - bl);
    path.lineTo(r.x(), r.y() + tl);
    // Qt counts arc angles anticlockwise, so a sweep of -90 turns clockwise: this arc runs from
    // the left side (180) to the top (90). A zero radius skips the arc and lets the two lines meet
    // in a sharp corner.
    if (tl != 0)
        path.arcTo(QRectF(r.x(), r.y(), 2 * tl, 2 * tl), 180, -90);
    path.lineTo(right - tr, r.y());
    if (tr != 0)
        path.arcTo(QRectF(right - 2 * tr, r.y(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(right, bottom - br);
    if (br != 0)
        path.arcTo(QRectF(right - 2 * br, bottom - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.x() + bl, bottom);
    // Starts at the bottom of its circle (-90) and ends on the left side, exactly where the path
    // began.
    if (bl != 0)
        path.arcTo(QRectF(r.x(), bottom - 2 * bl, 2 * bl, 2 * bl), -90, -90);
    path.closeSubpath();
    return path;
}

namespace {

// Two lines without a colour count as equal, a line with one and a line without do not. Both
// pointers must be set; paintPropertyGroup checks the four lines before calling.
bool sameColor(const LinePropertyGroup *a, const LinePropertyGroup *b)
{
    const std::optional<Ostra::Color> ca = a->color();
    const std::optional<Ostra::Color> cb = b->color();
    if (!ca && !cb)
        return true;
    if (!ca || !cb)
        return false;
    return *ca == *cb;
}

// Turns a missing line, an unset colour and an invalid colour into transparent, so that a corner
// piece can still blend from or to that side.
QColor lineColor(const LinePropertyGroup *line)
{
    if (!line || !line->color() || !line->color()->isValid())
        return QColor(Qt::transparent);
    return line->color()->toQColor();
}

// The transparent pen keeps an outline from being added round the filled shape. Pen and brush stay
// changed afterwards; callers that need the old ones must save the painter.
void fillPath(QPainter *painter, const QPainterPath &path, const QBrush &brush)
{
    painter->setPen(Qt::transparent);
    painter->setBrush(brush);
    painter->drawPath(path);
}

// Requires a group whose background has an image with a source, since these are dereferenced
// without a test; paintPropertyGroup makes that check. The image is confined to the path of the
// background, so it follows the rounded corners.
void drawBackgroundImage(QPainter *painter, const QPainterPath &clip, const QRectF &inner, StylePropertyGroup *group)
{
    const ImagePropertyGroup *image = group->background()->image();
    const QByteArray source = *image->source();
    painter->save();
    // Replaces whatever clip the painter had, which is why the save before and the restore at the
    // end must enclose it.
    painter->setClipPath(clip, Qt::ReplaceClip);
    const LayoutPropertyGroup *layout = group->layout();
    // The layout size, or 16 for an unset dimension, serves as part of the cache key. It does not
    // scale the image, which is loaded at its own size and fitted when drawn.
    const double w = layout && layout->width() ? *layout->width() : 16;
    const double h = layout && layout->height() ? *layout->height() : 16;
    const auto key = quint32(qHashMulti(QHashSeed::globalSeed(), source, w, h));
    QImage loaded;
    if (std::optional<QImage> cached = imageCache().find(key)) {
        loaded = *cached;
    } else {
        const QString path = QString::fromUtf8(source);
        if (QFileInfo(path).isFile())
            loaded.load(path);
        // A missing or unreadable file is stored too, as a null image. Later paints then find the
        // entry and draw nothing, without going back to the disk.
        imageCache().insert(key, loaded);
    }
    if (!loaded.isNull()) {
        if (image->flags() && (*image->flags() & ImagePropertyGroup::MaskFlag)) {
            painter->setBrush(Qt::transparent);
            const std::optional<Ostra::Color> mask = image->maskColor();
            // A bitmap is drawn in the pen's colour, so the mask colour goes into the pen, with
            // black when it is unset or invalid.
            painter->setPen(mask && mask->isValid() ? mask->toQColor() : QColor(Qt::black));
            const QBitmap bitmap = QBitmap::fromImage(loaded.createAlphaMask());
            // A mask keeps its own size and is centred: a 16 x 16 bitmap in a 20 x 20 area at (0,
            // 0) lands at (2, 2). The ordinary image in the other branch is stretched to fill the
            // area.
            painter->drawPixmap(inner.center() - QPointF(bitmap.width(), bitmap.height()) / 2, bitmap);
        } else {
            painter->drawImage(inner, loaded, QRectF(0, 0, loaded.width(), loaded.height()));
        }
    }
    painter->restore();
}

} // namespace

// Works from the outside in: the inset gives the outer rectangle, the border sizes give the inner
// one, the background fills the inner one and the border is painted between the two. A border of
// one size and colour is filled as a single ring; a mixed border is put together from edges and
// corners. The painter's pen, brush and antialiasing hint may be left changed.
void paintPropertyGroup(QPainter *painter, const QRectF &rect, StylePropertyGroup *group, int mode,
                        const QColor &overrideColor)
{
    if (!painter || !group)
        return;
    // An unknown mode is treated as background and border together.
    if (mode != PaintBackgroundOnly && mode != PaintBorderOnly)
        mode = PaintBackgroundAndBorder;

    QRectF outer = rect;
    if (group->layout() && group->layout()->inset()) {
        const QRectF shrunk = rect.marginsRemoved(group->layout()->inset()->toMargins());
        // When the inset leaves no width or height, the part keeps its full size and is moved to
        // the centre of what the inset describes, so that it does not vanish.
        if (shrunk.width() <= 0 || shrunk.height() <= 0) {
            outer = QRectF(QPointF(0, 0), rect.size());
            outer.moveCenter(QRectF(shrunk.toRect()).center());
        } else {
            outer = shrunk;
        }
    }

    BorderPropertyGroup *border = group->border();
    // Without a border the sizes stay zero, so the inner rectangle equals the outer one and the
    // background covers all of it.
    QMarginsF sizes;
    bool uniformSizes = false;
    bool uniformColor = false;
    if (border) {
        sizes = border->sizes();
        uniformSizes = qFuzzyCompare(sizes.left(), sizes.right()) && qFuzzyCompare(sizes.top(), sizes.bottom())
                       && qFuzzyCompare(sizes.left(), sizes.top());
        // The colours are compared when all four lines exist. A true uniformColor therefore also
        // guarantees that border->top() may be dereferenced further down.
        if (border->left() && border->right() && border->top() && border->bottom()) {
            uniformColor = sameColor(border->left(), border->right()) && sameColor(border->top(), border->bottom())
                           && sameColor(border->left(), border->top());
        }
    }

    const QRectF inner = outer.marginsRemoved(sizes);
    CornersPropertyGroup *corners = group->corners();
    // Without corners all radii are 0 and uniformRadii stays false; the general path is then taken
    // and yields a plain rectangle.
    const CornerRadii radii = corners ? clampRadii(corners->radii(), outer.width(), outer.height()) : CornerRadii{};
    const bool uniformRadii = corners && qFuzzyCompare(radii[0], radii[1]) && qFuzzyCompare(radii[2], radii[3])
                              && qFuzzyCompare(radii[0], radii[2]);
    CornerRadii innerRadii = radii;
    if (border) {
        // The inner curve is the outer one less the thinner of the two sides that meet there:
        // radius 8 with left 1 and top 3 gives 7. A border thicker than the radius gives a sharp
        // inner corner.
        innerRadii[0] = std::max<qreal>(0, radii[0] - std::min(sizes.left(), sizes.top()));
        innerRadii[1] = std::max<qreal>(0, radii[1] - std::min(sizes.right(), sizes.top()));
        innerRadii[2] = std::max<qreal>(0, radii[2] - std::min(sizes.left(), sizes.bottom()));
        innerRadii[3] = std::max<qreal>(0, radii[3] - std::min(sizes.right(), sizes.bottom()));
    }

    if (mode != PaintBorderOnly && group->background()) {
        QPainterPath path;
        if (uniformRadii) {
            if (radii[0] == 0)
                path.addRect(inner);
            else
                path.addRoundedRect(inner, innerRadii[0], innerRadii[0]);
        } else {
            path = roundedRectPath(inner, innerRadii);
        }
        const BackgroundPropertyGroup *background = group->background();
        // The override colour replaces the group's own colour, but takes effect only where the
        // group has a background at all. An image is painted on top of either.
        if (overrideColor.isValid())
            fillPath(painter, path, overrideColor);
        else if (background->color() && background->color()->isValid())
            fillPath(painter, path, background->color()->toQColor());
        if (background->image() && background->image()->source())
            drawBackgroundImage(painter, path, inner, group);
    }

    if (mode == PaintBackgroundOnly || !border)
        return;

    painter->setRenderHint(QPainter::Antialiasing, true);
    // The single ring avoids the joints between separately antialiased edges and corners. A 100 x
    // 30 rectangle with a border of 2 is filled between its own outline and a 96 x 26 one at (2,
    // 2).
    if (uniformSizes && uniformColor) {
        const std::optional<Ostra::Color> color = border->top()->color();
        if (!color || !color->isValid())
            return;
        QPainterPath outerPath;
        QPainterPath innerPath;
        if (uniformRadii) {
            outerPath.addRoundedRect(outer, radii[0], radii[0]);
            innerPath.addRoundedRect(inner, innerRadii[0], innerRadii[0]);
        } else {
            outerPath = roundedRectPath(outer, radii);
            innerPath = roundedRectPath(inner, innerRadii);
        }
        fillPath(painter, outerPath.subtracted(innerPath), color->toQColor());
        return;
    }

    // Edges come first and leave room at both ends; the corner pieces then fill these gaps. Both
    // must agree on the lengths: a corner takes its radius plus the border size along each side.
    if (border->top())
        paintBorderEdge(painter, outer, TopEdge, sizes, border->top(), corners);
    if (border->right())
        paintBorderEdge(painter, outer, RightEdge, sizes, border->right(), corners);
    if (border->bottom())
        paintBorderEdge(painter, outer, BottomEdge, sizes, border->bottom(), corners);
    if (border->left())
        paintBorderEdge(painter, outer, LeftEdge, sizes, border->left(), corners);
    // A corner is needed as soon as one of its two sides has a size, for that side's edge stops
    // short of it.
    if (sizes.left() != 0 || sizes.top() != 0)
        paintBorderCorner(painter, outer, TopLeftCorner, border, corners ? corners->topLeft() : nullptr);
    if (sizes.right() != 0 || sizes.top() != 0)
        paintBorderCorner(painter, outer, TopRightCorner, border, corners ? corners->topRight() : nullptr);
    if (sizes.right() != 0 || sizes.bottom() != 0)
        paintBorderCorner(painter, outer, BottomRightCorner, border, corners ? corners->bottomRight() : nullptr);
    if (sizes.left() != 0 || sizes.bottom() != 0)
        paintBorderCorner(painter, outer, BottomLeftCorner, border, corners ? corners->bottomLeft() : nullptr);
}

// Fills the straight part of one side. For a 100 x 30 rectangle with borders of 1 and radii of 4,
// the top edge starts at 0 + 1 + 4 = 5 and is 100 - 1 - 1 - 4 - 4 = 90 wide, which leaves 5 at
// each end for paintBorderCorner. A line without a valid colour paints nothing.
void paintBorderEdge(QPainter *painter, const QRectF &o, int edge, const QMarginsF &b, LinePropertyGroup *line,
                     CornersPropertyGroup *corners)
{
    if (!line)
        return;
    const CornerRadii r = corners ? clampRadii(corners->radii(), o.width(), o.height()) : CornerRadii{};
    const qreal tl = r[0];
    const qreal tr = r[1];
    const qreal bl = r[2];
    const qreal br = r[3];
    // The thickness comes from the line itself, the gaps at the ends from the sizes of the
    // neighbouring sides. An unset size gives a rectangle of no thickness.
    const qreal s = line->size().value_or(0);
    QRectF piece;
    switch (edge) {
    case TopEdge:
        piece = QRectF(o.x() + b.left() + tl, o.y(), o.width() - b.left() - b.right() - tr - tl, s);
        break;
    case RightEdge:
        piece = QRectF(o.x() + o.width() - s, o.y() + b.top() + tr, s, o.height() - b.top() - b.bottom() - br - tr);
        break;
    case BottomEdge:
        piece = QRectF(o.x() + b.left() + bl, o.y() + o.height() - s, o.width() - b.left() - b.right() - br - bl, s);
        break;
    case LeftEdge:
        piece = QRectF(o.x(), o.y() + b.top() + tl, s, o.height() - b.top() - b.bottom() - bl - tl);
        break;
    default:
        return;
    }
    if (!line->color() || !line->color()->isValid())
        return;
    painter->setPen(Qt::transparent);
    painter->setBrush(line->color()->toQColor());
    painter->drawRects(&piece, 1);
}

// Draws any of the four corners with the geometry of the top-left one, by moving the origin to the
// corner and turning the painter in steps of 90 degrees. A missing corner group means a square
// corner.
void paintBorderCorner(QPainter *painter, const QRectF &o, int corner, BorderPropertyGroup *border,
                       CornerPropertyGroup *cornerGroup)
{
    if (!border)
        return;
    const QMarginsF sizes = border->sizes();
    LinePropertyGroup *first = nullptr;
    LinePropertyGroup *second = nullptr;
    qreal s1 = 0;
    qreal s2 = 0;
    QPointF origin;
    qreal rotation = 0;
    // After the turn, first is the side that runs down the local y axis and second the one along
    // the local x axis, with s1 and s2 as their thicknesses. At the top right, local x points down
    // and local y points left, so the top line is first and the right line second. Swapping a pair
    // would exchange sizes and colours.
    switch (corner) {
    case TopLeftCorner:
        first = border->left();
        second = border->top();
        s1 = sizes.left();
        s2 = sizes.top();
        origin = QPointF(o.x(), o.y());
        break;
    case TopRightCorner:
        first = border->top();
        second = border->right();
        s1 = sizes.top();
        s2 = sizes.right();
        origin = QPointF(o.x() + o.width(), o.y());
        rotation = 90;
        break;
    case BottomRightCorner:
        first = border->right();
        second = border->bottom();
        s1 = sizes.right();
        s2 = sizes.bottom();
        origin = QPointF(o.x() + o.width(), o.y() + o.height());
        rotation = 180;
        break;
    case BottomLeftCorner:
        first = border->bottom();
        second = border->left();
        s1 = sizes.bottom();
        s2 = sizes.left();
        origin = QPointF(o.x(), o.y() + o.height());
        rotation = 270;
        break;
    default:
        return;
    }

    painter->setPen(Qt::transparent);
    painter->save();
    const QColor c1 = lineColor(first);
    const QColor c2 = lineColor(second);
    qreal radius = cornerGroup ? cornerGroup->radius().value_or(0) : 0;
    // The same upper limit as in clampRadii, needed so that the piece meets the ends that
    // paintBorderEdge has left free.
    radius = std::min({radius, o.width() / 2, o.height() / 2});

    painter->translate(origin);
    painter->rotate(rotation);

    QPainterPath piece;
    if (radius == 0) {
        piece.addRect(QRectF(0, 0, s1, s2));
    } else {
        // Matches the inner radius used for the background in paintPropertyGroup, so the fill and
        // the border share one curve.
        const qreal innerRadius = std::max<qreal>(0, radius - std::min(s1, s2));
        // The outline follows the outer arc from the top to the left side, goes down to the end of
        // the first leg, crosses its thickness, and returns along the inner arc to the end of the
        // second leg. With radius 4 and sizes of 1 both legs reach 5 and the inner radius is 3.
        piece.moveTo(radius + s1, 0);
        piece.lineTo(radius, 0);
        piece.arcTo(QRectF(0, 0, 2 * radius, 2 * radius), 90, 90);
        piece.lineTo(0, radius + s2);
        piece.lineTo(s1, radius + s2);
        piece.lineTo(s1, s2 + innerRadius);
        if (innerRadius != 0)
            piece.arcTo(QRectF(s1, s2, 2 * innerRadius, 2 * innerRadius), 180, -90);
        piece.lineTo(radius + s1, s2);
        piece.lineTo(radius + s1, 0);
        piece.lineTo(radius, 0);
        piece.closeSubpath();
    }
    if (c1 == c2) {
        fillPath(painter, piece, c1);
    } else {
        // Where the two lines differ in colour, the piece blends from the far end of the first leg
        // to the far end of the second, so each end has the colour of the edge it touches.
        QLinearGradient gradient(QPointF(0, radius + s2), QPointF(radius + s1, 0));
        gradient.setColorAt(0, c1);
        gradient.setColorAt(1, c2);
        fillPath(painter, piece, gradient);
    }
    painter->restore();
}

QFont textFont(const QStyleOption *option, const QFont &base, StylePropertyGroup *group)
{
    // An item view measures (and elides) every item in the item's font, a
    // model's font role resolved against the view's.
    QFont measured = base;
    if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option))
        measured = item->font;
    const TextPropertyGroup *textGroup = group ? group->text() : nullptr;
    if (!textGroup || !textGroup->font())
        return measured;
    return textGroup->font()->resolve(measured);
}

// Draws one text in the colour, font, alignment and elision that the group gives, with the
// option's palette and the element's state as the base. The painter is restored at the end, so
// nothing set here reaches the next part.
void drawElementText(AbstractElement &element, QPainter *painter, const QString &text, const QRectF &rect,
                     StylePropertyGroup *group)
{
    const QStyleOption *option = element.option;
    if (!option || !painter)
        return;
    const bool enabled = !element.drawnDisabled();
    const TextPropertyGroup *textGroup = group ? group->text() : nullptr;
    const QFont font = textFont(option, painter->font(), group);
    // The metrics are taken for the paint device, as its resolution can change the width of a text
    // and so the decision to elide it.
    const QFontMetrics metrics = painter->device() ? QFontMetrics(font, painter->device()) : QFontMetrics(font);
    // A disabled part takes the palette's disabled group even where the
    // option's palette is another one (the inactive palette of an MDI
    // window's title bar, an item view's palette for a disabled item).
    const QPalette::ColorGroup colorGroup = enabled ? QPalette::Current : QPalette::Disabled;
    QColor pen = option->palette.brush(colorGroup, QPalette::Text).color();
    // The group's colour applies only while the option's palette has no explicitly set entries. A
    // palette customised for the widget keeps its own text colour.
    if (option->palette.resolveMask() == 0 && textGroup && textGroup->color() && textGroup->color()->isValid())
        pen = textGroup->color()->toQColor();
    int flags = textFlags(group);
    // With this flag set, the marker is taken out of the text but no underline is drawn. Without
    // it neither mnemonic flag is set, so an ampersand counts and is drawn as an ordinary
    // character.
    if (element.hasFlag(AbstractElement::TextMnemonics))
        flags |= Qt::TextHideMnemonic;

    painter->save();
    painter->setPen(pen);
    painter->setFont(font);
    QString shown = text;
    if (!shown.isEmpty()) {
        // The narrower of the target and the option's rectangle limits the text, cut to whole
        // pixels: 80.6 and 100 give 80.
        const int width = int(std::min(rect.width(), qreal(option->rect.width())));
        Qt::TextElideMode mode = Qt::ElideNone;
        switch (textGroup ? textGroup->elide().value_or(0) : 0) {
        case 1:
            mode = Qt::ElideLeft;
            break;
        case 2:
            mode = Qt::ElideMiddle;
            break;
        case 3:
            mode = Qt::ElideRight;
            break;
        default:
            break;
        }
        // A mnemonic marker takes no room, so it must not count here. A text
        // that fits, measured as the layout measures it (the marker taken
        // out), is drawn whole: the elision shapes a text with its marker in
        // place, which parts a kerned pair ("T&able") and finds the text a
        // pixel wider than the rectangle made for it.
        // Measured and elided in the font it is drawn in.
        const int measure = (flags & Qt::TextHideMnemonic) ? Qt::TextShowMnemonic : 0;
        if (mode != Qt::ElideNone && metrics.size(measure, shown).width() > width)
            shown = metrics.elidedText(shown, mode, width, measure);
    }
    // The colour travels in the painter's pen; NoRole names no palette role to take it from.
    element.style->drawItemText(painter, rect.toRect(), flags, option->palette, enabled, shown, QPalette::NoRole);
    painter->restore();
}

// An icon named by the group's properties comes before the widget's own, which is used when the
// first is null. Nothing is painted for an invalid element, an empty rectangle or two null icons.
void drawElementIcon(AbstractElement &element, QPainter *painter, const QIcon &icon, StylePropertyGroup *group,
                     const QRectF &rect)
{
    if (!element.valid || !painter)
        return;
    QIcon shown = iconFromProperties(element.style, group, icon.name());
    if (shown.isNull())
        shown = icon;
    const QIcon::Mode mode = element.drawnDisabled() ? QIcon::Disabled : QIcon::Normal;
    // The pixmap is requested for the pixel ratio of the device painted on, so that it stays sharp
    // there. Without a device the application's ratio is used, and 1.0 when there is no
    // application object either.
    const qreal ratio =
        painter->device() ? painter->device()->devicePixelRatioF() : (qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    const QSize size(qRound(rect.width()), qRound(rect.height()));
    if (size.isEmpty() || shown.isNull())
        return;
    const QPixmap pixmap = shown.pixmap(size, ratio, mode, QIcon::Off);
    painter->save();
    element.style->drawItemPixmap(painter, rect.toRect(), Qt::AlignCenter, pixmap);
    painter->restore();
}

// Collects the names that describe a frame, in a fixed order: flat, rounded, then the edges left,
// right, top, bottom. A null option gives an empty list.
QStringList frameEdgeHints(const QStyleOptionFrame *option)
{
    QStringList result;
    if (!option)
        return result;
    if (option->features & QStyleOptionFrame::Flat)
        result.append(QStringLiteral("flat"));
    if (option->features & QStyleOptionFrame::Rounded)
        result.append(QStringLiteral("rounded"));
    if (option->styleObject) {
        // The dynamic property may hold Qt::Edges itself or something convertible to int. The
        // number 3, for example, is TopEdge (1) with LeftEdge (2) and adds "left-edge" and
        // "top-edge". A widget without the property adds no edge names.
        const QVariant sides = option->styleObject->property("_breeze_borders_sides");
        std::optional<Qt::Edges> edges;
        if (sides.metaType() == QMetaType::fromType<Qt::Edges>())
            edges = sides.value<Qt::Edges>();
        else if (sides.isValid() && sides.canConvert<int>())
            edges = Qt::Edges(sides.toInt());
        if (edges) {
            if (*edges & Qt::LeftEdge)
                result.append(QStringLiteral("left-edge"));
            if (*edges & Qt::RightEdge)
                result.append(QStringLiteral("right-edge"));
            if (*edges & Qt::TopEdge)
                result.append(QStringLiteral("top-edge"));
            if (*edges & Qt::BottomEdge)
                result.append(QStringLiteral("bottom-edge"));
        }
    }
    return result;
}
