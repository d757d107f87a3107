/*
 * Sends requests through a real OstraStyle onto transparent images, so a test can compare the
 * painted pixels. It can also ask the shared element cache which element class answered. A test
 * sets its rules first, fills an option with prepare() and paints through primitive(), control()
 * or complex(), which all end in paint(). After that, served() rebuilds the cache key from the
 * same kind, value, option and widget. The cache does not belong to the fixture, so it is emptied
 * before each test and again after each change of rules.
 */
#pragma once

// Fixture of the element tests: a style object, rules written as text, and
// requests made through the style as Qt makes them.

#include "qtTestSupport.hpp"

#include "abstractElement.hpp"
#include "elementCache.hpp"
#include "ostraStyle.hpp"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <functional>

class ElementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ostratest::application();
        style = std::make_unique<OstraStyle>();
        elementCache().clear();
    }

    void rules(const QByteArray &text)
    {
        // The rules change before the cache is emptied; an element cached under the earlier rules
        // could otherwise answer the next request.
        ostratest::useStyle(text);
        elementCache().clear();
    }

    // Fills the common fields of an option the way widgets do.
    template <typename Option>
    static void prepare(Option &option, const QRect &rect, QStyle::State state = QStyle::State_Enabled)
    {
        option.rect = rect;
        option.state = state;
        option.fontMetrics = QFontMetrics(QApplication::font());
        option.palette = QPalette();
        option.direction = Qt::LeftToRight;
    }

    QImage paint(const QSize &size, const std::function<void(QPainter *)> &draw)
    {
        QImage image = ostratest::transparentImage(size.width(), size.height());
        QPainter painter(&image);
        draw(&painter);
        return image;
    }

    QImage primitive(QStyle::PrimitiveElement element, const QStyleOption *option, const QWidget *widget = nullptr,
                     QSize size = QSize(120, 60))
    {
        return paint(size, [&](QPainter *p) { style->drawPrimitive(element, option, p, widget); });
    }

    QImage control(QStyle::ControlElement element, const QStyleOption *option, const QWidget *widget = nullptr,
                   QSize size = QSize(120, 60))
    {
        return paint(size, [&](QPainter *p) { style->drawControl(element, option, p, widget); });
    }

    QImage complex(QStyle::ComplexControl control, const QStyleOptionComplex *option, const QWidget *widget = nullptr,
                   QSize size = QSize(120, 60))
    {
        return paint(size, [&](QPainter *p) { style->drawComplexControl(control, option, p, widget); });
    }

    // The cached element that served a request, as its class.
    template <typename T>
    T *served(RequestKind kind, int value, const QStyleOption *option, const QWidget *widget = nullptr)
    {
        std::optional<std::shared_ptr<AbstractElement>> hit =
            elementCache().find(cacheKey(kind, value, option, widget));
        // Null means either that nothing is cached under the key or that the cached element has
        // another class. The pointer carries no ownership: it lasts only while the cache or
        // another holder keeps the element.
        return hit ? dynamic_cast<T *>(hit->get()) : nullptr;
    }

    static QStringList hintsOf(const AbstractElement *element)
    {
        return element && !element->elementList.isEmpty() ? element->elementList.constLast()->hints() : QStringList();
    }

    // Tolerance 0 counts exact matches only, so an untouched image of the default size gives 120 *
    // 60 = 7200.
    static int empty(const QImage &image) { return ostratest::countPixels(image, image.rect(), Qt::transparent, 0); }

    std::unique_ptr<OstraStyle> style;
};
