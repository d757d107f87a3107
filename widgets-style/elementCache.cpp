// The element cache and the creation of elements on a miss.

#include "elementCache.hpp"

#include "abstractElement.hpp"

#include <QHash>
#include <QSize>
#include <QStyleOption>

// The option and widget enter the hash as pointers, so the key follows their addresses and not
// their contents. An option built later at the same address gives the same key, which is why
// cachedElement() checks every hit with servesRequest().
quint64 cacheKey(RequestKind kind, int value, const QStyleOption *option, const QWidget *widget)
{
    return qHashMulti(QHashSeed::globalSeed(), int(kind), value, option, widget);
}

// The size is hashed too, so one option asked with two contents sizes gets two entries.
quint64 contentsCacheKey(int contentsType, const QSize &contentsSize, const QStyleOption *option, const QWidget *widget)
{
    return qHashMulti(QHashSeed::globalSeed(), int(RequestKind::Contents), contentsType, contentsSize, option, widget);
}

quint64 standardIconCacheKey(const QStyleOption *option, const QWidget *widget)
{
    return qHashMulti(QHashSeed::globalSeed(), int(RequestKind::StandardIcon), option, widget);
}

ElementCache &elementCache()
{
    static ElementCache cache;
    return cache;
}

bool acceptsOption(const ElementFactory &factory, const QStyleOption *option)
{
    if (factory.optionType == ElementFactory::kAnyOption)
        return true;
    // A factory that requires a type refuses a null option here, while kAnyOption above lets null
    // through.
    return option && option->version >= 1 && option->type == factory.optionType;
}

std::shared_ptr<AbstractElement> cachedElement(const ElementFactory &factory, quint64 key, QStyle *style,
                                               const QStyleOption *option, const QWidget *widget)
{
    ElementCache &cache = elementCache();
    if (std::optional<std::shared_ptr<AbstractElement>> hit = cache.find(key)) {
        if (*hit && (*hit)->servesRequest(factory, style, option, widget))
            return *hit;
        // Another option type (or class) at the same key: the element would
        // read this option as the type it was made for.
        cache.remove(key);
    }
    // A refusal is not cached, so the test runs again on the next request.
    if (!factory.construct || !acceptsOption(factory, option))
        return {};
    std::shared_ptr<AbstractElement> element = factory.construct(option, style, widget);
    // The flags and the creation record are set before initialize() or update() runs, so both can
    // already rely on them.
    element->flags = factory.flags;
    element->recordCreation(&factory, option);
    if (factory.initialize)
        factory.initialize(*element);
    else
        element->update();
    cache.insert(key, element);
    return element;
}
