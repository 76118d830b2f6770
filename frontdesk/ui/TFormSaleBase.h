#pragma once
#include <QWidget>
#include <functional>

#include "frontdesk/CustomerDisplay.h"
#include "frontdesk/SaleLogic.h"

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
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
  static inline const QString kOpenSaleOnRecall = QStringLiteral("当前单还没有结帐，调出挂单前请选择如何处理当前单：");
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
  void showEvent(QShowEvent* e) override;
  // The layout for the screen the window is on: compact below 700 pixels of height (an old
  // till's 800x600), where the subclass moves its panels; the base narrows the grid's columns.
  virtual void arrange(bool compact);
  void setGridWidths(bool narrow);       // the sale grid's columns, narrow or wide
  void fitNameColumn();                  // the name column takes the room the others leave
  // The button panel's buttons in `columns` columns; 收款 after them, in the last row's free
  // cells when asked and there are any.
  void arrangeButtons(int columns, bool shoukuanInLastRow = false);
  void splitButtonTexts(bool twoLines);  // each button's name over its key, for narrow buttons
  void arrangeCardBox(int columns);      // the card box's choices in `columns` columns
  void followScreen();                   // arrange() when the screen's size class changed
  void closeEvent(QCloseEvent* e) override;
  virtual bool handleKey(QKeyEvent* e, QObject* watched);
  virtual void entry();                  // Enter in edt_tm with text
  virtual void lineChanged() {}          // the current line moved or changed
  virtual void closing() {}              // the window is closing (confirmed)
  void syncFromLogic();                  // every field from the sale
  void showHeldCount();                  // the held sales' number, after a hold or a recall
  void showLines();                      // the grid follows the sale's lines
  void commitQuantity();                 // a quantity typed in edt_sl goes to the sale
  void enterCode(const QString& code);   // the goods entry on this screen
  void printReceipt(const QString& dh);
  void afterPosted(const QString& dh);   // previous-sale figures, receipt
  bool askReturnPassword();              // the return gate; true when unlocked
  // Before a recall: the open sale held or voided as the cashier chooses; false to keep ringing it.
  bool setOpenSaleAside();
  // Runs an action of a key or button: whatever it throws is reported, never let out.
  void guarded(const std::function<void()>& action);
  QWidget* makeInfoPanel();              // shop, date, clock, mode, machine, hint
  QWidget* makePreviousSalePanel();      // "上单信息："
  // The touch screen's panels on a small screen: the shop's fields in one row (a strip), the
  // previous sale's figures in smaller type.
  void placeInfoFields(bool oneRow);
  void sizePreviousSaleFields(bool small);
  QWidget* makeSaleFields();             // number, salesperson, card, entry and quantity
  void spreadSaleFields();               // the fields in two pairs of columns, for a narrow half of the screen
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
  QLabel* lbl_held;   // "挂单：n"
  QLabel* lbl_total;  // the amount of the sale on screen, large
  QPushButton* btn_con;
  QList<QPushButton*> buttons_;
  QGridLayout* buttonGrid_ = nullptr;
  QGridLayout* cardGrid_ = nullptr;
  QLabel* zklCaption_ = nullptr;
  QPushButton* shoukuan_ = nullptr;
  QGridLayout *infoGrid_ = nullptr, *lastGrid_ = nullptr;
  QList<std::pair<QLabel*, QLabel*>> infoFields_, lastFields_;  // caption and value
  QList<QHBoxLayout*> infoRows_;  // the shop panel's rows of one field
  QList<QFont> infoFonts_;  // the shop panel's own type, caption and value by turns
  QGridLayout* fieldsGrid_ = nullptr;
  QHBoxLayout* salespersonRow_ = nullptr;
  bool compact_ = false, arranged_ = false;
};

}  // namespace kelvo::frontdesk
