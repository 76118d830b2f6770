/*
 * Builds the login dialog from an optional banner image, the product title, fields for user name,
 * password and date, and OK plus cancel or exit buttons. Enter in the user name field moves focus
 * to the password only when a name was typed. Enter in the password field, or the OK button, calls
 * tryLogin. tryLogin hands all three values to the LoginLogic member and accepts the dialog only
 * when it reports Accepted. Any other result leaves the dialog open for another try.
 */
#include "users/ui/TFormLogin.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Product.h"
#include "foundation/Session.h"
#include "foundation/ui/MessageBoxPrompt.h"

namespace kelvo {

TFormLogin::TFormLogin(Session& session, Prompt& prompt, Program program, QWidget* parent)
    : QDialog(parent), logic_(session, prompt) {
  setObjectName(QStringLiteral("TFormLogin"));
  setWindowTitle(QStringLiteral("登录"));

  auto* Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  // A missing or unreadable picture gives a null pixmap, so the label is hidden rather than
  // leaving an empty gap. A picture that loads is scaled to 360 pixels wide and keeps its aspect
  // ratio.
  const QPixmap pic(programFile(QStringLiteral("pic/login.jpg")));
  if (!pic.isNull()) Image1->setPixmap(pic.scaledToWidth(360, Qt::SmoothTransformation));
  else Image1->hide();

  auto* lbl3 = new QLabel(product::kName + QStringLiteral("商业管理软件"), this);
  lbl3->setObjectName(QStringLiteral("lbl3"));
  QFont f = lbl3->font();
  f.setPointSize(f.pointSize() + 6);
  f.setBold(true);
  lbl3->setFont(f);
  lbl3->setAlignment(Qt::AlignCenter);

  Edit_userID = new QLineEdit(this);
  Edit_userID->setObjectName(QStringLiteral("Edit_userID"));
  Edit_PWD = new QLineEdit(this);
  Edit_PWD->setObjectName(QStringLiteral("Edit_PWD"));
  Edit_PWD->setEchoMode(QLineEdit::Password);
  // The date starts at the session clock's today and goes to the login check together with the
  // user and password.
  dtp1 = new QDateEdit(session.clock().today(), this);
  dtp1->setObjectName(QStringLiteral("dtp1"));
  dtp1->setCalendarPopup(true);
  dtp1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("用户名："), Edit_userID);
  form->addRow(QStringLiteral("密  码："), Edit_PWD);
  form->addRow(QStringLiteral("日期："), dtp1);

  btn_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  // Only the back office says cancel; the front desk says exit. Both buttons reject the dialog.
  auto* cancel = new QPushButton(program == Program::BackOffice ? QStringLiteral("取消(&C)") : QStringLiteral("退出(&C)"),
                                 this);
  cancel->setObjectName(program == Program::BackOffice ? QStringLiteral("btn_cancel") : QStringLiteral("btn_close"));
  // Enter is handled by the fields themselves, not by a default button.
  for (QPushButton* b : {btn_ok, cancel}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Image1);
  layout->addWidget(lbl3);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // SetFixedSize pins the window to its layout's size hint, so the user can't resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(Edit_userID, &QLineEdit::returnPressed, this, [this] {
    if (!Edit_userID->text().trimmed().isEmpty()) Edit_PWD->setFocus();
  });
  connect(Edit_PWD, &QLineEdit::returnPressed, this, &TFormLogin::tryLogin);
  connect(btn_ok, &QPushButton::clicked, this, &TFormLogin::tryLogin);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  Edit_userID->setFocus();
}

void TFormLogin::tryLogin() {
  if (logic_.login(Edit_userID->text(), Edit_PWD->text(), dtp1->date()) == LoginLogic::Result::Accepted) accept();
}

}  // namespace kelvo
