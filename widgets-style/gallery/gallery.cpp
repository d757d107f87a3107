// The widget gallery.

#include "gallery.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace gallery {

// The header declares the array without a length, so the null entry marks the end and has to stay
// last. Each name repeats a string that named() sets on a widget below; the two must change
// together.
const char *const kGalleryWidgets[] = {
    "pushButton",     "defaultButton", "menuButton", "checkBox", "checkedBox", "radioButton", "toolButton",
    "menuToolButton", "lineEdit",      "comboBox",   "spinBox",  "toolBar",    "menuBar",     "frame",
    "groupBox",       "mdiArea",       "treeView",   "slider",   "scrollBar",  "progressBar", "tabBar",
    "tabWidget",      "statusBar",     "dockWidget", "toolBox",  nullptr,
};

namespace {

// Draws a small rounded square as an icon. The rectangle runs from 1.5 to 14.5, so the outline of
// one pixel covers pixels 1 and 14 exactly, and pixels 0 and 15 stay transparent.
QIcon swatch(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(color.darker(140));
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    return QIcon(pixmap);
}

// Names a widget and hands back the same pointer with its own type, so that a creation can be
// wrapped inside another call.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QWidget *buttons()
{
    auto *box = named(new QGroupBox(QStringLiteral("&Buttons")), "groupBox");
    auto *grid = new QGridLayout(box);
    grid->addWidget(named(new QPushButton(swatch(QColor(0x3d, 0xae, 0xe9)), QStringLiteral("&Push")), "pushButton"), 0,
                    0);
    auto *defaultButton = named(new QPushButton(QStringLiteral("Default")), "defaultButton");
    defaultButton->setDefault(true);
    grid->addWidget(defaultButton, 0, 1);
    auto *menuButton = named(new QPushButton(QStringLiteral("Menu")), "menuButton");
    // setMenu() doesn't take ownership; the button, as the menu's parent, does the deleting. The
    // same holds for the tool button below.
    menuButton->setMenu(createMenu(menuButton));
    grid->addWidget(menuButton, 0, 2);
    grid->addWidget(named(new QCheckBox(QStringLiteral("Check &box")), "checkBox"), 1, 0);
    auto *checked = named(new QCheckBox(QStringLiteral("Checked")), "checkedBox");
    checked->setChecked(true);
    grid->addWidget(checked, 1, 1);
    auto *radio = named(new QRadioButton(QStringLiteral("Radio")), "radioButton");
    radio->setChecked(true);
    grid->addWidget(radio, 1, 2);
    auto *tool = named(new QToolButton, "toolButton");
    tool->setText(QStringLiteral("Tool"));
    tool->setIcon(swatch(QColor(0x27, 0xae, 0x60)));
    tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    grid->addWidget(tool, 2, 0);
    auto *menuTool = named(new QToolButton, "menuToolButton");
    menuTool->setText(QStringLiteral("Split"));
    menuTool->setMenu(createMenu(menuTool));
    menuTool->setPopupMode(QToolButton::MenuButtonPopup);
    menuTool->setToolButtonStyle(Qt::ToolButtonTextOnly);
    grid->addWidget(menuTool, 2, 1);
    return box;
}

QWidget *inputs()
{
    auto *box = new QGroupBox(QStringLiteral("Input"));
    auto *layout = new QVBoxLayout(box);
    auto *edit = named(new QLineEdit(QStringLiteral("Line edit")), "lineEdit");
    edit->setClearButtonEnabled(true);
    layout->addWidget(edit);
    auto *combo = named(new QComboBox, "comboBox");
    combo->addItems({QStringLiteral("Combo box"), QStringLiteral("Second"), QStringLiteral("Third")});
    layout->addWidget(combo);
    // A second combo box for the editable look, left without a name so that "comboBox" means the
    // first.
    auto *editable = new QComboBox;
    editable->setEditable(true);
    editable->addItem(QStringLiteral("Editable"));
    layout->addWidget(editable);
    auto *spin = named(new QSpinBox, "spinBox");
    spin->setRange(0, 100);
    spin->setValue(42);
    layout->addWidget(spin);
    return box;
}

QWidget *ranges()
{
    auto *box = new QGroupBox(QStringLiteral("Ranges"));
    auto *layout = new QVBoxLayout(box);
    auto *slider = named(new QSlider(Qt::Horizontal), "slider");
    slider->setRange(0, 100);
    slider->setValue(40);
    slider->setTickPosition(QSlider::TicksBelow);
    // Ticks fall at 0, 20, 40, 60, 80 and 100, so the value 40 sits on the third.
    slider->setTickInterval(20);
    layout->addWidget(slider);
    auto *scroll = named(new QScrollBar(Qt::Horizontal), "scrollBar");
    scroll->setRange(0, 100);
    // The page step sets the handle's length: 25 / (100 + 25), a fifth of the groove, with 30 % of
    // the free travel before it.
    scroll->setPageStep(25);
    scroll->setValue(30);
    layout->addWidget(scroll);
    auto *progress = named(new QProgressBar, "progressBar");
    progress->setValue(60);
    layout->addWidget(progress);
    auto *empty = new QProgressBar;
    // The span is 5 - 5 = 0, the case where a painter can't divide by the range. It is not Qt's
    // busy indicator, which needs both ends at 0.
    empty->setRange(5, 5);
    empty->setValue(5);
    layout->addWidget(empty);
    return box;
}

QWidget *views()
{
    auto *tabs = named(new QTabWidget, "tabWidget");
    auto *tree = named(new QTreeView, "treeView");
    // A view doesn't own its model, so the tree is made the parent that deletes it.
    auto *model = new QStandardItemModel(tree);
    model->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
    for (int i = 0; i < 3; ++i) {
        auto *folder = new QStandardItem(swatch(QColor(0xf6, 0x74, 0x00)), QStringLiteral("Folder %1").arg(i + 1));
        for (int j = 0; j < 2; ++j)
            folder->appendRow({new QStandardItem(QStringLiteral("File %1").arg(j + 1)),
                               new QStandardItem(QStringLiteral("%1 kB").arg(j * 4 + 1))});
        model->appendRow({folder, new QStandardItem(QStringLiteral("—"))});
    }
    // The model has to be set first: expanding and the current index act on the view's present
    // model, and a later setModel() would reset both.
    tree->setModel(model);
    tree->expandAll();
    tree->setCurrentIndex(model->index(0, 0));
    // Only the arrow is shown; sorting itself is not enabled, so the rows keep their order.
    tree->header()->setSortIndicatorShown(true);
    tree->header()->setSortIndicator(0, Qt::AscendingOrder);
    tabs->addTab(tree, QStringLiteral("&Tree"));

    auto *table = named(new QTableWidget(3, 3), "tableWidget");
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            table->setItem(row, column, new QTableWidgetItem(QStringLiteral("%1, %2").arg(row).arg(column)));
    }
    table->setAlternatingRowColors(true);
    // The marker inside the word, as Qt's own widget gallery has it: the
    // "T" is the tree's.
    tabs->addTab(table, QStringLiteral("T&able"));
    auto *list = named(new QListWidget, "listWidget");
    list->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    tabs->addTab(list, swatch(Qt::red), QStringLiteral("List"));
    return tabs;
}

