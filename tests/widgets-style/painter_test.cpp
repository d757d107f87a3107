// Painting of property groups: backgrounds, images, borders, corners, text,
// icons and the converters they share.

#include "probeElement.hpp"
#include "qtTestSupport.hpp"

#include "ostraStyle.hpp"
#include "propertyPainter.hpp"

#include <Ostra/Properties.h>

#include <QApplication>
#include <QPainter>
#include <QStyleOption>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Ostra::Properties::StylePropertyGroup;

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);

// Each group() call stores the style and its query in members, so the query behind the raw pointer
// that group() returns is still alive when the caller paints with it. The style object is built
// anew for each test, while the element cache is shared between tests.
class PainterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application comes first because Qt's widget and font classes need a QApplication.
        // The cache is emptied last, so that elements left from an earlier test cannot answer for
        // this test's new style and rules.
        ostratest::application();
        style = std::make_unique<OstraStyle>();
        elementCache().clear();
    }

    // The properties of the element list ["Part"] under the rules in `text`.
    StylePropertyGroup *group(const QByteArray &text)
    {
        current = ostratest::useStyle(text);
        query = std::make_unique<Ostra::ElementQuery>(current);
        Ostra::Element::Ptr part = Ostra::Element::create();
        part->setType(QStringLiteral("Part"));
        // The query matches a list of exactly one element of type Part with no hints, states or
        // id, so only plain Part rules are meant to apply. properties() is read after execute(),
        // which does the matching.
        query->setElements({part});
        query->execute();
        return query->properties();
    }

    // Paints the group with a fresh painter on a transparent image, so a pixel with alpha 0 means
    // that nothing was drawn there. Mode 0 paints background and border. The invalid default
    // QColor stands for no override, and the colour of the rule is then used.
    QImage paint(const QByteArray &text, const QRectF &rect, QSize size = QSize(40, 40), int mode = 0,
                 const QColor &override = QColor())
    {
        QImage image = ostratest::transparentImage(size.width(), size.height());
        QPainter painter(&image);
        paintPropertyGroup(&painter, rect, group(text), mode, override);
        return image;
    }

    std::unique_ptr<OstraStyle> style;
    Ostra::Style::Ptr current;
    std::unique_ptr<Ostra::ElementQuery> query;
};

// A rectangle 20 wide starting at 0 covers pixels 0 to 19. Pixel 19 is therefore the last one that
// must be filled, and 25 lies outside the rectangle but still inside the 40 by 40 image.
TEST_F(PainterTest, FillsTheBackground)
{
    const QImage image = paint("Part { background.color: #ff0000; }", QRectF(0, 0, 20, 20));
    EXPECT_EQ(image.pixelColor(10, 10), kRed);
    EXPECT_EQ(image.pixelColor(19, 19), kRed);
    EXPECT_EQ(image.pixelColor(25, 25).alpha(), 0);
}

// The override replaces the background colour of the rules. In background-only mode pixel (0, 10)
// stays transparent although it lies inside the rectangle: the space of the 2 pixel border is left
// free and not filled with background.
TEST_F(PainterTest, OverrideColourAndModes)
{
    const QByteArray rules = "Part { background.color: #ff0000; border: 2 #0000ff; }";
    EXPECT_EQ(paint(rules, QRectF(0, 0, 20, 20), QSize(40, 40), 0, kGreen).pixelColor(10, 10), kGreen);
    const QImage borderOnly = paint(rules, QRectF(0, 0, 20, 20), QSize(40, 40), PaintBorderOnly);
    EXPECT_EQ(borderOnly.pixelColor(10, 10).alpha(), 0);
    EXPECT_EQ(borderOnly.pixelColor(0, 10), kBlue);
    const QImage backgroundOnly = paint(rules, QRectF(0, 0, 20, 20), QSize(40, 40), PaintBackgroundOnly);
    EXPECT_EQ(backgroundOnly.pixelColor(10, 10), kRed);
    EXPECT_EQ(backgroundOnly.pixelColor(0, 10).alpha(), 0);
    // Unknown modes paint both.
    const QImage both = paint(rules, QRectF(0, 0, 20, 20), QSize(40, 40), 9);
    EXPECT_EQ(both.pixelColor(10, 10), kRed);
    EXPECT_EQ(both.pixelColor(0, 10), kBlue);
}

