// Draws the program's button pictures and backgrounds into resources/pic.
// Build: g++ -std=c++20 -fPIC draw_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o draw_pictures
// Run:   QT_QPA_PLATFORM=offscreen ./draw_pictures ../../resources/pic
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <functional>

using Glyph = std::function<void(QPainter&)>;  // draws white on a 64 x 64 canvas

// Set once by main before any drawing; save() resolves every file name against it.
static QString outDir;

// No format is passed, so QImage::save picks it from the file suffix; a quality of -1 leaves the
// encoder default.
static void save(const QImage& img, const QString& name, int quality = -1) {
  img.save(QDir(outDir).filePath(name), nullptr, quality);
}

// A rounded tile in the given colour with a soft top light, and the glyph over it.
static void tile(const QString& name, int size, QColor color, const Glyph& glyph) {
  // Premultiplied ARGB that starts transparent keeps the corners outside the rounded rectangle
  // see-through.
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Scaling by size / 64 lets every glyph draw in 64 x 64 units whatever the output size: a 24 px
  // tile draws at 0.375, so the 3.5 pen becomes about 1.3 px.
  p.scale(size / 64.0, size / 64.0);
  // The vertical gradient shades the tile from brighter at the top to darker at the bottom, inside
  // an outline darker still.
  QLinearGradient g(0, 0, 0, 64);
  g.setColorAt(0, color.lighter(125));
  g.setColorAt(1, color.darker(115));
  p.setPen(QPen(color.darker(140), 1.2));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 13, 13);
  p.setPen(Qt::NoPen);
  // A white overlay at alpha 40 over the upper 26 units gives the soft top light.
  p.setBrush(QColor(255, 255, 255, 40));
  p.drawRoundedRect(QRectF(4, 4, 56, 26), 11, 11);
  // Each glyph starts with this round-capped white pen and no brush; a glyph that fills something
  // must reset the brush or use save/restore, because its later strokes share this painter state.
  p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  glyph(p);
  p.end();
  save(img, name);
}

