#pragma once

#include "Ostra/Style.h"

#include <QColor>
#include <QIcon>
#include <QString>

#include <memory>

namespace Ostra {

// What the style engine knows about the desktop it runs on: icons and the
// animation speed.
class Platform
{
public:
    Platform(QStringList iconDirectories, double animationScale);
    virtual ~Platform();

    // The icon of that name drawn in that colour (an invalid colour keeps the
    // icon's own colours); a null icon when no icon of that name is known.
    virtual QIcon icon(const QString &name, const QColor &color) const;
    // Factor for animation durations; 0 switches animations off.
    virtual double animationScale() const;

private:
    QStringList m_iconDirectories;
    double m_animationScale;
};

// The process-wide registry of the active style.
class StyleRegistry
{
public:
    static std::shared_ptr<StyleRegistry> instance();

    // Finds and reads the active style: the file named by OSTRA_STYLE (a path,
    // or a style name looked up as ostra/styles/<name>.ostra in the data
    // directories), else the style "default". Without a readable style file
    // the built-in copy of the default style is used. Returns whether a style
    // file was read without errors. The previous style stays alive for
    // queries that still use it.
    bool load();
    // Makes a style the active one (without reading anything).
    void setDefaultStyle(Style::Ptr style);

    // The active style; an empty style before anything was loaded.
    Style::Ptr defaultStyle() const;
    std::shared_ptr<Platform> platform() const;

    // The file that load() would read, or an empty string.
    static QString findStyleFile();

private:
    StyleRegistry();
    friend struct RegistryHolder;

    Style::Ptr m_style;
    std::shared_ptr<Platform> m_platform;
    bool m_toldBuiltIn = false;
};

} // namespace Ostra