// The border of 2 covers columns 0 and 1, so column 2 is already background. With radius 6 the arc
// is centred at (6, 6). The nearest point of pixel (0, 0) is its corner (1, 1), about 7.07 away,
// so even antialiasing gives that pixel no coverage and its alpha is exactly 0.
TEST_F(PainterTest, UniformBorderIsOneRoundedRing)
{
    const QImage image =
        paint("Part { background.color: #ff0000; border: 2 #0000ff; corners: 6; }", QRectF(0, 0, 40, 40));
    EXPECT_EQ(image.pixelColor(0, 20), kBlue);
    EXPECT_EQ(image.pixelColor(1, 20), kBlue);
    EXPECT_EQ(image.pixelColor(20, 39), kBlue);
    EXPECT_EQ(image.pixelColor(20, 20), kRed);
    EXPECT_EQ(image.pixelColor(2, 20), kRed);
    // Rounded corners: the outermost corner pixel stays empty.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(39, 39).alpha(), 0);
}

// Borders of different colours cannot be drawn as one ring, so each edge is checked by itself. The
// bottom edge is 3 high and covers rows 37 to 39, the right edge is column 39. They meet in a
// piece 1 wide and 3 high, and (39, 38) lies in its middle.
TEST_F(PainterTest, EdgesInDifferentColoursAreJoinedAtTheCorners)
{
    const QImage image = paint(R"(Part {
        border.top: 1 #ff0000; border.right: 1 #00ff00; border.bottom: 3 #0000ff; border.left: 1 #ffff00;
    })",
                               QRectF(0, 0, 40, 40));
    EXPECT_EQ(image.pixelColor(20, 0), kRed);
    EXPECT_EQ(image.pixelColor(39, 20), kGreen);
    EXPECT_EQ(image.pixelColor(20, 37), kBlue);
    EXPECT_EQ(image.pixelColor(20, 39), kBlue);
    EXPECT_EQ(image.pixelColor(0, 20), kYellow);
    EXPECT_EQ(image.pixelColor(20, 20).alpha(), 0);
    // The corner pieces are filled with a blend of their two edges.
    const QColor corner = image.pixelColor(39, 38);
    EXPECT_GT(corner.alpha(), 0);
    EXPECT_FALSE(corner == kGreen || corner == kBlue);
}

// Without side borders there are no corner pieces, so the edge must run the full width from column
// 0 to column 39. It covers rows 38 and 39, and the 40 * 38 = 1520 pixels above must be fully
// transparent, which the tolerance of 0 enforces.
TEST_F(PainterTest, BottomBorderAlonePaintsOnlyTheBottom)
{
    const QImage image = paint("Part { border.bottom: 2 #0000ff; }", QRectF(0, 0, 40, 40));
    EXPECT_EQ(image.pixelColor(0, 39), kBlue);
    EXPECT_EQ(image.pixelColor(39, 38), kBlue);
    EXPECT_EQ(image.pixelColor(20, 38), kBlue);
    EXPECT_EQ(ostratest::countPixels(image, QRect(0, 0, 40, 38), Qt::transparent, 0), 40 * 38);
}

// Each radius is limited on its own to the range from 0 to half the shorter side. For 40 by 20 the
// limit is 10, so 30 becomes 10 and the fives stay. For 10 by 10 the limit is 5, so -3 becomes 0,
// 100 becomes 5 and 1 stays.
TEST_F(PainterTest, RadiiAreClampedAndMayDiffer)
{
    EXPECT_EQ(clampRadii({30, 5, 5, 5}, 40, 20), (CornerRadii{10, 5, 5, 5}));
    EXPECT_EQ(clampRadii({-3, 0, 100, 1}, 10, 10), (CornerRadii{0, 0, 5, 1}));
    // The first radius belongs to the top left corner. Its arc is centred at (12, 12), and all of
    // pixel (1, 1) is more than 14 away from there, so it stays empty. The corners with radius 0
    // are filled up to their last pixel.
    const QImage image = paint("Part { background.color: #ff0000; corners: 12 0 0 0; }", QRectF(0, 0, 40, 40));
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(image.pixelColor(39, 0), kRed);
    EXPECT_EQ(image.pixelColor(0, 39), kRed);
    const QPainterPath path = roundedRectPath(QRectF(0, 0, 40, 40), {12, 0, 0, 0});
    EXPECT_FALSE(path.contains(QPointF(1, 1)));
    EXPECT_TRUE(path.contains(QPointF(38.5, 1)));
}

