#include "backoffice/Chain.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include "foundation/SysPara.h"
#include "foundation/Transaction.h"
#include "foundation/schema/Schema.h"

namespace kelvo::chain {
namespace {

const QString kDownPublication = QStringLiteral("kelvo_down");
const QString kUpPublication = QStringLiteral("kelvo_up");
const QString kShopNoPara = QStringLiteral("ChainShopNo");
// At the head office one row per shop: "ChainShop.CODE" = the shop's number.
const QString kShopListPrefix = QStringLiteral("ChainShop.");

// Posted bills only go up; a header becomes visible at the head office when it is posted.
const QStringList& postedHeaders() {
  static const QStringList t{"cgjhzd", "pfchzd", "dbzd", "zybfzd", "pdzd"};
  return t;
}

// Headers whose numbers are "yyyyMMdd" + machine number + "HHmmss".
const QStringList& numberedHeaders() {
  static const QStringList t{"SaleMaster", "SaleMaster_temp", "cgjhzd", "pfchzd",
                             "dbzd",       "zybfzd",          "pdzd",   "pddj"};
  return t;
}

// Master data the shop may already hold: every code must be known at the head office, whose
// rows replace the shop's.
struct Owned {
  const char* table;
  const char* key;
  const char* what;
};
const Owned kMasterKeys[] = {{"spzl", "bm", "goods"},
                             {"lbzl", "lbid", "category"},
                             {"vendor", "vid", "vendor"},
                             {"client", "cid", "client"},
                             {"yhktype", "yhktypeid", "card type"},
                             {"tender", "code", "tender"}};

QString subscriptionUp(const QString& code) {
  return QStringLiteral("kelvo_up_") + code.toLower();
}
QString subscriptionDown(const QString& code) {
  return QStringLiteral("kelvo_down_") + code.toLower();
}

bool hasKey(const schema::Table& t) {
  if (!t.key.isEmpty()) return true;
  for (const schema::Column& c : t.columns)
    if (c.kind == schema::Kind::Identity) return true;
  return false;
}

QString identityColumn(const QString& table) {
  const schema::Table* t = schema::table(table);
  if (!t) return {};
  for (const schema::Column& c : t->columns)
    if (c.kind == schema::Kind::Identity) return c.name;
  return {};
}

// A SQL string literal of a text we built (connection strings, slot names).
QString literal(QString text) {
  return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// A statement holding a password: it cannot be bound (DDL), so it stays out of every log,
// ours (Db logs a failing statement) and the server's (which logs failing statements).
void execWithSecret(Db& db, const QString& sql) {
  db.exec(QStringLiteral("SET log_min_error_statement = panic"));
  db.exec(QStringLiteral("SET log_statement = 'none'"));
  QSqlQuery q(db.database());
  const bool ok = q.exec(sql);
  const QString error = q.lastError().text().trimmed();
  db.execQuietly(QStringLiteral("RESET log_min_error_statement"));
  db.execQuietly(QStringLiteral("RESET log_statement"));
  if (!ok) throw DbError(error.isEmpty() ? QStringLiteral("statement failed") : error);
}

void setPara(Db& db, const QString& name, const QString& value) {
  db.exec(QStringLiteral("INSERT INTO syspara (paraname, parameter) VALUES (:n, :v) "
                         "ON CONFLICT (paraname) DO UPDATE SET parameter = excluded.parameter"),
          {{":n", name}, {":v", value}});
}

QSet<QString> column(Db& db, const QString& sql, const Params& params = {}) {
  QSet<QString> out;
  QSqlQuery q = db.exec(sql, params);
  while (q.next())
    if (!q.value(0).isNull()) out.insert(q.value(0).toString().toCaseFolded());
  return out;
}

QString some(QSet<QString> values) {
  QStringList list(values.begin(), values.end());
  list.sort();
  const qsizetype n = list.size();
  if (n > 5) list = list.mid(0, 5) << QStringLiteral("… (%1 in all)").arg(n);
  return list.join(QStringLiteral(", "));
}

// The machine numbers a database's sale and bill numbers and registered tills use.
QSet<QString> machineNumbers(Db& db) {
  QStringList parts;
  for (const QString& t : numberedHeaders())
    parts << QStringLiteral("SELECT substr(dh, 9, length(dh) - 14) FROM %1 WHERE length(dh) > 14")
                 .arg(t);
  parts << QStringLiteral("SELECT machineno FROM till");
  // Shifts are numbered as sales are, and belong to one machine.
  parts << QStringLiteral("SELECT machineno FROM shift");
  parts << QStringLiteral(
      "SELECT substr(shiftid, 9, length(shiftid) - 14) FROM shift WHERE length(shiftid) > 14");
  return column(db, parts.join(QStringLiteral(" UNION ")));
}

void checkServer(Db& db, const QString& which) {
  if (db.engine() != Engine::PostgreSQL)
    throw DbError(QStringLiteral("%1: a chain needs PostgreSQL; this database is embedded (SQLite)")
                      .arg(which));
  const int version =
      db.scalar(QStringLiteral("SELECT current_setting('server_version_num')::int")).toInt();
  if (version < 150000)
    throw DbError(
        QStringLiteral("%1: PostgreSQL %2 is too old; a chain needs 15 or later (row filters, "
                       "subscription error counts)")
            .arg(which)
            .arg(version / 10000));
  const QString walLevel =
      db.scalar(QStringLiteral("SELECT current_setting('wal_level')")).toString();
  if (walLevel != u"logical")
    throw DbError(QStringLiteral(
                      "%1: wal_level is %2; set wal_level = logical in postgresql.conf and restart "
                      "the server")
                      .arg(which, walLevel));
  if (!db.scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user"))
           .toBool())
    throw DbError(QStringLiteral(
                      "%1: the role %2 is not a superuser; publications and subscriptions need one")
                      .arg(which, db.scalar(QStringLiteral("SELECT current_user")).toString()));
  const int freeSlots =
      db.scalar(QStringLiteral("SELECT current_setting('max_replication_slots')::int - "
                               "(SELECT count(*) FROM pg_replication_slots)::int"))
          .toInt();
  if (freeSlots < 1)
    throw DbError(
        QStringLiteral("%1: no free replication slot; raise max_replication_slots").arg(which));
  const schema::Inspection found = schema::inspect(db);
  if (found.state == schema::Inspection::State::Empty ||
      found.state == schema::Inspection::State::Foreign)
    throw DbError(QStringLiteral("%1: the database holds no schema of this system").arg(which));
}

// The rows of a shop's table that go up, when not all: a bill once posted, a sale's payment
// once the daily closing moved its sale (a filter sees only its own table's columns).
QString rowFilter(const QString& table) {
  if (postedHeaders().contains(table)) return QStringLiteral("inure = 1");
  if (table.compare(u"salepay", Qt::CaseInsensitive) == 0) return QStringLiteral("closed = 1");
  return {};
}

QString tableList(const QStringList& tables, bool filtered) {
  QStringList parts;
  for (const QString& t : tables) {
    const QString filter = filtered ? rowFilter(t) : QString();
    parts << (filter.isEmpty() ? t : t + QStringLiteral(" WHERE (%1)").arg(filter));
  }
  return parts.join(QStringLiteral(", "));
}

// Every published table without a key is sent whole, so that its updates and deletes can be
// applied, and so is one with a row filter (the filter reads the old row too).
void identifyRows(Db& db, const QStringList& tables) {
  for (const QString& t : tables) {
    const schema::Table* def = schema::table(t);
    if (!def) continue;
    if (!hasKey(*def) || !rowFilter(t).isEmpty())
      db.exec(QStringLiteral("ALTER TABLE %1 REPLICA IDENTITY FULL").arg(t));
  }
}

// Line numbers of the server numbered `no` in its range, rows already there included.
void keepIdentitiesInRange(Db& db, qint64 no, bool moveRows) {
  const qint64 base = no * kIdentityRange, top = base + kIdentityRange - 1;
  QStringList tables = upTables();
  tables << QStringLiteral("SaleDetail_temp");
  for (const QString& t : tables) {
    const QString c = identityColumn(t);
    if (c.isEmpty()) continue;
    if (moveRows && base > 0)
      db.exec(QStringLiteral("UPDATE %1 SET %2 = %2 + :base WHERE %2 < :range").arg(t, c),
              {{":base", base}, {":range", kIdentityRange}});
    const qint64 last =
        db.scalar(QStringLiteral(
                      "SELECT COALESCE(MAX(%2), :base) FROM %1 WHERE %2 >= :base AND %2 <= :top")
                      .arg(t, c),
                  {{":base", base}, {":top", top}})
            .toLongLong();
    // Computed numbers, not input: DDL takes no parameters.
    db.exec(QStringLiteral(
                "ALTER TABLE %1 ALTER COLUMN %2 SET START WITH %3 SET MINVALUE %3 SET MAXVALUE %4 "
                "RESTART WITH %5")
                .arg(t, c)
                .arg(std::max<qint64>(base, 1))
                .arg(top)
                .arg(std::max<qint64>(last + 1, 1)));
  }
}

QMap<QString, qint64> shops(Db& headOffice) {
  QMap<QString, qint64> out;
  QSqlQuery q = headOffice.exec(
      QStringLiteral("SELECT paraname, parameter FROM syspara WHERE paraname LIKE :p"),
      {{":p", kShopListPrefix + u'%'}});
  while (q.next())
    out.insert(q.value(0).toString().mid(kShopListPrefix.size()).toUpper(),
               q.value(1).toLongLong());
  return out;
}

void checkSchemaOrder(Db& shop, Db& headOffice) {
  const int ho = schema::storedVersion(headOffice), sh = schema::storedVersion(shop);
  if (ho < schema::kSchemaVersion)
    throw DbError(
        QStringLiteral("the head office has schema version %1, this program %2: upgrade the head "
                       "office first (kelvo-admin upgrade-db there)")
            .arg(ho)
            .arg(schema::kSchemaVersion));
  if (sh < ho)
    throw DbError(
        QStringLiteral("the shop has schema version %1, older than the head office's %2: run "
                       "kelvo-admin upgrade-db at the shop first")
            .arg(sh)
            .arg(ho));
  if (sh > ho)
    throw DbError(
        QStringLiteral("the shop has schema version %1, newer than the head office's %2: upgrade "
                       "the head office first")
            .arg(sh)
            .arg(ho));
}

// Every way the shop's rows could meet rows already in the chain, as reasons; empty when none.
QStringList collisions(Db& shop, Db& headOffice) {
  QStringList out;
  const QSet<QString> machines = machineNumbers(shop) & machineNumbers(headOffice);
  if (!machines.isEmpty())
    out << QStringLiteral(
               "machine numbers already used in the chain: %1 (give this shop's tills and back "
               "offices numbers of their own)")
               .arg(some(machines));
  const QString ckSql = QStringLiteral("SELECT ckid FROM ckzl UNION SELECT ckid FROM stock");
  const QSet<QString> warehouses = column(shop, ckSql) & column(headOffice, ckSql);
  if (!warehouses.isEmpty())
    out << QStringLiteral("warehouse codes already used in the chain: %1").arg(some(warehouses));
  for (const char* key : {"bh", "vipid"}) {
    const QString sql = QStringLiteral("SELECT %1 FROM vip").arg(QString::fromLatin1(key));
    const QSet<QString> members = column(shop, sql) & column(headOffice, sql);
    if (!members.isEmpty())
      out << QStringLiteral("member numbers (%1) already used in the chain: %2")
                 .arg(QString::fromLatin1(key), some(members));
  }
  const QSet<QString> tills = column(shop, QStringLiteral("SELECT tillid FROM till")) &
                              column(headOffice, QStringLiteral("SELECT tillid FROM till"));
  if (!tills.isEmpty())
    out << QStringLiteral("till identities already used in the chain: %1").arg(some(tills));
  QStringList tables = upTables();
  tables << QStringLiteral("SaleDetail_temp");
  for (const QString& t : tables) {
    const QString c = identityColumn(t);
    if (c.isEmpty()) continue;
    if (shop.scalar(QStringLiteral("SELECT COALESCE(MAX(%2), 0) FROM %1").arg(t, c)).toLongLong() >=
        kIdentityRange)
      out << QStringLiteral("line numbers of %1 are past the range of one shop").arg(t);
  }
  return out;
}

QStringList masterDataUnknownAtHeadOffice(Db& shop, Db& headOffice) {
  QStringList out;
  for (const Owned& o : kMasterKeys) {
    const QString sql = QStringLiteral("SELECT %1 FROM %2")
                            .arg(QString::fromLatin1(o.key), QString::fromLatin1(o.table));
    const QSet<QString> missing = column(shop, sql) - column(headOffice, sql);
    if (!missing.isEmpty())
      out << QStringLiteral(
                 "%1 codes at the shop unknown at the head office: %2 (add them there first)")
                 .arg(QString::fromLatin1(o.what), some(missing));
  }
  return out;
}

void dropSlotQuietly(Db& db, const QString& slot) {
  try {
    db.exec(QStringLiteral("SELECT pg_drop_replication_slot(slot_name) FROM pg_replication_slots "
                           "WHERE slot_name = :s"),
            {{":s", slot}});
  } catch (const DbError&) {
    // Still in use or gone meanwhile: nothing left to drop here.
  }
}

// Why a subscription does not run, as its server logged it. The server retries a failed
// subscription by itself (a lost connection heals when the other side is back), so one whose
// last attempt ended in an error is stopped until its cause is gone: a row it cannot take, a
// slot the shop no longer has, a server it cannot reach. Every attempt is a worker (the apply
// worker, a table's first copy) that logs its start and then its errors under its process
// number. Returns the error of each kind of worker whose last attempt failed, empty when none
// did; `readable` false when the server logs elsewhere than a file it can read back.
QString loggedError(Db& db, const QString& subscription, bool* readable = nullptr) {
  if (readable) *readable = false;
  std::optional<QSqlRecord> file;
  try {
    file = db.first(
        QStringLiteral("SELECT f, (pg_stat_file(f)).size FROM (SELECT pg_current_logfile() AS f) x "
                       "WHERE f IS NOT NULL"));
  } catch (const DbError&) {
    return {};
  }
  if (!file) return {};
  if (readable) *readable = true;
  const qint64 size = file->value(1).toLongLong(), window = 1 << 20;
  // Bytes, not text: the window may begin inside a character.
  const QString text = QString::fromUtf8(
      db.scalar(
            QStringLiteral("SELECT pg_read_binary_file(:f, :o, :l)"),
            {{":f", file->value(0)}, {":o", std::max<qint64>(0, size - window)}, {":l", window}})
          .toByteArray());
  const QStringList lines = text.split(u'\n');
  static const QRegularExpression pidOf(QStringLiteral("\\[(\\d+)\\]"));
  auto pid = [&](const QString& line) {
    const QRegularExpressionMatch m = pidOf.match(line.left(64));
    return m.hasMatch() ? m.captured(1) : QString();
  };
  const QString apply =
      QStringLiteral("apply worker for subscription \"%1\" has started").arg(subscription);
  const QString copy =
      QStringLiteral("synchronization worker for subscription \"%1\", table ").arg(subscription);
  // The attempts of each kind of worker, in order: their lines and process numbers.
  QMap<QString, QList<std::pair<qsizetype, QString>>> attempts;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& l = lines[i];
    if (l.contains(apply)) {
      attempts[QString()] << std::pair{i, pid(l)};
    } else if (const qsizetype at = l.indexOf(copy); at >= 0 && l.endsWith(QStringLiteral("has started"))) {
      attempts[l.mid(at + copy.size())] << std::pair{i, pid(l)};
    }
  }
  // The error an attempt logged, empty when it logged none.
  auto errorOf = [&](qsizetype at, const QString& worker) {
    QStringList parts;
    bool ours = false;  // the line before was the attempt's (a message goes on in lines after a tab)
    for (qsizetype k = at + 1; k < lines.size(); ++k) {
      const QString& l = lines[k];
      if (l.startsWith(u'\t')) {
        if (ours && !parts.isEmpty()) parts.last() += u' ' + l.simplified();
        continue;
      }
      // Without process numbers in the log, the lines right after the start are the attempt's.
      ours = worker.isEmpty() || pid(l) == worker;
      if (!ours) continue;
      QString found;
      for (const char* tag : {"ERROR:", "DETAIL:", "CONTEXT:"}) {
        const qsizetype tagAt = l.indexOf(QLatin1String(tag));
        if (tagAt >= 0 && (tag[0] == 'E') == parts.isEmpty()) found = l.mid(tagAt).simplified();
      }
      if (!found.isEmpty())
        parts << found;
      else if (!parts.isEmpty() || worker.isEmpty())
        break;
      ours = !found.isEmpty();
    }
    return parts.join(QStringLiteral(" | "));
  };
  // A retry that started while the attempt before it was still letting go of the
  // subscription's origin fails on that alone; the cause is the earlier attempt's.
  static const QRegularExpression overlap(QStringLiteral("replication origin .* is already active for PID"));
  QStringList errors;
  for (const auto& tries : std::as_const(attempts)) {
    for (qsizetype t = tries.size() - 1; t >= 0; --t) {
      const QString error = errorOf(tries[t].first, tries[t].second);
      if (!error.isEmpty() && overlap.match(error).hasMatch() && t > 0) continue;
      if (!error.isEmpty()) errors << error;
      break;
    }
  }
  return errors.join(QStringLiteral("; "));
}

// Whether a subscription runs: enabled, and its last attempt did not end in an error (read
// from the log; without it, connected now or never failed).
bool runs(Db& db, const QString& subscription, bool enabled, bool connected, QString* error) {
  if (!enabled) {
    *error = loggedError(db, subscription);
    return false;
  }
  bool readable = false;
  *error = loggedError(db, subscription, &readable);
  if (readable) return error->isEmpty();
  const qint64 failures =
      db.scalar(QStringLiteral("SELECT COALESCE(SUM(apply_error_count + sync_error_count), 0) FROM "
                               "pg_stat_subscription_stats WHERE subname = :n"),
                {{":n", subscription}})
          .toLongLong();
  if (connected || failures == 0) return true;
  *error = QStringLiteral("failing (%1 errors so far; see the server's log)").arg(failures);
  return false;
}

QString validCode(const QString& code) {
  static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{1,16}$"));
  if (!form.match(code).hasMatch())
    throw DbError(QStringLiteral("a shop code is 1 to 16 letters or digits: %1").arg(code));
  return code.toUpper();
}

// Subscriptions are not disabled on an error: a lost connection is an error too, and a shop
// cut off for an hour must catch up by itself when it is back. A row that cannot be applied
// is retried, never skipped, and shows in status as the stop it is.
void subscribeUp(Db& headOffice, const QString& code, const ConnectionSettings& shopAddress) {
  execWithSecret(headOffice, QStringLiteral("CREATE SUBSCRIPTION %1 CONNECTION %2 PUBLICATION %3 "
                                            "WITH (copy_data = true, disable_on_error = false)")
                                 .arg(subscriptionUp(code), literal(conninfo(shopAddress, true)),
                                      kUpPublication));
}

// The shop's subscription to the master data, reading from the slot made for it at the head
// office; its tables' first copy starts when the caller's transaction commits.
void subscribeDown(Db& shop, const QString& code, const ConnectionSettings& headOfficeAddress) {
  const QString down = subscriptionDown(code);
  execWithSecret(
      shop,
      QStringLiteral("CREATE SUBSCRIPTION %1 CONNECTION %2 PUBLICATION %3 WITH (create_slot = "
                     "false, slot_name = %4, copy_data = true, disable_on_error = false)")
          .arg(down, literal(conninfo(headOfficeAddress, true)), kDownPublication, literal(down)));
}

// A subscription dropped with its slot at the other server, or without it when that server
// cannot be reached (the caller drops the slot there).
void dropSubscription(Db& db, const QString& name) {
  if (db.scalar(QStringLiteral("SELECT count(*) FROM pg_subscription WHERE subname = :n AND subdbid = "
                               "(SELECT oid FROM pg_database WHERE datname = current_database())"),
                {{":n", name}})
          .toInt() == 0)
    return;
  db.exec(QStringLiteral("ALTER SUBSCRIPTION %1 DISABLE").arg(name));
  try {
    db.exec(QStringLiteral("DROP SUBSCRIPTION %1").arg(name));
  } catch (const DbError&) {
    db.exec(QStringLiteral("ALTER SUBSCRIPTION %1 SET (slot_name = NONE)").arg(name));
    db.exec(QStringLiteral("DROP SUBSCRIPTION %1").arg(name));
  }
}

// The slot gone from the server of `db`: its sender, still finishing after its reader left,
// is ended first. A slot of the same name is made anew right after, so it must be gone.
void releaseSlot(Db& db, const QString& slot) {
  QDeadlineTimer deadline(30000);
  while (const auto row = db.first(
             QStringLiteral("SELECT active_pid FROM pg_replication_slots WHERE slot_name = :s"), {{":s", slot}})) {
    if (deadline.hasExpired())
      throw DbError(QStringLiteral("the replication slot %1 is still in use; try again").arg(slot));
    try {
      if (!row->value(0).isNull())
        db.exec(QStringLiteral("SELECT pg_terminate_backend(:p)"), {{":p", row->value(0)}});
      else
        db.exec(QStringLiteral("SELECT pg_drop_replication_slot(:s)"), {{":s", slot}});
    } catch (const DbError&) {
      // Taken up again or dropped meanwhile: asked again.
    }
    QThread::msleep(100);
  }
}

// A logical slot made over a replication connection, which also exports the snapshot its
// stream begins after: read in that snapshot, a copy and the stream meet without a gap or an
// overlap (as a subscription's own first copy does). The snapshot lasts while this lives.
class SnapshotSlot {
 public:
  SnapshotSlot(const ConnectionSettings& s, const QString& slot)
      : name_(QStringLiteral("chain_slot_") + slot) {
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    d.setHostName(s.host);
    if (s.port > 0) d.setPort(s.port);
    d.setDatabaseName(s.database);
    d.setUserName(s.user);
    d.setPassword(s.password);
    d.setConnectOptions(QStringLiteral("connect_timeout=10;replication=database"));
    if (!d.open()) fail(d.lastError().text());
    QSqlQuery q(d);
    // A replication command: no parameters; the name is ours ("kelvo_down_" and a checked code).
    if (!q.exec(QStringLiteral("CREATE_REPLICATION_SLOT %1 LOGICAL pgoutput EXPORT_SNAPSHOT").arg(slot)) ||
        !q.next())
      fail(q.lastError().text());
    snapshot_ = q.value(2).toString();
  }
  ~SnapshotSlot() {
    {
      QSqlDatabase d = QSqlDatabase::database(name_, false);
      if (d.isOpen()) d.close();
    }
    QSqlDatabase::removeDatabase(name_);
  }
  const QString& snapshot() const { return snapshot_; }

