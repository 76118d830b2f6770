#pragma once
#include <QDialog>

#include "foundation/RowSet.h"

class QComboBox;

namespace kelvo {

class DataGrid;
class Db;
class Prompt;

// "详细库存": the stock of one goods per warehouse, shown modally. At a chain's head office
// with the "门店" box and column.
class TFormStockDetail : public QDialog {
  Q_OBJECT
public:
  TFormStockDetail(Db& db, Prompt& prompt, const QString& bm, QWidget* parent = nullptr);
  DataGrid* grid() const { return DBGridEh1; }
  QComboBox* shopBox() const { return cbb_shop; }
  // Reads the goods' rows (of the shop chosen); a database error goes to the prompt: false.
  bool load();
  // Reads the goods' rows and shows the dialog modally; a database error goes to the
  // prompt instead.
  static void run(QWidget* parent, Db& db, Prompt& prompt, const QString& bm);

private:
  Db& db_;
  Prompt& prompt_;
  QString bm_;
  QComboBox* cbb_shop = nullptr;
  DataGrid* DBGridEh1;
};

}  // namespace kelvo
