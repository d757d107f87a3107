// Scroll bars, progress bars and sliders.

#include "elements/rangeElements.hpp"

#include "elementCache.hpp"
#include "propertyPainter.hpp"

#include <Ostra/Properties.h>

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

#include <cmath>

namespace {

QRectF mirrored(const QStyleOption *option, const QRect &bounds, const QRectF &rect)
{
    return QRectF(QStyle::visualRect(option->direction, bounds, rect.toRect()));
}

// The rectangle the widget shows; the option rectangle without a widget or
// while nothing of the widget is visible.
QRect visibleBounds(const QStyleOption *option, const QWidget *widget)
{
    if (widget) {
        const QRect visible = widget->visibleRegion().boundingRect();
        if (!visible.isEmpty())
            return visible;
    }
    return option->rect;
}

QMargins roundedPadding(StylePropertyGroup *group)
{
    if (!group || !group->layout() || !group->layout()->padding())
        return QMargins();
    const QMarginsF p = group->layout()->padding()->toMargins();
    return QMargins(qRound(p.left()), qRound(p.top()), qRound(p.right()), qRound(p.bottom()));
}

} // namespace

// Scroll bars.

ScrollBarElement::ScrollBarElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), sliderOption(static_cast<const QStyleOptionSlider *>(option))
{
}

QString ScrollBarElement::elementType(const QStyleOption *)
{
    return QStringLiteral("ScrollBar");
}

void ScrollBarElement::update()
{
    horizontal = option && (option->state & QStyle::State_Horizontal);
    updateSubElements();
    updateProperties();
}

void ScrollBarElement::updateSubElements()
{
    subElementNames = QStringList{QStringLiteral("Handle")};
}

void ScrollBarElement::updateProperties()
{
    queryOwnList({});
    queryPartList({QStringLiteral("Handle")}, indicatorElementList, indicatorProperties);
    queryValidatingList(subElementNames);
}

QSizeF ScrollBarElement::sizeFromContents(const QSizeF &contents)
{
    return contents;
}

QStringList ScrollBarElement::hints()
{
    if (!option)
        return {};
    return {sliderOption->orientation == Qt::Horizontal ? QStringLiteral("horizontal") : QStringLiteral("vertical")};
}

double ScrollBarElement::pixelMetric(QStyle::PixelMetric metric)
{
    if (!valid || !properties || !properties->layout())
        return 0;
    const Ostra::Properties::LayoutPropertyGroup *layout = properties->layout();
    const double thickness =
        sliderOption->orientation == Qt::Horizontal ? layout->height().value_or(0) : layout->width().value_or(0);
    switch (metric) {
    case QStyle::PM_ScrollBarExtent:
        return thickness;
    case QStyle::PM_ScrollBarSliderMin:
        return 2 * thickness;
    default:
        return 0;
    }
}

QRectF ScrollBarElement::subControlRect(QStyle::SubControl control)
{
    if (!valid || !option) {
        warnInvalidSubControl(control);
        return QRectF(0, 0, 0, 0);
    }
    const QRect bounds = visibleBounds(option, widget);
    const QRectF groove(QStyle::visualRect(option->direction, option->rect, bounds));
    if (control == QStyle::SC_ScrollBarGroove)
        return groove;
    if (control != QStyle::SC_ScrollBarSlider)
        return QRectF(0, 0, 0, 0);

    const QRect g = QStyle::visualRect(option->direction, bounds, groove.toRect());
    const qint64 length = horizontal ? g.width() : g.height();
    const QMargins p = roundedPadding(properties);
    int minimumLength = 0;
    if (properties && properties->layout() && properties->layout()->padding()) {
        const auto *layout = properties->layout();
        minimumLength = int(
            std::trunc((sliderOption->orientation == Qt::Horizontal ? layout->height() : layout->width()).value_or(0)));
    }
    const qint64 minimum = sliderOption->minimum;
    const qint64 maximum = sliderOption->maximum;
    QRect handle;
    if (minimum == maximum) {
        handle = g.marginsRemoved(p);
    } else {
        const qint64 range = maximum - minimum + sliderOption->pageStep;
        qint64 size = range > 0 ? qint64(double(length) * sliderOption->pageStep / double(range)) : length;
        size = std::max<qint64>(size, minimumLength);
        size = std::max<qint64>(size, style->pixelMetric(QStyle::PM_ScrollBarSliderMin, option, widget));
        size = std::min<qint64>(size, length);
        const qint64 free = length - size;
        if (free <= 0) {
            handle = g.marginsRemoved(p);
        } else {
            qint64 position =
                qRound64(double(sliderOption->sliderPosition - minimum) / double(maximum - minimum) * double(free));
            if (sliderOption->upsideDown)
                position = free - position;
            if (horizontal)
                handle = QRect(QPoint(int(g.left() + position), g.top()),
                               QPoint(int(g.left() + position + size - 1), g.bottom()));
            else
                handle = QRect(QPoint(g.left(), int(g.top() + position)),
                               QPoint(g.right(), int(g.top() + position + size - 1)));
            const QRect unpadded = handle;
            handle = handle.marginsRemoved(p);
            return QRectF(QStyle::visualRect(option->direction, unpadded, handle));
        }
    }
    return QRectF(QStyle::visualRect(option->direction, g, handle));
}

void ScrollBarElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    if (target.control == QStyle::CE_ScrollBarSlider) {
        paintIndicator(painter);
    } else if (target.complex == QStyle::CC_ScrollBar) {
        paintPanel(painter);
        paintIndicator(painter);
    }
}

void ScrollBarElement::paintPanel(QPainter *painter)
{
    if (properties)
        paintPropertyGroup(painter, subControlRect(QStyle::SC_ScrollBarGroove), properties, PaintBackgroundAndBorder);
}

void ScrollBarElement::paintIndicator(QPainter *painter)
{
    if (!(sliderOption->subControls & QStyle::SC_ScrollBarSlider))
        return;
    QStyleOptionSlider copy(*sliderOption);
    const QRect r = subControlRect(QStyle::SC_ScrollBarSlider).toRect();
    if (r.right() < r.left() || r.bottom() < r.top())
        return;
    copy.rect = r;
    if (!(sliderOption->activeSubControls & QStyle::SC_ScrollBarSlider))
        copy.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken);
    if (indicatorProperties)
        paintPropertyGroup(painter, QRectF(r), indicatorProperties, PaintBackgroundAndBorder);
    if (sliderOption->state & QStyle::State_HasFocus)
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &copy, painter, nullptr);
}

// Progress bars.

ProgressBarElement::ProgressBarElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), progressOption(static_cast<const QStyleOptionProgressBar *>(option))
{
}

QString ProgressBarElement::elementType(const QStyleOption *)
{
    return QStringLiteral("ProgressBar");
}

void ProgressBarElement::update()
{
    if (!option)
        return;
    horizontal = option->state & QStyle::State_Horizontal;
    text = progressOption->text;
    updateSubElements();
    updateProperties();
}

void ProgressBarElement::updateSubElements()
{
    subElementNames.clear();
    if (!text.isEmpty())
        subElementNames.append(QStringLiteral("Text"));
}

void ProgressBarElement::updateProperties()
{
    queryOwnList({});
    queryValidatingList({QStringLiteral("ProgressBar"), QStringLiteral("Track")});
}

StylePropertyGroup *ProgressBarElement::chunkProperties()
{
    return queryProperties(buildElementList(option, widget, {QStringLiteral("ProgressBar"), QStringLiteral("Chunk")}));
}

QSizeF ProgressBarElement::sizeFromContents(const QSizeF &contents)
{
    QSizeF size = sizeFromProperties(properties, contents);
    if (!horizontal && !text.isEmpty())
        size.rwidth() += subElementRectOf(QStringLiteral("Text")).width();
    return size;
}

QStringList ProgressBarElement::hints()
{
    return {horizontal ? QStringLiteral("horizontal") : QStringLiteral("vertical")};
}

double ProgressBarElement::pixelMetric(QStyle::PixelMetric metric)
{
    if (metric != QStyle::PM_ProgressBarChunkWidth)
        return 0;
    StylePropertyGroup *chunk = chunkProperties();
    if (!chunk || !chunk->layout())
        return 0;
    return std::trunc(chunk->layout()->width().value_or(0));
}

