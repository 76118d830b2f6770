#pragma once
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

// A typed amount: thousands separators allowed, empty is zero when emptyIsZero.
std::optional<Money> parseAmount(const QString& text, bool emptyIsZero = false);
// "25.5", "100", "-3.25": the plain number text of the previous-sale labels and the display.
QString plainNumber(Money m);
// The conversion error of a text that is not a number.
QString notANumber(const QString& text);

// "特显": the amount to pay, full screen; any key or click closes it.
class TFormTeXian : public QDialog {
  Q_OBJECT
public:
  // A negative amount is a refund: "请退款" and the amount to pay back.
  TFormTeXian(Money amount, QWidget* parent = nullptr);

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
};

// "整单打折" (and "单品打折"): a rate 0 < k <= 1, not below the shop's lowest rate.
class TFormZDDZ : public QDialog {
  Q_OBJECT
public:
  TFormZDDZ(Money lowest, Prompt& prompt, QWidget* parent = nullptr);
  Money rate() const { return rate_; }
  void pressPoint();
  void pressOk();

private:
  Money lowest_;
  Prompt& prompt_;
  Money rate_;
  QLineEdit* edt_ZK;
};

// "银联": the amount paid by bank card, never zero.
class TFormYINLIAN : public QDialog {
  Q_OBJECT
public:
  explicit TFormYINLIAN(Prompt& prompt, QWidget* parent = nullptr);
  Money amount() const { return amount_; }

private:
  void pressOk();
  Prompt& prompt_;
  Money amount_;
  QLineEdit* edt_je;
};

// "整数优惠": the amount after the reduction.
class TFormZSYH : public QDialog {
  Q_OBJECT
public:
  TFormZSYH(Money preset, Prompt& prompt, QWidget* parent = nullptr);
  Money amount() const { return amount_; }

private:
  void pressOk();
  Prompt& prompt_;
  Money amount_;
  QLineEdit* edt_JE;
};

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

// "请输入退货数量": a negative quantity.
class TFormTuiHuoSL : public QDialog {
  Q_OBJECT
public:
  explicit TFormTuiHuoSL(Prompt& prompt, QWidget* parent = nullptr);
  Money quantity() const { return quantity_; }

private:
  void pressOk();
  Prompt& prompt_;
  Money quantity_;
  QLineEdit* edt_sl;
};

// "结帐": cash, bank card, card balance, change to a card, the discounts and hold.
// Accepted: payment() is to be posted. Held: done(kHeld), the sale was held.
class TFormJieZhang : public QDialog {
  Q_OBJECT
public:
  static constexpr int kHeld = 2;
  static constexpr int kNarrow = 368;
  static constexpr int kWide = 590;
  TFormJieZhang(SaleLogic& logic, Session& session, Prompt& prompt, CustomerDisplay* display,
                QWidget* parent = nullptr);
  const Payment& payment() const { return pay_; }
  std::function<void()> onLinesChanged;  // the calling screen reloads its grid
  std::function<bool()> askReturnPassword;  // the screen's return gate

  void wholeSaleDiscount();  // F1
  void bankCard();           // F2
  void changeToCard();       // F3
  void payFromCard();        // F4
  void finalAmount();        // F5
  void hold();               // F7
  void pressOk();
  // For a touch screen: digit keys and quick-cash buttons under the amounts.
  void addKeypad();
  // Cash that settles what is left to pay: exactly, or the next multiple of step (1, 10, 50, 100).
  Money quickCash(int step) const;

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void setShishou(Money m);
  void recompute();
  void focusCash();
  void setWide(bool wide);
  bool readCash();

  SaleLogic& logic_;
  Session& session_;
  Prompt& prompt_;
  CustomerDisplay* display_;
  Payment pay_;
  QLineEdit *edt_yingshou, *edt_shishou, *edt_youhui, *edt_shoukuan, *edt_shuaka, *edt_vip, *edt_zhaohui;
  QLineEdit *edt_vipid, *edt_vipname, *edt_balance;
  QGroupBox* grp_card;
  QPushButton *btn_zlTOvip, *btn_vipXF;
  QVBoxLayout* leftLayout_ = nullptr;
  QList<QPair<QPushButton*, int>> quick_;  // quick-cash button, its step
};

}  // namespace kelvo::frontdesk