 private:
  [[noreturn]] void fail(const QString& why) {
    throw DbError(QStringLiteral("the head office's slot could not be made over a replication connection (%1); "
                                 "max_wal_senders there must leave one free")
                      .arg(why.trimmed()));
  }
  QString name_;
  QString snapshot_;
};

// How the head office reaches a shop: as given, else as its subscription to the shop does.
ConnectionSettings shopAddressOf(Db& headOffice, const QString& code, const ConnectionSettings* given) {
  if (given) return *given;
  const QVariant info = headOffice.scalar(
      QStringLiteral("SELECT subconninfo FROM pg_subscription WHERE subname = :n"), {{":n", subscriptionUp(code)}});
  if (!info.isValid() || info.isNull())
    throw DbError(
        QStringLiteral("the head office has no subscription to shop %1: give the shop's address").arg(code));
  return parseConninfo(info.toString());
}

}  // namespace

// A sale's payments are numbered by their sale, a shift by its machine: both are the shop's.
// salepay is written while a sale is still open too; its rows go up when the daily closing
// marks them closed, in the transaction that moves their sale into SaleMaster.
const QStringList& upTables() {
  static const QStringList t{"SaleMaster", "SaleDetail", "salepay",  "cgjhzd",     "cgjhdetail",
                             "pfchzd",     "pfchdetail", "dbzd",     "dbdetail",   "zybfzd",
                             "zybfdetail", "pdzd",       "pddetail", "pddj",       "pddjdetail",
                             "stock",      "spjcjl",     "vip",      "vipxfls",    "jfzjejl",
                             "ckzl",       "till",       "shift",    "shiftcount", "shiftevent"};
  return t;
}

ConnectionSettings parseConninfo(const QString& text) {
  ConnectionSettings s;
  s.engine = Engine::PostgreSQL;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    while (i < n && text[i].isSpace()) ++i;
    const qsizetype eq = text.indexOf(u'=', i);
    if (eq < 0) break;
    const QString key = text.mid(i, eq - i).trimmed();
    i = eq + 1;
    while (i < n && text[i].isSpace()) ++i;
    QString value;
    if (i < n && text[i] == u'\'') {
      for (++i; i < n && text[i] != u'\''; ++i) {
        if (text[i] == u'\\' && i + 1 < n) ++i;
        value += text[i];
      }
      ++i;
    } else {
      while (i < n && !text[i].isSpace()) value += text[i++];
    }
    if (key == u"host")
      s.host = value;
    else if (key == u"port")
      s.port = value.toInt();
    else if (key == u"dbname")
      s.database = value;
    else if (key == u"user")
      s.user = value;
    else if (key == u"password")
      s.password = value;
  }
  return s;
}

