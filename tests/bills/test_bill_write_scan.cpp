#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "bills/BillRegistry.h"

namespace kelvo {
namespace {

const QString kSourceRoot = QStringLiteral(KELVO_SOURCE_DIR);
// Everything the programs are built from; bench/ and tests/ write bills to set up their
// cases and are left out.
const QStringList kScannedFolders = {"apps",    "foundation", "users",    "masterdata", "bills",
                                     "members", "frontdesk",  "analysis", "backoffice", "tools"};

// Where a statement changing a bill's header or line table may stand, and why. A file with
// no functions listed is a home as a whole.
struct Home {
  QString file;
  QStringList functions;
  const char* reason;
};
const QList<Home> kHomes = {
    {"bills/UnpostedBill.cpp",
     {},
     "the guarded path: claims the bill unposted in the same transaction"},
    {"foundation/schema", {}, "creating the tables and the upgrade steps"},
    {"bills/BillLogic.cpp",
     {"BillLogic::readPostingHeader"},
     "posting: the lines follow the header's warehouse"},
    {"bills/BundleLogic.cpp",
     {"BundleLogic::save"},
     "the bundle's posting: its goods code onto its components"},
    {"bills/PurchaseReceipt.cpp", {"postPurchaseReceipt"}, "posting effects"},
    {"bills/PurchaseReturn.cpp", {"postPurchaseReturn"}, "posting effects"},
    {"bills/Wholesale.cpp", {"postWholesale"}, "posting effects"},
    {"bills/SelfUseScrap.cpp", {"postSelfUseOrScrap"}, "posting effects"},
    {"bills/StockCount.cpp", {"postStockChange"}, "posting effects"},
    {"bills/Pricing.cpp",
     {"postPromotionHeader", "applyDuePromotions", "stopPromotion"},
     "posting, and the switches and stop of posted promotions"},
    {"bills/Stocktake.cpp",
     {"StocktakeImport::importFile", "StocktakeQuery::deleteRegistration"},
     "counts added after UnpostedBill::claim in the same transaction; a deleted registration takes "
     "its entry bills"},
    {"masterdata/Goods.cpp",
     {"GoodsEditor::update"},
     "a saved bundle's header mirrors its goods' barcode"},
};

QSet<QString> billTables() {
  QSet<QString> t;
  for (const BillType* k : billTypes()) {
    t << k->headerTable.toLower() << k->lineTable.toLower();
    for (const QString& n : k->numberTables) t << n.toLower();
  }
  t.remove(QString());
  return t;
}

struct Hit {
  QString file;
  QString function;  // the top-level function around it
  int line = 0;
  QString sql;
};

// The top-level function a position lies in: the last line before it that starts at the
// first column with a name followed by "(" (the sources are formatted so).
QString functionAt(const QStringList& lines, int line) {
  static const QRegularExpression head(QStringLiteral(
      R"(^(?!namespace\b|class\b|struct\b|enum\b|using\b|template\b|return\b)[A-Za-z_].*?([A-Za-z_][\w:~]*)\s*\()"));
  for (int i = line; i >= 0; --i) {
    const auto m = head.match(lines[i]);
    if (m.hasMatch()) return m.captured(1);
  }
  return {};
}

// The text with comments blanked, character literals neutral and raw strings as plain
// literals, every character in its place: what remains between quotes is string literals.
QString codeOnly(const QString& text) {
  QString out = text;
  enum { Code, Str, Chr, Line, Block, Raw } state = Code;
  QString rawEnd;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QChar c = text[i];
    const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
    switch (state) {
      case Code:
        if (c == u'/' && next == u'/')
          state = Line, out[i] = u' ';
        else if (c == u'/' && next == u'*')
          state = Block, out[i] = u' ';
        else if (c == u'R' && next == u'"' &&
                 (i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == u'_'))) {
          const qsizetype open = text.indexOf(u'(', i + 2);
          rawEnd = u')' + text.mid(i + 2, open - i - 2) + u'"';
          out[i] = u' ';
          for (qsizetype k = i + 2; k <= open; ++k) out[k] = u' ';
          out[i + 1] = u'"';
          i = open;
          state = Raw;
        } else if (c == u'"')
          state = Str;
        else if (c == u'\'')
          state = Chr;
        break;
      case Str:
        if (c == u'\\')
          ++i;
        else if (c == u'"')
          state = Code;
        break;
      case Chr:
        if (c == u'\\')
          out[i] = u'_', out[i + 1] = u'_', ++i;
        else if (c == u'\'')
          state = Code;
        else
          out[i] = u'_';
        break;
      case Line:
        if (c == u'\n')
          state = Code;
        else
          out[i] = u' ';
        break;
      case Block:
        if (c == u'*' && next == u'/')
          out[i] = out[i + 1] = u' ', ++i, state = Code;
        else if (c != u'\n')
          out[i] = u' ';
        break;
      case Raw:
        if (text.mid(i, rawEnd.size()) == rawEnd) {
          for (qsizetype k = i; k < i + rawEnd.size() - 1; ++k) out[k] = u' ';
          i += rawEnd.size() - 1;
          state = Code;
        } else if (c == u'"')
          out[i] = u'\'';
        else if (c == u'\\')
          out[i] = u'/';
        break;
    }
  }
  return out;
}

