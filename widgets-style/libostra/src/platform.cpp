// The platform object: icons drawn in a requested colour, animation speed.

#include "Ostra/StyleRegistry.h"

#include <QFileInfo>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace Ostra {
namespace {

// Symbolic glyphs drawn on a 16 × 16 grid.
struct Glyph {
    // Areas painted solid; an empty path is skipped when painting.
    QPainterPath fill;
    // Lines drawn with a round pen 1.5 grid units wide; a glyph may use both paths.
    QPainterPath stroke;
};

QPainterPath triangle(QPointF a, QPointF b, QPointF c)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

QPainterPath line(QPointF a, QPointF b)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    return path;
}

// Looks up the built-in drawing for a name; nullopt lets Platform::icon() go on to the icon theme.
// Coordinates run right and down from the top left of the grid, so "arrow-down" has its base at y
// = 6 and its tip below it at y = 11.
std::optional<Glyph> glyphFor(QString name)
{
    // The ending has 9 characters: "arrow-up-symbolic" is looked up as "arrow-up".
    if (name.endsWith(QLatin1StringView("-symbolic")))
        name.chop(9);
    Glyph g;
    if (name == u"arrow-down") {
        g.fill = triangle({3, 6}, {13, 6}, {8, 11});
    } else if (name == u"arrow-up") {
        g.fill = triangle({3, 10}, {13, 10}, {8, 5});
    } else if (name == u"arrow-left") {
        g.fill = triangle({10, 3}, {10, 13}, {5, 8});
    } else if (name == u"arrow-right") {
        g.fill = triangle({6, 3}, {6, 13}, {11, 8});
    } else if (name == u"window-close" || name == u"tab-close") {
        g.stroke = line({4, 4}, {12, 12});
        g.stroke.addPath(line({12, 4}, {4, 12}));
    } else if (name == u"window-minimize") {
        g.stroke = line({4, 11}, {12, 11});
    } else if (name == u"window-maximize") {
        g.stroke.addRect(4, 4, 8, 8);
    } else if (name == u"window-restore") {
        g.stroke.addRect(6, 3, 7, 7);
        g.stroke.addRect(3, 6, 7, 7);
    } else if (name == u"window-shade") {
        g.stroke = line({4, 5}, {12, 5});
        g.fill = triangle({5, 8}, {11, 8}, {8, 11});
    } else if (name == u"help-contextual") {
        g.stroke.addEllipse(QPointF(8, 8), 5.5, 5.5);
        g.stroke.addPath(line({8, 7}, {8, 9.5}));
        g.fill.addEllipse(QPointF(8, 11.2), 0.9, 0.9);
        g.fill.addEllipse(QPointF(8, 5.2), 0.9, 0.9);
    } else if (name == u"application-menu" || name == u"open-menu") {
        for (qreal y : {4.5, 8.0, 11.5})
            g.stroke.addPath(line({3, y}, {13, y}));
    } else if (name == u"spinbox-increase" || name == u"list-add") {
        g.stroke = line({4, 8}, {12, 8});
        g.stroke.addPath(line({8, 4}, {8, 12}));
    } else if (name == u"spinbox-decrease" || name == u"list-remove") {
        g.stroke = line({4, 8}, {12, 8});
    } else if (name == u"object-select" || name == u"checkmark") {
        g.stroke.moveTo(3.5, 8.5);
        g.stroke.lineTo(6.5, 11.5);
        g.stroke.lineTo(12.5, 4.5);
    } else if (name == u"media-record" || name == u"bullet") {
        g.fill.addEllipse(QPointF(8, 8), 3.5, 3.5);
    } else {
        return std::nullopt;
    }
    return g;
}

// A disabled icon keeps 45 % of its opacity, so an alpha of 0.8 becomes 0.36; the other modes use
// the colour unchanged.
QColor modeColor(QColor color, QIcon::Mode mode)
{
    if (mode == QIcon::Disabled)
        color.setAlphaF(color.alphaF() * 0.45f);
    return color;
}