QWidget *panels()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    auto *bar = named(new QTabBar, "tabBar");
    bar->addTab(QStringLiteral("First"));
    bar->addTab(QStringLiteral("Second"));
    bar->addTab(QStringLiteral("Third"));
    bar->setTabsClosable(true);
    layout->addWidget(bar);
    auto *frame = named(new QFrame, "frame");
    frame->setFrameShape(QFrame::Box);
    frame->setMinimumHeight(40);
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->addWidget(new QLabel(QStringLiteral("A styled frame")));
    layout->addWidget(frame);
    auto *toolBox = named(new QToolBox, "toolBox");
    toolBox->addItem(new QLabel(QStringLiteral("Page one")), QStringLiteral("Tool box page"));
    toolBox->addItem(new QLabel(QStringLiteral("Page two")), QStringLiteral("Second page"));
    layout->addWidget(toolBox);
    auto *mdi = named(new QMdiArea, "mdiArea");
    mdi->setMinimumSize(260, 120);
    // The area wraps the editor in a sub-window, whose frame brings the title bar that shows the
    // text set next. The window ends at 10 + 220 = 230 and 6 + 100 = 106, inside the minimum of
    // 260 by 120.
    QMdiSubWindow *sub = mdi->addSubWindow(new QTextEdit(QStringLiteral("MDI window")));
    sub->setWindowTitle(QStringLiteral("Document"));
    sub->setGeometry(10, 6, 220, 100);
    layout->addWidget(mdi);
    return panel;
}

} // namespace

