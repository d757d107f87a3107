// Disabled controls in the example style: a disabled item of a real menu,
// and real widgets of every kind that the style file gives a ":disabled"
// rule, each painted offscreen next to its enabled self. The colour of the
// disabled rule shows in the disabled one only. And the look of a disabled
// part whose rules give it none of its own.

#include "elementFixture.hpp"
#include "exampleStyleColours.hpp"

#include "disabledLook.hpp"
#include "elements/menuElements.hpp"
#include "probeElement.hpp"

#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace ostratest;

// The text colour the example style gives disabled controls.
const QColor kDisabledText(0xa5, 0xa8, 0xab);

// Qt's widgets and menus, with the options they hand to the style.
template <typename T>
class QtProbe : public T
{
public:
    using T::initStyleOption;
    using T::T;
};

// The darkest opaque pixel: the colour of a text's full strokes.
QColor darkestPixel(const QImage &image)
{
    QColor result;
    int least = 3 * 255 + 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255 && c.red() + c.green() + c.blue() < least) {
                least = c.red() + c.green() + c.blue();
                result = c;
            }
        }
    }
    return result;
}

std::string colourName(const QColor &color)
{
    return color.isValid() ? color.name().toStdString() : "none";
}

class DisabledStateTest : public ElementTest
{
protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        QFile file(QStringLiteral(OSTRA_EXAMPLE_STYLE));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        rules(file.readAll());
    }
};

struct DisabledMenuCase {
    const char *name;
    QStyle::State extra; // what a shown menu adds to its options
};

TEST_F(DisabledStateTest, ADisabledMenuItemShowsTheDisabledTextColour)
{
    QtProbe<QMenu> menu;
    style->polish(&menu);
    QAction *enabled = menu.addAction(QStringLiteral("Enabled item"));
    QAction *disabled = menu.addAction(QStringLiteral("Disabled item"));
    disabled->setEnabled(false);
    QAction *checkable = menu.addAction(QStringLiteral("Check"));
    checkable->setCheckable(true);
    QAction *disabledCheckable = menu.addAction(QStringLiteral("Disabled check"));
    disabledCheckable->setCheckable(true);
    disabledCheckable->setEnabled(false);
    menu.adjustSize(); // the menu learns that it has checkable items

    const DisabledMenuCase cases[] = {
        {"menu not shown", QStyle::State_None},
        {"active menu", QStyle::State_Active},
    };
    for (const DisabledMenuCase &c : cases) {
        QStyleOptionMenuItem option;
        const auto paintItem = [&](QAction *action) {
            menu.initStyleOption(&option, action);
            option.state |= c.extra;
            option.rect = QRect(0, 0, 200, 24);
            return control(QStyle::CE_MenuItem, &option, &menu, QSize(200, 24));
        };
        EXPECT_TRUE(near(darkestPixel(paintItem(disabled)), kDisabledText, 2))
            << c.name << ": " << colourName(darkestPixel(paintItem(disabled)));
        EXPECT_TRUE(near(darkestPixel(paintItem(enabled)), kText, 2))
            << c.name << ": " << colourName(darkestPixel(paintItem(enabled)));

        // The check indicator of a disabled item is a disabled check box's.
        const auto indicatorFill = [&](QAction *action) {
            const QImage image = paintItem(action);
            auto *element = served<MenuItemElement>(RequestKind::Control, QStyle::CE_MenuItem, &option, &menu);
            if (!element)
                return QColor();
            return image.pixelColor(element->subElements.value(QStringLiteral("Indicator")).rect.center().toPoint());
        };
        EXPECT_EQ(indicatorFill(disabledCheckable), kWindow)
            << c.name << ": " << colourName(indicatorFill(disabledCheckable));
        EXPECT_EQ(indicatorFill(checkable), kBase) << c.name << ": " << colourName(indicatorFill(checkable));
    }
}

struct DisabledControlCase {
    const char *name;
    std::function<QWidget *()> make;
    // What the disabled rule decides, and where it shows.
    enum Place { Text, IndicatorFill } place;
    QColor disabled;
    QColor enabled;
};

template <typename T>
std::function<QWidget *()> widgetMaker(const char *text, const std::function<void(T *)> &set = {})
{
    return [text, set] {
        auto *widget = new QtProbe<T>(QString::fromLatin1(text));
        if (set)
            set(widget);
        return widget;
    };
}

