// Scroll bars, progress bars, sliders, tabs, tab bar bases and tab widget
// frames.

#include "elementFixture.hpp"

#include "elements/rangeElements.hpp"
#include "elements/tabElements.hpp"

#include <QTabBar>

namespace {

using Ostra::Element;

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);

class RangeTest : public ElementTest
{
protected:
    // A vertical bar 12 wide and 200 long. Position and value are set alike, as they are when no
    // drag is in progress; the tests then move sliderPosition alone to shift the handle.
    QStyleOptionSlider scrollBar(int minimum, int maximum, int page, int position)
    {
        QStyleOptionSlider option;
        prepare(option, QRect(0, 0, 12, 200));
        option.orientation = Qt::Vertical;
        option.minimum = minimum;
        option.maximum = maximum;
        option.pageStep = page;
        option.sliderPosition = position;
        option.sliderValue = position;
        option.subControls = QStyle::SC_All;
        return option;
    }

    // Asks the style and not the element, so the result takes the same path as a request from a
    // widget and is in the coordinates of option.rect.
    QRect handle(const QStyleOptionSlider &option)
    {
        return style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider);
    }
};

TEST_F(RangeTest, ScrollBarHandleLength)
{
    rules("ScrollBar { layout.size: 8; }");
    QStyleOptionSlider option = scrollBar(0, 90, 10, 0);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ScrollBarExtent, &option), 8);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ScrollBarSliderMin, &option), 16);
    EXPECT_EQ(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove), QRect(0, 0, 12, 200));
    // The handle takes the share of the page in the whole: 200 * 10 / (90 + 10) = 20. That is
    // above the minimum of 16 for a thickness of 8. With a thickness of 12 the minimum is 24, and
    // it replaces the 20.
    EXPECT_EQ(handle(option), QRect(0, 0, 12, 20));
    rules("ScrollBar { layout.size: 12; }");
    EXPECT_EQ(handle(option), QRect(0, 0, 12, 24)); // at least twice the thickness

    // At the maximum the handle uses up all free space, 200 - 24 = 176. Turned upside down, the
    // minimum sits at that same end.
    option.sliderPosition = 90;
    EXPECT_EQ(handle(option), QRect(0, 176, 12, 24));
    option.sliderPosition = 0;
    option.upsideDown = true;
    EXPECT_EQ(handle(option), QRect(0, 176, 12, 24));
    // Drawing comes first because it makes the style create and update the element that served()
    // then looks up for the same request.
    style->drawComplexControl(QStyle::CC_ScrollBar, &option, nullptr);
    EXPECT_EQ(hintsOf(served<ScrollBarElement>(RequestKind::ComplexControl, QStyle::CC_ScrollBar, &option)),
              QStringList{"vertical"});
}

// With minimum equal to maximum there is nothing to scroll, and the handle takes the groove inside
// the padding: 12 - 4 = 8 wide and 200 - 4 = 196 long. The pixel check shows that the handle is
// still painted in this state.
TEST_F(RangeTest, ScrollBarWithoutRangeFillsTheGroove)
{
    rules("ScrollBar { layout.size: 12; layout.padding: 2; }\nScrollBar Handle { background.color: #ff0000; }");
    QStyleOptionSlider option = scrollBar(5, 5, 10, 5);
    EXPECT_EQ(handle(option), QRect(2, 2, 8, 196));
    const QImage image = complex(QStyle::CC_ScrollBar, &option, nullptr, QSize(12, 200));
    EXPECT_EQ(image.pixelColor(6, 100), kRed);
    // A handle whose minimum length fills the groove leaves no free space.
    rules("ScrollBar { layout.size: 120 12; layout.padding: 2; }");
    // This range is not empty and the position is 3, yet the handle may neither grow past the 196
    // pixels nor be moved, since dividing up free space that does not exist must not push it out
    // of the groove.
    QStyleOptionSlider full = scrollBar(0, 10, 1, 3);
    EXPECT_EQ(handle(full), QRect(2, 2, 8, 196));
}

