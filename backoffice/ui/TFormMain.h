#pragma once
#include <QMainWindow>

class QMdiArea;

namespace kelvo {
class Session;
class Prompt;
class AppConfig;
}

namespace kelvo::backoffice {

// The back office's frame: child windows open inside it.
class TFormMain : public QMainWindow {
  Q_OBJECT
public:
  TFormMain(Session& session, Prompt& prompt, AppConfig& config, QWidget* parent = nullptr);
  void prepare();  // once, after the login

  // "登陆密码修改" and "修改退货密码".
  void changeOwnPassword();
  void changeReturnPassword();

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  Session& session_;
  Prompt& prompt_;
  AppConfig& config_;
  QMdiArea* mdi_;
};

}  // namespace kelvo::backoffice
