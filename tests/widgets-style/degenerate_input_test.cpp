// Every request of the style with empty, default and mismatched options:
// nothing crashes, empty texts and null icons draw nothing of their own.

#include "elementFixture.hpp"

#include <QFile>
#include <QStyleOption>

#include <memory>
#include <vector>

namespace {

// Style options have no virtual destructor: each is deleted as its class.
using OptionPointer = std::unique_ptr<QStyleOption, void (*)(QStyleOption *)>;

template <typename T>
OptionPointer make()
{
    return OptionPointer(new T, [](QStyleOption *option) { delete static_cast<T *>(option); });
}

// One default option of every class, with a rectangle and nothing else.
std::vector<OptionPointer> options()
{
    std::vector<OptionPointer> all;
    all.push_back(make<QStyleOption>());
    all.push_back(make<QStyleOptionFocusRect>());
    all.push_back(make<QStyleOptionFrame>());
    all.push_back(make<QStyleOptionTabWidgetFrame>());
    all.push_back(make<QStyleOptionTabBarBase>());
    all.push_back(make<QStyleOptionHeader>());
    all.push_back(make<QStyleOptionHeaderV2>());
    all.push_back(make<QStyleOptionButton>());
    all.push_back(make<QStyleOptionTab>());
    all.push_back(make<QStyleOptionToolBar>());
    all.push_back(make<QStyleOptionProgressBar>());
    all.push_back(make<QStyleOptionMenuItem>());
    all.push_back(make<QStyleOptionDockWidget>());
    all.push_back(make<QStyleOptionViewItem>());
    all.push_back(make<QStyleOptionToolBox>());
    all.push_back(make<QStyleOptionRubberBand>());
    all.push_back(make<QStyleOptionSlider>());
    all.push_back(make<QStyleOptionSpinBox>());
    all.push_back(make<QStyleOptionToolButton>());
    all.push_back(make<QStyleOptionComboBox>());
    all.push_back(make<QStyleOptionTitleBar>());
    all.push_back(make<QStyleOptionGroupBox>());
    all.push_back(make<QStyleOptionSizeGrip>());
    for (auto &option : all) {
        option->rect = QRect(0, 0, 40, 20);
        option->state = QStyle::State_Enabled;
    }
    return all;
}

class DegenerateInputTest : public ElementTest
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

TEST_F(DegenerateInputTest, EveryRequestWithEveryOptionClass)
{
    const auto all = options();
    QImage image = ostratest::transparentImage(40, 20);
    QPainter painter(&image);
    for (const auto &option : all) {
        const QStyleOption *o = option.get();
        for (int pe = QStyle::PE_Frame; pe <= QStyle::PE_PanelMenu; ++pe)
            style->drawPrimitive(QStyle::PrimitiveElement(pe), o, &painter);
        for (unsigned ce = QStyle::CE_PushButton; ce <= QStyle::CE_ShapedFrame; ++ce)
            style->drawControl(QStyle::ControlElement(ce), o, &painter);
        for (unsigned se = QStyle::SE_PushButtonContents; se <= QStyle::SE_ToolBarHandle; ++se)
            style->subElementRect(QStyle::SubElement(se), o);
        for (unsigned ct = QStyle::CT_PushButton; ct <= QStyle::CT_ItemViewItem; ++ct)
            style->sizeFromContents(QStyle::ContentsType(ct), o, QSize(10, 10));
        for (unsigned pm = QStyle::PM_ButtonMargin; pm <= QStyle::PM_LineEditIconMargin; ++pm)
            style->pixelMetric(QStyle::PixelMetric(pm), o);
        for (unsigned sh = QStyle::SH_EtchDisabledText; sh <= QStyle::SH_Widget_Animation_Duration; ++sh)
            style->styleHint(QStyle::StyleHint(sh), o);
        for (int sp :
             {QStyle::SP_TitleBarCloseButton, QStyle::SP_TitleBarNormalButton, QStyle::SP_DockWidgetCloseButton})
            style->standardIcon(QStyle::StandardPixmap(sp), o);
        if (o->type >= QStyleOption::SO_Complex) {
            const auto *complexOption = static_cast<const QStyleOptionComplex *>(o);
            for (unsigned cc = QStyle::CC_SpinBox; cc <= QStyle::CC_MdiControls; ++cc) {
                if (cc == QStyle::CC_MdiControls)
                    continue; // the common style needs a widget there
                style->drawComplexControl(QStyle::ComplexControl(cc), complexOption, &painter);
                for (const QStyle::SubControl sc :
                     {QStyle::SC_ScrollBarSlider, QStyle::SC_SliderHandle, QStyle::SC_ToolButtonMenu,
                      QStyle::SC_ComboBoxEditField, QStyle::SC_SpinBoxUp, QStyle::SC_TitleBarLabel})
                    style->subControlRect(QStyle::ComplexControl(cc), complexOption, sc);
            }
        }
    }
}

TEST_F(DegenerateInputTest, RequestsWithoutOption)
{
    QImage image = ostratest::transparentImage(40, 20);
    QPainter painter(&image);
    // Only requests whose elements take any option reach an element here;
    // the others go to the common style, which needs an option to draw.
    for (const QStyle::PrimitiveElement pe :
         {QStyle::PE_IndicatorTabClose, QStyle::PE_IndicatorArrowDown, QStyle::PE_PanelMenu, QStyle::PE_FrameMenu,
          QStyle::PE_PanelMenuBar, QStyle::PE_PanelStatusBar, QStyle::PE_Widget, QStyle::PE_PanelScrollAreaCorner,
          QStyle::PE_IndicatorDockWidgetResizeHandle, QStyle::PE_IndicatorBranch, QStyle::PE_IndicatorToolBarHandle})
        style->drawPrimitive(pe, nullptr, &painter);
    for (unsigned pm = QStyle::PM_ButtonMargin; pm <= QStyle::PM_LineEditIconMargin; ++pm)
        style->pixelMetric(QStyle::PixelMetric(pm));
    painter.end();
    EXPECT_EQ(empty(image), 40 * 20);
}

TEST_F(DegenerateInputTest, EmptyTextsAndNullIconsDrawOnlyTheirPanels)
{
    rules("Button { text.color: #ff0000; icon.color: #ff0000; }\nTabButton { text.color: #ff0000; }\n"
          "MenuItem { text.color: #ff0000; }\nHeaderViewDelegate { text.color: #ff0000; }");
    QStyleOptionButton button;
    prepare(button, QRect(0, 0, 40, 20));
    QStyleOptionTab tab;
    prepare(tab, QRect(0, 0, 40, 20));
    QStyleOptionMenuItem item;
    prepare(item, QRect(0, 0, 40, 20));
    QStyleOptionHeader header;
    prepare(header, QRect(0, 0, 40, 20));
    const QImage images[] = {
        control(QStyle::CE_PushButtonLabel, &button),
        control(QStyle::CE_TabBarTabLabel, &tab),
        control(QStyle::CE_MenuItem, &item),
        control(QStyle::CE_Header, &header),
    };
    for (const QImage &image : images)
        EXPECT_EQ(ostratest::countPixels(image, image.rect(), QColor(255, 0, 0), 100), 0);
}

} // namespace
