#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kelvo {
class Db;
class Dialect;
class Clock;
struct PartIndex;
}

namespace kelvo::schema {

enum class Kind { Text, ExactText, Decimal, Flag, Integer, DateTime, Blob, Identity };

struct Column {
  QString name;
  Kind kind;
  bool notNull = false;
  QString defaultValue;  // SQL literal, empty for none
};

struct Index {
  QString name;
  QStringList columns;
  bool unique = false;
  bool contains = false;  // serves LIKE '%text%' on its one column (Dialect::containsIndex)
  QStringList carried;    // read from the index alone (Dialect::indexColumns)
  // The first this many columns are case-blind text indexed by Dialect::sortKeyWithoutCase:
  // for tables that take a great many rows in one statement. A look-up compares that key.
  int foldedColumns = 0;
};

struct Table {
  QString name;
  QList<Column> columns;
  QStringList key;  // primary key (empty when the table has an identity column or none)
  QList<Index> indexes;
  int fillFactor = 0;  // percent of each page filled by inserts (Dialect::leaveRoomForUpdates); 0: all
  const Column* column(const QString& name) const;
};

// Every table of the database, in creation order.
const QList<Table>& tables();
const Table* table(const QString& name);

// The 57 back-office and 9 front-desk permission flags, in the order of the flag window.
const QStringList& backOfficeFlags();
const QStringList& frontDeskFlags();

QStringList createStatements(const Dialect& dialect);

// The goods pickers' index for a part of name or pinyin ("names") or of code or barcode
// ("codes"), of any length.
const PartIndex& goodsTextIndex();

constexpr int kSchemaVersion = 24;

struct UpgradeStep {
  int toVersion;
  QString description;
  std::function<void(Db&)> apply;
};
const QList<UpgradeStep>& upgradeSteps();

bool hasSchema(Db& db);       // the version table exists
int storedVersion(Db& db);    // 0 when there is no schema
// Creates every table, index and the version row in one transaction; adds the seed rows
// (permission sets, ADMIN). Throws DbError and leaves nothing behind on failure.
void createSchema(Db& db, const QString& adminPasswordHash);
// The same for a till's offline database, without any user: the users come with the first
// download, so no built-in password opens it.
void createTillSchema(Db& db);

// A new database for init-db: the schema, and the demo shop when asked, in one transaction,
// so an interruption leaves the database empty and the same command can run again.
// `progress` hears each stage before it starts.
enum class Contents { Shop, ShopWithDemo, TillCache };
void initialise(Db& db, Contents contents, const QString& adminPasswordHash, const Clock& clock,
                const std::function<void(const QString&)>& progress);

// What a database holds, read without writing anything.
struct Inspection {
  enum class State { Empty, Foreign, Older, Current, Newer };
  State state = State::Empty;
  int version = 0;  // the stored schema version (Older, Current, Newer)
};
Inspection inspect(Db& db);
// Runs the steps above the stored version, each in its own transaction. Returns the number
// of steps run; throws DbError from the failing step (earlier steps stay).
int upgrade(Db& db, const QList<UpgradeStep>& steps, const std::function<void(const QString&)>& log);

// Cash, bank card, card balance and the payment codes, vouchers and credit slips most shops
// take; a tender already there is kept.
void addDefaultTenders(Db& db);

// A default template for every report name the programs print (table report).
void addDefaultReports(Db& db);
void addDefaultReport(Db& db, const QString& name);  // one of report::defaultReportNames()

// Demo shop: warehouses, categories, vendors, clients, about 200 goods, card types, members.
void addDemoData(Db& db, const Clock& clock, const QString& userPasswordHash);

}  // namespace kelvo::schema
