// Combo boxes, spin boxes, line edits, tool bars, tool box tabs and arrow
// indicators.

#include "elementFixture.hpp"

#include "elements/inputFieldElements.hpp"
#include "elements/toolBarElements.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

class FieldTest : public ElementTest
{
protected:
    QStyleOptionComboBox combo()
    {
        QStyleOptionComboBox option;
        prepare(option, QRect(0, 0, 120, 30));
        option.currentText = QStringLiteral("Item");
        option.subControls = QStyle::SC_All;
        return option;
    }

    QStyleOptionSpinBox spin(QAbstractSpinBox::ButtonSymbols symbols = QAbstractSpinBox::UpDownArrows)
    {
        QStyleOptionSpinBox option;
        prepare(option, QRect(0, 0, 100, 30));
        option.buttonSymbols = symbols;
        option.subControls = QStyle::SC_All;
        option.frame = true;
        return option;
    }
};

const QByteArray kComboRules = R"(
    ComboBox { layout.padding: 4 6; layout.spacing: 4; border: 1 #0000ff; background.color: #ff0000;
               text.color: #00ff00; icon.alignment: start center 0; text.alignment: start 0 1; }
    ComboBox Indicator { layout.size: 16; layout.alignment: end center; icon.name: arrow-down-symbolic; }
)";

TEST_F(FieldTest, ComboBoxRectangles)
{
    rules(kComboRules);
    QStyleOptionComboBox option = combo();
    const QRect arrow = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow);
    // The indicator at the end of the content, widened by the spacing.
    EXPECT_EQ(arrow, QRect(120 - 6 - 16 - 4 - 4, 7, 16 + 8, 16));
    const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField);
    // No icon: the field starts at the text less the left padding.
    EXPECT_EQ(field, QRect(0, 1, 120 - 2 - arrow.width(), 28));
    EXPECT_EQ(style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxListBoxPopup), option.rect);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ComboBoxFrameWidth, &option), 1);

    option.direction = Qt::RightToLeft;
    EXPECT_EQ(style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow),
              QStyle::visualRect(Qt::RightToLeft, option.rect, arrow));
}

TEST_F(FieldTest, ComboBoxSizeAddsTheIndicator)
{
    rules(kComboRules);
    QStyleOptionComboBox option = combo();
    // Contents and the indicator each get the padding.
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(50, 16)), QSize(62 + 4 + 28, 24));
}

TEST_F(FieldTest, EditableAndFlatComboBoxes)
{
    rules(kComboRules);
    QStyleOptionComboBox option = combo();
    option.palette.setResolveMask(0);
    QPixmap blue(16, 16);
    blue.fill(QColor(0, 0, 255));
    option.currentIcon = QIcon(blue);
    option.iconSize = QSize(16, 16);
    option.editable = true;
    const QImage label = control(QStyle::CE_ComboBoxLabel, &option);
    EXPECT_GT(ostratest::countPixels(label, label.rect(), QColor(0, 0, 255), 10), 100);
    EXPECT_EQ(ostratest::countPixels(label, label.rect(), QColor(0, 255, 0), 80), 0);
    option.editable = false;
    const QImage shown = control(QStyle::CE_ComboBoxLabel, &option);
    EXPECT_GT(ostratest::countPixels(shown, shown.rect(), QColor(0, 255, 0), 80), 5);

    option.frame = false;
    // Without a frame only the background inside the border is painted.
    const QImage flat = complex(QStyle::CC_ComboBox, &option);
    EXPECT_EQ(flat.pixelColor(0, 15).alpha(), 0);
    EXPECT_EQ(flat.pixelColor(5, 15), QColor(255, 0, 0));
    EXPECT_EQ(hintsOf(served<ComboBoxElement>(RequestKind::ComplexControl, QStyle::CC_ComboBox, &option)),
              QStringList{"flat"});
    option.frame = true;
    EXPECT_EQ(complex(QStyle::CC_ComboBox, &option).pixelColor(0, 15), QColor(0, 0, 255));
}

