#pragma once

// Colours of the example style (styles/default.ostra), as screenshots show them.

#include <QColor>

namespace ostratest {

inline const QColor kWindow(0xef, 0xf0, 0xf1);
inline const QColor kBase(0xfc, 0xfc, 0xfc);
inline const QColor kButton(0xf7, 0xf8, 0xf8);
inline const QColor kFrame(0xb6, 0xb9, 0xbc);
inline const QColor kAccent(0x3d, 0xae, 0xe9);
inline const QColor kAccentSoft(0xcd, 0xe8, 0xf6);
inline const QColor kText(0x23, 0x26, 0x29);
inline const QColor kWhite(0xff, 0xff, 0xff);
inline const QColor kSliderGroove(0xc9, 0xcc, 0xcf);
inline const QColor kTab(0xe4, 0xe6, 0xe8);

} // namespace ostratest
