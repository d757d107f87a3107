#pragma once

#include <QFlags>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QDebug;

namespace Ostra {

// One entry of an element list: the description of a widget part (or of one
// of its ancestors) that style rules are matched against.
class Element
{
public:
    using Ptr = std::shared_ptr<Element>;
    using List = QList<Ptr>;

    enum State : quint32 {
        NoState = 0,
        Hovered = 1,
        ActiveFocus = 2,
        VisualFocus = 4,
        Pressed = 8,
        Checked = 16,
        Disabled = 32,
        Highlighted = 64,
    };
    Q_DECLARE_FLAGS(States, State)

    static Ptr create();

    QString type() const { return m_type; }
    void setType(const QString &type) { m_type = type; }

    States states() const { return m_states; }
    void setStates(States states) { m_states = states; }

    QMap<QString, QVariant> attributes() const { return m_attributes; }
    void setAttributes(const QMap<QString, QVariant> &attributes) { m_attributes = attributes; }
    QVariant attribute(const QString &name) const { return m_attributes.value(name); }

    QStringList hints() const { return m_hints; }
    void setHints(const QStringList &hints);
    // Sets (true) or clears (false) one hint, keeping the others.
    void setHint(const QString &hint, bool active);
    bool hasHint(const QString &hint) const { return m_hints.contains(hint); }

private:
    QString m_type;
    States m_states;
    QMap<QString, QVariant> m_attributes;
    QStringList m_hints;
};

QDebug operator<<(QDebug debug, const Element &element);
QDebug operator<<(QDebug debug, const Element::Ptr &element);
QDebug operator<<(QDebug debug, const Element::List &elements);

} // namespace Ostra

Q_DECLARE_OPERATORS_FOR_FLAGS(Ostra::Element::States)
