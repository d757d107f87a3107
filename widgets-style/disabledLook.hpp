#pragma once

// The look of a disabled part whose style gives it none of its own: the
// colours of its rules faded halfway into the palette's disabled window
// colour, its text in the palette's disabled text colour.

class QColor;
class QPalette;

namespace Ostra::Properties {
class StylePropertyGroup;
}

// Whether two answers of the style paint alike: the same colours, border
// sizes, background image, icon and text colour and font. Two null answers
// paint alike; a null and a present one do not.
bool sameLook(const Ostra::Properties::StylePropertyGroup *a, const Ostra::Properties::StylePropertyGroup *b);

// `color` moved halfway toward `toward`, its alpha kept; unchanged when
// `toward` is invalid.
QColor fadedColor(const QColor &color, const QColor &toward);

// What the colours of a disabled part fade toward, and the colour its text
// takes, from the palette's disabled group.
QColor disabledFadeTarget(const QPalette &palette);
QColor disabledTextColor(const QPalette &palette);
