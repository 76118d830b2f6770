#include "frontdesk/OfflineSync.h"

#include <QSqlError>
#include <QSqlRecord>

#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Transaction.h"
#include "foundation/schema/RetailStock.h"

namespace kelvo::offline {
namespace {

enum class K { Text, Decimal, Int, Flag, DateTime };

struct Col {
  const char* name;
  K kind;
};

struct Table {
  const char* table;
  const char* read;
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
      {"spzl", "SELECT * FROM spzl",
       {{"bm", K::Text}, {"tm", K::Text}, {"pm", K::Text}, {"py", K::Text}, {"dw", K::Text}, {"guige", K::Text},
        {"jj", K::Decimal}, {"sj", K::Decimal}, {"hyj", K::Decimal}, {"pfj", K::Decimal}, {"lbid", K::Text},
        {"tj", K::Flag}, {"vid", K::Text}, {"stoped", K::Flag},
        // The bundle barcode is a code, not a yes/no: it goes over as text.
        {"dbtm", K::Text}, {"nokc", K::Flag}, {"sz", K::Flag}, {"sztype", K::Int}, {"db", K::Flag},
        {"ctime", K::DateTime}, {"c_userid", K::Text}, {"sx", K::Decimal}, {"xx", K::Decimal}, {"cx", K::Flag},
        {"lut", K::DateTime}, {"luu", K::Text}}},
      {"ckzl", "SELECT * FROM ckzl", {{"ckid", K::Text}, {"ckname", K::Text}}},
      // The bundle lines keep their bill number too: the local table requires it.
      {"dabaodetail", "SELECT * FROM dabaodetail", {{"dh", K::Text}, {"bm", K::Text}, {"sl", K::Decimal}, {"dbbm", K::Text}}},
      {"syspara", "SELECT * FROM syspara",
       {{"paraname", K::Text}, {"pwd", K::Text}, {"parameter", K::Text}, {"remark", K::Text}, {"yesorno", K::Flag}}},
      {"usertable", "SELECT userid, username, pwd, purviewid FROM usertable",
       {{"userid", K::Text}, {"username", K::Text}, {"pwd", K::Text}, {"purviewid", K::Text}}},
      {"vip", "SELECT * FROM vip",
       {{"bh", K::Text}, {"vipid", K::Text}, {"vipname", K::Text}, {"yhktypeid", K::Text}, {"sex", K::Text},
        {"tel", K::Text}, {"mobile", K::Text}, {"stoped", K::Flag}, {"jf", K::Decimal}, {"balance", K::Decimal}}},
      {"yhktype", "SELECT * FROM yhktype",
       {{"yhktypeid", K::Text}, {"yhktypename", K::Text}, {"zkl", K::Decimal}, {"type", K::Int}, {"jf", K::Flag},
        {"jfzje", K::Flag}, {"qzjf", K::Decimal}, {"zhje", K::Decimal}}},
      {"ypdm", "SELECT bm, fztm FROM ypdm", {{"bm", K::Text}, {"fztm", K::Text}}},
      {"qtqx", "SELECT * FROM qtqx",
       {{"purviewid", K::Text}, {"qtxsls", K::Flag}, {"qtsphz", K::Flag}, {"qtsyhz", K::Flag}, {"qtkccx", K::Flag},
        {"qtxtsz", K::Flag}, {"dlsy", K::Flag}}},
      {"vendor", "SELECT vid, vname, stoped FROM vendor", {{"vid", K::Text}, {"vname", K::Text}, {"stoped", K::Flag}}},
  };
  return t;
}

constexpr int kBreatheEvery = 200;

}  // namespace

