#pragma once
#include <functional>
#include <QDialog>

class QLineEdit;
class QLabel;

namespace kelvo {
class Db;
class DataGrid;
class Session;
class Prompt;
}

namespace kelvo::frontdesk {

// "锁定": only the logged-in cashier's password closes it; no cancel.
class TFormLock : public QDialog {
  Q_OBJECT
public:
  TFormLock(Session& session, Prompt& prompt, QWidget* parent = nullptr);

protected:
  void reject() override {}  // Esc and the close box do not unlock

private:
  void tryUnlock();
  Session& session_;
  Prompt& prompt_;
  QLineEdit* edt_pwd;
};

// "选择营业员": salespeople of set "04"; OK leaves the chosen one in userId()/userName().
class TFormSelectUser : public QDialog {
  Q_OBJECT
public:
  TFormSelectUser(Db& db, Prompt& prompt, QWidget* parent = nullptr);
  QString userId() const { return userId_; }
  QString userName() const { return userName_; }

protected:
  void keyPressEvent(QKeyEvent* e) override;

private:
  void search();
  void choose();
  Db& db_;
  Prompt& prompt_;
  QLineEdit* edt_name;
  DataGrid* grid_;
  QString userId_, userName_;
};

// "请输入密码": the return password.
class TFormInputPWD : public QDialog {
  Q_OBJECT
public:
  // The sale's return gate checks the typed password (and unlocks the return on success).
  TFormInputPWD(std::function<bool(const QString&)> check, QWidget* parent = nullptr);

private:
  void check();
  std::function<bool(const QString&)> check_;
  QLineEdit* edt_pwd;
};

}  // namespace kelvo::frontdesk