QString conninfo(const ConnectionSettings& s, bool withPassword) {
  auto quoted = [](QString v) {
    v.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + v + u'\'';
  };
  QStringList parts;
  if (!s.host.isEmpty()) parts << QStringLiteral("host=") + quoted(s.host);
  if (s.port > 0) parts << QStringLiteral("port=%1").arg(s.port);
  if (!s.database.isEmpty()) parts << QStringLiteral("dbname=") + quoted(s.database);
  if (!s.user.isEmpty()) parts << QStringLiteral("user=") + quoted(s.user);
  if (withPassword && !s.password.isEmpty())
    parts << QStringLiteral("password=") + quoted(s.password);
  return parts.join(u' ');
}

QString capWal(Db& db, const QString& walCap, const Log& log, bool headOffice) {
  static const QRegularExpression form(QStringLiteral("^[1-9][0-9]{0,8}(MB|GB|TB)$"));
  if (!walCap.isEmpty() && !form.match(walCap).hasMatch())
    throw DbError(QStringLiteral("a WAL cap is a size such as 512MB, 10GB or 1TB: %1").arg(walCap));
  const QString keptFor = headOffice ? QStringLiteral("WAL kept for the shops (master data)")
                                     : QStringLiteral("WAL kept for the head office");
  const auto current = [&] {
    return db.scalar(QStringLiteral("SELECT setting FROM pg_settings WHERE name = "
                                    "'max_slot_wal_keep_size'"))
        .toLongLong();
  };
  const auto shown = [&] {
    return db.scalar(QStringLiteral("SELECT current_setting('max_slot_wal_keep_size')")).toString();
  };
  const QString wanted = walCap.isEmpty() ? kDefaultWalCap : walCap;
  const qint64 mb = db.scalar(QStringLiteral("SELECT pg_size_bytes(:v) / 1048576"), {{":v", wanted}})
                        .toLongLong();
  // The head office's cap is every shop's: a shop added with a smaller one does not lower it.
  if ((walCap.isEmpty() || (headOffice && current() >= mb)) && current() >= 0) {
    log(QStringLiteral("%1 capped at %2 (max_slot_wal_keep_size, as set on this server)")
            .arg(keptFor, shown()));
    return shown();
  }
  // ALTER SYSTEM takes no parameters; the size was checked against its form above.
  try {
    db.exec(QStringLiteral("ALTER SYSTEM SET max_slot_wal_keep_size = ") + literal(wanted));
  } catch (const DbError& e) {
    throw DbError(QStringLiteral("the server's WAL cap could not be set (%1): set "
                                 "max_slot_wal_keep_size = %2 in postgresql.conf and reload the "
                                 "server, then try again")
                      .arg(e.text(), wanted));
  }
  db.exec(QStringLiteral("SELECT pg_reload_conf()"));
  // The connection reads the new setting between statements once the reload reached it.
  QDeadlineTimer deadline(5000);
  while (current() != mb && !deadline.hasExpired()) QThread::msleep(50);
  if (current() != mb)
    log(QStringLiteral("WAL cap set to %1; the server has not reloaded its settings yet").arg(wanted));
  else
    log(QStringLiteral("%1 capped at %2 (max_slot_wal_keep_size)").arg(keptFor, shown()));
  return wanted;
}