// A hexagon with lines from three corners to the centre gives a box seen from above one corner,
// and the last line crosses the top face.
static void box(QPainter& p) {  // goods: a parcel
  QPainterPath s;
  s.moveTo(32, 14); s.lineTo(50, 22); s.lineTo(50, 42); s.lineTo(32, 50); s.lineTo(14, 42); s.lineTo(14, 22); s.closeSubpath();
  p.drawPath(s);
  p.drawLine(QPointF(14, 22), QPointF(32, 30)); p.drawLine(QPointF(50, 22), QPointF(32, 30)); p.drawLine(QPointF(32, 30), QPointF(32, 50));
  p.drawLine(QPointF(23, 18), QPointF(41, 26));
}
// The brush is set to white only for the wheels and then cleared, so the body and cab stay
// outlined.
static void truck(QPainter& p) {
  p.drawRect(QRectF(10, 20, 26, 20));
  QPainterPath cab; cab.moveTo(36, 26); cab.lineTo(46, 26); cab.lineTo(53, 33); cab.lineTo(53, 40); cab.lineTo(36, 40);
  p.drawPath(cab);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(19, 44), 4, 4); p.drawEllipse(QPointF(45, 44), 4, 4);
  p.setBrush(Qt::NoBrush);
}
static void stack(QPainter& p) {  // stock: shelves of boxes
  // Two boxes sit just above the base line at y 52, with a third centred above them.
  p.drawRect(QRectF(12, 34, 18, 16)); p.drawRect(QRectF(34, 34, 18, 16)); p.drawRect(QRectF(23, 16, 18, 16));
  p.drawLine(QPointF(8, 52), QPointF(56, 52));
}
static void tree(QPainter& p) {  // categories
  p.drawRoundedRect(QRectF(10, 12, 18, 12), 2, 2); p.drawRoundedRect(QRectF(34, 26, 20, 10), 2, 2);
  p.drawRoundedRect(QRectF(34, 42, 20, 10), 2, 2);
  // The trunk at x 19 joins the parent box to branches at y 31 and y 47, the vertical centres of
  // the two child boxes.
  p.drawLine(QPointF(19, 24), QPointF(19, 47)); p.drawLine(QPointF(19, 31), QPointF(34, 31)); p.drawLine(QPointF(19, 47), QPointF(34, 47));
}
static void person(QPainter& p) {
  p.drawEllipse(QPointF(32, 22), 8, 8);
  QPainterPath b; b.moveTo(16, 50); b.cubicTo(16, 34, 48, 34, 48, 50); p.drawPath(b);
}
// The path traces the handle and basket, the wheels are filled, and the arrow points down into the
// basket.
static void cartIn(QPainter& p) {  // purchase receipt: cart with an arrow in
  QPainterPath c; c.moveTo(10, 18); c.lineTo(16, 18); c.lineTo(22, 40); c.lineTo(48, 40); c.lineTo(52, 24); c.lineTo(18, 24);
  p.drawPath(c);
  p.setBrush(Qt::white); p.drawEllipse(QPointF(25, 47), 3, 3); p.drawEllipse(QPointF(45, 47), 3, 3); p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(35, 10), QPointF(35, 32)); p.drawLine(QPointF(29, 26), QPointF(35, 32)); p.drawLine(QPointF(41, 26), QPointF(35, 32));
}
// The path rises on the right, arcs over to the left and comes down, and the two short lines form
// the arrowhead at its lower end.
static void giveBack(QPainter& p) {  // returns: a U-turn arrow
  QPainterPath a; a.moveTo(46, 48); a.lineTo(46, 30); a.cubicTo(46, 16, 22, 16, 22, 30); a.lineTo(22, 40); p.drawPath(a);
  p.drawLine(QPointF(14, 32), QPointF(22, 42)); p.drawLine(QPointF(30, 32), QPointF(22, 42));
}
// drawArc takes angles in sixteenths of a degree, so this draws 230 degrees of a second coin,
// starting at 200 degrees and lying partly behind the first.
static void coins(QPainter& p) {
  p.drawEllipse(QRectF(12, 14, 28, 28));
  p.drawArc(QRectF(24, 24, 28, 28), 16 * 200, 16 * 230);
  // The pixel size is in canvas units, so the text scales with the tile just as the lines do.
  QFont f; f.setPixelSize(18); f.setBold(true); p.setFont(f);
  p.drawText(QRectF(12, 14, 28, 28), Qt::AlignCenter, QString::fromUtf8("¥"));
}
// Reuses the truck and adds a right-pointing arrow at the upper left.
static void truckOut(QPainter& p) {
  truck(p);
  p.drawLine(QPointF(4, 12), QPointF(20, 12)); p.drawLine(QPointF(14, 7), QPointF(20, 12)); p.drawLine(QPointF(14, 17), QPointF(20, 12));
}
static void moneyIn(QPainter& p) {
  p.drawRoundedRect(QRectF(10, 22, 44, 26), 3, 3);
  p.drawEllipse(QPointF(32, 35), 6, 6);
  p.drawLine(QPointF(32, 6), QPointF(32, 18)); p.drawLine(QPointF(27, 13), QPointF(32, 18)); p.drawLine(QPointF(37, 13), QPointF(32, 18));
}
// An open roof path over the wall rectangle, with a door inside it.
static void house(QPainter& p) {
  QPainterPath h; h.moveTo(10, 30); h.lineTo(32, 14); h.lineTo(54, 30); p.drawPath(h);
  p.drawRect(QRectF(16, 30, 32, 20)); p.drawRect(QRectF(26, 38, 12, 12));
}
// Two arrows: the upper one points right and the lower one left.
static void swapArrows(QPainter& p) {
  p.drawLine(QPointF(12, 24), QPointF(50, 24)); p.drawLine(QPointF(42, 16), QPointF(50, 24)); p.drawLine(QPointF(42, 32), QPointF(50, 24));
  p.drawLine(QPointF(14, 42), QPointF(52, 42)); p.drawLine(QPointF(22, 34), QPointF(14, 42)); p.drawLine(QPointF(22, 50), QPointF(14, 42));
}
// A ring at the left and a shaft with two teeth of different lengths.
static void key(QPainter& p) {
  p.drawEllipse(QPointF(22, 32), 9, 9);
  p.drawLine(QPointF(31, 32), QPointF(54, 32)); p.drawLine(QPointF(46, 32), QPointF(46, 40)); p.drawLine(QPointF(52, 32), QPointF(52, 38));
}
// The eight teeth are one quadrilateral rotated in 45-degree steps about the centre; they are
// filled with no pen inside save/restore, and the 14-unit ring is then stroked over their bases.
static void gear(QPainter& p) {
  p.drawEllipse(QPointF(32, 32), 7, 7);
  QPainterPath g;
  for (int i = 0; i < 8; ++i) {
    QTransform t; t.translate(32, 32); t.rotate(i * 45);
    g.addPolygon(t.map(QPolygonF({QPointF(-4, -19), QPointF(4, -19), QPointF(5, -13), QPointF(-5, -13)})));
  }
  p.save(); p.setPen(Qt::NoPen); p.setBrush(Qt::white); p.drawPath(g); p.restore();
  p.drawEllipse(QPointF(32, 32), 14, 14);
}
// An outline with a cut top-right corner, a shutter at the top and a label area below.
static void disk(QPainter& p) {
  QPainterPath d; d.moveTo(14, 12); d.lineTo(44, 12); d.lineTo(52, 20); d.lineTo(52, 52); d.lineTo(14, 52); d.closeSubpath(); p.drawPath(d);
  p.drawRect(QRectF(22, 12, 18, 12)); p.drawRect(QRectF(20, 34, 24, 18));
}
// The purchasing page selector reuses the cart glyph.
static void flow(QPainter& p) {  // purchasing page: cart
  cartIn(p);
}
static void check(QPainter& p) {
  QPainterPath c; c.moveTo(16, 33); c.lineTo(28, 45); c.lineTo(49, 20); p.drawPath(c);
}
static void cross(QPainter& p) {
  p.drawLine(QPointF(20, 20), QPointF(44, 44)); p.drawLine(QPointF(44, 20), QPointF(20, 44));
}

