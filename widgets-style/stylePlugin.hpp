#pragma once

#include <QStylePlugin>

// The entry point Qt's style factory loads: makes the "Ostra" style.
class StylePlugin : public QStylePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "ostra.json")

public:
    QStyle *create(const QString &key) override;
};
