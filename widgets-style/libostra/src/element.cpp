// Element descriptions and their debug output.

#include "Ostra/Element.h"

#include "engineLog.hpp"

#include <QDebug>

namespace Ostra {

namespace detail {
// Info messages and above pass by default; debug messages appear when a logging rule enables them.
Q_LOGGING_CATEGORY(engineLog, "ostra.engine", QtInfoMsg)
}

Element::Ptr Element::create()
{
    return std::make_shared<Element>();
}

// Replaces the hints, dropping repeats and keeping the given order: {a, b, a} is stored as {a, b}.
void Element::setHints(const QStringList &hints)
{
    m_hints.clear();
    for (const QString &hint : hints) {
        if (!m_hints.contains(hint))
            m_hints.append(hint);
    }
}

// Switching on a hint that is present leaves its place unchanged; switching off an absent one does
// nothing.
void Element::setHint(const QString &hint, bool active)
{
    if (active) {
        if (!m_hints.contains(hint))
            m_hints.append(hint);
    } else {
        m_hints.removeAll(hint);
    }
}

QDebug operator<<(QDebug debug, const Element &element)
{
    // Restores the caller's spacing, quoting and number base on return, since the output below
    // changes the stream's settings.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Element(" << element.type();
    if (element.states())
        debug << " states=0x" << Qt::hex << quint32(element.states()) << Qt::dec;
    if (!element.hints().isEmpty())
        debug << " hints=" << element.hints().join(u',');
    const auto attributes = element.attributes();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        debug << ' ' << it.key() << '=' << it.value().toString();
    debug << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const Element::Ptr &element)
{
    // A null pointer has to be caught before the dereference below.
    if (!element)
        return debug << "Element(null)";
    return debug << *element;
}

QDebug operator<<(QDebug debug, const Element::List &elements)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << '[';
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i)
            debug << ", ";
        debug << elements[i];
    }
    debug << ']';
    return debug;
}

} // namespace Ostra