// An inset of 4 on a side of 20 leaves pixels 4 to 15. An inset of 10 on a side of 12 would leave
// 12 - 20 = -8, and in that case the inset is dropped and the whole rectangle is painted instead
// of nothing.
TEST_F(PainterTest, InsetShrinksThePanelUnlessNothingIsLeft)
{
    const QImage inset = paint("Part { background.color: #ff0000; layout.inset: 4; }", QRectF(0, 0, 20, 20));
    EXPECT_EQ(inset.pixelColor(2, 2).alpha(), 0);
    EXPECT_EQ(inset.pixelColor(4, 4), kRed);
    EXPECT_EQ(inset.pixelColor(15, 15), kRed);
    EXPECT_EQ(inset.pixelColor(16, 16).alpha(), 0);
    const QImage full = paint("Part { background.color: #ff0000; layout.inset: 10; }", QRectF(0, 0, 12, 12));
    EXPECT_EQ(full.pixelColor(0, 0), kRed);
    EXPECT_EQ(full.pixelColor(11, 11), kRed);
    EXPECT_EQ(full.pixelColor(12, 12).alpha(), 0);
}

// The painter starts with the hint switched off and has it on after the call. Painting a border
// thus changes the state of the caller's painter, and whatever is drawn with it afterwards is
// antialiased too.
TEST_F(PainterTest, AntialiasingStaysOnAfterABorder)
{
    QImage image = ostratest::transparentImage(10, 10);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintPropertyGroup(&painter, QRectF(0, 0, 10, 10), group("Part { border: 1 #000; }"), 0);
    EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
}

TEST_F(PainterTest, BackgroundImagesStretchedOrMasked)
{
    QTemporaryDir dir;
    QImage square(4, 4, QImage::Format_ARGB32);
    square.fill(kGreen);
    const QString squarePath = dir.filePath(QStringLiteral("square.png"));
    ASSERT_TRUE(square.save(squarePath));
    QImage spot(6, 6, QImage::Format_ARGB32);
    // Only the four pixels with x and y of 2 or 3 are set. The black here serves as coverage
    // alone, since the mask colour from the rules replaces it.
    spot.fill(Qt::transparent);
    for (int y = 2; y < 4; ++y) {
        for (int x = 2; x < 4; ++x)
            spot.setPixelColor(x, y, Qt::black);
    }
    const QString spotPath = dir.filePath(QStringLiteral("spot.png"));
    ASSERT_TRUE(spot.save(spotPath));

    // The 4 by 4 image is scaled over the whole 20 by 20 rectangle and lies on top of the
    // background, so no red is left at either end.
    const QImage stretched = paint(
        "Part { background.color: #ff0000; background.image: \"" + squarePath.toUtf8() + "\"; }", QRectF(0, 0, 20, 20));
    EXPECT_EQ(stretched.pixelColor(1, 1), kGreen);
    EXPECT_EQ(stretched.pixelColor(18, 18), kGreen);

    // A mask keeps its own size and is centred: (20 - 6) / 2 = 7, so the set pixels 2 and 3 land
    // on 9 and 10. Pixel (7, 7) is the transparent corner of the image. Stretching it would have
    // put colour elsewhere.
    const QImage masked = paint("Part { background.image.source: \"" + spotPath.toUtf8()
                                    + "\"; background.image.flags: mask; background.image.mask-color: #0000ff; }",
                                QRectF(0, 0, 20, 20));
    // The set pixels of the mask appear in the mask colour at the centre.
    EXPECT_EQ(masked.pixelColor(9, 9), kBlue);
    EXPECT_EQ(masked.pixelColor(10, 10), kBlue);
    EXPECT_EQ(masked.pixelColor(7, 7).alpha(), 0);

    // A missing file draws nothing and is remembered.
    const int before = imageCache().size();
    const QImage missing =
        paint("Part { background.image: \"" + dir.filePath(QStringLiteral("none.png")).toUtf8() + "\"; }",
              QRectF(0, 0, 20, 20));
    EXPECT_EQ(ostratest::countPixels(missing, missing.rect(), Qt::transparent, 0), 1600);
    EXPECT_EQ(imageCache().size(), before + 1);
}