TEST_F(RangeTest, ScrollBarHitTest)
{
    rules("ScrollBar { layout.size: 12; }");
    // The share of the page would be about 18 pixels, so the minimum of 24 applies. Position 50 of
    // 100 puts the handle at half of the 176 free pixels, from y 88 to 111. The points tested are
    // y 83 above it and y 116 below it.
    QStyleOptionSlider option = scrollBar(0, 100, 10, 50);
    const QRect slider = handle(option);
    EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(6, slider.top() - 5)),
              QStyle::SC_ScrollBarSubPage);
    EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(6, slider.bottom() + 5)),
              QStyle::SC_ScrollBarAddPage);
    EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, slider.center()), QStyle::SC_ScrollBarSlider);
    // x 50 is outside the bar, which is 12 wide. The common style decides then, so the test
    // compares with its answer and assumes no value.
    EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(50, 50)),
              style->QCommonStyle::hitTestComplexControl(QStyle::CC_ScrollBar, &option, QPoint(50, 50)));
}

class ProgressTest : public ElementTest
{
protected:
    // The option carries its orientation only in State_Horizontal, so a vertical bar is made by
    // leaving that bit out and swapping the sides of the rectangle.
    QStyleOptionProgressBar progress(int minimum, int maximum, int value, bool horizontal = true)
    {
        QStyleOptionProgressBar option;
        prepare(option, horizontal ? QRect(0, 0, 100, 20) : QRect(0, 0, 20, 100),
                horizontal ? QStyle::State_Enabled | QStyle::State_Horizontal : QStyle::State_Enabled);
        option.minimum = minimum;
        option.maximum = maximum;
        option.progress = value;
        option.textVisible = true;
        option.text = QStringLiteral("%1%").arg(value);
        return option;
    }
};

TEST_F(ProgressTest, GrooveAndContents)
{
    rules(
        "ProgressBar { layout.size: 8; background.color: #ff0000; }\nProgressBar Track { background.color: #00ff00; }\n"
        "ProgressBar Chunk { layout.width: 9.5; }");
    QStyleOptionProgressBar option = progress(0, 100, 50);
    // The groove is 8 thick and centred in the height of 20: (20 - 8) / 2 = 6. Half the range
    // fills 50 of its 100 pixels, and an inverted bar keeps that length but starts at 100 - 50 =
    // 50. The chunk width of 9.5 is cut to 9, not rounded.
    EXPECT_EQ(style->subElementRect(QStyle::SE_ProgressBarGroove, &option), QRect(0, 6, 100, 8));
    EXPECT_EQ(style->subElementRect(QStyle::SE_ProgressBarContents, &option), QRect(0, 6, 50, 8));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ProgressBarChunkWidth, &option), 9);
    option.invertedAppearance = true;
    EXPECT_EQ(style->subElementRect(QStyle::SE_ProgressBarContents, &option), QRect(50, 6, 50, 8));
    option.invertedAppearance = false;
    const QImage image = control(QStyle::CE_ProgressBar, &option);
    // x 40 lies in the filled half, where the track covers the groove. x 90 lies beyond it and
    // shows the background of the bar.
    EXPECT_EQ(image.pixelColor(40, 10), kGreen);
    EXPECT_EQ(image.pixelColor(90, 10), kRed);

    QStyleOptionProgressBar vertical = progress(0, 100, 50, false);
    EXPECT_EQ(style->subElementRect(QStyle::SE_ProgressBarGroove, &vertical), QRect(6, 0, 8, 100));
    EXPECT_EQ(style->subElementRect(QStyle::SE_ProgressBarContents, &vertical), QRect(6, 51, 8, 50));
    style->drawControl(QStyle::CE_ProgressBar, &vertical, nullptr);
    EXPECT_EQ(hintsOf(served<ProgressBarElement>(RequestKind::Control, QStyle::CE_ProgressBar, &vertical)),
              QStringList{"vertical"});
}

