// Helpers shared by the elements: the member list of a widget and icons
// named by icon properties.

#include "elementCache.hpp"

#include <Ostra/Properties.h>
#include <Ostra/StyleRegistry.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QColumnView>
#include <QComboBox>
#include <QDial>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFocusFrame>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRubberBand>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// True for T and its subclasses, false for null. As a plain function it can stand in the rule
// table by address.
template <typename T>
bool is(const QObject *object)
{
    return qobject_cast<const T *>(object) != nullptr;
}

// The captureless lambdas of the table convert to this pointer type, so they mix freely with
// instances of is().
struct MemberRule {
    bool (*matches)(const QObject *);
    const char *name;
};

// The first matching rule wins, so a subclass has to stand before its bases. A QCheckBox is also a
// QAbstractButton and would become "Button" if that row came first; likewise QLabel and the views
// are QFrames and must precede "Frame". Classes tested with inherits() are matched by name, which
// needs no header for them.
const MemberRule kMemberRules[] = {
    {is<QCheckBox>, "CheckBox"},
    {is<QRadioButton>, "RadioButton"},
    {is<QPushButton>, "Button"},
    {is<QToolButton>, "ToolButton"},
    {is<QAbstractButton>, "Button"},
    {is<QDial>, "Dial"},
    {is<QScrollBar>, "ScrollBar"},
    {is<QSlider>, "Slider"},
    {is<QAbstractSlider>, "Slider"},
    {is<QColumnView>, "Column"},
    {is<QHeaderView>, "HeaderView"},
    {is<QTableView>, "TableView"},
    {is<QTreeView>, "TreeView"},
    {[](const QObject *o) { return is<QListView>(o) && o->inherits("QComboBoxListView"); }, "Popup"},
    {is<QListView>, "ListView"},
    {[](const QObject *o) { return is<QPlainTextEdit>(o) || is<QTextEdit>(o); }, "TextArea"},
    {is<QGraphicsView>, "GraphicsView"},
    {is<QScrollArea>, "ScrollArea"},
    {is<QLabel>, "Label"},
    {[](const QObject *o) { return o->inherits("KMultiTabBar"); }, "TabBar"},
    {is<QFrame>, "Frame"},
    {is<QAbstractSpinBox>, "SpinBox"},
    {is<QGroupBox>, "GroupBox"},
    {is<QKeySequenceEdit>, "KeySequenceEdit"},
    {is<QComboBox>, "ComboBox"},
    {is<QDialog>, "Dialog"},
    {is<QDialogButtonBox>, "DialogButtonBox"},
    {is<QDockWidget>, "Dock"},
    {is<QFocusFrame>, "FocusFrame"},
    {is<QLineEdit>, "TextField"},
    {is<QMainWindow>, "ApplicationWindow"},
    {is<QMdiSubWindow>, "MdiSubWindow"},
    {is<QMenu>, "Menu"},
    {is<QMenuBar>, "MenuBar"},
    {[](const QObject *o) { return is<QProgressBar>(o) || o->inherits("KCapacityBar"); }, "ProgressBar"},
    {is<QRubberBand>, "RubberBand"},
    {is<QSizeGrip>, "SizeGrip"},
    {is<QStatusBar>, "StatusBar"},
    {is<QTabBar>, "TabBar"},
    {is<QTabWidget>, "TabWidget"},
    {is<QToolBar>, "ToolBar"},
};

} // namespace

// A check box in a group box in a dialog without a parent gives "Dialog", "GroupBox", "CheckBox".
// An object that no rule matches, such as a plain QWidget, adds nothing, and a null widget gives
// an empty list.
QStringList widgetMemberList(const QWidget *widget)
{
    QStringList result;
    // The walk follows QObject parents and does not stop at windows, so a dialog's parent window
    // and its ancestors are in the list too.
    for (const QObject *object = widget; object; object = object->parent()) {
        for (const MemberRule &rule : kMemberRules) {
            if (rule.matches(object)) {
                result.prepend(QString::fromLatin1(rule.name));
                // At most one name per object; without the break a QCheckBox would add "Button" as
                // well.
                break;
            }
        }
    }
    return result;
}

QIcon iconFromProperties(const QStyle *style, Ostra::Properties::StylePropertyGroup *properties, const QString &name)
{
    const Ostra::Properties::IconPropertyGroup *group = properties ? properties->icon() : nullptr;
    // A group name that is present but empty still replaces `name`. The theme lookup below then
    // uses `name`, which may not be empty.
    const QString iconName = group && group->name() ? *group->name() : name;
    if (iconName.isEmpty())
        return QIcon::fromTheme(name);
    QColor color = group && group->color() ? group->color()->toQColor() : Ostra::Color().toQColor();
    // An invalid colour, whether from the group or the default, falls back to the palette's text
    // colour. With a null style it stays invalid and is passed on as it is.
    if (!color.isValid() && style)
        color = style->standardPalette().brush(QPalette::Current, QPalette::Text).color();
    return Ostra::StyleRegistry::instance()->platform()->icon(iconName, color);
}
