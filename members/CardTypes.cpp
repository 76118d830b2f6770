/*
 * Holds the rules and statements for card types in yhktype: turning a row into a CardType, the
 * editor's checks in order, insert and update, and the list and picker queries. Each database call
 * catches DbError, shows it through the prompt and returns false or an empty row set, so the
 * exception does not reach callers. Inserts and updates both go through typeParams, which trims
 * texts and stores the booleans as 0 or 1.
 */
#include "members/CardTypes.h"

#include "masterdata/ChainRole.h"
#include "foundation/Db.h"
#include "foundation/Prompt.h"

namespace kelvo {

void CardType::applyKind(int kind) {
  type = kind;
  // Only discount keeps a typed rate; choosing member price or points card resets it to 1. jf is
  // set for points cards but never cleared for the other kinds.
  if (kind == kMemberPrice || kind == kPointsCard) zkl = 1.0;
  if (kind == kPointsCard) jf = true;
}

CardType CardType::fromRow(const RowSet& rows, int row) {
  CardType t;
  t.id = rows.value(row, "yhktypeid").toString();
  t.name = rows.value(row, "yhktypename").toString();
  t.type = rows.value(row, "type").toInt();
  t.zkl = rows.value(row, "zkl").toDouble();
  t.bz = rows.value(row, "bz").toString();
  t.jf = rows.value(row, "jf").toInt() != 0;
  t.jfzje = rows.value(row, "jfzje").toInt() != 0;
  t.qzjf = rows.value(row, "qzjf").toDouble();
  t.zhje = rows.value(row, "zhje").toDouble();
  return t;
}

RowSet CardTypeLogic::list() {
  try {
    QSqlQuery q = db_.exec(QStringLiteral("SELECT * FROM yhktype ORDER BY yhktypeid"));
    return RowSet::fromQuery(q);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return {};
  }
}

bool CardTypeLogic::codeTaken(const QString& code) {
  const QString id = code.trimmed();
  // A blank code is not looked up here; check() refuses it later. A read error counts as not
  // taken.
  if (id.isEmpty()) return false;
  try {
    if (!db_.first(QStringLiteral("SELECT yhktypeid FROM yhktype WHERE yhktypeid = :id"), {{"id", id}})) return false;
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  prompt_.inform(kCodeExists);
  return true;
}

bool CardTypeLogic::check(const CardType& t) {
  if (t.id.trimmed().isEmpty()) {
    prompt_.inform(kCodeEmpty);
    return false;
  }
  if (t.name.trimmed().isEmpty()) {
    prompt_.inform(kNameEmpty);
    return false;
  }
  // Only discount cards need a rate below one: 0.95 passes, 1.0 is refused; the other kinds are
  // forced to 1 on save.
  if (t.type == kDiscount && t.zkl >= 1.0) {
    prompt_.inform(kRateTooHigh);
    return false;
  }
  // Zero is refused too: a step of no points or no money converts nothing.
  if (t.jfzje && (t.qzjf <= 0 || t.zhje <= 0)) {
    prompt_.inform(kConversionValues);
    return false;
  }
  return true;
}

namespace {
Params typeParams(const CardType& t) {
  // Member price and points cards always price at rate 1, whatever the box held.
  const double zkl = t.type == kDiscount ? t.zkl : 1.0;
  return {{"yhktypeid", t.id.trimmed()}, {"yhktypename", t.name.trimmed()},
          {"zkl", zkl},                  {"type", t.type},
          {"bz", t.bz.trimmed()},        {"jf", t.jf ? 1 : 0},
          {"jfzje", t.jfzje ? 1 : 0},    {"qzjf", t.qzjf},
          {"zhje", t.zhje}};
}
}  // namespace

bool CardTypeLogic::add(const CardType& t) {
  try {
    // Runs first inside the try, so if it throws a DbError the message is shown and nothing is
    // inserted.
    chain::refuseMasterDataWrite(db_);
    db_.exec(QStringLiteral("INSERT INTO yhktype (yhktypeid,yhktypename,zkl,type,bz,jf,jfzje,qzjf,zhje) "
                            "VALUES (:yhktypeid,:yhktypename,:zkl,:type,:bz,:jf,:jfzje,:qzjf,:zhje)"),
             typeParams(t));
    return true;
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
}

bool CardTypeLogic::edit(const CardType& t) {
  try {
    chain::refuseMasterDataWrite(db_);
    db_.exec(QStringLiteral("UPDATE yhktype SET yhktypename=:yhktypename, zkl=:zkl, type=:type, bz=:bz, jf=:jf, "
                            "jfzje=:jfzje, qzjf=:qzjf, zhje=:zhje WHERE yhktypeid=:yhktypeid"),
             typeParams(t));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  // Unlike add(), a successful edit reports itself to the user.
  prompt_.inform(kEdited);
  return true;
}

bool CardTypeLogic::canEdit(const RowSet& rows) {
  // Both conditions are needed: an unopened set from a failed list() and an open but empty one are
  // each refused.
  if (rows.isOpen() && !rows.isEmpty()) return true;
  prompt_.inform(kNotOpen);
  return false;
}

RowSet CardTypeLogic::pickerRows() {
  try {
    QSqlQuery q = db_.exec(QStringLiteral("SELECT yhktypeid,yhktypename FROM yhktype ORDER BY yhktypeid"));
    return RowSet::fromQuery(q);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return {};
  }
}

}  // namespace kelvo