TEST_F(FieldTest, SpinBoxRectangles)
{
    rules(
        "SpinBox Indicator { layout.size: 20 15; layout.alignment: end top; }\nSpinBox { layout.size: 140 40; border: 1 #000; }");
    QStyleOptionSpinBox option = spin();
    EXPECT_EQ(style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp), QRect(80, 0, 20, 15));
    EXPECT_EQ(style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown), QRect(80, 15, 20, 15));
    EXPECT_EQ(style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField), QRect(0, 0, 80, 30));
    EXPECT_EQ(style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxFrame), QRect(0, 0, 140, 40));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_SpinBoxFrameWidth, &option), 1);
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_SpinBox, &option, QSize(30, 16)), QSize(30 + 2 + 20, 30));
    style->drawComplexControl(QStyle::CC_SpinBox, &option, nullptr);
    EXPECT_EQ(hintsOf(served<SpinBoxElement>(RequestKind::ComplexControl, QStyle::CC_SpinBox, &option)),
              QStringList{"constrained"});

    QStyleOptionSpinBox none = spin(QAbstractSpinBox::NoButtons);
    EXPECT_EQ(style->subControlRect(QStyle::CC_SpinBox, &none, QStyle::SC_SpinBoxUp), QRect(0, 0, 0, 0));
    EXPECT_EQ(style->subControlRect(QStyle::CC_SpinBox, &none, QStyle::SC_SpinBoxDown), QRect(0, 0, 0, 0));
    EXPECT_EQ(style->subControlRect(QStyle::CC_SpinBox, &none, QStyle::SC_SpinBoxEditField), none.rect);
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_SpinBox, &none, QSize(30, 16)), QSize(32, 18));
}

TEST_F(FieldTest, SpinBoxButtonsFollowTheButtonSymbols)
{
    QTemporaryDir icons;
    const struct {
        const char *name;
        QColor color;
    } files[] = {
        {"spinbox-increase", QColor(255, 0, 0)},
        {"spinbox-decrease", QColor(0, 255, 0)},
        {"arrow-up-symbolic", QColor(0, 0, 0)},
        {"arrow-down-symbolic", QColor(0, 0, 0)},
    };
    for (const auto &file : files) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(file.color);
        ASSERT_TRUE(image.save(icons.filePath(QString::fromLatin1(file.name) + QStringLiteral(".png"))));
    }
    rules(
        "@icon-directory \"" + icons.path().toUtf8()
        + "\";\nSpinBox Indicator { layout.size: 20 15; layout.alignment: end top; }\nSpinBox { icon.color: #0000ff; }");
    QStyleOptionSpinBox plus = spin(QAbstractSpinBox::PlusMinus);
    const QImage signs = complex(QStyle::CC_SpinBox, &plus);
    EXPECT_EQ(signs.pixelColor(90, 7), QColor(255, 0, 0));
    EXPECT_EQ(signs.pixelColor(90, 22), QColor(0, 255, 0));
    QStyleOptionSpinBox arrows = spin(QAbstractSpinBox::UpDownArrows);
    const QImage arrowImage = complex(QStyle::CC_SpinBox, &arrows);
    EXPECT_EQ(arrowImage.pixelColor(90, 7), QColor(0, 0, 255));
    EXPECT_EQ(arrowImage.pixelColor(90, 22), QColor(0, 0, 255));
    QStyleOptionSpinBox none = spin(QAbstractSpinBox::NoButtons);
    const QImage plain = complex(QStyle::CC_SpinBox, &none);
    EXPECT_EQ(ostratest::countPixels(plain, plain.rect(), QColor(0, 0, 255), 40), 0);
}

TEST_F(FieldTest, LineEdits)
{
    rules(R"(
        TextField { layout.inset: 1; layout.padding: 2 3; background.color: #ff0000; border: 1 #0000ff; }
        TextField.inside-table { background.color: #00ff00; }
        LineEditIconSize { layout.size: 18; }
        TextField TextField { layout.padding: 1 2 3 4; }
    )");
    QStyleOptionFrame option;
    prepare(option, QRect(0, 0, 100, 24));
    option.lineWidth = 1;
    EXPECT_EQ(style->subElementRect(QStyle::SE_LineEditContents, &option), QRect(1 + 3, 1 + 2, 98 - 6, 22 - 4));
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(50, 14)), QSize(56, 18));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_LineEditIconSize, &option), 18);
    // (3 + 2 + 3 + 2) / 4, truncated.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_LineEditIconMargin, &option), 2);

    // Without a widget nothing is painted; inside a combo or spin box neither.
    EXPECT_EQ(empty(primitive(QStyle::PE_PanelLineEdit, &option)), 120 * 60);
    QLineEdit edit;
    EXPECT_EQ(primitive(QStyle::PE_PanelLineEdit, &option, &edit).pixelColor(10, 12), QColor(255, 0, 0));
    QComboBox comboBox;
    comboBox.setEditable(true);
    EXPECT_EQ(empty(primitive(QStyle::PE_PanelLineEdit, &option, comboBox.lineEdit())), 120 * 60);
    QSpinBox spinBox;
    EXPECT_EQ(empty(primitive(QStyle::PE_PanelLineEdit, &option, spinBox.findChild<QLineEdit *>())), 120 * 60);

    QTableWidget table(1, 1);
    QWidget *viewport = table.viewport();
    QLineEdit inTable(viewport);
    EXPECT_EQ(primitive(QStyle::PE_PanelLineEdit, &option, &inTable).pixelColor(10, 12), QColor(0, 255, 0));
}

