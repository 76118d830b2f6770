/*
 * Declares the three warehouse windows. The edit dialog's input boxes are public, so TFormCKZL can
 * prefill them through setFields and lock the key box. The list widget owns a WarehouseLogic built
 * from the session's database in its constructor. The picker returns its choice as a PickedCode.
 */
#pragma once
#include <QDialog>
#include <QWidget>
#include <functional>

#include "masterdata/Pickers.h"
#include "masterdata/Warehouses.h"

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

namespace kelvo {

class DataGrid;
class Session;
class Prompt;

// "编辑仓库资料". onOk runs the logic; the dialog closes only when it returns true.
class TFormEditCKZL : public QDialog {
  Q_OBJECT
 public:
  using OkHandler = std::function<bool(const WarehouseFields&)>;
  TFormEditCKZL(OkHandler onOk, QWidget* parent = nullptr);
  ~TFormEditCKZL() override;
  WarehouseFields fields() const;
  void setFields(const WarehouseFields& f);
  void pressOk();

  // edt_ckid is public so the list window can disable it when editing an existing warehouse.
  QLineEdit* edt_ckid;
  QLineEdit* edt_ckname;
  QDoubleSpinBox* edt_upsl;
  QDoubleSpinBox* edt_downsl;
  QDoubleSpinBox* edt_upje;
  QDoubleSpinBox* edt_downje;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  OkHandler onOk_;
};

// "仓库资料".
class TFormCKZL : public QWidget {
  Q_OBJECT
 public:
  TFormCKZL(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  ~TFormCKZL() override;
  void refresh();
  void add();
  void edit();
  void remove();
  DataGrid* grid() const { return DBGridEh1; }

 private:
  Session& session_;
  Prompt& prompt_;
  // logic_ is built from the session's Db and the same Prompt, so its messages appear through this
  // window's prompt.
  WarehouseLogic logic_;
  DataGrid* DBGridEh1;
  // This hidden box mirrors the current row's ckid after each row change and each refresh.
  QLineEdit* dbedtckid;
};

// "选择仓库".
class TFormSelectCK : public QDialog {
  Q_OBJECT
 public:
  TFormSelectCK(Session& session, Prompt& prompt, QWidget* parent = nullptr);
  ~TFormSelectCK() override;
  std::optional<PickedCode> chosen() const;
  void pressOk();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DataGrid* DBGridEh1;
  // This visible "已选中" box holds the current ckid; chosen() uses its text as the code.
  QLineEdit* dbedtckid;
};

}  // namespace kelvo
