#pragma once

// What a disabled part looks like where the style's own ":disabled" rules
// say nothing: the colours of its other rules muted halfway toward the
// style's window colour.

#include "styleData.hpp"

#include <QByteArray>
#include <QColor>
#include <QHash>

#include <array>
#include <memory>

class QTemporaryDir;

namespace Ostra::detail {

// For each value of a merged map, whether the rule that set it names the
// disabled state in its selector.
using DisabledRuleValues = std::array<bool, PropCount>;

class DisabledLook
{
public:
    // Colours are muted toward `window`, the style's window colour, taken
    // opaque; toward a light grey when the style has none (an invalid or a
    // transparent one).
    explicit DisabledLook(const QColor &window);
    ~DisabledLook();

    DisabledLook(const DisabledLook &) = delete;
    DisabledLook &operator=(const DisabledLook &) = delete;

    // Mutes, in the merged map of a disabled part, every colour and the
    // pixels of a background image that is not a mask, unless a rule naming
    // the disabled state set them.
    void apply(PropertyMap &map, const DisabledRuleValues &fromDisabledRules);

private:
    // `color` halfway toward `toward`, its alpha kept.
    static QColor muted(const QColor &color, const QColor &toward);

    // The path of a muted copy of the image at `source`, made once; `source`
    // itself when it cannot be read or the copy cannot be written.
    QByteArray mutedImage(const QByteArray &source);

    QColor m_toward;
    // The muted copies of background images live as long as the style.
    std::unique_ptr<QTemporaryDir> m_images;
    QHash<QByteArray, QByteArray> m_imageCopies;
};

} // namespace Ostra::detail