void initHeadOffice(Db& headOffice, const Log& log, const QString& walCap) {
  checkServer(headOffice, QStringLiteral("head office"));
  if (schema::storedVersion(headOffice) != schema::kSchemaVersion)
    throw DbError(QStringLiteral("the head office's schema version is %1: run upgrade-db first")
                      .arg(schema::storedVersion(headOffice)));
  const QString current = role(headOffice);
  if (current == u"shop")
    throw DbError(QStringLiteral("this database is a chain shop, not a head office"));
  if (current == u"head") {
    // A chain made before the head office's WAL was capped gets its cap here.
    capWal(headOffice, walCap, log, true);
    log(QStringLiteral("already the head office; nothing else changed"));
    return;
  }
  capWal(headOffice, walCap, log, true);
  Transaction tx(headOffice);
  identifyRows(headOffice, downTables());
  keepIdentitiesInRange(headOffice, 0, false);
  headOffice.exec(QStringLiteral("CREATE PUBLICATION %1 FOR TABLE %2")
                      .arg(kDownPublication, tableList(downTables(), false)));
  setPara(headOffice, kRolePara, QStringLiteral("head"));
  tx.commit();
  log(QStringLiteral("head office ready: publication %1 (%2)")
          .arg(kDownPublication, downTables().join(u' ')));
}

