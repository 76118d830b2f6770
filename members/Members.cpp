/*
 * Implements member cards in vip: the editor's checks, insert and update, the search list, batch
 * creation of numbered cards, manual points, the till search and choice, and converting points to
 * stored value. Every statement runs through the session's Db, and each method catches DbError and
 * turns it into a prompt message and a false, empty or nullopt result. Search conditions come from
 * a fixed caption-to-column map and operator list, so only user values are bound. Batch creation
 * and conversion write inside a Transaction committed only at the end.
 */
#include "members/Members.h"

#include <QRegularExpression>

#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/LikePattern.h"
#include "foundation/Prompt.h"
#include "foundation/SearchBar.h"
#include "foundation/Session.h"
#include "foundation/Transaction.h"

namespace kelvo {
namespace {

// An invalid date binds as a typed null, so an unset birthday is stored as NULL rather than some
// default date.
QVariant dateOrNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)); }

// A null column gives an invalid QDate, which dateOrNull turns back into NULL on save.
QDate dateOf(const QVariant& v) { return v.isNull() ? QDate() : Db::toDateTime(v).date(); }

// 100 -> "100", 2.5 -> "2.5": how points and yuan read in a sentence.
QString plain(double v) {
  // Two decimals, then trimmed: 100 gives "100.00", then "100.", then "100"; 2.5 gives "2.50" then
  // "2.5"; 0 ends as "0".
  QString s = QString::number(v, 'f', 2);
  while (s.endsWith('0')) s.chop(1);
  if (s.endsWith('.')) s.chop(1);
  return s;
}

// Column of each search condition; the names never come from the user.
const QList<QPair<QString, QString>>& conditionColumns() {
  // A list of pairs rather than a hash keeps the captions in this order for conditions().
  static const QList<QPair<QString, QString>> map{
      {QStringLiteral("编号"), QStringLiteral("vip.bh")},
      {QStringLiteral("卡号"), QStringLiteral("vip.vipid")},
      {QStringLiteral("姓名"), QStringLiteral("vip.vipname")},
      {QStringLiteral("性别"), QStringLiteral("vip.sex")},
      {QStringLiteral("固话"), QStringLiteral("vip.tel")},
      {QStringLiteral("手机"), QStringLiteral("vip.mobile")},
      {QStringLiteral("优惠卡类别"), QStringLiteral("vip.yhktypeid")},
  };
  return map;
}

// The caption meaning no condition: search() then filters only on stopped cards.
const QString kAll = QStringLiteral("所有");

}  // namespace

MemberFields MemberFields::fromRow(const RowSet& rows, int row) {
  MemberFields f;
  // bh is the key edit() matches rows by.
  f.bh = rows.value(row, "bh").toString();
  f.vipid = rows.value(row, "vipid").toString();
  f.vipname = rows.value(row, "vipname").toString();
  f.sex = rows.value(row, "sex").toString();
  f.tel = rows.value(row, "tel").toString();
  f.mobile = rows.value(row, "mobile").toString();
  f.birthday = dateOf(rows.value(row, "birthday"));
  f.address = rows.value(row, "address").toString();
  f.remark = rows.value(row, "remark").toString();
  f.yhktypeid = rows.value(row, "yhktypeid").toString();
  f.stoped = rows.value(row, "stoped").toInt() != 0;
  return f;
}

ChosenCard ChosenCard::fromRow(const RowSet& rows, int row) {
  ChosenCard c;
  c.bh = rows.value(row, "bh").toString();
  c.vipid = rows.value(row, "vipid").toString();
  c.vipname = rows.value(row, "vipname").toString();
  c.sex = rows.value(row, "sex").toString();
  c.tel = rows.value(row, "tel").toString();
  c.mobile = rows.value(row, "mobile").toString();
  c.address = rows.value(row, "address").toString();
  c.remark = rows.value(row, "remark").toString();
  c.birthday = dateOf(rows.value(row, "birthday"));
  c.yhktypeid = rows.value(row, "yhktypeid").toString();
  // The till query aliases vip.jf as jffs, since yhktype.jf in the same row is the type's
  // earns-points flag.
  c.points = rows.value(row, "jffs").toDouble();
  c.balance = rows.value(row, "balance").toDouble();
  c.stoped = rows.value(row, "stoped").toInt() != 0;
  c.type = rows.value(row, "type").toInt();
  c.zkl = rows.value(row, "zkl").toDouble();
  c.jf = rows.value(row, "jf").toInt() != 0;
  c.jfzje = rows.value(row, "jfzje").toInt() != 0;
  c.qzjf = rows.value(row, "qzjf").toDouble();
  c.zhje = rows.value(row, "zhje").toDouble();
  return c;
}

