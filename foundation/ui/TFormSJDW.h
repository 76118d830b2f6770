#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kelvo {

class DataGrid;

// The locate dialog: a goods code or a barcode (only one is needed).
class TFormSJDW : public QDialog {
  Q_OBJECT
public:
  explicit TFormSJDW(QWidget* parent = nullptr);
  QString code() const;
  QString barcode() const;
  QLineEdit* edt_bm;
  QLineEdit* edt_tm;
  QPushButton* btn_ok;
  QPushButton* btn_cancel;
};

// Shows the locate dialog and, on OK, moves the grid to the first matching goods row
// (barcode first when given). Returns true when it moved.
bool LocateGoods(DataGrid& grid, QWidget* parent = nullptr);

}  // namespace kelvo
