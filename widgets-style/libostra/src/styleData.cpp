// Merging of property maps, building of property groups and selector matching.

#include "styleData.hpp"

#include <QColor>
#include <QFont>

#include <algorithm>

namespace Ostra::detail {

using namespace Ostra::Properties;

void overlay(PropertyMap &base, const PropertyMap &over)
{
    for (size_t i = 0; i < base.size(); ++i) {
        if (over[i].isValid())
            base[i] = over[i];
    }
}

namespace {

bool any(const PropertyMap &map, int first, int count)
{
    for (int i = first; i < first + count; ++i) {
        if (map[size_t(i)].isValid())
            return true;
    }
    return false;
}

double real(const PropertyMap &map, int prop)
{
    return map[size_t(prop)].toDouble();
}

bool has(const PropertyMap &map, int prop)
{
    return map[size_t(prop)].isValid();
}

Color colorOf(const PropertyMap &map, int prop)
{
    return Color(map[size_t(prop)].value<QColor>());
}

void fillSides(SizePropertyGroup *group, const PropertyMap &map, int first)
{
    if (has(map, first))
        group->setLeft(real(map, first));
    if (has(map, first + 1))
        group->setTop(real(map, first + 1));
    if (has(map, first + 2))
        group->setRight(real(map, first + 2));
    if (has(map, first + 3))
        group->setBottom(real(map, first + 3));
}

void fillAlignment(AlignmentPropertyGroup *group, const PropertyMap &map, int first)
{
    if (has(map, first))
        group->setHorizontal(map[size_t(first)].toInt());
    if (has(map, first + 1))
        group->setVertical(map[size_t(first + 1)].toInt());
    if (has(map, first + 2))
        group->setOrder(map[size_t(first + 2)].toInt());
}

void fillLine(LinePropertyGroup *line, const PropertyMap &map, int sizeProp)
{
    if (has(map, sizeProp))
        line->setSize(real(map, sizeProp));
    if (has(map, sizeProp + 1))
        line->setColor(colorOf(map, sizeProp + 1));
}

} // namespace

std::unique_ptr<StylePropertyGroup> buildGroup(const PropertyMap &map)
{
    auto group = std::make_unique<StylePropertyGroup>();

    if (any(map, LayoutWidth, LayoutAlignOrder - LayoutWidth + 1)) {
        LayoutPropertyGroup *layout = group->ensureLayout();
        if (has(map, LayoutWidth))
            layout->setWidth(real(map, LayoutWidth));
        if (has(map, LayoutHeight))
            layout->setHeight(real(map, LayoutHeight));
        if (has(map, LayoutSpacing))
            layout->setSpacing(real(map, LayoutSpacing));
        if (any(map, PaddingLeft, 4))
            fillSides(layout->ensurePadding(), map, PaddingLeft);
        if (any(map, MarginsLeft, 4))
            fillSides(layout->ensureMargins(), map, MarginsLeft);
        if (any(map, InsetLeft, 4))
            fillSides(layout->ensureInset(), map, InsetLeft);
        if (any(map, LayoutAlignHorizontal, 3))
            fillAlignment(layout->ensureAlignment(), map, LayoutAlignHorizontal);
    }

    if (any(map, BackgroundColor, 4)) {
        BackgroundPropertyGroup *background = group->ensureBackground();
        if (has(map, BackgroundColor))
            background->setColor(colorOf(map, BackgroundColor));
        if (any(map, ImageSource, 3)) {
            ImagePropertyGroup *image = background->ensureImage();
            if (has(map, ImageSource))
                image->setSource(map[ImageSource].toByteArray());
            if (has(map, ImageFlags))
                image->setFlags(map[ImageFlags].toInt());
            if (has(map, ImageMaskColor))
                image->setMaskColor(colorOf(map, ImageMaskColor));
        }
    }

    if (any(map, BorderLeftSize, 8)) {
        BorderPropertyGroup *border = group->ensureBorder();
        if (any(map, BorderLeftSize, 2))
            fillLine(border->ensureLeft(), map, BorderLeftSize);
        if (any(map, BorderTopSize, 2))
            fillLine(border->ensureTop(), map, BorderTopSize);
        if (any(map, BorderRightSize, 2))
            fillLine(border->ensureRight(), map, BorderRightSize);
        if (any(map, BorderBottomSize, 2))
            fillLine(border->ensureBottom(), map, BorderBottomSize);
    }

    if (any(map, CornerTopLeft, 4)) {
        CornersPropertyGroup *corners = group->ensureCorners();
        for (int i = 0; i < 4; ++i) {
            if (has(map, CornerTopLeft + i))
                corners->ensureCorner(i)->setRadius(real(map, CornerTopLeft + i));
        }
    }

    if (any(map, IconName, IconAlignOrder - IconName + 1)) {
        IconPropertyGroup *icon = group->ensureIcon();
        if (has(map, IconName))
            icon->setName(map[IconName].toString());
        if (has(map, IconColor))
            icon->setColor(colorOf(map, IconColor));
        if (has(map, IconWidth))
            icon->setWidth(real(map, IconWidth));
        if (has(map, IconHeight))
            icon->setHeight(real(map, IconHeight));
        if (any(map, IconAlignHorizontal, 3))
            fillAlignment(icon->ensureAlignment(), map, IconAlignHorizontal);
    }

    if (any(map, TextFont, TextWrap - TextFont + 1)) {
        TextPropertyGroup *text = group->ensureText();
        if (has(map, TextFont))
            text->setFont(map[TextFont].value<QFont>());
        if (has(map, TextColor))
            text->setColor(colorOf(map, TextColor));
        if (any(map, TextAlignHorizontal, 3))
            fillAlignment(text->ensureAlignment(), map, TextAlignHorizontal);
        if (has(map, TextElide))
            text->setElide(map[TextElide].toInt());
        if (has(map, TextWrap))
            text->setWrapMode(map[TextWrap].toInt());
    }

    return group;
}

namespace {

bool compoundMatches(const Compound &compound, const Element &element)
{
    if (!compound.type.isEmpty() && compound.type != element.type())
        return false;
    const quint32 states = quint32(element.states());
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
        const QVariant actual = element.attribute(name);
        if (!actual.isValid())
            return false;
        if (value && actual.toString() != *value)
            return false;
    }
    return true;
}

bool matchesFrom(const Selector &selector, qsizetype part, const Element::List &elements, qsizetype index)
{
    if (!elements[index] || !compoundMatches(selector.parts[part], *elements[index]))
        return false;
    if (part == 0)
        return true;
    if (selector.childOf[part])
        return index > 0 && matchesFrom(selector, part - 1, elements, index - 1);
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
    return matchesFrom(selector, selector.parts.size() - 1, elements, elements.size() - 1);
}

bool selectorRequiresState(const Selector &selector, Element::State state)
{
    return std::any_of(selector.parts.cbegin(), selector.parts.cend(),
                       [state](const Compound &part) { return (part.requiredStates & quint32(state)) != 0; });
}

} // namespace Ostra::detail