MemberLogic::MemberLogic(Session& session, Prompt& prompt) : session_(session), prompt_(prompt) {}

Db& MemberLogic::db() { return session_.db(); }

bool MemberLogic::check(const MemberFields& f, EditorMode mode) {
  if (f.vipid.trimmed().isEmpty()) {
    prompt_.inform(kCardEmpty);
    return false;
  }
  if (f.vipname.trimmed().isEmpty()) {
    prompt_.inform(kNameEmpty);
    return false;
  }
  if (f.yhktypeid.trimmed().isEmpty()) {
    prompt_.inform(kTypeEmpty);
    return false;
  }
  // Editing skips the number and uniqueness checks: edit() cannot change bh, and the card number
  // is not rechecked.
  if (mode != EditorMode::Add) return true;
  // The internal number is the card's key: an empty one would be a card nobody can find.
  if (f.bh.trimmed().isEmpty()) {
    prompt_.inform(kNumberEmpty);
    return false;
  }
  try {
    // Both keys are checked: the new number against bh and the card number against vipid, each
    // after trimming.
    if (db().first(QStringLiteral("SELECT bh FROM vip WHERE bh = :bh"), {{"bh", f.bh.trimmed()}})) {
      prompt_.inform(kNumberExists);
      return false;
    }
    if (db().first(QStringLiteral("SELECT bh FROM vip WHERE vipid = :vipid"), {{"vipid", f.vipid.trimmed()}})) {
      prompt_.inform(kCardExists);
      return false;
    }
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

bool MemberLogic::add(const MemberFields& f) {
  try {
    // Every text is trimmed; new cards start unstopped with zero points, stamped with the session
    // time and user.
    db().exec(QStringLiteral("INSERT INTO vip (bh,vipid,vipname,sex,tel,mobile,address,remark,birthday,ctime,createid,"
                             "stoped,yhktypeid,jf) VALUES (:bh,:vipid,:vipname,:sex,:tel,:mobile,:address,:remark,"
                             ":birthday,:ctime,:createid,:stoped,:yhktypeid,:jf)"),
              {{"bh", f.bh.trimmed()},
               {"vipid", f.vipid.trimmed()},
               {"vipname", f.vipname.trimmed()},
               {"sex", f.sex.trimmed()},
               {"tel", f.tel.trimmed()},
               {"mobile", f.mobile.trimmed()},
               {"address", f.address.trimmed()},
               {"remark", f.remark.trimmed()},
               {"birthday", dateOrNull(f.birthday)},
               {"ctime", session_.stamp()},
               {"createid", session_.CurrentUserId},
               {"stoped", 0},
               {"yhktypeid", f.yhktypeid.trimmed()},
               {"jf", 0}});
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  prompt_.inform(kAdded);
  return true;
}

bool MemberLogic::edit(const MemberFields& f) {
  try {
    // Matched by bh as read, untrimmed; a failure shows the fixed edit-failed message rather than
    // the database text.
    db().exec(QStringLiteral("UPDATE vip SET vipid=:vipid,vipname=:vipname,sex=:sex,tel=:tel,mobile=:mobile,"
                             "address=:address,remark=:remark,birthday=:birthday,stoped=:stoped,"
                             "yhktypeid=:yhktypeid WHERE bh=:bh"),
              {{"vipid", f.vipid.trimmed()},
               {"vipname", f.vipname.trimmed()},
               {"sex", f.sex.trimmed()},
               {"tel", f.tel.trimmed()},
               {"mobile", f.mobile.trimmed()},
               {"address", f.address.trimmed()},
               {"remark", f.remark.trimmed()},
               {"birthday", dateOrNull(f.birthday)},
               {"stoped", f.stoped ? 1 : 0},
               {"yhktypeid", f.yhktypeid.trimmed()},
               {"bh", f.bh}});
  } catch (const DbError&) {
    prompt_.inform(kEditFailed);
    return false;
  }
  prompt_.inform(kEdited);
  return true;
}

const QStringList& MemberLogic::conditions() {
  // Built once: "所有" first, then the captions in map order.
  static const QStringList list = [] {
    QStringList l{kAll};
    for (const auto& [caption, column] : conditionColumns()) l << caption;
    return l;
  }();
  return list;
}

const QStringList& MemberLogic::operators() {
  return searchOperators();
}

std::optional<RowSet> MemberLogic::search(const QString& condition, const QString& op, const QString& value,
                                          bool includeStopped) {
  QString column;
  // An unknown caption or an operator outside the fixed list refuses the search before any SQL is
  // built.
  if (condition != kAll) {
    for (const auto& [caption, col] : conditionColumns())
      if (caption == condition) column = col;
    // Operators are compared exactly: only the fixed list reaches the statement.
    if (column.isEmpty() || !operators().contains(op)) {
      prompt_.inform(kBadCondition);
      return std::nullopt;
    }
  }
  // The type's name rides along for the "VIP" report.
  QString sql = QStringLiteral(
      "SELECT vip.*, yhktype.yhktypename FROM vip LEFT OUTER JOIN yhktype ON yhktype.yhktypeid = vip.yhktypeid ");
  Params params;
  if (!column.isEmpty()) {
    const bool userLike = op == u"like";
    // Column and operator are spliced in only after the checks above; the value is always bound.
    // For like, the user pattern and like::kEscape go together, e.g. 手机 with like gives "WHERE
    // vip.mobile like :neirong" plus the escape.
    sql += QStringLiteral("WHERE %1 %2 :neirong%3 ").arg(column, op, userLike ? like::kEscape : QString());
    params << qMakePair(QStringLiteral("neirong"), QVariant(userLike ? like::userPattern(value) : value));
  }
  // The stopped filter starts the WHERE when no condition was given and joins with AND otherwise;
  // NULL counts as not stopped.
  if (!includeStopped) sql += column.isEmpty() ? QStringLiteral("WHERE COALESCE(vip.stoped, 0) = 0 ")
                                               : QStringLiteral("AND COALESCE(vip.stoped, 0) = 0 ");
  sql += QStringLiteral("ORDER BY vip.bh");
  try {
    QSqlQuery q = db().exec(sql, params);
    return RowSet::fromQuery(q);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return std::nullopt;
  }
}

std::optional<MemberLogic::BatchRange> MemberLogic::checkBatch(const QString& startText, const QString& endText) {
  const QString a = startText.trimmed(), b = endText.trimmed();
  if (a.isEmpty() || b.isEmpty()) {
    prompt_.inform(kBatchNumbersMissing);
    return std::nullopt;
  }
  // Digits with no leading zero, so the text and its number read the same: "007" is refused.
  static const QRegularExpression number(QStringLiteral("^[1-9][0-9]*$"));
  if (!number.match(a).hasMatch() || !number.match(b).hasMatch()) {
    prompt_.inform(kBatchNumberHint);
    return std::nullopt;
  }
  bool okA = false, okB = false;
  BatchRange r{a.toLongLong(&okA), b.toLongLong(&okB)};
  // Digits alone can still exceed qint64, e.g. twenty nines; toLongLong then reports failure.
  if (!okA || !okB) {  // beyond the whole-number range
    prompt_.inform(kBatchFailed);
    return std::nullopt;
  }
  if (r.start > r.end) {
    prompt_.inform(kBatchStartAfterEnd);
    return std::nullopt;
  }
  // The count is end - start + 1, so at most kBatchLimit cards pass: start 1 with end kBatchLimit
  // is allowed, one more is not.
  if (r.end - r.start >= kBatchLimit) {
    prompt_.inform(kBatchTooMany);
    return std::nullopt;
  }
  return r;
}

bool MemberLogic::createBatch(const QString& startText, const QString& endText, const QString& yhktypeid) {
  const auto range = checkBatch(startText, endText);
  if (!range) return false;
  try {
    Transaction tx(db());
    // Existing numbers of the range: per digit count, equal-length digit texts order as
    // numbers, so a bound range finds the candidates; each is verified exactly here.
    static const QRegularExpression number(QStringLiteral("^[1-9][0-9]*$"));
    // Bounds per digit length: for 95 to 120, length 2 searches "95" to "99" and length 3 searches
    // "100" to "120". Within one length, text order matches number order, so the string
    // comparisons find every candidate.
    const int firstLen = QString::number(range->start).size(), lastLen = QString::number(range->end).size();
    for (int len = firstLen; len <= lastLen; ++len) {
      const QString lo = len == firstLen ? QString::number(range->start) : QStringLiteral("1") + QString(len - 1, '0');
      const QString hi = len == lastLen ? QString::number(range->end) : QString(len, '9');
      QSqlQuery q = db().exec(QStringLiteral("SELECT bh, vipid FROM vip WHERE (length(bh) = :len AND bh >= :lo AND "
                                             "bh <= :hi) OR (length(vipid) = :len AND vipid >= :lo AND vipid <= :hi)"),
                              {{"len", len}, {"lo", lo}, {"hi", hi}});
      while (q.next()) {
        for (int i = 0; i < 2; ++i) {
          const QString s = q.value(i).toString();
          const qint64 n = s.toLongLong();
          // The SQL range is only a filter; a value clashes only if it is a plain number inside
          // the range, checked on both bh and vipid.
          if (number.match(s).hasMatch() && n >= range->start && n <= range->end) {
            // Any clash stops the whole batch before anything is inserted.
            prompt_.inform(kBatchFailed);
            return false;
          }
        }
      }
    }
    Prepared insert(db(), QStringLiteral("INSERT INTO vip (bh,vipid,vipname,yhktypeid,ctime,createid,stoped,jf) "
                                         "VALUES (:bh,:vipid,:vipname,:yhktypeid,:ctime,:createid,:stoped,:jf)"));
    // One stamp for the whole batch, so every card created gets the same ctime.
    const QDateTime ctime = session_.stamp();
    for (qint64 n = range->start; n <= range->end; ++n) {
      const QString no = QString::number(n);
      // Each number is used as bh, card number and name at once.
      insert.run({{"bh", no},
                  {"vipid", no},
                  {"vipname", no},
                  {"yhktypeid", yhktypeid},
                  {"ctime", ctime},
                  {"createid", session_.CurrentUserId},
                  {"stoped", 0},
                  {"jf", 0}});
    }
    // Reached only when every insert succeeded; a DbError on any one shows the failure message and
    // nothing is committed.
    tx.commit();
  } catch (const DbError&) {
    prompt_.inform(kBatchFailed);
    return false;
  }
  prompt_.inform(kBatchDone);
  return true;
}

bool MemberLogic::addPoints(const QString& bh, const QString& text) {
  bool ok = false;
  // Whole numbers only: "12" and " 12 " pass, while "1.5" or "abc" show the text followed by the
  // hint.
  const int points = text.trimmed().toInt(&ok);
  if (!ok) {
    prompt_.inform(text + kNotWholeNumber);
    return false;
  }
  // Zero passes and adds nothing.
  if (points < 0) {
    prompt_.inform(kPointsNegative);
    return false;
  }
  try {
    // Adds to the stored points, with NULL read as zero, for the card with this bh.
    db().exec(QStringLiteral("UPDATE vip SET jf = COALESCE(jf, 0) + :jf WHERE bh = :bh"), {{"jf", points}, {"bh", bh}});
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  prompt_.inform(kPointsAdded);
  return true;
}

// The dialect writes each of the three like conditions so case is ignored; the three binds carry
// the same pattern.
QString MemberLogic::tillSearchSql(const Dialect& d) {
  // In the form the text indexes serve: the search reads only the matching cards.
  return QStringLiteral("SELECT vip.bh,vip.vipid,vip.vipname,vip.sex,vip.jf AS jffs,vip.tel,vip.mobile,vip.address,"
                        "vip.remark,vip.birthday,vip.stoped,vip.yhktypeid,vip.balance,yhktype.type,yhktype.zkl,"
                        "yhktype.jf,yhktype.jfzje,yhktype.qzjf,yhktype.zhje FROM vip LEFT OUTER JOIN yhktype "
                        "ON vip.yhktypeid = yhktype.yhktypeid WHERE ((%1) OR (%2) OR (%3)) ORDER BY vip.vipid")
      .arg(d.likeWithoutCase(QStringLiteral("vip.vipid"), QStringLiteral(":vipid")),
           d.likeWithoutCase(QStringLiteral("vip.vipname"), QStringLiteral(":vipname")),
           d.likeWithoutCase(QStringLiteral("vip.mobile"), QStringLiteral(":mobile")));
}

RowSet MemberLogic::findAtTill(const QString& text) {
  // The trimmed text becomes a contains pattern, matched against card number, name and mobile
  // alike.
  const QString pattern = like::contains(text.trimmed());
  try {
    QSqlQuery q =
        db().exec(tillSearchSql(db().dialect()), {{"vipid", pattern}, {"vipname", pattern}, {"mobile", pattern}});
    return RowSet::fromQuery(q);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return {};
  }
}

std::optional<ChosenCard> MemberLogic::choose(const RowSet& rows, int row) {
  // Covers no selection as well as -1 or a stale index past the end.
  if (row < 0 || row >= rows.rowCount()) {
    prompt_.inform(kChooseCard);
    return std::nullopt;
  }
  ChosenCard c = ChosenCard::fromRow(rows, row);
  // A stopped card cannot be chosen even when it appears in the list.
  if (c.stoped) {
    prompt_.inform(kCardStopped);
    return std::nullopt;
  }
  return c;
}

bool MemberLogic::convertPoints(const RowSet& rows, int row) {
  // Refused silently when no row is chosen; no message is shown.
  if (row < 0 || row >= rows.rowCount()) return false;
  const QString vipid = rows.value(row, "vipid").toString();
  double qzjf = 0, zhje = 0;
  try {
    // The card as it is now, not as it was listed: another till may have used it since.
    const auto rec = db().first(
        QStringLiteral("SELECT vip.jf, vip.stoped, yhktype.jfzje, yhktype.qzjf, yhktype.zhje FROM vip LEFT OUTER "
                       "JOIN yhktype ON vip.yhktypeid = yhktype.yhktypeid WHERE vip.vipid = :vipid"),
        {{"vipid", vipid}});
    if (!rec) {
      prompt_.inform(kConvertFailed);
      return false;
    }
    // Columns by position: 0 points, 1 stopped, 2 jfzje flag, 3 points per step, 4 yuan per step.
    const double points = rec->value(0).toDouble();
    qzjf = rec->value(3).toDouble();
    zhje = rec->value(4).toDouble();
    if (rec->value(1).toInt() != 0) {
      prompt_.inform(kCardStopped);
      return false;
    }
    // A step of no points (or no money) would mint value from nothing.
    if (rec->value(2).toInt() == 0 || qzjf <= 0 || zhje <= 0) {
      prompt_.inform(kCannotConvert);
      return false;
    }
    // One step per call: with 250 points, a step of 100 and 5 yuan, the card ends at 150 points
    // and 5 more yuan; with 80 points it is refused.
    if (points < qzjf) {
      prompt_.inform(QStringLiteral("此卡的分数为") + plain(points) + QStringLiteral(",未达到转换分数") + plain(qzjf) +
                     QStringLiteral(",不能转换"));
      return false;
    }
    // The user confirms before anything is written; declining returns false with no further
    // message.
    if (!prompt_.confirm(QStringLiteral("你确定要扣") + plain(qzjf) + QStringLiteral("分转换为") + plain(zhje) +
                         QStringLiteral("元电子消费券吗?")))
      return false;
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  try {
    Transaction tx(db());
    // Read again inside the transaction to log the points held before this step as yuanjf.
    const auto before = db().first(QStringLiteral("SELECT jf FROM vip WHERE vipid = :vipid"), {{"vipid", vipid}});
    if (!before) throw DbError(QStringLiteral("card gone"));
    // The step just confirmed, and only while the card still holds the points and is not stopped.
    const int changed = db().execAffected(
        QStringLiteral("UPDATE vip SET jf=jf-:jfzje, balance=COALESCE(balance,0)+:zhje WHERE vipid=:vipid "
                       "AND jf >= :need AND COALESCE(stoped,0) = 0"),
        {{"jfzje", qzjf}, {"zhje", zhje}, {"vipid", vipid}, {"need", qzjf}});
    // Thrown rather than returned so the catch below shows the conversion-failed message and the
    // log row is never written.
    if (changed != 1) throw DbError(QStringLiteral("points changed"));
    db().exec(QStringLiteral("INSERT INTO jfzjejl (vipid,zhdate,zhtime,userid,zhjf,zhje,yuanjf) "
                             "VALUES (:vipid,:zhdate,:zhtime,:userid,:zhjf,:zhje,:yuanjf)"),
              {{"vipid", vipid},
               {"zhdate", session_.workDate()},
               {"zhtime", session_.clock().now()},
               {"userid", session_.CurrentUserId},
               {"zhjf", qzjf},
               {"zhje", zhje},
               {"yuanjf", before->value(0).toDouble()}});
    // The points, balance change and log row are committed together.
    tx.commit();
  } catch (const DbError&) {
    prompt_.inform(kConvertFailed);
    return false;
  }
  prompt_.inform(kConverted);
  return true;
}

}  // namespace kelvo
