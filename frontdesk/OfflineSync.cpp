#include "frontdesk/OfflineSync.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <map>
#include <memory>

#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Audit.h"
#include "foundation/Transaction.h"
#include "foundation/schema/RetailStock.h"
#include "foundation/schema/Schema.h"

namespace kelvo::offline {
namespace {

enum class K { Text, Decimal, Int, Flag, DateTime };

struct Col {
  const char* name;
  K kind;
};

// A table copied by the download: the columns read from the main database and written
// locally (only these: the user table never gives more than its hashes).
struct Table {
  const char* table;
  QList<Col> cols;
};

// Each value goes over in its kind; a null becomes empty text, 0 or no. A null date-time
// stays null rather than becoming a made-up zero date.
QVariant convert(const QVariant& v, K kind) {
  switch (kind) {
    case K::Text:
      return v.isNull() ? QStringLiteral("") : v.toString();  // a null QString would bind as NULL
    case K::Decimal:
      // Either engine reads the number as the column's type (four decimals kept).
      return v.isNull() ? QVariant(0.0) : QVariant(v.toDouble());
    case K::Int:
      return v.isNull() ? 0 : v.toInt();
    case K::Flag:
      return v.isNull() ? 0 : (v.toInt() != 0 ? 1 : 0);
    case K::DateTime: {
      // Text read from a SQLite file is already in the stored form.
      if (v.typeId() == QMetaType::QString && !v.toString().isEmpty()) return v;
      const QDateTime dt = Db::toDateTime(v);
      return dt.isValid() ? QVariant(dt) : QVariant();
    }
  }
  return v;
}

const QList<Table>& tables() {
  static const QList<Table> t = {
      {"spzl",
       {{"bm", K::Text}, {"tm", K::Text}, {"pm", K::Text}, {"py", K::Text}, {"dw", K::Text}, {"guige", K::Text},
        {"jj", K::Decimal}, {"sj", K::Decimal}, {"hyj", K::Decimal}, {"pfj", K::Decimal}, {"lbid", K::Text},
        {"tj", K::Flag}, {"vid", K::Text}, {"stoped", K::Flag},
        // The bundle barcode is a code, not a yes/no: it goes over as text.
        {"dbtm", K::Text}, {"nokc", K::Flag}, {"sz", K::Flag}, {"sztype", K::Int}, {"db", K::Flag},
        {"ctime", K::DateTime}, {"c_userid", K::Text}, {"sx", K::Decimal}, {"xx", K::Decimal}, {"cx", K::Flag},
        {"lut", K::DateTime}, {"luu", K::Text}}},
      {"ckzl", {{"ckid", K::Text}, {"ckname", K::Text}}},
      // The bundle lines keep their bill number too: the local table requires it.
      {"dabaodetail", {{"dh", K::Text}, {"bm", K::Text}, {"sl", K::Decimal}, {"dbbm", K::Text}}},
      {"syspara",
       {{"paraname", K::Text}, {"pwd", K::Text}, {"parameter", K::Text}, {"remark", K::Text}, {"yesorno", K::Flag}}},
      {"usertable",
       {{"userid", K::Text}, {"username", K::Text}, {"pwd", K::Text}, {"purviewid", K::Text}}},
      {"vip",
       {{"bh", K::Text}, {"vipid", K::Text}, {"vipname", K::Text}, {"yhktypeid", K::Text}, {"sex", K::Text},
        {"tel", K::Text}, {"mobile", K::Text}, {"stoped", K::Flag}, {"jf", K::Decimal}, {"balance", K::Decimal}}},
      {"yhktype",
       {{"yhktypeid", K::Text}, {"yhktypename", K::Text}, {"zkl", K::Decimal}, {"type", K::Int}, {"jf", K::Flag},
        {"jfzje", K::Flag}, {"qzjf", K::Decimal}, {"zhje", K::Decimal}}},
      {"ypdm", {{"bm", K::Text}, {"fztm", K::Text}}},
      {"qtqx",
       {{"purviewid", K::Text}, {"qtxsls", K::Flag}, {"qtsphz", K::Flag}, {"qtsyhz", K::Flag}, {"qtkccx", K::Flag},
        {"qtxtsz", K::Flag}, {"dlsy", K::Flag}}},
      {"vendor", {{"vid", K::Text}, {"vname", K::Text}, {"stoped", K::Flag}}},
      {"tender",
       {{"code", K::Text}, {"name", K::Text}, {"kind", K::Int}, {"givechange", K::Flag}, {"opendrawer", K::Flag},
        {"refund", K::Flag}, {"counted", K::Flag}, {"sortno", K::Int}, {"active", K::Flag}}},
  };
  return t;
}

constexpr int kBreatheEvery = 200;

// The secondary indexes of a table as the schema creates them: statements removing and
// creating each. Those the engine has no kind of are left out. The goods text index is one
// of spzl's: kept row by row by triggers, it is far quicker made once after the copy.
QList<std::pair<QStringList, QStringList>> indexStatements(const Dialect& d, const QString& table) {
  QList<std::pair<QStringList, QStringList>> out;
  const schema::Table* def = schema::table(table);
  if (!def) return out;
  for (const schema::Index& i : def->indexes) {
    const QStringList create =
        i.contains ? d.containsIndex(i.name, def->name, i.columns.first())
                   : QStringList{QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                     .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), i.name, def->name,
                                          i.columns.join(QStringLiteral(", ")))};
    if (!create.isEmpty()) out.append({{QStringLiteral("DROP INDEX IF EXISTS ") + i.name}, create});
  }
  const PartIndex& text = schema::goodsTextIndex();
  if (text.table.compare(def->name, Qt::CaseInsensitive) == 0)
    out.append({d.dropPartIndex(text), d.createPartIndex(text)});
  return out;
}

}  // namespace

