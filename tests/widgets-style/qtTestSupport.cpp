/*
 * Gives the style tests one shared QApplication, rules written as text, pixel checks on painted
 * images and a guard for environment variables. application() creates the QApplication on its
 * first call and returns the same pointer afterwards. An environment registered with GoogleTest
 * deletes it once all tests have run, so the pointer must not be used later than that.
 */
#include "qtTestSupport.hpp"

#include <Ostra/StyleRegistry.h>

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include <cstdlib>

namespace ostratest {
namespace {

QApplication *theApplication = nullptr;

// Ends the application after the last test, while Qt is still whole, so
// that it releases what it holds before the process ends.
class ApplicationEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        delete theApplication;
        theApplication = nullptr;
    }
};

[[maybe_unused]] ::testing::Environment *const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace

QApplication *application()
{
    // QApplication keeps references to these for its whole life, so they must be static.
    static int argc = 1;
    static char name[] = "ostra-style-test";
    static char *argv[] = {name, nullptr};
    // Has to happen before the constructor picks its platform. A platform set from outside is
    // kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = [] {
        auto *created = new QApplication(argc, argv);
        // A fixed font keeps text measurements alike on every machine.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        QApplication::setFont(font);
        theApplication = created;
        return created;
    }();
    return app;
}

Ostra::Style::Ptr useStyle(const QByteArray &text)
{
    Ostra::Style::Ptr style = Ostra::Style::fromData(text, QStringLiteral("test.ostra"));
    Ostra::StyleRegistry::instance()->setDefaultStyle(style);
    return style;
}

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

int countPixels(const QImage &image, const QRect &rect, const QColor &color, int tolerance)
{
    int count = 0;
    // Clipping keeps pixelColor() inside the image. bottom() and right() are the last pixels
    // themselves, hence <= in the loops.
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (near(image.pixelColor(x, y), color, tolerance))
                ++count;
        }
    }
    return count;
}

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    // qgetenv() gives an empty value for an unset variable too, so only this flag tells whether to
    // restore or to unset.
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

} // namespace ostratest
