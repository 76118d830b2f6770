#include "foundation/Audit.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSysInfo>
#include <algorithm>

#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/SysPara.h"
#include "foundation/Transaction.h"

namespace kelvo::audit {
namespace {

const QString kColumns = QStringLiteral(
    "chain, seq, ts, machine, program, userid, username, action, object, oldvalue, newvalue, "
    "reason, prevhash, hash");
// Parts of a long chain read at a time while verifying or uploading.
constexpr int kPart = 20000;
// A writer that lost the race for the next number of its chain tries again this often.
constexpr int kTries = 20;

// The server's time minus this machine's, per connection, refreshed now and then: a record
// takes the server's time without a round trip of its own.
struct Offset {
  Engine engine = Engine::SQLite;
  QString connection;
  int generation = -1;
  qint64 ms = 0;
  QDateTime taken;
};
QMutex offsetsLock;
QHash<const Db*, Offset> offsets;

QDateTime serverTime(Db& db, const QDateTime& localNow) {
  const QDateTime real = QDateTime::currentDateTime();
  {
    QMutexLocker lock(&offsetsLock);
    const auto it = offsets.constFind(&db);
    if (it != offsets.cend() && it->engine == db.engine() &&
        it->connection == db.connectionName() && it->generation == db.generation() &&
        it->taken.secsTo(real) < 600)
      return real.addMSecs(it->ms);
  }
  const std::optional<QDateTime> server = db.dialect().serverNow(db);
  if (!server) return localNow;  // the embedded database: this machine is the shop's clock
  Offset o{db.engine(), db.connectionName(), db.generation(), real.msecsTo(*server), real};
  QMutexLocker lock(&offsetsLock);
  offsets.insert(&db, o);
  return real.addMSecs(o.ms);
}

// Millisecond time as both engines store and give it back.
QDateTime toMs(const QDateTime& t) {
  return QDateTime(t.date(),
                   QTime(t.time().hour(), t.time().minute(), t.time().second(), t.time().msec()));
}

// A stored record; its time left unread when `withTime` is false (the check hashes its text).
Row rowOf(const QVariantList& v, bool withTime = true) {
  Row r;
  r.chain = v.value(0).toString();
  r.seq = v.value(1).toLongLong();
  if (withTime) r.ts = Db::toDateTime(v.value(2));
  r.machine = v.value(3).toString();
  r.program = v.value(4).toString();
  r.userId = v.value(5).toString();
  r.userName = v.value(6).toString();
  r.action = v.value(7).toString();
  r.object = v.value(8).toString();
  r.oldValue = v.value(9).toString();
  r.newValue = v.value(10).toString();
  r.reason = v.value(11).toString();
  r.prevHash = v.value(12).toString();
  r.hash = v.value(13).toString();
  return r;
}

Params paramsOf(const Db& db, const Row& r) {
  return {{"chain", r.chain},       {"seq", r.seq},           {"ts", db.toDb(r.ts)},
          {"machine", r.machine},   {"program", r.program},   {"userid", r.userId},
          {"username", r.userName}, {"action", r.action},     {"object", r.object},
          {"oldvalue", r.oldValue}, {"newvalue", r.newValue}, {"reason", r.reason},
          {"prevhash", r.prevHash}, {"hash", r.hash}};
}

QString insertStatement() {
  return QStringLiteral(
             "INSERT INTO audit (%1) VALUES (:chain, :seq, :ts, :machine, :program, :userid, "
             ":username, :action, "
             ":object, :oldvalue, :newvalue, :reason, :prevhash, :hash) ON CONFLICT (chain, seq) "
             "DO NOTHING")
      .arg(kColumns);
}

// The rows of one chain after `afterSeq`, a part at a time.
RowSet part(Db& db, const QString& chain, qint64 afterSeq) {
  // The time as the text it is hashed as: no date-time made and formatted again per record.
  QString columns = kColumns;
  columns.replace(QStringLiteral(" ts,"), u' ' + db.dialect().dateTimeAsText(QStringLiteral("ts")) +
                                              QStringLiteral(" AS ts,"));
  return db.readAll(
      QStringLiteral(
          "SELECT %1 FROM audit WHERE chain = :chain AND seq > :after ORDER BY seq LIMIT %2")
          .arg(columns)
          .arg(kPart),
      {{"chain", chain}, {"after", afterSeq}});
}

// The text a record's hash is taken of, as the server builds it from SQL expressions of the
// fields in hashing order: each field's UTF-8 length, ':', the field (as hashWithTime does).
// One concat() (a null is an empty text there) costs the server far less than a chain of ||.
QString hashedText(const QStringList& fields) {
  QStringList parts;
  for (const QString& f : fields)
    parts << QStringLiteral(
                 "COALESCE(octet_length(convert_to(CAST(%1 AS text), 'UTF8')), 0), ':', %1")
                 .arg(f);
  return QStringLiteral("concat(%1)").arg(parts.join(QStringLiteral(", ")));
}

QStringList hashedFields(const QString& prevHash, const QString& seq, const QString& timeText,
                         const QString& alias) {
  QStringList f{prevHash, alias + QStringLiteral("chain"), seq, timeText};
  for (const char* c : {"machine", "program", "userid", "username", "action", "object", "oldvalue",
                        "newvalue", "reason"})
    f << alias + QString::fromLatin1(c);
  return f;
}

// Where the server hashes: the next record of a chain numbered, linked and hashed by one
// statement (one round trip at the till). Empty on the embedded database.
QString serverInsertStatement(const Dialect& d) {
  const QString sha = d.sha256Hex(QStringLiteral("x"));
  if (sha.isEmpty()) return {};
  QStringList casts;
  for (const char* c : {"chain", "machine", "program", "userid", "username", "action", "object",
                        "oldvalue", "newvalue", "reason"})
    casts << QStringLiteral("CAST(:%1 AS %2) AS %1").arg(QString::fromLatin1(c), d.exactTextType());
  casts << QStringLiteral("CAST(:ts AS %1) AS ts").arg(d.dateTimeType());
  const QString seq = QStringLiteral("COALESCE(last.seq, 0) + 1");
  const QString hash = d.sha256Hex(
      hashedText(hashedFields(QStringLiteral("last.hash"), seq,
                              d.dateTimeAsText(QStringLiteral("v.ts")), QStringLiteral("v."))));
  return QStringLiteral(
             "WITH v AS (SELECT %1) INSERT INTO audit (%2) "
             "SELECT v.chain, %3, v.ts, v.machine, v.program, v.userid, v.username, v.action, "
             "v.object, v.oldvalue, "
             "v.newvalue, v.reason, last.hash, %4 FROM v LEFT JOIN LATERAL "
             "(SELECT a.seq, a.hash FROM audit a WHERE a.chain = v.chain ORDER BY a.seq DESC LIMIT "
             "1) last ON true "
             "ON CONFLICT (chain, seq) DO NOTHING")
      .arg(casts.join(QStringLiteral(", ")), kColumns, seq, hash);
}

// A part of a chain as the server checks it: number, link, and whether the stored hash is the
// hash of the stored fields. Empty statement on the embedded database.
QString serverCheckStatement(const Dialect& d) {
  const QString hash = d.sha256Hex(hashedText(
      hashedFields(QStringLiteral("prevhash"), QStringLiteral("seq"), QStringLiteral("t.ts"), {})));
  if (hash.isEmpty()) return {};
  // The time's text made once per record.
  return QStringLiteral(
             "SELECT seq, CAST(prevhash AS text) AS prevhash, CAST(hash AS text) AS hash, "
             "CASE WHEN %1 = CAST(hash AS text) THEN 1 ELSE 0 END AS ok FROM audit "
             "CROSS JOIN LATERAL (SELECT %2 AS ts) t "
             "WHERE chain = :chain AND seq > :after ORDER BY seq LIMIT %3")
      .arg(hash, d.dateTimeAsText(QStringLiteral("audit.ts")));
}

}  // namespace

const QStringList& overrideActions() {
  static const QStringList a{action::ReturnPassword,  action::Return,     action::LineDiscount,
                             action::SaleDiscount,    action::BelowFloor, action::LineDeleted,
                             action::SaleVoided,      action::HeldVoided, action::DrawerOpened,
                             action::ReceiptReprinted};
  return a;
}

QString Writer::chain() const {
  // A till's local database numbers its own records: the main database's chain of the same
  // machine goes on meanwhile, and the two arrive side by side after the upload.
  return localDatabase ? machine + QStringLiteral("/脱机") : machine;
}

QDateTime serverNow(Db& db, const QDateTime& localNow) { return toMs(serverTime(db, localNow)); }

Writer writerOf(Session& session, Db& db) {
  Writer w;
  w.machine = session.MachineNo.trimmed().isEmpty() ? QSysInfo::machineHostName()
                                                    : session.MachineNo.trimmed();
  w.program = QCoreApplication::applicationName();
  w.userId = session.CurrentUserId;
  w.userName = session.CurrentUserName;
  w.localNow = session.clock().now();
  // The till's local database: its con_local, or its working connection while offline.
  w.localDatabase =
      (session.con_local && &db == session.con_local.get() && session.con1.get() != &db) ||
      (!session.IsOnline && &db == session.con1.get());
  return w;
}

namespace {

// The hash with the time as its fixed text (Db::dateTimeText).
QString hashWithTime(const Row& r, const QString& time) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  // Each field with its length first: no text can move from one field into the next.
  auto add = [&h](const QString& s) {
    const QByteArray b = s.toUtf8();
    h.addData(QByteArray::number(b.size()));
    h.addData(QByteArrayView(":"));
    h.addData(b);
  };
  add(r.prevHash);
  add(r.chain);
  add(QString::number(r.seq));
  add(time);
  for (const QString* s : {&r.machine, &r.program, &r.userId, &r.userName, &r.action, &r.object,
                           &r.oldValue, &r.newValue, &r.reason})
    add(*s);
  return QString::fromLatin1(h.result().toHex());
}

// The time of a stored record as hashed: the embedded database keeps it as that very text,
// read as it is (parsing and formatting a million times is most of a check's time).
QString storedTimeText(const QVariant& v) {
  if (v.typeId() == QMetaType::QString) {
    const QString t = v.toString();
    if (t.size() == 23 && t.at(10) == u' ' && t.at(19) == u'.') return t;
  }
  return Db::dateTimeText(Db::toDateTime(v));
}

}  // namespace