const QStringList& downloadSteps() {
  static const QStringList s = {
      QStringLiteral("正在下载商品资料,请稍等..."),   QStringLiteral("正在下载仓库资料,请稍等..."),
      QStringLiteral("正在下载打包商品资料,请稍等..."), QStringLiteral("正在下载参数资料,请稍等..."),
      QStringLiteral("正在下载用户资料,请稍等..."),   QStringLiteral("正在下载会员资料,请稍等..."),
      QStringLiteral("正在下会员卡分类资料,请稍等..."), QStringLiteral("正在下载辅助条码资料,请稍等..."),
      QStringLiteral("正在下载权限资料,请稍等..."),   QStringLiteral("正在下载供应商资料,请稍等...")};
  return s;
}

void download(Db& main, Db& local, const QDateTime& stamp, const DownloadProgress& progress) {
  for (const QString& sql : local.dialect().bulkLoadSettings()) local.execQuietly(sql);
  Transaction tx(local);
  int step = 0;
  for (const Table& t : tables()) {
    if (progress.stepStarted) progress.stepStarted(step, downloadSteps()[step]);
    const QString table = QString::fromLatin1(t.table);
    QSqlQuery src = main.stream(QString::fromLatin1(t.read));
    // Emptied with DELETE on both engines: it runs inside the local transaction everywhere.
    local.exec(QStringLiteral("DELETE FROM ") + table);
    QStringList names, marks;
    for (const Col& c : t.cols) {
      names << QString::fromLatin1(c.name);
      marks << QStringLiteral("?");
    }
    // Positional binding on one prepared statement: the copy is row after row of the same insert.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(u','), marks.join(u','));
    QSqlQuery insert(local.database());
    if (!insert.prepare(sql)) throw DbError(insert.lastError().text(), sql);
    const QSqlRecord rec = src.record();
    QList<int> index;
    for (const Col& c : t.cols) index << rec.indexOf(QString::fromLatin1(c.name));
    int n = 0;
    while (src.next()) {
      for (int i = 0; i < t.cols.size(); ++i) {
        const QVariant v = index[i] >= 0 ? src.value(index[i]) : QVariant();
        insert.bindValue(i, local.toDb(convert(v, t.cols[i].kind)));
      }
      if (!insert.exec()) throw DbError(insert.lastError().text(), sql);
      if (++n % kBreatheEvery == 0 && progress.rowCopied) progress.rowCopied();
    }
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

UploadResult uploadOfflineSales(Db& main, Db& local, const std::function<void(const QString&)>& status,
                                const std::function<void()>& rowCopied, const std::function<void(UploadPoint)>& fault) {
  auto say = [&](const QString& s) {
    if (status) status(s);
  };
  UploadResult result;
  try {
    QSqlQuery heads = local.exec(QStringLiteral(
        "SELECT dh, xstime, xsdate, syyid, yyyid, shoukuan, zhaohui, shuaka, yingshou, shishou, youhui, ckid, "
        "vipid, js, jf, vipxf, vipzc FROM SaleMaster_temp WHERE upload = 0 AND js = 1 ORDER BY dh"));
    QList<QSqlRecord> sales;
    while (heads.next()) sales << heads.record();
    if (sales.isEmpty()) {
      say(kNothingToUpload);
      return result;
    }
    say(kUploading);

    Prepared exists(main, QStringLiteral("SELECT dh FROM SaleMaster_temp WHERE dh = :a UNION ALL "
                                         "SELECT dh FROM SaleMaster WHERE dh = :b"));
    Prepared insertHead(main, QStringLiteral(
        "INSERT INTO SaleMaster_temp (dh, xstime, xsdate, syyid, yyyid, shoukuan, zhaohui, shuaka, yingshou, "
        "shishou, youhui, ckid, vipid, js, upload, jf, vipxf, vipzc) VALUES (:dh, :xstime, :xsdate, :syyid, "
        ":yyyid, :shoukuan, :zhaohui, :shuaka, :yingshou, :shishou, :youhui, :ckid, :vipid, :js, 1, :jf, :vipxf, "
        ":vipzc)"));
    Prepared readLines(local, QStringLiteral("SELECT dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, zkl, yyyid "
                                             "FROM SaleDetail_temp WHERE dh = :dh ORDER BY saleid"));
    Prepared insertLine(main, QStringLiteral(
        "INSERT INTO SaleDetail_temp (dh, bm, sl, jj, spsj, sjsj, ysxj, sjxj, zkl, yyyid, upload) "
        "VALUES (:dh, :bm, :sl, :jj, :spsj, :sjsj, :ysxj, :sjxj, :zkl, :yyyid, 1)"));
    auto money = [&](const QVariant& v) { return main.money(Money::fromVariant(v)); };
    auto text = [](const QVariant& v) { return v.isNull() ? QStringLiteral("") : v.toString(); };
    auto when = [](const QVariant& v) {
      const QDateTime dt = Db::toDateTime(v);
      return dt.isValid() ? QVariant(dt) : QVariant();
    };

    QStringList handled;
    {
      Transaction mainTx(main);
      for (const QSqlRecord& h : sales) {
        const QString dh = h.value("dh").toString();
        handled << dh;
        QSqlQuery& found = exists.run({{"a", dh}, {"b", dh}});
        const bool already = found.next();
        found.finish();
        if (already) {
          ++result.alreadyThere;
          continue;
        }
        insertHead.run({{"dh", dh},
                        {"xstime", when(h.value("xstime"))},
                        {"xsdate", when(h.value("xsdate"))},
                        {"syyid", text(h.value("syyid"))},
                        {"yyyid", text(h.value("yyyid"))},
                        {"shoukuan", money(h.value("shoukuan"))},
                        {"zhaohui", money(h.value("zhaohui"))},
                        {"shuaka", money(h.value("shuaka"))},
                        {"yingshou", money(h.value("yingshou"))},
                        {"shishou", money(h.value("shishou"))},
                        {"youhui", money(h.value("youhui"))},
                        {"ckid", text(h.value("ckid"))},
                        {"vipid", text(h.value("vipid"))},
                        {"js", h.value("js").toInt()},
                        {"jf", money(h.value("jf"))},
                        {"vipxf", money(h.value("vipxf"))},
                        {"vipzc", money(h.value("vipzc"))}});
        if (fault) fault(UploadPoint::AfterHeader);
        // The lines travel with their header, and only with it.
        QSqlQuery& lines = readLines.run({{"dh", dh}});
        QList<QSqlRecord> rows;
        while (lines.next()) rows << lines.record();
        lines.finish();
        for (const QSqlRecord& l : rows) {
          insertLine.run({{"dh", dh},
                          {"bm", text(l.value("bm"))},
                          {"sl", money(l.value("sl"))},
                          {"jj", money(l.value("jj"))},
                          {"spsj", money(l.value("spsj"))},
                          {"sjsj", money(l.value("sjsj"))},
                          {"ysxj", money(l.value("ysxj"))},
                          {"sjxj", money(l.value("sjxj"))},
                          {"zkl", money(l.value("zkl"))},
                          {"yyyid", text(l.value("yyyid"))}});
          if (rowCopied) rowCopied();
        }
        reduceStockForRetailSale(main, dh);
        ++result.sent;
      }
      if (fault) fault(UploadPoint::BeforeMainCommit);
      mainTx.commit();
    }
    if (fault) fault(UploadPoint::AfterMainCommit);
    {
      Transaction localTx(local);
      Prepared mark(local, QStringLiteral("UPDATE SaleMaster_temp SET upload = 1 WHERE dh = :dh AND upload = 0"));
      for (const QString& dh : handled) mark.run({{"dh", dh}});
      local.exec(QStringLiteral("UPDATE SaleDetail_temp SET upload = 1 WHERE upload = 0"));
      localTx.commit();
    }
    say(kUploadSucceeded);
  } catch (const std::exception&) {
    say(kUploadFailed);
    return UploadResult{};
  }
  return result;
}

}  // namespace kelvo::offline