static void till(QPainter& p) {  // a cash register: display, keys, drawer
  p.drawRect(QRectF(30, 10, 20, 9));
  p.drawLine(QPointF(40, 19), QPointF(40, 26));
  QPainterPath body; body.moveTo(14, 26); body.lineTo(50, 26); body.lineTo(54, 42); body.lineTo(10, 42); body.closeSubpath();
  p.drawPath(body);
  p.drawRect(QRectF(10, 42, 44, 10));
  p.drawLine(QPointF(28, 47), QPointF(36, 47));
  p.save(); p.setPen(Qt::NoPen); p.setBrush(Qt::white);
  // The key dots are filled with no pen inside save/restore; the lower row steps 8.7 units against
  // 8 for the upper row, which spreads it towards the wider base.
  for (int i = 0; i < 4; ++i) { p.drawEllipse(QPointF(20 + i * 8, 31.5), 1.8, 1.8); p.drawEllipse(QPointF(19 + i * 8.7, 37), 1.8, 1.8); }
  p.restore();
}
// The arrow stands over a tray open at the top; downArrow shares the tray and turns the head
// around.
static void upArrow(QPainter& p) {
  p.drawLine(QPointF(32, 12), QPointF(32, 42)); p.drawLine(QPointF(21, 23), QPointF(32, 12)); p.drawLine(QPointF(43, 23), QPointF(32, 12));
  p.drawLine(QPointF(14, 44), QPointF(14, 52)); p.drawLine(QPointF(14, 52), QPointF(50, 52)); p.drawLine(QPointF(50, 52), QPointF(50, 44));
}
static void downArrow(QPainter& p) {
  p.drawLine(QPointF(32, 10), QPointF(32, 40)); p.drawLine(QPointF(21, 29), QPointF(32, 40)); p.drawLine(QPointF(43, 29), QPointF(32, 40));
  p.drawLine(QPointF(14, 44), QPointF(14, 52)); p.drawLine(QPointF(14, 52), QPointF(50, 52)); p.drawLine(QPointF(50, 52), QPointF(50, 44));
}
// Two ticks, each with a line beside it, at y 28 and y 41.
static void clipboard(QPainter& p) {  // stocktake: a checklist
  p.drawRoundedRect(QRectF(16, 14, 32, 40), 3, 3);
  p.drawRect(QRectF(25, 10, 14, 7));
  QPainterPath c; c.moveTo(22, 28); c.lineTo(25, 31); c.lineTo(30, 25); p.drawPath(c);
  p.drawLine(QPointF(34, 28), QPointF(42, 28));
  QPainterPath d; d.moveTo(22, 41); d.lineTo(25, 44); d.lineTo(30, 38); p.drawPath(d);
  p.drawLine(QPointF(34, 41), QPointF(42, 41));
}
// Five curves close the palette outline, and four filled dots are the paints.
static void palette(QPainter& p) {  // skins
  QPainterPath s; s.moveTo(32, 12); s.cubicTo(50, 12, 54, 26, 52, 34); s.cubicTo(50, 42, 40, 36, 38, 44);
  s.cubicTo(36, 52, 30, 54, 26, 52); s.cubicTo(12, 48, 10, 34, 12, 28); s.cubicTo(14, 18, 22, 12, 32, 12); p.drawPath(s);
  p.save(); p.setBrush(Qt::white); p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(24, 24), 3.5, 3.5); p.drawEllipse(QPointF(36, 21), 3.5, 3.5); p.drawEllipse(QPointF(44, 29), 3.5, 3.5);
  p.drawEllipse(QPointF(21, 37), 3.5, 3.5);
  p.restore();
}
// The negative span runs the arc clockwise over 250 degrees from 125, leaving a 110-degree
// opening.
static void power(QPainter& p) {  // exit
  p.drawArc(QRectF(14, 16, 36, 36), 16 * 125, -16 * 250);
  p.drawLine(QPointF(32, 10), QPointF(32, 32));
}
// The dots and lines repeat every 10 units, from y 18 to y 48.
static void lines(QPainter& p) {  // a journal: lines of a list
  for (int i = 0; i < 4; ++i) {
    p.drawPoint(QPointF(16, 18 + i * 10));
    p.drawLine(QPointF(24, 18 + i * 10), QPointF(48, 18 + i * 10));
  }
}
static void bars(QPainter& p) {  // a summary: a bar chart
  p.drawLine(QPointF(12, 50), QPointF(52, 50));
  p.drawRect(QRectF(16, 34, 8, 16)); p.drawRect(QRectF(28, 22, 8, 28)); p.drawRect(QRectF(40, 28, 8, 22));
}
// The font is set before the coin circle is drawn, but only the text uses it.
static void coinBars(QPainter& p) {  // cash summary: coins beside bars
  p.drawLine(QPointF(10, 50), QPointF(54, 50));
  p.drawRect(QRectF(36, 30, 7, 20)); p.drawRect(QRectF(47, 20, 7, 30));
  QFont f; f.setPixelSize(20); f.setBold(true); p.setFont(f);
  p.drawEllipse(QRectF(8, 16, 24, 24));
  p.drawText(QRectF(8, 16, 24, 24), Qt::AlignCenter, QString::fromUtf8("¥"));
}
// The arc above the fingertip marks the tap; the path runs up the finger and over three knuckles.
static void finger(QPainter& p) {  // touch: a fingertip tapping
  p.drawArc(QRectF(18, 8, 20, 20), 16 * 0, 16 * 180);
  QPainterPath h; h.moveTo(24, 54); h.lineTo(24, 22); h.cubicTo(24, 17, 31, 17, 31, 22); h.lineTo(31, 36);
  h.cubicTo(31, 32, 38, 32, 38, 36); h.cubicTo(38, 32, 45, 32, 45, 37); h.lineTo(45, 46); h.cubicTo(45, 52, 42, 54, 40, 56);
  p.drawPath(h);
}
static void plus(QPainter& p) {
  p.drawLine(QPointF(32, 16), QPointF(32, 48)); p.drawLine(QPointF(16, 32), QPointF(48, 32));
}
static void minus(QPainter& p) { p.drawLine(QPointF(16, 32), QPointF(48, 32)); }
// A stop sign's square, filled.
static void stopSquare(QPainter& p) {
  // The brush is set to white and left that way, so the square is drawn filled.
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(19, 19, 26, 26), 3, 3);
}
// Two curves meeting at the corners form the eye, and the pupil is filled inside save/restore.
static void eye(QPainter& p) {
  QPainterPath e; e.moveTo(10, 32); e.cubicTo(20, 16, 44, 16, 54, 32); e.cubicTo(44, 48, 20, 48, 10, 32); p.drawPath(e);
  p.save(); p.setBrush(Qt::white); p.drawEllipse(QPointF(32, 32), 6, 6); p.restore();
}
static void stamp(QPainter& p) {  // posting a bill
  p.drawRoundedRect(QRectF(26, 10, 12, 14), 4, 4);
  p.drawLine(QPointF(32, 24), QPointF(32, 32));
  p.drawRoundedRect(QRectF(14, 32, 36, 10), 2, 2);
  p.drawLine(QPointF(12, 50), QPointF(52, 50));
}
static void printer(QPainter& p) {
  p.drawRect(QRectF(20, 10, 24, 14));
  p.drawRoundedRect(QRectF(10, 24, 44, 20), 3, 3);
  p.drawRect(QRectF(20, 38, 24, 16));
}
static void sheet(QPainter& p) {  // a spreadsheet
  p.drawRect(QRectF(12, 14, 40, 36));
  p.drawLine(QPointF(12, 26), QPointF(52, 26)); p.drawLine(QPointF(12, 38), QPointF(52, 38));
  p.drawLine(QPointF(26, 14), QPointF(26, 50)); p.drawLine(QPointF(39, 14), QPointF(39, 50));
}
// A bracket open on the right, with an arrow leaving through the opening.
static void door(QPainter& p) {  // leave the window
  p.drawLine(QPointF(34, 12), QPointF(16, 12)); p.drawLine(QPointF(16, 12), QPointF(16, 52)); p.drawLine(QPointF(16, 52), QPointF(34, 52));
  p.drawLine(QPointF(26, 32), QPointF(52, 32)); p.drawLine(QPointF(44, 24), QPointF(52, 32)); p.drawLine(QPointF(44, 40), QPointF(52, 32));
}
// Bars at uneven x positions, all drawn with the shared 3.5 pen.
static void barcode(QPainter& p) {
  const double xs[] = {14, 19, 22, 28, 33, 36, 42, 46, 50};
  for (double x : xs) p.drawLine(QPointF(x, 16), QPointF(x, 48));
}
// A thinner flat-capped pen applies only inside save/restore; each of the two rows has seven
// 18-unit bars, and the second row is shifted 12 right and 22 down.
static void barcodes(QPainter& p) {  // labels for all lines
  p.save(); p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::FlatCap));
  const double xs[] = {0, 4, 6, 10, 14, 16, 20};
  for (int row = 0; row < 2; ++row)
    for (double x : xs) p.drawLine(QPointF(14 + x + row * 12, 12 + row * 22), QPointF(14 + x + row * 12, 30 + row * 22));
  p.restore();
}
// Two 140-degree arcs starting at 30 and 210 degrees leave two 40-degree gaps, and the corner
// lines at top right and bottom left mark the arrow ends.
static void circleArrows(QPainter& p) {  // refresh
  p.drawArc(QRectF(14, 14, 36, 36), 16 * 30, 16 * 140);
  p.drawArc(QRectF(14, 14, 36, 36), 16 * 210, 16 * 140);
  p.drawLine(QPointF(48, 14), QPointF(48, 24)); p.drawLine(QPointF(48, 24), QPointF(38, 24));
  p.drawLine(QPointF(16, 50), QPointF(16, 40)); p.drawLine(QPointF(16, 40), QPointF(26, 40));
}
static void magnifier(QPainter& p) {
  p.drawEllipse(QPointF(28, 28), 12, 12);
  p.drawLine(QPointF(37, 37), QPointF(50, 50));
}
// The list lines shorten towards the bottom, leaving room for the lens.
static void listLens(QPainter& p) {  // details: a list under a lens
  p.drawLine(QPointF(12, 16), QPointF(40, 16)); p.drawLine(QPointF(12, 26), QPointF(26, 26)); p.drawLine(QPointF(12, 36), QPointF(22, 36));
  p.drawEllipse(QPointF(38, 38), 9, 9);
  p.drawLine(QPointF(45, 45), QPointF(53, 53));
}
// Four ticks cross the ring along the two axes.
static void target(QPainter& p) {  // locate a line: cross hairs
  p.drawEllipse(QPointF(32, 32), 14, 14);
  p.drawLine(QPointF(32, 10), QPointF(32, 22)); p.drawLine(QPointF(32, 42), QPointF(32, 54));
  p.drawLine(QPointF(10, 32), QPointF(22, 32)); p.drawLine(QPointF(42, 32), QPointF(54, 32));
}
// The second rounded sheet is offset 12 right and 10 down and overlaps the first.
static void twoSheets(QPainter& p) {  // copy a bill
  p.drawRoundedRect(QRectF(14, 12, 24, 30), 3, 3);
  p.drawRoundedRect(QRectF(26, 22, 24, 30), 3, 3);
}
// The body outline has its point at the lower left, and the cross line near the top divides off
// the end.
static void pencil(QPainter& p) {
  QPainterPath s; s.moveTo(16, 48); s.lineTo(18, 38); s.lineTo(42, 14); s.lineTo(50, 22); s.lineTo(26, 46); s.closeSubpath();
  p.drawPath(s);
  p.drawLine(QPointF(36, 20), QPointF(44, 28));
}