QString hashOf(const Row& r) {
  return hashWithTime(r, Db::dateTimeText(r.ts));
}

void record(Db& db, const Writer& w, const Entry& e) {
  Row r;
  r.chain = w.chain();
  r.machine = w.machine;
  r.program = w.program;
  r.userId = w.userId;
  r.userName = w.userName;
  r.action = e.action;
  r.object = e.object;
  r.oldValue = e.oldValue;
  r.newValue = e.newValue;
  r.reason = e.reason;
  r.ts = toMs(serverTime(db, w.localNow.isValid() ? w.localNow : QDateTime::currentDateTime()));
  if (const QString sql = serverInsertStatement(db.dialect()); !sql.isEmpty()) {
    // One statement is atomic on its own: no transaction of its own is needed.
    Params p = paramsOf(db, r);
    p.erase(std::remove_if(p.begin(), p.end(),
                           [](const auto& kv) {
                             return kv.first == u"seq" || kv.first == u"prevhash" ||
                                    kv.first == u"hash";
                           }),
            p.end());
    for (int attempt = 0; attempt < kTries; ++attempt)
      if (db.execAffected(sql, p) == 1) return;
    throw DbError(QStringLiteral("操作日志无法写入：本机的记录编号一直被占用（%1）").arg(r.chain));
  }
  Transaction t(db);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const auto head =
        db.first(QStringLiteral(
                     "SELECT seq, hash FROM audit WHERE chain = :chain ORDER BY seq DESC LIMIT 1"),
                 {{"chain", r.chain}});
    r.seq = head ? head->value(0).toLongLong() + 1 : 1;
    r.prevHash = head ? head->value(1).toString() : QString();
    r.hash = hashOf(r);
    // Another program of this machine may have taken the number meanwhile: the key refuses a
    // second record with it, and this one goes after that one.
    if (db.execAffected(insertStatement(), paramsOf(db, r)) == 1) {
      t.commit();
      return;
    }
  }
  throw DbError(QStringLiteral("操作日志无法写入：本机的记录编号一直被占用（%1）").arg(r.chain));
}

