#pragma once
#include <QDialog>
#include <QWidget>

#include "masterdata/Ypdm.h"

class QLineEdit;

namespace kelvo {

class DataGrid;

// "编辑一品多码": goods code and extra barcode; "确定" runs the checks and saves.
class TFormEditYPDM : public QDialog {
  Q_OBJECT
public:
  // bmid empty: a new extra barcode; else the row being changed (its code fixed).
  TFormEditYPDM(YpdmList& list, const QVariant& bmid = {}, const QString& bm = {}, const QString& fztm = {},
                QWidget* parent = nullptr);
  void ok();

private:
  YpdmList& list_;
  QVariant bmid_;
  QLineEdit* edt_bm;
  QLineEdit* edt_fztm;
};

// "一品多码": the extra barcodes of all goods.
class TFormYPDM : public QWidget {
  Q_OBJECT
public:
  TFormYPDM(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  void refresh();
  void addRow();
  void editRow();
  void deleteRow();
  YpdmList& list() { return list_; }

private:
  Prompt& prompt_;
  YpdmList list_;
  QLineEdit* edt_fztm;
  QLineEdit* dbedt1;
  DataGrid* DBGridEh1;
  bool loaded_ = false;
};

}  // namespace kelvo
