// Merging of property maps, building of property groups and selector matching.

#include "styleData.hpp"

#include <QColor>
#include <QFont>

#include <algorithm>

namespace Ostra::detail {

using namespace Ostra::Properties;

void overlay(PropertyMap &base, const PropertyMap &over)
{
    // An explicit zero or an empty string is a valid QVariant and so replaces the value in base,
    // while an entry that is not set leaves base as it was. With width 10 in base and 0 in over,
    // the result is 0.
    for (size_t i = 0; i < base.size(); ++i) {
        if (over[i].isValid())
            base[i] = over[i];
    }
}

namespace {

// N is deduced from the table, so the same test serves the four-sided and the three-value
// alignment tables. buildGroup asks it before it calls an ensure method, because reaching for a
// sub-group is what creates it.
template <size_t N>
bool any(const PropertyMap &map, const std::array<Prop, N> &props)
{
    return std::any_of(props.cbegin(), props.cend(), [&](Prop prop) { return map[size_t(prop)].isValid(); });
}

// An unset value would also read as 0 here, so the callers ask has first, which keeps a written 0
// distinct from no value.
double real(const PropertyMap &map, Prop prop)
{
    return map[size_t(prop)].toDouble();
}

bool has(const PropertyMap &map, Prop prop)
{
    return map[size_t(prop)].isValid();
}

Color colorOf(const PropertyMap &map, Prop prop)
{
    return Color(map[size_t(prop)].value<QColor>());
}

// Copies the set sides one at a time, so a rule with just a left padding does not turn the other
// three sides into explicit zeros. The bindings follow the order of the table, which must
// therefore stay left, top, right, bottom.
void fillSides(SizePropertyGroup *group, const PropertyMap &map, const SidesProps &sides)
{
    const auto [left, top, right, bottom] = sides;
    if (has(map, left))
        group->setLeft(real(map, left));
    if (has(map, top))
        group->setTop(real(map, top));
    if (has(map, right))
        group->setRight(real(map, right));
    if (has(map, bottom))
        group->setBottom(real(map, bottom));
}

void fillAlignment(AlignmentPropertyGroup *group, const PropertyMap &map, const AlignmentProps &alignment)
{
    const auto [horizontal, vertical, order] = alignment;
    if (has(map, horizontal))
        group->setHorizontal(map[size_t(horizontal)].toInt());
    if (has(map, vertical))
        group->setVertical(map[size_t(vertical)].toInt());
    if (has(map, order))
        group->setOrder(map[size_t(order)].toInt());
}

void fillLine(LinePropertyGroup *line, const PropertyMap &map, const LineProps &props)
{
    if (has(map, props.size))
        line->setSize(real(map, props.size));
    if (has(map, props.color))
        line->setColor(colorOf(map, props.color));
}

bool anyOfLine(const PropertyMap &map, const LineProps &props)
{
    return has(map, props.size) || has(map, props.color);
}

} // namespace

// Each sub-group is made by the first value it holds, so a group without
// values stays absent.
std::unique_ptr<StylePropertyGroup> buildGroup(const PropertyMap &map)
{
    auto group = std::make_unique<StylePropertyGroup>();

    if (has(map, LayoutWidth))
        group->ensureLayout()->setWidth(real(map, LayoutWidth));
    if (has(map, LayoutHeight))
        group->ensureLayout()->setHeight(real(map, LayoutHeight));
    if (has(map, LayoutSpacing))
        group->ensureLayout()->setSpacing(real(map, LayoutSpacing));
    if (any(map, kPaddingProps))
        fillSides(group->ensureLayout()->ensurePadding(), map, kPaddingProps);
    if (any(map, kMarginsProps))
        fillSides(group->ensureLayout()->ensureMargins(), map, kMarginsProps);
    if (any(map, kInsetProps))
        fillSides(group->ensureLayout()->ensureInset(), map, kInsetProps);
    if (any(map, kLayoutAlignmentProps))
        fillAlignment(group->ensureLayout()->ensureAlignment(), map, kLayoutAlignmentProps);

    if (has(map, BackgroundColor))
        group->ensureBackground()->setColor(colorOf(map, BackgroundColor));
    if (has(map, ImageSource))
        group->ensureBackground()->ensureImage()->setSource(map[ImageSource].toByteArray());
    if (has(map, ImageFlags))
        group->ensureBackground()->ensureImage()->setFlags(map[ImageFlags].toInt());
    if (has(map, ImageMaskColor))
        group->ensureBackground()->ensureImage()->setMaskColor(colorOf(map, ImageMaskColor));

    if (anyOfLine(map, kBorderLeftProps))
        fillLine(group->ensureBorder()->ensureLeft(), map, kBorderLeftProps);
    if (anyOfLine(map, kBorderTopProps))
        fillLine(group->ensureBorder()->ensureTop(), map, kBorderTopProps);
    if (anyOfLine(map, kBorderRightProps))
        fillLine(group->ensureBorder()->ensureRight(), map, kBorderRightProps);
    if (anyOfLine(map, kBorderBottomProps))
        fillLine(group->ensureBorder()->ensureBottom(), map, kBorderBottomProps);

    // The corners group holds its corners in the order of kCornerProps.
    for (size_t i = 0; i < kCornerProps.size(); ++i) {
        if (has(map, kCornerProps[i]))
            group->ensureCorners()->ensureCorner(int(i))->setRadius(real(map, kCornerProps[i]));
    }

    if (has(map, IconName))
        group->ensureIcon()->setName(map[IconName].toString());
    if (has(map, IconColor))
        group->ensureIcon()->setColor(colorOf(map, IconColor));
    if (has(map, IconWidth))
        group->ensureIcon()->setWidth(real(map, IconWidth));
    if (has(map, IconHeight))
        group->ensureIcon()->setHeight(real(map, IconHeight));
    if (any(map, kIconAlignmentProps))
        fillAlignment(group->ensureIcon()->ensureAlignment(), map, kIconAlignmentProps);

    if (has(map, TextFont))
        group->ensureText()->setFont(map[TextFont].value<QFont>());
    if (has(map, TextColor))
        group->ensureText()->setColor(colorOf(map, TextColor));
    if (any(map, kTextAlignmentProps))
        fillAlignment(group->ensureText()->ensureAlignment(), map, kTextAlignmentProps);
    if (has(map, TextElide))
        group->ensureText()->setElide(map[TextElide].toInt());
    if (has(map, TextWrap))
        group->ensureText()->setWrapMode(map[TextWrap].toInt());

    return group;
}

namespace {

bool compoundMatches(const Compound &compound, const Element &element)
{
    if (!compound.type.isEmpty() && compound.type != element.type())
        return false;
    const quint32 states = quint32(element.states());
    // The masked value is compared with the whole mask, since all required bits must be present.
    // With bits 1 and 4 required and just 1 present, the mask gives 1, which is not 5, and the
    // match fails. For the forbidden states one common bit is enough to refuse.
    if ((states & compound.requiredStates) != compound.requiredStates)
        return false;
    if (states & compound.forbiddenStates)
        return false;
    for (const QString &hint : compound.hints) {
        if (!element.hasHint(hint))
            return false;
    }
    for (const QString &hint : compound.forbiddenHints) {
        if (element.hasHint(hint))
            return false;
    }
    for (const auto &[name, value] : compound.attributes) {
        // The value is compared as text, since the selector holds a string whatever type the
        // attribute has: a bool true matches [name=true] and an int 3 matches [name=3]. Without a
        // value in the selector the attribute need just be present, even if it holds false.
        const QVariant actual = element.attribute(name);
        if (!actual.isValid())
            return false;
        if (value && actual.toString() != *value)
            return false;
    }
    return true;
}

// Matches one part against one element and then the parts to its left against earlier elements,
// down to part 0. Both indexes must lie within their lists on entry. A null element matches
// nothing.
bool matchesFrom(const Selector &selector, qsizetype part, const Element::List &elements, qsizetype index)
{
    if (!elements[index] || !compoundMatches(selector.parts[part], *elements[index]))
        return false;
    if (part == 0)
        return true;
    if (selector.childOf[part])
        return index > 0 && matchesFrom(selector, part - 1, elements, index - 1);
    // Tries the earlier elements, nearest first, and goes on when the rest of the selector fails
    // there. For "A > B C" on the elements A, B, B, C the nearer B has no A right before it, so
    // the search moves on to the first B and matches. Stopping at the nearest B would lose that
    // match.
    for (qsizetype i = index - 1; i >= 0; --i) {
        if (matchesFrom(selector, part - 1, elements, i))
            return true;
    }
    return false;
}

} // namespace

bool selectorMatches(const Selector &selector, const Element::List &elements)
{
    if (elements.isEmpty() || selector.parts.isEmpty())
        return false;
    // The last part has to match the last element. The test for empty lists above keeps both
    // starting indexes at 0 or more.
    return matchesFrom(selector, selector.parts.size() - 1, elements, elements.size() - 1);
}

// Looks at all parts, so a state asked of an outer element counts too: "A:disabled B" requires
// disabled. A negated state such as ":!disabled" is kept in forbiddenStates and does not count.
bool selectorRequiresState(const Selector &selector, Element::State state)
{
    return std::any_of(selector.parts.cbegin(), selector.parts.cend(),
                       [state](const Compound &part) { return (part.requiredStates & quint32(state)) != 0; });
}

} // namespace Ostra::detail
