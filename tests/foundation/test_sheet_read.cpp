/*
 * Builds small xlsx files by hand so that a member can claim any unpacked size, then checks how
 * readXlsxRows and readCsvRows treat them. The zip headers and raw-deflated members are written
 * byte by byte. Helpers turn a text, or a stream of pieces, into a Member; writeZip lays the
 * members out with a central directory. peakMb compares the process's peak memory before and after
 * each read. Hostile files must fail with their name and a reason while adding at most a set
 * number of MB, and a sparse sheet must come back with its far cells and nothing for the gap.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "foundation/SheetRead.h"

using namespace kelvo;

namespace {

// A zip file put together byte by byte, so that a member can declare any size it likes.
struct Member {
  QByteArray name;
  QByteArray packed;  // raw deflate
  // Goes into both headers as the uncompressed size; it need not match what packed really inflates
  // to.
  quint32 declared = 0;
};

// Appends v little-endian in `bytes` bytes, as every zip integer field is stored; e.g. v=0x0403,
// bytes=2 appends 0x03 then 0x04.
void le(QByteArray& b, quint32 v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.append(char((v >> (8 * i)) & 0xff));
}

// Deflates the bytes `more` hands out, piece by piece, until it hands out an empty piece.
QByteArray deflated(const std::function<QByteArray()>& more, quint32* size) {
  z_stream s{};
  // Negative window bits give raw deflate with no zlib header or trailer, the form a zip member
  // with method 8 holds; level 1 is the fastest level.
  deflateInit2(&s, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  QByteArray out;
  char buffer[1 << 16];
  *size = 0;
  for (bool last = false; !last;) {
    QByteArray piece = more();
    // An empty piece is the end signal: it is fed with Z_FINISH so the stream is closed off.
    last = piece.isEmpty();
    *size += quint32(piece.size());
    s.next_in = reinterpret_cast<Bytef*>(piece.data());
    s.avail_in = uInt(piece.size());
    // Drains deflate in 64 KiB chunks; a full chunk (avail_out 0) means more output may be
    // waiting, so the loop runs again.
    do {
      s.next_out = reinterpret_cast<Bytef*>(buffer);
      s.avail_out = sizeof buffer;
      deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer, qsizetype(sizeof buffer - s.avail_out));
    } while (s.avail_out == 0);
  }
  deflateEnd(&s);
  return out;
}

Member member(const QByteArray& name, const QByteArray& text) {
  bool given = false;
  Member m{name, {}, 0};
  // std::exchange returns the old flag, so the first call hands out text and every later call the
  // empty end piece.
  m.packed = deflated([&] { return std::exchange(given, true) ? QByteArray() : text; }, &m.declared);
  return m;
}

// Each member goes in as a local header plus its data, and the central directory and end record
// follow. Both headers carry version 20 and method 8 (deflate), with time, date and CRC left zero
// and declared as the uncompressed size.
void writeZip(const QString& path, const QList<Member>& members) {
  QByteArray z, central;
  for (const Member& m : members) {
    // Offset of this local header, which the central entry must point back to.
    const quint32 local = quint32(z.size());
    z += "PK\x03\x04";
    le(z, 20, 2), le(z, 0, 2), le(z, 8, 2), le(z, 0, 4), le(z, 0, 4);
    le(z, quint32(m.packed.size()), 4), le(z, m.declared, 4), le(z, quint32(m.name.size()), 2), le(z, 0, 2);
    z += m.name + m.packed;
    central += "PK\x01\x02";
    le(central, 20, 2), le(central, 20, 2), le(central, 0, 2), le(central, 8, 2), le(central, 0, 4), le(central, 0, 4);
    le(central, quint32(m.packed.size()), 4), le(central, m.declared, 4), le(central, quint32(m.name.size()), 2);
    le(central, 0, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 4), le(central, local, 4);
    central += m.name;
  }
  // Start of the central directory, stored in the end record.
  const quint32 at = quint32(z.size());
  z += central + "PK\x05\x06";
  // End record: disk numbers zero, the entry count twice (this disk and in total), then directory
  // size and offset and no comment.
  le(z, 0, 4), le(z, quint32(members.size()), 2), le(z, quint32(members.size()), 2);
  le(z, quint32(central.size()), 4), le(z, at, 4), le(z, 0, 2);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(z);
}

QByteArray sheet(const QByteArray& rows) {
  return "<?xml version=\"1.0\"?><worksheet><sheetData>" + rows + "</sheetData></worksheet>";
}
const QByteArray kSheetMember = "xl/worksheets/sheet1.xml";

// The most memory the process has held so far, in MB.
long peakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // ru_maxrss is in kilobytes on Linux, hence the division to MB; it only ever grows, so a
  // difference shows how far a read raised the peak.
  return u.ru_maxrss / 1024;
}

}  // namespace

// A file of a few kilobytes once took gigabytes and ended the back office. Each is refused
// with the file's name and the reason, and reading it takes little memory.
TEST(SheetRead, HostileWorkbooksAreRefusedWithTheirReason) {
  QTemporaryDir dir;
  // Deflated zeros: tiny packed, any size unpacked.
  auto zeros = [](qint64 total) {
    // Hands out zeros up to 1 MiB at a time until total is used, then empty pieces, so the whole
    // never sits in memory.
    return [total, left = total]() mutable {
      const qint64 n = std::min<qint64>(left, 1 << 20);
      left -= n;
      return QByteArray(n, '\0');
    };
  };
  // Text that packs about 1:40: the ratio is fine, the whole is not.
  auto text = [](qint64 total) {
    return [total, left = total, seed = 1u]() mutable {
      QByteArray piece;
      while (left > 0 && piece.size() < (1 << 20)) {
        // A fixed linear congruential step varies the letter from run to run while the file is the
        // same on every test run.
        seed = seed * 1103515245u + 12345u;
        // Runs of up to 48 equal letters; a piece stops once it reaches 1 MiB, so it may end up to
        // 47 bytes past it.
        const int run = int(std::min<qint64>(left, 48));
        piece += QByteArray(run, char('a' + (seed >> 16) % 26));
        left -= run;
      }
      return piece;
    };
  };
  auto packed = [](const std::function<QByteArray()>& more, quint32 declared) {
    Member m{kSheetMember, {}, 0};
    quint32 size = 0;
    m.packed = deflated(more, &size);
    // 0 means declare the real size. The cases declare 1024, to be caught inflating past it, or
    // 0xffffffff, so the declared size never stops them and the ratio or total limit must.
    m.declared = declared ? declared : size;
    return m;
  };
  struct Case {
    const char* file;
    Member member;
    QString reason;
    long mb;  // the most the read may add to the peak
  };
  // Every case is built, and deflated, before any read, so that cost is already in the peak each
  // read is measured against. In nextrow.xlsx the row with no r follows row 1048576 and so counts
  // as 1048577.
  const Case cases[] = {
      {"row.xlsx", member(kSheetMember, sheet("<row r=\"2000000000\"><c r=\"A2000000000\"><v>1</v></c></row>")),
       QStringLiteral("第 2000000000 行超过表格的最大行数 1048576"), 20},
      {"nextrow.xlsx",
       member(kSheetMember, sheet("<row r=\"1048576\"><c r=\"A1048576\"><v>1</v></c></row><row><c><v>2</v></c></row>")),
       QStringLiteral("第 1048577 行超过表格的最大行数 1048576"), 20},
      {"column.xlsx", member(kSheetMember, sheet("<row r=\"1\"><c r=\"ZZZZZZ1\"><v>1</v></c></row>")),
       QStringLiteral("单元格 ZZZZZZ1 超过表格的最大列 XFD"), 20},
      {"lying.xlsx", packed(zeros(64 << 20), 1024), QStringLiteral("解压后大于它声明的大小"), 20},
      {"ratio.xlsx", packed(zeros(qint64(1) << 30), 0xffffffffu), QStringLiteral("压缩比超过 1:100"), 20},
      {"total.xlsx", packed(text(300ll << 20), 0xffffffffu), QStringLiteral("解压后超过 256 MB"), 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = dir.filePath(QString::fromLatin1(c.file));
    writeZip(path, {c.member});
    const long before = peakMb();
    QList<SheetRow> rows;
    QString error;
    EXPECT_FALSE(readXlsxRows(path, &rows, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法读取文件“%1”").arg(QString::fromLatin1(c.file))))
        << error.toStdString();
    EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    // A refused read leaves rows empty; no rows read before the refusal come out.
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_LE(peakMb() - before, c.mb);
  }
}

// Rows and cells far apart cost nothing for the gap; the numbers are the sheet's.
TEST(SheetRead, ASparseSheetReadsAsItIs) {
  QTemporaryDir dir;
  const QString path = dir.filePath("sparse.xlsx");
  // Shared string 1 is split over two rich-text runs that must join into one cell; the last row
  // holds an inline string in column A and a number in XFD, the last column.
  writeZip(path, {member("xl/sharedStrings.xml", "<sst><si><t>名称</t></si><si><r><t>售</t></r><r><t>价</t></r></si></sst>"),
                  member(kSheetMember, sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                                             "<row r=\"1048576\"><c r=\"A1048576\" t=\"inlineStr\"><is><t>远</t></is></c>"
                                             "<c r=\"XFD1048576\"><v>6.9E+12</v></c></row>"))});
  const long before = peakMb();
  QList<SheetRow> rows;
  QString error;
  ASSERT_TRUE(readXlsxRows(path, &rows, &error)) << error.toStdString();
  // The peak stays flat although the last row spans 16384 columns.
  EXPECT_LE(peakMb() - before, 20);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].cells(), QStringList({QStringLiteral("名称"), QStringLiteral("售价")}));
  EXPECT_EQ(rows[1].number(), 1048576);
  // width counts columns up to the last filled one, while held has just the two cells given.
  EXPECT_EQ(rows[1].width(), 16384);
  EXPECT_EQ(rows[1].held().size(), 2);
  EXPECT_EQ(rows[1][0], QStringLiteral("远"));
  // The exponent form comes out written in full.
  EXPECT_EQ(rows[1][16383], "6900000000000");
  // A column in the gap reads as an empty string.
  EXPECT_EQ(rows[1][5], "");
}

// A CSV is bounded as a workbook is.
TEST(SheetRead, ACsvPastTheLastColumnIsRefused) {
  QTemporaryDir dir;
  const QString path = dir.filePath("wide.csv");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Header a,b, then a line of 20000 commas, which is 20001 fields, past column XFD (16384).
    f.write("a,b\n" + QByteArray(20000, ',') + "\n");
  }
  QList<SheetRow> rows;
  QString error;
  EXPECT_FALSE(readCsvRows(path, &rows, &error));
  EXPECT_TRUE(error.contains("wide.csv") && error.contains("XFD")) << error.toStdString();
}
