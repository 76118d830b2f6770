#pragma once
#include <QDialog>
#include <optional>

#include "bills/Stocktake.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvo {

class DataGrid;
class Session;
class Prompt;

// "盘点登记": choose a warehouse, register it (the snapshot is taken then).
class TFormPDDJ : public QDialog {
  Q_OBJECT
 public:
  TFormPDDJ(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  ~TFormPDDJ() override;

  void chooseWarehouse();  // "选择要登记的仓库"
  void registerIt();       // "登记"
  StocktakeRegistration& logic() { return logic_; }

  QLabel* lbl1;
  QLineEdit* edt_ckid;
  QPushButton* btn_SELECTCK;
  QLineEdit* edt_dh;
  QPushButton* btn_ok;
  QPushButton* btn_cancel;

  static inline const QString kRule = QStringLiteral(
      "    盘点登记的作用是可以把盘点分开输入，不必一天内输完。主要用于大范围盘点。登记前请先把该做的日志全部做完"
      "（包括当天的），登记完毕后即可开始盘点，注意：不同的仓库要分开盘点，即也要分开登记。");

 private:
  Session& session_;
  Prompt& prompt_;
  StocktakeRegistration logic_;
};

// "选择盘点登记单": the open registrations; the till's copy titles its time column
// "盘点登记日期" and its OK "选定".
class TFormSelectPDDJDH : public QDialog {
  Q_OBJECT
 public:
  TFormSelectPDDJDH(Session& session, Prompt& prompt, bool frontDesk = false, QWidget* parent = nullptr);
  ~TFormSelectPDDJDH() override;
  std::optional<PickedRegistration> chosen() const;
  void pressOk();

  DataGrid* DBGridEh1;
  QLineEdit* dbedtdh;
  QLineEdit* dbedtckid;
  QPushButton* btn_ok;
  QPushButton* btn_cancel;
};

// The picker shown modally; nothing on cancel.
std::optional<PickedRegistration> pickRegistration(QWidget* parent, Session& session, Prompt& prompt,
                                                   bool frontDesk = false);

}  // namespace kelvo
