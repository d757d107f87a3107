#pragma once

// A window that shows every kind of widget the style draws, for looking at
// the style and for screenshot tests. Each widget of interest has an object
// name (listed in kGalleryWidgets).

#include <QImage>

class QMainWindow;
class QMenu;

namespace gallery {

extern const char *const kGalleryWidgets[];

// The gallery window with its widgets; the caller owns it.
QMainWindow *createGallery();
// A menu with every kind of item, as the gallery's "File" menu shows it.
QMenu *createMenu(QWidget *parent);

// Enables or disables every control of the window and every item of the
// menu, so that each control can be looked at in its disabled state too.
void setControlsEnabled(QMainWindow *window, QMenu *menu, bool enabled);

// The shown window, and beside it its menu rendered as a popup, in one image.
// `menuOrigin` receives where the menu lies in the image.
QImage screenshot(QMainWindow *window, QMenu *menu, QPoint *menuOrigin = nullptr);

} // namespace gallery
