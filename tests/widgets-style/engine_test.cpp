// The stand-in style engine: reading style files, matching selectors,
// merging rules, the registry and the platform icons.

#include "qtTestSupport.hpp"

#include <Ostra/Properties.h>
#include <Ostra/Style.h>
#include <Ostra/StyleRegistry.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Ostra;
using namespace Ostra::Properties;

namespace {

// Builds one entry of an element list by hand, without a widget or an option. Arguments left out
// give an element with no states, hints or attributes.
Element::Ptr element(const QString &type, Element::States states = {}, const QStringList &hints = {},
                     const QMap<QString, QVariant> &attributes = {})
{
    Element::Ptr e = Element::create();
    e->setType(type);
    e->setStates(states);
    e->setHints(hints);
    e->setAttributes(attributes);
    return e;
}

// Returns the merged properties for the last element of the list, or null when no rule matches.
// Callers that expect a match assert on the pointer before reading through it.
StylePropertyGroup *query(const Style::Ptr &style, const Element::List &list)
{
    // Each query is kept until the program ends, so the raw pointer returned here does not depend
    // on a query that has gone. The unique_ptr keeps a query at its address when the vector grows,
    // and results of earlier calls can still be compared with later ones.
    static std::vector<std::unique_ptr<ElementQuery>> queries;
    queries.push_back(std::make_unique<ElementQuery>(style));
    queries.back()->setElements(list);
    queries.back()->execute();
    return queries.back()->properties();
}

class EngineTest : public ::testing::Test
{
protected:
    // Fonts, pixmaps and icons need the application object, so it is set up once, ahead of the
    // first test of the suite.
    static void SetUpTestSuite() { ostratest::application(); }
};

TEST_F(EngineTest, ReadsEveryPropertyKind)
{
    // The values on the different sides are unequal on purpose, so that a swapped side or corner
    // shows up in the expectations below.
    Style::Ptr style = Style::fromData(R"(
        @define accent #3daee9;
        Part {
            layout.size: 10 20;
            layout.spacing: 3px;
            layout.padding: 1 2 3 4;
            layout.margins: 5 6;
            layout.inset.left: 7;
            layout.alignment: end stack 2;
            background.color: $accent;
            background.image.source: "/tmp/x.png";
            background.image.flags: mask;
            background.image.mask-color: rgba(255, 0, 0, 0.5);
            border: 2 #102030;
            border.bottom: 4;
            corners: 1 2 3 4;
            icon.name: go-home;
            icon.color: #abc;
            icon.size: 16 12;
            icon.alignment.vertical: fill;
            text.font: "DejaVu Sans" 11pt bold italic;
            text.color: #11223344;
            text.alignment: center;
            text.elide: middle;
            text.wrap: anywhere;
        }
    )");
    ASSERT_TRUE(style->errors().isEmpty()) << style->errors().join(u'\n').toStdString();
    StylePropertyGroup *p = query(style, {element("Part")});
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->layout(), nullptr);
    EXPECT_EQ(p->layout()->width(), 10);
    EXPECT_EQ(p->layout()->height(), 20);
    EXPECT_EQ(p->layout()->spacing(), 3);
    // The text order is top, right, bottom, left, while QMarginsF takes left, top, right, bottom;
    // 1 2 3 4 therefore becomes 4, 1, 2, 3.
    EXPECT_EQ(p->layout()->padding()->toMargins(), QMarginsF(4, 1, 2, 3));
    // With two values the first is for top and bottom and the second for left and right.
    EXPECT_EQ(p->layout()->margins()->toMargins(), QMarginsF(6, 5, 6, 5));
    EXPECT_EQ(p->layout()->inset()->left(), 7);
    // Naming a single side leaves the others unset, which is not the same as zero: an unset side
    // can still be filled from a less specific rule.
    EXPECT_FALSE(p->layout()->inset()->top().has_value());
    // Alignment keywords are read as plain numbers: center gives 2, end gives 3, fill gives 4 and
    // stack gives 5. The third value is the order among the items.
    EXPECT_EQ(p->layout()->alignment()->horizontal(), 3);
    EXPECT_EQ(p->layout()->alignment()->vertical(), 5);
    EXPECT_EQ(p->layout()->alignment()->order(), 2);
    EXPECT_EQ(p->background()->color()->toQColor(), QColor(0x3d, 0xae, 0xe9));
    EXPECT_EQ(p->background()->image()->source(), QByteArray("/tmp/x.png"));
    EXPECT_EQ(p->background()->image()->flags(), 0x10);
    EXPECT_EQ(p->background()->image()->maskColor()->toQColor().red(), 255);
    // An alpha of one half has no exact 8-bit value, 128 / 255 being about 0.502, which the
    // tolerance allows for.
    EXPECT_NEAR(p->background()->image()->maskColor()->toQColor().alphaF(), 0.5, 0.01);
    // The later border.bottom replaces only the size of that edge. Its colour still comes from the
    // shorthand before it, as the next expectation checks.
    EXPECT_EQ(p->border()->sizes(), QMarginsF(2, 2, 2, 4));
    EXPECT_EQ(p->border()->bottom()->color()->toQColor(), QColor(0x10, 0x20, 0x30));
    // Corners are written clockwise from the top left, but radii() lists top left, top right,
    // bottom left, bottom right, so the last two values change places.
    EXPECT_EQ((p->corners()->radii()), (std::array<qreal, 4>{1, 2, 4, 3}));
    EXPECT_EQ(p->icon()->name(), QStringLiteral("go-home"));
    // In the short form each digit is doubled, so a becomes aa.
    EXPECT_EQ(p->icon()->color()->toQColor(), QColor(0xaa, 0xbb, 0xcc));
    EXPECT_EQ(p->icon()->width(), 16);
    EXPECT_EQ(p->icon()->height(), 12);
    EXPECT_EQ(p->icon()->alignment()->vertical(), 4);
    EXPECT_EQ(p->text()->font()->pointSizeF(), 11);
    EXPECT_EQ(p->text()->font()->weight(), QFont::Bold);
    EXPECT_TRUE(p->text()->font()->italic());
    EXPECT_EQ(p->text()->font()->families().value(0), QStringLiteral("DejaVu Sans"));
    // Eight digits put the alpha last: 44 is the alpha here. QColor's own eight-digit names put it
    // first, so such a string cannot simply be handed to QColor.
    EXPECT_EQ(p->text()->color()->toQColor(), QColor(0x11, 0x22, 0x33, 0x44));
    // A single keyword is enough for an alignment, and here it sets the horizontal value.
    EXPECT_EQ(p->text()->alignment()->horizontal(), 2);
    EXPECT_EQ(p->text()->elide(), 2);
    EXPECT_EQ(p->text()->wrapMode(), 3);
}