// The same path is painted twice at layout size 8 and once at 12, which must add two entries and
// not one or three. The target rectangle stays 8 by 8 throughout, so it is the size in the rules
// that tells the entries apart. The count is compared with the one before because the fixture does
// not clear the image cache.
TEST_F(PainterTest, ImagesAreCachedPerLayoutSize)
{
    QTemporaryDir dir;
    QImage square(2, 2, QImage::Format_ARGB32);
    square.fill(kGreen);
    const QByteArray path = dir.filePath(QStringLiteral("cached.png")).toUtf8();
    ASSERT_TRUE(square.save(QString::fromUtf8(path)));
    const int before = imageCache().size();
    paint("Part { background.image: \"" + path + "\"; layout.size: 8; }", QRectF(0, 0, 8, 8));
    paint("Part { background.image: \"" + path + "\"; layout.size: 8; }", QRectF(0, 0, 8, 8));
    paint("Part { background.image: \"" + path + "\"; layout.size: 12; }", QRectF(0, 0, 8, 8));
    EXPECT_EQ(imageCache().size(), before + 2);
}

// One set of rules with the exact flags expected from it. The rules are also printed when the
// comparison fails, since the loop would otherwise not tell which case it was.
struct FlagsCase {
    const char *rules;
    int flags;
};

// The flags are compared for equality, so each case lists every bit. Qt::AlignVCenter is part of
// the result in all of them, also next to AlignTop and AlignBottom. Null properties and rules
// without an alignment give the same default, left and vertically centred.
TEST_F(PainterTest, TextFlagsFromTheLayoutAlignment)
{
    EXPECT_EQ(textFlags(nullptr), Qt::AlignLeft | Qt::AlignVCenter);
    const FlagsCase cases[] = {
        {"Part { layout.width: 1; }", Qt::AlignLeft | Qt::AlignVCenter},
        {"Part { layout.alignment: 0; }", Qt::AlignLeft | Qt::AlignVCenter},
        {"Part { layout.alignment: center; }", Qt::AlignHCenter | Qt::AlignVCenter},
        {"Part { layout.alignment: end; }", Qt::AlignRight | Qt::AlignVCenter},
        {"Part { layout.alignment: fill; }", Qt::AlignJustify | Qt::AlignVCenter},
        {"Part { layout.alignment: 6; }", Qt::AlignJustify | Qt::AlignVCenter},
        {"Part { layout.alignment: 9; }", Qt::AlignHCenter | Qt::AlignVCenter},
        {"Part { layout.alignment: start top; }", Qt::AlignLeft | Qt::AlignTop | Qt::AlignVCenter},
        {"Part { layout.alignment: start bottom; }", Qt::AlignLeft | Qt::AlignBottom | Qt::AlignVCenter},
        {"Part { text.wrap: word; }", Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap},
        {"Part { text.wrap: word-or-anywhere; }", Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap},
        {"Part { text.wrap: anywhere; }", Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere},
        {"Part { text.wrap: manual; }", Qt::AlignLeft | Qt::AlignVCenter},
    };
    for (const FlagsCase &c : cases)
        EXPECT_EQ(textFlags(group(c.rules)), c.flags) << c.rules;
    // The second word of the alignment belongs to the vertical axis, here giving 3. The number
    // passed in is the fallback: it comes back unchanged when the rules set no alignment or when
    // there are no properties at all.
    EXPECT_EQ(alignmentValue(group("Part { layout.alignment: end bottom; }"), 7, AlignmentAxis::Vertical), 3);
    EXPECT_EQ(alignmentValue(group("Part { layout.width: 1; }"), 7, AlignmentAxis::Horizontal), 7);
    EXPECT_EQ(alignmentValue(nullptr, 5, AlignmentAxis::Horizontal), 5);
}

TEST_F(PainterTest, InsetRect)
{
    QStyleOption option;
    option.rect = QRect(10, 10, 30, 20);
    EXPECT_EQ(insetRect(&option, nullptr), QRectF(10, 10, 30, 20));
    // The four insets are read as top, right, bottom and left. The rectangle moves to x 10 + 4 =
    // 14 and y 10 + 1 = 11, and shrinks to 30 - 4 - 2 = 24 by 20 - 1 - 3 = 16.
    EXPECT_EQ(insetRect(&option, group("Part { layout.inset: 1 2 3 4; }")), QRectF(14, 11, 24, 16));
    EXPECT_EQ(insetRect(nullptr, nullptr), QRectF(0, 0, 0, 0));
}