const QStringList& downloadSteps() {
  static const QStringList s = {
      QStringLiteral("正在下载商品资料,请稍等..."),   QStringLiteral("正在下载仓库资料,请稍等..."),
      QStringLiteral("正在下载打包商品资料,请稍等..."), QStringLiteral("正在下载参数资料,请稍等..."),
      QStringLiteral("正在下载用户资料,请稍等..."),   QStringLiteral("正在下载会员资料,请稍等..."),
      QStringLiteral("正在下会员卡分类资料,请稍等..."), QStringLiteral("正在下载辅助条码资料,请稍等..."),
      QStringLiteral("正在下载权限资料,请稍等..."),   QStringLiteral("正在下载供应商资料,请稍等..."),
      QStringLiteral("正在下载收款方式资料,请稍等...")};
  return s;
}

void download(Db& main, Db& local, const QDateTime& stamp, const DownloadProgress& progress) {
  for (const QString& sql : local.dialect().bulkLoadSettings()) local.execQuietly(sql);
  Transaction tx(local);
  int step = 0;
  for (const Table& t : tables()) {
    if (progress.stepStarted) progress.stepStarted(step, downloadSteps()[step]);
    const QString table = QString::fromLatin1(t.table);
    QStringList names, marks, reads;
    for (const Col& c : t.cols) {
      const QString name = QString::fromLatin1(c.name);
      names << name;
      marks << QStringLiteral("?");
      // Date-times travel as their stored text: parsing each into a QDateTime and back
      // would cost more than the rest of the row.
      reads << (c.kind == K::DateTime ? main.dialect().dateTimeAsText(name) + QStringLiteral(" AS ") + name : name);
    }
    QSqlQuery src = main.stream(QStringLiteral("SELECT %1 FROM %2").arg(reads.join(u','), table));
    // The table's own indexes go for the copy and come back after it: an index built from
    // all rows at once costs a fraction of one grown row by row. All inside the local
    // transaction, so a failure brings them back as they were.
    const QList<std::pair<QStringList, QStringList>> indexes = indexStatements(local.dialect(), table);
    for (const auto& [drop, create] : indexes)
      for (const QString& sql : drop) local.exec(sql);
    // Emptied with DELETE on both engines: it runs inside the local transaction everywhere.
    local.exec(QStringLiteral("DELETE FROM ") + table);
    // Positional binding on one prepared statement: the copy is row after row of the same insert.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), marks.join(u','));
    QSqlQuery insert(local.database());
    if (!insert.prepare(sql)) throw DbError(insert.lastError().text(), sql);
    int n = 0;
    while (src.next()) {
      for (int i = 0; i < t.cols.size(); ++i) insert.bindValue(i, local.toDb(convert(src.value(i), t.cols[i].kind)));
      if (!insert.exec()) throw DbError(insert.lastError().text(), sql);
      if (++n % kBreatheEvery == 0 && progress.rowCopied) progress.rowCopied();
    }
    for (const auto& [drop, create] : indexes)
      for (const QString& sql : create) local.exec(sql);
    if (progress.stepDone) progress.stepDone(step);
    ++step;
  }
  // The lut row may not exist yet on a new local database.
  if (local.execAffected(QStringLiteral("UPDATE lut SET LastUpdateTime = :lut"), {{"lut", stamp}}) == 0)
    local.exec(QStringLiteral("INSERT INTO lut (LastUpdateTime) VALUES (:lut)"), {{"lut", stamp}});
  tx.commit();
}

