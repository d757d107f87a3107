// The style object: construction, the Alt-key mnemonic state, polishing and
// item text.

#include "ostraStyle.hpp"

#include "elementCache.hpp"

#include <Ostra/Element.h>
#include <Ostra/Properties.h>
#include <Ostra/Style.h>
#include <Ostra/StyleRegistry.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QWidget>

OstraStyle::OstraStyle()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
    Ostra::StyleRegistry::instance()->load();
}

OstraStyle::~OstraStyle()
{
    elementCache().clear();
}

bool OstraStyle::eventFilter(QObject *watched, QEvent *event)
{
    bool visible = mnemonicsVisible;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Alt)
            visible = true;
        break;
    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Alt)
            visible = false;
        break;
    case QEvent::ApplicationStateChange:
        visible = false;
        break;
    default:
        break;
    }
    if (visible != mnemonicsVisible)
        setMnemonicsVisible(visible);
    return QObject::eventFilter(watched, event);
}

void OstraStyle::setMnemonicsVisible(bool visible)
{
    mnemonicsVisible = visible;
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget *widget : topLevels)
        widget->update();
}

void OstraStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                              const QString &text, QPalette::ColorRole textRole) const
{
    if ((flags & Qt::TextHideMnemonic) && mnemonicsVisible)
        flags = (flags & ~Qt::TextHideMnemonic) | Qt::TextShowMnemonic;
    else if ((flags & Qt::TextShowMnemonic) && !mnemonicsVisible)
        flags = (flags & ~Qt::TextShowMnemonic) | Qt::TextHideMnemonic;
    QStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
}

void OstraStyle::polish(QApplication *application)
{
    QCommonStyle::polish(application);
    Ostra::Element::Ptr element = Ostra::Element::create();
    element->setType(QStringLiteral("ApplicationWindow"));
    const QList<Ostra::StyleRule::Ptr> rules =
        Ostra::StyleRegistry::instance()->defaultStyle()->matches(Ostra::Element::List{element});
    if (rules.isEmpty())
        return;
    const Ostra::Properties::StylePropertyGroup *properties = rules.constFirst()->properties();
    QPalette palette;
    if (properties && properties->background() && properties->background()->color()) {
        palette.setBrush(QPalette::All, QPalette::Window,
                         QBrush(properties->background()->color()->toQColor(), Qt::SolidPattern));
    }
    QApplication::setPalette(palette);
}

void OstraStyle::polish(QWidget *widget)
{
    if (widget) {
        widget->setAttribute(Qt::WA_Hover, true);
        widget->setProperty("_ostra_member_list", widgetMemberList(widget));
        if (widget->inherits("QTipLabel") || widget->inherits("QComboBoxPrivateContainer"))
            widget->setAttribute(Qt::WA_TranslucentBackground, true);
        if (widget->parent() && widget->parent()->inherits("QComboBoxListView")) {
            widget->setAttribute(Qt::WA_TranslucentBackground, true);
            widget->setAutoFillBackground(false);
        }
        if (qobject_cast<QAbstractSpinBox *>(widget))
            widget->setAutoFillBackground(false);
    }
    if (qobject_cast<QScrollBar *>(widget))
        widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (qobject_cast<QMenu *>(widget))
        widget->setAttribute(Qt::WA_TranslucentBackground, true);
    QCommonStyle::polish(widget);
}
