#include "textRecorder.hpp"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QTextItem>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace ostratest {
namespace {

// A paint engine that keeps the text items it is given and draws nothing.
class TextEngine : public QPaintEngine
{
public:
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // A clip comes in the coordinates of the transform of its moment.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyTransform)
            transform = state.transform();
        if (state.state() & DirtyClipRegion)
            clipTo(state.clipOperation(), regionPath(state.clipRegion()));
        if (state.state() & DirtyClipPath)
            clipTo(state.clipOperation(), state.clipPath());
        if (state.state() & DirtyClipEnabled)
            clipEnabled = state.isClipEnabled();
    }

    void drawTextItem(const QPointF &origin, const QTextItem &item) override
    {
        const QRectF logical(origin.x(), origin.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        const QRectF box = transform.mapRect(logical);
        const QRectF visible = clipEnabled && clip ? box & *clip : box;
        texts.append({item.text(), item.font(), box, visible});
    }

    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawPoints(const QPointF *, int) override {}

    QTransform transform;
    QList<DrawnText> texts;

private:
    static QPainterPath regionPath(const QRegion &region)
    {
        QPainterPath path;
        path.addRegion(region);
        return path;
    }

    void clipTo(Qt::ClipOperation operation, const QPainterPath &path)
    {
        const QRectF mapped = transform.map(path).boundingRect();
        if (operation == Qt::NoClip)
            clip.reset();
        else if (operation == Qt::IntersectClip && clip)
            clip = *clip & mapped;
        else
            clip = mapped;
    }

    // The clip in device coordinates, as a rectangle: the clips of widgets
    // and their parts are rectangles.
    std::optional<QRectF> clip;
    bool clipEnabled = true;
};

// A device of the widget's size and of the screen's resolution, so that
// fonts come out at the size the widget measured them at.
class TextDevice : public QPaintDevice
{
public:
    explicit TextDevice(const QSize &size) : m_size(size) {}

    QPaintEngine *paintEngine() const override { return &engine; }

    mutable TextEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        static const QImage reference(1, 1, QImage::Format_ARGB32_Premultiplied);
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / (10 * reference.logicalDpiX());
        case PdmHeightMM:
            return m_size.height() * 254 / (10 * reference.logicalDpiY());
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return reference.logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return reference.logicalDpiY();
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize m_size;
};

} // namespace

QList<DrawnText> drawnTexts(QWidget *widget)
{
    // The widget paints into a picture as it paints on screen; the picture
    // hands its texts to the engine above.
    QPicture picture;
    widget->render(&picture);
    TextDevice device(widget->size());
    QPainter painter(&device);
    picture.play(&painter);
    painter.end();
    return device.engine.texts;
}

QString joinedText(const QList<DrawnText> &texts, const QRectF &area)
{
    QList<DrawnText> inside;
    for (const DrawnText &drawn : texts) {
        if (!area.contains(drawn.box.center()))
            continue;
        // A text drawn again a pixel away is its shadow (Fusion's title
        // bars), not more text.
        const bool shadow = std::any_of(inside.cbegin(), inside.cend(), [&](const DrawnText &seen) {
            const QPointF offset = seen.box.topLeft() - drawn.box.topLeft();
            return seen.text == drawn.text && std::abs(offset.x()) <= 1.5 && std::abs(offset.y()) <= 1.5;
        });
        if (!shadow)
            inside.append(drawn);
    }
    std::stable_sort(inside.begin(), inside.end(),
                     [](const DrawnText &a, const DrawnText &b) { return a.box.x() < b.box.x(); });
    QString result;
    for (const DrawnText &drawn : std::as_const(inside))
        result += drawn.text;
    return result;
}

QString withoutMarkers(const QString &text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        result += text.at(i);
    }
    return result;
}

} // namespace ostratest