std::optional<QDateTime> lastUpdate(Db& local) {
  auto row = local.first(QStringLiteral("SELECT LastUpdateTime FROM lut LIMIT 1"));
  if (!row) return std::nullopt;
  return Db::toDateTime(row->value(0));
}

namespace {

// Sales per main transaction: few enough that the goods they lock are free again soon for
// the tills posting meanwhile, enough that statements and commits do not dominate.
constexpr int kSalesPerTransaction = 100;
constexpr int kRowsPerStatement = 100;

// Rows of one insert sent many to a statement; the statement for a full block is prepared
// once and reused, the one for a shorter last block when it is needed.
class RowInserter {
public:
  RowInserter(Db& db, const QString& table, const QStringList& columns, const QString& fixedColumn = {},
              const QString& fixedValue = {})
      : db_(db), columns_(columns.size()) {
    head_ = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(u',') + (fixedColumn.isEmpty() ? QString() : u',' + fixedColumn));
    QStringList marks(columns.size(), QStringLiteral("?"));
    if (!fixedValue.isEmpty()) marks << fixedValue;
    row_ = u'(' + marks.join(u',') + u')';
  }
  void add(const QVariantList& values) {
    for (const QVariant& v : values) pending_ << db_.toDb(v);
    if (pending_.size() == kRowsPerStatement * columns_) flush();
  }
  void flush() {
    const int rows = pending_.size() / columns_;
    if (rows == 0) return;
    auto& st = statements_[rows];
    if (!st) {
      QStringList all(rows, row_);
      st = std::make_unique<Prepared>(db_, head_ + all.join(u','));
    }
    for (int i = 0; i < pending_.size(); ++i) st->query().bindValue(i, pending_[i]);
    st->run();
    pending_.clear();
  }

private:
  Db& db_;
  int columns_;
  QString head_, row_;
  QVariantList pending_;
  std::map<int, std::unique_ptr<Prepared>> statements_;
};

QString inList(const QStringList& values, const QString& prefix, Params& params) {
  QStringList marks;
  for (int i = 0; i < values.size(); ++i) {
    marks << u':' + prefix + QString::number(i);
    params << qMakePair(prefix + QString::number(i), QVariant(values[i]));
  }
  return marks.join(u',');
}

}  // namespace

QString localTillId(Db& local) {
  const QVariant id = local.scalar(QStringLiteral("SELECT tillid FROM till ORDER BY registered LIMIT 1"));
  if (!id.isNull() && !id.toString().isEmpty()) return id.toString();
  const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
  local.exec(QStringLiteral("INSERT INTO till (tillid, machineno, registered) VALUES (:id, '', :t)"),
             {{"id", made}, {"t", QDateTime::currentDateTime()}});
  return made;
}

bool registerTill(Db& main, Db& local, const QString& machineNo, QString* reason) {
  const QString id = localTillId(local);
  auto refuse = [&] {
    if (reason) *reason = kMachineTaken.arg(machineNo);
    return false;
  };
  const auto holder = main.first(QStringLiteral("SELECT tillid FROM till WHERE machineno = :m"), {{"m", machineNo}});
  if (holder) {
    if (holder->value(0).toString() != id) return refuse();
  } else {
    try {
      Transaction tx(main);
      // A till given a new machine number gives up the old one.
      main.exec(QStringLiteral("DELETE FROM till WHERE tillid = :id"), {{"id", id}});
      main.exec(QStringLiteral("INSERT INTO till (tillid, machineno, registered) VALUES (:id, :m, :t)"),
                {{"id", id}, {"m", machineNo}, {"t", QDateTime::currentDateTime()}});
      tx.commit();
    } catch (const DbError&) {
      // Another till registered the number at the same moment.
      const auto again = main.first(QStringLiteral("SELECT tillid FROM till WHERE machineno = :m"), {{"m", machineNo}});
      if (!again || again->value(0).toString() != id) return refuse();
    }
  }
  local.exec(QStringLiteral("UPDATE till SET machineno = :m WHERE tillid = :id"), {{"m", machineNo}, {"id", id}});
  return true;
}

