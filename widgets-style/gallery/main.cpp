// ostra-gallery: shows every widget the "Ostra" style draws.
//
//   ostra-gallery [--style-name NAME] [--disabled] [--screenshot FILE]
//
// With --screenshot the window is shown, drawn once into FILE (PNG) and the
// program ends; run it with QT_QPA_PLATFORM=offscreen to do so without a
// display. --disabled shows every control, and every item of the menu, in
// its disabled state.

#include "gallery.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows every widget the Ostra style draws."));
    parser.addHelpOption();
    const QCommandLineOption styleOption(QStringLiteral("style-name"), QStringLiteral("Widget style to use."),
                                         QStringLiteral("name"), QStringLiteral("Ostra"));
    const QCommandLineOption shotOption(
        QStringLiteral("screenshot"), QStringLiteral("Write a screenshot to <file> and quit."), QStringLiteral("file"));
    const QCommandLineOption disabledOption(QStringLiteral("disabled"),
                                            QStringLiteral("Show every control in its disabled state."));
    parser.addOption(styleOption);
    parser.addOption(shotOption);
    parser.addOption(disabledOption);
    parser.process(app);

    QStyle *style = QStyleFactory::create(parser.value(styleOption));
    if (!style) {
        std::fprintf(stderr, "ostra-gallery: no widget style named %s (is QT_PLUGIN_PATH set?)\n",
                     qPrintable(parser.value(styleOption)));
        return 1;
    }
    QApplication::setStyle(style);

    std::unique_ptr<QMainWindow> window(gallery::createGallery());
    std::unique_ptr<QMenu> menu(gallery::createMenu(nullptr));
    if (parser.isSet(disabledOption))
        gallery::setControlsEnabled(window.get(), menu.get(), false);
    window->show();
    if (!parser.isSet(shotOption))
        return app.exec();

    QCoreApplication::processEvents();
    const QImage image = gallery::screenshot(window.get(), menu.get());
    if (!image.save(parser.value(shotOption), "PNG")) {
        std::fprintf(stderr, "ostra-gallery: cannot write %s\n", qPrintable(parser.value(shotOption)));
        return 1;
    }
    return 0;
}
