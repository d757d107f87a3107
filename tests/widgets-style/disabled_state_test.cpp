// Disabled controls in the example style: a disabled item of a real menu,
// and real widgets of every kind that the style file gives a ":disabled"
// rule, each painted offscreen next to its enabled self. The colour of the
// disabled rule shows in the disabled one only. And the look of disabled
// parts whose rules name some of their colours, all of them or none.

#include "elementFixture.hpp"
#include "exampleStyleColours.hpp"

#include "elements/menuElements.hpp"
#include "probeElement.hpp"

#include <QCheckBox>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>
#include <optional>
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

// What a disabled part looks like by rules written for the test: the style
// engine gives it the colours its ":disabled" rules name and mutes the rest
// halfway toward the style's window colour; the painter paints that.

// The window colour of the rules below, and the colours of their part.
const QColor kWindowWhite(0xff, 0xff, 0xff);
const QColor kPanel(0xff, 0x00, 0x00);
const QColor kEdge(0x00, 0x00, 0xff);
const QColor kPanelText(0x00, 0x00, 0x00);
const QByteArray kButtonRules = "ApplicationWindow { background.color: #ffffff; }\n"
                                "Button { layout.height: 32; background.color: #ff0000; border: 2 #0000ff;"
                                " text.color: #000000; text.alignment: center center; }\n";

QColor halfway(const QColor &a, const QColor &b)
{
    return QColor((a.red() + b.red() + 1) / 2, (a.green() + b.green() + 1) / 2, (a.blue() + b.blue() + 1) / 2);
}

QColor muted(const QColor &color)
{
    return halfway(color, kWindowWhite);
}

struct ButtonLookCase {
    const char *name;
    QByteArray disabledRule;
    QColor panel;
    QColor edge;
    QColor text;
    bool roundCorners = false; // the rule's corners show
};

// The pixels of a text colour in the middle of the button, where its label is.
int labelPixels(const QImage &image, const QColor &color)
{
    return ostratest::countPixels(image, QRect(40, 6, 80, 20), color, 2);
}

