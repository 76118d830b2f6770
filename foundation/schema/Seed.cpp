/*
 * Builds a new database's tables and seed rows inside one Transaction, and adds default tenders.
 * create() runs every create statement, records kSchemaVersion, writes the four preset permission
 * sets with one flag row each in qx and qtqx, writes ADMIN when given a hash, then adds the
 * reports and tenders before committing. createSchema and createTillSchema differ only in passing
 * a hash or null. initialise wraps that, plus the demo shop when asked, in an outer Transaction
 * and names each stage through progress first.
 */
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Transaction.h"
#include "foundation/schema/Schema.h"

namespace kelvo::schema {
namespace {

struct PresetSet {
  const char* id;
  const char* name;
  QStringList backOffice;  // flags set to 1
  QStringList frontDesk;
};

// The manager set holds every back-office flag except ryzl, cxfxq and upgrade; removeAll drops
// each one that is present. Set 03 gets six front-desk flags and no back-office flag.
QList<PresetSet> presetSets() {
  QStringList managerFlags = backOfficeFlags();
  for (const char* f : {"ryzl", "cxfxq", "upgrade"}) managerFlags.removeAll(QString::fromLatin1(f));
  return {
      {"01", "系统管理员", backOfficeFlags(), frontDeskFlags()},
      {"02", "经理", managerFlags, frontDeskFlags()},
      {"03", "收银员", {}, {"dlsy", "qtxsls", "qtsphz", "qtsyhz", "qtkccx", "qtkb"}},
      // Salespeople are picked at the till; they do not log in themselves.
      {"04", "营业员", {}, {}},
  };
}

// Writes one row with a column per flag in `all`, each bound under the flag's own name: 1 when
// `on` lists it, else 0. For example, all = {a, b} and on = {b} gives columns purviewid,a,b with
// values set,0,1. A flag in `on` that is missing from `all` writes nothing.
void insertFlags(Db& db, const QString& table, const QString& set, const QStringList& all,
                 const QStringList& on) {
  QStringList names{"purviewid"};
  QStringList values{":purviewid"};
  Params p{{"purviewid", set}};
  for (const QString& f : all) {
    names << f;
    values << u':' + f;
    p << qMakePair(f, QVariant(on.contains(f) ? 1 : 0));
  }
  db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), values.join(u',')), p);
}

}  // namespace

void addDefaultTenders(Db& db) {
  // code, name, kind, gives change, opens the drawer, refunds allowed, counted at handover.
  struct Row {
    const char* code;
    const char* name;
    int kind, change, drawer, refund, counted, active;
  };
  static const Row rows[] = {
      {"01", "现金", 0, 1, 1, 1, 1, 1},   {"02", "银行卡", 1, 0, 0, 1, 1, 1}, {"03", "储值卡", 2, 0, 0, 0, 0, 1},
      {"04", "微信", 1, 0, 0, 1, 1, 1},   {"05", "支付宝", 1, 0, 0, 1, 1, 1}, {"06", "云闪付", 1, 0, 0, 1, 1, 1},
      {"07", "代金券", 1, 0, 0, 0, 1, 1}, {"08", "赊账单", 1, 0, 0, 0, 1, 0},
  };
  // Counts every row, skipped ones too, so a tender's sortno is its place in the table (04 gets 4)
  // whatever codes already existed.
  int order = 0;
  for (const Row& r : rows) {
    ++order;
    // An existing code keeps its row untouched, so a second run adds only the missing tenders.
    if (db.first(QStringLiteral("SELECT 1 FROM tender WHERE code = :c"), {{"c", QString::fromLatin1(r.code)}}))
      continue;
    db.exec(QStringLiteral("INSERT INTO tender (code, name, kind, givechange, opendrawer, refund, counted, sortno, "
                           "active) VALUES (:code, :name, :kind, :change, :drawer, :refund, :counted, :sortno, :active)"),
            {{"code", QString::fromLatin1(r.code)}, {"name", QString::fromUtf8(r.name)}, {"kind", r.kind},
             {"change", r.change}, {"drawer", r.drawer}, {"refund", r.refund}, {"counted", r.counted},
             {"sortno", order}, {"active", r.active}});
  }
}

namespace {

void create(Db& db, const QString* adminPasswordHash) {
  Transaction tx(db);
  for (const QString& sql : createStatements(db.dialect())) db.exec(sql);
  db.exec(QStringLiteral("INSERT INTO schema_version (version, applied) VALUES (:v, :t)"),
          {{"v", kSchemaVersion}, {"t", QDateTime::currentDateTime()}});
  for (const PresetSet& s : presetSets()) {
    db.exec(QStringLiteral("INSERT INTO purview (purviewid, p_name) VALUES (:id, :name)"),
            {{"id", QString::fromLatin1(s.id)}, {"name", QString::fromUtf8(s.name)}});
    insertFlags(db, QStringLiteral("qx"), QString::fromLatin1(s.id), backOfficeFlags(), s.backOffice);
    insertFlags(db, QStringLiteral("qtqx"), QString::fromLatin1(s.id), frontDeskFlags(), s.frontDesk);
  }
  // Null only from createTillSchema, which writes no user row; ADMIN gets preset set 01.
  if (adminPasswordHash)
    db.exec(QStringLiteral("INSERT INTO usertable (userid, username, pwd, purviewid, create_time, create_man) "
                           "VALUES ('ADMIN', :name, :pwd, '01', :t, 'ADMIN')"),
            {{"name", QStringLiteral("管理员")}, {"pwd", *adminPasswordHash}, {"t", QDateTime::currentDateTime()}});
  addDefaultReports(db);
  addDefaultTenders(db);
  tx.commit();
}

}  // namespace

void createSchema(Db& db, const QString& adminPasswordHash) { create(db, &adminPasswordHash); }

void createTillSchema(Db& db) { create(db, nullptr); }

void initialise(Db& db, Contents contents, const QString& adminPasswordHash, const Clock& clock,
                const std::function<void(const QString&)>& progress) {
  // Callers may pass an empty progress function.
  auto say = [&](const QString& line) {
    if (progress) progress(line);
  };
  Transaction tx(db);
  say(QStringLiteral("creating schema version %1...").arg(kSchemaVersion));
  if (contents == Contents::TillCache)
    createTillSchema(db);
  else
    createSchema(db, adminPasswordHash);
  if (contents == Contents::ShopWithDemo) {
    say(QStringLiteral("adding the demo shop..."));
    // The demo users get the same password hash as ADMIN.
    addDemoData(db, clock, adminPasswordHash);
  }
  say(QStringLiteral("saving..."));
  tx.commit();
}

}  // namespace kelvo::schema
