#pragma once

// The texts a widget draws, as its style handed them to the painter: each
// run of text with its font and its box in the widget's coordinates, so that
// a test can tell a text drawn whole from one elided, in another font, or
// outside the part it belongs to, whichever style drew it.

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

class QWidget;

namespace ostratest {

struct DrawnText {
    QString text;
    QFont font;
    // From the left end of the text's advance to its right end, from its
    // ascent to its descent.
    QRectF box;
    // What of the box the clip of its moment lets show.
    QRectF visible;
};

// Everything `widget` and its children draw in one rendering, in drawing
// order.
QList<DrawnText> drawnTexts(QWidget *widget);

// The runs whose box lies in `area` joined into one text, left to right:
// a style may draw the letter a mnemonic marker underlines as a run of its
// own, and a text again under it as its shadow.
QString joinedText(const QList<DrawnText> &texts, const QRectF &area);

// The text with its mnemonic markers taken out, as a widget shows it.
QString withoutMarkers(const QString &text);

} // namespace ostratest