// Two equal limits mean different things. 0 to 0 is Qt's sign for a busy bar: the contents take
// the whole groove and the label is empty. 5 to 5 is a range without length, and nothing is
// filled. A value beyond the maximum, 50 of 10, is held at the full width of 100.
TEST_F(ProgressTest, BusyAndEmptyRanges)
{
    rules("ProgressBar { layout.size: 8; }\nProgressBar Track { background.color: #00ff00; }");
    QStyleOptionProgressBar busy = progress(0, 0, 0);
    EXPECT_EQ(style->subElementRect(QStyle::SE_ProgressBarContents, &busy),
              style->subElementRect(QStyle::SE_ProgressBarGroove, &busy));
    EXPECT_EQ(style->subElementRect(QStyle::SE_ProgressBarLabel, &busy), QRect(0, 0, 0, 0));
    QStyleOptionProgressBar empty = progress(5, 5, 5);
    EXPECT_EQ(style->subElementRect(QStyle::SE_ProgressBarContents, &empty).width(), 0);
    EXPECT_EQ(ostratest::countPixels(control(QStyle::CE_ProgressBar, &empty), QRect(0, 0, 100, 20), kGreen, 0), 0);
    QStyleOptionProgressBar beyond = progress(0, 10, 50);
    EXPECT_EQ(style->subElementRect(QStyle::SE_ProgressBarContents, &beyond).width(), 100);
}

// The value is 5, but the width is that of the text "100%", so the label does not change its size
// while the progress runs. The height is that of the whole bar and not of the thin groove. With
// the text hidden no space is kept.
TEST_F(ProgressTest, LabelHoldsAHundredPercent)
{
    rules("ProgressBar { layout.size: 8; }");
    QStyleOptionProgressBar option = progress(0, 100, 5);
    const QRect label = style->subElementRect(QStyle::SE_ProgressBarLabel, &option);
    const int wide =
        option.fontMetrics.boundingRect(option.rect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("100%")).width();
    EXPECT_EQ(label.width(), wide - 1);
    EXPECT_EQ(label.height(), 20);
    option.textVisible = false;
    EXPECT_EQ(style->subElementRect(QStyle::SE_ProgressBarLabel, &option), QRect(0, 0, 0, 0));
}

class SliderTest : public ElementTest
{
protected:
    QStyleOptionSlider slider(int minimum, int maximum, int value)
    {
        QStyleOptionSlider option;
        prepare(option, QRect(0, 0, 200, 30), QStyle::State_Enabled | QStyle::State_Horizontal);
        option.orientation = Qt::Horizontal;
        option.minimum = minimum;
        option.maximum = maximum;
        option.sliderPosition = value;
        option.sliderValue = value;
        option.subControls = QStyle::SC_All;
        return option;
    }
};

// The slider tests derive their numbers from these rules: a groove 4 thick, a handle of 18 with a
// padding of 1 on each side, and marks 1 wide and 4 high with a margin of 2. The active marks are
// green, so they can be told from the red ones beyond the value.
const QByteArray kSliderRules = R"(
    Slider { layout.size: 4; background.color: #0000ff; }
    Slider Handle { layout.size: 18; layout.padding: 1; background.color: #ffffff; }
    Slider Fill { background.color: #00ff00; }
    Slider TickMark { layout.size: 1 4; layout.margins: 2; background.color: #ff0000; }
    Slider TickMark.active { background.color: #00ff00; }
)";

TEST_F(SliderTest, GrooveHandleAndMetrics)
{
    rules(kSliderRules);
    QStyleOptionSlider option = slider(0, 100, 50);
    // The metrics leave out the padding of the handle, 18 - 2 * 1 = 16, while the handle's
    // rectangle below has the full 18.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SliderThickness, &option), 16);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SliderLength, &option), 16);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SliderControlThickness, &option), 16);
    const int d = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option);
    // The groove is centred at (30 - 4) / 2 = 13 and loses the frame width at both ends. The
    // handle stands in the middle for value 50: (200 - 18) / 2 = 91 across and (30 - 18) / 2 = 6
    // down.
    EXPECT_EQ(style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove), QRect(d, 13, 200 - 2 * d, 4));
    EXPECT_EQ(style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle), QRect(91, 6, 18, 18));
    option.tickPosition = QSlider::TicksBothSides;
    // Marks on both sides add their height twice, 16 + 2 * 4 = 24. Their margins are not part of
    // the sum, and the width passes through unchanged.
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_Slider, &option, QSize(84, 16)), QSize(84, 24));
    style->drawComplexControl(QStyle::CC_Slider, &option, nullptr);
    EXPECT_EQ(hintsOf(served<SliderElement>(RequestKind::ComplexControl, QStyle::CC_Slider, &option)),
              QStringList{"horizontal"});

    const QImage image = complex(QStyle::CC_Slider, &option, nullptr, QSize(200, 30));
    EXPECT_EQ(image.pixelColor(40, 15), kGreen); // filled part of the groove
    EXPECT_EQ(image.pixelColor(160, 15), kBlue); // the rest
    EXPECT_EQ(image.pixelColor(100, 15), QColor(255, 255, 255)); // the handle
}