// Statements in `text` that UPDATE or DELETE FROM one of `tables`, by name or by a "%1"
// whose .arg() is a kind's headerTable or lineTable. Adjacent string literals are one
// statement; a kind's declared line statement (lineInsert/lineUpdate =) runs only through
// the guarded path and is not a hit.
QList<Hit> billWrites(const QString& file, const QString& source, const QSet<QString>& tables) {
  static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
  static const QRegularExpression write(
      QStringLiteral(R"(\b(?:UPDATE|DELETE\s+FROM)\s+("?)([%\w]+))"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression declared(
      QStringLiteral(R"(\b(?:lineUpdate|lineInsert)\s*=\s*(?:QStringLiteral\s*\()?\s*$)"));
  static const QRegularExpression tableArg(
      QStringLiteral(R"(\.arg\([^;]*\b(?:headerTable|lineTable)\b)"));
  const QString text = codeOnly(source);
  const QStringList lines = text.split(u'\n');
  QList<Hit> hits;
  // Adjacent literals are joined into one statement.
  auto m = literal.globalMatch(text);
  QList<QRegularExpressionMatch> all;
  while (m.hasNext()) all << m.next();
  for (qsizetype i = 0; i < all.size();) {
    const qsizetype start = all[i].capturedStart(0);
    QString sql = all[i].captured(1);
    qsizetype end = all[i].capturedEnd(0);
    qsizetype j = i + 1;
    for (; j < all.size() && text.mid(end, all[j].capturedStart(0) - end).trimmed().isEmpty();
         ++j) {
      sql += all[j].captured(1);
      end = all[j].capturedEnd(0);
    }
    i = j;
    const int line = int(text.left(start).count(u'\n'));
    for (auto w = write.globalMatch(sql); w.hasNext();) {
      const auto wm = w.next();
      const QString table = wm.captured(2).toLower();
      bool hit = tables.contains(table);
      if (!hit && table.startsWith(u'%')) {
        const qsizetype stop = text.indexOf(u';', end);
        hit = tableArg.match(text.mid(end, stop < 0 ? -1 : stop - end)).hasMatch();
      }
      if (!hit) continue;
      const qsizetype from =
          std::max(text.lastIndexOf(u';', start), text.lastIndexOf(u'{', start)) + 1;
      if (declared.match(text.mid(from, start - from)).hasMatch()) continue;
      hits << Hit{file, functionAt(lines, line), line + 1, sql.simplified()};
    }
  }
  return hits;
}

const Home* homeOf(const Hit& h) {
  for (const Home& home : kHomes) {
    const bool inFile = h.file == home.file || h.file.startsWith(home.file + u'/');
    if (inFile && (home.functions.isEmpty() || home.functions.contains(h.function))) return &home;
  }
  return nullptr;
}

QList<Hit> scanSources() {
  const QSet<QString> tables = billTables();
  QList<Hit> hits;
  const QDir root(kSourceRoot);
  for (const QString& folder : kScannedFolders) {
    QDirIterator it(root.filePath(folder), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (!f.open(QIODevice::ReadOnly)) continue;
      hits << billWrites(root.relativeFilePath(f.fileName()), QString::fromUtf8(f.readAll()),
                         tables);
    }
  }
  return hits;
}

// A window or function writing a bill's header or lines without the guard would rewrite a
// bill another machine posted meanwhile.
TEST(BillWriteScan, BillHeadersAndLinesAreChangedOnlyThroughTheGuardedPathOrByPostings) {
  const QList<Hit> hits = scanSources();
  QStringList outside;
  QSet<QString> usedHomes;
  for (const Hit& h : hits) {
    if (const Home* home = homeOf(h)) {
      usedHomes << home->file + u'#' + h.function;
      continue;
    }
    outside << QStringLiteral("%1:%2 (%3): %4")
                   .arg(h.file)
                   .arg(h.line)
                   .arg(h.function, h.sql.left(100));
  }
  EXPECT_TRUE(outside.isEmpty()) << "write bills through bills/UnpostedBill.h:\n"
                                 << outside.join(u'\n').toStdString();
  // The list stays honest: every function named as a home still holds such a statement, and
  // the guarded path is seen by the scan.
  EXPECT_TRUE(usedHomes.contains(QStringLiteral("bills/UnpostedBill.cpp#UnpostedBill::setHeader")));
  for (const Home& home : kHomes)
    for (const QString& fn : home.functions)
      EXPECT_TRUE(usedHomes.contains(home.file + u'#' + fn))
          << home.file.toStdString() << " " << fn.toStdString();
}

TEST(BillWriteScan, FindsTheWritesItIsMeantToFind) {
  const QSet<QString> tables = billTables();
  struct Case {
    const char* code;
    int hits;
  };
  const QList<Case> cases{
      {"void f() {\n  db.exec(QStringLiteral(\"UPDATE cgjhzd SET ckid = :c WHERE dh = :dh\"));\n}",
       1},
      {"void f() {\n  db.exec(QStringLiteral(\"update \"\n  \"dabaoMaster set bz = 1\"));\n}", 1},
      {"void f() {\n  db.exec(QStringLiteral(\"DELETE FROM %1 WHERE dh = "
       ":dh\").arg(type_.lineTable));\n}",
       1},
      {"void f() {\n  db.exec(QStringLiteral(\"UPDATE %1 SET x = 1\").arg(other));\n}", 0},
      {"void f() {\n  db.exec(QStringLiteral(\"SELECT * FROM cgjhzd\"));\n}", 0},
      {"void f() {\n  b.lineUpdate = QStringLiteral(\n      \"UPDATE pddetail SET FactSL = :sl "
       "WHERE dh = :dh\");\n}",
       0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(billWrites("x.cpp", QString::fromUtf8(c.code), tables).size(), c.hits) << c.code;
}

}  // namespace
}  // namespace kelvo
