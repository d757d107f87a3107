// Reader of the style file format (see FORMAT.md beside the library).

#include "styleData.hpp"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace Ostra::detail {
namespace {

struct CodeName {
    const char *name;
    int code;
};

using namespace Properties;

constexpr CodeName kHorizontalCodes[] = {
    {"start", AlignStart}, {"left", AlignStart}, {"center", AlignCenter},
    {"end", AlignEnd},     {"right", AlignEnd},  {"fill", AlignFill},
};
constexpr CodeName kVerticalCodes[] = {
    {"top", AlignStart}, {"center", AlignCenter}, {"bottom", AlignEnd}, {"fill", AlignFill}, {"stack", AlignStack},
};
constexpr CodeName kElideCodes[] = {
    {"none", 0},
    {"left", 1},
    {"middle", 2},
    {"right", 3},
};
constexpr CodeName kWrapCodes[] = {
    {"none", 0}, {"word", 1}, {"manual", 2}, {"anywhere", 3}, {"word-or-anywhere", 4},
};
constexpr CodeName kImageFlagNames[] = {
    {"mask", 0x10},
};

// A pointer range over one of the arrays above, so that tables of different lengths fit in one
// field of PropertySpec. The default is an empty range: code then finds no name and takes plain
// integers alone, which is how the alignment order is read.
struct CodeTable {
    const CodeName *begin = nullptr;
    const CodeName *end = nullptr;
};

template <size_t N>
constexpr CodeTable codes(const CodeName (&table)[N])
{
    return {table, table + N};
}

// Picks the applier in Parser::apply and the row in kKindShapes. Count must stay last, since it is
// the number of kinds that the check on kKindShapes compares with.
enum class Kind {
    Number,
    Code,
    Color,
    Name,
    Path,
    Font,
    Sides,
    Alignment,
    Border,
    BorderLine,
    BorderSize,
    BorderColor,
    Corners,
    Pair,
    Flags,
    Count
};

// The values one declaration sets, in the order its applier writes them
// (at most the eight of all four border lines).
struct Values {
    // Eight slots hold the longest declaration, "border": four lines with a size and a colour
    // each. add has no bounds check of its own, but kProperties is built at compile time, where a
    // ninth value would be a compile error and not a write past the end.
    std::array<Prop, 8> props{};
    size_t count = 0;

    constexpr Values() = default;
    constexpr Values(Prop prop) { add(prop); }
    template <size_t N>
    constexpr Values(const std::array<Prop, N> &run)
    {
        for (Prop prop : run)
            add(prop);
    }
    constexpr Values(const LineProps &line)
    {
        add(line.size);
        add(line.color);
    }

