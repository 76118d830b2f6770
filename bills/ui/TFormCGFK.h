#pragma once
#include <QDialog>
#include <QWidget>

#include "bills/Payments.h"

class QDateEdit;
class QLineEdit;
class QRadioButton;

namespace kelvo {

class DataGrid;
class Session;
class Prompt;

// "选择付款人员": picks the paying (collecting) person and the remark, and asks before OK.
class TFormFuKuanMan : public QDialog {
  Q_OBJECT
public:
  TFormFuKuanMan(PaymentLogic& logic, QString dh, QWidget* parent = nullptr);
  void find();   // "查找&S"
  void choose(); // "确定"
  QString userid() const;
  QString remark() const;

  QLineEdit* edt_username;
  DataGrid* grid;
  QLineEdit* dbedtuserid;
  QLineEdit* edt_FuKuanRemark;

private:
  PaymentLogic& logic_;
  QString dh_;
  QString username_;
};

// "采购付款" / "批发收款": posted bills by payment state, marked paid or collected one at a time.
class PaymentWindow : public QWidget {
  Q_OBJECT
public:
  PaymentWindow(Session& session, Prompt& prompt, PaymentKind kind, QWidget* parent = nullptr);
  void refresh();
  void mark();  // "付款" / "收款"
  void exportList();
  void printList();

  PaymentLogic& logic() { return logic_; }
  DataGrid* grid() const { return DBGridEh1; }
  QDateEdit* dtp1;
  QDateEdit* dtp2;
  QLineEdit* edt_partner;
  QRadioButton* rb_paid;
  QRadioButton* rb_unpaid;
  QRadioButton* rb_all;
  // Runs the person dialog; tests replace it. Returns false on cancel.
  std::function<bool(TFormFuKuanMan&)> runDialog;

private:
  Session& session_;
  Prompt& prompt_;
  PaymentLogic logic_;
  DataGrid* DBGridEh1;
};

class TFormCGFK : public PaymentWindow {
  Q_OBJECT
public:
  TFormCGFK(Session& session, Prompt& prompt, QWidget* parent = nullptr)
      : PaymentWindow(session, prompt, PaymentKind::Purchase, parent) {}
};

class TFormPFSK : public PaymentWindow {
  Q_OBJECT
public:
  TFormPFSK(Session& session, Prompt& prompt, QWidget* parent = nullptr)
      : PaymentWindow(session, prompt, PaymentKind::Wholesale, parent) {}
};

}  // namespace kelvo
