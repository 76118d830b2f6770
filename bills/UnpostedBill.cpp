#include "bills/UnpostedBill.h"

#include <QRegularExpression>

#include "masterdata/ChainRole.h"
#include "bills/BillType.h"
#include "foundation/Audit.h"
#include "foundation/Transaction.h"

namespace kelvo {

namespace {

// A column name joined into the statement: a plain name or the caller made a mistake.
const QString& column(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  if (!plain.match(name).hasMatch())
    throw DbError(QStringLiteral("not a column name: %1").arg(name));
  return name;
}

// "a = :v0, b = :v1" with the values appended to `p`.
QString assignments(const ColumnValues& columns, const QString& prefix, Params& p) {
  QStringList sets;
  for (qsizetype i = 0; i < columns.size(); ++i) {
    const QString name = prefix + QString::number(i);
    sets << QStringLiteral("%1 = :%2").arg(column(columns[i].first), name);
    p << qMakePair(name, columns[i].second);
  }
  return sets.join(QStringLiteral(", "));
}

// Price bills and promotions are master data: in a chain shop they are the head office's.
void refuseHeadOfficeBill(Db& db, const BillType& type) {
  if (chain::downTables().contains(type.headerTable, Qt::CaseInsensitive))
    chain::refuseMasterDataWrite(db);
}

}  // namespace

UnpostedBill::UnpostedBill(Db& db, const BillType& type, QString dh)
    : db_(db), type_(type), dh_(std::move(dh)) {}

QString UnpostedBill::claimCondition() const {
  // Kinds sharing a header table claim only their own bills.
  return type_.identify.isEmpty()
             ? QStringLiteral("dh = :dh AND COALESCE(inure, 0) = 0")
             : QStringLiteral("dh = :dh AND identify = :identify AND COALESCE(inure, 0) = 0");
}

Params UnpostedBill::keyParams() const {
  Params p{{"dh", dh_}};
  if (!type_.identify.isEmpty())
    p << qMakePair(QStringLiteral("identify"), QVariant(type_.identify));
  return p;
}

bool UnpostedBill::claim() {
  if (dh_.isEmpty()) return false;
  refuseHeadOfficeBill(db_, type_);
  // The condition in the statement itself: on both engines the row stays claimed (locked)
  // until the transaction ends, and a posting that came first leaves nothing to claim.
  return db_.execAffected(QStringLiteral("UPDATE %1 SET inure = 0 WHERE %2")
                              .arg(type_.headerTable, claimCondition()),
                          keyParams()) == 1;
}

bool UnpostedBill::write(const std::function<void()>& work) {
  Transaction t(db_);
  if (!claim()) return false;
  work();
  t.commit();
  return true;
}

bool UnpostedBill::setHeader(const ColumnValues& header, const ColumnValues& onEveryLine) {
  return write([&] {
    if (!header.isEmpty()) {
      Params p{{"dh", dh_}};
      const QString sets = assignments(header, QStringLiteral("h"), p);
      db_.exec(QStringLiteral("UPDATE %1 SET %2 WHERE dh = :dh").arg(type_.headerTable, sets), p);
    }
    if (!onEveryLine.isEmpty()) {
      Params p{{"dh", dh_}};
      const QString sets = assignments(onEveryLine, QStringLiteral("l"), p);
      db_.exec(QStringLiteral("UPDATE %1 SET %2 WHERE dh = :dh").arg(type_.lineTable, sets), p);
    }
  });
}

bool UnpostedBill::runLineStatement(const QString& statement, const Params& params) {
  if (statement.isEmpty() || (statement != type_.lineInsert && statement != type_.lineUpdate))
    throw DbError(QStringLiteral("not a line statement of the bill kind %1").arg(type_.kind));
  return write([&] { db_.exec(statement, params); });
}

bool UnpostedBill::setLine(const QString& bm, const ColumnValues& columns) {
  return write([&] {
    Params p{{"dh", dh_}, {"bm", bm}};
    const QString sets = assignments(columns, QStringLiteral("l"), p);
    db_.exec(
        QStringLiteral("UPDATE %1 SET %2 WHERE dh = :dh AND bm = :bm").arg(type_.lineTable, sets),
        p);
  });
}

bool UnpostedBill::deleteLines(const QString& bm) {
  return write([&] {
    if (bm.isEmpty())
      db_.exec(QStringLiteral("DELETE FROM %1 WHERE dh = :dh").arg(type_.lineTable), {{"dh", dh_}});
    else
      db_.exec(QStringLiteral("DELETE FROM %1 WHERE bm = :bm AND dh = :dh").arg(type_.lineTable),
               {{"bm", bm}, {"dh", dh_}});
  });
}

bool UnpostedBill::deleteBill() {
  refuseHeadOfficeBill(db_, type_);
  Transaction t(db_);
  // The header goes under the same condition as any claim: a posted bill is never deleted.
  const int n = db_.execAffected(
      QStringLiteral("DELETE FROM %1 WHERE %2").arg(type_.headerTable, claimCondition()),
      keyParams());
  if (n != 1) return false;
  db_.exec(QStringLiteral("DELETE FROM %1 WHERE dh = :dh").arg(type_.lineTable), {{"dh", dh_}});
  t.commit();
  return true;
}

bool UnpostedBill::markPosted(Session& session, const ColumnValues& columns) {
  if (dh_.isEmpty()) return false;
  refuseHeadOfficeBill(db_, type_);
  Params p = keyParams();
  QString sets = QStringLiteral("inure = 1");
  if (!columns.isEmpty())
    sets += QStringLiteral(", ") + assignments(columns, QStringLiteral("p"), p);
  // Its own guard only where the caller has none: the claim and its record go together.
  Transaction t(db_);
  const bool claimed = db_.execAffected(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                            .arg(type_.headerTable, sets, claimCondition()),
                                        p) == 1;
  // Every kind's posting passes here once: one record each, whatever the kind.
  if (claimed) audit::record(session, db_, {audit::action::BillPosted, dh_, {}, type_.caption});
  t.commit();  // a refused claim wrote nothing and leaves the caller's transaction whole
  return claimed;
}

}  // namespace kelvo