QRectF ProgressBarElement::subElementRect(QStyle::SubElement element)
{
    if (!option)
        return QRectF(0, 0, 0, 0);
    const QRect r = option->rect;
    const double W = r.width();
    const double H = r.height();
    const double x1 = r.x();
    const double y1 = r.y();
    const bool busy = progressOption->minimum == 0 && progressOption->maximum == 0;
    switch (element) {
    case QStyle::SE_ProgressBarGroove: {
        const double lw = layoutWidthOr(properties, QSizeF(0, 0));
        const double lh = layoutHeightOr(properties, QSizeF(0, 0));
        QRectF groove;
        if (horizontal) {
            const double ww = W > 0 ? W : lw;
            groove = QRectF(x1 + (W - ww) / 2, y1 + (H - lh) / 2, ww, lh);
        } else {
            const double hh = H > 0 ? H : lh;
            groove = QRectF(x1 + (W - lw) / 2, y1 + (H - hh) / 2, lw, hh);
        }
        return mirrored(option, r, groove);
    }
    case QStyle::SE_ProgressBarContents: {
        const QRectF g = subElementRect(QStyle::SE_ProgressBarGroove);
        if (busy)
            return g;
        const double span = std::max<double>(double(progressOption->maximum) - progressOption->minimum, 1);
        const double fraction =
            std::clamp((double(progressOption->progress) - progressOption->minimum) / span, 0.0, 1.0);
        if (horizontal) {
            const double length = fraction * g.width();
            const bool fromLeft = (option->direction == Qt::RightToLeft) == progressOption->invertedAppearance;
            const double x = fromLeft ? g.x() : g.x() + g.width() - length;
            return QRectF(x, g.y(), length, g.height());
        }
        const double length = fraction * g.height();
        if (progressOption->invertedAppearance)
            return QRectF(g.x(), g.y(), g.width(), length);
        return QRectF(g.x(), g.y() + g.height() - length + 1, g.width(), length);
    }
    case QStyle::SE_ProgressBarLabel: {
        if (busy || !progressOption->textVisible)
            return QRectF(0, 0, 0, 0);
        const int flags = textFlags(properties);
        const QFontMetrics &fm = option->fontMetrics;
        const double tw = std::max(fm.boundingRect(r, flags, QStringLiteral("100%")).width(),
                                   fm.boundingRect(r, flags, progressOption->text).width());
        const double t = x1 + (W - tw) / 2;
        return mirrored(option, r, QRectF(t + 1, y1, tw - 1, H));
    }
    default:
        return QRectF(0, 0, 0, 0);
    }
}

void ProgressBarElement::paint(QPainter *painter, const DrawTarget &target)
{
    if (!valid)
        return;
    switch (target.control) {
    case QStyle::CE_ProgressBar:
        paintPanel(painter);
        paintIndicator(painter);
        paintText(painter);
        break;
    case QStyle::CE_ProgressBarGroove:
        paintPanel(painter);
        break;
    case QStyle::CE_ProgressBarContents:
        paintIndicator(painter);
        break;
    case QStyle::CE_ProgressBarLabel:
        if (!option || progressOption->textVisible)
            AbstractElement::paintText(painter);
        break;
    default:
        break;
    }
    if (target.primitive == QStyle::PE_IndicatorProgressChunk && option) {
        if (StylePropertyGroup *chunk = chunkProperties())
            paintPropertyGroup(painter, QRectF(option->rect), chunk, PaintBackgroundAndBorder);
    }
}

void ProgressBarElement::paintPanel(QPainter *painter)
{
    if (properties)
        paintPropertyGroup(painter, subElementRect(QStyle::SE_ProgressBarGroove), properties, PaintBackgroundAndBorder);
}

void ProgressBarElement::paintIndicator(QPainter *painter)
{
    if (subElementProperties)
        paintPropertyGroup(painter, subElementRect(QStyle::SE_ProgressBarContents), subElementProperties,
                           PaintBackgroundAndBorder);
}

void ProgressBarElement::paintText(QPainter *painter)
{
    if ((!option || progressOption->textVisible) && !text.isEmpty() && valid)
        drawElementText(*this, painter, text, subElementRectOf(QStringLiteral("Text")), properties);
}

// Sliders.

SliderElement::SliderElement(const QStyleOption *option, QStyle *style, const QWidget *widget)
    : AbstractElement(option, style, widget), sliderOption(static_cast<const QStyleOptionSlider *>(option))
{
}

QString SliderElement::elementType(const QStyleOption *)
{
    return QStringLiteral("Slider");
}

void SliderElement::update()
{
    if (!option)
        return;
    horizontal = option->state & QStyle::State_Horizontal;
    upsideDown = sliderOption->upsideDown;
    inverted = upsideDown != (horizontal && option->direction == Qt::RightToLeft);
    updateSubElements();
    updateProperties();
}

