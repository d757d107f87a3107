// Every request of the style with empty, default and mismatched options:
// each answer is a well-formed one (rectangles, sizes and metrics that are
// not negative) or the common style's where no element serves, and the only
// messages are the warnings the elements and the common style document;
// empty texts and null icons draw nothing of their own.

#include "elementFixture.hpp"

#include <QCommonStyle>
#include <QFile>
#include <QStringList>
#include <QStyleOption>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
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

// What the style may write while it answers: the warnings its elements
// document, and nothing else.
class MessageLog
{
public:
    MessageLog()
    {
        s_log = this;
        s_previous = qInstallMessageHandler(record);
    }
    ~MessageLog()
    {
        qInstallMessageHandler(s_previous);
        s_log = nullptr;
    }
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    // The messages that are not one of the documented warnings.
    QStringList unexpected() const
    {
        QStringList result;
        for (const QString &message : m_messages) {
            const bool documented =
                message.startsWith(QLatin1String("ostra.qtwidgets: Drawing not implemented for "))
                || message == QLatin1String("ostra.qtwidgets: Could not find elementlist for this element!")
                // A request no element serves goes to the common style, with its own word on it.
                || (message.startsWith(QLatin1String("qt.widgets.commonstyle: "))
                    && message.endsWith(QLatin1String(" not handled")));
            if (!documented)
                result.append(message);
        }
        return result;
    }
    qsizetype size() const { return m_messages.size(); }

private:
    static void record(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        s_log->m_messages.append(QString::fromLatin1(context.category ? context.category : "default")
                                 + QLatin1String(": ") + message);
    }

    static inline MessageLog *s_log = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_messages;
};

constexpr int kLimit = 100000;

// An answer of an element: a rectangle or size that is not negative, a
// metric that is not negative, none of them past any screen.
bool wellFormed(const QRect &rect)
{
    return rect.width() >= 0 && rect.height() >= 0 && std::abs(rect.x()) < kLimit && std::abs(rect.y()) < kLimit
           && rect.width() < kLimit && rect.height() < kLimit;
}

bool wellFormed(const QSize &size)
{
    return size.width() >= 0 && size.height() >= 0 && size.width() < kLimit && size.height() < kLimit;
}

// Metrics that Qt lets a style answer below zero: the overlap of a submenu
// and its menu, and the layout spacings (-1: ask the layout).
constexpr QStyle::PixelMetric kSignedMetrics[] = {
    QStyle::PM_SubMenuOverlap,
    QStyle::PM_LayoutHorizontalSpacing,
    QStyle::PM_LayoutVerticalSpacing,
};

bool wellFormed(QStyle::PixelMetric metric, int value)
{
    const bool mayBeNegative =
        std::find(std::begin(kSignedMetrics), std::end(kSignedMetrics), metric) != std::end(kSignedMetrics);
    return value > -kLimit && value < kLimit && (mayBeNegative || value >= 0);
}

// Each answer is an element's well-formed one, or the common style's where
// no element serves the request.
TEST_F(DegenerateInputTest, EveryRequestWithEveryOptionClass)
{
    const auto all = options();
    // The common style's own answers, with the style's metrics where it asks for them.
    QCommonStyle &common = *style;
    QImage image = ostratest::transparentImage(40, 20);
    QPainter painter(&image);
    MessageLog log;
    for (const auto &option : all) {
        const QStyleOption *o = option.get();
        const std::string kind = "option type " + std::to_string(o->type);
        for (int pe = QStyle::PE_Frame; pe <= QStyle::PE_PanelMenu; ++pe)
            style->drawPrimitive(QStyle::PrimitiveElement(pe), o, &painter);
        for (unsigned ce = QStyle::CE_PushButton; ce <= QStyle::CE_ShapedFrame; ++ce)
            style->drawControl(QStyle::ControlElement(ce), o, &painter);
        for (unsigned se = QStyle::SE_PushButtonContents; se <= QStyle::SE_ToolBarHandle; ++se) {
            const auto element = QStyle::SubElement(se);
            const QRect rect = style->subElementRect(element, o);
            EXPECT_TRUE(wellFormed(rect) || rect == common.QCommonStyle::subElementRect(element, o))
                << kind << ", sub-element " << se << ": " << rect.x() << "," << rect.y() << " " << rect.width() << "x"
                << rect.height();
        }
        for (unsigned ct = QStyle::CT_PushButton; ct <= QStyle::CT_ItemViewItem; ++ct) {
            const auto type = QStyle::ContentsType(ct);
            const QSize size = style->sizeFromContents(type, o, QSize(10, 10));
            EXPECT_TRUE(wellFormed(size) || size == common.QCommonStyle::sizeFromContents(type, o, QSize(10, 10)))
                << kind << ", contents " << ct << ": " << size.width() << "x" << size.height();
        }
        for (unsigned pm = QStyle::PM_ButtonMargin; pm <= QStyle::PM_LineEditIconMargin; ++pm) {
            const auto metric = QStyle::PixelMetric(pm);
            const int value = style->pixelMetric(metric, o);
            EXPECT_TRUE(wellFormed(metric, value) || value == common.QCommonStyle::pixelMetric(metric, o))
                << kind << ", metric " << pm << ": " << value;
        }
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
                const auto control = QStyle::ComplexControl(cc);
                style->drawComplexControl(control, complexOption, &painter);
                for (const QStyle::SubControl sc :
                     {QStyle::SC_ScrollBarSlider, QStyle::SC_SliderHandle, QStyle::SC_ToolButtonMenu,
                      QStyle::SC_ComboBoxEditField, QStyle::SC_SpinBoxUp, QStyle::SC_TitleBarLabel}) {
                    const QRect rect = style->subControlRect(control, complexOption, sc);
                    const QRect fallback = common.QCommonStyle::subControlRect(control, complexOption, sc);
                    EXPECT_TRUE(wellFormed(rect) || rect == fallback)
                        << kind << ", complex control " << cc << ", sub-control " << sc << ": " << rect.x() << ","
                        << rect.y() << " " << rect.width() << "x" << rect.height();
                }
            }
        }
    }
    EXPECT_TRUE(log.unexpected().isEmpty()) << log.unexpected().join(u'\n').toStdString();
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
