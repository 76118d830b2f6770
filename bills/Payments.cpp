/*
 * Lists posted purchase or wholesale bills and marks one bill at a time as paid or collected. The
 * kind chosen at construction picks the header table and the column stem that every statement
 * uses. refresh stores its conditions and loads the rows. mayMark checks the listed copy,
 * findUsers and confirmPerson drive the person dialog, and mark does the guarded update with an
 * audit entry in one transaction. mark then reads the list again with the stored conditions.
 */
#include "bills/Payments.h"

#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/LikePattern.h"
#include "foundation/Money.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"
#include "masterdata/ChainShops.h"

namespace kelvo {

PaymentLogic::PaymentLogic(Session& session, Prompt& prompt, PaymentKind kind)
    : session_(session), prompt_(prompt), kind_(kind) {}

// Purchase bills live in cgjhzd and wholesale bills in pfchzd; prefix() gives the flag column,
// which is also the stem of the remark, ID, Caozuo and time columns that mark writes, e.g.
// fukuanremark.
QString PaymentLogic::table() const {
  return kind_ == PaymentKind::Purchase ? QStringLiteral("cgjhzd") : QStringLiteral("pfchzd");
}

QString PaymentLogic::prefix() const {
  return kind_ == PaymentKind::Purchase ? QStringLiteral("fukuan") : QStringLiteral("shoukuan");
}

// The conditions are stored before the query runs, so a later mark repeats them even when this
// read fails.
bool PaymentLogic::refresh(const DateRange& range, PaymentState state, const QString& partner) {
  lastRange_ = range;
  lastState_ = state;
  lastPartner_ = partner;
  refreshed_ = true;
  const bool cg = kind_ == PaymentKind::Purchase;
  // Outer joins keep a bill listed when its partner, creator or marker row is missing; usertable
  // is joined twice, once for the creator and once for the marker.
  QString sql = cg ? QStringLiteral(
                         "SELECT z.dh, z.ctime, z.vid, z.jjzj, v.vname, z.createid, u.username AS createman, "
                         "COALESCE(z.fukuan, 0) AS fukuan, z.fukuantime, z.fukuanid, u2.username AS fukuanman, "
                         "z.fukuanremark FROM cgjhzd z "
                         "LEFT OUTER JOIN vendor v ON z.vid = v.vid "
                         "LEFT OUTER JOIN usertable u ON z.createid = u.userid "
                         "LEFT OUTER JOIN usertable u2 ON z.fukuanid = u2.userid ")
                   : QStringLiteral(
                         "SELECT z.dh, z.ctime, z.cid, z.sjzj, c.cname, z.createid, u.username AS createman, "
                         "COALESCE(z.shoukuan, 0) AS shoukuan, z.shoukuantime, z.shoukuanid, "
                         "u2.username AS shoukuanman, z.shoukuanremark FROM pfchzd z "
                         "LEFT OUTER JOIN client c ON z.cid = c.cid "
                         "LEFT OUTER JOIN usertable u ON z.createid = u.userid "
                         "LEFT OUTER JOIN usertable u2 ON z.shoukuanid = u2.userid ");
  // Only posted bills are listed, and later conditions are ANDed onto this one, so the WHERE
  // clause is never empty.
  QStringList where{QStringLiteral("z.inure = 1")};
  Params params;
  // When the range yields no SQL, no date condition or parameter is added and all days are listed.
  const DateCondition days = dateRangeCondition(QStringLiteral("z.ctime"), range);
  if (!days.sql.isEmpty()) {
    where << days.sql;
    params << days.params;
  }
  // Bills written before the flag had a default count as not yet paid.
  if (state == PaymentState::Paid) where << QStringLiteral("COALESCE(z.%1, 0) = 1").arg(prefix());
  // PaymentState::All adds neither flag condition.
  if (state == PaymentState::Unpaid) where << QStringLiteral("COALESCE(z.%1, 0) = 0").arg(prefix());
  // A partner of only spaces trims to empty and lists every vendor or client.
  const QString who = partner.trimmed();
  if (!who.isEmpty()) {
    where << (cg ? QStringLiteral("z.vid = :partner") : QStringLiteral("z.cid = :partner"));
    params << qMakePair(QStringLiteral("partner"), QVariant(who));
  }
  sql += QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY z.ctime, z.dh");
  try {
    QSqlQuery q = session_.db().stream(sql, params);
    rows_ = RowSet::fromQuery(q);
  } catch (const DbError& e) {
    // Closing the rows makes mayMark refuse with kNotOpen until a later refresh succeeds, so no
    // stale list can be marked.
    rows_.close();
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

// A row outside the list gives an empty bill number.
QString PaymentLogic::billNo(int row) const {
  return row >= 0 && row < rows_.rowCount() ? rows_.value(row, QStringLiteral("dh")).toString() : QString();
}

bool PaymentLogic::mayMark(int row) {
  if (!rows_.isOpen() || rows_.isEmpty() || row < 0 || row >= rows_.rowCount()) {
    prompt_.inform(paymsg::kNotOpen);
    return false;
  }
  // The flag is read under the prefix name, which the query's COALESCE aliases; a null flag
  // therefore reads as 0 and counts as unmarked.
  if (rows_.value(row, prefix()).toInt() == 1) {
    prompt_.inform(kind_ == PaymentKind::Purchase ? paymsg::kPaid : paymsg::kCollected);
    return false;
  }
  return true;
}

// The name is trimmed and matched as a contained substring, case-insensitively through the
// dialect; a database error shows the message and returns an empty set.
RowSet PaymentLogic::findUsers(const QString& namePart) {
  try {
    QSqlQuery q = session_.db().stream(
        QStringLiteral("SELECT userid, username FROM usertable WHERE ") +
            session_.db().dialect().likeWithoutCase(QStringLiteral("username"), QStringLiteral(":username")) +
            QStringLiteral(" ORDER BY userid"),
        {{"username", like::contains(namePart.trimmed())}});
    return RowSet::fromQuery(q);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return {};
  }
}

// Makes no database call: an empty or blank user id is refused before the question is asked.
bool PaymentLogic::confirmPerson(const QString& dh, const QString& userid, const QString& username) {
  const bool cg = kind_ == PaymentKind::Purchase;
  if (userid.trimmed().isEmpty()) {
    prompt_.inform(cg ? paymsg::kChoosePayer : paymsg::kChooseCollector);
    return false;
  }
  return prompt_.confirm(QStringLiteral("你确定要把单号") + dh + (cg ? QStringLiteral("登记为已付款吗？") : QStringLiteral("登记为已收款吗？")) +
                         QStringLiteral("\n\r") + (cg ? QStringLiteral("付款人为:") : QStringLiteral("收款人为:")) + username);
}

// Because the WHERE clause requires an unmarked, posted bill, a second user marking the same bill
// gets 0 affected rows and the "already" message instead of overwriting the first payer.
bool PaymentLogic::mark(const QString& dh, const QString& userid, const QString& remark) {
  const bool cg = kind_ == PaymentKind::Purchase;
  const QString p = prefix();
  // The flag is checked by the update itself: the list's copy may be stale.
  const QString sql = QStringLiteral("UPDATE %1 SET %2 = 1, %2remark = :remark, %2ID = :payer, %2Caozuo = :recorder, "
                                     "%2time = :at WHERE dh = :dh AND COALESCE(%2, 0) = 0 AND inure = 1")
                          .arg(table(), p);
  int changed = 0;
  try {
    Db& db = session_.db();
    // At a head office a shop's bill is the shop's row: marked here it would differ from the
    // shop's, and the shop's next change of it would undo the mark.
    if (chain::showsShops(db)) {
      // The bill's warehouse is joined to ckzl to find the shop that owns it; no row or an empty
      // shop means the head office's own bill, which goes ahead.
      const auto owner = db.first(QStringLiteral("SELECT w.shop FROM %1 b JOIN ckzl w ON w.ckid = b.ckid "
                                                 "WHERE b.dh = :dh")
                                      .arg(table()),
                                  {{"dh", dh}});
      const QString shop = owner ? owner->value(0).toString().trimmed() : QString();
      if (!shop.isEmpty()) {
        prompt_.inform(paymsg::kShopsBill.arg(dh, shop));
        return false;
      }
    }
    // The update and its audit entry share this transaction; a DbError skips the commit.
    Transaction t(db);
    changed = db.execAffected(sql, {{"remark", remark.trimmed()},
                                    {"payer", userid.trimmed()},
                                    {"recorder", session_.CurrentUserId},
                                    {"at", session_.clock().now()},
                                    {"dh", dh}});
    if (changed == 1) {
      // The total is read after the update, and the audit text is it at 2 decimals plus the
      // trimmed remark, e.g. "1250.00 月结".
      const Money amount = Money::fromVariant(
          db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE dh = :dh")
                        .arg(cg ? QStringLiteral("jjzj") : QStringLiteral("sjzj"), table()),
                    {{"dh", dh}}));
      QString what = amount.toString(2);
      if (!remark.trimmed().isEmpty()) what += QStringLiteral(" ") + remark.trimmed();
      audit::record(
          session_, db,
          {cg ? audit::action::PaymentMarked : audit::action::CollectionMarked, dh, {}, what});
    }
    t.commit();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    prompt_.inform(cg ? paymsg::kPayFailed : paymsg::kCollectFailed);
    return false;
  }
  // Zero changed rows is not an error: it is reported with the same "already" text that mayMark
  // uses.
  if (changed != 1) prompt_.inform(cg ? paymsg::kPaid : paymsg::kCollected);
  else prompt_.inform(cg ? paymsg::kPayDone : paymsg::kCollectDone);
  // The list is re-read only if refresh has run at least once.
  if (refreshed_) refresh(lastRange_, lastState_, lastPartner_);
  return changed == 1;
}

}  // namespace kelvo