TEST_F(FieldTest, LineEditIconMarginFromTheSubElementRules)
{
    // Padding left 1, top 2, right 3, bottom 4: 2.5, reported as 2.
    rules("Dialog TextField { layout.padding: 2 3 4 1; }");
    QStyleOptionFrame option;
    prepare(option, QRect(0, 0, 100, 24));
    QLineEdit edit;
    edit.setProperty("_ostra_member_list", QStringList{QStringLiteral("Dialog")});
    EXPECT_EQ(style->pixelMetric(QStyle::PM_LineEditIconMargin, &option, &edit), 2);
    auto *element = served<LineEditElement>(RequestKind::PixelMetric, QStyle::PM_LineEditIconMargin, &option, &edit);
    ASSERT_NE(element, nullptr);
    EXPECT_DOUBLE_EQ(element->pixelMetric(QStyle::PM_LineEditIconMargin), 2.5);
}

// Tool bars.

class ToolBarTest : public ElementTest
{
protected:
    QStyleOptionToolBar toolBar(Qt::ToolBarArea area, const QRect &rect)
    {
        QStyleOptionToolBar option;
        prepare(option, rect);
        option.toolBarArea = area;
        return option;
    }
};

const QByteArray kToolBarRules = R"(
    ToolBar { layout.padding: 4; layout.spacing: 3; border: 2 #000; icon.size: 22; }
    ToolBar Handle { layout.size: 4; background.color: #ff0000; }
    ToolBar Separator { layout.size: 6 2; background.color: #00ff00; }
    ToolBar Extension { layout.size: 11 13; }
)";

TEST_F(ToolBarTest, HandleAndSeparatorBars)
{
    rules(kToolBarRules);
    QStyleOptionToolBar top = toolBar(Qt::TopToolBarArea, QRect(0, 0, 10, 30));
    // In a top tool bar the handle's thickness is its layout height.
    const QImage handle = primitive(QStyle::PE_IndicatorToolBarHandle, &top);
    EXPECT_EQ(ostratest::countPixels(handle, QRect(3, 0, 4, 30), QColor(255, 0, 0), 0), 4 * 30);
    EXPECT_EQ(ostratest::countPixels(handle, QRect(0, 0, 3, 30), Qt::transparent, 0), 3 * 30);
    EXPECT_EQ(ostratest::countPixels(handle, QRect(7, 0, 3, 30), Qt::transparent, 0), 3 * 30);

    QStyleOptionToolBar left = toolBar(Qt::LeftToolBarArea, QRect(0, 0, 30, 10));
    const QImage leftHandle = primitive(QStyle::PE_IndicatorToolBarHandle, &left);
    EXPECT_EQ(ostratest::countPixels(leftHandle, QRect(0, 3, 30, 4), QColor(255, 0, 0), 0), 30 * 4);
    EXPECT_EQ(leftHandle.pixelColor(10, 2).alpha(), 0);
    EXPECT_EQ(leftHandle.pixelColor(10, 7).alpha(), 0);

    // Without a tool bar option a tall rectangle gets a vertical bar.
    QStyleOption plain;
    prepare(plain, QRect(0, 0, 10, 30));
    // Its thickness is the separator's layout width (6) without a tool bar.
    const QImage separator = primitive(QStyle::PE_IndicatorToolBarSeparator, &plain);
    EXPECT_EQ(ostratest::countPixels(separator, QRect(2, 0, 6, 30), QColor(0, 255, 0), 0), 6 * 30);
    EXPECT_EQ(separator.pixelColor(1, 15).alpha(), 0);
    EXPECT_EQ(separator.pixelColor(8, 15).alpha(), 0);

    rules("ToolBar { layout.width: 1; }");
    EXPECT_EQ(empty(primitive(QStyle::PE_IndicatorToolBarSeparator, &plain)), 120 * 60);
}

TEST_F(ToolBarTest, Metrics)
{
    rules(kToolBarRules + "ToolBar Handle { layout.size: 4 5; }");
    QStyleOptionToolBar bottom = toolBar(Qt::BottomToolBarArea, QRect(0, 0, 200, 30));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ToolBarHandleExtent, &bottom), 5);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, &bottom), 2);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ToolBarExtensionExtent, &bottom), 13);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ToolBarItemMargin, &bottom), 4);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ToolBarItemSpacing, &bottom), 3);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ToolBarFrameWidth, &bottom), 2);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ToolBarIconSize, &bottom), 22);
    style->drawControl(QStyle::CE_ToolBar, &bottom, nullptr);
    auto *element = served<ToolBarElement>(RequestKind::Control, QStyle::CE_ToolBar, &bottom);
    EXPECT_EQ(hintsOf(element), QStringList{"footer"});
    EXPECT_EQ(element->pixelMetric(QStyle::PM_SpinBoxSliderHeight), 0);

    QStyleOptionToolBar right = toolBar(Qt::RightToolBarArea, QRect(0, 0, 30, 200));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ToolBarHandleExtent, &right), 4);
    QStyleOptionToolBar floating = toolBar(Qt::NoToolBarArea, QRect(0, 0, 200, 30));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ToolBarHandleExtent, &floating), 0);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, &floating), 0);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ToolBarExtensionExtent, &floating), 0);
    // Tool bar metrics need a tool bar option.
    QStyleOption plain;
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ToolBarHandleExtent, &plain),
              style->QCommonStyle::pixelMetric(QStyle::PM_ToolBarHandleExtent, &plain));
}