TEST_F(SliderTest, TickMarks)
{
    rules(kSliderRules);
    QStyleOptionSlider option = slider(0, 100, 50);
    option.tickInterval = 25;
    option.tickPosition = QSlider::TicksBothSides;
    const QImage image = complex(QStyle::CC_Slider, &option, nullptr, QSize(200, 30));
    // Groove at y 13, margins 2 + 2, ticks 4 high: above at y 5, below at 21.
    const int half = style->pixelMetric(QStyle::PM_SliderLength, &option) / 2;
    const int available = style->pixelMetric(QStyle::PM_SliderSpaceAvailable, &option);
    for (int value : {0, 25, 75, 100}) { // the handle covers the mark of 50
        // The middle of the handle at that value, one pixel to the left: value 0 gives -1 + 0 + 8
        // = 7. Both sides are sampled one row inside the marks, at y 6 and y 22. Marks up to and
        // including the value are the active ones.
        const int x = -1 + QStyle::sliderPositionFromValue(0, 100, value, available) + half;
        const QColor expected = value <= 50 ? kGreen : kRed;
        EXPECT_EQ(image.pixelColor(x, 6), expected) << value;
        EXPECT_EQ(image.pixelColor(x, 22), expected) << value;
    }
    // The interval of 25 gives the five marks 0, 25, 50, 75 and 100. Row 5 is the top row of the
    // upper marks and just above the handle, which starts at y 6, so here the mark of 50 is
    // visible and counted as well.
    EXPECT_EQ(ostratest::countPixels(image, QRect(0, 5, 200, 1), kRed, 0)
                  + ostratest::countPixels(image, QRect(0, 5, 200, 1), kGreen, 0),
              5);

    // Right to left, the marks are mirrored.
    option.direction = Qt::RightToLeft;
    const QImage mirrored = complex(QStyle::CC_Slider, &option, nullptr, QSize(200, 30));
    // The position is measured from the right edge now: 200 - (0 + 8) - 1 = 191 for the minimum,
    // which is still an active mark.
    const int first = -1 + 200 - (QStyle::sliderPositionFromValue(0, 100, 0, available) + half);
    EXPECT_EQ(mirrored.pixelColor(first, 6), kGreen);

    // No interval and no page step: no marks.
    option.direction = Qt::LeftToRight;
    option.tickInterval = 0;
    option.pageStep = 0;
    const QImage none = complex(QStyle::CC_Slider, &option, nullptr, QSize(200, 30));
    EXPECT_EQ(ostratest::countPixels(none, QRect(0, 0, 200, 10), kRed, 0), 0);
}

// A range without length must not lead to a division by zero: nothing is filled and the handle
// stays at the start, where x 9 is inside its 18 pixels.
TEST_F(SliderTest, DegenerateRangesDraw)
{
    rules(kSliderRules);
    QStyleOptionSlider flat = slider(7, 7, 7);
    flat.tickInterval = 1;
    flat.tickPosition = QSlider::TicksAbove;
    const QImage image = complex(QStyle::CC_Slider, &flat, nullptr, QSize(200, 30));
    EXPECT_EQ(ostratest::countPixels(image, QRect(0, 13, 200, 4), kGreen, 0), 0);
    EXPECT_EQ(image.pixelColor(9, 15), QColor(255, 255, 255)); // handle at the start

    // A huge range with a tiny interval is drawn with a bounded number of marks.
    QStyleOptionSlider wide = slider(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0);
    wide.tickInterval = 1;
    wide.tickPosition = QSlider::TicksAbove;
    complex(QStyle::CC_Slider, &wide, nullptr, QSize(200, 30));
}

// Tabs.

