/*
 * Holds the values that style rules set, as a tree of groups with StylePropertyGroup at the root.
 * Writers go through the ensure functions, which create a group on first use and return the same
 * one afterwards; readers walk the plain accessors and have to test each pointer and optional on
 * the way. A parent owns its sub-groups, so a pointer taken from the tree is good for as long as
 * the group above it lives. Helpers such as toMargins(), sizes() and radii() flatten a group into
 * plain numbers for readers that don't care what was set.
 */
#pragma once

#include "Ostra/Color.h"

#include <QByteArray>
#include <QFont>
#include <QMarginsF>
#include <QString>

#include <array>
#include <memory>
#include <optional>

// The property groups that a style answers for an element list. A sub-group
// accessor returns null when no rule set anything in that group; a value
// accessor returns an empty optional when no rule set that value.
namespace Ostra::Properties {

// The codes of an alignment's horizontal and vertical values: the style file
// writes them by name (FORMAT.md), the style's layout and painters read them.
// The values stay plain ints, so a code without a name can be written as a
// number and one outside the list reaches the readers as it is.
enum AlignmentCode : int {
    AlignUnset = 0, // what an absent value counts as; mostly read as the start
    AlignStart = 1, // left, top
    AlignCenter = 2,
    AlignEnd = 3, // right, bottom
    AlignFill = 4, // across all the room there is
    AlignStack = 5, // one under another
    AlignStackFill = 6, // stacked, and stretched where a part can be (a tool button's menu)
};

// Setters overwrite, and none goes back to unset. A stored 0 (AlignUnset) still gives a filled
// optional, unlike a value no rule touched.
class AlignmentPropertyGroup
{
public:
    std::optional<int> horizontal() const { return m_horizontal; }
    std::optional<int> vertical() const { return m_vertical; }
    std::optional<int> order() const { return m_order; }

    void setHorizontal(int value) { m_horizontal = value; }
    void setVertical(int value) { m_vertical = value; }
    void setOrder(int value) { m_order = value; }

private:
    std::optional<int> m_horizontal;
    std::optional<int> m_vertical;
    std::optional<int> m_order;
};

// Four sides: padding, margins and inset of a layout.
class SizePropertyGroup
{
public:
    std::optional<qreal> left() const { return m_left; }
    std::optional<qreal> top() const { return m_top; }
    std::optional<qreal> right() const { return m_right; }
    std::optional<qreal> bottom() const { return m_bottom; }
    // Unset sides count as 0.
    QMarginsF toMargins() const
    {
        // QMarginsF takes left, top, right, bottom. With just left 4 and top 2 set the result is
        // (4, 2, 0, 0), and whether a side was unset or a plain 0 can no longer be told.
        return QMarginsF(m_left.value_or(0), m_top.value_or(0), m_right.value_or(0), m_bottom.value_or(0));
    }

    void setLeft(qreal value) { m_left = value; }
    void setTop(qreal value) { m_top = value; }
    void setRight(qreal value) { m_right = value; }
    void setBottom(qreal value) { m_bottom = value; }

private:
    std::optional<qreal> m_left;
    std::optional<qreal> m_top;
    std::optional<qreal> m_right;
    std::optional<qreal> m_bottom;
};

// Padding, margins and inset share one type but are separate groups: ensurePadding()->setLeft(6)
// makes padding() non-null with three sides unset, while margins() stays null.
class LayoutPropertyGroup
{
public:
    std::optional<qreal> width() const { return m_width; }
    std::optional<qreal> height() const { return m_height; }
    std::optional<qreal> spacing() const { return m_spacing; }
    SizePropertyGroup *padding() const { return m_padding.get(); }
    SizePropertyGroup *margins() const { return m_margins.get(); }
    SizePropertyGroup *inset() const { return m_inset.get(); }
    AlignmentPropertyGroup *alignment() const { return m_alignment.get(); }

    void setWidth(qreal value) { m_width = value; }
    void setHeight(qreal value) { m_height = value; }
    void setSpacing(qreal value) { m_spacing = value; }
    // Merely calling an ensure function makes the group exist, and readers then see a non-null
    // pointer. Call it when there is a value to store.
    SizePropertyGroup *ensurePadding() { return ensure(m_padding); }
    SizePropertyGroup *ensureMargins() { return ensure(m_margins); }
    SizePropertyGroup *ensureInset() { return ensure(m_inset); }
    AlignmentPropertyGroup *ensureAlignment() { return ensure(m_alignment); }

private:
    template <typename T>
    static T *ensure(std::unique_ptr<T> &group)
    {
        if (!group)
            group = std::make_unique<T>();
        return group.get();
    }

