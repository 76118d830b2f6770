// The text maps of saved PDFs: radicals turned back into the characters drawn, the file
// updated by appending.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QHash>
#include <zlib.h>

#include "foundation/PdfText.h"

using namespace kelvo::pdf;

namespace {

// What a CJK font draws with the glyph of each radical here; others stay.
char16_t sampleTargets(char16_t radical) {
  // A radical that is not listed yields 0, and mendCMap leaves such an entry as it is; 2F53 in the
  // run case shows this.
  static const QHash<char16_t, char16_t> kTargets = {
      {0x2F54, u'水'}, {0x2FA6, u'金'}, {0x2EDA, u'页'}, {0x2F47, u'日'}, {0x2F3E, u'户'}};
  return kTargets.value(radical, 0);
}

QByteArray cmap(const QByteArray& body) {
  // Every case wraps its body in the same ToUnicode header and trailer, so two maps can differ
  // only in their bf sections.
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
         "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
         body + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

QByteArray deflate(const QByteArray& data) {
  // The buffer starts at compressBound's worst case and is then cut to the size compress reports.
  // compress writes the zlib format that /FlateDecode reads.
  uLongf size = compressBound(uLong(data.size()));
  QByteArray out(qsizetype(size), '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
           uLong(data.size()));
  out.resize(qsizetype(size));
  return out;
}

QByteArray inflate(const QByteArray& data) {
  // The output buffer is fixed at 64 KiB. A stream that is corrupt or expands past that gives
  // empty, and the comparison then fails.
  QByteArray out(1 << 16, '\0');
  uLongf size = uLong(out.size());
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                 uLong(data.size())) != Z_OK)
    return {};
  out.resize(qsizetype(size));
  return out;
}