// Draws a glyph from its paths at the size asked for, so no pixels are ever enlarged. paint() does
// the drawing, and the pixmap calls run it on a transparent pixmap.
class GlyphIconEngine final : public QIconEngine
{
public:
    // An invalid colour becomes black, since a glyph has no colours of its own.
    GlyphIconEngine(QString name, Glyph glyph, QColor color)
        : m_name(std::move(name)), m_glyph(std::move(glyph)), m_color(color.isValid() ? color : QColor(Qt::black))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The glyph stays square and centred: in a 24 × 16 rectangle the side is 16 and the origin
        // moves right by 4.
        const qreal side = qMin(rect.width(), rect.height());
        if (side <= 0)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Moving before scaling keeps the offset in the painter's units. After both, one unit is
        // one grid unit: a side of 32 gives a factor of 2 and a pen 3 wide.
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 16.0, side / 16.0);
        const QColor color = modeColor(m_color, mode);
        if (!m_glyph.fill.isEmpty())
            painter->fillPath(m_glyph.fill, color);
        if (!m_glyph.stroke.isEmpty()) {
            QPen pen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->strokePath(m_glyph.stroke, pen);
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        const QSize device = (QSizeF(size) * scale).toSize();
        if (device.isEmpty())
            return QPixmap();
        QPixmap pixmap(device);
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is changed and returned.
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(), device), mode, state);
        }
        // Set after painting, so that paint() works in device pixels: 16 × 16 at scale 2 is drawn
        // as 32 × 32. Set earlier, the ratio would enlarge the drawing a second time.
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    // QIcon asks for a clone when a shared icon is about to change; the caller owns the new
    // engine.
    QIconEngine *clone() const override { return new GlyphIconEngine(m_name, m_glyph, m_color); }
    QString key() const override { return QStringLiteral("ostra-glyph"); }
    QString iconName() override { return m_name; }
    bool isNull() override { return false; }

private:
    QString m_name;
    Glyph m_glyph;
    QColor m_color;
};

// An image file, optionally recoloured: its alpha is kept, its colour replaced.
class ImageIconEngine final : public QIconEngine
{
public:
    // A valid tint recolours the image; an invalid one leaves its colours alone.
    ImageIconEngine(QString name, QImage image, QColor tint)
        : m_name(std::move(name)), m_image(std::move(image)), m_tint(tint)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, 1.0));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const QSize device = (QSizeF(size) * scale).toSize();
        if (device.isEmpty() || m_image.isNull())
            return QPixmap();
        // Each call scales the stored image afresh, so quality does not degrade from one size to
        // the next. The conversion provides the alpha channel that the composition modes below
        // work on.
        QImage image = m_image.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&image);
            if (m_tint.isValid()) {
                // SourceIn multiplies the tint by the alpha already in the image: a half
                // transparent pixel under an opaque red tint becomes half transparent red.
                painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
                painter.fillRect(image.rect(), m_tint);
            }
            if (mode == QIcon::Disabled) {
                // DestinationIn keeps the colours and scales their alpha by 115/255, about 0.45,
                // in line with modeColor().
                painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                painter.fillRect(image.rect(), QColor(0, 0, 0, 115));
            }
        }
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    QIconEngine *clone() const override { return new ImageIconEngine(m_name, m_image, m_tint); }
    QString key() const override { return QStringLiteral("ostra-image"); }
    QString iconName() override { return m_name; }
    bool isNull() override { return m_image.isNull(); }

private:
    QString m_name;
    QImage m_image;
    QColor m_tint;
};

} // namespace

Platform::Platform(QStringList iconDirectories, double animationScale)
    : m_iconDirectories(std::move(iconDirectories)), m_animationScale(animationScale)
{
}

Platform::~Platform() = default;

// Tries image files in the icon directories, then the built-in glyphs, then the icon theme, so a
// file in one of the directories takes the place of a glyph of the same name.
QIcon Platform::icon(const QString &name, const QColor &color) const
{
    // The name is joined to a directory path below, so one with a slash is refused instead of
    // leading to another directory.
    if (name.isEmpty() || name.contains(u'/'))
        return QIcon();
    // An earlier directory wins over a later one, and .png over .xpm within a directory. A file
    // that does not decode is passed over and the search goes on.
    for (const QString &directory : m_iconDirectories) {
        for (const char *suffix : {".png", ".xpm"}) {
            const QString path = directory + u'/' + name + QLatin1StringView(suffix);
            if (!QFileInfo(path).isFile())
                continue;
            QImage image(path);
            if (image.isNull())
                continue;
            // Other images are given an invalid tint and so keep their own colours.
            const bool symbolic = name.endsWith(QLatin1StringView("-symbolic"));
            return QIcon(new ImageIconEngine(name, image, symbolic ? color : QColor()));
        }
    }
    if (auto glyph = glyphFor(name))
        return QIcon(new GlyphIconEngine(name, *glyph, color));
    // The theme's icon is taken as it is; the requested colour plays no part here.
    return QIcon::fromTheme(name);
}

double Platform::animationScale() const
{
    return m_animationScale;
}

} // namespace Ostra
