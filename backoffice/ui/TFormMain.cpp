#include "backoffice/ui/TFormMain.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

#include "foundation/AppConfig.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "users/PasswordChange.h"
#include "users/ui/TFormChangPWD.h"

namespace kelvo::backoffice {

TFormMain::TFormMain(Session& session, Prompt& prompt, AppConfig& config, QWidget* parent)
    : QMainWindow(parent), session_(session), prompt_(prompt), config_(config) {
  setObjectName(QStringLiteral("TFormMain"));
  setWindowTitle(QStringLiteral("Lanbo商业管理软件主窗口"));
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("mdi"));
  setCentralWidget(mdi_);
}

void TFormMain::prepare() {
  auto* bar = statusBar();
  bar->setObjectName(QStringLiteral("stat1"));
  const QStringList panels{QStringLiteral("用户ID："),
                           session_.CurrentUserId,
                           QStringLiteral("用户名："),
                           session_.CurrentUserName,
                           QStringLiteral("登录时间："),
                           session_.LoginDate.toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
                               session_.clock().now().toString(QStringLiteral("HH:mm:ss")),
                           QString()};
  for (int i = 0; i < panels.size(); ++i) {
    auto* l = new QLabel(panels[i], bar);
    l->setObjectName(QStringLiteral("stat1_%1").arg(i));
    bar->addWidget(l, i == panels.size() - 1 ? 1 : 0);
  }
}

void TFormMain::changeOwnPassword() {
  passwords::changeOwnPassword(session_, prompt_, [this](const QString& caption, ChangePasswordLogic& logic) {
    return TFormChangPWD::run(this, caption, logic, true);
  });
}

void TFormMain::changeReturnPassword() {
  passwords::changeReturnPassword(
      session_, prompt_,
      [this](const QString& caption, ChangePasswordLogic& logic) { return TFormChangPWD::run(this, caption, logic, true); },
      config_.returnPasswordDefault());
}

void TFormMain::closeEvent(QCloseEvent* e) {
  if (prompt_.confirm(QStringLiteral("你确定要退出本程序吗？"))) e->accept();
  else e->ignore();
}

}  // namespace kelvo::backoffice
