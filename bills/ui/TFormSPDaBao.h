#pragma once
#include <QWidget>
#include <functional>

#include "bills/BundleLogic.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;

namespace kelvo {

class DataGrid;
class Session;
class Prompt;

// "商品打包": composes a bundle goods; the logic is BundleLogic.
class TFormSPDaBao : public QWidget {
  Q_OBJECT
 public:
  TFormSPDaBao(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  ~TFormSPDaBao() override;

  BundleLogic& logic() { return logic_; }
  DataGrid* grid() const { return DBGridEh1; }

  void addBill();
  void saveBill();
  void browse();
  void deleteBill();
  void chooseCategory();
  void chooseGoods();
  void enterGoods();
  void editLine();
  void deleteLine();
  void deleteAllLines();
  // Keeps an unsaved bill's typing; a failure is reported. True when the window may close.
  bool storeOnClose();

  QPushButton *btn_close, *btn_add, *btn_inure, *btn_view, *btn_del, *btn3, *btn_addsp;
  QLineEdit *edt_dbtm, *edt_dbmc, *edt_dbdw, *edt_lsj, *edt_hyj, *edt_pfj, *edt_dbbm, *edt_lbid, *edt_lbname, *edt_addtm,
      *edt_dh, *edt_CreateID, *edt_CreateName, *edt_inureID, *edt_InureMan, *edt_bz;
  QCheckBox *chk_tj, *chk_inure;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void guarded(const std::function<void()>& action);
  void takeTyping();   // the header boxes into the logic
  void showState();
  void showPrices();
  int currentRow() const;

  Session& session_;
  Prompt& prompt_;
  BundleLogic logic_;
  QWidget* pnl2;
  QWidget* pnl3;
  DataGrid* DBGridEh1;
  QMenu* pm1;
};

// "打包商品查询": saved bundles and their components.
class TFormDABAOSEE : public QWidget {
  Q_OBJECT
 public:
  TFormDABAOSEE(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  void find();

  QLineEdit* edt1;
  QPushButton *btn_find, *btn_close;
  DataGrid* upper;
  DataGrid* lower;

 private:
  void showComponents(int row);
  Session& session_;
  Prompt& prompt_;
  QLineEdit* dbedt1;
};

}  // namespace kelvo