    std::optional<qreal> m_width;
    std::optional<qreal> m_height;
    std::optional<qreal> m_spacing;
    std::unique_ptr<SizePropertyGroup> m_padding;
    std::unique_ptr<SizePropertyGroup> m_margins;
    std::unique_ptr<SizePropertyGroup> m_inset;
    std::unique_ptr<AlignmentPropertyGroup> m_alignment;
};

class LinePropertyGroup
{
public:
    std::optional<qreal> size() const { return m_size; }
    // Two kinds of absence exist: an empty optional, and a filled one whose Color isn't valid.
    // has_value() alone doesn't prove that there is a colour to draw with.
    std::optional<Color> color() const { return m_color; }

    void setSize(qreal value) { m_size = value; }
    void setColor(const Color &value) { m_color = value; }

private:
    std::optional<qreal> m_size;
    std::optional<Color> m_color;
};

class BorderPropertyGroup
{
public:
    // A const border still hands out pointers through which its lines can be changed; constness
    // doesn't reach through unique_ptr.
    LinePropertyGroup *top() const { return m_top.get(); }
    LinePropertyGroup *left() const { return m_left.get(); }
    LinePropertyGroup *right() const { return m_right.get(); }
    LinePropertyGroup *bottom() const { return m_bottom.get(); }
    // The line sizes as margins (left, top, right, bottom); an absent line or
    // size counts as 0.
    QMarginsF sizes() const
    {
        // The order follows the QMarginsF constructor, not the members, which begin with top. A
        // top line of 1 and a bottom line of 2 give (0, 1, 0, 2).
        return QMarginsF(lineSize(m_left), lineSize(m_top), lineSize(m_right), lineSize(m_bottom));
    }

    LinePropertyGroup *ensureTop() { return ensure(m_top); }
    LinePropertyGroup *ensureLeft() { return ensure(m_left); }
    LinePropertyGroup *ensureRight() { return ensure(m_right); }
    LinePropertyGroup *ensureBottom() { return ensure(m_bottom); }

private:
    // Covers both gaps: no line at all, and a line that got a colour but no size.
    static qreal lineSize(const std::unique_ptr<LinePropertyGroup> &line)
    {
        return line ? line->size().value_or(0) : 0;
    }
    static LinePropertyGroup *ensure(std::unique_ptr<LinePropertyGroup> &line)
    {
        if (!line)
            line = std::make_unique<LinePropertyGroup>();
        return line.get();
    }

    std::unique_ptr<LinePropertyGroup> m_top;
    std::unique_ptr<LinePropertyGroup> m_left;
    std::unique_ptr<LinePropertyGroup> m_right;
    std::unique_ptr<LinePropertyGroup> m_bottom;
};

// The radius sits in a group of its own, so a corner can be present with the radius still unset;
// radii() reads both cases as 0.
class CornerPropertyGroup
{
public:
    std::optional<qreal> radius() const { return m_radius; }
    void setRadius(qreal value) { m_radius = value; }

private:
    std::optional<qreal> m_radius;
};

class CornersPropertyGroup
{
public:
    // The slots run row by row, not clockwise: 2 is bottom left and 3 bottom right. These
    // accessors, radii() and ensureCorner() rely on the same numbering.
    CornerPropertyGroup *topLeft() const { return m_corners[0].get(); }
    CornerPropertyGroup *topRight() const { return m_corners[1].get(); }
    CornerPropertyGroup *bottomLeft() const { return m_corners[2].get(); }
    CornerPropertyGroup *bottomRight() const { return m_corners[3].get(); }
    // Top-left, top-right, bottom-left, bottom-right; unset radii are 0.
    std::array<qreal, 4> radii() const
    {
        std::array<qreal, 4> result{};
        // After ensureCorner(3)->setRadius(4) alone this gives {0, 0, 0, 4}.
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = m_corners[i] ? m_corners[i]->radius().value_or(0) : 0;
        return result;
    }

    // index: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
    CornerPropertyGroup *ensureCorner(int index)
    {
        // `index` has to be 0 to 3, as operator[] of std::array doesn't check it.
        auto &corner = m_corners[size_t(index)];
        if (!corner)
            corner = std::make_unique<CornerPropertyGroup>();
        return corner.get();
    }

private:
    std::array<std::unique_ptr<CornerPropertyGroup>, 4> m_corners;
};

// The values are independent: MaskFlag may be set without a mask colour, and a colour without the
// flag, so a reader has to ask for both.
class ImagePropertyGroup
{
public:
    // Image flag: draw the image's alpha mask in the mask colour.
    static constexpr int MaskFlag = 0x10;

    // A file-system path in UTF-8.
    std::optional<QByteArray> source() const { return m_source; }
    // Several flags can share the number, so test with &: 0x12 & MaskFlag is 0x10, while 0x12 ==
    // MaskFlag is false.
    std::optional<int> flags() const { return m_flags; }
    std::optional<Color> maskColor() const { return m_maskColor; }

    void setSource(const QByteArray &value) { m_source = value; }
    void setFlags(int value) { m_flags = value; }
    void setMaskColor(const Color &value) { m_maskColor = value; }

private:
    std::optional<QByteArray> m_source;
    std::optional<int> m_flags;
    std::optional<Color> m_maskColor;
};

class BackgroundPropertyGroup
{
public:
    std::optional<Color> color() const { return m_color; }
    ImagePropertyGroup *image() const { return m_image.get(); }