TEST_F(ToolBarTest, ToolBoxTabs)
{
    rules("ToolBox TabButton { background.color: #ff0000; }");
    QStyleOptionToolBox option;
    prepare(option, QRect(5, 5, 80, 20));
    EXPECT_EQ(style->subElementRect(QStyle::SE_ToolBoxTabContents, &option), QRect(0, 0, 0, 0));
    option.icon = QIcon(QPixmap(8, 8));
    EXPECT_EQ(style->subElementRect(QStyle::SE_ToolBoxTabContents, &option), QRect(5, 5, 80, 20));
    style->drawControl(QStyle::CE_ToolBoxTab, &option, nullptr);
    auto *element = served<ToolBoxTabElement>(RequestKind::Control, QStyle::CE_ToolBoxTab, &option);
    EXPECT_EQ(element->subElementNames, QStringList{"Icon"});
    EXPECT_EQ(control(QStyle::CE_ToolBoxTabShape, &option).pixelColor(40, 15), QColor(255, 0, 0));
    option.icon = QIcon();
    EXPECT_EQ(empty(control(QStyle::CE_ToolBoxTab, &option)), 120 * 60);
}

TEST_F(ToolBarTest, ArrowIndicatorsAndIconMetrics)
{
    rules(
        "IndicatorArrowLeft { icon.color: #ff0000; }\nIndicatorArrowUp { icon.name: window-close-symbolic; icon.color: #00ff00; }\n"
        "SmallIconSize { layout.size: 18; }\nTextCursorWidth { layout.size: 2.7; }");
    QStyleOption option;
    prepare(option, QRect(0, 0, 16, 16));
    const QImage left = primitive(QStyle::PE_IndicatorArrowLeft, &option);
    // The left-pointing glyph: its tip is on the left, its base on the right.
    EXPECT_EQ(left.pixelColor(9, 8), QColor(255, 0, 0));
    EXPECT_EQ(left.pixelColor(12, 8).alpha(), 0);
    const QImage up = primitive(QStyle::PE_IndicatorArrowUp, &option);
    EXPECT_GT(ostratest::countPixels(up, QRect(0, 0, 16, 16), QColor(0, 255, 0), 60), 10);

    EXPECT_EQ(style->pixelMetric(QStyle::PM_SmallIconSize), 18);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TextCursorWidth), 2);
    // The metrics are read once: a new theme leaves a cached element as it was.
    ostratest::useStyle("TextCursorWidth { layout.size: 5; }");
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TextCursorWidth), 2);
    QStyleOption other;
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TextCursorWidth, &other), 5);

    // A branch that reaches the indicator draws nothing.
    auto *indicator = served<IndicatorElement>(RequestKind::Primitive, QStyle::PE_IndicatorArrowLeft, &option);
    ASSERT_NE(indicator, nullptr);
    const QImage branch = paint(
        QSize(16, 16), [&](QPainter *p) { indicator->paint(p, DrawTarget::forPrimitive(QStyle::PE_IndicatorBranch)); });
    EXPECT_EQ(empty(branch), 256);
}

} // namespace
