// Styles, their rules and the element queries answered from them.

#include "Ostra/Style.h"
#include "Ostra/Properties.h"

#include "disabledLook.hpp"
#include "engineLog.hpp"
#include "styleData.hpp"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <map>
#include <vector>

namespace Ostra {

using Properties::StylePropertyGroup;

struct StyleRule::Private {
    QString selector;
    QString location;
    // Built from this rule's values alone; merged groups are separate objects owned by the style.
    std::unique_ptr<StylePropertyGroup> properties;
};

StyleRule::StyleRule() : d(std::make_unique<Private>()) {}
StyleRule::~StyleRule() = default;

QString StyleRule::selector() const
{
    return d->selector;
}
StylePropertyGroup *StyleRule::properties() const
{
    return d->properties.get();
}
QString StyleRule::location() const
{
    return d->location;
}

// The lists `data` and `rules` run in parallel: an index means the same rule in both, and the keys
// of `merged` are made of such indices. The mutable members are caches that const queries fill on
// demand, so the rules must not change once a query has run.
struct Style::Private {
    QString name;
    QString path;
    QStringList errors;
    double animationScale = 1.0;
    QStringList iconDirectories;
    QList<detail::RuleData> data;
    QList<StyleRule::Ptr> rules;

    // Merged groups by the set of rules that made them. They live as long as
    // the style, so every pointer handed out stays valid.
    mutable std::map<std::vector<int>, std::unique_ptr<StylePropertyGroup>> merged;
    // Answers by element-list description, to skip matching on repeats.
    mutable QHash<QString, StylePropertyGroup *> answers;
    // Null until a disabled part first needs it. It owns the muted image files, so it has to live
    // as long as the groups that refer to them.
    mutable std::unique_ptr<detail::DisabledLook> muting;

    static constexpr qsizetype kMaxAnswers = 8192;
    // Ends the key of a merged group that a disabled part was given.
    static constexpr int kDisabledPart = -1;

    // Indices of the matching rules, least important first.
    std::vector<int> matching(const Element::List &elements) const
    {
        std::vector<int> result;
        for (int i = 0; i < data.size(); ++i) {
            if (detail::selectorMatches(data[i].selector, elements))
                result.push_back(i);
        }
        // Indices are collected in file order and the stable sort keeps that order among equals,
        // so of equally specific rules the later one ranks higher: specificities 2, 1, 2 give the
        // indices 1, 0, 2.
        std::stable_sort(result.begin(), result.end(),
                         [this](int a, int b) { return data[a].selector.specificity < data[b].selector.specificity; });
        return result;
    }

    // Looks for a ready answer by description first, then for a merged group by matching rules,
    // and builds a group when neither exists.
    StylePropertyGroup *query(const Element::List &elements) const
    {
        const QString key = describe(elements);
        auto it = answers.constFind(key);
        // The iterator is tested, not the value, because null is a stored answer too: it records
        // that no rule matched.
        if (it != answers.constEnd())
            return *it;
        StylePropertyGroup *group = nullptr;
        const std::vector<int> rulesFound = matching(elements);
        if (!rulesFound.empty()) {
            // A disabled part's group is merged apart from the enabled
            // one's: the same rules give it muted colours.
            const bool disabled = partDisabled(elements);
            // The matching rules 1, 0, 2 give the key {1, 0, 2} for an enabled part and {1, 0, 2,
            // -1} for a disabled one. Rule indices start at 0, so the mark cannot be taken for a
            // rule.
            std::vector<int> mergedKey = rulesFound;
            if (disabled)
                mergedKey.push_back(kDisabledPart);
            // Different element lists that match the same rules share one group here.
            auto &slot = merged[mergedKey];
            if (!slot)
                slot = detail::buildGroup(mergedMap(rulesFound, disabled));
            group = slot.get();
        }
        // Clearing drops pointers, not groups: `merged` still owns those, so results already
        // handed out stay valid and a repeated query merely has to match again.
        if (answers.size() >= kMaxAnswers)
            answers.clear();
        answers.insert(key, group);
        return group;
    }

    // The values of the rules, least important first, each replaced by the
    // values of the more important ones. For a disabled part, the colours
    // and images that no rule naming the disabled state set are muted.
    detail::PropertyMap mergedMap(const std::vector<int> &rulesFound, bool disabled) const
    {
        detail::PropertyMap map;
        detail::DisabledRuleValues fromDisabledRules{};
        for (int index : rulesFound) {
            const detail::RuleData &rule = data[index];
            detail::overlay(map, rule.properties);
            const bool namesDisabled = detail::selectorRequiresState(rule.selector, Element::Disabled);
            // The last rule to set a value decides its flag. If a plain rule outranks the disabled
            // one for TextColor, the flag ends up false and the colour is muted.
            for (size_t prop = 0; prop < map.size(); ++prop) {
                if (rule.properties[prop].isValid())
                    fromDisabledRules[prop] = namesDisabled;
            }
        }
        if (disabled)
            disabledLook().apply(map, fromDisabledRules);
        return map;
    }

    static bool partDisabled(const Element::List &elements)
    {
        // Needs a list that is not empty; a null last element counts as enabled.
        const Element::Ptr &part = elements.constLast();
        return part && part->states().testFlag(Element::Disabled);
    }

