// Every statement writing the head office's master data asks first whether this database is a
// chain shop: the compiler cannot see a new editor that forgets to.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "masterdata/ChainRole.h"

namespace kelvo {
namespace {

const QString kSourceRoot = QStringLiteral(KELVO_SOURCE_DIR);
const QStringList kScannedFolders = {"apps",    "foundation", "users",    "masterdata", "bills",
                                     "members", "frontdesk",  "analysis", "backoffice", "tools"};

// Writers that need not ask, and why. A file with no functions listed is exempt as a whole.
struct Exempt {
  QString file;
  QStringList functions;
  const char* reason;
};
const QList<Exempt> kExempt = {
    {"foundation/schema", {}, "creating the tables, the seed and the upgrade steps"},
    {"backoffice/Chain.cpp", {}, "joining a chain replaces the shop's master data"},
    {"bills/Pricing.cpp",
     {"postPriceAdjustment", "postPromotionHeader"},
     "posting effects, reached through UnpostedBill::markPosted, which refuses in a shop"},
    {"bills/Pricing.cpp",
     {"pricing"},
     "the price bill's declared line statements, run only through UnpostedBill, which refuses"},
    {"foundation/PinyinReindex.cpp", {}, "the search spelling rebuilt in place; kelvo-admin refuses it in a shop"},
};

// Helpers that write the goods row for their callers: a call is a write.
const QStringList kWritingHelpers = {QStringLiteral("noteLastReceiptDate("),
                                     QStringLiteral("fillLastReceiptDates(")};

const QStringList kGuards = {QStringLiteral("refuseMasterDataWrite("),
                             QStringLiteral("masterDataReadOnly(")};

struct Hit {
  QString file;
  QString function;
  int line = 0;
  QString statement;
};

int functionStart(const QStringList& lines, int line, QString* name) {
  static const QRegularExpression head(QStringLiteral(
      R"(^(?!namespace\b|class\b|struct\b|enum\b|using\b|template\b|return\b)[A-Za-z_].*?([A-Za-z_][\w:~]*)\s*\()"));
  for (int i = line; i >= 0; --i) {
    const auto m = head.match(lines[i]);
    if (m.hasMatch()) {
      *name = m.captured(1);
      return i;
    }
  }
  return 0;
}

// Statements writing a master-data table that no guard precedes in their function.
QList<Hit> unguardedWrites(int* seen) {
  QSet<QString> tables;
  for (const QString& t : chain::downTables()) tables << t.toLower();
  static const QRegularExpression write(
      QStringLiteral(R"(\b(INSERT\s+INTO|UPDATE|DELETE\s+FROM)\s+"?(\w+)|\b(noteLastReceiptDate|fillLastReceiptDates)\()"),
      QRegularExpression::CaseInsensitiveOption);
  QList<Hit> out;
  const QDir root(kSourceRoot);
  for (const QString& folder : kScannedFolders) {
    QDirIterator it(root.filePath(folder), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QString file = root.relativeFilePath(f.fileName());
      const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
      for (int i = 0; i < lines.size(); ++i) {
        for (auto m = write.globalMatch(lines[i]); m.hasNext();) {
          const auto w = m.next();
          if (!tables.contains(w.captured(2).toLower()) && !kWritingHelpers.contains(w.captured(0))) continue;
          ++*seen;
          Hit h{file, {}, i + 1, lines[i].trimmed()};
          const int start = functionStart(lines, i, &h.function);
          const QString before = lines.mid(start, i - start + 1).join(u'\n');
          bool guarded = false;
          for (const QString& g : kGuards) guarded = guarded || before.contains(g);
          bool exempt = false;
          for (const Exempt& e : kExempt)
            exempt = exempt || ((file == e.file || file.startsWith(e.file + u'/')) &&
                                (e.functions.isEmpty() || e.functions.contains(h.function)));
          if (!guarded && !exempt) out << h;
        }
      }
    }
  }
  return out;
}

TEST(MasterDataWriteScan, EveryWriterOfTheHeadOfficesDataAsksWhetherThisIsAChainShop) {
  QStringList found;
  int seen = 0;
  for (const Hit& h : unguardedWrites(&seen))
    found << QStringLiteral("%1:%2 (%3): %4").arg(h.file).arg(h.line).arg(h.function, h.statement);
  EXPECT_TRUE(found.isEmpty())
      << "call chain::refuseMasterDataWrite (masterdata/ChainRole.h) before writing the head office's data:\n"
      << found.join(u'\n').toStdString();
  // The scan still sees the editors' statements (goods, categories, tenders, card types...).
  EXPECT_GE(seen, 20);
}

// The rule has one home, below every layer that writes master data: a second definition of
// the guard, or one in a layer above, would let two answers drift apart.
TEST(MasterDataWriteScan, TheShopsRefusalIsDefinedOnceBelowItsWriters) {
  static const QRegularExpression definition(
      QStringLiteral(R"(^(void|bool)\s+(chain::)?(refuseMasterDataWrite|masterDataReadOnly)\s*\(Db&)"));
  QStringList homes;
  const QDir root(kSourceRoot);
  for (const QString& folder : kScannedFolders) {
    QDirIterator it(root.filePath(folder), {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (!f.open(QIODevice::ReadOnly)) continue;
      for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
        if (definition.match(line).hasMatch()) homes << root.relativeFilePath(f.fileName());
    }
  }
  EXPECT_EQ(homes, QStringList({"masterdata/ChainRole.cpp", "masterdata/ChainRole.cpp"}));
}

// A warehouse made anywhere but in insertWarehouse would miss its shop at a chain shop, and the
// head office would count the shop's sales as its own (the first-run wizard did once).
TEST(MasterDataWriteScan, WarehousesAreMadeInOnePlace) {
  static const QRegularExpression insert(QStringLiteral(R"(\bINSERT\s+INTO\s+"?ckzl\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
  QStringList found;
  const QDir root(kSourceRoot);
  for (const QString& folder : kScannedFolders) {
    QDirIterator it(root.filePath(folder), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QString file = root.relativeFilePath(f.fileName());
      // The demo shop is no chain's.
      if (file == u"masterdata/Warehouses.cpp" || file == u"foundation/schema/DemoData.cpp") continue;
      const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
      for (int i = 0; i < lines.size(); ++i)
        if (insert.match(lines[i]).hasMatch()) found << QStringLiteral("%1:%2").arg(file).arg(i + 1);
    }
  }
  EXPECT_TRUE(found.isEmpty()) << "make warehouses through insertWarehouse (masterdata/Warehouses.h): "
                               << found.join(u' ').toStdString();
}

}  // namespace
}  // namespace kelvo