TEST_F(DisabledStateTest, ADisabledButtonShowsWhatItsDisabledRuleNamesAndMutedColoursElsewhere)
{
    const ButtonLookCase cases[] = {
        {"no disabled rule", "", muted(kPanel), muted(kEdge), muted(kPanelText)},
        {"a rule naming only the text colour", "Button:disabled { text.color: #00c000; }", muted(kPanel), muted(kEdge),
         QColor(0x00, 0xc0, 0x00)},
        {"a full rule", "Button:disabled { background.color: #00ffff; border.color: #ff00ff; text.color: #008000; }",
         QColor(0x00, 0xff, 0xff), QColor(0xff, 0x00, 0xff), QColor(0x00, 0x80, 0x00)},
        {"a full rule restating the enabled colours",
         "Button:disabled { background.color: #ff0000; border.color: #0000ff; text.color: #000000; }", kPanel, kEdge,
         kPanelText},
        {"a rule naming only the corners", "Button:disabled { corners: 8; }", muted(kPanel), muted(kEdge),
         muted(kPanelText), true},
    };
    for (const ButtonLookCase &c : cases) {
        rules(kButtonRules + c.disabledRule);
        const auto render = [&](bool enabled) {
            QWidget window;
            window.resize(160, 32);
            auto *button = new QPushButton(QStringLiteral("MMMM"), &window);
            button->setStyle(style.get());
            button->setEnabled(enabled);
            button->setGeometry(0, 0, 160, 32);
            QImage image = transparentImage(160, 32);
            button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        for (const bool enabled : {false, true}) {
            const QImage image = render(enabled);
            const std::string name = std::string(c.name) + (enabled ? ", enabled" : ", disabled");
            const QColor panel = enabled ? kPanel : c.panel;
            const QColor edge = enabled ? kEdge : c.edge;
            const QColor text = enabled ? kPanelText : c.text;
            EXPECT_TRUE(near(image.pixelColor(10, 16), panel, 1))
                << name << ": " << colourName(image.pixelColor(10, 16));
            EXPECT_TRUE(near(image.pixelColor(0, 16), edge, 1)) << name << ": " << colourName(image.pixelColor(0, 16));
            EXPECT_TRUE(near(image.pixelColor(80, 0), edge, 1)) << name << ": " << colourName(image.pixelColor(80, 0));
            EXPECT_GT(labelPixels(image, text), 5) << name;
            if (text != kPanelText) {
                EXPECT_EQ(labelPixels(image, kPanelText), 0) << name;
            }
            const bool round = !enabled && c.roundCorners;
            EXPECT_EQ(image.pixelColor(0, 0).alpha() == 0, round) << name << ": " << colourName(image.pixelColor(0, 0));
        }
    }
}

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

const QColor kPartText(0x00, 0x00, 0xff);
const QColor kDisabledRuleText(0x00, 0xc0, 0x00);
const QByteArray kWindowRule = "ApplicationWindow { background.color: #ffffff; } ";

struct DisabledPartCase {
    const char *name;
    QByteArray rules;
    QStyle::State state;
    QPalette::ColorGroup group;
    QColor panel;
    QColor text;
};

TEST_F(DisabledLookTest, APartIsDisabledByItsStatesWhateverItsOptionCarries)
{
    const QByteArray plain = kWindowRule + "Part { background.color: #ff0000; text.color: #0000ff; }";
    const QByteArray withRule = plain + " Part:disabled { text.color: #00c000; }";
    // A rule for enabled parts only does not reach the disabled one.
    const QByteArray enabledOnly =
        kWindowRule + "Part { text.color: #0000ff; } Part:!disabled { background.color: #ff0000; }";
    const QColor none = Qt::transparent;
    const DisabledPartCase cases[] = {
        {"enabled", plain, QStyle::State_Enabled, QPalette::Active, kPanel, kPartText},
        {"disabled", plain, QStyle::State_Raised, QPalette::Disabled, muted(kPanel), muted(kPartText)},
        {"disabled without a state bit", plain, QStyle::State_None, QPalette::Disabled, muted(kPanel),
         muted(kPartText)},
        {"disabled with a rule", withRule, QStyle::State_Raised, QPalette::Disabled, muted(kPanel), kDisabledRuleText},
        {"enabled with a rule", withRule, QStyle::State_Enabled, QPalette::Active, kPanel, kPartText},
        {"disabled with a rule for enabled parts", enabledOnly, QStyle::State_Raised, QPalette::Disabled, none,
         muted(kPartText)},
    };
    for (const DisabledPartCase &c : cases) {
        rules(c.rules);
        QStyleOptionButton option = buttonOption(c.state);
        option.palette.setCurrentColorGroup(c.group);
        auto element = part(&option);
        const QImage image = paintPart(*element);
        const QColor panel = image.pixelColor(115, 21);
        EXPECT_TRUE(ostratest::near(panel, c.panel, 1)) << c.name << ": " << colourName(panel);
        EXPECT_GT(textPixels(image, c.text), 5) << c.name;
        if (c.text != kPartText) {
            EXPECT_EQ(textPixels(image, kPartText), 0) << c.name;
        }
    }
}

TEST_F(DisabledLookTest, APartEnabledAgainLooksEnabled)
{
    rules(kWindowRule + "Part { background.color: #ff0000; text.color: #0000ff; }");
    QStyleOptionButton option = buttonOption(QStyle::State_Raised);
    auto element = part(&option);
    EXPECT_TRUE(ostratest::near(paintPart(*element).pixelColor(115, 21), muted(kPanel), 1));
    option.state = QStyle::State_Enabled;
    const QImage again = paintPart(*element);
    EXPECT_EQ(again.pixelColor(115, 21), kPanel);
    EXPECT_GT(textPixels(again, kPartText), 5);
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

// A style that keeps what its last text was told of the part's state.
class TextRecordingStyle : public OstraStyle
{
public:
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole) const override
    {
        textEnabled = enabled;
        OstraStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    }

    mutable std::optional<bool> textEnabled;
};

struct PartReadingCase {
    const char *name;
    QStyle::State state;
    QPalette::ColorGroup group;
    bool widgetEnabled; // the part's widget
    bool disabled;
};

// Options with and without state bits, and whether their part is disabled:
// one without any bit only by a disabled palette or a disabled widget.
const PartReadingCase kPartReadings[] = {
    {"enabled", QStyle::State_Enabled, QPalette::Active, true, false},
    {"no state bit", QStyle::State_None, QPalette::Active, true, false},
    {"no state bit, inactive palette", QStyle::State_None, QPalette::Inactive, true, false},
    {"no state bit, disabled palette", QStyle::State_None, QPalette::Disabled, true, true},
    {"no state bit, disabled widget", QStyle::State_None, QPalette::Active, false, true},
    {"a state bit but not enabled", QStyle::State_Raised, QPalette::Active, true, true},
};

TEST_F(DisabledLookTest, APartsIconAndTextAreDisabledExactlyWhenItsStatesAre)
{
    // The bullet glyph of the style engine: opaque in the middle when it is
    // drawn normal, faded there when it is drawn disabled.
    TextRecordingStyle recorder; // a style object loads the default style: before the rules
    rules(kWindowRule + "Part { icon.name: media-record-symbolic; icon.color: #0000ff; }");
    for (const PartReadingCase &c : kPartReadings) {
        QStyleOptionButton option = buttonOption(c.state);
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        option.icon = QIcon(blank); // a part with an icon, drawn as its rules name it
        option.iconSize = QSize(16, 16);
        option.palette.setCurrentColorGroup(c.group);
        QWidget widget;
        widget.setEnabled(c.widgetEnabled);
        ProbeElement element(&option, &recorder, &widget);
        element.type = QStringLiteral("Part");
        element.names = {QStringLiteral("Icon"), QStringLiteral("Text")};
        recorder.textEnabled.reset();
        const QImage image = paintPart(element);

        EXPECT_EQ(element.drawnDisabled(), c.disabled) << c.name;
        const QRectF icon = element.subElementRectOf(QStringLiteral("Icon"));
        ASSERT_EQ(icon.size(), QSizeF(16, 16)) << c.name;
        const int alpha = image.pixelColor(icon.center().toPoint()).alpha();
        if (c.disabled)
            EXPECT_LT(alpha, 160) << c.name << ": alpha " << alpha;
        else
            EXPECT_EQ(alpha, 255) << c.name;
        ASSERT_TRUE(recorder.textEnabled.has_value()) << c.name;
        EXPECT_EQ(*recorder.textEnabled, !c.disabled) << c.name;
    }
}

TEST_F(DisabledStateTest, AnItemsCheckBoxIsDisabledExactlyWhenTheItemIs)
{
    rules("ItemViewItem CheckBox { layout.size: 12; }\n"
          "CheckBox Indicator { layout.size: 12; background.color: #00ff00; }\n"
          "CheckBox Indicator:disabled { background.color: #ff00ff; }");
    const QColor enabledFill(0x00, 0xff, 0x00);
    const QColor disabledFill(0xff, 0x00, 0xff);
    for (const PartReadingCase &c : kPartReadings) {
        QListView view;
        view.setEnabled(c.widgetEnabled);
        QStyleOptionViewItem option;
        prepare(option, QRect(0, 0, 160, 24), c.state);
        option.palette.setCurrentColorGroup(c.group);
        option.text = QStringLiteral("Item");
        option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator;
        option.checkState = Qt::Checked;
        option.widget = &view;
        const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
        const QImage image = control(QStyle::CE_ItemViewItem, &option, &view, QSize(160, 24));
        const QColor fill = image.pixelColor(check.center());
        EXPECT_EQ(fill, c.disabled ? disabledFill : enabledFill) << c.name << ": " << colourName(fill);
    }
}

} // namespace