int uploadShifts(Db& main, Db& local) {
  QSqlQuery q = local.exec(QStringLiteral("SELECT shiftid, machineno, ckid, syyid, opened, closed, openfloat, status, "
                                          "closerid, blind, zreport FROM shift WHERE upload = 0 ORDER BY shiftid"));
  QList<QSqlRecord> shifts;
  while (q.next()) shifts << q.record();
  q.finish();
  if (shifts.isEmpty()) return 0;
  auto when = [](const QVariant& v) {
    const QDateTime dt = Db::toDateTime(v);
    return dt.isValid() ? QVariant(dt) : QVariant();
  };
  auto money = [&](const QVariant& v) { return main.money(Money::fromVariant(v)); };
  int sent = 0;
  QStringList closed;
  {
    Transaction tx(main);
    for (const QSqlRecord& s : shifts) {
      const QString id = s.value("shiftid").toString();
      const bool isClosed = s.value("status").toInt() == 1;
      const auto there = main.first(QStringLiteral("SELECT status FROM shift WHERE shiftid = :id"), {{"id", id}});
      if (!there) {
        main.exec(QStringLiteral("INSERT INTO shift (shiftid, machineno, ckid, syyid, opened, closed, openfloat, status, "
                                 "closerid, blind, zreport, upload) VALUES (:id, :m, :ck, :u, :o, :c, :f, :st, :cl, :b, "
                                 ":z, 2)"),
                  {{"id", id},
                   {"m", s.value("machineno")},
                   {"ck", s.value("ckid")},
                   {"u", s.value("syyid")},
                   {"o", when(s.value("opened"))},
                   {"c", when(s.value("closed"))},
                   {"f", money(s.value("openfloat"))},
                   {"st", s.value("status").toInt()},
                   {"cl", s.value("closerid")},
                   {"b", s.value("blind").toInt()},
                   {"z", s.value("zreport")}});
        ++sent;
      } else if (isClosed && there->value(0).toInt() == 0) {
        // Sent while open, closed since: the closing follows, once.
        main.exec(QStringLiteral("UPDATE shift SET status = 1, closed = :c, closerid = :cl, zreport = :z "
                                 "WHERE shiftid = :id AND status = 0"),
                  {{"c", when(s.value("closed"))}, {"cl", s.value("closerid")}, {"z", s.value("zreport")}, {"id", id}});
        ++sent;
      }
      QSqlQuery ev = local.exec(QStringLiteral("SELECT seq, ts, userid, kind, tender, amount, reason, object FROM "
                                               "shiftevent WHERE shiftid = :id ORDER BY seq"),
                                {{"id", id}});
      while (ev.next())
        main.exec(QStringLiteral("INSERT INTO shiftevent (shiftid, seq, ts, userid, kind, tender, amount, reason, object) "
                                 "VALUES (:id, :seq, :ts, :u, :k, :t, :a, :r, :o) ON CONFLICT (shiftid, seq) DO NOTHING"),
                  {{"id", id},
                   {"seq", ev.value(0).toLongLong()},
                   {"ts", when(ev.value(1))},
                   {"u", ev.value(2)},
                   {"k", ev.value(3)},
                   {"t", ev.value(4)},
                   {"a", money(ev.value(5))},
                   {"r", ev.value(6)},
                   {"o", ev.value(7)}});
      QSqlQuery co = local.exec(
          QStringLiteral("SELECT tender, expected, counted, diff, detail FROM shiftcount WHERE shiftid = :id"), {{"id", id}});
      while (co.next())
        main.exec(QStringLiteral("INSERT INTO shiftcount (shiftid, tender, expected, counted, diff, detail) "
                                 "VALUES (:id, :t, :e, :c, :d, :x) ON CONFLICT (shiftid, tender) DO NOTHING"),
                  {{"id", id},
                   {"t", co.value(0)},
                   {"e", money(co.value(1))},
                   {"c", money(co.value(2))},
                   {"d", money(co.value(3))},
                   {"x", co.value(4)}});
      if (isClosed) closed << id;
    }
    tx.commit();
  }
  // A closed shift is final: marked once sent. An open one goes again with its later rows.
  for (const QString& id : closed)
    local.exec(QStringLiteral("UPDATE shift SET upload = 1 WHERE shiftid = :id AND status = 1"), {{"id", id}});
  return sent;
}