void addShop(Db& shop, Db& headOffice, const QString& rawCode,
             const ConnectionSettings& shopAddress, const ConnectionSettings& headOfficeAddress,
             const Log& log, const QString& walCap) {
  const QString code = validCode(rawCode);
  checkServer(headOffice, QStringLiteral("head office"));
  checkServer(shop, QStringLiteral("shop"));
  if (role(headOffice) != u"head")
    throw DbError(QStringLiteral(
        "the database given as head office is not one: run chain init-head-office there first"));
  if (!role(shop).isEmpty())
    throw DbError(QStringLiteral("this database is already in a chain (%1 %2)")
                      .arg(role(shop), shopCode(shop)));
  if (headOffice.scalar(QStringLiteral("SELECT system_identifier FROM pg_control_system()")) ==
      shop.scalar(QStringLiteral("SELECT system_identifier FROM pg_control_system()")))
    throw DbError(
        QStringLiteral("the shop and the head office are on the same server; each needs its own"));
  checkSchemaOrder(shop, headOffice);
  const QMap<QString, qint64> known = shops(headOffice);
  if (known.contains(code))
    throw DbError(QStringLiteral("the chain already has a shop %1").arg(code));
  QStringList refused =
      collisions(shop, headOffice) + masterDataUnknownAtHeadOffice(shop, headOffice);
  if (!refused.isEmpty())
    throw DbError(QStringLiteral("shop %1 refused, its keys could collide in the chain:\n  %2")
                      .arg(code, refused.join(QStringLiteral("\n  "))));
  capWal(shop, walCap, log);
  capWal(headOffice, walCap, log, true);
  qint64 no = 1;
  for (qint64 n : known) no = std::max(no, n + 1);
  log(QStringLiteral("shop %1: number %2, line numbers from %3")
          .arg(code)
          .arg(no)
          .arg(no * kIdentityRange));

  // The head office's side first: the shop's number and the slot the shop will read from.
  const QString down = subscriptionDown(code);
  headOffice.exec(QStringLiteral("INSERT INTO syspara (paraname, parameter) VALUES (:n, :v)"),
                  {{":n", kShopListPrefix + code}, {":v", QString::number(no)}});
  try {
    headOffice.exec(QStringLiteral("SELECT pg_create_logical_replication_slot(:s, 'pgoutput')"),
                    {{":s", down}});
    // The shop in one transaction: numbers in its range, its master data replaced by the
    // head office's, its transactions published.
    Transaction tx(shop);
    setPara(shop, kRolePara, QStringLiteral("shop"));
    setPara(shop, kShopPara, code);
    setPara(shop, kShopNoPara, QString::number(no));
    // The shop's warehouses are its own: the head office reads its rows by them.
    shop.exec(QStringLiteral("UPDATE ckzl SET shop = :code"), {{":code", code}});
    keepIdentitiesInRange(shop, no, true);
    identifyRows(shop, upTables());
    shop.exec(QStringLiteral("TRUNCATE ") + downTables().join(QStringLiteral(", ")));
    shop.exec(QStringLiteral("CREATE PUBLICATION %1 FOR TABLE %2")
                  .arg(kUpPublication, tableList(upTables(), true)));
    subscribeDown(shop, code, headOfficeAddress);
    tx.commit();
  } catch (const DbError&) {
    dropSlotQuietly(headOffice, down);
    try {
      headOffice.exec(QStringLiteral("DELETE FROM syspara WHERE paraname = :n"),
                      {{":n", kShopListPrefix + code}});
    } catch (const DbError&) {
    }
    throw;
  }
  log(QStringLiteral("shop %1 subscribed to the head office's master data (%2)").arg(code, down));
  try {
    subscribeUp(headOffice, code, shopAddress);
  } catch (const DbError& e) {
    throw DbError(
        QStringLiteral(
            "the shop is set up, but the head office could not subscribe to it: %1\nfix the "
            "cause and run chain resync %2 at the head office")
            .arg(e.text(), code));
  }
  log(QStringLiteral("head office subscribed to shop %1's transactions (%2)")
          .arg(code, subscriptionUp(code)));
}