// The small round icons of dialogs and the tab close icon.
static void roundIcon(const QString& name, int size, QColor color, const Glyph& glyph, double pen) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  QRadialGradient g(QPointF(26, 22), 40);
  g.setColorAt(0, color.lighter(130));
  g.setColorAt(1, color.darker(110));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(QRectF(3, 3, 58, 58));
  p.setPen(QPen(Qt::white, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  glyph(p);
  p.end();
  save(img, name);
}

// Drawn straight onto the 32 x 32 image with no 64-unit scaling, as one filled polygon: a shaft
// from x 4 to x 18 and a head that reaches x 29.
static void arrow(const QString& name) {
  QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x7a, 0x9c, 0xc6));
  p.drawPolygon(QPolygonF({QPointF(4, 12), QPointF(18, 12), QPointF(18, 5), QPointF(29, 16), QPointF(18, 27),
                           QPointF(18, 20), QPointF(4, 20)}));
  p.end();
  save(img, name);
}

// A calm background: a blue-grey gradient with a few soft arcs.
static void background(const QString& name) {
  // Format_RGB32 has no alpha, and the gradient fill below covers the whole image before anything
  // else is drawn.
  QImage img(1280, 800, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 1280, 800);
  g.setColorAt(0, QColor(0xe9, 0xf1, 0xfa));
  g.setColorAt(0.55, QColor(0xc9, 0xdc, 0xf0));
  g.setColorAt(1, QColor(0x9f, 0xbf, 0xe0));
  p.fillRect(img.rect(), g);
  p.setPen(Qt::NoPen);
  // Four ellipses, each further left, lower and smaller than the last and slightly more opaque
  // (alpha 26, 32, 38, 44), centred below the bottom edge so that only their tops show.
  for (int i = 0; i < 4; ++i) {
    p.setBrush(QColor(255, 255, 255, 26 + 6 * i));
    p.drawEllipse(QPointF(1100 - i * 60, 900 + i * 40), 620 - i * 90, 520 - i * 80);
  }
  // The font is requested by family name; if that family is not installed, Qt substitutes another.
  QFont f(QStringLiteral("Noto Sans CJK SC"));
  f.setPixelSize(54);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(255, 255, 255, 190));
  // Both lines are right-aligned in rectangles ending at x 1210, 70 px in from the right edge.
  p.drawText(QRectF(0, 560, 1210, 80), Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8("Kelvo商业管理软件"));
  f.setPixelSize(22);
  f.setBold(false);
  p.setFont(f);
  p.setPen(QColor(255, 255, 255, 170));
  p.drawText(QRectF(0, 630, 1210, 40), Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8("进货 · 批发 · 库存 · 收银"));
  p.end();
  // The .jpg suffix selects JPEG, written at quality 82.
  save(img, name, 82);
}