class TabTest : public ElementTest
{
protected:
    // Takes text, index, shape and document mode from the bar but leaves option.position at its
    // default. First and last can therefore only be worked out from the index and the bar.
    QStyleOptionTab tab(const QTabBar &bar, int index)
    {
        QStyleOptionTab option;
        prepare(option, QRect(0, 0, 80, 30));
        option.text = bar.tabText(index);
        option.tabIndex = index;
        option.shape = bar.shape();
        option.documentMode = bar.documentMode();
        return option;
    }

    // Draws the tab so that its element is created and updated, then fetches that element. The
    // lookup repeats the same kind, control, option and widget, because a differing request would
    // not lead to the element just drawn.
    TabElement *updated(const QStyleOptionTab &option, const QWidget *widget)
    {
        style->drawControl(QStyle::CE_TabBarTab, &option, nullptr, widget);
        return served<TabElement>(RequestKind::Control, QStyle::CE_TabBarTab, &option, widget);
    }
};

// A middle tab has no hint, and an only tab is first but not last as well. A tab is immutable in a
// document mode bar that expands its tabs, until the tabs become closable.
TEST_F(TabTest, FirstLastAndImmutable)
{
    rules("TabButton { layout.width: 1; }");
    QTabBar bar;
    for (const char *text : {"One", "Two", "Three"})
        bar.addTab(QString::fromLatin1(text));
    EXPECT_EQ(hintsOf(updated(tab(bar, 0), &bar)), QStringList{"first"});
    EXPECT_TRUE(hintsOf(updated(tab(bar, 1), &bar)).isEmpty());
    EXPECT_EQ(hintsOf(updated(tab(bar, 2), &bar)), QStringList{"last"});

    QTabBar single;
    single.addTab(QStringLiteral("Only"));
    EXPECT_EQ(hintsOf(updated(tab(single, 0), &single)), QStringList{"first"});

    QTabBar document;
    document.addTab(QStringLiteral("A"));
    document.addTab(QStringLiteral("B"));
    document.setDocumentMode(true);
    document.setExpanding(true);
    EXPECT_EQ(hintsOf(updated(tab(document, 1), &document)), (QStringList{"immutable", "last"}));
    document.setTabsClosable(true);
    EXPECT_EQ(hintsOf(updated(tab(document, 1), &document)), QStringList{"last"});
}

// Qt marks the current tab with State_Selected, which here has to become Checked; Highlighted
// would bring in the rules for selected items. State_On does not make a tab checked: the states of
// the second tab must be Hovered and nothing else.
TEST_F(TabTest, SelectionIsCheckedNeverHighlighted)
{
    rules("TabButton { layout.width: 1; }");
    QTabBar bar;
    bar.addTab(QStringLiteral("One"));
    bar.addTab(QStringLiteral("Two"));
    QStyleOptionTab selected = tab(bar, 0);
    selected.state = QStyle::State_Enabled | QStyle::State_Selected;
    const Element::States a = updated(selected, &bar)->elementList.constLast()->states();
    EXPECT_TRUE(a & Element::Checked);
    EXPECT_FALSE(a & Element::Highlighted);
    QStyleOptionTab hovered = tab(bar, 1);
    hovered.state = QStyle::State_Enabled | QStyle::State_MouseOver | QStyle::State_On;
    EXPECT_EQ(updated(hovered, &bar)->elementList.constLast()->states(), Element::States(Element::Hovered));
}

TEST_F(TabTest, SizesCountTheSpacingBetweenParts)
{
    rules("TabButton { layout.spacing: 4; layout.padding: 2 6; }");
    QStyleOptionTab option;
    prepare(option, QRect(0, 0, 80, 30));
    const QSize contents(50, 20);
    // Padded contents: the contents lose half of the horizontal padding.
    auto width = [&]() { return style->sizeFromContents(QStyle::CT_TabBarTab, &option, contents).width() - 50 - 6; };
    option.text = QStringLiteral("Text");
    EXPECT_EQ(width(), 0);
    option.icon = QIcon(QPixmap(16, 16));
    EXPECT_EQ(width(), 4);
    option.rightButtonSize = QSize(16, 16);
    EXPECT_EQ(width(), 8);
    option.rightButtonSize = QSize();
    option.text.clear();
    EXPECT_EQ(width(), -4);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TabBarTabHSpace, &option), 6);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TabBarTabVSpace, &option), 2);
}

