#pragma once
#include <QDialog>

#include "masterdata/Labels.h"

class QLineEdit;

namespace kelvo {

class DataGrid;

// "条码打印": finds one goods by code or barcode and prints that many "TMDY" labels.
class TFormTMDY : public QDialog {
  Q_OBJECT
public:
  TFormTMDY(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  void find();
  void print();
  void pickGoods();

private:
  Session& session_;
  Prompt& prompt_;
  BarcodeLabels labels_;
  QLineEdit* edt_CODE;
  QLineEdit* edt_GS;
  DataGrid* DBGridEh1;
};

// "标签打印": collects goods one by one and prints a "BQDY" shelf label for each.
class TFormBQDY : public QDialog {
  Q_OBJECT
public:
  TFormBQDY(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  void find();
  void print();
  void pickGoods();

private:
  Session& session_;
  Prompt& prompt_;
  ShelfLabels labels_;
  QLineEdit* edt_CODE;
  DataGrid* DBGridEh1;
};

}  // namespace kelvo
