#pragma once
#include <QDialog>

#include "users/Login.h"

class QLineEdit;
class QDateEdit;
class QPushButton;

namespace kelvo {

class Session;
class Prompt;

// "登录": the first window of both programs. Accepted on a good login; rejected means the
// program ends.
class TFormLogin : public QDialog {
  Q_OBJECT
public:
  enum class Program { BackOffice, FrontDesk };
  TFormLogin(Session& session, Prompt& prompt, Program program, QWidget* parent = nullptr);

private:
  void tryLogin();

  LoginLogic logic_;
  QLineEdit* Edit_userID;
  QLineEdit* Edit_PWD;
  QDateEdit* dtp1;
  QPushButton* btn_ok;
};

}  // namespace kelvo
