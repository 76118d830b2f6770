/*
 * Declares a dialog listing the bills of one kind, named by billKind, between the dates in dtp1
 * and dtp2, in a grid; chosen() gives the picked bill, if there is one.
 */
#pragma once
#include <QDialog>

#include "masterdata/Pickers.h"

class QDateEdit;
class QLineEdit;

namespace kelvo {

class DataGrid;
class Session;
class Prompt;

// "单据浏览": the bills of one kind in a date range.
class TFormViewJHD : public QDialog {
  Q_OBJECT
 public:
  TFormViewJHD(Session& session, Prompt& prompt, const QString& billKind, bool frontDesk = false,
               QWidget* parent = nullptr);
  ~TFormViewJHD() override;
  void refresh();
  void open();
  std::optional<PickedBill> chosen() const;
  DataGrid* grid() const { return DBGridEh1; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Session& session_;
  Prompt& prompt_;
  QString kind_;
  bool frontDesk_;
  QDateEdit* dtp1;
  QDateEdit* dtp2;
  // Starts null, unlike the other widget pointers.
  QLineEdit* edt_dh = nullptr;
  DataGrid* DBGridEh1;
};

}  // namespace kelvo
