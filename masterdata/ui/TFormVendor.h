/*
 * Declares the vendor and client screens: an edit dialog that hands its fields to a
 * caller-supplied OkHandler and closes only on true, a list widget that keeps its own PartnerLogic
 * beside a borrowed Session and Prompt, and a picker dialog whose partner kind is derived from a
 * bill kind. Session and Prompt are held by reference, so each must outlive the widget that uses
 * it.
 */
#pragma once
#include <QDialog>
#include <QWidget>
#include <functional>

#include "masterdata/Partners.h"
#include "masterdata/Pickers.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace kelvo {

class DataGrid;
class Session;
class Prompt;

// "编辑供应商资料" / "编辑客户资料". onOk runs the logic; the dialog closes only when it
// returns true.
class TFormEditPartner : public QDialog {
  Q_OBJECT
 public:
  using OkHandler = std::function<bool(const PartnerFields&)>;
  // kind is kept in kind_ and onOk in onOk_; the vendor and client subclasses below take only the
  // handler.
  TFormEditPartner(PartnerKind kind, OkHandler onOk, QWidget* parent = nullptr);
  ~TFormEditPartner() override;
  PartnerFields fields() const;
  void setFields(const PartnerFields& f);
  void pressOk();

  QLineEdit* edt_id;
  QLineEdit* edt_name;
  QLineEdit* edt_addr;
  QLineEdit* edt_tel;
  QLineEdit* edt_fax;
  QLineEdit* edt_man;
  QLineEdit* edt_remark;
  QCheckBox* chk_stoped;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PartnerKind kind_;
  OkHandler onOk_;
};

class TFormEditVendor : public TFormEditPartner {
  Q_OBJECT
 public:
  TFormEditVendor(OkHandler onOk, QWidget* parent = nullptr);
};

class TFormEditClient : public TFormEditPartner {
  Q_OBJECT
 public:
  TFormEditClient(OkHandler onOk, QWidget* parent = nullptr);
};

// "供应商资料" / "客户资料": search bar, list, add, edit, export, print.
class TFormPartnerList : public QWidget {
  Q_OBJECT
 public:
  TFormPartnerList(PartnerKind kind, Session& session, Prompt& prompt, QWidget* parent = nullptr);
  ~TFormPartnerList() override;
  void find();
  void add();
  void edit();
  void exportList();
  void print();
  DataGrid* grid() const { return DBGridEh1; }

 private:
  void showRows(RowSet rows);
  Session& session_;
  Prompt& prompt_;
  PartnerKind kind_;
  // Held by value, unlike session_ and prompt_, so each list widget has its own logic instance.
  PartnerLogic logic_;
  QComboBox* cbb_tiaojian;
  QComboBox* cbb_gjz;
  QLineEdit* edt_neirong;
  QCheckBox* chk_stoped;
  DataGrid* DBGridEh1;
  QLineEdit* dbedt_id;
};

class TFormVendor : public TFormPartnerList {
  Q_OBJECT
 public:
  TFormVendor(Session& session, Prompt& prompt, QWidget* parent = nullptr);
};

class TFormClient : public TFormPartnerList {
  Q_OBJECT
 public:
  TFormClient(Session& session, Prompt& prompt, QWidget* parent = nullptr);
};

// "选择供应商" / "选择客户": vendors or clients by the bill kind.
class TFormSelectVid : public QDialog {
  Q_OBJECT
 public:
  // billKind decides whether vendors or clients are offered; the dialog keeps the outcome in
  // kind_.
  TFormSelectVid(Session& session, Prompt& prompt, const QString& billKind,
                 QWidget* parent = nullptr);
  ~TFormSelectVid() override;
  void search();
  void pressOk();
  // An optional result, so callers must handle the case where nothing was chosen.
  std::optional<PickedCode> chosen() const;

 protected:
  // Overridden so the dialog can see events of the objects it watches before they handle them.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Session& session_;
  Prompt& prompt_;
  // Optional: the dialog can exist with no partner kind chosen.
  std::optional<PartnerKind> kind_;
  QLineEdit* edt_tiaojian;
  DataGrid* DBGridEh1;
  QLineEdit* dbedtvid;
  std::optional<QString> searchedText_;  // what the rows on show were searched for
  QTimer* typing_;                       // searches a moment after the last key
};

}  // namespace kelvo
