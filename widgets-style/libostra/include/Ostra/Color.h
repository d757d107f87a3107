#pragma once

#include <QColor>

namespace Ostra {

// A colour of a style rule. A default-constructed colour is not set.
class Color
{
public:
    Color() = default;
    explicit Color(const QColor &color) : m_color(color) {}

    bool isValid() const { return m_color.isValid(); }
    QColor toQColor() const { return m_color; }

    bool operator==(const Color &other) const { return m_color == other.m_color; }
    bool operator!=(const Color &other) const { return !(*this == other); }

private:
    QColor m_color;
};

} // namespace Ostra
