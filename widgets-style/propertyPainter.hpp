#pragma once

// Painting of property groups: panels (background colour and image, borders,
// rounded corners), texts and icons, and the converters they share.

#include "lruCache.hpp"

#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>
#include <QStringList>

#include <array>

class AbstractElement;
class QFont;
class QIcon;
class QPainter;
class QStyleOption;
class QStyleOptionFrame;

namespace Ostra::Properties {
class StylePropertyGroup;
class LinePropertyGroup;
class BorderPropertyGroup;
class CornersPropertyGroup;
class CornerPropertyGroup;
} // namespace Ostra::Properties

// Modes of paintPropertyGroup.
enum PaintMode : int {
    PaintBackgroundAndBorder = 0,
    PaintBackgroundOnly = 1,
    PaintBorderOnly = 2,
};

// Edges and corners of paintBorderEdge and paintBorderCorner.
enum BorderPart : int {
    LeftEdge = 0,
    RightEdge = 1,
    TopEdge = 2,
    BottomEdge = 3,
    TopLeftCorner = 4,
    TopRightCorner = 5,
    BottomLeftCorner = 6,
    BottomRightCorner = 7,
};

enum class AlignmentAxis { Horizontal, Vertical };

// Radii in the order top-left, top-right, bottom-left, bottom-right.
using CornerRadii = std::array<qreal, 4>;

// Paints the group's colours and images as they are: the style engine has
// already given a disabled part its look.
void paintPropertyGroup(QPainter *painter, const QRectF &rect, Ostra::Properties::StylePropertyGroup *group, int mode,
                        const QColor &overrideColor = QColor());
// A disabled element draws with the disabled group of the option's palette.
void drawElementText(AbstractElement &element, QPainter *painter, const QString &text, const QRectF &rect,
                     Ostra::Properties::StylePropertyGroup *group);
void drawElementIcon(AbstractElement &element, QPainter *painter, const QIcon &icon,
                     Ostra::Properties::StylePropertyGroup *group, const QRectF &rect);

// The font a part's text is drawn and measured in: the rules' font, its
// unset attributes those of the font the widget measured the text with
// (an item's own font in an item view, else `base`, the widget's or the
// painter's), or that font itself when the rules give none.
QFont textFont(const QStyleOption *option, const QFont &base, Ostra::Properties::StylePropertyGroup *group);
QRectF insetRect(const QStyleOption *option, Ostra::Properties::StylePropertyGroup *group);
int textFlags(Ostra::Properties::StylePropertyGroup *group);
int alignmentValue(Ostra::Properties::StylePropertyGroup *group, int fallback, AlignmentAxis axis);
CornerRadii clampRadii(const CornerRadii &radii, qreal width, qreal height);
QPainterPath roundedRectPath(const QRectF &rect, const CornerRadii &radii);
void paintBorderEdge(QPainter *painter, const QRectF &rect, int edge, const QMarginsF &borderSizes,
                     Ostra::Properties::LinePropertyGroup *line, Ostra::Properties::CornersPropertyGroup *corners);
void paintBorderCorner(QPainter *painter, const QRectF &rect, int corner,
                       Ostra::Properties::BorderPropertyGroup *border,
                       Ostra::Properties::CornerPropertyGroup *cornerGroup);
QStringList frameEdgeHints(const QStyleOptionFrame *option);

// Background images by source and layout size.
using ImageCache = LruCache<quint32, QImage, 100>;
ImageCache &imageCache();
