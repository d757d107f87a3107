#pragma once

#include "Ostra/Element.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace Ostra {

namespace Properties {
class StylePropertyGroup;
}

// One rule of a style: a selector and the properties it sets.
class StyleRule
{
public:
    using Ptr = std::shared_ptr<StyleRule>;

    StyleRule();
    ~StyleRule();
    StyleRule(const StyleRule &) = delete;
    StyleRule &operator=(const StyleRule &) = delete;

    // The selector as written in the style file.
    QString selector() const;
    // The properties of this rule alone; never null.
    Properties::StylePropertyGroup *properties() const;
    // Where the rule was written, "file:line".
    QString location() const;

private:
    friend class Style;
    struct Private;
    std::unique_ptr<Private> d;
};

// A loaded style: an ordered set of rules.
class Style
{
public:
    using Ptr = std::shared_ptr<Style>;

    Style();
    ~Style();
    Style(const Style &) = delete;
    Style &operator=(const Style &) = delete;

    // Reads a style file; problems are reported through errors() and the
    // logging category "ostra.engine". A file that cannot be read gives an
    // empty style.
    static Ptr fromFile(const QString &path);
    // Reads a style from text; relative image and icon paths are resolved
    // against baseDirectory.
    static Ptr fromData(const QByteArray &text, const QString &name = QString(),
                        const QString &baseDirectory = QString());

    QString name() const;
    QString path() const;
    QStringList errors() const;
    int ruleCount() const;
    // Every rule in the order written.
    QList<StyleRule::Ptr> rules() const;

    // The rules whose selector matches the list (outermost element first,
    // the part itself last), the best match first: the most specific rule,
    // and of equally specific ones the one written last.
    QList<StyleRule::Ptr> matches(const Element::List &elements) const;

    // Style-wide settings.
    double animationScale() const;
    QStringList iconDirectories() const;

private:
    friend class ElementQuery;
    struct Private;
    std::unique_ptr<Private> d;
};

// The merged properties of every rule that matches one element list. The
// groups it answers stay valid as long as the query (or any other query on
// the same style) lives; later executions do not invalidate earlier results.
class ElementQuery
{
public:
    explicit ElementQuery(Style::Ptr style);
    ~ElementQuery();
    ElementQuery(const ElementQuery &) = delete;
    ElementQuery &operator=(const ElementQuery &) = delete;

    void setElements(const Element::List &elements);
    void execute();
    // The merged group for the last element of the list; null when no rule
    // matched.
    Properties::StylePropertyGroup *properties() const { return m_result; }

private:
    Style::Ptr m_style;
    Element::List m_elements;
    Properties::StylePropertyGroup *m_result = nullptr;
};

} // namespace Ostra