// A small PDF as Qt writes one: a Type0 font whose text map is a deflated stream with its
// length in another object.
QByteArray samplePdf(const QByteArray& map) {
  const QByteArray packed = deflate(map);
  // Objects take their numbers from their list position plus one, so /ToUnicode 5 0 R names the
  // stream and /Length 6 0 R names its byte count.
  const QList<QByteArray> objects = {
      "<<\n/Type /Catalog\n/Pages 2 0 R\n>>",
      "<<\n/Type /Pages\n/Kids [3 0 R]\n/Count 1\n>>",
      "<<\n/Type /Page\n/Parent 2 0 R\n/Resources << /Font << /F4 4 0 R >> >>\n/MediaBox [0 0 595 842]\n>>",
      "<< /Type /Font\n/Subtype /Type0\n/BaseFont /NotoSansCJKsc-Regular\n/Encoding /Identity-H\n"
      "/ToUnicode 5 0 R>>",
      "<<\n/Length 6 0 R\n/Filter /FlateDecode\n>>\nstream\n" + packed + "\nendstream",
      QByteArray::number(packed.size()),
      "<<\n/Title (t)\n>>"};
  // The second header line of bytes above 127 marks the file as binary.
  QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
  QList<qsizetype> offsets;
  for (int i = 0; i < objects.size(); ++i) {
    // Each object's start offset is recorded before it is appended, for its xref entry.
    offsets << pdf.size();
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  // "0 8" means one free entry plus the seven objects. Each entry is exactly 20 bytes: a 10-digit
  // offset, a 5-digit generation, a type letter, and padding with a newline.
  pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (qsizetype o : offsets) pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<<\n/Size 8\n/Info 7 0 R\n/Root 1 0 R\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

// In the first case each listed radical is swapped for its target (2F54 to 6C34, 2F47 to 65E5,
// 2EDA to 9875) and every other code is kept. A run starting at 2F53 covers 2F53 to 2F56; only
// 2F54 has a target, so the run is rewritten as an explicit list. Every refused case expects the
// map returned untouched.
TEST(PdfText, CMapEntriesNameTheCharactersDrawn) {
  const struct {
    const char* what;
    QByteArray body;
    QByteArray mended;  // empty: the map stays as it is
  } cases[] = {
      {"a list of codes, as Qt writes it",
       "2 beginbfrange\n<0000> <0000> <0000>\n<0001> <0006> [<6D41> <2F54> <0009> <2F47> <671F> <2EDA> ]\n"
       "endbfrange\n",
       "2 beginbfrange\n<0000> <0000> <0000>\n<0001> <0006> [<6D41> <6C34> <0009> <65E5> <671F> <9875> ]\n"
       "endbfrange\n"},
      {"single codes", "2 beginbfchar\n<0003> <2FA6>\n<0004> <0041>\nendbfchar\n",
       "2 beginbfchar\n<0003> <91D1>\n<0004> <0041>\nendbfchar\n"},
      {"a run over radicals becomes a list", "1 beginbfrange\n<0010> <0013> <2F53>\nendbfrange\n",
       "1 beginbfrange\n<0010> <0013> [<2F53> <6C34> <2F55> <2F56>]\nendbfrange\n"},
      {"lower case digits and spaces in the codes", "1 beginbfchar\n<0a0b> < 2f 3e >\nendbfchar\n",
       "1 beginbfchar\n<0a0b> <6237>\nendbfchar\n"},
      {"no radical", "1 beginbfrange\n<0001> <0014> <0041>\nendbfrange\n", ""},
      {"a radical no ideograph shares", "1 beginbfchar\n<0001> <2E80>\nendbfchar\n", ""},
      {"two characters for one code", "1 beginbfchar\n<0001> <00412F54>\nendbfchar\n", ""},
      {"a run of more codes than a row holds", "1 beginbfrange\n<0000> <0200> <2E00>\nendbfrange\n", ""},
      {"an unfinished section", "1 beginbfchar\n<0001> <2F54>\n", ""},
      {"a broken code", "1 beginbfchar\n<0001> <2F54\nendbfchar\n", ""},
      {"a range running backwards", "1 beginbfrange\n<0005> <0001> <2F54>\nendbfrange\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty result stands for "nothing to mend or unreadable", so the expected value is empty
    // in those cases, not the map itself.
    const QByteArray mended = mendCMap(cmap(c.body), sampleTargets);
    EXPECT_EQ(mended, c.mended.isEmpty() ? QByteArray() : cmap(c.mended));
  }
}

TEST(PdfText, MendedMapsAreAppendedAsAnUpdate) {
  const QByteArray map = cmap("1 beginbfrange\n<0001> <0002> [<6D41> <2F54> ]\nendbfrange\n");
  const QByteArray pdf = samplePdf(map);
  QByteArray askedFor;
  // The callback receives the font's /BaseFont name with its slash and returns the target lookup
  // for that font.
  const QByteArray out = mendTextLayer(pdf, [&](const QByteArray& font) {
    askedFor = font;
    return RadicalTarget(sampleTargets);
  });
  EXPECT_EQ(askedFor, "/NotoSansCJKsc-Regular");
  // The update is appended, so every original offset, including the old xref, stays valid.
  ASSERT_TRUE(out.startsWith(pdf));  // nothing of the original moves
  const QByteArray update = out.mid(pdf.size());
  // The mended map reuses number 5, replacing the old stream object rather than adding a new one.
  const qsizetype object = update.indexOf("5 0 obj\n");
  ASSERT_GE(object, 0);
  // Adding 7 skips "stream\n" to reach the compressed bytes.
  const qsizetype data = update.indexOf("stream\n", object) + 7;
  const qsizetype end = update.indexOf("\nendstream", data);
  EXPECT_EQ(inflate(update.mid(data, end - data)),
            cmap("1 beginbfrange\n<0001> <0002> [<6D41> <6C34> ]\nendbfrange\n"));
  // The new section points at the new object; the trailer keeps the document and points back.
  const qsizetype xref = update.indexOf("xref\n5 1\n");
  ASSERT_GE(xref, 0);
  // Offsets inside the update are relative to its start, so the absolute entry is pdf.size() plus
  // object. Adding 9 skips "xref\n5 1\n" to reach the one 20-byte entry.
  EXPECT_EQ(update.mid(xref + 9, 20),
            QByteArray::number(pdf.size() + object).rightJustified(10, '0') + " 00000 n \n");
  const QByteArray oldXref = QByteArray::number(pdf.indexOf("xref\n0 8"));
  // /Prev carries the original xref's offset, chaining the new section back to the untouched old
  // one.
  EXPECT_TRUE(update.contains("/Root 1 0 R\n/Info 7 0 R\n/Prev " + oldXref + "\n>>"));
  // startxref must give the absolute position of the new section, again pdf.size() plus its offset
  // within the update.
  EXPECT_TRUE(update.endsWith("startxref\n" + QByteArray::number(pdf.size() + xref) + "\n%%EOF\n"));
}

TEST(PdfText, FilesWithNothingToMendStayByteForByte) {
  const QByteArray plain = samplePdf(cmap("1 beginbfrange\n<0001> <0014> <0041>\nendbfrange\n"));
  const QByteArray radicals = samplePdf(cmap("1 beginbfchar\n<0001> <2F54>\nendbfchar\n"));
  QByteArray noXref = radicals;
  // The section now claims nine entries but holds eight, so the xref no longer reads.
  noXref.replace("xref\n0 8", "xref\n0 9");
  QByteArray updated = radicals;
  // A /Prev in the trailer marks an earlier update, and such a file comes back unchanged.
  updated.replace("/Size 8\n", "/Size 8\n/Prev 9\n");
  const struct {
    const char* what;
    QByteArray pdf;
  } cases[] = {{"no radical", plain},
               {"cut short", radicals.left(radicals.size() - 30)},
               {"an xref that does not read", noXref},
               {"already updated", updated},
               {"not a PDF", "plain text"},
               {"nothing", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The lookup ignores the font name; in each of these files the result must equal the input
    // byte for byte.
    EXPECT_EQ(mendTextLayer(c.pdf, [](const QByteArray&) { return RadicalTarget(sampleTargets); }), c.pdf);
  }
}
