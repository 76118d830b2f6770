#pragma once
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace kelvo {

enum class Symbology { Ean13, Code128 };

// Parses "ean13" / "code128" (without case); anything else is Code 128.
Symbology symbologyFromName(const QString& name);
QString symbologyName(Symbology s);

// A barcode as zint lays it out, in zint's own units (one module wide = 1 unit scaled).
struct BarcodeShape {
  bool ok = false;
  QString error;
  QSizeF size;
  QList<QRectF> bars;
  struct Text {
    QPointF baseline;  // centre, left or right end of the text, depending on halign
    double fontSize = 0;
    int halign = 0;  // 0 centre, 1 left, 2 right
    QString text;
  };
  QList<Text> texts;
};

// EAN-13 takes 12 digits (the check digit is added) or 13 with a correct check digit; data
// that EAN-13 refuses is encoded as Code 128 instead so that a label still scans.
BarcodeShape encodeBarcode(Symbology symbology, const QString& data, bool showText = true);

// The EAN-13 check digit of twelve digits; -1 when `first12` is not twelve digits 0-9.
int ean13CheckDigit(const QString& first12);

// Draws the shape scaled into target (keeps the aspect of the bars loose: fills the box).
void drawBarcode(QPainter& painter, const QRectF& target, const BarcodeShape& shape, const QString& fontFamily);

}  // namespace kelvo
