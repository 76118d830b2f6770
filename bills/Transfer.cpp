/*
 * Defines the warehouse transfer bill kind, its posting, and copying a transfer into another
 * destination. warehouseTransfer builds one BillType on first call and hands out that same object
 * afterwards; its post hook is postTransfer, which runs inside the posting transaction.
 * postTransfer checks the two header warehouses, locks the bill's goods, then takes each line's
 * quantity out of the source and adds it to the destination. copyTransfer first asks copyRefusal
 * whether the bill can be copied, then validates the destination. It writes the new unposted
 * header and lines in one transaction.
 */
#include "bills/Transfer.h"

#include <QSqlRecord>

#include "bills/BillLogic.h"
#include "bills/StockMoves.h"
#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/StockLock.h"
#include "foundation/Transaction.h"

namespace kelvo {

const BillType& warehouseTransfer() {
  // The lambda runs once, on the first call, and every later call returns the same object.
  static const BillType t = [] {
    BillType b;
    b.kind = QStringLiteral("db");
    b.caption = QStringLiteral("调拨管理");
    b.headerTable = QStringLiteral("dbzd");
    b.lineTable = QStringLiteral("dbdetail");
    // The source warehouse sits on the header rather than on the lines, and the destination is the
    // header's second warehouse; sameRefusal is the message when both are the same.
    b.warehouses.column = QStringLiteral("dcckid");
    b.warehouses.onLines = false;
    b.warehouses.second = QStringLiteral("djckid");
    b.warehouses.sameRefusal = QStringLiteral("进出仓库不可一样");
    b.lineKind = BillLineKind::Transfer;
    b.lineQuery = QStringLiteral(
        "SELECT d.bm, s.tm, s.pm, s.guige, s.dw, d.sl, d.jj, d.sj, d.sl * d.jj AS jjxj, d.sl * d.sj AS sjxj "
        "FROM dbdetail d LEFT OUTER JOIN spzl s ON d.bm = s.bm WHERE d.dh = :dh ORDER BY d.dbid");
    using C = BillColumn;
    using F = BillColumn::Format;
    b.columns = goodsColumns({C{"sl", QStringLiteral("数量"), F::Quantity, true, 80},
                              C{"jj", QStringLiteral("进价"), F::Money, false, 80},
                              C{"sj", QStringLiteral("售价"), F::Money, false, 80},
                              C{"jjxj", QStringLiteral("进价小计"), F::Money, true, 100},
                              C{"sjxj", QStringLiteral("售价小计"), F::Money, true, 100}});
    // Entering goods already on the bill edits that line rather than adding a second one, so each
    // goods has at most one line per bill.
    b.entry.duplicate = BillEntry::Duplicate::EditExisting;
    b.entry.duplicateTexts = {QStringLiteral("此商品已存在,回车确定将弹出窗口,请累加数量")};
    // The cost the line carries: the source warehouse's cost price where it holds the goods,
    // else the first warehouse's, else the goods' purchase price.
    b.entry.lookup = QStringLiteral(
        "SELECT spzl.bm, spzl.tm, spzl.pm, spzl.dw, spzl.guige, spzl.jj, spzl.sj, spzl.db, spzl.stoped FROM spzl "
        "WHERE spzl.bm = :bm OR spzl.tm = :tm ORDER BY CASE WHEN spzl.bm = :bm2 THEN 0 ELSE 1 END, spzl.bm");
    b.entry.bundleRefusal.clear();
    b.entry.stoppedRefusal.clear();
    // Cost lookup example: if the source warehouse has a cbj for the goods, that value is used.
    // Otherwise the first warehouse by ckid that has one is used. If neither exists, in.jj is left
    // as it came in. The result is stored under "cost" for lineInsert.
    b.entry.fill = [](Db& db, const BillHeader& h, const QSqlRecord& goods, GoodsLineInput& in) {
      const QString bm = goods.value(QStringLiteral("bm")).toString();
      auto r = db.first(QStringLiteral("SELECT cbj FROM stock WHERE bm = :bm AND ckid = :ck AND cbj IS NOT NULL"),
                        {{"bm", bm}, {"ck", h.ckid}});
      if (!r) r = db.first(QStringLiteral("SELECT cbj FROM stock WHERE bm = :bm AND cbj IS NOT NULL ORDER BY ckid"), {{"bm", bm}});
      if (r) in.jj = Money::fromVariant(r->value(0));
      in.extra.insert(QStringLiteral("cost"), db.money(in.jj));
    };
    b.dialog.price = GoodsLineDialog::Price::Disabled;
    b.dialog.moreHidden = true;
    // The cost is the looked-up one, whatever the dialog's amount box made of the price.
    b.lineInsert = QStringLiteral("INSERT INTO dbdetail (dh, bm, sl, jj, sj) VALUES (:dh, :bm, :sl, :cost, :sj)");
    // Only the quantity changes, keyed by goods and bill; this relies on the one-line-per-goods
    // rule above.
    b.lineUpdate = QStringLiteral("UPDATE dbdetail SET sl = :sl WHERE bm = :bm AND dh = :dh");
    b.quantity = {QuantityRule::Sign::Positive, QStringLiteral("数量只能是正数且大于零"), QuantityRule::Sign::Positive,
                  QStringLiteral("打包数量只能是正数")};
    b.texts.deleteQuestion = QStringLiteral("你确定要删除这张调拨单吗？");
    b.texts.postQuestion = QStringLiteral("确定要生效这张调拨单吗？");
    b.texts.posted = QStringLiteral("生效成功");
    b.texts.postFailed = QStringLiteral("生效失败，请重新生效");
    b.texts.alreadyPosted = QStringLiteral("此单已经生效，不能重复生效");
    // The checks run in this order, so a posted bill is refused before an empty number or missing
    // warehouse is reported.
    b.checks = {checkPosted(QStringLiteral("此单已经生效，不能重复生效")), checkNoBill(QStringLiteral("单号为空，不能生效")),
                checkWarehouse(QStringLiteral("出库仓库为空，不能生效")),
                checkSecondWarehouse(QStringLiteral("进库仓库为空，不能生效")),
                checkLines(QStringLiteral("调拨单内容为空，不能生效"))};
    b.post = postTransfer;
    b.reports = {QStringLiteral("CKDB")};
    b.till.modal = true;
    b.till.hiddenColumns = {QStringLiteral("jj"), QStringLiteral("jjxj"), QStringLiteral("sj"), QStringLiteral("sjxj")};
    b.till.offlineRefusal = QStringLiteral("你现在是脱机模式，不能调拨");
    b.browse.columns = QStringLiteral("dbzd.dcckid, c1.ckname, dbzd.djckid, c2.ckname AS djckname, dbzd.bz");
    b.browse.joins = QStringLiteral(
        "LEFT OUTER JOIN ckzl c1 ON dbzd.dcckid = c1.ckid LEFT OUTER JOIN ckzl c2 ON dbzd.djckid = c2.ckid ");
    b.browse.columnChanges = {{9, {"dcckid", QStringLiteral("调出仓库")}},
                              {11, {"djckid", QStringLiteral("调进仓库")}},
                              {12, {"djckname", QStringLiteral("仓库")}}};
    return b;
  }();
  return t;
}

void postTransfer(Db& db, const BillHeader& bill) {
  // The warehouses as the header holds them inside this transaction.
  const QString from = bill.ckid.trimmed(), to = bill.secondCkid.trimmed();
  // A throw here aborts the caller's posting transaction before any stock is touched, even if the
  // header checks were bypassed.
  if (from.isEmpty() || to.isEmpty() || from == to)
    throw DbError(QStringLiteral("transfer %1: source and destination must be two warehouses").arg(bill.dh));
  // The goods are locked before either move, so both moves work on stock that no one else changes
  // in between.
  lockGoodsForStock(db, QStringLiteral("SELECT bm FROM dbdetail WHERE dh = :dh"), {{"dh", bill.dh}});
  const StockLines lines{QStringLiteral("dbdetail"), QStringLiteral("sl"), QStringLiteral("jj")};
  // Example: a line with sl 5 takes 5 out of `from` and then adds 5 to `to`, with jj as the line's
  // cost.
  moveLinesInWarehouse(db, lines, bill.dh, from, -1);
  moveLinesInWarehouse(db, lines, bill.dh, to, +1);
}

QString copyRefusal(Db& db, const QString& dh) {
  if (dh.trimmed().isEmpty()) return QStringLiteral("单号为空，不能复制");
  // The count uses dh as given, untrimmed, so a number with stray spaces counts no lines and is
  // refused as empty.
  if (db.scalar(QStringLiteral("SELECT COUNT(bm) AS count_bm FROM dbdetail WHERE dh = :dh"), {{"dh", dh}}).toInt() == 0)
    return QStringLiteral("调拨单内容为空，不能复制");
  return {};
}

std::optional<QString> copyTransfer(Session& session, Prompt& prompt, const QString& dh, const QString& destination) {
  Db& db = session.db();
  if (const QString refusal = copyRefusal(db, dh); !refusal.isEmpty()) {
    prompt.inform(refusal);
    return std::nullopt;
  }
  const QString to = destination.trimmed();
  const auto head = db.first(QStringLiteral("SELECT dcckid FROM dbzd WHERE dh = :dh"), {{"dh", dh}});
  // A missing header leaves `from` empty; the new bill then carries an empty source, and the
  // equality check below cannot trip.
  const QString from = head ? head->value(0).toString().trimmed() : QString();
  if (to.isEmpty() || !db.first(QStringLiteral("SELECT ckid FROM ckzl WHERE ckid = :ck"), {{"ck", to}})) {
    prompt.inform(QStringLiteral("仓库编号不存在，不能复制"));
    return std::nullopt;
  }
  if (to == from) {
    prompt.inform(QStringLiteral("进出仓库不可一样"));
    return std::nullopt;
  }
  // BillLogic is used only for the next number and the creation stamp.
  BillLogic numbering(warehouseTransfer(), session, prompt);
  try {
    Transaction t(db);
    const QString newDh = numbering.nextNumber();
    db.exec(QStringLiteral("INSERT INTO dbzd (dh, dcckid, djckid, ctime, createid, inure) "
                           "VALUES (:dh, :dcckid, :djckid, :ctime, :createid, 0)"),
            {{"dh", newDh}, {"dcckid", from}, {"djckid", to}, {"ctime", numbering.stamp()}, {"createid", session.CurrentUserId}});
    // Lines are copied in their original dbid order with their stored jj and sj; costs are not
    // looked up again.
    db.exec(QStringLiteral("INSERT INTO dbdetail (dh, bm, sl, jj, sj) "
                           "SELECT :newdh, bm, sl, jj, sj FROM dbdetail WHERE dh = :dh ORDER BY dbid"),
            {{"newdh", newDh}, {"dh", dh}});
    t.commit();
    prompt.inform(QStringLiteral("复制成功，请点击浏览打开新单以继续操作，单号为") + newDh);
    return newDh;
  } catch (const DbError&) {
    prompt.inform(QStringLiteral("复制失败，请重新操作！"));
    return std::nullopt;
  }
}

}  // namespace kelvo
