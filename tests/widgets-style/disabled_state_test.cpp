// Disabled controls in the example style: a disabled item of a real menu,
// and real widgets of every kind that the style file gives a ":disabled"
// rule, each painted offscreen next to its enabled self. The colour of the
// disabled rule shows in the disabled one only.

#include "elementFixture.hpp"
#include "exampleStyleColours.hpp"

#include "elements/menuElements.hpp"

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

} // namespace
