// Placement of sub-elements by the alignment codes of the rules.

#include "probeElement.hpp"
#include "qtTestSupport.hpp"

#include "ostraStyle.hpp"

#include <QApplication>
#include <QStyleOption>

#include <gtest/gtest.h>

namespace {

class LayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ostratest::application();
        style = std::make_unique<OstraStyle>();
        elementCache().clear();
        option.rect = QRect(0, 0, 100, 20);
        option.state = QStyle::State_Enabled;
        option.fontMetrics = QFontMetrics(QApplication::font());
    }

    // Lays out `names` for a button option under the rules in `text`.
    SubElementMap layout(const QByteArray &text, const QStringList &names)
    {
        ostratest::useStyle(text);
        element = std::make_unique<ProbeElement>(&option, style.get(), nullptr);
        element->update();
        return element->layoutSubElements(element->elementList, &option, names);
    }

    std::unique_ptr<OstraStyle> style;
    std::unique_ptr<ProbeElement> element;
    QStyleOptionButton option;
};

TEST_F(LayoutTest, IconThenTextWithSpacing)
{
    option.iconSize = QSize(16, 16);
    option.text = QStringLiteral("Text");
    option.rect = QRect(0, 0, 200, 40);
    const SubElementMap map = layout("Button { layout.spacing: 4; layout.padding: 5 0 0 10; }", {"Icon", "Text"});
    EXPECT_EQ(map.value("Icon").rect, QRectF(10, 5, 16, 16));
    EXPECT_EQ(map.value("Text").rect.topLeft(), QPointF(10 + 16 + 4, 5));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    EXPECT_EQ(map.value("Text").rect.width(),
              option.fontMetrics.boundingRect(QRect(10, 5, 190, 35), flags, QStringLiteral("Text")).width());
}

TEST_F(LayoutTest, SingleCentredItem)
{
    const SubElementMap centred =
        layout("Button Mark { layout.size: 10 6; layout.alignment: center center; }", {"Mark"});
    EXPECT_EQ(centred.value("Mark").rect, QRectF(45, 7, 10, 6));
    const SubElementMap top = layout("Button Mark { layout.size: 10 6; layout.alignment: center 0; }", {"Mark"});
    EXPECT_EQ(top.value("Mark").rect, QRectF(45, 0, 10, 6));
    const SubElementMap bottom =
        layout("Button Mark { layout.size: 10 6; layout.alignment: center bottom; }", {"Mark"});
    EXPECT_EQ(bottom.value("Mark").rect, QRectF(45, 14, 10, 6));
}

TEST_F(LayoutTest, EndAndFillGroups)
{
    const SubElementMap map = layout(R"(
        Button { layout.spacing: 4; }
        Button A { layout.size: 10 20; layout.alignment: fill; }
        Button B { layout.size: 20 20; layout.alignment: fill; }
        Button C { layout.size: 8 8; layout.alignment: end fill; }
    )",
                                     {"A", "B", "C"});
    // A group's width counts one spacing after every item.
    EXPECT_EQ(map.value("C").rect, QRectF(88, 0, 8, 20));
    // The fill group runs from the start to the end group; the second
    // stretched item starts inside the first.
    EXPECT_EQ(map.value("A").rect, QRectF(0, 0, 88, 20));
    EXPECT_EQ(map.value("B").rect, QRectF(14, 0, 74, 20));
}

TEST_F(LayoutTest, OrderSortsWithinAGroup)
{
    const SubElementMap map = layout(R"(
        Button { layout.spacing: 2; }
        Button A { layout.size: 10 4; layout.alignment: start top 2; }
        Button B { layout.size: 6 4; layout.alignment: start top 1; }
    )",
                                     {"A", "B"});
    EXPECT_EQ(map.value("B").rect.x(), 0);
    EXPECT_EQ(map.value("A").rect.x(), 8);
}

TEST_F(LayoutTest, StackedItems)
{
    const SubElementMap map = layout(R"(
        Button { layout.spacing: 2; }
        Button A { layout.size: 10 6; layout.alignment: center stack; }
        Button B { layout.size: 14 8; layout.alignment: center stack; }
    )",
                                     {"A", "B"});
    // Centred across the content width, one under the other; the group
    // (6 + 2 + 8 + 2 high) is centred in the content height.
    EXPECT_EQ(map.value("A").rect, QRectF(45, 1, 10, 6));
    EXPECT_EQ(map.value("B").rect, QRectF(43, 9, 14, 8));
}

TEST_F(LayoutTest, CentreGroupMakesRoomForTheStartGroup)
{
    const SubElementMap map = layout(R"(
        Button { layout.spacing: 0; }
        Button A { layout.size: 50 20; layout.alignment: start; }
        Button B { layout.size: 20 20; layout.alignment: center; }
    )",
                                     {"A", "B"});
    EXPECT_EQ(map.value("A").rect, QRectF(0, 0, 50, 20));
    // Centred it would start at 40, inside A; its group's left edge moves
    // right by A's width (40 + 50) and the group shrinks by as much.
    EXPECT_EQ(map.value("B").rect.x(), 90 - 15 - 10);
}

