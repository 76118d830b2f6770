#pragma once
#include <QDialog>

#include "foundation/RowSet.h"

namespace kelvo {

class DataGrid;
class Db;
class Prompt;

// "详细库存": the stock of one goods per warehouse, shown modally.
class TFormStockDetail : public QDialog {
  Q_OBJECT
public:
  explicit TFormStockDetail(RowSet rows, QWidget* parent = nullptr);
  DataGrid* grid() const { return DBGridEh1; }
  // Reads the goods' rows and shows the dialog modally; a database error goes to the
  // prompt instead.
  static void run(QWidget* parent, Db& db, Prompt& prompt, const QString& bm);

private:
  DataGrid* DBGridEh1;
};

}  // namespace kelvo
