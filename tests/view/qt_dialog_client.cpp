// A Qt Widgets main window that, once it is on screen, opens a QDialog on
// itself with exec(), as applications ask a question; the program ends when
// the dialog is closed. Titles "main" and "question"; the app_id is the
// first argument.

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1) QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[1]));
    QMainWindow window;
    window.setWindowTitle("main");
    window.resize(640, 480);
    window.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
        poll.stop();
        QDialog dialog(&window);
        dialog.setWindowTitle("question");
        dialog.resize(300, 200);
        dialog.exec();
        app.quit();
    });
    poll.start(100);
    return app.exec();
}