TEST_F(EngineTest, AbsentGroupsAreNull)
{
    Style::Ptr style = Style::fromData("Part { text.color: red; }");
    StylePropertyGroup *p = query(style, {element("Part")});
    ASSERT_NE(p, nullptr);
    // A group that no matching rule mentions is a null pointer and not an empty group, so code
    // reading properties has to test each level before going deeper.
    EXPECT_EQ(p->layout(), nullptr);
    EXPECT_EQ(p->background(), nullptr);
    EXPECT_EQ(p->border(), nullptr);
    EXPECT_EQ(p->corners(), nullptr);
    EXPECT_EQ(p->icon(), nullptr);
    ASSERT_NE(p->text(), nullptr);
    // The same holds inside a group that exists: alignment is a nested group and is null, while
    // font is a plain value and is an empty optional.
    EXPECT_EQ(p->text()->alignment(), nullptr);
    EXPECT_FALSE(p->text()->font().has_value());
    // No matching rule and an empty element list both give null for the whole result.
    EXPECT_EQ(query(style, {element("Other")}), nullptr);
    EXPECT_EQ(query(style, {}), nullptr);
}

// A selector and whether it should match the one element list that the test builds.
struct SelectorCase {
    const char *selector;
    bool matches;
};

TEST_F(EngineTest, SelectorsMatchElementLists)
{
    // The list: Window > Bar > Button(hovered, checked; hint flat; display=icon-only) > Indicator.
    const QMap<QString, QVariant> attributes{{QStringLiteral("display"), QStringLiteral("icon-only")}};
    const Element::States states = Element::Hovered | Element::Checked;
    // All four elements share the same states, hint and attribute, so a case about types or
    // nesting can fail only through types or nesting.
    const Element::List list{
        element("Window", states, {"flat"}, attributes), element("Bar", states, {"flat"}, attributes),
        element("Button", states, {"flat"}, attributes), element("Indicator", states, {"flat"}, attributes)};
    // The last part of a selector has to match the last element, which is why Button alone fails.
    // A space lets elements in between be skipped, as in Window Indicator, but keeps the order, so
    // Bar Window Indicator fails. The sign > accepts the direct parent only. An exclamation mark
    // inverts a state or a hint, and an attribute in brackets without a value asks only whether it
    // is present.
    const SelectorCase cases[] = {
        {"Indicator", true},
        {"Button", false},
        {"*", true},
        {"Button Indicator", true},
        {"Window Indicator", true},
        {"Window Bar Button Indicator", true},
        {"Bar Window Indicator", false},
        {"Button > Indicator", true},
        {"Bar > Indicator", false},
        {"Window > Bar Indicator", true},
        {"Indicator:hovered", true},
        {"Indicator:hovered:checked", true},
        {"Indicator:pressed", false},
        {"Indicator:!pressed", true},
        {"Indicator:!hovered", false},
        {"Indicator.flat", true},
        {"Indicator.raised", false},
        {"Indicator.!raised", true},
        {"Indicator[display]", true},
        {"Indicator[display=icon-only]", true},
        {"Indicator[display=text-only]", false},
        {"Indicator[shape]", false},
        {"Button:checked > *.flat", true},
    };
    for (const SelectorCase &c : cases) {
        // Each selector gets a style of its own holding one rule, so the number of matches is 1 or
        // 0 and no other rule can hide the outcome.
        Style::Ptr style = Style::fromData(QByteArray(c.selector) + " { layout.width: 1; }");
        ASSERT_TRUE(style->errors().isEmpty()) << c.selector;
        EXPECT_EQ(style->matches(list).size() == 1, c.matches) << c.selector;
    }
}