QList<ShopStatus> status(Db& headOffice) {
  QList<ShopStatus> out;
  const QMap<QString, qint64> all = shops(headOffice);
  const QString hoCap =
      headOffice.scalar(QStringLiteral("SELECT current_setting('max_slot_wal_keep_size')")).toString();
  for (auto it = all.cbegin(); it != all.cend(); ++it) {
    ShopStatus s;
    s.code = it.key();
    const QString up = subscriptionUp(s.code), down = subscriptionDown(s.code);
    const auto sub = headOffice.first(
        QStringLiteral(
            "SELECT s.subenabled, st.pid, st.last_msg_receipt_time, s.subconninfo FROM "
            "pg_subscription s "
            "LEFT JOIN pg_stat_subscription st ON st.subid = s.oid AND st.relid IS NULL "
            "WHERE s.subname = :n AND s.subdbid = (SELECT oid FROM pg_database WHERE datname = "
            "current_database())"),
        {{":n", up}});
    const auto downSlot = headOffice.first(
        QStringLiteral("SELECT pg_wal_lsn_diff(pg_current_wal_lsn(), restart_lsn)::bigint, wal_status, "
                       "safe_wal_size FROM pg_replication_slots WHERE slot_name = :n"),
        {{":n", down}});
    if (downSlot) {
      if (!downSlot->value(0).isNull()) s.downWalHeld = downSlot->value(0).toLongLong();
      s.downWalStatus = downSlot->value(1).toString();
      if (!downSlot->value(2).isNull()) s.downWalSafe = downSlot->value(2).toLongLong();
    } else {
      s.downWalStatus = QStringLiteral("missing");
    }
    s.downWalCap = hoCap;
    if (sub) {
      s.connected = !sub->value(1).isNull();
      s.lastMessage = sub->value(2).toDateTime();
      s.upEnabled = runs(headOffice, up, sub->value(0).toBool(), s.connected, &s.lastError);
    } else {
      s.unreachable =
          QStringLiteral("the head office has no subscription to this shop: run chain resync");
    }
    if (sub) {
      try {
        auto shop = Db::open(parseConninfo(sub->value(3).toString()),
                             QStringLiteral("chain_status_") + s.code);
        const auto slot = shop->first(
            QStringLiteral(
                "SELECT pg_wal_lsn_diff(pg_current_wal_lsn(), confirmed_flush_lsn)::bigint, "
                "pg_wal_lsn_diff(pg_current_wal_lsn(), restart_lsn)::bigint, wal_status, "
                "safe_wal_size FROM pg_replication_slots WHERE slot_name = :n"),
            {{":n", up}});
        if (slot) {
          s.lagBytes = slot->value(0).isNull() ? -1 : slot->value(0).toLongLong();
          s.walHeld = slot->value(1).isNull() ? -1 : slot->value(1).toLongLong();
          s.walStatus = slot->value(2).toString();
          s.walSafe = slot->value(3).isNull() ? -1 : slot->value(3).toLongLong();
        } else {
          s.walStatus = QStringLiteral("missing");
        }
        s.walCap =
            shop->scalar(QStringLiteral("SELECT current_setting('max_slot_wal_keep_size')")).toString();
        const QVariant lag =
            shop->scalar(QStringLiteral("SELECT EXTRACT(EPOCH FROM COALESCE(replay_lag, flush_lag, "
                                        "write_lag, interval '0'))::float8 "
                                        "FROM pg_stat_replication WHERE application_name = :n"),
                         {{":n", up}});
        if (lag.isValid() && !lag.isNull()) s.lagSeconds = lag.toDouble();
        const auto downSub = shop->first(
            QStringLiteral("SELECT s.subenabled, st.pid FROM pg_subscription s LEFT JOIN "
                           "pg_stat_subscription st ON st.subid = s.oid AND st.relid IS NULL "
                           "WHERE s.subname = :n"),
            {{":n", down}});
        QString downError;
        s.downEnabled = downSub && runs(*shop, down, downSub->value(0).toBool(),
                                        !downSub->value(1).isNull(), &downError);
        if (!downError.isEmpty())
          s.lastError += (s.lastError.isEmpty() ? QString() : QStringLiteral("; ")) +
                         QStringLiteral("at the shop: ") + downError;
      } catch (const DbError& e) {
        s.unreachable = e.text();
      }
    }
    out << s;
  }
  return out;
}