    constexpr void add(Prop prop) { props[count++] = prop; }
};

// The size and colour of every border line, line after line.
constexpr Values allBorderLines()
{
    // The result goes size, colour, size, colour, line after line. applyLines relies on this when
    // it writes entry 2 * line as a size and 2 * line + 1 as a colour.
    Values values;
    for (const LineProps &line : kBorderLineProps) {
        values.add(line.size);
        values.add(line.color);
    }
    return values;
}

// One value of every border line: its size or its colour.
constexpr Values everyBorderLine(Prop LineProps::*value)
{
    // The pointer to member picks the field: with &LineProps::size the result is the left, top,
    // right and bottom size, four values that applyBorderSize fills from a single number.
    Values values;
    for (const LineProps &line : kBorderLineProps)
        values.add(line.*value);
    return values;
}

struct PropertySpec {
    const char *name;
    Kind kind;
    Values values;
    CodeTable codes{};
};

// A group and its single values are separate rows over the same Prop entries, so within a rule the
// later declaration wins entry by entry. "layout.padding: 4; layout.padding.left: 8" gives 8 on
// the left and 4 elsewhere; in the opposite order all four are 4. The lookup compares whole names,
// so the order of the rows does not matter as long as no name occurs twice.
constexpr PropertySpec kProperties[] = {
    {"layout.width", Kind::Number, LayoutWidth},
    {"layout.height", Kind::Number, LayoutHeight},
    {"layout.size", Kind::Pair, kLayoutSizeProps},
    {"layout.spacing", Kind::Number, LayoutSpacing},
    {"layout.padding", Kind::Sides, kPaddingProps},
    {"layout.padding.left", Kind::Number, PaddingLeft},
    {"layout.padding.top", Kind::Number, PaddingTop},
    {"layout.padding.right", Kind::Number, PaddingRight},
    {"layout.padding.bottom", Kind::Number, PaddingBottom},
    {"layout.margins", Kind::Sides, kMarginsProps},
    {"layout.margins.left", Kind::Number, MarginsLeft},
    {"layout.margins.top", Kind::Number, MarginsTop},
    {"layout.margins.right", Kind::Number, MarginsRight},
    {"layout.margins.bottom", Kind::Number, MarginsBottom},
    {"layout.inset", Kind::Sides, kInsetProps},
    {"layout.inset.left", Kind::Number, InsetLeft},
    {"layout.inset.top", Kind::Number, InsetTop},
    {"layout.inset.right", Kind::Number, InsetRight},
    {"layout.inset.bottom", Kind::Number, InsetBottom},
    {"layout.alignment", Kind::Alignment, kLayoutAlignmentProps},
    {"layout.alignment.horizontal", Kind::Code, LayoutAlignHorizontal, codes(kHorizontalCodes)},
    {"layout.alignment.vertical", Kind::Code, LayoutAlignVertical, codes(kVerticalCodes)},
    {"layout.alignment.order", Kind::Code, LayoutAlignOrder},
    {"background.color", Kind::Color, BackgroundColor},
    {"background.image", Kind::Path, ImageSource},
    {"background.image.source", Kind::Path, ImageSource},
    {"background.image.flags", Kind::Flags, ImageFlags, codes(kImageFlagNames)},
    {"background.image.mask-color", Kind::Color, ImageMaskColor},
    {"border", Kind::Border, allBorderLines()},
    {"border.size", Kind::BorderSize, everyBorderLine(&LineProps::size)},
    {"border.color", Kind::BorderColor, everyBorderLine(&LineProps::color)},
    {"border.left", Kind::BorderLine, kBorderLeftProps},
    {"border.left.size", Kind::Number, BorderLeftSize},
    {"border.left.color", Kind::Color, BorderLeftColor},
    {"border.top", Kind::BorderLine, kBorderTopProps},
    {"border.top.size", Kind::Number, BorderTopSize},
    {"border.top.color", Kind::Color, BorderTopColor},
    {"border.right", Kind::BorderLine, kBorderRightProps},
    {"border.right.size", Kind::Number, BorderRightSize},
    {"border.right.color", Kind::Color, BorderRightColor},
    {"border.bottom", Kind::BorderLine, kBorderBottomProps},
    {"border.bottom.size", Kind::Number, BorderBottomSize},
    {"border.bottom.color", Kind::Color, BorderBottomColor},
    {"corners", Kind::Corners, kCornerProps},
    {"corners.top-left", Kind::Number, CornerTopLeft},
    {"corners.top-right", Kind::Number, CornerTopRight},
    {"corners.bottom-left", Kind::Number, CornerBottomLeft},
    {"corners.bottom-right", Kind::Number, CornerBottomRight},
    {"icon.name", Kind::Name, IconName},
    {"icon.color", Kind::Color, IconColor},
    {"icon.width", Kind::Number, IconWidth},
    {"icon.height", Kind::Number, IconHeight},
    {"icon.size", Kind::Pair, kIconSizeProps},
    {"icon.alignment", Kind::Alignment, kIconAlignmentProps},
    {"icon.alignment.horizontal", Kind::Code, IconAlignHorizontal, codes(kHorizontalCodes)},
    {"icon.alignment.vertical", Kind::Code, IconAlignVertical, codes(kVerticalCodes)},
    {"icon.alignment.order", Kind::Code, IconAlignOrder},
    {"text.font", Kind::Font, TextFont},
    {"text.color", Kind::Color, TextColor},
    {"text.alignment", Kind::Alignment, kTextAlignmentProps},
    {"text.alignment.horizontal", Kind::Code, TextAlignHorizontal, codes(kHorizontalCodes)},
    {"text.alignment.vertical", Kind::Code, TextAlignVertical, codes(kVerticalCodes)},
    {"text.alignment.order", Kind::Code, TextAlignOrder},
    {"text.elide", Kind::Code, TextElide, codes(kElideCodes)},
    {"text.wrap", Kind::Code, TextWrap, codes(kWrapCodes)},
};

struct KindShape {
    // The kind of declaration the row is for; the rows go in the order of
    // the kinds.
    Kind kind;
    // How many values its applier writes.
    size_t values;
};

// clang-format off
constexpr KindShape kKindShapes[] = {
    {Kind::Number,      1},
    {Kind::Code,        1},
    {Kind::Color,       1},
    {Kind::Name,        1},
    {Kind::Path,        1},
    {Kind::Font,        1},
    {Kind::Sides,       4}, // left, top, right, bottom
    {Kind::Alignment,   3}, // horizontal, vertical, order
    {Kind::Border,      8}, // size and colour of each line
    {Kind::BorderLine,  2}, // size, colour
    {Kind::BorderSize,  4}, // the size of each line
    {Kind::BorderColor, 4}, // the colour of each line
    {Kind::Corners,     4}, // top-left, top-right, bottom-left, bottom-right
    {Kind::Pair,        2}, // width, height
    {Kind::Flags,       1},
};
// clang-format on

constexpr bool oneShapePerKind()
{
    // The number of rows is tested first, then the place of each row, because
    // declarationsFitTheirKinds indexes kKindShapes by the number of the kind. A new Kind without
    // a row, or two swapped rows, stops the build here.
    if (std::size(kKindShapes) != size_t(Kind::Count))
        return false;
    for (size_t i = 0; i < std::size(kKindShapes); ++i) {
        if (size_t(kKindShapes[i].kind) != i)
            return false;
    }
    return true;
}
static_assert(oneShapePerKind(), "kKindShapes has one row per Kind, in its order");

// Whether every declaration names as many values as its kind's applier
// writes, and every value is set by some declaration.
constexpr bool declarationsFitTheirKinds()
{
    // Marks each property that some row sets, so a Prop added to the enum without a row in
    // kProperties fails the build. The count test catches a row whose kind and values disagree,
    // for example a Pair given a single Prop: 1 value against 2.
    std::array<bool, PropCount> declared{};
    for (const PropertySpec &spec : kProperties) {
        if (spec.values.count != kKindShapes[size_t(spec.kind)].values)
            return false;
        for (size_t i = 0; i < spec.values.count; ++i)
            declared[size_t(spec.values.props[i])] = true;
    }
    return std::all_of(declared.cbegin(), declared.cend(), [](bool named) { return named; });
}
static_assert(declarationsFitTheirKinds(),
              "every row of kProperties names the values its kind writes, and every value has a row");

// The values of one declaration in the map being read, in its applier's
// order.
class Targets
{
public:
    // Keeps references to both arguments, so it must not outlive them. apply builds it on the
    // stack from a row of the constant table and the map of the rule, and it is gone when apply
    // returns.
    Targets(const Values &values, PropertyMap &map) : m_values(values), m_map(map) {}