TEST_F(TabTest, WestTabsAreDrawnRotated)
{
    rules("TabButton { text.color: #ff0000; text.alignment: center center; }");
    QStyleOptionTab option;
    prepare(option, QRect(0, 0, 30, 120));
    // Without explicitly set colours in the palette the red of the rules is used for the text,
    // which the search for red pixels relies on.
    option.palette.setResolveMask(0);
    option.shape = QTabBar::RoundedWest;
    option.text = QStringLiteral("Vertical tab");
    const QImage image = control(QStyle::CE_TabBarTabLabel, &option, nullptr, QSize(30, 120));
    // Grows to the smallest rectangle around all nearly red pixels. Text running along the tab
    // makes it much taller than wide, whatever the exact letter shapes. Unrotated text would not
    // pass the ratio of 2.
    QRect red;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (ostratest::near(image.pixelColor(x, y), kRed, 80))
                red |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(red.isEmpty());
    EXPECT_GT(red.height(), 2 * red.width());
    // Only the label was drawn, so the element is looked up under the label's control and not
    // under the whole tab's. The option has a text and no icon, which gives the text-only display.
    auto *element = served<TabElement>(RequestKind::Control, QStyle::CE_TabBarTabLabel, &option);
    EXPECT_EQ(element->elementList.constLast()->attribute(QStringLiteral("direction")).toString(),
              QStringLiteral("left"));
    EXPECT_EQ(element->elementList.constLast()->attribute(QStringLiteral("display")).toString(),
              QStringLiteral("text-only"));
}

// The answers come from different elements: the scroll button width from TabScrollButton, the
// others from TabBar. Each value in the rules is distinct, so a mix-up between two metrics would
// show.
TEST_F(TabTest, TabBarHintsMetricsAndBase)
{
    rules(R"(
        TabBar { layout.height: 3; layout.alignment: center; text.elide: none; icon.size: 20; border.bottom: 2 #0000ff;
                 background.color: #ff0000; }
        TabScrollButton { layout.size: 17; }
        TabWidget { background.color: #00ff00; }
    )");
    QStyleOptionTabBarBase base;
    prepare(base, QRect(0, 0, 100, 10));
    EXPECT_EQ(style->styleHint(QStyle::SH_TabBar_Alignment, &base), int(Qt::AlignHCenter));
    EXPECT_EQ(style->styleHint(QStyle::SH_TabBar_ElideMode, &base), int(Qt::ElideNone));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TabBarBaseHeight, &base), 3);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, &base), 17);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TabBarIconSize, &base), 20);
    const QImage image = primitive(QStyle::PE_FrameTabBarBase, &base);
    // The base is 10 high, so the border of 2 covers rows 8 and 9. Row 4 stays transparent
    // although the TabBar rules name a red background: only the border is painted here.
    EXPECT_EQ(image.pixelColor(50, 9), kBlue);
    EXPECT_EQ(image.pixelColor(50, 4).alpha(), 0);
    QStyleOptionTabWidgetFrame frame;
    prepare(frame, QRect(0, 0, 100, 50));
    EXPECT_EQ(primitive(QStyle::PE_FrameTabWidget, &frame).pixelColor(50, 25), kGreen);

    // Rules that set neither alignment nor elide mode give left and right-eliding as defaults.
    rules("TabBar { layout.width: 1; }");
    EXPECT_EQ(style->styleHint(QStyle::SH_TabBar_Alignment, &base), int(Qt::AlignLeft));
    EXPECT_EQ(style->styleHint(QStyle::SH_TabBar_ElideMode, &base), int(Qt::ElideRight));
    // Without a tab bar base option the common style answers.
    QStyleOption plain;
    // The qualified call skips the override in the style and asks the common style directly, so
    // both sides must agree whatever value that is.
    EXPECT_EQ(style->styleHint(QStyle::SH_TabBar_ElideMode, &plain),
              style->QCommonStyle::styleHint(QStyle::SH_TabBar_ElideMode, &plain));
}

} // namespace
