/*
 * Reads and maintains the tender table. loadTenders reads every row for the till, and findTender
 * looks one up by code. TenderLogic serves the maintenance dialog: add and edit first call the
 * chain check, then refusal's rules, then write. deactivate only ever clears active, so at least
 * one active cash tender that gives change is kept. Database errors in the writes are caught and
 * shown through the prompt.
 */
#include "masterdata/Tenders.h"

#include <QSqlQuery>
#include "masterdata/ChainRole.h"

#include "foundation/Db.h"
#include "foundation/Prompt.h"

namespace kelvo {

namespace {
// loadTenders reads these columns by position, so their order must match. A NULL flag reads as
// false and a NULL sortno as 0.
const char* kColumns =
    "code, name, kind, COALESCE(givechange, 0), COALESCE(opendrawer, 0), COALESCE(refund, 0), "
    "COALESCE(counted, 0), COALESCE(sortno, 0), COALESCE(active, 0)";

// add and edit both use these values: code and name are trimmed, and the flags become 0 or 1.
Params values(const Tender& t) {
  return {{"code", t.code.trimmed()},
          {"name", t.name.trimmed()},
          {"kind", t.kind},
          {"change", t.givechange ? 1 : 0},
          {"drawer", t.opendrawer ? 1 : 0},
          {"refund", t.refund ? 1 : 0},
          {"counted", t.counted ? 1 : 0},
          {"sortno", t.sortno},
          {"active", t.active ? 1 : 0}};
}
}  // namespace

QList<Tender> loadTenders(Db& db) {
  QList<Tender> out;
  QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM tender ORDER BY sortno, code")
                            .arg(QString::fromLatin1(kColumns)));
  while (q.next())
    out << Tender{q.value(0).toString(),   q.value(1).toString(),   q.value(2).toInt(),
                  q.value(3).toInt() != 0, q.value(4).toInt() != 0, q.value(5).toInt() != 0,
                  q.value(6).toInt() != 0, q.value(7).toInt(),      q.value(8).toInt() != 0};
  return out;
}

// Only the argument is trimmed before a case-insensitive compare. The result points into tenders.
const Tender* findTender(const QList<Tender>& tenders, const QString& code) {
  for (const Tender& t : tenders)
    if (t.code.compare(code.trimmed(), Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

// Unlike loadTenders this reads the raw columns, so NULL flags stay NULL.
RowSet TenderLogic::list() {
  QSqlQuery q = db_.exec(
      QStringLiteral("SELECT code, name, kind, givechange, opendrawer, refund, counted, sortno, "
                     "active FROM tender ORDER BY sortno, code"));
  return RowSet::fromQuery(q);
}

// Any kind other than 0 or 2 gets the third name, including values out of range.
QString TenderLogic::kindName(int kind) {
  switch (kind) {
    case Tender::Cash:
      return QStringLiteral("现金");
    case Tender::CardBalance:
      return QStringLiteral("储值卡余额");
    default:
      return QStringLiteral("银行卡及其他");
  }
}

// An empty result means the tender is accepted. The checks run in order and the first that fails
// gives the message.
QString TenderLogic::refusal(const Tender& t, bool adding) {
  if (t.code.trimmed().isEmpty() || t.name.trimmed().isEmpty()) return kEmpty;
  if (t.kind < Tender::Cash || t.kind > Tender::CardBalance) return kBadKind;
  if (t.givechange && t.kind != Tender::Cash) return kChangeOnlyCash;
  if (adding &&
      db_.first(QStringLiteral("SELECT 1 FROM tender WHERE code = :c"), {{"c", t.code.trimmed()}}))
    return kExists;
  // When editing, the tender being saved may itself be the active cash tender that gives change.
  // Otherwise another one must exist: clearing active on the only such tender returns kLastCash.
  if (!adding && !(t.active && t.givechange && t.kind == Tender::Cash) &&
      !db_.first(QStringLiteral("SELECT 1 FROM tender WHERE code <> :c AND kind = 0 AND givechange "
                                "= 1 AND active = 1"),
                 {{"c", t.code.trimmed()}}))
    return kLastCash;
  return {};
}

bool TenderLogic::add(const Tender& t) {
  try {
    // This is called first, inside the try, so any DbError it raises is shown like the others.
    chain::refuseMasterDataWrite(db_);
    if (const QString r = refusal(t, true); !r.isEmpty()) {
      prompt_.inform(r);
      return false;
    }
    db_.exec(
        QStringLiteral(
            "INSERT INTO tender (code, name, kind, givechange, opendrawer, refund, counted, "
            "sortno, "
            "active) VALUES (:code, :name, :kind, :change, :drawer, :refund, :counted, :sortno, "
            ":active)"),
        values(t));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  prompt_.inform(kAdded);
  return true;
}

bool TenderLogic::edit(const Tender& t) {
  try {
    chain::refuseMasterDataWrite(db_);
    if (const QString r = refusal(t, false); !r.isEmpty()) {
      prompt_.inform(r);
      return false;
    }
    db_.exec(QStringLiteral(
                 "UPDATE tender SET name = :name, kind = :kind, givechange = :change, "
                 "opendrawer = :drawer, refund = :refund, counted = :counted, sortno = :sortno, "
                 "active = :active WHERE code = :code"),
             values(t));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  prompt_.inform(kChanged);
  return true;
}

// A blank or unknown code returns false without a message. A success shows nothing, unlike add and
// edit.
bool TenderLogic::deactivate(const QString& code) {
  if (code.trimmed().isEmpty()) return false;
  try {
    chain::refuseMasterDataWrite(db_);
    auto row = db_.first(QStringLiteral("SELECT kind, givechange FROM tender WHERE code = :c"),
                         {{"c", code}});
    if (!row) return false;
    // This is the same last-cash rule as in refusal, applied before the confirmation is asked.
    if (row->value(0).toInt() == Tender::Cash && row->value(1).toInt() != 0 &&
        !db_.first(QStringLiteral("SELECT 1 FROM tender WHERE code <> :c AND kind = 0 AND "
                                  "givechange = 1 AND active = 1"),
                   {{"c", code}})) {
      prompt_.inform(kLastCash);
      return false;
    }
    if (!prompt_.confirm(kConfirmDeactivate)) return false;
    db_.exec(QStringLiteral("UPDATE tender SET active = 0 WHERE code = :c"), {{"c", code}});
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

}  // namespace kelvo
