#pragma once

// A small element for the tests of the element base: it takes its icon and
// text from a button option and lays out the names it is given.

#include "abstractElement.hpp"
#include "elementCache.hpp"

#include <QStyleOption>

class ProbeElement : public AbstractElement
{
public:
    using AbstractElement::AbstractElement;

    void update() override
    {
        ++updates;
        subElementNames = names;
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            icon = button->icon;
            text = button->text;
        }
        updateProperties();
    }

    void paint(QPainter *painter, const DrawTarget &) override
    {
        paintPanel(painter);
        paintIcon(painter);
        paintText(painter);
    }

    QString elementType(const QStyleOption *forOption) override
    {
        return type.isEmpty() ? AbstractElement::elementType(forOption) : type;
    }

    int updates = 0;
    QStringList names;
    QString type;
};

inline std::shared_ptr<AbstractElement> constructProbe(const QStyleOption *option, QStyle *style, const QWidget *widget)
{
    return std::make_shared<ProbeElement>(option, style, widget);
}

// Probes for button options, and for any option.
inline const ElementFactory kButtonProbe{"ProbeElement", QStyleOption::SO_Button, AbstractElement::TextMnemonics,
                                         constructProbe};
inline const ElementFactory kAnyProbe{"ProbeElement", ElementFactory::kAnyOption, 0, constructProbe};
