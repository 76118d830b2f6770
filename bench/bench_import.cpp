// Goods import of a shop's spreadsheet: 50,000 rows (.xlsx and .csv) into a catalogue that
// already holds 20,000 goods; one row in ten brings an extra barcode, one in a hundred is
// refused. Times of reading the file, and of checking and writing.
//   bin/kelvo_bench_import [rows]       (SQLite; PostgreSQL too with KELVO_BENCH_PG)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/BenchData.h"
#include "foundation/Clock.h"
#include "foundation/Export.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"
#include "masterdata/GoodsImport.h"

using namespace kelvo;

namespace {

// Questions are answered yes and messages are dropped, so the import runs without stopping;
// database errors still go to stderr.
class QuietPrompt : public Prompt {
public:
  void inform(const QString&, const QString&) override {}
  bool confirm(const QString&) override { return true; }
  void dbError(const QString& t) override { std::fprintf(stderr, "db error: %s\n", qPrintable(t)); }
};

// The header row of both files. Its order matches the cells makeRows builds, one for one, and
// recogniseHeader reads it back from the file's first row.
const QStringList kTitles{"商品名称", "零售价", "条码", "类别", "供应商", "进价", "单位", "规格", "会员价", "辅助条码"};

// Each row gets a name, prices and a ten-digit padded code. For i = 123 the name is 面包牛奶123 and
// the barcode is 6980000000123. Category C3 and vendor V3 both exist after run fills its lists.
QList<QVariantList> makeRows(int rows) {
  static const QStringList words{"可口", "雪碧", "牛奶", "面包", "薯片", "饼干", "矿泉水", "酸奶", "洗发水", "牙膏"};
  QList<QVariantList> out;
  for (int i = 0; i < rows; ++i) {
    const QString name = words[i % 10] + words[(i / 10) % 10] + QString::number(i);
    // arg with width 10 and fill '0' pads the row number, so every barcode has 13 characters.
    const QString tm = QStringLiteral("698%1").arg(i, 10, 10, QChar(u'0'));
    // One row in a hundred repeats the barcode of the row before it: refused.
    const QString barcode = i % 100 == 99 ? QStringLiteral("698%1").arg(i - 1, 10, 10, QChar(u'0')) : tm;
    // Every tenth row (i = 0, 10, 20, …) carries an extra barcode in the last column; the other
    // rows leave it empty.
    const QString extra = i % 10 == 0 ? QStringLiteral("697%1").arg(i, 10, 10, QChar(u'0')) : QString();
    out << QVariantList{name, 2.5 + i % 50, barcode, QStringLiteral("C%1").arg(i % 20), QStringLiteral("V%1").arg(i % 10),
                        1.5 + i % 50, QStringLiteral("个"), QStringLiteral("500g"), 2.4 + i % 50, extra};
  }
  return out;
}

// Cells are joined with commas and not quoted; none of the cells makeRows builds holds a comma.
// Returns false when the file cannot be opened or is written short.
bool writeCsv(const QString& path, const QList<QVariantList>& rows) {
  QByteArray out = kTitles.join(u',').toUtf8() + "\n";
  for (const QVariantList& r : rows) {
    QStringList cells;
    for (const QVariant& v : r) cells << v.toString();
    out += cells.join(u',').toUtf8() + "\n";
  }
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

// Each call gets its own empty database from main: 20,000 goods already there, then the categories
// C0–C19 and vendors V0–V9 the rows refer to, then one timed import of the file.
void run(const char* engine, std::unique_ptr<Db> db, const QString& file) {
  bench::CatalogueSize size;
  size.goods = 20000;
  size.extraBarcodes = 2000;
  size.purchaseLines = 0;
  bench::fillCatalogue(*db, size);
  {
    Transaction tx(*db);
    for (int i = 0; i < 20; ++i)
      db->exec(QStringLiteral("INSERT INTO lbzl (lbid, lbname) VALUES (:id, :name)"),
               {{"id", QStringLiteral("C%1").arg(i)}, {"name", QStringLiteral("类别%1").arg(i)}});
    for (int i = 0; i < 10; ++i)
      db->exec(QStringLiteral("INSERT INTO vendor (vid, vname) VALUES (:id, :name)"),
               {{"id", QStringLiteral("V%1").arg(i)}, {"name", QStringLiteral("供应商%1").arg(i)}});
    tx.commit();
  }
  // The statistics are refreshed after filling, so the import's queries are planned on the filled
  // tables.
  db->exec(QStringLiteral("ANALYZE"));
  SystemClock clock;
  Session s(clock);
  s.con1 = std::move(db);
  s.CurrentUserId = QStringLiteral("ADMIN");
  QuietPrompt prompt;

  QElapsedTimer t;
  // One timer covers the whole import. Reading ends at `read`, checking ends at the first 写入
  // progress report, and the rest counts as writing.
  t.start();
  ImportFile data;
  QString error;
  if (!readImportFile(file, &data, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return;
  }
  const qint64 read = t.elapsed();
  GoodsImport import(s, prompt);
  qint64 checked = 0;
  // The callback keeps only the moment the 写入 phase is first reported and returns true every time.
  // The header mapping comes from the file's first row, the titles.
  const ImportResult r = import.run(data, recogniseHeader(data.rows.first()), {}, [&](const QString& phase, int, int) {
    if (phase == QStringLiteral("写入") && !checked) checked = t.elapsed();
    return true;
  });
  const qint64 total = t.elapsed();
  // The row count leaves out the header row.
  std::printf("%-10s %-5s %6d rows: read %.2f s, checked %.2f s, written %.2f s, total %.2f s "
              "(added %d, refused %d)\n",
              engine, qPrintable(QFileInfo(file).suffix()), int(data.rows.size() - 1), read / 1000.0,
              (checked - read) / 1000.0, (total - checked) / 1000.0, total / 1000.0, r.added, int(r.refused.size()));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The first argument sets the row count; text that is not a number gives 0.
  const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
  QTemporaryDir dir;
  const QList<QVariantList> data = makeRows(rows);
  const QString xlsx = dir.filePath(QStringLiteral("goods.xlsx"));
  const QString csv = dir.filePath(QStringLiteral("goods.csv"));
  // Both files come from the same rows, so the two imports read the same data; either write
  // failing ends the bench with 1.
  if (!writeXlsx(xlsx, kTitles, data) || !writeCsv(csv, data)) return 1;
  const QString pg = qEnvironmentVariable("KELVO_BENCH_PG");
  for (const QString& file : {xlsx, csv}) {
    // A new temporary folder for each file gives each SQLite import its own fresh catalogue.
    QTemporaryDir db;
    run("SQLite", bench::freshSqlite(db.path()), file);
    if (!pg.isEmpty()) run("PostgreSQL", bench::freshPostgres(pg, QStringLiteral("bench_import")), file);
  }
  return 0;
}
