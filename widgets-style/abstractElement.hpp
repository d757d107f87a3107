#pragma once

// The base of every style element: one widget part described to the style
// engine, laid out and painted from the engine's properties.

#include <Ostra/Element.h>

#include <QIcon>
#include <QMap>
#include <QMarginsF>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QVariant>

#include <memory>

class QPainter;
class QStyleOption;
class QWidget;
struct ElementFactory;

namespace Ostra {
class ElementQuery;
namespace Properties {
class StylePropertyGroup;
}
} // namespace Ostra

using Ostra::Properties::StylePropertyGroup;

// What paint() is asked to draw: the request's control element, complex
// control or primitive element; the two that do not apply are -1.
struct DrawTarget {
    int control = -1;
    int complex = -1;
    int primitive = -1;

    static DrawTarget forControl(int value) { return {value, -1, -1}; }
    static DrawTarget forComplex(int value) { return {-1, value, -1}; }
    static DrawTarget forPrimitive(int value) { return {-1, -1, value}; }
};

// One laid-out sub-element ("Icon", "Text", "Indicator" ...), in the
// coordinates of the option rectangle.
struct SubElement {
    QString name;
    qint32 order = 0;
    qint32 horizontalAlignment = 0;
    qint32 verticalAlignment = 0;
    QRectF rect{0, 0, 0, 0};
};

using SubElementMap = QMap<QString, SubElement>;

class AbstractElement : public QObject
{
    Q_OBJECT

public:
    enum Flag : quint32 {
        PaddedContents = 1,
        TextMnemonics = 2,
    };

    AbstractElement(const QStyleOption *option, QStyle *style, const QWidget *widget);
    ~AbstractElement() override;

    virtual void paint(QPainter *painter, const DrawTarget &target);
    virtual void updateProperties();
    virtual QSizeF sizeFromContents(const QSizeF &contents);
    virtual QRectF subElementRect(QStyle::SubElement element);
    virtual QRectF subControlRect(QStyle::SubControl control);
    virtual double pixelMetric(QStyle::PixelMetric metric);
    virtual int styleHint(QStyle::StyleHint hint);
    virtual QIcon standardIcon(QStyle::StandardPixmap pixmap);
    virtual void update();
    virtual void paintText(QPainter *painter);
    virtual void paintIcon(QPainter *painter);
    virtual void paintPanel(QPainter *painter);
    virtual void paintBorder(QPainter *painter);
    virtual void paintBackground(QPainter *painter);
    virtual void paintIndicator(QPainter *painter);
    virtual QMap<QString, QVariant> attributes();
    virtual QStringList hints();
    virtual Ostra::Element::States states();
    virtual void updateSubElements();
    virtual QSizeF subElementSize(const QStringList &names);
    virtual Ostra::Element::List buildElementList(const QStyleOption *option, const QWidget *widget,
                                                  const QStringList &names);
    virtual QString elementType(const QStyleOption *option);
    virtual StylePropertyGroup *queryProperties(const Ostra::Element::List &elements);
    virtual SubElementMap layoutSubElements(const Ostra::Element::List &elements, const QStyleOption *option,
                                            const QStringList &names);
    virtual QMarginsF padding();
    virtual QMarginsF borderSizes();
    virtual double layoutHeight();
    virtual double layoutWidth();
    virtual double layoutSpacing();
    virtual QSizeF layoutSize();
    virtual QSizeF iconSize();

