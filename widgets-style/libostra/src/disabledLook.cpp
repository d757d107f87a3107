// The muted look of a disabled part: its colours and background images
// halfway toward the style's window colour.

#include "disabledLook.hpp"

#include "engineLog.hpp"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace Ostra::detail {

namespace {

// The colour values of a map, each muted where no disabled rule set it.
constexpr Prop kMutedColors[] = {
    BackgroundColor,  ImageMaskColor,    BorderLeftColor, BorderTopColor,
    BorderRightColor, BorderBottomColor, IconColor,       TextColor,
};

// The window colour of a style that gives none, Qt's own light one.
constexpr QRgb kDefaultWindow = 0xffefefef;

QColor opaqueWindow(const QColor &window)
{
    if (!window.isValid() || window.alpha() == 0)
        return QColor::fromRgba(kDefaultWindow);
    QColor opaque = window.toRgb();
    opaque.setAlpha(255);
    return opaque;
}

} // namespace

DisabledLook::DisabledLook(const QColor &window) : m_toward(opaqueWindow(window)) {}

DisabledLook::~DisabledLook() = default;

QColor DisabledLook::muted(const QColor &color, const QColor &toward)
{
    if (!color.isValid() || !toward.isValid())
        return color;
    const QColor from = color.toRgb();
    const QColor to = toward.toRgb();
    return QColor::fromRgbF((from.redF() + to.redF()) / 2, (from.greenF() + to.greenF()) / 2,
                            (from.blueF() + to.blueF()) / 2, from.alphaF());
}

void DisabledLook::apply(PropertyMap &map, const DisabledRuleValues &fromDisabledRules)
{
    for (Prop prop : kMutedColors) {
        QVariant &value = map[size_t(prop)];
        if (value.isValid() && !fromDisabledRules[size_t(prop)])
            value = muted(value.value<QColor>(), m_toward);
    }
    // A mask only lends its shape to the mask colour, muted above.
    QVariant &source = map[ImageSource];
    const bool mask = map[ImageFlags].isValid() && (map[ImageFlags].toInt() & Properties::ImagePropertyGroup::MaskFlag);
    if (source.isValid() && !fromDisabledRules[ImageSource] && !mask)
        source = mutedImage(source.toByteArray());
}

QByteArray DisabledLook::mutedImage(const QByteArray &source)
{
    auto found = m_imageCopies.constFind(source);
    if (found != m_imageCopies.constEnd())
        return *found;
    QByteArray result = source;
    QImage image(QString::fromUtf8(source));
    if (!image.isNull()) {
        if (!m_images)
            m_images = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ostra-disabled-XXXXXX"));
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = muted(QColor::fromRgba(line[x]), m_toward).rgba();
        }
        const QString path = m_images->filePath(QStringLiteral("%1.png").arg(m_imageCopies.size()));
        if (m_images->isValid() && image.save(path))
            result = path.toUtf8();
        else
            qCWarning(engineLog).noquote()
                << "cannot keep a muted copy of" << QString::fromUtf8(source) << "for disabled parts";
    }
    m_imageCopies.insert(source, result);
    return result;
}

} // namespace Ostra::detail
