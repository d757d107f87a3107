// The look of a disabled part whose style gives it none: comparison of two
// answers of the style by what they paint, and the faded colours.

#include "disabledLook.hpp"

#include <Ostra/Properties.h>

#include <QColor>
#include <QPalette>
#include <QVariant>

#include <optional>

using namespace Ostra::Properties;

namespace {

template <typename T>
QVariant variantOf(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

QVariant variantOf(const std::optional<Ostra::Color> &value)
{
    return value ? QVariant(value->toQColor()) : QVariant();
}

// Every value of the group that shows in its painting, in a fixed order; an
// absent value (or group) is an invalid variant.
QVariantList lookOf(const StylePropertyGroup &group)
{
    QVariantList look;
    const BackgroundPropertyGroup *background = group.background();
    const ImagePropertyGroup *image = background ? background->image() : nullptr;
    look << variantOf(background ? background->color() : std::nullopt)
         << variantOf(image ? image->source() : std::nullopt) << variantOf(image ? image->flags() : std::nullopt)
         << variantOf(image ? image->maskColor() : std::nullopt);
    const BorderPropertyGroup *border = group.border();
    for (const LinePropertyGroup *line : {border ? border->top() : nullptr, border ? border->left() : nullptr,
                                          border ? border->right() : nullptr, border ? border->bottom() : nullptr}) {
        look << variantOf(line ? line->size() : std::nullopt) << variantOf(line ? line->color() : std::nullopt);
    }
    const IconPropertyGroup *icon = group.icon();
    look << variantOf(icon ? icon->name() : std::nullopt) << variantOf(icon ? icon->color() : std::nullopt);
    const TextPropertyGroup *text = group.text();
    look << variantOf(text ? text->color() : std::nullopt) << variantOf(text ? text->font() : std::nullopt);
    return look;
}

} // namespace

bool sameLook(const StylePropertyGroup *a, const StylePropertyGroup *b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return lookOf(*a) == lookOf(*b);
}

QColor fadedColor(const QColor &color, const QColor &toward)
{
    if (!toward.isValid() || !color.isValid())
        return color;
    const QColor to = toward.toRgb();
    const QColor from = color.toRgb();
    return QColor::fromRgbF((from.redF() + to.redF()) / 2, (from.greenF() + to.greenF()) / 2,
                            (from.blueF() + to.blueF()) / 2, from.alphaF());
}

QColor disabledFadeTarget(const QPalette &palette)
{
    return palette.color(QPalette::Disabled, QPalette::Window);
}

QColor disabledTextColor(const QPalette &palette)
{
    return palette.color(QPalette::Disabled, QPalette::Text);
}
