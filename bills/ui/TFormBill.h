#pragma once
#include <QList>
#include <QWidget>

#include "bills/BillLogic.h"
#include "foundation/ui/DataGrid.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kelvo {

class Session;
class Prompt;

// The window every bill kind shares: toolbar, header panel, line grid with its pop-up
// menu, remark, all shaped by the kind's declaration. A kind's window adds only what is
// its own (extra buttons, another line dialog).
class TFormBill : public QWidget {
  Q_OBJECT
 public:
  TFormBill(const BillType& type, Session& session, Prompt& prompt, QWidget* parent = nullptr);
  TFormBill(const BillType& type, QList<GridColumn> columns, Session& session, Prompt& prompt,
            QWidget* parent = nullptr);
  // The grid columns of a declaration.
  static QList<GridColumn> gridColumns(const BillType& type);
  // The till shows some kinds' windows modally: the window inside a dialog, the kind's
  // columns hidden, one creator box. Refused (with the kind's text) while offline.
  static int execAtTill(TFormBill* window, Prompt& prompt, bool offline, QWidget* parent);
  ~TFormBill() override;

  BillLogic& logic() { return logic_; }
  DataGrid* grid() const { return DBGridEh1; }
  QMenu* popupMenu() const { return pm1; }

  // Toolbar and menu actions (public for the tests).
  // A kind's window may do more around these (promotion days, state label).
  virtual void addBill();
  virtual void deleteBill();
  virtual void browse();
  virtual void post();
  void print(int format = 0);
  void exportLines();
  void chooseWarehouse();
  void chooseSecondWarehouse();
  void choosePartner();
  void chooseGoods();
  void enterGoods();
  void editLine();
  void deleteLine();
  void deleteAllLines();
  bool popupAllowed() const;
  // An unposted bill this window made or changed since it showed it (browsing one is no change).
  bool hasUnpostedChanges() const;
  static inline const QString kCloseUnposted =
      QStringLiteral("这张单据还没有生效，确定要关闭吗？（单据已保存，可以用“浏览”找回后再生效）");

  QPushButton* btn_close;
  QPushButton* btn_add;
  QPushButton* btn_del;
  QPushButton* btn_view;
  QPushButton* btn_inure;
  QPushButton* btn_print;
  QPushButton* btn_excel;
  QPushButton* btn_journal = nullptr;  // "日志": the journal's records of this bill (back office only)
  QLineEdit* edt_dh;
  QLineEdit* edt_ckid;
  QLineEdit* edt_ckname;
  QPushButton* btn_selectck;
  QLineEdit* edt_CreateID;
  QLineEdit* edt_CreateName;
  QLineEdit* edt_inureid;
  QLineEdit* edt_inureman;
  QLineEdit* edt_partnerId;    // edt_vid / edt_cid
  QLineEdit* edt_partnerName;  // edt_vname / edt_cname
  QPushButton* btn_partner;    // btn_SelectVid / btn_SelectCid
  QLineEdit* edt_mohu;
  QPushButton* btn_addGoods;
  QCheckBox* chk_inure;
  QLineEdit* edt_bz;
  QLineEdit* edt_djckid = nullptr;    // a second warehouse (transfer)
  QLineEdit* edt_djckname = nullptr;
  QPushButton* btn_selectdjck = nullptr;

 protected:
  // For a type's own toolbar buttons, placed before "退出".
  QPushButton* addToolButton(const QString& text, const char* name, const QString& pic);
  // Runs an action; a database error goes to the general error display.
  void guarded(const std::function<void()>& action);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Closing an unposted bill this window changed asks first (No keeps the window open).
  void closeEvent(QCloseEvent* event) override;
  // A change of the bill made in this window (it stays unposted until "生效").
  void markChanged() { changed_ = true; }
  // The line dialog: TFormAddGoods unless the kind opens its own.
  virtual std::optional<GoodsLine> lineDialog(const GoodsLineInput& in);
  // Shows the header and lines as the logic holds them; a kind's window adds its own boxes.
  virtual void showState();
  Session& session_;
  Prompt& prompt_;

 private:
  void showLines();
  int currentRow() const;

  BillLogic logic_;
  QHBoxLayout* toolbar_;
  DataGrid* DBGridEh1;
  QLineEdit* dbedtbm;
  QMenu* pm1;
  QLabel* title_;
  bool changed_ = false;
};

}  // namespace kelvo
