#include "frontdesk/ui/TFormMain.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "users/Permissions.h"

namespace kelvo::frontdesk {

TFormMain::TFormMain(Session& session, Prompt& prompt, QWidget* parent)
    : QMainWindow(parent), session_(session), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormMain"));
  setWindowTitle(QStringLiteral("Lanbo商业管理软件主窗口"));
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  lbl_mode = new QLabel(central);
  lbl_mode->setObjectName(QStringLiteral("lbl_mode"));
  QFont f = lbl_mode->font();
  f.setPointSize(f.pointSize() + 8);
  lbl_mode->setFont(f);
  lbl_mode->setAlignment(Qt::AlignCenter);
  layout->addStretch();
  layout->addWidget(lbl_mode);
  layout->addStretch();
  setCentralWidget(central);
}

bool TFormMain::prepare() {
  auto* bar = statusBar();
  bar->setObjectName(QStringLiteral("stat1"));
  const QStringList panels{QStringLiteral("用户ID："), session_.CurrentUserId, QStringLiteral("用户名："),
                           session_.CurrentUserName, QStringLiteral("登录时间："),
                           session_.clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           QStringLiteral("版本："), QStringLiteral("20111009")};
  for (const QString& p : panels) bar->addWidget(new QLabel(p, bar));
  try {
    if (!mayUseTill(frontDeskFlagsOf(session_.db(), session_.CurrentUserId), prompt_)) return false;
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  lbl_mode->setText(session_.IsOnline ? QStringLiteral("联机模式") : QStringLiteral("脱机模式"));
  return true;
}

void TFormMain::closeEvent(QCloseEvent* e) {
  if (prompt_.confirm(QStringLiteral("你确定要退出前台收银程序吗？"))) e->accept();
  else e->ignore();
}

}  // namespace kelvo::frontdesk
