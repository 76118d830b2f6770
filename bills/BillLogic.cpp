#include "bills/BillLogic.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include "foundation/Db.h"
#include "foundation/NumberText.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"

namespace kelvo {

namespace {

QString text(const QVariantMap& m, const char* key) { return m.value(QString::fromLatin1(key)).toString(); }

bool flagOn(const QVariant& v) {
  const QString s = v.toString().trimmed().toLower();
  return s == u"1" || s == u"true" || s == u"t";
}

}  // namespace

BillLogic::BillLogic(const BillType& type, Session& session, Prompt& prompt)
    : type_(type), session_(session), prompt_(prompt) {}

Db& BillLogic::db() { return session_.db(); }

BillLogic::State BillLogic::state() const {
  if (header_.dh.isEmpty()) return State::NoBill;
  return header_.posted ? State::Posted : State::Unposted;
}

QString BillLogic::lineCode(int row) const {
  if (row < 0 || row >= lines_.rowCount()) return {};
  return lines_.value(row, QStringLiteral("bm")).toString();
}

QDateTime BillLogic::stamp() const {
  const QDateTime now = session_.clock().now();
  const QDate day = type_.numberedByLoginDate ? session_.workDate() : now.date();
  return QDateTime(day, QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

QString BillLogic::nextNumber() const {
  // One machine creating two bills in one second would repeat the number: the next free
  // second keeps the form of the number and its uniqueness.
  const QDateTime now = session_.clock().now();
  const QDate day = type_.numberedByLoginDate ? session_.workDate() : now.date();
  QTime t = now.time();
  Db& d = session_.db();
  for (int i = 0; i < 86400; ++i, t = t.addSecs(1)) {
    const QString dh = day.toString(QStringLiteral("yyyyMMdd")) + session_.MachineNo + t.toString(QStringLiteral("HHmmss"));
    if (!d.first(QStringLiteral("SELECT dh FROM %1 WHERE dh = :dh").arg(type_.headerTable), {{"dh", dh}})) return dh;
  }
  throw DbError(QStringLiteral("no free bill number"));
}

void BillLogic::clearHeader() {
  header_ = BillHeader{};
  lines_ = RowSet{};
  currentLine_ = -1;
}

bool BillLogic::newBill() {
  clearHeader();
  try {
    // Two windows of this machine may take the same free second at once: the header's key
    // refuses the second one, which then takes the next second.
    for (int attempt = 0;; ++attempt) {
      const QString dh = nextNumber();
      QStringList columns{QStringLiteral("dh"), QStringLiteral("createid"), QStringLiteral("ctime"), QStringLiteral("inure")};
      Params params{{"dh", dh}, {"createid", session_.CurrentUserId}, {"ctime", stamp()}, {"inure", 0}};
      if (!type_.identify.isEmpty()) {
        columns << QStringLiteral("identify");
        params << qMakePair(QStringLiteral("identify"), QVariant(type_.identify));
      }
      for (const QString& c : type_.zeroColumns) {
        columns << c;
        params << qMakePair(c, QVariant(0));
      }
      QStringList names;
      for (const QString& c : columns) names << QLatin1Char(':') + c;
      try {
        db().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(type_.headerTable, columns.join(u','), names.join(u',')),
                  params);
      } catch (const DbError&) {
        if (attempt < 3 && db().first(QStringLiteral("SELECT dh FROM %1 WHERE dh = :dh").arg(type_.headerTable), {{"dh", dh}}))
          continue;
        throw;
      }
      header_.dh = dh;
      break;
    }
    header_.createId = session_.CurrentUserId;
    header_.createName = session_.CurrentUserName;
    reloadLines();
    return true;
  } catch (const DbError&) {
    // Without its header row the number would collect lines that belong to no bill.
    clearHeader();
    prompt_.inform(QStringLiteral("新增单失败"));
    return false;
  }
}

bool BillLogic::canChooseWarehouse() {
  if (header_.dh.trimmed().isEmpty()) {
    prompt_.inform(QStringLiteral("请先新增单"));
    return false;
  }
  return true;
}

void BillLogic::setWarehouse(const PickedCode& ck) {
  if (header_.dh.isEmpty()) return;
  Transaction t(db());
  db().exec(QStringLiteral("UPDATE %1 SET ckid = :ckid WHERE dh = :dh").arg(type_.headerTable), {{"ckid", ck.code}, {"dh", header_.dh}});
  db().exec(QStringLiteral("UPDATE %1 SET ckid = :ckid WHERE dh = :dh").arg(type_.lineTable), {{"ckid", ck.code}, {"dh", header_.dh}});
  t.commit();
  header_.ckid = ck.code;
  header_.ckname = ck.name;
}

bool BillLogic::canChoosePartner() {
  if (header_.dh.isEmpty()) {
    prompt_.inform(QStringLiteral("请先开单"));
    return false;
  }
  return true;
}

void BillLogic::setPartner(const PickedCode& partner) {
  if (header_.dh.isEmpty() || type_.partner == BillPartner::None) return;
  db().exec(QStringLiteral("UPDATE %1 SET %2 = :id WHERE dh = :dh").arg(type_.headerTable, type_.partnerColumn()),
            {{"id", partner.code}, {"dh", header_.dh}});
  header_.partnerId = partner.code;
  header_.partnerName = partner.name;
}

void BillLogic::setRemark(const QString& text) {
  if (header_.dh.isEmpty() || header_.posted) return;
  const QString bz = text.trimmed();
  db().exec(QStringLiteral("UPDATE %1 SET bz = :bz WHERE dh = :dh").arg(type_.headerTable), {{"bz", bz}, {"dh", header_.dh}});
  header_.bz = bz;
}

std::optional<GoodsLineInput> BillLogic::prepareAdd(const QString& entry) {
  if (entry.trimmed().isEmpty() || state() != State::Unposted) return std::nullopt;
  const auto duplicate = db().first(
      QStringLiteral("SELECT cd.bm FROM %1 cd LEFT OUTER JOIN spzl ON cd.bm = spzl.bm "
                     "WHERE (spzl.bm = :bm OR spzl.tm = :tm) AND cd.dh = :dh")
          .arg(type_.lineTable),
      {{"bm", entry}, {"tm", entry}, {"dh", header_.dh}});
  if (duplicate) {
    prompt_.inform(QStringLiteral("此商品已存在，不允许在同一张单中出现重复的商品"));
    return std::nullopt;
  }
  // The code first, then the barcode: the first row found.
  auto goods = db().first(QStringLiteral("SELECT * FROM spzl WHERE bm = :bm"), {{"bm", entry}});
  if (!goods) goods = db().first(QStringLiteral("SELECT * FROM spzl WHERE tm = :tm ORDER BY bm LIMIT 1"), {{"tm", entry}});
  if (!goods) return std::nullopt;
  if (type_.refusesBundles && flagOn(goods->value(QStringLiteral("db")))) {
    prompt_.inform(QStringLiteral("打包商品不能操作"));
    return std::nullopt;
  }
  if (type_.refusesStopped && flagOn(goods->value(QStringLiteral("stoped")))) {
    prompt_.inform(QStringLiteral("此商品已停用"));
    return std::nullopt;
  }
  GoodsLineInput in;
  in.bm = goods->value(QStringLiteral("bm")).toString();
  in.tm = goods->value(QStringLiteral("tm")).toString();
  in.pm = goods->value(QStringLiteral("pm")).toString();
  in.dw = goods->value(QStringLiteral("dw")).toString();
  in.guige = goods->value(QStringLiteral("guige")).toString();
  in.jj = Money::fromVariant(goods->value(QStringLiteral("jj")));
  in.sj = Money::fromVariant(goods->value(QStringLiteral("sj")));
  in.moreHint = type_.moreHint;
  return in;
}

Params BillLogic::lineParams(const QString& sql, const GoodsLine& line) const {
  const QList<QPair<QString, QVariant>> all{
      {"dh", header_.dh},
      {"bm", line.bm},
      {"jj", session_.con1->money(line.jj)},
      {"sl", session_.con1->money(line.sl)},
      {"sj", session_.con1->money(line.sj)},
      {"xj", session_.con1->money(line.xj)},
      {"ckid", header_.ckid}};
  Params p;
  for (const auto& v : all) {
    static const QRegularExpression tail(QStringLiteral("^\\w"));
    const QString mark = QLatin1Char(':') + v.first;
    // A placeholder is bound only when the statement uses it (":sl" is not ":sj").
    for (qsizetype at = sql.indexOf(mark); at >= 0; at = sql.indexOf(mark, at + 1)) {
      if (!tail.match(sql.mid(at + mark.size(), 1)).hasMatch()) {
        p << v;
        break;
      }
    }
  }
  return p;
}

bool BillLogic::whileUnposted(const std::function<void()>& statement, const QString& refusal) {
  {
    Transaction t(db());
    // The header row is claimed with the condition in the statement: a posting elsewhere
    // either finished first (nothing claimed) or waits until these lines are in.
    const int n = db().execAffected(
        QStringLiteral("UPDATE %1 SET inure = 0 WHERE dh = :dh AND COALESCE(inure, 0) = 0").arg(type_.headerTable),
        {{"dh", header_.dh}});
    if (n == 1) {
      statement();
      t.commit();
      return true;
    }
  }
  // Posted (or deleted) by another window or machine: show the bill as it is now.
  if (readHeader(header_.dh)) {
    reloadLines();
  } else {
    clearHeader();
  }
  prompt_.inform(refusal);
  return false;
}

bool BillLogic::addLine(const GoodsLine& line) {
  if (state() != State::Unposted) return false;
  const bool done = whileUnposted([&] { db().exec(type_.lineInsert, lineParams(type_.lineInsert, line)); },
                                  QStringLiteral("已生效的单据不能修改"));
  if (done) reloadLines();
  return done;
}

std::optional<GoodsLineInput> BillLogic::prepareEdit(int row) {
  const QString bm = lineCode(row);
  if (bm.isEmpty()) {
    prompt_.inform(QStringLiteral("没有信息可修改"));
    return std::nullopt;
  }
  if (header_.posted) {
    prompt_.inform(QStringLiteral("已生效的单据不能修改"));
    return std::nullopt;
  }
  GoodsLineInput in;
  auto v = [&](const char* c) { return lines_.value(row, QString::fromLatin1(c)); };
  in.bm = bm;
  in.tm = v("tm").toString();
  in.pm = v("pm").toString();
  in.dw = v("dw").toString();
  in.guige = v("guige").toString();
  in.sl = Money::fromVariant(v("sl"));
  in.jj = Money::fromVariant(v("jj"));
  in.xj = Money::fromVariant(v("xj"));
  in.sj = Money::fromVariant(v("sj"));
  in.moreHint = type_.moreHint;
  return in;
}

bool BillLogic::updateLine(const GoodsLine& line) {
  if (state() != State::Unposted) return false;
  const bool done = whileUnposted([&] { db().exec(type_.lineUpdate, lineParams(type_.lineUpdate, line)); },
                                  QStringLiteral("已生效的单据不能修改"));
  if (done) reloadLines();
  return done;
}

bool BillLogic::deleteLine(int row) {
  if (header_.posted) {
    prompt_.inform(QStringLiteral("不能删除已生效单据的记录"));
    return false;
  }
  const QString bm = lineCode(row);
  if (header_.dh.isEmpty() || bm.isEmpty()) return false;
  if (!prompt_.confirm(QStringLiteral("你确定要删除这个商品吗？"))) return false;
  if (!whileUnposted(
          [&] {
            db().exec(QStringLiteral("DELETE FROM %1 WHERE bm = :bm AND dh = :dh").arg(type_.lineTable),
                      {{"bm", bm}, {"dh", header_.dh}});
          },
          QStringLiteral("不能删除已生效单据的记录")))
    return false;
  reloadLines();
  return true;
}

bool BillLogic::deleteAllLines() {
  if (header_.posted) {
    prompt_.inform(QStringLiteral("不能删除已生效单据的记录"));
    return false;
  }
  if (header_.dh.isEmpty()) return false;
  if (!prompt_.confirm(QStringLiteral("你确定要删除全部商品吗？"))) return false;
  if (!whileUnposted(
          [&] { db().exec(QStringLiteral("DELETE FROM %1 WHERE dh = :dh").arg(type_.lineTable), {{"dh", header_.dh}}); },
          QStringLiteral("不能删除已生效单据的记录")))
    return false;
  reloadLines();
  return true;
}

bool BillLogic::deleteBill() {
  if (header_.dh.isEmpty()) {
    prompt_.inform(QStringLiteral("没有单据可删除"));
    return false;
  }
  if (header_.posted) {
    prompt_.inform(QStringLiteral("不能删除已生效的单据"));
    return false;
  }
  if (!prompt_.confirm(type_.deleteQuestion)) return false;
  try {
    Transaction t(db());
    db().exec(QStringLiteral("DELETE FROM %1 WHERE dh = :dh").arg(type_.lineTable), {{"dh", header_.dh}});
    // Another window may have posted the bill meanwhile: a posted bill is never deleted.
    const int n = db().execAffected(
        QStringLiteral("DELETE FROM %1 WHERE dh = :dh AND COALESCE(inure, 0) = 0").arg(type_.headerTable), {{"dh", header_.dh}});
    if (n != 1) throw DbError(QStringLiteral("bill %1 is posted or gone").arg(header_.dh));
    t.commit();
  } catch (const DbError&) {
    prompt_.inform(QStringLiteral("单据删除失败，请重新尝试"));
    return false;
  }
  clearHeader();
  prompt_.inform(QStringLiteral("单据删除成功"));
  return true;
}

void BillLogic::load(const PickedBill& bill) {
  const QVariantMap& h = bill.header;
  header_ = BillHeader{};
  header_.dh = bill.dh;
  header_.bz = text(h, "bz");
  header_.ckid = text(h, "ckid");
  header_.ckname = text(h, "ckname");
  header_.createId = text(h, "createid");
  header_.createName = text(h, "createname");
  header_.inureId = text(h, "inureid");
  header_.inureName = text(h, "inureman");
  if (type_.partner == BillPartner::Vendor) {
    header_.partnerId = text(h, "vid");
    header_.partnerName = text(h, "vname");
  } else if (type_.partner == BillPartner::Client) {
    header_.partnerId = text(h, "cid");
    header_.partnerName = text(h, "cname");
  }
  header_.posted = flagOn(h.value(QStringLiteral("inure")));
  reloadLines();
}

bool BillLogic::readHeader(const QString& dh) {
  // After a refused posting: show the bill as the database holds it now.
  const auto r = db().first(QStringLiteral("SELECT h.inure, h.inureid, u.username FROM %1 h "
                                           "LEFT OUTER JOIN usertable u ON h.inureid = u.userid WHERE h.dh = :dh")
                                .arg(type_.headerTable),
                            {{"dh", dh}});
  if (!r) return false;
  header_.posted = flagOn(r->value(0));
  header_.inureId = r->value(1).toString();
  header_.inureName = r->value(2).toString();
  return true;
}

bool BillLogic::post() {
  if (header_.posted) {
    prompt_.inform(kAlreadyPosted);
    return false;
  }
  if (header_.dh.isEmpty()) {
    prompt_.inform(QStringLiteral("没有单据可生效"));
    return false;
  }
  if (type_.headerCheck) {
    const QString refusal = type_.headerCheck(header_);
    if (!refusal.isEmpty()) {
      prompt_.inform(refusal);
      return false;
    }
  }
  const int count = db().scalar(QStringLiteral("SELECT COUNT(bm) AS count_bm FROM %1 WHERE dh = :dh").arg(type_.lineTable),
                                {{"dh", header_.dh}})
                        .toInt();
  if (count == 0) {
    prompt_.inform(type_.emptyMessage);
    return false;
  }
  if (!prompt_.confirm(type_.postQuestion)) return false;

  bool postedElsewhere = false;
  try {
    Transaction t(db());
    // The database decides whether the bill is still unposted: two windows or two
    // machines can never post one bill twice.
    const int n = db().execAffected(
        QStringLiteral("UPDATE %1 SET inure = 1, inureid = :inureid, inuretime = :inuretime "
                       "WHERE dh = :dh AND COALESCE(inure, 0) = 0")
            .arg(type_.headerTable),
        {{"inureid", session_.CurrentUserId}, {"inuretime", stamp()}, {"dh", header_.dh}});
    if (n != 1) {
      postedElsewhere = true;
      throw DbError(QStringLiteral("bill %1 is posted already or gone").arg(header_.dh));
    }
    if (type_.post) type_.post(db(), header_);
    t.commit();
  } catch (const DbError&) {
    if (postedElsewhere) {
      readHeader(header_.dh);
      if (header_.posted) {
        prompt_.inform(kAlreadyPosted);
        reloadLines();
        return false;
      }
    }
    prompt_.inform(kPostFailed);
    return false;
  }
  header_.posted = true;
  header_.inureId = session_.CurrentUserId;
  header_.inureName = session_.CurrentUserName;
  prompt_.inform(QStringLiteral("单据生效成功"));
  return true;
}

void BillLogic::reloadLines() {
  if (header_.dh.isEmpty()) {
    lines_ = RowSet{};
    currentLine_ = -1;
    return;
  }
  lines_ = billLines(db(), type_.lineKind, header_.dh);
  currentLine_ = currentLineAfterRefresh(type_.lineKind, lines_);
}

std::optional<report::ReportData> BillLogic::printData() {
  if (!lines_.isOpen() || lines_.isEmpty()) {
    prompt_.inform(kEmptyPrint);
    return std::nullopt;
  }
  report::ReportData data(lines_);
  try {
    if (const auto head = billPrintHeader(db(), type_.headerTable, header_.dh)) data.setMaster(*head);
  } catch (const DbError&) {
    // The header is decoration of the printout: the lines print without it.
  }
  if (!type_.totalColumn.isEmpty()) {
    const Money total = Money::fromVariant(data.master.value(type_.totalColumn.toLower()));
    data.setNamed(QStringLiteral("memo_rmb"), AmountInWords(total.toString(2)));
  }
  return data;
}

std::optional<RowSet> BillLogic::labelRows() {
  if (!lines_.isOpen() || lines_.isEmpty()) {
    prompt_.inform(kEmptyPrint);
    return std::nullopt;
  }
  // Kept in memory: no shared work table whose name two batches could both take. The
  // bill's goods are read once.
  QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM spzl WHERE bm IN (SELECT bm FROM %1 WHERE dh = :dh)").arg(type_.lineTable),
                          {{"dh", header_.dh}});
  const RowSet goods = RowSet::fromQuery(q);
  QHash<QString, int> goodsRow;
  for (int r = 0; r < goods.rowCount(); ++r) goodsRow.insert(goods.value(r, QStringLiteral("bm")).toString().toUpper(), r);
  RowSet out(goods.columns(), {});
  for (int r = 0; r < lines_.rowCount(); ++r) {
    const qint64 copies = Money::fromVariant(lines_.value(r, QStringLiteral("sl"))).rounded(0).units() / Money::kScale;
    const auto g = goodsRow.constFind(lineCode(r).toUpper());
    if (g == goodsRow.constEnd()) continue;
    for (qint64 i = 0; i < copies; ++i) out.append(goods.rows().at(*g));
  }
  if (!out.isOpen() || out.isEmpty()) {
    prompt_.inform(kEmptyPrint);
    return std::nullopt;
  }
  return out;
}

}  // namespace kelvo
