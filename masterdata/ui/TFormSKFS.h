#pragma once
#include <QDialog>
#include <QWidget>
#include <functional>

#include "masterdata/Tenders.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace kelvo {

class DataGrid;
class Session;
class Prompt;

// "编辑收款方式". onOk runs the logic; the dialog closes only when it returns true.
class TFormEditSKFS : public QDialog {
  Q_OBJECT
 public:
  using OkHandler = std::function<bool(const Tender&)>;
  TFormEditSKFS(OkHandler onOk, QWidget* parent = nullptr);
  ~TFormEditSKFS() override;
  Tender fields() const;
  void setFields(const Tender& t);
  void pressOk();

  QLineEdit* edt_code;
  QLineEdit* edt_name;
  QComboBox* cbb_kind;
  QSpinBox* edt_sortno;
  QCheckBox* chk_givechange;
  QCheckBox* chk_opendrawer;
  QCheckBox* chk_refund;
  QCheckBox* chk_counted;
  QCheckBox* chk_active;

 private:
  void kindChanged();
  OkHandler onOk_;
};

// "收款方式": the tenders the till offers, in their order.
class TFormSKFS : public QWidget {
  Q_OBJECT
 public:
  TFormSKFS(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  ~TFormSKFS() override;
  void refresh();
  void add();
  void edit();
  void deactivate();
  DataGrid* grid() const { return DBGridEh1; }

 private:
  Tender current() const;
  Prompt& prompt_;
  TenderLogic logic_;
  DataGrid* DBGridEh1;
};

}  // namespace kelvo