QString statusText(const ShopStatus& s) {
  QStringList lines;
  lines << QStringLiteral("shop %1: up %2%3, down %4")
               .arg(s.code, s.upEnabled ? QStringLiteral("enabled") : QStringLiteral("STOPPED"),
                    s.upEnabled ? (s.connected ? QStringLiteral(" and connected")
                                               : QStringLiteral(", not connected"))
                                : QString(),
                    s.unreachable.isEmpty()
                        ? (s.downEnabled ? QStringLiteral("enabled") : QStringLiteral("STOPPED"))
                        : QStringLiteral("unknown"));
  const QString cap = s.walCap == u"-1" ? QStringLiteral("no cap") : QStringLiteral("cap ") + s.walCap;
  lines << QStringLiteral("  last message %1, lag %2 bytes / %3 s, WAL held %4 bytes%5")
               .arg(s.lastMessage.isValid()
                        ? s.lastMessage.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                        : QStringLiteral("none"))
               .arg(s.lagBytes < 0 ? QStringLiteral("?") : QString::number(s.lagBytes))
               .arg(s.lagSeconds < 0 ? QStringLiteral("?") : QString::number(s.lagSeconds, 'f', 1))
               .arg(s.walHeld < 0 ? QStringLiteral("?") : QString::number(s.walHeld))
               .arg(s.walStatus.isEmpty()
                        ? QString()
                        : QStringLiteral(" (%1, %2%3)")
                              .arg(s.walStatus, cap,
                                   s.walSafe < 0 ? QString()
                                                 : QStringLiteral(", %1 bytes to go").arg(s.walSafe)));
  if (s.downWalHeld >= 0 || !s.downWalStatus.isEmpty()) {
    const QString downCap =
        s.downWalCap == u"-1" ? QStringLiteral("no cap") : QStringLiteral("cap ") + s.downWalCap;
    lines << QStringLiteral("  the head office keeps %1 bytes of WAL for the shop%2")
                 .arg(s.downWalHeld < 0 ? QStringLiteral("?") : QString::number(s.downWalHeld))
                 .arg(s.downWalStatus.isEmpty()
                          ? QString()
                          : QStringLiteral(" (%1%2%3)")
                                .arg(s.downWalStatus,
                                     s.downWalCap.isEmpty() ? QString() : QStringLiteral(", ") + downCap,
                                     s.downWalSafe < 0 ? QString()
                                                       : QStringLiteral(", %1 bytes to go").arg(s.downWalSafe)));
  }
  if (s.downWalStatus == u"lost")
    lines << QStringLiteral(
                 "  DOWN WAL LOST: the head office's server removed master data changes shop %1 had not "
                 "received (it held more than its cap, max_slot_wal_keep_size = %2, while the shop "
                 "could not read it). The shop's copy of the master data misses them: run chain "
                 "resync %1 --down at the head office; it copies the master data to the shop anew and "
                 "leaves the shop's own rows as they are.")
                 .arg(s.code, s.downWalCap);
  else if (s.downWalStatus == u"unreserved")
    lines << QStringLiteral(
                 "  DOWN WAL PAST THE CAP: the head office holds more WAL for shop %1 than its cap "
                 "(max_slot_wal_keep_size = %2); its next checkpoint removes it unless the shop "
                 "catches up first. Once it shows lost, run chain resync %1 --down.")
                 .arg(s.code, s.downWalCap);
  else if (s.downWalStatus == u"missing")
    lines << QStringLiteral(
                 "  NO DOWN SLOT: the head office keeps no WAL for shop %1's copy of the master data; "
                 "run chain resync %1 --down.")
                 .arg(s.code);
  if (s.walStatus == u"lost")
    lines << QStringLiteral(
                 "  WAL LOST: the shop's server removed WAL the head office had not received (it "
                 "held more than its cap, max_slot_wal_keep_size = %1, while the head office could "
                 "not read it). The head office's copy of shop %2 misses those changes: run "
                 "chain resync %2 at the head office; it copies the shop's rows anew.")
                 .arg(s.walCap, s.code);
  else if (s.walStatus == u"unreserved")
    lines << QStringLiteral(
                 "  WAL PAST THE CAP: the shop holds more WAL for the head office than its cap "
                 "(max_slot_wal_keep_size = %1); its next checkpoint removes it unless the head "
                 "office catches up first. Once it shows lost, run chain resync %2.")
                 .arg(s.walCap, s.code);
  else if (s.walStatus == u"missing")
    lines << QStringLiteral(
                 "  NO SLOT: the shop's server keeps no WAL for the head office; run chain resync "
                 "%1.")
                 .arg(s.code);
  if (!s.unreachable.isEmpty())
    lines << QStringLiteral("  shop's server not asked: ") + s.unreachable;
  if (!s.lastError.isEmpty()) lines << QStringLiteral("  last error: ") + s.lastError;
  return lines.join(u'\n');
}

bool walNeedsResync(const QString& walStatus) {
  static const QStringList bad{QStringLiteral("lost"), QStringLiteral("unreserved"), QStringLiteral("missing")};
  return bad.contains(walStatus);
}

bool needsCare(const ShopStatus& s) {
  return !s.upEnabled || !s.downEnabled || !s.unreachable.isEmpty() || walNeedsResync(s.walStatus) ||
         walNeedsResync(s.downWalStatus);
}

bool onlyOutOfReach(const ShopStatus& s) {
  return needsCare(s) && !walNeedsResync(s.walStatus) && !walNeedsResync(s.downWalStatus) &&
         (!s.unreachable.isEmpty() || s.lastError.contains(QStringLiteral("could not connect")));
}

