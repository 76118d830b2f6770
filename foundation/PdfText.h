#pragma once
// The text a saved PDF can be searched and copied by. Qt's PDF engine writes each embedded
// font's ToUnicode map by asking the font which character a glyph draws and taking the lowest
// code: a CJK font draws 水 and the radical ⽔ (U+2F54) with one glyph, so the text layer said
// ⽔ and a search for 流水 found nothing. Every PDF the programs write goes through here:
// painted into memory, its maps mended, the file written whole.
#include <QByteArray>
#include <QString>
#include <functional>

class QFont;
class QPdfWriter;

namespace kelvo::pdf {

// CJK radicals (the supplement and the Kangxi radicals): what a mended map no longer says.
bool isRadical(char32_t c);

// The character a font draws with a radical's glyph; 0 leaves the radical.
using RadicalTarget = std::function<char16_t(char16_t radical)>;

// A ToUnicode CMap with every destination that is a radical replaced by target(radical), in
// bfchar and bfrange entries alike (a range that runs over radicals becomes a list, so the
// entry counts stay). Empty when nothing changed or the map did not read.
QByteArray mendCMap(const QByteArray& cmap, const RadicalTarget& target);

// The targets for a font named as the PDF names it (its PostScript name, maybe with a
// subset tag): the ideograph the installed font draws with the radical's glyph; a Kangxi
// radical's own ideograph when no installed font has that name.
RadicalTarget installedFontTargets(const QByteArray& baseFont);
using TargetsForFont = std::function<RadicalTarget(const QByteArray& baseFont)>;

// The PDF with its mended maps appended as an incremental update (new objects, an xref
// section, a trailer pointing back), so no byte of the original moves. The very bytes given
// when no map needs mending or the file does not read as the simple PDF Qt writes.
QByteArray mendTextLayer(const QByteArray& pdf, const TargetsForFont& targets = installedFontTargets);

// A font for text that may end up in a PDF: without the optional shaping (ligatures such as
// "ffi", the digits a CJK font swaps in after letters), whose glyphs no character maps to, so
// the text map has no entry for them and copied text loses them. Scripts that need shaping
// keep it.
QFont unshaped(QFont font);

// Paints onto a PDF writer in memory, mends the text layer, and writes the file whole (a
// temporary beside it, renamed). False with the reason.
using PdfPainter = std::function<bool(QPdfWriter& writer, QString* error)>;
bool writePdfFile(const QString& path, const PdfPainter& paint, QString* error = nullptr);

}  // namespace kelvo::pdf