TEST_F(DisabledStateTest, EveryControlWithADisabledRuleShowsItsColours)
{
    using Case = DisabledControlCase;
    const Case cases[] = {
        {"push button", widgetMaker<QPushButton>("Push button"), Case::Text, kDisabledText, kText},
        {"flat push button", widgetMaker<QPushButton>("Flat button", [](QPushButton *b) { b->setFlat(true); }),
         Case::Text, kDisabledText, kText},
        {"default push button", widgetMaker<QPushButton>("Default", [](QPushButton *b) { b->setDefault(true); }),
         Case::Text, kDisabledText, kText},
        {"check box", widgetMaker<QCheckBox>("Check box"), Case::IndicatorFill, kWindow, kBase},
        {"radio button", widgetMaker<QRadioButton>("Radio button"), Case::IndicatorFill, kWindow, kBase},
    };
    for (const Case &c : cases) {
        // A control inside a window that is not the active one, as in a
        // window in the background.
        const auto probe = [&](bool enabled) {
            QWidget window;
            window.resize(160, 32);
            QWidget *widget = c.make();
            widget->setParent(&window);
            widget->setStyle(style.get());
            widget->setEnabled(enabled);
            widget->setGeometry(0, 0, 160, 32);
            QImage image = transparentImage(160, 32);
            widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            if (c.place == DisabledControlCase::Text)
                return darkestPixel(image);
            QStyleOptionButton option;
            const auto indicator = [&](auto *button, QStyle::SubElement element) {
                button->initStyleOption(&option);
                return style->subElementRect(element, &option, widget);
            };
            QRect rect;
            if (auto *box = dynamic_cast<QtProbe<QCheckBox> *>(widget))
                rect = indicator(box, QStyle::SE_CheckBoxIndicator);
            else if (auto *radio = dynamic_cast<QtProbe<QRadioButton> *>(widget))
                rect = indicator(radio, QStyle::SE_RadioButtonIndicator);
            return rect.isEmpty() ? QColor() : image.pixelColor(rect.center());
        };
        const QColor off = probe(false);
        const QColor on = probe(true);
        EXPECT_TRUE(near(off, c.disabled, 2)) << c.name << ": " << colourName(off);
        EXPECT_TRUE(near(on, c.enabled, 2)) << c.name << ": " << colourName(on);
    }
}

// Two answers of the style compared by what they paint.
struct LookCase {
    const char *name;
    QByteArray first;
    QByteArray second;
    bool same;
};

Ostra::Properties::StylePropertyGroup *answer(const QByteArray &rules, std::vector<Ostra::Style::Ptr> &keep)
{
    keep.push_back(Ostra::Style::fromData(rules));
    auto query = std::make_shared<Ostra::ElementQuery>(keep.back());
    Ostra::Element::Ptr part = Ostra::Element::create();
    part->setType(QStringLiteral("Part"));
    query->setElements({part});
    query->execute();
    return query->properties();
}

TEST(DisabledLook, AnswersPaintAlikeWhenTheirColoursImagesIconsAndTextsAre)
{
    const QByteArray base = "Part { background.color: #ff0000; border: 1 #00ff00; text.color: #0000ff; ";
    const LookCase cases[] = {
        {"the same rules", base + "}", base + "}", true},
        {"another layout", base + "}", base + "layout.padding: 4; layout.width: 30; corners: 3; }", true},
        {"another background", base + "}", base + "background.color: #ff0001; }", false},
        {"another image", base + "}", base + "background.image: \"a.png\"; }", false},
        {"another mask colour", base + "background.image.mask-color: #000; }",
         base + "background.image.mask-color: #111; }", false},
        {"another border colour", base + "}", base + "border.left.color: #000; }", false},
        {"another border size", base + "}", base + "border.bottom.size: 2; }", false},
        {"another icon", base + "}", base + "icon.name: go-up; }", false},
        {"another icon colour", base + "}", base + "icon.color: #123456; }", false},
        {"another text colour", base + "}", base + "text.color: #0000fe; }", false},
        {"another font", base + "}", base + "text.font: bold; }", false},
    };
    std::vector<Ostra::Style::Ptr> keep;
    for (const LookCase &c : cases) {
        const auto *a = answer(c.first, keep);
        const auto *b = answer(c.second, keep);
        EXPECT_EQ(sameLook(a, b), c.same) << c.name;
        EXPECT_EQ(sameLook(b, a), c.same) << c.name;
    }
    EXPECT_TRUE(sameLook(nullptr, nullptr));
    EXPECT_FALSE(sameLook(answer(base + "}", keep), nullptr));
    EXPECT_FALSE(sameLook(nullptr, answer(base + "}", keep)));
}

const QColor kPanel(0xff, 0x00, 0x00);
const QColor kPanelText(0x00, 0x00, 0xff);
const QColor kDisabledRuleText(0x00, 0xc0, 0x00);

// A part painted from its own rules: panel and text.
class DisabledLookTest : public ElementTest
{
protected:
    QImage paintPart(ProbeElement &element)
    {
        element.update();
        return paint(QSize(120, 24), [&](QPainter *p) { element.paint(p, DrawTarget()); });
    }

    static QStyleOptionButton buttonOption(QStyle::State state)
    {
        QStyleOptionButton option;
        prepare(option, QRect(0, 0, 120, 24), state);
        option.text = QStringLiteral("MMMM");
        return option;
    }

    std::unique_ptr<ProbeElement> part(const QStyleOption *option, const QWidget *widget = nullptr)
    {
        auto element = std::make_unique<ProbeElement>(option, style.get(), widget);
        element->type = QStringLiteral("Part");
        element->names = {QStringLiteral("Text")};
        return element;
    }