    // The base size computation: contents plus padding (or inset), at least
    // the layout size; a null group means `properties`.
    QSizeF sizeFromProperties(StylePropertyGroup *group, const QSizeF &contents);
    // What of the padding the widget's own contents size holds already, for
    // an element with PaddedContents: half of each axis's, as a tab bar adds
    // its tab spaces (the padding's means) to a tab's width and height.
    virtual QSizeF paddingInContents(const QMarginsF &padding) const;
    // Mean of the four border sizes; 0 when they are all (nearly) zero.
    double averageBorderSize();
    // Mean of the four padding sides; 0 when they are all (nearly) zero.
    double meanPadding();
    // Mean of the left and right (top and bottom) padding; 0 when all four
    // sides are (nearly) zero.
    double horizontalPaddingMargin();
    double verticalPaddingMargin();
    double layoutWidthOr(StylePropertyGroup *group, const QSizeF &fallback);
    double layoutHeightOr(StylePropertyGroup *group, const QSizeF &fallback);
    // subElementSize without virtual dispatch.
    QSizeF measureSubElement(const QStringList &names);
    // The element of that type from `elementList` (or a new one), given the
    // part's states, attributes and hints.
    Ostra::Element::Ptr makeElement(const QString &type);
    // The laid-out sub-element of that name; a zero one when it is missing.
    SubElement subElement(const QString &name) const;
    QRectF subElementRectOf(const QString &name) const { return subElement(name).rect; }

    bool hasFlag(Flag flag) const { return (flags & flag) != 0; }

    // Whether the part is drawn disabled: it has an option and its states
    // hold Disabled. The one reading for everything the part paints (text,
    // icons, the options it hands on), so that a part without any state bit
    // is disabled by its palette or its widget as states() says, and never
    // by the missing State_Enabled of its option.
    bool drawnDisabled();

    // The common style's own answers, never routed back to the elements.
    QRect commonSubElementRect(QStyle::SubElement element, const QStyleOption *forOption,
                               const QWidget *forWidget) const;
    QSize commonSizeFromContents(QStyle::ContentsType type, const QStyleOption *forOption, const QSize &contents,
                                 const QWidget *forWidget) const;
    void commonDrawControl(QStyle::ControlElement element, const QStyleOption *forOption, QPainter *painter,
                           const QWidget *forWidget) const;

    // The update of elements that query one list ending in their own type
    // and have no sub-elements: valid when the list is not empty.
    void updateSingleList(const QString &typeName);

    // The steps of updateProperties(), in its order, for elements that query
    // lists of parts of their own in between. A list built after the
    // element's own reuses its elements (makeElement), so the order counts.
    // 1. The element's own list, ending in `names`, with its properties; laid
    //    out into `subElements` unless the element places its parts itself.
    enum class OwnLayout { SubElements, None };
    void queryOwnList(const QStringList &names, OwnLayout layout = OwnLayout::SubElements);
    // 2. The list of one part (a handle, tick marks) with its properties,
    //    which are set only when the list is not empty.
    void queryPartList(const QStringList &names, Ostra::Element::List &list, StylePropertyGroup *&partProperties);
    // 3. The sub-element list ending in `names`, whose rules make the element
    //    valid; without them it warns.
    void queryValidatingList(const QStringList &names);

    // Warnings of invalid elements asked for a rectangle.
    static void warnInvalidSubElement(QStyle::SubElement element);
    static void warnInvalidSubControl(QStyle::SubControl control);

    // Whether a cached element may answer a request of this factory, style,
    // option and widget.
    bool servesRequest(const ElementFactory &factory, const QStyle *requestStyle, const QStyleOption *requestOption,
                       const QWidget *requestWidget) const;
    void recordCreation(const ElementFactory *factory, const QStyleOption *createdFor);

    const QStyleOption *option;
    QStyle *style;
    const QWidget *widget;
    QIcon icon;
    QString text;
    QIcon indicatorIcon;
    Ostra::Element::List elementList;
    Ostra::Element::List subElementList;
    Ostra::Element::List indicatorElementList;
    StylePropertyGroup *properties = nullptr;
    StylePropertyGroup *subElementProperties = nullptr;
    StylePropertyGroup *indicatorProperties = nullptr;
    SubElementMap subElements;
    QStringList subElementNames;
    bool valid = false;
    quint32 flags = 0;
    std::unique_ptr<Ostra::ElementQuery> query;

private:
    const ElementFactory *m_factory = nullptr;
    int m_optionType = -1;
    int m_optionVersion = -1;
};
