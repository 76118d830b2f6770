/*
 * Turns barcode text into a zint vector layout and paints that layout with a QPainter.
 * encodeBarcode trims the text and picks EAN-13 or Code 128, and the file-local encodeWith drives
 * zint and copies its bar rectangles and text runs into a BarcodeShape in zint's units.
 * drawBarcode later scales that shape into any box, so one shape can be drawn many times at
 * different sizes.
 */
#include "foundation/Barcode.h"

#include <zint.h>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <memory>

#include "foundation/PdfText.h"

namespace kelvo {

// Only an exact, case-insensitive "ean13" selects EAN-13; an empty or unknown name gives Code 128.
Symbology symbologyFromName(const QString& name) {
  return name.compare(u"ean13", Qt::CaseInsensitive) == 0 ? Symbology::Ean13 : Symbology::Code128;
}

QString symbologyName(Symbology s) {
  return s == Symbology::Ean13 ? QStringLiteral("ean13") : QStringLiteral("code128");
}

namespace {

struct SymbolDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

BarcodeShape encodeWith(int zintType, const QByteArray& data, bool showText) {
  BarcodeShape out;
  // The deleter frees the symbol on every return below, the error returns included.
  std::unique_ptr<zint_symbol, SymbolDeleter> sym(ZBarcode_Create());
  if (!sym) {
    out.error = QStringLiteral("zint: out of memory");
    return out;
  }
  sym->symbology = zintType;
  sym->show_hrt = showText ? 1 : 0;
  sym->height = 40;
  sym->input_mode = UNICODE_MODE;
  const int rc = ZBarcode_Encode_and_Buffer_Vector(
      sym.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
  // Return codes below ZINT_ERROR are warnings and still give a usable layout; otherwise errtxt
  // carries zint's message.
  if (rc >= ZINT_ERROR || !sym->vector) {
    out.error = QString::fromUtf8(sym->errtxt);
    return out;
  }
  const zint_vector* v = sym->vector;
  out.size = QSizeF(v->width, v->height);
  for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
    if (r->colour <= 0 || r->colour == 7) out.bars << QRectF(r->x, r->y, r->width, r->height);
  for (const zint_vector_string* s = v->strings; s; s = s->next)
    out.texts << BarcodeShape::Text{QPointF(s->x, s->y), s->fsize, s->halign,
                                    QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length)};
  out.ok = true;
  return out;
}

bool allDigits(const QString& s) {
  for (QChar c : s)
    if (!c.isDigit()) return false;
  return !s.isEmpty();
}

}  // namespace

int ean13CheckDigit(const QString& first12) {
  if (first12.size() != 12) return -1;
  int sum = 0;
  for (int i = 0; i < 12; ++i) {
    const char16_t c = first12[i].unicode();
    if (c < u'0' || c > u'9') return -1;
    // Weights alternate 1 and 3 from the left. Example 400638133393 gives
    // 4+0+0+18+3+24+1+9+3+9+9+9 = 89, so (10 - 9) % 10 = 1; a sum ending in 0 gives (10 - 0) % 10
    // = 0.
    sum += (c - u'0') * (i % 2 ? 3 : 1);
  }
  return (10 - sum % 10) % 10;
}

BarcodeShape encodeBarcode(Symbology symbology, const QString& data, bool showText) {
  const QString trimmed = data.trimmed();
  if (trimmed.isEmpty()) return BarcodeShape{false, QStringLiteral("empty barcode"), {}, {}, {}};
  // When zint refuses the EAN data, for example a 13-digit code with a wrong check digit, the text
  // falls through to Code 128 instead of failing.
  if (symbology == Symbology::Ean13 && allDigits(trimmed) && (trimmed.size() == 12 || trimmed.size() == 13)) {
    BarcodeShape ean = encodeWith(BARCODE_EANX, trimmed.toLatin1(), showText);
    if (ean.ok) return ean;
  }
  return encodeWith(BARCODE_CODE128, trimmed.toUtf8(), showText);
}

void drawBarcode(QPainter& p, const QRectF& target, const BarcodeShape& shape, const QString& fontFamily) {
  if (!shape.ok || shape.size.isEmpty() || target.isEmpty()) return;
  const double sx = target.width() / shape.size.width();
  const double sy = target.height() / shape.size.height();
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  for (const QRectF& r : shape.bars)
    p.drawRect(QRectF(target.x() + r.x() * sx, target.y() + r.y() * sy, r.width() * sx, r.height() * sy));
  p.setPen(Qt::black);
  for (const BarcodeShape::Text& t : shape.texts) {
    QFont f = pdf::unshaped(QFont(fontFamily));
    // zint sizes its text in module units; keep it legible when the box is squeezed.
    f.setPixelSize(qMax(1, int(t.fontSize * qMin(sx, sy * 1.3))));
    p.setFont(f);
    const QFontMetricsF fm(f);
    const double w = fm.horizontalAdvance(t.text);
    // Example: text 40 wide with its baseline x scaled to 100 starts at 80 when halign is 0, and
    // at 60 when halign is 2.
    double x = target.x() + t.baseline.x() * sx;
    if (t.halign == 0) x -= w / 2;
    else if (t.halign == 2) x -= w;
    p.drawText(QPointF(x, target.y() + t.baseline.y() * sy), t.text);
  }
  p.restore();
}

}  // namespace kelvo