// The sides are read from a dynamic property of the option's style object, stored either as
// Qt::Edges or as a plain int. The hints come in a fixed order whatever the order of the flags:
// top and right are given here, yet right-edge is listed first. A default frame and a null option
// give no hints.
TEST_F(PainterTest, FrameEdgeHints)
{
    QStyleOptionFrame frame;
    EXPECT_TRUE(frameEdgeHints(&frame).isEmpty());
    EXPECT_TRUE(frameEdgeHints(nullptr).isEmpty());
    QObject holder;
    holder.setProperty("_breeze_borders_sides", QVariant::fromValue(Qt::Edges(Qt::LeftEdge | Qt::BottomEdge)));
    frame.features = QStyleOptionFrame::Flat;
    frame.styleObject = &holder;
    EXPECT_EQ(frameEdgeHints(&frame), (QStringList{"flat", "left-edge", "bottom-edge"}));
    frame.features = QStyleOptionFrame::Rounded;
    holder.setProperty("_breeze_borders_sides", int(Qt::TopEdge | Qt::RightEdge));
    EXPECT_EQ(frameEdgeHints(&frame), (QStringList{"rounded", "right-edge", "top-edge"}));
}

// Adds a button option for probe elements. Its palette has a resolve mask of 0, meaning that no
// colour counts as explicitly set. Without that the palette would win over text.color and the rule
// colours could not be tested.
class TextAndIconTest : public PainterTest
{
protected:
    void SetUp() override
    {
        PainterTest::SetUp();
        option.rect = QRect(0, 0, 120, 24);
        option.state = QStyle::State_Enabled;
        option.fontMetrics = QFontMetrics(QApplication::font());
        option.palette = QPalette();
        option.palette.setResolveMask(0);
    }

    // Draws through an element without a widget, so palette, font metrics and state all come from
    // the shared option. A test changes the option before the call to see its effect.
    QImage drawText(const QByteArray &rules, const QString &text, quint32 flags = 0,
                    const QRectF &rect = QRectF(0, 0, 120, 24))
    {
        StylePropertyGroup *g = group(rules);
        ProbeElement element(&option, style.get(), nullptr);
        element.flags = flags;
        QImage image = ostratest::transparentImage(120, 24);
        QPainter painter(&image);
        drawElementText(element, &painter, text, rect, g);
        return image;
    }

    QStyleOptionButton option;
};

TEST_F(TextAndIconTest, TextInTheRuleColourOrThePalettes)
{
    const QImage ruled = drawText("Part { text.color: #ff0000; }", QStringLiteral("Hello"));
    // Glyph edges are antialiased and only partly opaque. The wide tolerance together with a low
    // minimum count accepts nearly solid pixels without depending on the exact shape of the
    // letters.
    EXPECT_GT(ostratest::countPixels(ruled, QRect(0, 0, 60, 24), kRed, 40), 10);
    // A palette with an explicitly set colour wins over the rule.
    option.palette.setColor(QPalette::Text, kBlue);
    const QImage palette = drawText("Part { text.color: #ff0000; }", QStringLiteral("Hello"));
    EXPECT_EQ(ostratest::countPixels(palette, palette.rect(), kRed, 40), 0);
    EXPECT_GT(ostratest::countPixels(palette, palette.rect(), kBlue, 40), 10);
}

TEST_F(TextAndIconTest, TextAlignmentAndEliding)
{
    const QImage right = drawText("Part { text.color: #ff0000; layout.alignment: end; }", QStringLiteral("Hi"));
    EXPECT_EQ(ostratest::countPixels(right, QRect(0, 0, 80, 24), kRed, 80), 0);
    EXPECT_GT(ostratest::countPixels(right, QRect(90, 0, 30, 24), kRed, 80), 3);

    // Elided at the left, a long text keeps its end.
    const QString text = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaW");
    const QImage left = drawText("Part { text.color: #ff0000; text.elide: left; }", text);
    const QImage none = drawText("Part { text.color: #ff0000; text.elide: none; }", text);
    EXPECT_NE(left, none);
    const QString elided = option.fontMetrics.elidedText(text, Qt::ElideLeft, 120);
    EXPECT_TRUE(elided.endsWith(u'W'));
    // The shortened text already fits into 120 pixels, so drawing it without an elide rule must
    // give the very image that the left-eliding rule gives for the long text.
    EXPECT_EQ(left, drawText("Part { text.color: #ff0000; }", elided));
}