TEST_F(EngineTest, SpecificRulesWinAndUnsetValuesAreInherited)
{
    // The most specific rule is written first and a plain one last. Neither first come nor last
    // written alone would give the expected values, so the test separates specificity from file
    // order.
    Style::Ptr style = Style::fromData(R"(
        Button:hovered { background.color: #00ff00; }
        Button { background.color: #ff0000; layout.width: 10; border: 1 #000; }
        Bar Button { layout.width: 20; }
        Button { layout.width: 30; text.color: #123456; }
    )");
    ASSERT_TRUE(style->errors().isEmpty());
    StylePropertyGroup *plain = query(style, {element("Bar"), element("Button")});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->background()->color()->toQColor(), QColor(255, 0, 0));
    // Bar Button gives 20 and beats the later but less specific Button with 30. The background and
    // border come from the first Button rule, because no stronger rule that matches sets them.
    EXPECT_EQ(plain->layout()->width(), 20);
    EXPECT_EQ(plain->text()->color()->toQColor(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(plain->border()->sizes(), QMarginsF(1, 1, 1, 1));

    StylePropertyGroup *alone = query(style, {element("Button")});
    // Without the Bar parent only the two plain Button rules match. They are equally specific, so
    // the later one wins with 30 over 10.
    EXPECT_EQ(alone->layout()->width(), 30);

    StylePropertyGroup *hovered = query(style, {element("Bar", Element::Hovered), element("Button", Element::Hovered)});
    // The hovered rule replaces the background although it stands first in the file. It says
    // nothing about the width, which is still taken from Bar Button.
    EXPECT_EQ(hovered->background()->color()->toQColor(), QColor(0, 255, 0));
    EXPECT_EQ(hovered->layout()->width(), 20);

    const QList<StyleRule::Ptr> rules = style->matches({element("Bar"), element("Button", Element::Hovered)});
    ASSERT_EQ(rules.size(), 4);
    // Matches are listed strongest first. A type with a state outranks two nested types, and among
    // equally specific rules the one written later comes first, so the plain rule with the text
    // colour precedes the one with the width of 10.
    EXPECT_EQ(rules[0]->selector(), QStringLiteral("Button:hovered"));
    EXPECT_EQ(rules[1]->selector(), QStringLiteral("Bar Button"));
    EXPECT_EQ(rules[2]->properties()->text()->color()->toQColor(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(rules[3]->properties()->layout()->width(), 10);
}

TEST_F(EngineTest, ResultsStayValidAcrossLaterQueries)
{
    Style::Ptr style = Style::fromData("A { layout.width: 1; } B { layout.width: 2; }");
    // One query object is used for all the requests, to check that setting new elements does not
    // overwrite or free the groups it handed out before.
    ElementQuery q(style);
    q.setElements({element("A")});
    q.execute();
    StylePropertyGroup *first = q.properties();
    q.setElements({element("B")});
    q.execute();
    StylePropertyGroup *second = q.properties();
    q.setElements({element("C")});
    q.execute();
    // A request without a match resets the result to null instead of leaving the previous group in
    // place.
    EXPECT_EQ(q.properties(), nullptr);
    EXPECT_EQ(first->layout()->width(), 1);
    EXPECT_EQ(second->layout()->width(), 2);
    q.setElements({element("A")});
    q.execute();
    // Asking again for the same elements gives the same pointer, not an equal copy, so a result
    // can be recognised by its address.
    EXPECT_EQ(q.properties(), first);
}

// The colours of a merged group, invalid where it has none, and the values
// around them that a disabled part's muting leaves alone.
struct MergedLook {
    QColor background;
    QColor leftEdge;
    QColor topEdge;
    QColor icon;
    QColor mask;
    QColor text;
    // Minus one marks a missing group or value. Zero would not do, since one of the merge cases
    // sets the corners to 0.
    qreal corner = -1;
    qreal padding = -1;
};

// Turns an unset colour into an invalid QColor, which the comparisons below treat as none.
QColor colourOf(const std::optional<Color> &color)
{
    return color ? color->toQColor() : QColor();
}

// Flattens a merged group into plain values, checking each optional level on the way down. Only
// the left and top edges, the first radius and the left padding are sampled; that is enough
// because the cases set all sides alike, except for one rule that names the left edge's colour.
MergedLook lookOf(const StylePropertyGroup *p)
{
    MergedLook look;
    // With no matching rule, the look keeps its invalid colours and its values of minus one.
    if (!p)
        return look;
    if (const BackgroundPropertyGroup *background = p->background()) {
        look.background = colourOf(background->color());
        if (background->image())
            look.mask = colourOf(background->image()->maskColor());
    }
    if (const BorderPropertyGroup *border = p->border()) {
        look.leftEdge = border->left() ? colourOf(border->left()->color()) : QColor();
        look.topEdge = border->top() ? colourOf(border->top()->color()) : QColor();
    }
    look.icon = p->icon() ? colourOf(p->icon()->color()) : QColor();
    look.text = p->text() ? colourOf(p->text()->color()) : QColor();
    look.corner = p->corners() ? p->corners()->radii()[0] : -1;
    look.padding = p->layout() && p->layout()->padding() ? p->layout()->padding()->toMargins().left() : -1;
    return look;
}

std::string describe(const QColor &color)
{
    // QColor::name() leaves the alpha out, so it is added after a slash: half-transparent black
    // reads #000000/128. Without it, a difference in alpha alone would print as two equal colours.
    return color.isValid() ? QStringLiteral("%1/%2").arg(color.name()).arg(color.alpha()).toStdString() : "none";
}

// Each channel within one step (a muted colour is halfway, rounded).
void expectLook(const MergedLook &actual, const MergedLook &expected, const std::string &name)
{
    // Actual and expected are paired under a name, so a failure tells which colour differs and in
    // which case.
    const std::pair<const char *, std::pair<QColor, QColor>> colours[] = {
        {"background", {actual.background, expected.background}},
        {"left edge", {actual.leftEdge, expected.leftEdge}},
        {"top edge", {actual.topEdge, expected.topEdge}},
        {"icon", {actual.icon, expected.icon}},
        {"mask", {actual.mask, expected.mask}},
        {"text", {actual.text, expected.text}},
    };
    for (const auto &[what, pair] : colours) {
        // Validity is compared first: an invalid QColor has channels of zero, so an absent colour
        // could otherwise pass for black.
        EXPECT_TRUE(pair.first.isValid() == pair.second.isValid() && ostratest::near(pair.first, pair.second, 1))
            << name << ", " << what << ": " << describe(pair.first) << " for " << describe(pair.second);
    }
    // Radius and padding are compared exactly, since muting affects colours only.
    EXPECT_EQ(actual.corner, expected.corner) << name;
    EXPECT_EQ(actual.padding, expected.padding) << name;
}

// Rules appended to a common base style, with the look they should give a disabled part.
struct DisabledMergeCase {
    const char *name;
    QByteArray rules;
    // What a disabled flat part gets; its ancestor is disabled too.
    MergedLook disabled;
};

TEST_F(EngineTest, ADisabledPartTakesWhatDisabledRulesNameAndMutedColoursForTheRest)
{
    // The base rules set every sampled value without mentioning the disabled state. The white
    // window gives muting its target, and the half-transparent text shows what happens to an
    // alpha.
    const QByteArray base = "ApplicationWindow { background.color: #ffffff; }\n"
                            "Part { background.color: #ff0000; border: 2 #0000ff; icon.color: #00ff00;"
                            " background.image.mask-color: #000000; text.color: rgba(0, 0, 0, 0.5);"
                            " corners: 3; layout.padding: 4; }\n";
    // Short names for the colours the base rules give an enabled part.
    const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 255, 0), black(0, 0, 0), halfBlack(0, 0, 0, 128);
    // Halfway toward the white window, alpha kept.
    const QColor pink(255, 128, 128), lightBlue(128, 128, 255), lightGreen(128, 255, 128), grey(128, 128, 128),
        halfGrey(128, 128, 128, 128);
    // Five different greys, one for each kind of colour, so that a value landing in the wrong
    // property is noticed.
    const QColor c1(0x11, 0x11, 0x11), c2(0x22, 0x22, 0x22), c3(0x33, 0x33, 0x33), c4(0x44, 0x44, 0x44),
        c5(0x55, 0x55, 0x55);
    // The values follow the order of the fields in MergedLook, where the mask comes before the
    // text. That is why c5 stands before c4 in the table below.
    const MergedLook enabled{red, blue, blue, green, black, halfBlack, 3, 4};
    // Whether a colour is muted depends on the rule it came from and not on its value: restating
    // the enabled colours in a disabled rule keeps them as they are. The choice is made for each
    // colour and each edge separately, so naming only the left edge leaves the top one muted. A
    // rule counts as a disabled one also when the state stands on an ancestor. Corners and padding
    // simply follow the winning rule.
    const DisabledMergeCase cases[] = {
        {"no disabled rule", "", {pink, lightBlue, lightBlue, lightGreen, grey, halfGrey, 3, 4}},
        {"a rule naming every colour",
         "Part:disabled { background.color: #111111; border.color: #222222; icon.color: #333333;"
         " text.color: #444444; background.image.mask-color: #555555; }",
         {c1, c2, c2, c3, c5, c4, 3, 4}},
        {"a rule restating the enabled colours",
         "Part:disabled { background.color: #ff0000; border.color: #0000ff; icon.color: #00ff00;"
         " text.color: rgba(0, 0, 0, 0.5); background.image.mask-color: #000000; }",
         enabled},
        {"a rule naming the text colour",
         "Part:disabled { text.color: #444444; }",
         {pink, lightBlue, lightBlue, lightGreen, grey, c4, 3, 4}},
        {"a rule naming one edge's colour",
         "Part:disabled { border.left.color: #222222; }",
         {pink, c2, lightBlue, lightGreen, grey, halfGrey, 3, 4}},
        {"a rule naming the corners and padding",
         "Part:disabled { corners: 0; layout.padding: 1; }",
         {pink, lightBlue, lightBlue, lightGreen, grey, halfGrey, 0, 1}},
        {"a rule naming the disabled ancestor",
         "Window:disabled Part { text.color: #444444; }",
         {pink, lightBlue, lightBlue, lightGreen, grey, c4, 3, 4}},
        // The rule written later wins, and it does not name the disabled state.
        {"a rule as specific as the disabled one",
         "Part:disabled { text.color: #444444; } Part.flat { text.color: #00ffff; }",
         {pink, lightBlue, lightBlue, lightGreen, grey, QColor(128, 255, 255), 3, 4}},
    };
    for (const DisabledMergeCase &c : cases) {
        // The case's rules come after the base ones, so they also win where both are equally
        // specific.
        Style::Ptr style = Style::fromData(base + c.rules);
        ASSERT_TRUE(style->errors().isEmpty()) << c.name << ": " << style->errors().join(u'\n').toStdString();
        // The disabled part is a flat one.
        const auto list = [&](Element::States states, const QStringList &hints = {}) {
            // Both elements get the same states, so a rule on the disabled Window can apply. The
            // hint is passed for the disabled query only; otherwise the rule for Part.flat would
            // change the enabled look as well.
            return Element::List{element(QStringLiteral("Window"), states),
                                 element(QStringLiteral("Part"), states, hints)};
        };
        // Disabled first: the enabled part's answer is not the disabled one's.
        expectLook(lookOf(query(style, list(Element::Disabled, {QStringLiteral("flat")}))), c.disabled,
                   std::string(c.name) + ", disabled");
        // The enabled and hovered parts must still get the base colours after the disabled query,
        // which would fail if muting wrote into values shared with the rules.
        expectLook(lookOf(query(style, list({}))), enabled, std::string(c.name) + ", enabled");
        expectLook(lookOf(query(style, list(Element::Hovered))), enabled, std::string(c.name) + ", hovered");
    }
}

// A window rule and the colour that black text should turn into under it.
struct WindowColourCase {
    const char *name;
    QByteArray window;
    QColor muted; // the part's #000000 muted
};

TEST_F(EngineTest, ColoursAreMutedTowardTheStylesWindowColour)
{
    // Black moves halfway toward the window colour, so #204060 gives #102030. The window's own
    // alpha does not count unless it is fully transparent, which is treated like having no colour.
    // The fallback result of 0x78 is half of 0xf0, so the fallback target is a light grey near
    // #f0f0f0. A rule that needs the hint inactive does not supply the target.
    const WindowColourCase cases[] = {
        {"a window colour", "ApplicationWindow { background.color: #204060; }", QColor(0x10, 0x20, 0x30)},
        {"a translucent window colour", "ApplicationWindow { background.color: rgba(32, 64, 96, 0.5); }",
         QColor(0x10, 0x20, 0x30)},
        {"no window rule", "", QColor(0x78, 0x78, 0x78)},
        {"a transparent window colour", "ApplicationWindow { background.color: transparent; }",
         QColor(0x78, 0x78, 0x78)},
        {"a window colour of inactive windows only", "ApplicationWindow.inactive { background.color: #204060; }",
         QColor(0x78, 0x78, 0x78)},
    };
    for (const WindowColourCase &c : cases) {
        Style::Ptr style = Style::fromData(c.window + " Part { text.color: #000000; }");
        const StylePropertyGroup *p = query(style, {element(QStringLiteral("Part"), Element::Disabled)});
        // All the levels are asserted before the colour is read, because a missing group would be
        // a null pointer.
        ASSERT_TRUE(p && p->text() && p->text()->color()) << c.name;
        EXPECT_TRUE(ostratest::near(p->text()->color()->toQColor(), c.muted, 1))
            << c.name << ": " << describe(p->text()->color()->toQColor());
    }
}

TEST_F(EngineTest, ADisabledPartTakesAMutedCopyOfABackgroundImage)
{
    QTemporaryDir dir;
    // One opaque and one half-transparent pixel are enough to check that the channels move toward
    // white while the alpha stays.
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixelColor(0, 0, QColor(255, 0, 0));
    picture.setPixelColor(1, 0, QColor(0, 0, 0, 128));
    // PNG stores the pixels without loss, so the copy can be compared within a single step.
    const QString picturePath = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(picture.save(picturePath));
    const QByteArray window = "ApplicationWindow { background.color: #ffffff; }\n";
    const QByteArray image = "Part { background.image: \"" + picturePath.toUtf8() + "\"; }\n";
    const Element::List disabled{element(QStringLiteral("Part"), Element::Disabled)};
    // Follows the optional levels down to the image path and gives an empty path where one is
    // missing, so the expectations below can compare paths directly.
    const auto sourceOf = [](const StylePropertyGroup *p) {
        return p && p->background() && p->background()->image() ? p->background()->image()->source().value_or("")
                                                                : QByteArray();
    };

    Style::Ptr style = Style::fromData(window + image);
    const QByteArray copy = sourceOf(query(style, disabled));
    // The enabled part still gets the original path, although the disabled part was asked for
    // first on the same style.
    EXPECT_EQ(sourceOf(query(style, {element(QStringLiteral("Part"))})), picturePath.toUtf8());
    // The group holds a path and not pixels, so muting has to show up as a different path, from
    // which a picture of the same size can be loaded.
    ASSERT_NE(copy, picturePath.toUtf8());
    const QImage muted(QString::fromUtf8(copy));
    ASSERT_EQ(muted.size(), picture.size()) << copy.toStdString();
    // Opaque red goes halfway to white. The second pixel's black becomes grey at its unchanged
    // alpha of 128.
    EXPECT_TRUE(ostratest::near(muted.pixelColor(0, 0), QColor(255, 128, 128), 1)) << describe(muted.pixelColor(0, 0));
    EXPECT_TRUE(ostratest::near(muted.pixelColor(1, 0), QColor(128, 128, 128, 128), 1))
        << describe(muted.pixelColor(1, 0));
    // Another disabled part with the same image shares the copy.
    EXPECT_EQ(sourceOf(query(style, {element(QStringLiteral("Part"), Element::Disabled | Element::Hovered)})), copy);

    // The image of a disabled rule, a mask (its colour is muted instead) and
    // an image that cannot be read stay as they are.
    const QByteArray own = image + "Part:disabled { background.image: \"" + picturePath.toUtf8() + "\"; }";
    EXPECT_EQ(sourceOf(query(Style::fromData(window + own), disabled)), picturePath.toUtf8());
    // The flag comes from a second rule for Part and is merged with the source from the first one.
    const QByteArray mask = image + "Part { background.image.flags: mask; }";
    EXPECT_EQ(sourceOf(query(Style::fromData(window + mask), disabled)), picturePath.toUtf8());
    const QByteArray missing =
        "Part { background.image: \"" + dir.filePath(QStringLiteral("none.png")).toUtf8() + "\"; }";
    // An unreadable image cannot be copied, so its path is passed on unchanged rather than dropped
    // from the group.
    EXPECT_EQ(sourceOf(query(Style::fromData(window + missing), disabled)),
              dir.filePath(QStringLiteral("none.png")).toUtf8());
}

TEST_F(EngineTest, ReportsProblemsWithTheirPositionAndKeepsTheRest)
{
    // The text holds six mistakes on known lines, mixed with valid declarations. The name given as
    // second argument is used as the file name in the messages.
    Style::Ptr style =
        Style::fromData("A {\n  layout.width: 5;\n  layout.wdth: 3;\n  background.color: nocolor;\n}\n"
                        "B:shiny { layout.width: 1; }\n@unknown 3;\nC { text.elide: sideways; layout.height: 2 }\n"
                        "D { layout.width: $missing; }\n",
                        QStringLiteral("bad.ostra"));
    const QStringList errors = style->errors();
    ASSERT_EQ(errors.size(), 7) << errors.join(u'\n').toStdString();
    // Positions are line and column, both counted from 1. An unknown property is reported where
    // its name starts, after two spaces of indentation.
    EXPECT_EQ(errors[0], QStringLiteral("bad.ostra:3:3: unknown property \"layout.wdth\""));
    // A bad value is reported at the value itself: two spaces, sixteen letters, a colon and a
    // space put it in column 21.
    EXPECT_EQ(errors[1], QStringLiteral("bad.ostra:4:21: bad value for \"background.color\""));
    EXPECT_TRUE(errors[2].startsWith(QStringLiteral("bad.ostra:6:3: unknown state :shiny"))) << errors[2].toStdString();
    EXPECT_TRUE(errors[3].startsWith(QStringLiteral("bad.ostra:7:1: unknown at-rule"))) << errors[3].toStdString();
    EXPECT_TRUE(errors[4].startsWith(QStringLiteral("bad.ostra:8:"))) << errors[4].toStdString();
    // The variable is looked up first and is missing at column 19. That leaves the declaration
    // empty, which is then reported at the property name in column 5, so the later column comes
    // first.
    EXPECT_EQ(errors[5], QStringLiteral("bad.ostra:9:19: unknown variable $missing"));
    EXPECT_EQ(errors[6], QStringLiteral("bad.ostra:9:5: property \"layout.width\" has no value"));
    // A bad declaration is skipped alone and the rest of its rule remains.
    EXPECT_EQ(query(style, {element("A")})->layout()->width(), 5);
    // A bad selector costs the whole rule, even though the width inside it is valid.
    EXPECT_EQ(query(style, {element("B")}), nullptr);
    // The height is kept after the bad elide value, and it needs no semicolon before the closing
    // brace.
    EXPECT_EQ(query(style, {element("C")})->layout()->height(), 2);
}

TEST_F(EngineTest, CommentsAndQuotedTextAreKept)
{
    // The text puts a comment between selector and brace, two slashes inside quotes and a
    // semicolon inside a comment. Removing comments without regard to quotes would cut the icon
    // name, and reading that semicolon as an end would disturb the declaration after it.
    Style::Ptr style = Style::fromData("// line\nA /* x */ { icon.name: \"a//b\"; /* c; d */ layout.width: 1; }");
    ASSERT_TRUE(style->errors().isEmpty()) << style->errors().join(u'\n').toStdString();
    StylePropertyGroup *p = query(style, {element("A")});
    EXPECT_EQ(p->icon()->name(), QStringLiteral("a//b"));
    EXPECT_EQ(p->layout()->width(), 1);
}

TEST_F(EngineTest, RelativeImagePathsFollowTheStyleFile)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("mine.ostra")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("A { background.image: \"images/a.png\"; }\n@animation-scale 0.5;");
    // The file is closed first so that the written text is on disk when the style is read.
    file.close();
    Style::Ptr style = Style::fromFile(file.fileName());
    // The style takes its name from the file name without the extension.
    EXPECT_EQ(style->name(), QStringLiteral("mine"));
    EXPECT_EQ(style->animationScale(), 0.5);
    // The relative path is joined to the directory of the style file, not to the working
    // directory. The image does not exist, so resolving the path does not depend on finding it.
    EXPECT_EQ(query(style, {element("A")})->background()->image()->source(),
              QDir(dir.path()).filePath(QStringLiteral("images/a.png")).toUtf8());
}

TEST_F(EngineTest, RegistryLoadsTheNamedStyle)
{
    QTemporaryDir dir;
    // Styles are searched for under ostra/styles inside a data directory, by name with the
    // extension added, so the temporary directory has to copy that layout.
    QDir(dir.path()).mkpath(QStringLiteral("ostra/styles"));
    QFile file(dir.filePath(QStringLiteral("ostra/styles/plain.ostra")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ApplicationWindow { background.color: #010203; }\n@animation-scale 2;");
    file.close();

    // The registry is a shared instance, so what load() changes here outlasts this test.
    auto registry = StyleRegistry::instance();
    {
        // The variables hold only within this block, so the second part starts without the
        // temporary data directory.
        ostratest::ScopedEnv home("XDG_DATA_HOME", dir.path().toUtf8());
        ostratest::ScopedEnv name("OSTRA_STYLE", "plain");
        EXPECT_EQ(StyleRegistry::findStyleFile(), file.fileName());
        EXPECT_TRUE(registry->load());
        EXPECT_EQ(registry->defaultStyle()->name(), QStringLiteral("plain"));
        // The at-rule for the animation speed is not counted as a rule.
        EXPECT_EQ(registry->defaultStyle()->ruleCount(), 1);
        // The scale written in the style file reaches the platform object, not only the style.
        EXPECT_EQ(registry->platform()->animationScale(), 2.0);
    }
    {
        // The variable may also hold a path to a file instead of a style name, and here that file
        // does not exist.
        ostratest::ScopedEnv path("OSTRA_STYLE", dir.filePath(QStringLiteral("missing.ostra")).toUtf8());
        // This reference keeps the earlier style alive while load() replaces the default one.
        Style::Ptr before = registry->defaultStyle();
        // A false result does not mean that nothing changed: the default style is replaced all the
        // same.
        EXPECT_FALSE(registry->load());
        // An unreadable file gives the built-in default style, not an empty one.
        EXPECT_EQ(registry->defaultStyle()->path(), QStringLiteral(":/ostra/styles/default.ostra"));
        // Queries made on the earlier style keep working.
        EXPECT_NE(query(before, {element("ApplicationWindow")}), nullptr);
    }
}

TEST_F(EngineTest, RegistryFallsBackToTheBuiltInDefaultStyle)
{
    QTemporaryDir empty;
    // Both data variables point to an empty directory, so styles installed for the user or the
    // system cannot be found.
    ostratest::ScopedEnv home("XDG_DATA_HOME", empty.path().toUtf8());
    ostratest::ScopedEnv dirs("XDG_DATA_DIRS", empty.path().toUtf8());
    ostratest::ScopedEnv name("OSTRA_STYLE", "");
    // The variables do not cover the install data directory. A style found there would make the
    // fallback unreachable, so the test is skipped rather than failed.
    if (!StyleRegistry::findStyleFile().isEmpty())
        GTEST_SKIP() << "a default style is installed in the install data directory";

    auto registry = StyleRegistry::instance();
    // The result reports that no style file was loaded, yet the registry holds a usable style
    // afterwards.
    EXPECT_FALSE(registry->load());
    const Style::Ptr style = registry->defaultStyle();
    // The built-in style has to parse without a single message, since nothing else is left to fall
    // back to.
    EXPECT_TRUE(style->errors().isEmpty()) << style->errors().join(u'\n').toStdString();
    // The same rules as the example style on disk.
    EXPECT_EQ(style->ruleCount(), Style::fromFile(QStringLiteral(OSTRA_EXAMPLE_STYLE))->ruleCount());
    EXPECT_NE(query(style, {element("Button")}), nullptr);
    // Its images come along and resolve inside the library.
    const Properties::StylePropertyGroup *check = nullptr;
    // Picks the first rule that names a background image. Each level is tested because most groups
    // of a rule may be absent.
    for (const StyleRule::Ptr &rule : style->rules()) {
        if (rule->properties()->background() && rule->properties()->background()->image()
            && rule->properties()->background()->image()->source()) {
            check = rule->properties();
            break;
        }
    }
    ASSERT_NE(check, nullptr);
    const QString source = QString::fromUtf8(*check->background()->image()->source());
    // A relative path in the built-in style resolves against the resource directory it was read
    // from, the same way as for a style on disk.
    EXPECT_TRUE(source.startsWith(QStringLiteral(":/ostra/styles/images/"))) << source.toStdString();
    // The path alone would not show that the image was packed into the library, so it is loaded
    // too.
    EXPECT_FALSE(QImage(source).isNull()) << source.toStdString();
}

TEST_F(EngineTest, ExampleStyleReadsCleanlyAndSetsEveryPropertyKind)
{
    Style::Ptr style = Style::fromFile(QStringLiteral(OSTRA_EXAMPLE_STYLE));
    ASSERT_TRUE(style->errors().isEmpty()) << style->errors().join(u'\n').toStdString();
    // A lower bound only, so rules can be added to the example without changing this test.
    ASSERT_GT(style->ruleCount(), 50);

    // Every value accessor of every group is set by at least one rule.
    QSet<QString> seen;
    // Collects names across all rules. A rule that lacks a value removes nothing, so one rule that
    // sets it is enough.
    auto mark = [&](bool set, const char *name) {
        if (set)
            seen.insert(QString::fromLatin1(name));
    };
    auto alignment = [&](const AlignmentPropertyGroup *a, const char *prefix) {
        if (!a)
            return;
        // The joined name is a temporary that lives until the end of the statement. That is long
        // enough, because mark() makes its own string from it.
        mark(a->horizontal().has_value(), (QByteArray(prefix) + ".horizontal").constData());
        mark(a->vertical().has_value(), (QByteArray(prefix) + ".vertical").constData());
        mark(a->order().has_value(), (QByteArray(prefix) + ".order").constData());
    };
    auto sides = [&](const SizePropertyGroup *s, const char *prefix) {
        if (!s)
            return;
        // One rule has to set all four sides for the name to count; sides spread over several
        // rules do not add up.
        mark(s->left() && s->top() && s->right() && s->bottom(), prefix);
    };
    const QList<StyleRule::Ptr> rules = style->rules();
    for (const StyleRule::Ptr &rule : rules) {
        const StylePropertyGroup *p = rule->properties();
        if (const LayoutPropertyGroup *l = p->layout()) {
            mark(l->width().has_value(), "layout.width");
            mark(l->height().has_value(), "layout.height");
            mark(l->spacing().has_value(), "layout.spacing");
            sides(l->padding(), "layout.padding");
            sides(l->margins(), "layout.margins");
            sides(l->inset(), "layout.inset");
            alignment(l->alignment(), "layout.alignment");
        }
        if (const BackgroundPropertyGroup *b = p->background()) {
            mark(b->color().has_value(), "background.color");
            if (const ImagePropertyGroup *i = b->image()) {
                mark(i->source().has_value(), "background.image.source");
                mark(i->flags().has_value(), "background.image.flags");
                mark(i->maskColor().has_value(), "background.image.mask-color");
                // An image with a source but no flags is recorded under its own name, so the
                // example must also have a rule that leaves the flags out.
                mark(i->source() && !i->flags(), "background.image.stretched");
            }
        }
        if (const BorderPropertyGroup *b = p->border()) {
            // One edge with a value is enough for size and colour, unlike the four sides asked for
            // above.
            for (const LinePropertyGroup *line : {b->left(), b->top(), b->right(), b->bottom()}) {
                if (line) {
                    mark(line->size().has_value(), "border.size");
                    mark(line->color().has_value(), "border.color");
                }
            }
            // At least one edge is present and at least one is missing, so a rule using the
            // shorthand for the full border does not qualify.
            mark(!(b->left() && b->top() && b->right() && b->bottom())
                     && (b->left() || b->top() || b->right() || b->bottom()),
                 "border.single-side");
        }
        if (const CornersPropertyGroup *c = p->corners()) {
            const auto r = c->radii();
            // Entries 0 and 3 are the top left and bottom right radii, so this needs a rule whose
            // diagonal corners differ.
            mark(r[0] != r[3], "corners.different");
            mark(c->topLeft() != nullptr, "corners");
        }
        if (const IconPropertyGroup *i = p->icon()) {
            mark(i->name().has_value(), "icon.name");
            mark(i->color().has_value(), "icon.color");
            mark(i->width().has_value(), "icon.width");
            mark(i->height().has_value(), "icon.height");
            alignment(i->alignment(), "icon.alignment");
        }
        if (const TextPropertyGroup *t = p->text()) {
            mark(t->font().has_value(), "text.font");
            mark(t->color().has_value(), "text.color");
            mark(t->elide().has_value(), "text.elide");
            mark(t->wrapMode().has_value(), "text.wrap");
            alignment(t->alignment(), "text.alignment");
        }
    }
    // clang-format off
    const char *expected[] = {
        "layout.width", "layout.height", "layout.spacing", "layout.padding", "layout.margins", "layout.inset",
        "layout.alignment.horizontal", "layout.alignment.vertical", "layout.alignment.order", "background.color",
        "background.image.source", "background.image.flags", "background.image.mask-color",
        "background.image.stretched", "border.size", "border.color", "border.single-side", "corners",
        "corners.different", "icon.name", "icon.color", "icon.width", "icon.height", "icon.alignment.horizontal",
        "icon.alignment.vertical", "icon.alignment.order", "text.font", "text.color", "text.elide", "text.wrap",
        "text.alignment.horizontal", "text.alignment.vertical", "text.alignment.order",
    };
    // clang-format on
    for (const char *name : expected)
        EXPECT_TRUE(seen.contains(QString::fromLatin1(name))) << name;
}

TEST_F(EngineTest, PlatformDrawsSymbolicIconsInTheAskedColour)
{
    // No icon directories are given, so the arrow below has to be drawn by the platform itself.
    Platform platform({}, 1.0);
    const QIcon icon = platform.icon(QStringLiteral("arrow-down-symbolic"), QColor(200, 10, 10));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.name(), QStringLiteral("arrow-down-symbolic"));
    // A pixel ratio of 1 makes the image exactly 16 x 16, so the fixed points below hold on a
    // screen with any scale.
    const QImage image = icon.pixmap(QSize(16, 16), 1.0).toImage();
    // The triangle's centre is filled, the corners are empty.
    EXPECT_TRUE(ostratest::near(image.pixelColor(8, 7), QColor(200, 10, 10)));
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    // The disabled icon is drawn fainter: the same point that is filled above must now have an
    // alpha below 200.
    const QImage disabled = icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
    EXPECT_LT(disabled.pixelColor(8, 7).alpha(), 200);

    // An empty name gives a null icon, and so does a name that is really a path; icon names are
    // not followed out of the icon directories.
    EXPECT_TRUE(platform.icon(QString(), Qt::red).isNull());
    EXPECT_TRUE(platform.icon(QStringLiteral("../etc/passwd"), Qt::red).isNull());
}

TEST_F(EngineTest, PlatformFindsIconFilesAndRecoloursSymbolicOnes)
{
    QTemporaryDir dir;
    QImage source(8, 8, QImage::Format_ARGB32);
    // Both files hold the same opaque black square, so a difference between the results comes from
    // the name alone.
    source.fill(QColor(0, 0, 0, 255));
    ASSERT_TRUE(source.save(dir.filePath(QStringLiteral("dot-symbolic.png"))));
    ASSERT_TRUE(source.save(dir.filePath(QStringLiteral("photo.png"))));
    // The directory is searched by icon name, to which the file extension does not belong.
    Platform platform({dir.path()}, 1.0);
    const QImage tinted =
        platform.icon(QStringLiteral("dot-symbolic"), QColor(0, 0, 255)).pixmap(QSize(8, 8), 1.0).toImage();
    // The ending -symbolic marks an icon as a shape to be filled with the asked colour, so black
    // turns blue.
    EXPECT_TRUE(ostratest::near(tinted.pixelColor(4, 4), QColor(0, 0, 255)));
    const QImage kept = platform.icon(QStringLiteral("photo"), QColor(0, 0, 255)).pixmap(QSize(8, 8), 1.0).toImage();
    // An ordinary icon keeps its own colours, and the colour passed in has no effect on it.
    EXPECT_TRUE(ostratest::near(kept.pixelColor(4, 4), QColor(0, 0, 0)));
}

} // namespace