    // Turns a position in the declaration into an entry of the map: for "icon.size", index 1
    // reaches IconHeight. The index must be below size(): the unused slots of props hold the first
    // Prop, LayoutWidth, and a write through one of them would land there.
    QVariant &operator[](size_t index) const { return m_map[size_t(m_values.props[index])]; }
    size_t size() const { return m_values.count; }

private:
    const Values &m_values;
    PropertyMap &m_map;
};

struct StateName {
    const char *name;
    quint32 bit;
};

constexpr StateName kStateNames[] = {
    {"hovered", Element::Hovered},         {"focus", Element::ActiveFocus}, {"visual-focus", Element::VisualFocus},
    {"pressed", Element::Pressed},         {"checked", Element::Checked},   {"disabled", Element::Disabled},
    {"highlighted", Element::Highlighted},
};

// A word or a quoted string of a value. The quoted flag separates texts that look alike: 12 can be
// a number, "12" in quotes cannot. The offset is a position in the whole text and is used for
// error messages.
struct Token {
    QString text;
    bool quoted = false;
    int offset = 0;
};

// Decides where names end in selectors, at-rules and variables. A dot is not included, so in
// "Button.flat" the type stops before the hint.
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_';
}

// Blanks out comments ("/* */" and "//" to the end of the line), keeping
// every character position and line break.
QString stripComments(const QString &in)
{
    QString out = in;
    bool inString = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (inString) {
            if (c == u'\\' && i + 1 < out.size())
                ++i;
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"') {
            inString = true;
        } else if (c == u'/' && i + 1 < out.size() && out[i + 1] == u'*') {
            qsizetype j = i;
            for (; j < out.size(); ++j) {
                if (out[j] == u'*' && j + 1 < out.size() && out[j + 1] == u'/') {
                    out[j] = u' ';
                    out[j + 1] = u' ';
                    ++j;
                    break;
                }
                // Line breaks stay, because the line numbers in messages are counted from this
                // text. A comment that is not closed blanks out everything up to the end.
                if (out[j] != u'\n')
                    out[j] = u' ';
            }
            i = j;
        } else if (c == u'/' && i + 1 < out.size() && out[i + 1] == u'/') {
            for (; i < out.size() && out[i] != u'\n'; ++i)
                out[i] = u' ';
        }
    }
    return out;
}

// Reads a style in one pass from top to bottom: run splits the text into at-rules and rule blocks,
// rule splits a block into selectors and declarations, and apply hands the values to an applier
// that writes them into a property map. Errors are collected in the result and reading goes on
// after them. Since run moves the result out, a Parser is good for one run.
class Parser
{
public:
    Parser(const QByteArray &text, const QString &name, const QString &baseDirectory)
        : m_text(stripComments(QString::fromUtf8(text))), m_name(name), m_baseDirectory(baseDirectory)
    {
        m_lineStarts.append(0);
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            if (m_text[i] == u'\n')
                m_lineStarts.append(int(i + 1));
        }
    }

    ParseResult run()
    {
        const int n = int(m_text.size());
        int i = 0;
        while (true) {
            while (i < n && m_text[i].isSpace())
                ++i;
            if (i >= n)
                break;
            if (m_text[i] == u'@') {
                // An at-rule ends at the first semicolon outside strings. Without one, end is the
                // text size, the rest of the text becomes the body, and i passes n, which ends the
                // loop.
                const int end = findOutsideStrings(i, u";");
                atRule(i, m_text.mid(i + 1, end - i - 1));
                i = end + 1;
                continue;
            }
            // Stops at ";" and "}" as well as at the opening brace, so stray text as in "foo;
            // Button {}" costs its own statement and reading starts again at Button.
            const int brace = findOutsideStrings(i, u"{;}");
            if (brace >= n || m_text[brace] != u'{') {
                error(i, QStringLiteral("expected '{' after the selector"));
                i = brace + 1;
                continue;
            }
            const int close = findOutsideStrings(brace + 1, u"{}");
            if (close < n && m_text[close] == u'{') {
                error(close, QStringLiteral("rule blocks do not nest"));
                // Skips two closing braces, that of the inner block and that of the outer one, so
                // the whole rule is dropped. "A { B { } } C { }" goes on at C.
                i = findOutsideStrings(close + 1, u"}") + 1;
                i = findOutsideStrings(i, u"}") + 1;
                continue;
            }
            if (close >= n)
                error(brace, QStringLiteral("missing '}'"));
            // After a missing brace, close is the text size, so the declarations up to the end are
            // still read and may report errors of their own.
            rule(i, m_text.mid(i, brace - i), brace + 1, m_text.mid(brace + 1, close - brace - 1));
            i = close + 1;
        }
        return std::move(m_result);
    }