// A text wider than its part keeps to the room between the items beside
// it: up to a spacing before the end group when it starts the part, between
// the items of both groups when it is centred; a centred text that fits is
// moved clear of them. Other items keep their measured size. (The text
// goes first: a name after another is measured by the rules of both.)
TEST_F(LayoutTest, TextsKeepToTheirRoom)
{
    option.text = QStringLiteral("A text much wider than the part it is in");
    const QByteArray rules = R"(
        Button { layout.spacing: 4; }
        Button Lead { layout.size: 10 20; layout.alignment: start; }
        Button Mark { layout.size: 10 20; layout.alignment: end; }
    )";
    const SubElementMap started = layout(rules + "Button { text.alignment: start; }", {"Text", "Mark"});
    EXPECT_EQ(started.value("Mark").rect, QRectF(86, 0, 10, 20));
    EXPECT_EQ(started.value("Text").rect.x(), 0);
    EXPECT_EQ(started.value("Text").rect.width(), 86 - 4);

    const SubElementMap centred = layout(rules + "Button { text.alignment: center; }", {"Text", "Lead", "Mark"});
    EXPECT_EQ(centred.value("Lead").rect, QRectF(0, 0, 10, 20));
    EXPECT_EQ(centred.value("Text").rect.x(), 10);
    EXPECT_EQ(centred.value("Text").rect.width(), 86 - 10);

    // Centred in the part, this one would run under the mark.
    option.text = QStringLiteral("Short text");
    const QByteArray wide = rules + "Button Lead { layout.size: 20 20; } Button { text.alignment: center; }";
    const SubElementMap moved = layout(wide, {"Text", "Lead", "Mark"});
    const QRectF text = moved.value("Text").rect;
    EXPECT_EQ(text.width(), option.fontMetrics.boundingRect(QStringLiteral("Short text")).width());
    EXPECT_GE(text.left(), 20);
    EXPECT_LE(text.right(), 86);
}

TEST_F(LayoutTest, UnknownCodesLeaveTheItemOut)
{
    const SubElementMap map = layout("Button A { layout.size: 10 10; layout.alignment: 7; }", {"A"});
    EXPECT_FALSE(map.contains("A"));
    EXPECT_EQ(element->subElement(QStringLiteral("Missing")).rect, QRectF(0, 0, 0, 0));
}

TEST_F(LayoutTest, LaterNamesAreMeasuredAfterEarlierOnes)
{
    // The second "X" is queried with a list that already holds the first.
    const SubElementMap map = layout(R"(
        Button X { layout.size: 10 10; layout.alignment: start; }
        Button X X { layout.alignment: end; }
    )",
                                     {"X", "X"});
    EXPECT_EQ(map.value("X").rect.x(), 90);
}

TEST_F(LayoutTest, NoNamesLayOutAWidgetPlaceholder)
{
    const SubElementMap map = layout("Button Widget { layout.size: 7 7; }", {});
    EXPECT_EQ(map.value("Widget").rect, QRectF(0, 0, 7, 7));
}

TEST_F(LayoutTest, ShortcutTextTakesThePartAfterTheTab)
{
    QStyleOptionMenuItem item;
    item.rect = QRect(0, 0, 300, 24);
    item.state = QStyle::State_Enabled;
    item.text = QStringLiteral("Open\tCtrl+Shift+O");
    item.fontMetrics = QFontMetrics(QApplication::font());
    ostratest::useStyle("MenuItem ShortcutText { text.alignment: end center; }");
    ProbeElement probe(&item, style.get(), nullptr);
    probe.update();
    const SubElementMap map = probe.layoutSubElements(probe.elementList, &item, {"Text", "ShortcutText"});
    const QFontMetrics &fm = item.fontMetrics;
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
    EXPECT_EQ(map.value("Text").rect.width(), fm.boundingRect(item.rect, flags, QStringLiteral("Open")).width());
    EXPECT_EQ(map.value("ShortcutText").rect.width(),
              fm.boundingRect(item.rect, flags, QStringLiteral("Ctrl+Shift+O")).width());
    EXPECT_NEAR(map.value("ShortcutText").rect.right(), 300, 0.5);
}

TEST_F(LayoutTest, WithoutOptionTextAndIconAreEmpty)
{
    ostratest::useStyle("Widget Mark { layout.size: 4 4; }");
    ProbeElement probe(nullptr, style.get(), nullptr);
    probe.update();
    const SubElementMap map = probe.layoutSubElements(probe.elementList, nullptr, {"Icon", "Text", "Mark"});
    EXPECT_EQ(map.value("Icon").rect.size(), QSizeF(0, 0));
    EXPECT_EQ(map.value("Text").rect.size(), QSizeF(0, 0));
    EXPECT_EQ(map.value("Mark").rect.size(), QSizeF(4, 4));
}

} // namespace