    void setColor(const Color &value) { m_color = value; }
    ImagePropertyGroup *ensureImage()
    {
        if (!m_image)
            m_image = std::make_unique<ImagePropertyGroup>();
        return m_image.get();
    }

private:
    std::optional<Color> m_color;
    std::unique_ptr<ImagePropertyGroup> m_image;
};

// Width and height are set apart, so a rule may give just one. An empty optional name differs from
// a stored empty string: the former says that no rule named an icon.
class IconPropertyGroup
{
public:
    std::optional<QString> name() const { return m_name; }
    std::optional<Color> color() const { return m_color; }
    std::optional<qreal> width() const { return m_width; }
    std::optional<qreal> height() const { return m_height; }
    AlignmentPropertyGroup *alignment() const { return m_alignment.get(); }

    void setName(const QString &value) { m_name = value; }
    void setColor(const Color &value) { m_color = value; }
    void setWidth(qreal value) { m_width = value; }
    void setHeight(qreal value) { m_height = value; }
    AlignmentPropertyGroup *ensureAlignment()
    {
        if (!m_alignment)
            m_alignment = std::make_unique<AlignmentPropertyGroup>();
        return m_alignment.get();
    }

private:
    std::optional<QString> m_name;
    std::optional<Color> m_color;
    std::optional<qreal> m_width;
    std::optional<qreal> m_height;
    std::unique_ptr<AlignmentPropertyGroup> m_alignment;
};

class TextPropertyGroup
{
public:
    std::optional<QFont> font() const { return m_font; }
    std::optional<Color> color() const { return m_color; }
    AlignmentPropertyGroup *alignment() const { return m_alignment.get(); }
    // 0 none, 1 left, 2 middle, 3 right.
    std::optional<int> elide() const { return m_elide; }
    // The codes of QTextOption::WrapMode.
    std::optional<int> wrapMode() const { return m_wrapMode; }

    void setFont(const QFont &value) { m_font = value; }
    void setColor(const Color &value) { m_color = value; }
    void setElide(int value) { m_elide = value; }
    void setWrapMode(int value) { m_wrapMode = value; }
    AlignmentPropertyGroup *ensureAlignment()
    {
        if (!m_alignment)
            m_alignment = std::make_unique<AlignmentPropertyGroup>();
        return m_alignment.get();
    }

private:
    // A default-constructed QFont is a usable font, so it can't signal "unset"; the optional does.
    std::optional<QFont> m_font;
    std::optional<Color> m_color;
    std::unique_ptr<AlignmentPropertyGroup> m_alignment;
    // These codes aren't those of Qt::TextElideMode, where ElideLeft is 0 and ElideNone 3. A plain
    // cast would turn 0 (none) into eliding on the left, so a reader has to map them.
    std::optional<int> m_elide;
    // Here the numbers do match Qt's, so 1 is WordWrap and a cast is enough for 0 to 4.
    std::optional<int> m_wrapMode;
};

class StylePropertyGroup
{
public:
    LayoutPropertyGroup *layout() const { return m_layout.get(); }
    BackgroundPropertyGroup *background() const { return m_background.get(); }
    BorderPropertyGroup *border() const { return m_border.get(); }
    CornersPropertyGroup *corners() const { return m_corners.get(); }
    IconPropertyGroup *icon() const { return m_icon.get(); }
    TextPropertyGroup *text() const { return m_text.get(); }

    // Repeated calls gather in one group: ensureText()->setElide(3) followed by
    // ensureText()->setWrapMode(1) leaves both values set.
    LayoutPropertyGroup *ensureLayout() { return ensure(m_layout); }
    BackgroundPropertyGroup *ensureBackground() { return ensure(m_background); }
    BorderPropertyGroup *ensureBorder() { return ensure(m_border); }
    CornersPropertyGroup *ensureCorners() { return ensure(m_corners); }
    IconPropertyGroup *ensureIcon() { return ensure(m_icon); }
    TextPropertyGroup *ensureText() { return ensure(m_text); }

private:
    template <typename T>
    static T *ensure(std::unique_ptr<T> &group)
    {
        if (!group)
            group = std::make_unique<T>();
        return group.get();
    }

    // The unique_ptr members make the whole tree movable but not copyable, so pass it on by
    // pointer or reference.
    std::unique_ptr<LayoutPropertyGroup> m_layout;
    std::unique_ptr<BackgroundPropertyGroup> m_background;
    std::unique_ptr<BorderPropertyGroup> m_border;
    std::unique_ptr<CornersPropertyGroup> m_corners;
    std::unique_ptr<IconPropertyGroup> m_icon;
    std::unique_ptr<TextPropertyGroup> m_text;
};

} // namespace Ostra::Properties
