#pragma once
#include <QDialog>
#include <functional>
#include <optional>

#include "foundation/Money.h"
#include "frontdesk/SaleLogic.h"
#include "frontdesk/ui/AmountDialogs.h"
#include "frontdesk/ui/CardAndHeldDialogs.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QHBoxLayout;
class QPushButton;
class QGroupBox;

namespace kelvo {
class CustomerDisplay;
class DataGrid;
class Prompt;
class Session;
}  // namespace kelvo

namespace kelvo::frontdesk {


// "收款": the amount of one tender the till does not process itself, and the reference
// from its slip. A return pays the amount back.
class TFormTenderPay : public QDialog {
  Q_OBJECT
public:
  TFormTenderPay(const Tender& tender, Money preset, bool refund, Prompt& prompt, QWidget* parent = nullptr);
  Money amount() const { return amount_; }  // as typed: positive, 0 removes the tender's payment
  QString ref() const;
  void pressOk();

private:
  Prompt& prompt_;
  QLineEdit *edt_je, *edt_ref;
  Money amount_;
};

// "结帐": cash, one key per tender of the shop (bank card, payment codes, vouchers...), card
// balance, change to a card, the discounts and hold.
// Accepted: payment() is to be posted. Held: done(kHeld), the sale was held.
class TFormJieZhang : public QDialog {
  Q_OBJECT
public:
  static constexpr int kHeld = 2;
  static constexpr int kNarrow = 368;
  static constexpr int kWide = 590;
  static constexpr int kTenderColumn = 120;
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
  // The tender key of a code: cash focuses the cash box, a card balance asks for the card,
  // any other tender asks its amount and reference.
  void payBy(const QString& code);
  // The first key of the amount screen: it starts the cash tendered.
  void startCash(const QString& typed);
  // For a touch screen: digit keys and quick-cash buttons under the amounts.
  void addKeypad();
  // Cash that settles what is left to pay: exactly, or the next multiple of step (1, 10, 50, 100).
  Money quickCash(int step) const;

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void setShishou(Money m);
  void recompute();
  void focusCash();
  void setWide(bool wide);
  bool readCash();
  void addTenderKeys(int perRow);
  bool refund() const { return pay_.shishou < Money(); }
  Money othersTotal() const;  // tenders other than cash and card balance
  void setOther(const QString& code, Money amount, const QString& ref);

  SaleLogic& logic_;
  Session& session_;
  Prompt& prompt_;
  CustomerDisplay* display_;
  Payment pay_;
  QLineEdit *edt_yingshou, *edt_shishou, *edt_youhui, *edt_shoukuan, *edt_shuaka, *edt_vip, *edt_zhaohui;
  QLineEdit *edt_vipid, *edt_vipname, *edt_balance, *edt_left;
  QLabel* lbl_pays;
  QWidget* pnl_tenders = nullptr;
  QHBoxLayout* mainLayout_ = nullptr;
  int extraWidth_ = 0;
  QList<Tender> tenders_;     // active, by order at the till
  QList<TenderLine> others_;  // one per tender, in the order entered
  Money cashTyped_;
  QGroupBox* grp_card;
  QPushButton *btn_zlTOvip, *btn_vipXF;
  QVBoxLayout* leftLayout_ = nullptr;
  QList<QPair<QPushButton*, int>> quick_;  // quick-cash button, its step
};

}  // namespace kelvo::frontdesk
