#pragma once

// The process-wide cache of style elements, the keys they are found under and
// the creation of elements by class.

#include "lruCache.hpp"

#include <QIcon>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class AbstractElement;
class QSize;
class QStyle;
class QStyleOption;
class QWidget;

namespace Ostra::Properties {
class StylePropertyGroup;
}

// The kinds of style request, the first component of every cache key.
enum class RequestKind : int {
    Control = 1,
    ComplexControl = 2,
    Primitive = 3,
    Contents = 4,
    SubElement = 5,
    PixelMetric = 7,
    StandardIcon = 8,
    StyleHint = 9,
};

quint64 cacheKey(RequestKind kind, int value, const QStyleOption *option, const QWidget *widget);
quint64 contentsCacheKey(int contentsType, const QSize &contentsSize, const QStyleOption *option,
                         const QWidget *widget);
quint64 standardIconCacheKey(const QStyleOption *option, const QWidget *widget);

// How the elements of one class are made: the option type they require
// (kAnyOption for none), the element flags they get, the constructor, and
// what runs once after construction (update() when null).
struct ElementFactory {
    static constexpr int kAnyOption = -1;

    const char *className;
    int optionType;
    quint32 flags;
    std::shared_ptr<AbstractElement> (*construct)(const QStyleOption *, QStyle *, const QWidget *);
    void (*initialize)(AbstractElement &) = nullptr;
};

using ElementCache = LruCache<quint64, std::shared_ptr<AbstractElement>, 500>;
ElementCache &elementCache();

// The element of the factory's class for the key, created, updated and
// cached on a miss; empty when the class refuses the option. A cached element
// is only served to a request of the same class, style and option type (and
// version) it was made for; otherwise a fresh one replaces it.
std::shared_ptr<AbstractElement> cachedElement(const ElementFactory &factory, quint64 key, QStyle *style,
                                               const QStyleOption *option, const QWidget *widget);

// Whether the class of the factory accepts the option.
bool acceptsOption(const ElementFactory &factory, const QStyleOption *option);

// The element type names of the widget and its ancestors, outermost first.
QStringList widgetMemberList(const QWidget *widget);

// The icon that an icon property group names (else `name`), in the group's
// colour (else the text colour of the style's standard palette).
QIcon iconFromProperties(const QStyle *style, Ostra::Properties::StylePropertyGroup *properties, const QString &name);
