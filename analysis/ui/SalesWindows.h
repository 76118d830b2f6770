#pragma once
// The sales stream and summaries: child windows of the back office over the open or the
// closed sales, and the till's modal copies over the open ones.
#include "analysis/SalesQueries.h"
#include "foundation/ui/QueryWindow.h"

class QLineEdit;
class QRadioButton;
class QComboBox;

namespace kelvo {

// Where the window runs: the back office, or the till (open sales only, seeme enforced).
enum class SalesPlace { BackOffice, Till };

// The boxes every sales window may carry: "数据类型", "收银员", "仓库", and at a chain's head
// office "门店" with the shop column of the rows.
class SalesQueryWindow : public QueryWindow {
  Q_OBJECT
public:
  struct Boxes {
    bool cashier = false;
    bool warehouse = false;
    int shopColumnAt = 0;  // where the head office's "门店" column goes; -1: the rows have none
  };
  SalesQueryWindow(Session& session, Prompt& prompt, SalesPlace place, QueryDefinition def, QueryWindowSpec spec,
                   Boxes boxes, QWidget* parent = nullptr);

  QRadioButton* currentButton() const { return rb_current; }
  QRadioButton* historyButton() const { return rb_history; }
  QLineEdit* cashierBox() const { return edt_syyid; }
  QComboBox* warehouseBox() const { return cbb_ckid; }
  QComboBox* shopBox() const { return cbb_shop; }  // nullptr outside a head office
  // The data type of the rows shown: the one chosen at the last refresh.
  SalesData shownData() const { return shown_; }

  // Runs a till copy as a modal dialog over `parent`.
  static void runModal(SalesQueryWindow* w, QWidget* parent);

protected:
  QHash<QString, QVariant> values() const override;
  Session& session_;
  Prompt& prompt_;
  SalesPlace place_;

private:
  QRadioButton* rb_current = nullptr;
  QRadioButton* rb_history = nullptr;
  QLineEdit* edt_syyid = nullptr;
  QComboBox* cbb_ckid = nullptr;
  QComboBox* cbb_shop = nullptr;
  mutable SalesData shown_ = SalesData::Current;
};

// "销售流水查询": the headers above, the selected sale's lines below, from the same tables.
class TFormSaleStreamy : public SalesQueryWindow {
  Q_OBJECT
public:
  TFormSaleStreamy(Session& session, Prompt& prompt, SalesPlace place = SalesPlace::BackOffice,
                   QString receiptPrinter = {}, QWidget* parent = nullptr);
  DataGrid* lineGrid() const { return DBGridEh2; }
  void showLines();
  // "重打小票": the current sale through the receipt template, as at checkout. False when
  // nothing was printed (no current sale, or the failure told).
  bool reprint();
  static void runFrontDesk(Session& session, Prompt& prompt, QWidget* parent, const QString& receiptPrinter);

private:
  DataGrid* DBGridEh2 = nullptr;
  QString receiptPrinter_;
};

// "收银汇总查询"
class TFormSaleCollect : public SalesQueryWindow {
  Q_OBJECT
public:
  TFormSaleCollect(Session& session, Prompt& prompt, SalesPlace place = SalesPlace::BackOffice,
                   QWidget* parent = nullptr);
  static void runFrontDesk(Session& session, Prompt& prompt, QWidget* parent);
};

// "商品销售汇总"
class TFormSPCollect : public SalesQueryWindow {
  Q_OBJECT
public:
  TFormSPCollect(Session& session, Prompt& prompt, SalesPlace place = SalesPlace::BackOffice,
                 QWidget* parent = nullptr);
  static void runFrontDesk(Session& session, Prompt& prompt, QWidget* parent);
};

// "商品销售明细"
class TFormSPSaleDEtail : public SalesQueryWindow {
  Q_OBJECT
public:
  TFormSPSaleDEtail(Session& session, Prompt& prompt, QWidget* parent = nullptr);
};

}  // namespace kelvo
