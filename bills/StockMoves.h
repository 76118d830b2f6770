#pragma once
// Stock changes of the transfer, self-use/scrap and stock change bills, run inside the
// posting transaction as a few set-based statements. The lines are summed per goods first,
// so a goods entered twice moves once with its whole quantity.
#include <QString>

namespace kelvo {

class Db;

// The lines of a bill: the line table and its quantity column (fixed names of the caller).
struct StockLines {
  QString table;     // "dbdetail"
  QString quantity;  // "sl"
  QString cost;      // the line's cost for a row created here ("jj", "cbj")
};

// Adds sign x the lines' quantity to the goods' rows in warehouse ckid; goods without a row
// there get one holding sign x quantity at the line's cost. Values of the touched rows are
// recomputed as quantity x cost; existing rows keep their cost price.
void moveLinesInWarehouse(Db& db, const StockLines& lines, const QString& dh, const QString& ckid, int sign);
// Sets the goods' rows in warehouse ckid to the lines' quantity; missing rows are created
// at the line's cost.
void setLinesInWarehouse(Db& db, const StockLines& lines, const QString& dh, const QString& ckid);
// Value = quantity x cost of every row (all warehouses) of the bill's goods.
void revalueLinesGoods(Db& db, const QString& lineTable, const QString& dh);

}  // namespace kelvo