// A 360 x 110 blue gradient with two translucent ellipses partly outside the image, then two
// left-aligned lines of text, saved as JPEG at quality 85.
static void loginBanner(const QString& name) {
  QImage img(360, 110, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 360, 110);
  g.setColorAt(0, QColor(0x2f, 0x6d, 0xb5));
  g.setColorAt(1, QColor(0x5a, 0xa8, 0xdc));
  p.fillRect(img.rect(), g);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 30));
  p.drawEllipse(QPointF(320, 120), 120, 90);
  p.drawEllipse(QPointF(40, -30), 90, 60);
  QFont f(QStringLiteral("Noto Sans CJK SC"));
  f.setPixelSize(28);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(20, 18, 320, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kelvo"));
  f.setPixelSize(16);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRectF(20, 60, 320, 30), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("商业管理软件 · 请登录"));
  p.end();
  save(img, name, 85);
}

// QGuiApplication must exist before fonts and painting are used; with the offscreen platform from
// the run line, no display is needed.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // Without an argument the pictures go to the current folder; mkpath creates the folder and any
  // missing parents.
  outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(outDir);
  const QColor blue(0x2f, 0x7c, 0xd0), green(0x2e, 0x9e, 0x5b), orange(0xe0, 0x8a, 0x1e), purple(0x7b, 0x5c, 0xc4),
      teal(0x17, 0x9c, 0x9c), red(0xd0, 0x45, 0x3a), slate(0x55, 0x6b, 0x82);
  // Toolbar (also used on the navigation pages).
  tile("spzl.png", 64, blue, box);
  tile("vendor.png", 64, green, truck);
  tile("stock.png", 64, orange, stack);
  tile("lbzl.png", 64, purple, tree);
  tile("client.png", 64, teal, person);
  // Navigation: page selectors and buttons.
  tile("dh_jhgl.png", 48, blue, flow);
  tile("dh_pfgl.png", 48, green, truckOut);
  tile("dh_kcgl.png", 48, orange, stack);
  tile("dh_xtsz.png", 48, slate, gear);
  tile("dh_cgjh.png", 64, blue, cartIn);
  tile("dh_cgth.png", 64, red, giveBack);
  tile("dh_cgfk.png", 64, orange, coins);
  tile("dh_pfch.png", 64, green, truckOut);
  tile("dh_pfsk.png", 64, teal, moneyIn);
  tile("dh_pfth.png", 64, red, giveBack);
  tile("dh_ckzl.png", 64, purple, house);
  tile("dh_ckdb.png", 64, blue, swapArrows);
  tile("dh_pwd.png", 64, orange, key);
  tile("dh_set.png", 64, slate, gear);
  tile("dh_backup.png", 64, teal, disk);
  // The same glyph and colour appear at 32 px here and at 256 px below; only the scale inside tile
  // changes.
  tile("kelvo.png", 32, blue, box);
  // Menu icons of the installed programs: back office and till.
  tile("app_kelvo.png", 256, blue, box);
  tile("app_kelvo_sale.png", 256, green, coins);
  arrow("dh_arrow.png");
  // The till's launcher, under the names the till asks for.
  tile("SY.PNG", 64, green, till);
  tile("PWD.PNG", 64, orange, key);
  tile("UP.PNG", 64, blue, upArrow);
  tile("DOWN.PNG", 64, teal, downArrow);
  tile("SET.PNG", 64, slate, gear);
  tile("PD.PNG", 64, purple, clipboard);
  tile("skin.PNG", 64, teal, palette);
  tile("quit.png", 64, red, power);
  tile("ls.PNG", 64, blue, lines);
  tile("SPHZ.PNG", 64, purple, bars);
  tile("SYHZ.PNG", 64, orange, coinBars);
  tile("dbgl.PNG", 64, blue, swapArrows);
  tile("TOUCH.PNG", 64, green, finger);
  // Window toolbars: small tiles, read at 16 to 24 px.
  tile("add.png", 24, green, plus);
  tile("del.png", 24, red, minus);
  tile("edit.png", 24, blue, pencil);
  tile("view.png", 24, teal, eye);
  tile("inure.png", 24, purple, stamp);
  tile("print.png", 24, slate, printer);
  tile("excel.png", 24, green, sheet);
  tile("close.png", 24, red, door);
  tile("barcode.png", 24, slate, barcode);
  tile("barcodeAll.png", 24, slate, barcodes);
  tile("refresh.png", 24, teal, circleArrows);
  tile("find.png", 24, blue, magnifier);
  tile("DW.png", 24, teal, target);
  tile("STOP.png", 24, red, stopSquare);
  tile("copy.png", 24, slate, twoSheets);
  tile("detail.png", 24, blue, listLens);
  tile("save.png", 24, teal, disk);
  tile("pdj.png", 24, purple, downArrow);  // import from a handheld terminal
  // Dialog buttons and the tab close icon.
  roundIcon("ok.png", 16, green, check, 8);
  roundIcon("cancel.png", 16, red, cross, 8);
  roundIcon("FormClose.png", 16, QColor(0x9a, 0xa4, 0xb0), cross, 7);
  // background draws the same picture on every call, so beijing.jpg and pic.jpg hold identical
  // images.
  background("beijing.jpg");
  loginBanner("login.jpg");
  background("pic.jpg");  // the till's launcher
  return 0;
}
