/*
 * Declares the style object through which Qt's widgets obtain drawing, rectangles, hit tests,
 * sizes, metrics, hints and icons. These requests are const and may change nothing in the style
 * itself, while the two polish overrides and the event filter are non-const. The class keeps one
 * piece of state, mnemonicsVisible, which styleHint reads when a widget asks whether shortcuts are
 * to be underlined.
 */
#pragma once

#include <QCommonStyle>

// The "Ostra" widget style: every style request is answered by a cached
// style element when one serves it, else by the common style.
class OstraStyle : public QCommonStyle
{
    Q_OBJECT

public:
    OstraStyle();
    ~OstraStyle() override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option,
                         const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option, const QPoint &pos,
                                     const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                           const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;

    // Overriding these two overloads hides the palette overload of the base class, so the using
    // declaration after them is needed to keep polish(QPalette &) callable on an OstraStyle.
    void polish(QApplication *application) override;
    void polish(QWidget *widget) override;
    using QCommonStyle::polish;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Goes with the flag below, which styleHint turns into 1 or 0 for SH_UnderlineShortcut.
    void setMnemonicsVisible(bool visible);

    // True while the user holds the Alt key: mnemonic underlines are shown.
    bool mnemonicsVisible = false;

private:
    // The requests are const, but the element functions take a plain QStyle pointer; the cast
    // bridges the two. It must not be used to alter the style during a request.
    QStyle *self() const { return const_cast<OstraStyle *>(this); }
};
