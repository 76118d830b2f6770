#pragma once
// Finding a member card and recalling a held sale at the till.
#include <QDialog>
#include <functional>
#include <optional>

#include "foundation/Money.h"
#include "frontdesk/SaleLogic.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QPushButton;
class QGroupBox;

namespace kelvo {
class CustomerDisplay;
class DataGrid;
class Prompt;
class Session;
}  // namespace kelvo

namespace kelvo::frontdesk {


// "请输入会员卡号": an active card by its number (stopped cards are never found).
class TFormSelectVIP : public QDialog {
  Q_OBJECT
public:
  TFormSelectVIP(SaleLogic& logic, Prompt& prompt, bool changeToCard, QWidget* parent = nullptr);
  const std::optional<SaleLogic::CardBalance>& found() const { return found_; }

private:
  void search();
  SaleLogic& logic_;
  Prompt& prompt_;
  std::optional<SaleLogic::CardBalance> found_;
  QLineEdit* edt_vipid;
};

// "调单": the cashier's held sales and the lines of the one under the cursor.
class TFormDiaoDan : public QDialog {
  Q_OBJECT
public:
  TFormDiaoDan(SaleLogic& logic, QList<HeldSale> held, QWidget* parent = nullptr);
  std::optional<HeldSale> chosen() const;

protected:
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void showLines();
  void pressOk();
  SaleLogic& logic_;
  QList<HeldSale> held_;
  DataGrid* grid_sales;
  DataGrid* grid_lines;
  QLineEdit* dbedtdh;
};

}  // namespace kelvo::frontdesk