void resync(Db& headOffice, const QString& rawCode, const ConnectionSettings* shopAddress,
            const Log& log) {
  const QString code = validCode(rawCode);
  const QMap<QString, qint64> all = shops(headOffice);
  if (!all.contains(code)) throw DbError(QStringLiteral("the chain has no shop %1").arg(code));
  const QString up = subscriptionUp(code);
  const ConnectionSettings address = shopAddressOf(headOffice, code, shopAddress);
  auto shop = Db::open(address, QStringLiteral("chain_resync_") + code);
  if (shopCode(*shop) != code)
    throw DbError(QStringLiteral("the database at that address is not shop %1").arg(code));

  // The old subscription and the shop's slot go first: nothing arrives while the copy is replaced.
  if (headOffice
          .scalar(QStringLiteral("SELECT count(*) FROM pg_subscription WHERE subname = :n"),
                  {{":n", up}})
          .toInt() > 0) {
    headOffice.exec(QStringLiteral("ALTER SUBSCRIPTION %1 DISABLE").arg(up));
    try {
      // Drops the shop's slot too, waiting for its sender to let go of it.
      headOffice.exec(QStringLiteral("DROP SUBSCRIPTION %1").arg(up));
    } catch (const DbError&) {
      headOffice.exec(QStringLiteral("ALTER SUBSCRIPTION %1 SET (slot_name = NONE)").arg(up));
      headOffice.exec(QStringLiteral("DROP SUBSCRIPTION %1").arg(up));
    }
  }
  dropSlotQuietly(*shop, up);
  log(QStringLiteral("shop %1: subscription dropped").arg(code));
  // The shop's publication as this version makes it (a shop joined by an older one sent the
  // payments of open sales early), before the copy reads through it.
  {
    Transaction tx(*shop);
    identifyRows(*shop, upTables());
    shop->exec(QStringLiteral("ALTER PUBLICATION %1 SET TABLE %2").arg(kUpPublication, tableList(upTables(), true)));
    tx.commit();
  }

  // The shop's rows at the head office, told apart by the shop's machine numbers, warehouses,
  // members and range of line numbers.
  const qint64 base = all.value(code) * kIdentityRange;
  const QSet<QString> machines = machineNumbers(*shop);
  const QSet<QString> warehouses =
      column(*shop, QStringLiteral("SELECT ckid FROM ckzl UNION SELECT ckid FROM stock"));
  const QSet<QString> members = column(*shop, QStringLiteral("SELECT vipid FROM vip"));
  const QSet<QString> cards = column(*shop, QStringLiteral("SELECT bh FROM vip"));
  Transaction tx(headOffice);
  headOffice.exec(
      QStringLiteral("CREATE TEMP TABLE chain_keys (kind text, k citext) ON COMMIT DROP"));
  auto keep = [&](const char* kind, const QSet<QString>& keys) {
    for (const QString& k : keys)
      headOffice.exec(QStringLiteral("INSERT INTO chain_keys (kind, k) VALUES (:kind, :k)"),
                      {{":kind", QString::fromLatin1(kind)}, {":k", k}});
  };
  keep("m", machines);
  keep("w", warehouses);
  keep("v", members);
  keep("b", cards);
  const QString byMachine = QStringLiteral(
      "substr(dh, 9, length(dh) - 14) IN (SELECT k FROM chain_keys WHERE kind = 'm')");
  for (const QString& t : upTables()) {
    const QString id = identityColumn(t);
    QString where;
    if (!id.isEmpty())
      where = QStringLiteral("%1 >= :lo AND %1 < :hi").arg(id);
    else if (t == u"stock" || t == u"ckzl")
      where = QStringLiteral("ckid IN (SELECT k FROM chain_keys WHERE kind = 'w')");
    else if (t == u"vip")
      where = QStringLiteral("bh IN (SELECT k FROM chain_keys WHERE kind = 'b')");
    else if (t == u"vipxfls" || t == u"jfzjejl")
      where = QStringLiteral("vipid IN (SELECT k FROM chain_keys WHERE kind = 'v')");
    else if (t == u"till")
      where = QStringLiteral("machineno IN (SELECT k FROM chain_keys WHERE kind = 'm')");
    else if (t.startsWith(u"shift"))  // a shift's number holds its machine's, as a sale's does
      where = QStringLiteral(
          "substr(shiftid, 9, length(shiftid) - 14) IN (SELECT k FROM chain_keys WHERE kind = "
          "'m')");
    else
      where = byMachine;
    const int n = headOffice.execAffected(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(t, where),
        id.isEmpty() ? Params{} : Params{{":lo", base}, {":hi", base + kIdentityRange}});
    if (n > 0) log(QStringLiteral("  %1: %2 rows removed").arg(t).arg(n));
  }
  tx.commit();
  subscribeUp(headOffice, code, address);
  // A new slot at the shop: what the old one lost is in the copy, what follows in the slot.
  const QString slot =
      shop->scalar(QStringLiteral("SELECT wal_status FROM pg_replication_slots WHERE slot_name = :n"),
                   {{":n", up}})
          .toString();
  log(QStringLiteral("shop %1: subscribed again (new slot at the shop: %2); its rows are being "
                     "copied anew")
          .arg(code, slot.isEmpty() ? QStringLiteral("not found") : slot));
}

void resyncDown(Db& headOffice, const QString& rawCode, const ConnectionSettings* shopAddress,
                const ConnectionSettings* headOfficeAddress, const Log& log) {
  const QString code = validCode(rawCode);
  if (role(headOffice) != u"head")
    throw DbError(QStringLiteral("this database is not the chain's head office"));
  if (!shops(headOffice).contains(code)) throw DbError(QStringLiteral("the chain has no shop %1").arg(code));
  const QString down = subscriptionDown(code);
  auto shop = Db::open(shopAddressOf(headOffice, code, shopAddress), QStringLiteral("chain_resync_down_") + code);
  if (shopCode(*shop) != code)
    throw DbError(QStringLiteral("the database at that address is not shop %1").arg(code));
  ConnectionSettings hoAddress;
  if (headOfficeAddress) {
    hoAddress = *headOfficeAddress;
  } else {
    const QVariant info = shop->scalar(
        QStringLiteral("SELECT subconninfo FROM pg_subscription WHERE subname = :n AND subdbid = "
                       "(SELECT oid FROM pg_database WHERE datname = current_database())"),
        {{":n", down}});
    if (!info.isValid() || info.isNull())
      throw DbError(QStringLiteral("shop %1 has no subscription to the head office: give the head office's "
                                   "address as the shop reaches it")
                        .arg(code));
    hoAddress = parseConninfo(info.toString());
  }

  // Nothing is read from the old slot any more, and it goes: what it lost is in the copy.
  dropSubscription(*shop, down);
  releaseSlot(headOffice, down);
  log(QStringLiteral("shop %1: its subscription to the master data and the head office's slot dropped").arg(code));

  // A new slot, and the master data as of the slot's first change: the subscription reads on
  // from there, and the copy replaces the shop's tables in one transaction, so its tills see
  // the old rows until the new ones are all there.
  try {
    QStringList copies;
    {
      SnapshotSlot slot(headOffice.settings(), down);
      auto reader = Db::open(headOffice.settings(), QStringLiteral("chain_resync_down_read_") + code);
      reader->exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
      reader->exec(QStringLiteral("SET TRANSACTION SNAPSHOT ") + literal(slot.snapshot()));
      for (const QString& t : downTables())
        copies << reader->scalar(QStringLiteral("SELECT json_agg(t)::text FROM %1 t").arg(t)).toString();
      reader->exec(QStringLiteral("COMMIT"));
    }
    Transaction tx(*shop);
    // Rows written as the subscription writes them: the goods' triggers stay quiet, the
    // barcode registry is copied as the head office has it.
    shop->exec(QStringLiteral("SET LOCAL session_replication_role = replica"));
    for (qsizetype i = 0; i < downTables().size(); ++i) {
      const QString& t = downTables()[i];
      shop->exec(QStringLiteral("DELETE FROM %1").arg(t));
      if (!copies[i].isEmpty())
        shop->exec(QStringLiteral("INSERT INTO %1 OVERRIDING SYSTEM VALUE SELECT * FROM "
                                  "json_populate_recordset(NULL::%1, CAST(:rows AS json))")
                       .arg(t),
                   {{":rows", copies[i]}});
    }
    shop->exec(QStringLiteral("SET LOCAL session_replication_role = origin"));
    execWithSecret(*shop,
                   QStringLiteral("CREATE SUBSCRIPTION %1 CONNECTION %2 PUBLICATION %3 WITH (create_slot = "
                                  "false, slot_name = %4, copy_data = false, disable_on_error = false)")
                       .arg(down, literal(conninfo(hoAddress, true)), kDownPublication, literal(down)));
    tx.commit();
  } catch (const DbError&) {
    dropSlotQuietly(headOffice, down);
    throw;
  }
  log(QStringLiteral("shop %1: master data copied anew and subscribed again (%2)").arg(code, down));
}

}  // namespace kelvo::chain