private:
    QString position(int offset) const
    {
        auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
        const int line = int(it - m_lineStarts.begin());
        const int column = offset - m_lineStarts[line - 1] + 1;
        return QStringLiteral("%1:%2:%3").arg(m_name).arg(line).arg(column);
    }

    void error(int offset, const QString &message)
    {
        m_result.errors.append(position(offset) + QStringLiteral(": ") + message);
    }

    // Index of the first of `stops` at or after `from` outside quoted
    // strings; the text size when there is none.
    int findOutsideStrings(int from, QStringView stops) const
    {
        bool inString = false;
        for (int i = from; i < m_text.size(); ++i) {
            const QChar c = m_text[i];
            if (inString) {
                // The handling of backslashes has to agree with stripComments, rule and tokenize.
                // Otherwise they would see the end of a string in different places, and a ";" or
                // "}" inside it would split the text.
                if (c == u'\\')
                    ++i;
                else if (c == u'"')
                    inString = false;
            } else if (c == u'"') {
                inString = true;
            } else if (stops.contains(c)) {
                return i;
            }
        }
        return int(m_text.size());
    }

    // Splits a value into words and quoted strings and puts the tokens of a variable in place of
    // its "$name". The offset is the place of text in the whole file, so a token can be traced
    // back for messages. The depth counts the variable expansions that led to this call.
    QList<Token> tokenize(const QString &text, int offset, int depth = 0)
    {
        QList<Token> tokens;
        int i = 0;
        const int n = int(text.size());
        while (i < n) {
            if (text[i].isSpace()) {
                ++i;
                continue;
            }
            Token token;
            token.offset = offset + i;
            if (text[i] == u'"') {
                token.quoted = true;
                ++i;
                while (i < n && text[i] != u'"') {
                    if (text[i] == u'\\' && i + 1 < n)
                        ++i;
                    token.text.append(text[i]);
                    ++i;
                }
                if (i >= n)
                    error(token.offset, QStringLiteral("unterminated string"));
                ++i;
                tokens.append(token);
                continue;
            }
            // Spaces inside parentheses do not end a word, so "rgb(10, 20, 30)" reaches color as
            // one token.
            int parens = 0;
            while (i < n && (parens > 0 || !text[i].isSpace())) {
                if (text[i] == u'(')
                    ++parens;
                else if (text[i] == u')')
                    --parens;
                token.text.append(text[i]);
                ++i;
            }
            // Quoted strings were handled above, so a quoted "$x" stays as text. An unknown
            // variable adds no token: "icon.color: $x" is then left without a value and is
            // reported for that too.
            if (token.text.startsWith(u'$')) {
                const QString name = token.text.mid(1);
                auto it = m_defines.constFind(name);
                if (it == m_defines.constEnd()) {
                    error(token.offset, QStringLiteral("unknown variable $%1").arg(name));
                } else if (depth > 8) {
                    // A variable that names itself, directly or through others, would expand
                    // without end. Calls at depth 0 to 8 expand variables, so nine levels work and
                    // the tenth is refused.
                    error(token.offset, QStringLiteral("variables nest too deeply"));
                } else {
                    for (Token t : tokenize(it->first, it->second, depth + 1)) {
                        // The tokens take the place where the variable is used, so a bad value is
                        // reported at the declaration. Errors found during the expansion itself
                        // point into the definition.
                        t.offset = token.offset;
                        tokens.append(t);
                    }
                }
                continue;
            }
            tokens.append(token);
        }
        return tokens;
    }

    void atRule(int offset, const QString &body)
    {
        int nameEnd = 0;
        while (nameEnd < body.size() && isIdentChar(body[nameEnd]))
            ++nameEnd;
        const QString name = body.left(nameEnd);
        const QString rest = body.mid(nameEnd);
        const int restOffset = offset + 1 + nameEnd;
        if (name == u"define") {
            const QString trimmed = rest.trimmed();
            int end = 0;
            while (end < trimmed.size() && isIdentChar(trimmed[end]))
                ++end;
            const QString variable = trimmed.left(end);
            if (variable.isEmpty()) {
                error(offset, QStringLiteral("@define needs a name"));
                return;
            }
            // Points right behind the name in the file. For "@define accent #369", rest begins
            // with a space, the name is found at 1 and is 6 long, so the value starts 7 characters
            // into rest.
            const int valueOffset = restOffset + int(rest.indexOf(variable)) + end;
            // Keeps the value as raw text, which tokenize reads at each use, so a variable inside
            // it is looked up then and not here. A second definition of a name replaces the first
            // for what follows, and a name must be defined before the declaration that uses it.
            m_defines.insert(variable, {trimmed.mid(end), valueOffset});
        } else if (name == u"animation-scale") {
            const QList<Token> tokens = tokenize(rest, restOffset);
            std::optional<double> value = tokens.size() == 1 ? number(tokens[0]) : std::nullopt;
            if (!value || *value < 0)
                error(offset, QStringLiteral("@animation-scale needs one number of at least 0"));
            else
                m_result.animationScale = *value;
        } else if (name == u"icon-directory") {
            const QList<Token> tokens = tokenize(rest, restOffset);
            if (tokens.size() != 1)
                error(offset, QStringLiteral("@icon-directory needs one path"));
            else
                m_result.iconDirectories.append(resolvePath(tokens[0].text));
        } else {
            error(offset, QStringLiteral("unknown at-rule @%1").arg(name));
        }
    }

    void rule(int selectorOffset, const QString &selectorText, int bodyOffset, const QString &body)
    {
        QList<Selector> selectors;
        QStringList texts;
        int start = 0;
        for (int i = 0; i <= selectorText.size(); ++i) {
            if (i < selectorText.size() && selectorText[i] != u',')
                continue;
            const QString part = selectorText.mid(start, i - start);
            std::optional<Selector> selector = parseSelector(part, selectorOffset + start);
            // A selector that fails has reported its error and is left out, while the others in
            // the list keep their rule. If all of them fail, the body is not read, so errors in it
            // do not show.
            if (selector) {
                selectors.append(*selector);
                texts.append(part.simplified());
            }
            start = i + 1;
        }
        if (selectors.isEmpty())
            return;

        PropertyMap properties;
        int declStart = 0;
        for (int i = 0; i <= body.size(); ++i) {
            // The inner loop moves the same i to the next semicolon outside strings or to the end
            // of the body, and the outer loop then steps over it. The text after the last
            // semicolon is read as a declaration too, so the final semicolon may be left out;
            // declaration ignores blank text.
            bool inString = false;
            for (; i < body.size(); ++i) {
                if (inString) {
                    if (body[i] == u'\\')
                        ++i;
                    else if (body[i] == u'"')
                        inString = false;
                } else if (body[i] == u'"') {
                    inString = true;
                } else if (body[i] == u';') {
                    break;
                }
            }
            declaration(bodyOffset + declStart, body.mid(declStart, i - declStart), properties);
            declStart = i + 1;
        }

        const int line =
            int(std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), selectorOffset) - m_lineStarts.begin());
        // Each selector of the list gets a rule of its own with a copy of the properties, because
        // specificity can differ between them. "A, B:hovered" gives two rules with specificity 1
        // and 101, both located at the line where the list begins.
        for (int i = 0; i < selectors.size(); ++i) {
            RuleData data;
            data.selectorText = texts[i];
            data.selector = selectors[i];
            data.properties = properties;
            data.location = QStringLiteral("%1:%2").arg(m_name).arg(line);
            m_result.rules.append(std::move(data));
        }
    }

    std::optional<Selector> parseSelector(const QString &text, int offset)
    {
        Selector selector;
        int i = 0;
        const int n = int(text.size());
        bool child = false;
        auto fail = [&](int at, const QString &message) {
            error(offset + at, message);
            return std::nullopt;
        };
        while (true) {
            bool sawSpace = false;
            while (i < n && text[i].isSpace()) {
                ++i;
                sawSpace = true;
            }
            if (i < n && text[i] == u'>') {
                // child is still set when a ">" was read and no compound has followed it, so this
                // refuses "A > > B" as well as a leading "> A".
                if (selector.parts.isEmpty() || child)
                    return fail(i, QStringLiteral("'>' needs an element on each side"));
                child = true;
                ++i;
                continue;
            }
            Q_UNUSED(sawSpace);
            if (i >= n)
                break;
            Compound compound;
            const int compoundStart = i;
            // A "*" leaves the type empty, which compoundMatches takes as any type. A compound may
            // also begin with a qualifier, so ".flat" and "*.flat" mean the same.
            if (text[i] == u'*') {
                ++i;
            } else {
                while (i < n && isIdentChar(text[i]))
                    compound.type.append(text[i++]);
            }
            int qualifiers = 0;
            while (i < n && (text[i] == u':' || text[i] == u'.' || text[i] == u'[')) {
                const QChar kind = text[i++];
                if (kind == u'[') {
                    const int close = int(text.indexOf(u']', i));
                    if (close < 0)
                        return fail(i, QStringLiteral("missing ']'"));
                    const QString inner = text.mid(i, close - i);
                    const qsizetype eq = inner.indexOf(u'=');
                    QString name = (eq < 0 ? inner : inner.left(eq)).trimmed();
                    std::optional<QString> value;
                    if (eq >= 0) {
                        QString v = inner.mid(eq + 1).trimmed();
                        // One pair of quotes around the value is removed, so [kind="a"] and
                        // [kind=a] are equal. [kind=] asks for an empty value, while [kind] asks
                        // just for the attribute to be present.
                        if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
                            v = v.mid(1, v.size() - 2);
                        value = v;
                    }
                    if (name.isEmpty())
                        return fail(i, QStringLiteral("attribute selector without a name"));
                    compound.attributes.append({name, value});
                    i = close + 1;
                    ++qualifiers;
                    continue;
                }
                bool negated = false;
                if (i < n && text[i] == u'!') {
                    negated = true;
                    ++i;
                }
                QString word;
                while (i < n && isIdentChar(text[i]))
                    word.append(text[i++]);
                if (word.isEmpty())
                    return fail(i, QStringLiteral("expected a name after '%1'").arg(kind));
                if (kind == u'.') {
                    (negated ? compound.forbiddenHints : compound.hints).append(word);
                } else {
                    const auto *state =
                        std::find_if(std::begin(kStateNames), std::end(kStateNames),
                                     [&](const StateName &s) { return word == QLatin1StringView(s.name); });
                    if (state == std::end(kStateNames))
                        return fail(i - int(word.size()), QStringLiteral("unknown state :%1").arg(word));
                    (negated ? compound.forbiddenStates : compound.requiredStates) |= state->bit;
                }
                ++qualifiers;
            }
            // Nothing was read, so the character cannot begin a compound. Without this check the
            // loop would stay on the same character for ever.
            if (i == compoundStart)
                return fail(i, QStringLiteral("unexpected '%1' in selector").arg(text[i]));
            // A compound must be followed by a space, a ">" or the end of the text. In "a*b" the
            // "*" right after the type is refused here.
            if (i < n && !text[i].isSpace() && text[i] != u'>')
                return fail(i, QStringLiteral("unexpected '%1' in selector").arg(text[i]));
            // Each qualifier counts 100 and a type 1, with negated qualifiers counted like the
            // others. "Button:hovered.flat > Icon" gives 201 + 1 = 202.
            selector.specificity += qualifiers * 100 + (compound.type.isEmpty() ? 0 : 1);
            selector.childOf.append(child);
            selector.parts.append(compound);
            child = false;
        }
        if (selector.parts.isEmpty())
            return fail(0, QStringLiteral("empty selector"));
        if (child)
            return fail(n, QStringLiteral("'>' needs an element on each side"));
        return selector;
    }

    std::optional<double> number(const Token &token)
    {
        if (token.quoted)
            return std::nullopt;
        QString text = token.text;
        if (text.endsWith(QLatin1StringView("px")))
            text.chop(2);
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

    std::optional<QColor> color(const Token &token)
    {
        if (token.quoted)
            return std::nullopt;
        const QString text = token.text;
        if (text == u"transparent")
            return QColor(Qt::transparent);
        if (text.startsWith(u'#')) {
            const QString hex = text.mid(1);
            bool ok = false;
            const uint value = hex.toUInt(&ok, 16);
            if (!ok)
                return std::nullopt;
            // Spreads one hex digit over a byte by doubling it: f * 17 = 255, and 8 * 17 = 136,
            // which is 0x88. Both helpers count from the right end of the number, so index 0 is
            // the last digit or the last pair.
            auto nibble = [&](int i) { return int((value >> (4 * i)) & 0xf) * 17; };
            auto byte = [&](int i) { return int((value >> (8 * i)) & 0xff); };
            switch (hex.size()) {
            case 3:
                return QColor(nibble(2), nibble(1), nibble(0));
            // Alpha comes last here and in the eight-digit form, so "#ff000080" is red with alpha
            // 128. QColor::fromString would read eight digits with alpha first.
            case 4:
                return QColor(nibble(3), nibble(2), nibble(1), nibble(0));
            case 6:
                return QColor(byte(2), byte(1), byte(0));
            case 8:
                return QColor(byte(3), byte(2), byte(1), byte(0));
            default:
                return std::nullopt;
            }
        }
        if (text.startsWith(QLatin1StringView("rgb(")) || text.startsWith(QLatin1StringView("rgba("))) {
            const qsizetype open = text.indexOf(u'(');
            if (!text.endsWith(u')'))
                return std::nullopt;
            const QStringList parts = text.mid(open + 1, text.size() - open - 2).split(u',');
            if (parts.size() != 3 && parts.size() != 4)
                return std::nullopt;
            double v[4] = {0, 0, 0, 1};
            for (int i = 0; i < parts.size(); ++i) {
                bool ok = false;
                v[i] = parts[i].trimmed().toDouble(&ok);
                if (!ok)
                    return std::nullopt;
            }
            QColor c;
            // Red, green and blue are cut to whole numbers and clamped to 0 to 255, alpha to 0 to
            // 1: "rgba(300, 127.9, -5, 0.5)" becomes 255, 127, 0 at half alpha.
            c.setRgb(qBound(0, int(v[0]), 255), qBound(0, int(v[1]), 255), qBound(0, int(v[2]), 255));
            c.setAlphaF(float(qBound(0.0, v[3], 1.0)));
            return c;
        }
        QColor named = QColor::fromString(text);
        if (named.isValid())
            return named;
        return std::nullopt;
    }

    // Names are tried before numbers, and a quoted name counts as the name. A number is passed on
    // without a check against the table, so "text.wrap: 2" gives the same as "manual".
    std::optional<int> code(const Token &token, CodeTable table)
    {
        for (const CodeName *c = table.begin; c != table.end; ++c) {
            if (token.text == QLatin1StringView(c->name))
                return c->code;
        }
        bool ok = false;
        const int value = token.text.toInt(&ok);
        if (ok && !token.quoted)
            return value;
        return std::nullopt;
    }

    QString resolvePath(const QString &path) const
    {
        if (path.isEmpty() || QDir::isAbsolutePath(path) || m_baseDirectory.isEmpty())
            return path;
        // cleanPath resolves "." and ".." parts, so with the base "/a/b" the path "../c.png"
        // becomes "/a/c.png".
        return QDir::cleanPath(QDir(m_baseDirectory).filePath(path));
    }

    // Takes the tokens in any order, and a later size or weight replaces an earlier one. A word
    // that fits no other test is added to the family name, so "12px bold My Font" gives the family
    // "My Font". A quoted string replaces the family gathered so far.
    std::optional<QFont> font(const QList<Token> &tokens)
    {
        QFont font;
        QString family;
        bool any = false;
        for (const Token &token : tokens) {
            const QString t = token.text;
            if (token.quoted) {
                family = t;
            } else if (t.endsWith(QLatin1StringView("pt")) && t.chopped(2).toDouble() > 0) {
                font.setPointSizeF(t.chopped(2).toDouble());
            } else if (t.endsWith(QLatin1StringView("px")) && t.chopped(2).toInt() > 0) {
                font.setPixelSize(t.chopped(2).toInt());
            } else if (t == u"bold") {
                font.setWeight(QFont::Bold);
            } else if (t == u"normal") {
                font.setWeight(QFont::Normal);
            } else if (t == u"light") {
                font.setWeight(QFont::Light);
            } else if (t == u"demibold") {
                font.setWeight(QFont::DemiBold);
            } else if (t == u"italic") {
                font.setItalic(true);
            } else if (t.toInt() >= 100 && t.toInt() <= 900) {
                font.setWeight(QFont::Weight(t.toInt()));
            } else {
                family = family.isEmpty() ? t : family + u' ' + t;
            }
            any = true;
        }
        if (!any)
            return std::nullopt;
        if (!family.isEmpty())
            font.setFamilies({family});
        return font;
    }

    // Sets size and colour of each line of the target (a size and a colour
    // each) from tokens such as "1 #ccc", "none" or "#ccc".
    bool applyLines(const QList<Token> &tokens, const Targets &target)
    {
        // The optionals record what was written: "#ccc" sets the colour and leaves a size from an
        // earlier declaration in place. Nothing goes to target until all tokens have been read, so
        // a bad token changes nothing.
        std::optional<double> size;
        std::optional<QColor> lineColor;
        for (const Token &token : tokens) {
            if (token.text == u"none") {
                // "none" becomes size 0 and not an unset value, so it replaces a border size from
                // another map when overlay merges them.
                size = 0;
            } else if (auto n = number(token)) {
                if (size || *n < 0)
                    return false;
                size = n;
            } else if (auto c = color(token)) {
                if (lineColor)
                    return false;
                lineColor = c;
            } else {
                return false;
            }
        }
        if (!size && !lineColor)
            return false;
        // For "border.left" the target holds 2 values and the loop runs once; for "border" it
        // holds 8 and the loop runs four times, which lets both kinds share this applier.
        for (size_t line = 0; line < target.size() / 2; ++line) {
            if (size)
                target[2 * line] = *size;
            if (lineColor)
                target[2 * line + 1] = *lineColor;
        }
        return true;
    }

    void declaration(int offset, const QString &text, PropertyMap &map)
    {
        if (text.trimmed().isEmpty())
            return;
        // The first colon ends the name, so the value may hold colons of its own, as in
        // "background.image: :/x.png".
        const qsizetype colon = text.indexOf(u':');
        int nameStart = 0;
        while (nameStart < text.size() && text[nameStart].isSpace())
            ++nameStart;
        if (colon < 0) {
            error(offset + nameStart, QStringLiteral("expected 'name: value'"));
            return;
        }
        const QString name = text.left(colon).trimmed();
        const int at = offset + nameStart;
        const auto *spec = std::find_if(std::begin(kProperties), std::end(kProperties),
                                        [&](const PropertySpec &s) { return name == QLatin1StringView(s.name); });
        if (spec == std::end(kProperties)) {
            error(at, QStringLiteral("unknown property \"%1\"").arg(name));
            return;
        }
        const QList<Token> tokens = tokenize(text.mid(colon + 1), offset + int(colon) + 1);
        // The appliers rely on this check: applyPair reads tokens[0] without a test, and
        // applyFlags would set 0 for an empty list.
        if (tokens.isEmpty()) {
            error(at, QStringLiteral("property \"%1\" has no value").arg(name));
            return;
        }
        if (!apply(*spec, tokens, map))
            error(tokens.first().offset, QStringLiteral("bad value for \"%1\"").arg(name));
    }

    bool apply(const PropertySpec &spec, const QList<Token> &tokens, PropertyMap &map)
    {
        const Targets target(spec.values, map);
        switch (spec.kind) {
        case Kind::Number:
            return applyNumber(tokens, target);
        case Kind::Pair:
            return applyPair(tokens, target);
        case Kind::Code:
            return applyCode(tokens, spec.codes, target);
        case Kind::Flags:
            return applyFlags(tokens, spec.codes, target);
        case Kind::Color:
            return applyColor(tokens, target);
        case Kind::Name:
            return applyName(tokens, target);
        case Kind::Path:
            return applyPath(tokens, target);
        case Kind::Font:
            return applyFont(tokens, target);
        case Kind::Sides:
            return applySides(tokens, target);
        case Kind::Corners:
            return applyCorners(tokens, target);
        case Kind::Alignment:
            return applyAlignment(tokens, target);
        case Kind::Border:
        case Kind::BorderLine:
            return applyLines(tokens, target);
        case Kind::BorderSize:
            return applyBorderSize(tokens, target);
        case Kind::BorderColor:
            return applyBorderColor(tokens, target);
        case Kind::Count:
            break;
        }
        return false;
    }

    // The appliers of the kinds of values: each reads the tokens of one
    // declaration and sets the values it names (`target`, in the order of
    // its row of kProperties), or leaves them as they are and says the value
    // is bad.

    bool applyNumber(const QList<Token> &tokens, const Targets &target)
    {
        auto value = tokens.size() == 1 ? number(tokens[0]) : std::nullopt;
        if (!value)
            return false;
        target[0] = *value;
        return true;
    }

    // A width and a height; one number gives both.
    bool applyPair(const QList<Token> &tokens, const Targets &target)
    {
        if (tokens.size() > 2)
            return false;
        auto w = number(tokens[0]);
        auto h = tokens.size() == 2 ? number(tokens[1]) : w;
        if (!w || !h)
            return false;
        target[0] = *w;
        target[1] = *h;
        return true;
    }

    bool applyCode(const QList<Token> &tokens, CodeTable table, const Targets &target)
    {
        auto value = tokens.size() == 1 ? code(tokens[0], table) : std::nullopt;
        if (!value)
            return false;
        target[0] = *value;
        return true;
    }

    bool applyFlags(const QList<Token> &tokens, CodeTable table, const Targets &target)
    {
        // Starts without bits and joins the codes of all tokens: "mask 1" gives 0x10 | 1 = 17. The
        // result is written after the loop, so a bad name leaves earlier flags in place.
        int flags = 0;
        for (const Token &token : tokens) {
            auto value = code(token, table);
            if (!value)
                return false;
            flags |= *value;
        }
        target[0] = flags;
        return true;
    }

    bool applyColor(const QList<Token> &tokens, const Targets &target)
    {
        auto value = tokens.size() == 1 ? color(tokens[0]) : std::nullopt;
        if (!value)
            return false;
        target[0] = *value;
        return true;
    }

    bool applyName(const QList<Token> &tokens, const Targets &target)
    {
        if (tokens.size() != 1)
            return false;
        // An empty quoted name is accepted here, unlike an empty path. It is stored as a set
        // value, so it can override a name from another map.
        target[0] = tokens[0].text;
        return true;
    }

    bool applyPath(const QList<Token> &tokens, const Targets &target)
    {
        if (tokens.size() != 1 || tokens[0].text.isEmpty())
            return false;
        target[0] = resolvePath(tokens[0].text).toUtf8();
        return true;
    }

    bool applyFont(const QList<Token> &tokens, const Targets &target)
    {
        auto value = font(tokens);
        if (!value)
            return false;
        target[0] = QVariant::fromValue(*value);
        return true;
    }

    bool applySides(const QList<Token> &tokens, const Targets &target)
    {
        // Written top, right, bottom, left; stored left, top, right, bottom.
        std::array<double, 4> v{};
        QList<double> values;
        for (const Token &token : tokens) {
            auto value = number(token);
            if (!value)
                return false;
            values.append(*value);
        }
        // As in CSS, missing sides are taken from their opposites. "1 2" means top and bottom 1,
        // left and right 2, and is stored as 2, 1, 2, 1; "1 2 3 4" is stored as 4, 1, 2, 3.
        // Negative numbers are accepted, unlike for corners and border sizes.
        switch (values.size()) {
        case 1:
            v = {values[0], values[0], values[0], values[0]};
            break;
        case 2:
            v = {values[1], values[0], values[1], values[0]};
            break;
        case 3:
            v = {values[1], values[0], values[1], values[2]};
            break;
        case 4:
            v = {values[3], values[0], values[1], values[2]};
            break;
        default:
            return false;
        }
        for (int i = 0; i < 4; ++i)
            target[i] = v[size_t(i)];
        return true;
    }

    bool applyCorners(const QList<Token> &tokens, const Targets &target)
    {
        // Written clockwise from the top left; stored tl, tr, bl, br.
        QList<double> values;
        for (const Token &token : tokens) {
            auto value = number(token);
            if (!value || *value < 0)
                return false;
            values.append(*value);
        }
        if (values.size() == 1)
            values = {values[0], values[0], values[0], values[0]};
        if (values.size() != 4)
            return false;
        target[0] = values[0];
        target[1] = values[1];
        // Clockwise, the third value is the bottom right, but kCornerProps has the bottom left in
        // third place, so the last two change places: "1 2 3 4" is stored as 1, 2, 4, 3.
        target[2] = values[3];
        target[3] = values[2];
        return true;
    }

    // Horizontal, vertical and order codes, as many as are written.
    bool applyAlignment(const QList<Token> &tokens, const Targets &target)
    {
        if (tokens.size() > 3)
            return false;
        // One table per position, the third empty because the order has no names. The limit of
        // three tokens above keeps the index inside this array. "end stack 2" gives AlignEnd,
        // AlignStack and 2, while "center" by itself sets just the horizontal value.
        const CodeTable tables[] = {codes(kHorizontalCodes), codes(kVerticalCodes), CodeTable{}};
        for (int i = 0; i < tokens.size(); ++i) {
            auto value = code(tokens[i], tables[i]);
            if (!value)
                return false;
            target[i] = *value;
        }
        return true;
    }

    bool applyBorderSize(const QList<Token> &tokens, const Targets &target)
    {
        auto value = tokens.size() == 1 ? number(tokens[0]) : std::nullopt;
        if (!value || *value < 0)
            return false;
        // The target has four entries here, one for each border line, so the colours set by other
        // declarations stay as they are.
        for (size_t i = 0; i < target.size(); ++i)
            target[i] = *value;
        return true;
    }

    bool applyBorderColor(const QList<Token> &tokens, const Targets &target)
    {
        auto value = tokens.size() == 1 ? color(tokens[0]) : std::nullopt;
        if (!value)
            return false;
        for (size_t i = 0; i < target.size(); ++i)
            target[i] = *value;
        return true;
    }

    QString m_text;
    QString m_name;
    QString m_baseDirectory;
    QList<int> m_lineStarts;
    // Maps a variable name to its raw value and to the offset of that value in the text, which
    // serves messages about errors inside the value.
    QHash<QString, std::pair<QString, int>> m_defines;
    ParseResult m_result;
};

} // namespace

ParseResult parseStyle(const QByteArray &text, const QString &name, const QString &baseDirectory)
{
    // A style without a name gets a substitute, so that messages and rule locations do not begin
    // with a bare colon.
    return Parser(text, name.isEmpty() ? QStringLiteral("<style>") : name, baseDirectory).run();
}

} // namespace Ostra::detail