// The images are compared as a whole: with mnemonics hidden, the ampersand must leave no trace and
// no shift against plain "File". Once they are visible, the same call has to give a different
// image.
TEST_F(TextAndIconTest, MnemonicsShowOnlyWhileAltIsHeld)
{
    const QImage plain = drawText("Part { text.color: #ff0000; }", QStringLiteral("File"));
    const QImage hidden =
        drawText("Part { text.color: #ff0000; }", QStringLiteral("&File"), AbstractElement::TextMnemonics);
    EXPECT_EQ(hidden, plain);
    style->mnemonicsVisible = true;
    const QImage shown =
        drawText("Part { text.color: #ff0000; }", QStringLiteral("&File"), AbstractElement::TextMnemonics);
    style->mnemonicsVisible = false;
    EXPECT_NE(shown, plain);
}

TEST_F(TextAndIconTest, IconsFromTheRulesInTheirColour)
{
    StylePropertyGroup *g = group("Part { icon.name: window-close-symbolic; icon.color: #00ff00; }");
    ProbeElement element(&option, style.get(), nullptr);
    // The test calls the drawing function directly and not the element's update(), so it sets the
    // flag itself. The end of the test shows that drawing depends on it.
    element.valid = true;
    QImage image = ostratest::transparentImage(120, 24);
    {
        // The inner block ends the painter before the pixels of the image are read.
        QPainter painter(&image);
        drawElementIcon(element, &painter, QIcon(), g, QRectF(10, 4, 16, 16));
    }
    EXPECT_GT(ostratest::countPixels(image, QRect(10, 4, 16, 16), kGreen, 40), 10);
    EXPECT_EQ(ostratest::countPixels(image, QRect(40, 0, 80, 24), Qt::transparent, 0), 80 * 24);

    // The part's own icon is used when the rules name none; a disabled part
    // (here one without any state bit, in the disabled palette) draws it
    // faded.
    QPixmap own(16, 16);
    own.fill(kRed);
    option.state = QStyle::State_None;
    option.palette.setCurrentColorGroup(QPalette::Disabled);
    QImage disabled = ostratest::transparentImage(120, 24);
    {
        QPainter painter(&disabled);
        drawElementIcon(element, &painter, QIcon(own), group("Part { layout.width: 1; }"), QRectF(10, 4, 16, 16));
    }
    // The centre of the icon rectangle: 10 + 8 and 4 + 8.
    const QColor faded = disabled.pixelColor(18, 12);
    EXPECT_GT(faded.alpha(), 0);
    EXPECT_NE(faded, kRed);

    // An invalid element draws nothing.
    element.valid = false;
    QImage none = ostratest::transparentImage(120, 24);
    {
        QPainter painter(&none);
        drawElementIcon(element, &painter, QIcon(own), g, QRectF(10, 4, 16, 16));
    }
    EXPECT_EQ(ostratest::countPixels(none, none.rect(), Qt::transparent, 0), 120 * 24);
}

// Covers the inputs that must return early: empty text, a null icon without properties, an empty
// rectangle and an element without an option. The last one has a text to draw, so the missing
// option alone has to stop it.
TEST_F(TextAndIconTest, EmptyTextAndNullIconDrawNothing)
{
    const QImage empty = drawText("Part { text.color: #ff0000; }", QString());
    EXPECT_EQ(ostratest::countPixels(empty, empty.rect(), Qt::transparent, 0), 120 * 24);
    ProbeElement element(&option, style.get(), nullptr);
    element.valid = true;
    QImage image = ostratest::transparentImage(20, 20);
    QPainter painter(&image);
    drawElementIcon(element, &painter, QIcon(), nullptr, QRectF(0, 0, 16, 16));
    drawElementIcon(element, &painter, QIcon(), nullptr, QRectF(0, 0, 0, 0));
    ProbeElement without(nullptr, style.get(), nullptr);
    drawElementText(without, &painter, QStringLiteral("x"), QRectF(0, 0, 20, 20), nullptr);
    painter.end();
    EXPECT_EQ(ostratest::countPixels(image, image.rect(), Qt::transparent, 0), 400);
}

} // namespace