std::optional<QString> overrideReason(Db& db, Prompt& prompt, const QString& action) {
  const SysPara para(db);
  if (!para.czyy()) return QString();
  return overrideReason(true, para.czyylb(), prompt, action);
}

std::optional<QString> overrideReason(bool ask, const QStringList& reasons, Prompt& prompt,
                                      const QString& action) {
  if (!ask) return QString();
  return prompt.askReason(QStringLiteral("请选择或输入原因：%1").arg(action), reasons);
}

void record(Session& session, Db& db, const Entry& entry) {
  record(db, writerOf(session, db), entry);
}

QString Verification::text() const {
  const QString done = QStringLiteral("共校验 %1 条记录（%2 个链），用时 %3 秒。")
                           .arg(records)
                           .arg(chains)
                           .arg(QString::number(elapsedMs / 1000.0, 'f', 2));
  if (ok) return QStringLiteral("操作日志完整，没有被修改。") + done;
  return QStringLiteral("操作日志被改动：链 %1 第 %2 条记录%3。")
             .arg(badChain)
             .arg(badSeq)
             .arg(problem) +
         done;
}

Verification verify(Db& db, const std::function<void(qint64)>& progress) {
  QElapsedTimer timer;
  timer.start();
  Verification out;
  const RowSet chains =
      db.readAll(QStringLiteral("SELECT DISTINCT chain FROM audit ORDER BY chain"));
  out.chains = chains.rowCount();
  const QString serverCheck = serverCheckStatement(db.dialect());
  for (int c = 0; c < chains.rowCount() && out.ok; ++c) {
    const QString chain = chains.value(c, 0).toString();
    qint64 expected = 1;
    QString prevHash;
    for (;;) {
      // Where the server hashes, it checks each record's hash itself and sends the links only.
      // Read in parts whose next one the server works on while this one is checked here.
      // The part's size is the program's own number, written into the statement.
      auto checked = [&](const QVariant& after, int limit) {
        return qMakePair(serverCheck.arg(limit),
                         Params{{"chain", chain}, {"after", after.isNull() ? QVariant(qint64(0)) : after}});
      };
      const RowSet rows = serverCheck.isEmpty()
                              ? part(db, chain, expected - 1)
                              : db.readKeyed(checked, QVariant(expected - 1), kPart, QStringLiteral("seq")).rows;
      for (const QVariantList& v : rows.rows()) {
        Row r;
        bool hashOk;
        if (serverCheck.isEmpty()) {
          r = rowOf(v, false);
          hashOk = hashWithTime(r, storedTimeText(v.value(2))) == r.hash;
        } else {
          r.seq = v.value(0).toLongLong();
          r.prevHash = v.value(1).toString();
          r.hash = v.value(2).toString();
          hashOk = v.value(3).toInt() == 1;
        }
        auto bad = [&](qint64 seq, const QString& problem) {
          out.ok = false;
          out.badChain = chain;
          out.badSeq = seq;
          out.problem = problem;
        };
        if (r.seq != expected)
          bad(expected, r.seq > expected ? QStringLiteral("被删除（其后是第 %1 条）").arg(r.seq)
                                         : QStringLiteral("编号重复"));
        else if (r.prevHash != prevHash)
          bad(r.seq, QStringLiteral("不接在前一条之后（插入或调换了顺序）"));
        else if (!hashOk)
          bad(r.seq, QStringLiteral("的内容被修改"));
        if (!out.ok) break;
        ++out.records;
        ++expected;
        prevHash = r.hash;
      }
      if (progress) progress(out.records);
      if (!out.ok || rows.rowCount() < kPart) break;
    }
  }
  out.elapsedMs = timer.elapsed();
  return out;
}

int upload(Db& from, Db& to) {
  int added = 0;
  Transaction t(to);
  const RowSet chains =
      from.readAll(QStringLiteral("SELECT DISTINCT chain FROM audit ORDER BY chain"));
  for (int c = 0; c < chains.rowCount(); ++c) {
    const QString chain = chains.value(c, 0).toString();
    // The main database has every record of this chain up to its last one: a record is
    // sent once, and one sent before is left as it is.
    qint64 after =
        to.scalar(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM audit WHERE chain = :chain"),
                  {{"chain", chain}})
            .toLongLong();
    for (;;) {
      const RowSet rows = part(from, chain, after);
      for (const QVariantList& v : rows.rows()) {
        const Row r = rowOf(v);
        added += to.execAffected(insertStatement(), paramsOf(to, r));
        after = r.seq;
      }
      if (rows.rowCount() < kPart) break;
    }
  }
  t.commit();
  return added;
}

}  // namespace kelvo::audit
