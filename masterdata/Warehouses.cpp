/*
 * Keeps the warehouse table ckzl: it lists rows, adds, edits and deletes them, and reports each
 * outcome through Prompt. add and edit share the same blank-field check and the four limit
 * parameters built by limits. insertWarehouse is the single INSERT path, and it also binds the
 * shop returned by chain::newWarehouseShop. remove checks stock before asking the user. It checks
 * again inside the DELETE statement, so a warehouse that stock names is never removed.
 */
#include "masterdata/Warehouses.h"

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "masterdata/ChainShops.h"

namespace kelvo {

RowSet WarehouseLogic::list() {
  QSqlQuery q = db_.exec(QStringLiteral("SELECT * FROM ckzl ORDER BY ckid"));
  return RowSet::fromQuery(q);
}

namespace {
// Each double limit is converted with Money::fromDouble and then bound through db.money, so that
// the database stores it in its money form. Both the INSERT and the UPDATE append these four
// entries to their own parameters.
Params limits(Db& db, const WarehouseFields& f) {
  return {{"upsl", db.money(Money::fromDouble(f.upsl))},
          {"downsl", db.money(Money::fromDouble(f.downsl))},
          {"upje", db.money(Money::fromDouble(f.upje))},
          {"downje", db.money(Money::fromDouble(f.downje))}};
}
}  // namespace

void insertWarehouse(Db& db, const QString& ckid, const QString& ckname, const Params& limits) {
  db.exec(QStringLiteral("INSERT INTO ckzl (ckid,ckname,upsl,downsl,upje,downje,shop) "
                         "VALUES (:ckid,:ckname,:upsl,:downsl,:upje,:downje,:shop)"),
          Params{{"ckid", ckid}, {"ckname", ckname}, {"shop", chain::newWarehouseShop(db)}} + limits);
}

bool WarehouseLogic::add(const WarehouseFields& f) {
  // Only the trimmed texts are tested for emptiness. The id and name themselves are passed on as
  // typed.
  if (f.ckid.trimmed().isEmpty() || f.ckname.trimmed().isEmpty()) {
    prompt_.inform(kEmpty);
    return false;
  }
  try {
    // Any DbError from the insert, including one raised while binding the shop or the limits, is
    // shown and keeps the dialog open.
    insertWarehouse(db_, f.ckid, f.ckname, limits(db_, f));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  prompt_.inform(kAdded);
  return true;
}

bool WarehouseLogic::edit(const WarehouseFields& f) {
  if (f.ckid.trimmed().isEmpty() || f.ckname.trimmed().isEmpty()) {
    prompt_.inform(kEmpty);
    return false;
  }
  try {
    // The row is found by ckid alone. The number of rows changed is not read, so kChanged follows
    // any UPDATE that does not throw.
    db_.exec(
        QStringLiteral(
            "UPDATE ckzl SET ckname=:ckname,upsl=:upsl,downsl=:downsl,upje=:upje,downje=:downje "
            "WHERE ckid=:ckid"),
        Params{{"ckname", f.ckname.trimmed()}, {"ckid", f.ckid}} + limits(db_, f));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  prompt_.inform(kChanged);
  return true;
}

bool WarehouseLogic::remove(const QString& ckid) {
  // An empty key returns false at once, with no question and no message.
  if (ckid.isEmpty()) return false;
  try {
    // This first check lets the user see kHasStock before being asked to confirm.
    if (db_.first(QStringLiteral("SELECT ckid FROM stock WHERE ckid=:ckid LIMIT 1"),
                  {{"ckid", ckid}})) {
      prompt_.inform(kHasStock);
      return false;
    }
    // Declining the confirmation returns false without any message.
    if (!prompt_.confirm(kConfirmDelete)) return false;
    // Stock may have arrived since the check: the delete itself re-checks.
    const int n =
        db_.execAffected(QStringLiteral("DELETE FROM ckzl WHERE ckid=:ckid AND NOT EXISTS (SELECT "
                                        "1 FROM stock WHERE stock.ckid=:ckid2)"),
                         {{"ckid", ckid}, {"ckid2", ckid}});
    // When no row was deleted and stock is now present, stock arrived between the check and the
    // DELETE. When no row was deleted and there is no stock, the row was already gone, and the
    // method still returns true.
    if (n == 0 && db_.first(QStringLiteral("SELECT ckid FROM stock WHERE ckid=:ckid LIMIT 1"),
                            {{"ckid", ckid}})) {
      prompt_.inform(kHasStock);
      return false;
    }
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

}  // namespace kelvo
