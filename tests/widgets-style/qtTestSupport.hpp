#pragma once

// Helpers of the style tests: one offscreen QApplication per test program and
// styles written as text.

#include <Ostra/Style.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

class QApplication;

namespace ostratest {

// The program's QApplication on the offscreen platform, created on first use.
QApplication *application();

// Makes the style written in `text` the engine's active one.
Ostra::Style::Ptr useStyle(const QByteArray &text);

// An image of that size filled with transparent pixels.
QImage transparentImage(int width, int height);

// Number of pixels inside `rect` whose colour is within `tolerance` of
// `color` in every channel.
int countPixels(const QImage &image, const QRect &rect, const QColor &color, int tolerance = 8);
bool near(const QColor &a, const QColor &b, int tolerance = 8);

// Sets an environment variable for the lifetime of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace ostratest
