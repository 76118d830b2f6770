#pragma once
#include <QWidget>
#include <functional>

#include "frontdesk/CustomerDisplay.h"
#include "frontdesk/SaleLogic.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QKeyEvent;

namespace kelvo {
class DataGrid;
class Prompt;
class Session;
}  // namespace kelvo

namespace kelvo::frontdesk {

// What the keyboard sale screen and the touch sale screen share: the fields of the sale,
// the function keys and buttons, checkout, hold, recall, return and the card choice. The
// two screens differ only in their layout and in how goods are entered.
class TFormSaleBase : public QWidget {
  Q_OBJECT
public:
  ~TFormSaleBase() override;
  SaleLogic& logic() { return logic_; }
  // Where receipts and the drawer kick go raw ([Set] ReceiptPrinter); empty: the system printer.
  void setReceiptPrinter(const QString& target) { receiptPrinter_ = target; }

  // The functions behind the keys (public for the buttons and tests).
  void checkout();
  void deleteLine();
  void deleteSale();
  void openCashBox();
  // Sends the drawer kick to the receipt printer; false (and why) when it could not.
  bool kickDrawer(QString* error = nullptr);
  void findGoods();
  void holdSale();
  void recallSale();
  void returnGoods();
  void chooseCard();
  void lockTill();
  void chooseSalesperson();
  void singleItemDiscount();
  void reprint();
  void reconnect();

protected:
  TFormSaleBase(Session& session, Prompt& prompt, bool touch, QWidget* parent);
  // After the subclass laid the widgets out: the opening steps, the key filter.
  void start();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  virtual bool handleKey(QKeyEvent* e, QObject* watched);
  virtual void entry();                  // Enter in edt_tm with text
  virtual void lineChanged() {}          // the current line moved or changed
  virtual void closing() {}              // the window is closing (confirmed)
  void syncFromLogic();                  // every field from the sale
  void showLines();                      // the grid follows the sale's lines
  void commitQuantity();                 // a quantity typed in edt_sl goes to the sale
  void enterCode(const QString& code);   // the goods entry on this screen
  void printReceipt(const QString& dh);
  void afterPosted(const QString& dh);   // previous-sale figures, receipt
  bool askReturnPassword();              // the return gate; true when unlocked
  // Runs an action of a key or button: whatever it throws is reported, never let out.
  void guarded(const std::function<void()>& action);
  QWidget* makeInfoPanel();              // shop, date, clock, mode, machine, hint
  QWidget* makePreviousSalePanel();      // "上单信息："
  QWidget* makeSaleFields();             // number, salesperson, card, entry and quantity
  QWidget* makeButtonPanel(int columns);
  QPushButton* makeButton(const char* name, const QString& text, void (TFormSaleBase::*slot)());

  Session& session_;
  Prompt& prompt_;
  bool touch_;
  CustomerDisplay display_;
  SaleLogic logic_;
  QString receiptPrinter_;
  bool syncing_ = false;

  QLineEdit *edt_tm, *edt_sl, *edt_dh, *edt_yyyid, *edt_yyyname, *edt_vipid, *edt_VipName, *edt_zkl;
  QLineEdit *dbedtsaleid, *dbedtbm, *dbedtsjxj;
  QGroupBox* grp1;
  QRadioButton *rb_hyk, *rb_zkk, *rb_jfk;
  QCheckBox* chk_jf;
  DataGrid* DBGridEh1;
  QLabel *lbl_SyyName, *lbl_dm, *lbl_today, *RxClock1, *lbl_mode, *lbl_machineID, *lbl_tj;
  QLabel *lbl_yingshou, *lbl_shoukuan, *lbl_zhaohui;
  QLabel* lbl_total;  // the amount of the sale on screen, large
  QPushButton* btn_con;
  QList<QPushButton*> buttons_;
};

}  // namespace kelvo::frontdesk
