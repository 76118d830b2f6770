#pragma once
#include <QSqlRecord>
#include <QString>
#include <optional>

#include "foundation/RowSet.h"

namespace kelvo {

class Db;

// The line lists of the bill windows, re-read after every change of a bill's lines.
enum class BillLineKind {
  PurchaseReceipt,    // cgjhdetail, with retail amount sjxj and margin bfb
  PurchaseReturn,     // cgjhdetail
  Transfer,           // dbdetail
  StockChange,        // pddetail with yksl
  SelfUse,            // zybfdetail
  Scrap,              // zybfdetail
  WholesaleShipment,  // pfchdetail
  WholesaleReturn,    // pfchdetail
  Bundle,             // dabaodetail with the amounts at every price
  StocktakeEntry,     // pddetail with the goods' names
  PriceAdjustment,    // sjtzdetail
  Promotion,          // sjtzdetail
};

// The lines of bill dh, columns as the bill grids show them (lower case). The statements
// belong to the bill kinds' declarations: defined with them in bills/BillRegistry.cpp.
RowSet billLines(Db& db, BillLineKind kind, const QString& dh);
// The header of bill dh as its printout shows it: the header row with its partner's columns
// (vendor or client), the creator's name (username), the poster's (inurename) and the
// warehouse's (ckname; a transfer's dcckname and djckname) where the header has them. nullopt for an unknown table or bill.
std::optional<QSqlRecord> billPrintHeader(Db& db, const QString& headerTable, const QString& dh);
// The row a grid selects after a refresh: the newest line, or the first where the kind
// says so (bundles); -1 when empty. Defined in bills/BillRegistry.cpp.
int currentLineAfterRefresh(BillLineKind kind, const RowSet& lines);
// The purchase margin text: (retail - price) / retail * 100, cut to 5 characters, "%";
// empty when the retail price is 0 or unknown.
QString marginText(const QVariant& retail, const QVariant& price);

}  // namespace kelvo
