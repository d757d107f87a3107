// The process-wide registry: finding and loading the active style.

#include "Ostra/StyleRegistry.h"

#include "engineLog.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef OSTRA_DATA_DIR
#define OSTRA_DATA_DIR "/usr/local/share"
#endif

namespace Ostra {

struct RegistryHolder {
    std::shared_ptr<StyleRegistry> registry{new StyleRegistry};
};

StyleRegistry::StyleRegistry()
    : m_style(std::make_shared<Style>()), m_platform(std::make_shared<Platform>(QStringList(), 1.0))
{
}

std::shared_ptr<StyleRegistry> StyleRegistry::instance()
{
    static RegistryHolder holder;
    return holder.registry;
}

namespace {

// The copy of the default style compiled into the library (with its images),
// used when no style file is found.
constexpr auto kBuiltInStyle = ":/ostra/styles/default.ostra";

QString styleName()
{
    const QString name = qEnvironmentVariable("OSTRA_STYLE");
    return name.isEmpty() ? QStringLiteral("default") : name;
}

QString relativeStylePath(const QString &name)
{
    return QStringLiteral("ostra/styles/%1.ostra").arg(name);
}

// The data directories searched for named styles, most important first.
QStringList styleDirectories()
{
    QStringList directories;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    directories.append(dataHome);
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    directories.append(dataDirs.split(u':', Qt::SkipEmptyParts));
    directories.append(QStringLiteral(OSTRA_DATA_DIR));
    return directories;
}

} // namespace

QString StyleRegistry::findStyleFile()
{
    const QString name = styleName();
    if (name.contains(u'/'))
        return name;
    const QString relative = relativeStylePath(name);
    const QStringList directories = styleDirectories();
    for (const QString &directory : directories) {
        const QString candidate = QDir(directory).filePath(relative);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

bool StyleRegistry::load()
{
    const QString path = findStyleFile();
    if (path.isEmpty() || !QFileInfo(path).isReadable()) {
        // Said once: every new style object loads again.
        if (!m_toldBuiltIn) {
            m_toldBuiltIn = true;
            if (path.isEmpty())
                qCInfo(detail::engineLog).noquote()
                    << "no style file" << relativeStylePath(styleName()) << "in"
                    << styleDirectories().join(QStringLiteral(", ")) << "- using the built-in default style";
            else
                qCWarning(detail::engineLog).noquote()
                    << "cannot read the style file" << path << "- using the built-in default style";
        }
        setDefaultStyle(Style::fromFile(QString::fromLatin1(kBuiltInStyle)));
        return false;
    }
    Style::Ptr style = Style::fromFile(path);
    const bool clean = style->errors().isEmpty();
    qCDebug(detail::engineLog).noquote() << "loaded style" << style->name() << "from" << path << "with"
                                         << style->ruleCount() << "rules";
    setDefaultStyle(std::move(style));
    return clean;
}

void StyleRegistry::setDefaultStyle(Style::Ptr style)
{
    if (!style)
        style = std::make_shared<Style>();
    m_platform = std::make_shared<Platform>(style->iconDirectories(), style->animationScale());
    m_style = std::move(style);
}

Style::Ptr StyleRegistry::defaultStyle() const
{
    return m_style;
}

std::shared_ptr<Platform> StyleRegistry::platform() const
{
    return m_platform;
}

} // namespace Ostra