    // The look of disabled parts, made on first use: the style's window
    // colour is the background colour of a plain "ApplicationWindow".
    detail::DisabledLook &disabledLook() const
    {
        if (!muting) {
            Element::Ptr window = Element::create();
            window->setType(QStringLiteral("ApplicationWindow"));
            // Merging with `disabled` off keeps this from calling itself. If no rule gives the
            // window a background, the colour is invalid and DisabledLook uses its default.
            const detail::PropertyMap map = mergedMap(matching({window}), false);
            muting = std::make_unique<detail::DisabledLook>(map[detail::BackgroundColor].value<QColor>());
        }
        return *muting;
    }

    // Writes type, states in hex, hints and attributes into one key, with control characters
    // between them so that neighbouring fields do not run together. Whatever a selector can test
    // has to be part of the key, or lists that match different rules would share an answer.
    static QString describe(const Element::List &elements)
    {
        QString key;
        for (const Element::Ptr &element : elements) {
            if (!element) {
                // A null element still leaves its end mark, so a list with a null in front gets
                // another key than the list without it.
                key += u'\x1e';
                continue;
            }
            key += element->type();
            key += u'\x1f';
            key += QString::number(quint32(element->states()), 16);
            key += u'\x1f';
            key += element->hints().join(u'\x1d');
            key += u'\x1f';
            const auto attributes = element->attributes();
            for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
                key += it.key();
                key += u'=';
                key += it.value().toString();
                key += u'\x1d';
            }
            key += u'\x1e';
        }
        return key;
    }
};

Style::Style() : d(std::make_unique<Private>()) {}
Style::~Style() = default;

// Problems in the text do not stop the load: they are logged, and the rules the parser returned
// are still added.
Style::Ptr Style::fromData(const QByteArray &text, const QString &name, const QString &baseDirectory)
{
    auto style = std::make_shared<Style>();
    detail::ParseResult parsed = detail::parseStyle(text, name, baseDirectory);
    style->d->name = name;
    style->d->errors = parsed.errors;
    style->d->iconDirectories = parsed.iconDirectories;
    // A text without this setting leaves the scale at 1.0.
    if (parsed.animationScale)
        style->d->animationScale = *parsed.animationScale;
    for (const QString &message : std::as_const(parsed.errors))
        qCWarning(detail::engineLog).noquote() << message;
    for (detail::RuleData &data : parsed.rules) {
        auto rule = std::make_shared<StyleRule>();
        rule->d->selector = data.selectorText;
        rule->d->location = data.location;
        // The group is built before `data` is moved away below. Appending to both lists in the
        // same pass keeps their indices equal.
        rule->d->properties = detail::buildGroup(data.properties);
        style->d->rules.append(rule);
        style->d->data.append(std::move(data));
    }
    return style;
}

Style::Ptr Style::fromFile(const QString &path)
{
    QFile file(path);
    const QFileInfo info(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The style for an unreadable file has no rules, an empty name and the path as it was
        // given, not made absolute.
        auto style = std::make_shared<Style>();
        style->d->path = path;
        style->d->errors.append(QStringLiteral("%1: cannot read the style: %2").arg(path, file.errorString()));
        qCWarning(detail::engineLog).noquote() << style->d->errors.constLast();
        return style;
    }
    // The full path stands in as the name while parsing; the base name then replaces it, so
    // "styles/dark.ostra" ends up as "dark".
    Style::Ptr style = fromData(file.readAll(), path, info.absolutePath());
    style->d->name = info.completeBaseName();
    style->d->path = info.absoluteFilePath();
    return style;
}

QString Style::name() const
{
    return d->name;
}
QString Style::path() const
{
    return d->path;
}
QStringList Style::errors() const
{
    return d->errors;
}
int Style::ruleCount() const
{
    return int(d->rules.size());
}
QList<StyleRule::Ptr> Style::rules() const
{
    return d->rules;
}
double Style::animationScale() const
{
    return d->animationScale;
}
QStringList Style::iconDirectories() const
{
    return d->iconDirectories;
}

QList<StyleRule::Ptr> Style::matches(const Element::List &elements) const
{
    QList<StyleRule::Ptr> result;
    const std::vector<int> found = d->matching(elements);
    // The most important rule comes last in `found`, so walking backwards turns 1, 0, 2 into 2, 0,
    // 1.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        result.append(d->rules[*it]);
    return result;
}

// A null style is replaced by an empty one, so execute() can use m_style unchecked. Holding the
// style also keeps the groups it handed out alive.
ElementQuery::ElementQuery(Style::Ptr style) : m_style(std::move(style))
{
    if (!m_style)
        m_style = std::make_shared<Style>();
}

ElementQuery::~ElementQuery() = default;

// The result of the previous execute() stays in place until the next one.
void ElementQuery::setElements(const Element::List &elements)
{
    m_elements = elements;
}

void ElementQuery::execute()
{
    // An empty list is answered here, as query() may go on to read the last element.
    m_result = m_elements.isEmpty() ? nullptr : m_style->d->query(m_elements);
}

} // namespace Ostra