void SliderElement::updateSubElements()
{
    subElementNames = QStringList{QStringLiteral("Fill")};
}

void SliderElement::updateProperties()
{
    // The slider places its groove, fill and handle itself (subControlRect).
    queryOwnList({}, OwnLayout::None);
    queryPartList({QStringLiteral("Handle")}, indicatorElementList, indicatorProperties);
    queryPartList({QStringLiteral("TickMark")}, tickElements, tickProperties);
    queryValidatingList(subElementNames);
}

QStringList SliderElement::hints()
{
    if (!option)
        return {};
    return {sliderOption->orientation == Qt::Horizontal ? QStringLiteral("horizontal") : QStringLiteral("vertical")};
}

QSizeF SliderElement::sizeFromContents(const QSizeF &contents)
{
    const Ostra::Properties::LayoutPropertyGroup *layout = tickProperties ? tickProperties->layout() : nullptr;
    const double tw = layout ? layout->width().value_or(0) : 0;
    const double th = layout ? layout->height().value_or(0) : 0;
    QSizeF size = contents;
    const QSlider::TickPosition ticks = sliderOption->tickPosition;
    if (ticks != QSlider::NoTicks) {
        if (sliderOption->orientation == Qt::Horizontal) {
            if (ticks & QSlider::TicksAbove)
                size.rheight() += th;
            if (ticks & QSlider::TicksBelow)
                size.rheight() += th;
        } else {
            if (ticks & QSlider::TicksLeft)
                size.rwidth() += tw;
            if (ticks & QSlider::TicksRight)
                size.rwidth() += tw;
        }
    }
    return sizeFromProperties(properties, size);
}

double SliderElement::pixelMetric(QStyle::PixelMetric metric)
{
    switch (metric) {
    case QStyle::PM_SliderThickness:
    case QStyle::PM_SliderControlThickness:
    case QStyle::PM_SliderLength:
        break;
    default:
        return 0;
    }
    if (!valid || !indicatorProperties)
        return 0;
    QSizeF size = layoutSize();
    if (indicatorProperties->layout() && indicatorProperties->layout()->padding()) {
        const QMarginsF p = indicatorProperties->layout()->padding()->toMargins();
        size -= QSizeF(p.left() + p.right(), p.top() + p.bottom());
    }
    return sliderOption->orientation == Qt::Horizontal ? size.height() : size.width();
}

QRectF SliderElement::subControlRect(QStyle::SubControl control)
{
    if (!valid || !option) {
        warnInvalidSubControl(control);
        return QRectF(0, 0, 0, 0);
    }
    const int d = style->pixelMetric(QStyle::PM_DefaultFrameWidth, option, widget);
    const QRect bounds = visibleBounds(option, widget);
    const double x1 = bounds.x();
    const double y1 = bounds.y();
    const double W = bounds.width();
    const double H = bounds.height();
    auto sizeOf = [](StylePropertyGroup *group) {
        if (!group || !group->layout())
            return QSizeF(1, 1);
        const auto *layout = group->layout();
        return QSizeF(std::trunc(layout->width().value_or(6)), std::trunc(layout->height().value_or(6)));
    };
    QRectF rect;
    if (control == QStyle::SC_SliderGroove) {
        const QSizeF g = sizeOf(properties);
        if (horizontal) {
            const double length = W - 2 * d;
            rect = QRectF(x1 + (W - length) / 2, y1 + (H - g.height()) / 2, length, g.height());
        } else {
            const double length = H - 2 * d;
            rect = QRectF(x1 + (W - g.width()) / 2, y1 + (H - length) / 2, g.width(), length);
        }
    } else if (control == QStyle::SC_SliderHandle) {
        const QSizeF h = sizeOf(indicatorProperties);
        const int span = int(horizontal ? W - h.width() : H - h.height());
        const int position = QStyle::sliderPositionFromValue(sliderOption->minimum, sliderOption->maximum,
                                                             sliderOption->sliderPosition, span, upsideDown);
        if (horizontal)
            rect = QRectF(x1 + position, y1 + (H - h.height()) / 2, h.width(), h.height());
        else
            rect = QRectF(x1 + (W - h.width()) / 2, y1 + position, h.width(), h.height());
    } else {
        return QRectF(0, 0, 0, 0);
    }
    return mirrored(option, bounds, rect);
}

