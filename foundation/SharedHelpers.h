#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/RowSet.h"

namespace kelvo {

class Db;

// Names joined into DDL must pass this: a letter or "_", then letters, digits or "_".
bool isPlainIdentifier(const QString& name);

// Adds a column when the table lacks it: runs alterStatement and logs
// "在" + table + "增加" + column + "列," + note. Returns true when it added the column;
// throws DbError when the statement fails, std::invalid_argument for a name that is not
// a plain identifier.
bool AddColumnIfMissing(Db& db, const QString& column, const QString& table, const QString& alterStatement,
                        const QString& note, const std::function<void(const QString&)>& log);

// Drops a table if it is there; never fails (a name that is not a plain identifier is ignored).
void DropTableQuietly(Db& db, const QString& table);

// Every warehouse id of ckzl, ascending (the list of FillWarehouseCombo).
QStringList warehouseCodes(Db& db);

// The row LocateGoods moves to: the first whose tm equals the trimmed barcode when one is
// given, else the first whose bm equals the trimmed code; -1 when none matches.
int locateGoodsRow(const RowSet& rows, const QString& bm, const QString& tm);

}  // namespace kelvo