// Each call makes a new menu named "menu", owned by `parent`; with a null parent the caller has to
// delete it. The entries cover an icon, shortcuts, a checked item, a separator, a submenu and a
// disabled item.
QMenu *createMenu(QWidget *parent)
{
    auto *menu = new QMenu(QStringLiteral("&File"), parent);
    menu->setObjectName(QStringLiteral("menu"));
    menu->addAction(swatch(QColor(0x3d, 0xae, 0xe9)), QStringLiteral("&Open"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    menu->addAction(QStringLiteral("&Save"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    QAction *check = menu->addAction(QStringLiteral("&Word wrap"));
    check->setCheckable(true);
    check->setChecked(true);
    menu->addSeparator();
    QMenu *recent = menu->addMenu(QStringLiteral("&Recent"));
    recent->addAction(QStringLiteral("notes.txt"));
    QAction *disabled = menu->addAction(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    menu->addAction(QStringLiteral("&Quit"));
    return menu;
}

// Builds the window from the functions above. They return widgets without a parent; the layout and
// window calls reparent them, so deleting the window deletes them too.
QMainWindow *createGallery()
{
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("gallery"));
    window->setWindowTitle(QStringLiteral("Ostra widget gallery"));

    QMenuBar *menuBar = named(window->menuBar(), "menuBar");
    // addMenu() leaves the ownership of a given menu alone, hence the bar as parent.
    menuBar->addMenu(createMenu(menuBar));
    menuBar->addMenu(QStringLiteral("&Edit"))->addAction(QStringLiteral("Copy"));
    menuBar->addMenu(QStringLiteral("&View"));

    QToolBar *toolBar = named(window->addToolBar(QStringLiteral("Main")), "toolBar");
    toolBar->addAction(swatch(QColor(0x3d, 0xae, 0xe9)), QStringLiteral("New"));
    toolBar->addAction(swatch(QColor(0x27, 0xae, 0x60)), QStringLiteral("Open"));
    toolBar->addSeparator();
    QAction *toggle = toolBar->addAction(swatch(QColor(0xda, 0x44, 0x53)), QStringLiteral("Toggle"));
    toggle->setCheckable(true);
    toggle->setChecked(true);

    auto *central = new QWidget;
    auto *grid = new QGridLayout(central);
    grid->addWidget(buttons(), 0, 0);
    grid->addWidget(inputs(), 0, 1);
    grid->addWidget(ranges(), 1, 0);
    grid->addWidget(views(), 1, 1);
    // Starts at row 0, column 2 and is two rows high, so the panels stand beside both rows of
    // boxes.
    grid->addWidget(panels(), 0, 2, 2, 1);
    window->setCentralWidget(central);

    auto *dock = named(new QDockWidget(QStringLiteral("Dock")), "dockWidget");
    dock->setWidget(new QLabel(QStringLiteral("  Docked panel  ")));
    window->addDockWidget(Qt::LeftDockWidgetArea, dock);

    QStatusBar *status = named(window->statusBar(), "statusBar");
    status->showMessage(QStringLiteral("Ready"));
    status->addPermanentWidget(new QLabel(QStringLiteral("Ostra")));
    window->resize(1200, 760);
    return window;
}

// Either pointer may be null. Disabling the window reaches its child widgets by itself, but a menu
// made without a parent isn't one of them and has to be passed in. Enabling leaves the "Disabled"
// action as it is, since an action has its own flag.
void setControlsEnabled(QMainWindow *window, QMenu *menu, bool enabled)
{
    if (window)
        window->setEnabled(enabled);
    if (menu)
        menu->setEnabled(enabled);
}

// Grabs the window and places the menu beside it on grey. For a grab of 1200 by 760 and a menu of
// 180 by 200 at ratio 1 the image is 1200 + 16 + 180 = 1396 wide and 760 high, with the menu at
// (1216, 0).
QImage screenshot(QMainWindow *window, QMenu *menu, QPoint *menuOrigin)
{
    const QImage shot = window->grab().toImage();
    QImage popup;
    if (menu) {
        // The menu need not have been shown, so the polish and the sizing that showing would bring
        // are done by hand before its size is read.
        menu->ensurePolished();
        menu->adjustSize();
        // QWidget::size() counts logical pixels and the image device pixels: 180 at ratio 2 needs
        // 360. Setting the ratio next lets render() draw in logical units.
        popup = QImage(menu->size() * shot.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        popup.setDevicePixelRatio(shot.devicePixelRatio());
        popup.fill(Qt::transparent);
        // Without DrawWindowBackground the transparent fill remains where the menu paints nothing,
        // such as outside rounded corners.
        menu->render(&popup, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const int gap = 16;
    // A null popup adds neither gap nor width, and its height of 0 loses to the window's.
    const QSize size(shot.width() + (popup.isNull() ? 0 : gap + popup.width()),
                     std::max(shot.height(), popup.height()));
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&result);
    painter.drawImage(0, 0, shot);
    const QPoint origin(shot.width() + gap, 0);
    if (!popup.isNull()) {
        QImage plain = popup;
        // At ratio 1 the painter copies the popup pixel for pixel; at ratio 2 its 360 pixels would
        // cover 180.
        plain.setDevicePixelRatio(1);
        painter.drawImage(origin, plain);
    }
    if (menuOrigin)
        *menuOrigin = origin;
    return result;
}

} // namespace gallery