UploadResult uploadOfflineSales(Db& main, Db& local, const std::function<void(const QString&)>& status,
                                const std::function<void()>& rowCopied, const std::function<void(UploadPoint)>& fault) {
  auto say = [&](const QString& s) {
    if (status) status(s);
  };
  UploadResult result;
  try {
    QSqlQuery heads = local.exec(QStringLiteral(
        "SELECT dh, xstime, xsdate, syyid, yyyid, shoukuan, zhaohui, shuaka, yingshou, shishou, youhui, ckid, "
        "vipid, js, jf, vipxf, vipzc, shiftid FROM SaleMaster_temp WHERE upload = 0 AND js = 1 ORDER BY dh"));
    QList<QSqlRecord> sales;
    while (heads.next()) sales << heads.record();
    if (sales.isEmpty()) {
      result.shiftsSent = uploadShifts(main, local);
      result.auditSent = audit::upload(local, main);
      say(kNothingToUpload);
      return result;
    }
    // A till whose machine number the main database gives to another till sends nothing:
    // its numbers may be that till's.
    const auto me = local.first(QStringLiteral("SELECT tillid, machineno FROM till WHERE machineno <> '' LIMIT 1"));
    if (me) {
      QString reason;
      if (!registerTill(main, local, me->value(1).toString(), &reason)) {
        say(kUploadFailed + QStringLiteral("：") + reason);
        return result;
      }
    }
    say(kUploading);

    auto money = [&](const QVariant& v) { return main.money(Money::fromVariant(v)); };
    auto text = [](const QVariant& v) { return v.isNull() ? QStringLiteral("") : v.toString(); };
    auto when = [](const QVariant& v) {
      const QDateTime dt = Db::toDateTime(v);
      return dt.isValid() ? QVariant(dt) : QVariant();
    };
    RowInserter insertHeads(main, QStringLiteral("SaleMaster_temp"),
                            {"dh", "xstime", "xsdate", "syyid", "yyyid", "shoukuan", "zhaohui", "shuaka", "yingshou",
                             "shishou", "youhui", "ckid", "vipid", "js", "jf", "vipxf", "vipzc", "shiftid"},
                            QStringLiteral("upload"), QStringLiteral("1"));
    RowInserter insertLines(main, QStringLiteral("SaleDetail_temp"),
                            {"dh", "bm", "sl", "jj", "spsj", "sjsj", "ysxj", "sjxj", "zkl", "yyyid"},
                            QStringLiteral("upload"), QStringLiteral("1"));
    RowInserter insertPays(main, QStringLiteral("salepay"), {"dh", "seq", "tender", "amount", "ref"});

    // A hundred sales per main transaction, each chunk marked locally once committed: an
    // upload stopped anywhere keeps what went through, and run again it sends the rest.
    for (qsizetype from = 0; from < sales.size(); from += kSalesPerTransaction) {
      const QList<QSqlRecord> chunk = sales.mid(from, kSalesPerTransaction);
      QStringList numbers;
      for (const QSqlRecord& h : chunk) numbers << h.value(0).toString();
      QStringList marking;  // sent now or sent before; a refused number stays unmarked
      {
        Transaction mainTx(main);
        // The main database refuses a sale number it already holds, open or closed.
        Params known;
        const QString a = inList(numbers, QStringLiteral("a"), known), b = inList(numbers, QStringLiteral("b"), known);
        QSqlQuery there = main.exec(QStringLiteral("SELECT dh, xstime, syyid, yingshou, shishou FROM SaleMaster_temp "
                                                   "WHERE dh IN (%1) UNION ALL "
                                                   "SELECT dh, xstime, syyid, yingshou, shishou FROM SaleMaster "
                                                   "WHERE dh IN (%2)")
                                        .arg(a, b),
                                    known);
        // What identifies a sale beyond its number: a number the main database holds with
        // other content is another till's sale, not this one sent before.
        auto fingerprint = [](const QVariant& xstime, const QVariant& syyid, const QVariant& yingshou,
                              const QVariant& shishou) {
          return QStringLiteral("%1|%2|%3|%4")
              .arg(Db::toDateTime(xstime).toString(QStringLiteral("yyyyMMddHHmmss")),
                   syyid.toString().trimmed().toCaseFolded(), Money::fromVariant(yingshou).toString(2),
                   Money::fromVariant(shishou).toString(2));
        };
        QHash<QString, QString> already;
        while (there.next())
          already.insert(there.value(0).toString().toCaseFolded(),
                         fingerprint(there.value(1), there.value(2), there.value(3), there.value(4)));
        QStringList sending;
        for (const QSqlRecord& h : chunk) {
          const QString dh = h.value(0).toString();
          const auto found = already.constFind(dh.toCaseFolded());
          if (found != already.cend()) {
            if (*found == fingerprint(h.value("xstime"), h.value("syyid"), h.value("yingshou"), h.value("shishou"))) {
              ++result.alreadyThere;
              marking << dh;
            } else {
              result.refused << dh;
            }
            continue;
          }
          marking << dh;
          sending << dh;
          insertHeads.add({dh, when(h.value("xstime")), when(h.value("xsdate")), text(h.value("syyid")),
                           text(h.value("yyyid")), money(h.value("shoukuan")), money(h.value("zhaohui")),
                           money(h.value("shuaka")), money(h.value("yingshou")), money(h.value("shishou")),
                           money(h.value("youhui")), text(h.value("ckid")), text(h.value("vipid")),
                           h.value("js").toInt(), money(h.value("jf")), money(h.value("vipxf")),
                           money(h.value("vipzc")), h.value("shiftid").isNull() ? QVariant() : h.value("shiftid")});
        }
        insertHeads.flush();
        if (!sending.isEmpty()) {
          if (fault) fault(UploadPoint::AfterHeader);
          // The lines travel with their header, and only with it.
          Params mine;
          QSqlQuery lines = local.exec(QStringLiteral("SELECT dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, zkl, yyyid "
                                                      "FROM SaleDetail_temp WHERE dh IN (%1) ORDER BY dh, saleid")
                                           .arg(inList(sending, QStringLiteral("d"), mine)),
                                       mine);
          while (lines.next()) {
            insertLines.add({lines.value(0).toString(), text(lines.value(1)), money(lines.value(2)),
                             money(lines.value(3)), money(lines.value(4)), money(lines.value(5)),
                             money(lines.value(6)), money(lines.value(7)), money(lines.value(8)),
                             text(lines.value(9))});
            if (rowCopied) rowCopied();
          }
          insertLines.flush();
          // So do the payments.
          Params paid;
          QSqlQuery pays = local.exec(QStringLiteral("SELECT dh, seq, tender, amount, ref FROM salepay WHERE dh IN (%1) "
                                                     "ORDER BY dh, seq")
                                          .arg(inList(sending, QStringLiteral("p"), paid)),
                                      paid);
          while (pays.next())
            insertPays.add({pays.value(0).toString(), pays.value(1).toInt(), text(pays.value(2)), money(pays.value(3)),
                            pays.value(4).isNull() ? QVariant(QString()) : QVariant(pays.value(4).toString())});
          insertPays.flush();
          reduceStockForUploadedSales(main, sending);
          result.sent += sending.size();
        }
        if (fault) fault(UploadPoint::BeforeMainCommit);
        mainTx.commit();
      }
      if (fault) fault(UploadPoint::AfterMainCommit);
      Params marks;
      if (!marking.isEmpty())
        local.exec(QStringLiteral("UPDATE SaleMaster_temp SET upload = 1 WHERE dh IN (%1) AND upload = 0")
                       .arg(inList(marking, QStringLiteral("m"), marks)),
                   marks);
    }
    // Lines follow their header's mark; a refused sale keeps its lines unsent too.
    local.exec(QStringLiteral("UPDATE SaleDetail_temp SET upload = 1 WHERE upload = 0 AND dh IN "
                              "(SELECT dh FROM SaleMaster_temp WHERE upload = 1)"));
    result.shiftsSent = uploadShifts(main, local);
    // The journal after the sales it speaks of; the main database takes a record once.
    result.auditSent = audit::upload(local, main);
    if (!result.refused.isEmpty()) {
      say(kSaleConflict + result.refused.join(QStringLiteral("、")));
      return result;
    }
    say(kUploadSucceeded);
  } catch (const std::exception&) {
    say(kUploadFailed);
    return UploadResult{};
  }
  return result;
}

}  // namespace kelvo::offline
