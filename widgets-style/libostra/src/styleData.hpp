#pragma once

// Inner representation of a style: rules with compiled selectors and flat
// property maps, shared by the parser, the matcher and the merger.

#include "Ostra/Element.h"
#include "Ostra/Properties.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace Ostra::detail {

// Every single value a rule can set. Four-sided values are stored left, top,
// right, bottom; corners top-left, top-right, bottom-left, bottom-right.
enum Prop : int {
    LayoutWidth,
    LayoutHeight,
    LayoutSpacing,
    PaddingLeft,
    PaddingTop,
    PaddingRight,
    PaddingBottom,
    MarginsLeft,
    MarginsTop,
    MarginsRight,
    MarginsBottom,
    InsetLeft,
    InsetTop,
    InsetRight,
    InsetBottom,
    LayoutAlignHorizontal,
    LayoutAlignVertical,
    LayoutAlignOrder,
    BackgroundColor,
    ImageSource,
    ImageFlags,
    ImageMaskColor,
    BorderLeftSize,
    BorderLeftColor,
    BorderTopSize,
    BorderTopColor,
    BorderRightSize,
    BorderRightColor,
    BorderBottomSize,
    BorderBottomColor,
    CornerTopLeft,
    CornerTopRight,
    CornerBottomLeft,
    CornerBottomRight,
    IconName,
    IconColor,
    IconWidth,
    IconHeight,
    IconAlignHorizontal,
    IconAlignVertical,
    IconAlignOrder,
    TextFont,
    TextColor,
    TextAlignHorizontal,
    TextAlignVertical,
    TextAlignOrder,
    TextElide,
    TextWrap,
    PropCount
};

// Values by property; an invalid QVariant is "not set". Numbers are double,
// codes int, colours QColor, names QString, paths QByteArray, fonts QFont.
using PropertyMap = std::array<QVariant, PropCount>;

// The values that one declaration sets and one property group reads
// together, named in the order they are written and read, so that nothing
// depends on where they stand among the Prop values.
using SidesProps = std::array<Prop, 4>; // left, top, right, bottom
using CornerProps = std::array<Prop, 4>; // top-left, top-right, bottom-left, bottom-right
using AlignmentProps = std::array<Prop, 3>; // horizontal, vertical, order
using SizeProps = std::array<Prop, 2>; // width, height
struct LineProps {
    Prop size;
    Prop color;
};

inline constexpr SidesProps kPaddingProps{PaddingLeft, PaddingTop, PaddingRight, PaddingBottom};
inline constexpr SidesProps kMarginsProps{MarginsLeft, MarginsTop, MarginsRight, MarginsBottom};
inline constexpr SidesProps kInsetProps{InsetLeft, InsetTop, InsetRight, InsetBottom};
inline constexpr AlignmentProps kLayoutAlignmentProps{LayoutAlignHorizontal, LayoutAlignVertical, LayoutAlignOrder};
inline constexpr AlignmentProps kIconAlignmentProps{IconAlignHorizontal, IconAlignVertical, IconAlignOrder};
inline constexpr AlignmentProps kTextAlignmentProps{TextAlignHorizontal, TextAlignVertical, TextAlignOrder};
inline constexpr SizeProps kLayoutSizeProps{LayoutWidth, LayoutHeight};
inline constexpr SizeProps kIconSizeProps{IconWidth, IconHeight};
inline constexpr CornerProps kCornerProps{CornerTopLeft, CornerTopRight, CornerBottomLeft, CornerBottomRight};
inline constexpr LineProps kBorderLeftProps{BorderLeftSize, BorderLeftColor};
inline constexpr LineProps kBorderTopProps{BorderTopSize, BorderTopColor};
inline constexpr LineProps kBorderRightProps{BorderRightSize, BorderRightColor};
inline constexpr LineProps kBorderBottomProps{BorderBottomSize, BorderBottomColor};
// left, top, right, bottom
inline constexpr std::array<LineProps, 4> kBorderLineProps{kBorderLeftProps, kBorderTopProps, kBorderRightProps,
                                                           kBorderBottomProps};

// Later maps win: every value set in `over` replaces the one in `base`.
void overlay(PropertyMap &base, const PropertyMap &over);
std::unique_ptr<Properties::StylePropertyGroup> buildGroup(const PropertyMap &map);

// One compound selector: a type (empty for any) with qualifiers.
struct Compound {
    QString type;
    quint32 requiredStates = 0;
    quint32 forbiddenStates = 0;
    QStringList hints;
    QStringList forbiddenHints;
    // Attribute name and the value it must have (none: only present).
    QList<std::pair<QString, std::optional<QString>>> attributes;
};

struct Selector {
    QList<Compound> parts;
    // childOf[i]: parts[i] must match the element right after the one that
    // parts[i - 1] matched (the ">" combinator); otherwise any later one.
    QList<bool> childOf;
    int specificity = 0;
};

bool selectorMatches(const Selector &selector, const Element::List &elements);
// Whether one of the selector's parts requires the state (`:disabled` ...).
bool selectorRequiresState(const Selector &selector, Element::State state);

struct RuleData {
    QString selectorText;
    Selector selector;
    PropertyMap properties;
    QString location;
};

struct ParseResult {
    QList<RuleData> rules;
    QStringList errors;
    std::optional<double> animationScale;
    QStringList iconDirectories;
};

// Reads the text of a style file. `name` is used in error messages, relative
// paths are resolved against `baseDirectory`.
ParseResult parseStyle(const QByteArray &text, const QString &name, const QString &baseDirectory);

} // namespace Ostra::detail
