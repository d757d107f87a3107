#pragma once

// Scroll bars, progress bars and sliders.

#include "abstractElement.hpp"

class QStyleOptionProgressBar;
class QStyleOptionSlider;

class ScrollBarElement : public AbstractElement
{
public:
    ScrollBarElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    QRectF subControlRect(QStyle::SubControl control) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    void paintPanel(QPainter *painter) override;
    void paintIndicator(QPainter *painter) override;
    QStringList hints() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    const QStyleOptionSlider *sliderOption;
    bool horizontal = false;
};

class ProgressBarElement : public AbstractElement
{
public:
    ProgressBarElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    QRectF subElementRect(QStyle::SubElement element) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    void paintText(QPainter *painter) override;
    void paintPanel(QPainter *painter) override;
    void paintIndicator(QPainter *painter) override;
    QStringList hints() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    // The "Chunk" rules, queried afresh at each use.
    StylePropertyGroup *chunkProperties();

    const QStyleOptionProgressBar *progressOption;
    bool horizontal = true;
};

class SliderElement : public AbstractElement
{
public:
    // Tick marks painted at most for one slider; a denser range is drawn with
    // wider steps.
    static constexpr int kMaxTicks = 4096;

    SliderElement(const QStyleOption *option, QStyle *style, const QWidget *widget);

    void paint(QPainter *painter, const DrawTarget &target) override;
    void updateProperties() override;
    QSizeF sizeFromContents(const QSizeF &contents) override;
    QRectF subControlRect(QStyle::SubControl control) override;
    double pixelMetric(QStyle::PixelMetric metric) override;
    void update() override;
    void paintPanel(QPainter *painter) override;
    QStringList hints() override;
    void updateSubElements() override;
    QString elementType(const QStyleOption *option) override;

    const QStyleOptionSlider *sliderOption;
    bool horizontal = true;
    bool upsideDown = false;
    bool inverted = false;
    Ostra::Element::List tickElements;
    StylePropertyGroup *tickProperties = nullptr;

private:
    void paintTickMarks(QPainter *painter);
};