void SliderElement::paint(QPainter *painter, const DrawTarget &)
{
    if (!valid || !option)
        return;
    paintPanel(painter);

    const QRectF groove = subControlRect(QStyle::SC_SliderGroove);
    const qint64 range = qint64(sliderOption->maximum) - sliderOption->minimum;
    // An empty range has nothing to fill.
    const double fraction =
        range > 0
            ? std::clamp(double(qint64(sliderOption->sliderValue) - sliderOption->minimum) / double(range), 0.0, 1.0)
            : 0.0;
    QRectF fill;
    if (horizontal) {
        const double width = fraction * groove.width();
        fill = inverted ? QRectF(groove.x() + groove.width() - width, groove.y(), width, groove.height())
                        : QRectF(groove.x(), groove.y(), width, groove.height());
    } else {
        const double height = fraction * groove.height();
        fill = inverted ? QRectF(groove.x(), groove.y() + groove.height() - height, groove.width(), height)
                        : QRectF(groove.x(), groove.y(), groove.width(), height);
    }
    if (subElementProperties && fraction > 0)
        paintPropertyGroup(painter, fill, subElementProperties, PaintBackgroundAndBorder);

    if ((sliderOption->subControls & QStyle::SC_SliderTickmarks) && tickProperties)
        paintTickMarks(painter);

    if (indicatorProperties)
        paintPropertyGroup(painter, subControlRect(QStyle::SC_SliderHandle), indicatorProperties,
                           PaintBackgroundAndBorder);
}

void SliderElement::paintPanel(QPainter *painter)
{
    if (properties)
        paintPropertyGroup(painter, subControlRect(QStyle::SC_SliderGroove), properties, PaintBackgroundAndBorder);
}

void SliderElement::paintTickMarks(QPainter *painter)
{
    const int available = style->pixelMetric(QStyle::PM_SliderSpaceAvailable, option, widget);
    qint64 interval = sliderOption->tickInterval > 0 ? sliderOption->tickInterval : sliderOption->pageStep;
    if (interval <= 0)
        return;
    const qint64 minimum = sliderOption->minimum;
    const qint64 maximum = sliderOption->maximum;
    if (maximum < minimum)
        return;
    if ((maximum - minimum) / interval >= kMaxTicks)
        interval = (maximum - minimum) / (kMaxTicks - 1) + 1;
    const int half = int(pixelMetric(QStyle::PM_SliderLength) * 0.5);

    const Ostra::Properties::LayoutPropertyGroup *layout = tickProperties->layout();
    const double tw = layout ? layout->width().value_or(0) : 0;
    const double th = layout ? layout->height().value_or(0) : 0;
    const QMarginsF margins = layout && layout->margins() ? layout->margins()->toMargins() : QMarginsF();
    const double mH = margins.left() + margins.right();
    const double mV = margins.top() + margins.bottom();
    const QRect r = option->rect;
    const QRectF gr = subControlRect(QStyle::SC_SliderGroove);
    QList<QRectF> templates;
    const QSlider::TickPosition ticks = sliderOption->tickPosition;
    if (horizontal) {
        if (ticks & QSlider::TicksAbove)
            templates.append(QRectF(r.x() - 1, gr.y() - mV - th, tw, th));
        if (ticks & QSlider::TicksBelow)
            templates.append(QRectF(r.x() - 1, gr.y() + gr.height() + mV, tw, th));
    } else {
        if (ticks & QSlider::TicksLeft)
            templates.append(QRectF(gr.x() - mH - tw, r.y() - 1, tw, th));
        if (ticks & QSlider::TicksRight)
            templates.append(QRectF(gr.x() + gr.width() + mH, r.y() - 1, tw, th));
    }
    if (templates.isEmpty() || tickElements.isEmpty())
        return;

    for (qint64 value = minimum; value <= maximum; value += interval) {
        tickElements.constLast()->setHint(QStringLiteral("active"), sliderOption->sliderPosition >= value);
        tickProperties = queryProperties(tickElements);
        const int p = QStyle::sliderPositionFromValue(sliderOption->minimum, sliderOption->maximum, int(value),
                                                      available, upsideDown)
                      + half;
        if (tickProperties) {
            for (QRectF mark : std::as_const(templates)) {
                if (horizontal)
                    mark.moveLeft(option->direction == Qt::RightToLeft ? mark.x() + (r.width() - p) : mark.x() + p);
                else
                    mark.moveTop(mark.y() + p);
                paintPropertyGroup(painter, mark, tickProperties, PaintBackgroundAndBorder);
            }
        }
        if (maximum - value < interval)
            break;
    }
}
