// The plug-in's factory: the style for the key "ostra", in any letter case.

#include "stylePlugin.hpp"

#include "ostraStyle.hpp"

QStyle *StylePlugin::create(const QString &key)
{
    if (key.compare(QLatin1StringView("ostra"), Qt::CaseInsensitive) == 0)
        return new OstraStyle;
    return nullptr;
}