    // The pixels of a text colour (with the edges that blend into the panel).
    static int textPixels(const QImage &image, const QColor &color)
    {
        return ostratest::countPixels(image, image.rect(), color, 24);
    }
};

QColor halfway(const QColor &a, const QColor &b)
{
    return QColor((a.red() + b.red() + 1) / 2, (a.green() + b.green() + 1) / 2, (a.blue() + b.blue() + 1) / 2);
}

struct FallbackCase {
    const char *name;
    QByteArray rules;
    QStyle::State state;
    QPalette::ColorGroup group;
    bool faded; // panel faded, text in the palette's disabled text colour
    QColor text; // the text colour otherwise
};

TEST_F(DisabledLookTest, ADisabledPartWithoutADisabledLookIsFadedWithTheDisabledText)
{
    const QByteArray plain = "Part { background.color: #ff0000; text.color: #0000ff; }";
    const QByteArray withRule = plain + " Part:disabled { text.color: #00c000; }";
    // A rule for enabled parts only also gives the disabled one a look.
    const QByteArray enabledOnly = "Part { text.color: #0000ff; } Part:!disabled { background.color: #ff0000; }";
    const FallbackCase cases[] = {
        {"enabled", plain, QStyle::State_Enabled, QPalette::Active, false, kPanelText},
        {"disabled", plain, QStyle::State_Raised, QPalette::Disabled, true, {}},
        {"disabled without a state bit", plain, QStyle::State_None, QPalette::Disabled, true, {}},
        {"disabled with a rule", withRule, QStyle::State_Raised, QPalette::Disabled, false, kDisabledRuleText},
        {"enabled with a rule", withRule, QStyle::State_Enabled, QPalette::Active, false, kPanelText},
        {"disabled with a rule for enabled parts", enabledOnly, QStyle::State_Raised, QPalette::Disabled, false,
         kPanelText},
    };
    for (const FallbackCase &c : cases) {
        rules(c.rules);
        QStyleOptionButton option = buttonOption(c.state);
        option.palette.setCurrentColorGroup(c.group);
        auto element = part(&option);
        const QImage image = paintPart(*element);
        const QColor panel = image.pixelColor(115, 21);
        const QColor disabledText = disabledTextColor(option.palette);
        if (c.faded) {
            const QColor expected = halfway(kPanel, option.palette.color(QPalette::Disabled, QPalette::Window));
            EXPECT_TRUE(ostratest::near(panel, expected, 1)) << c.name << ": " << panel.name().toStdString();
            EXPECT_GT(textPixels(image, disabledText), 5) << c.name;
            EXPECT_EQ(textPixels(image, kPanelText), 0) << c.name;
        } else {
            if (c.rules != enabledOnly || c.state & QStyle::State_Enabled)
                EXPECT_EQ(panel, kPanel) << c.name << ": " << panel.name().toStdString();
            EXPECT_GT(textPixels(image, c.text), 5) << c.name;
        }
        // The part's elements keep its states after the second query.
        ASSERT_FALSE(element->elementList.isEmpty()) << c.name;
        EXPECT_EQ(element->elementList.constLast()->states(), element->states()) << c.name;
    }
}

TEST_F(DisabledLookTest, APartEnabledAgainLooksEnabled)
{
    rules("Part { background.color: #ff0000; text.color: #0000ff; }");
    QStyleOptionButton option = buttonOption(QStyle::State_Raised);
    auto element = part(&option);
    EXPECT_NE(paintPart(*element).pixelColor(115, 21), kPanel);
    option.state = QStyle::State_Enabled;
    const QImage again = paintPart(*element);
    EXPECT_EQ(again.pixelColor(115, 21), kPanel);
    EXPECT_GT(textPixels(again, kPanelText), 5);
}

TEST_F(DisabledLookTest, ADisabledPartTakesThePalettesDisabledGroupWhateverItsPalettesGroup)
{
    // The title bar of an inactive MDI window in a disabled window: no state
    // bit, a palette of its own in its inactive group, a disabled widget.
    rules("Part { text.color: #0000ff; } Part:disabled { text.color: #00c000; }");
    QStyleOptionButton option = buttonOption(QStyle::State_None);
    const QColor inactiveText(0x10, 0x10, 0x10);
    const QColor disabledText(0xc0, 0x00, 0xc0);
    option.palette.setColor(QPalette::Inactive, QPalette::Text, inactiveText);
    option.palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    option.palette.setCurrentColorGroup(QPalette::Inactive);
    QWidget window;
    window.setEnabled(false);
    auto element = part(&option, &window);
    const QImage image = paintPart(*element);
    EXPECT_GT(textPixels(image, disabledText), 5);
    EXPECT_EQ(textPixels(image, inactiveText), 0);

    // The same part in an enabled window keeps its palette's group.
    QWidget shown;
    auto enabled = part(&option, &shown);
    EXPECT_GT(textPixels(paintPart(*enabled), inactiveText), 5);
}

} // namespace
