/*
 * A modal dialog takes the old password and the new one twice, and leaves every check to
 * ChangePasswordLogic. tryAccept hands the three texts to logic_.accept and closes the dialog only
 * when that returns true, so a refused entry keeps it open. run builds the dialog, replaces the
 * title when a caption is given, and returns the new password after acceptance or nullopt
 * otherwise.
 */
#include "users/ui/TFormChangPWD.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ui/MessageBoxPrompt.h"

namespace kelvo {

TFormChangPWD::TFormChangPWD(ChangePasswordLogic& logic, bool enterKeys, QWidget* parent)
    : QDialog(parent), logic_(logic) {
  setObjectName(QStringLiteral("TFormChangPWD"));
  setWindowTitle(QStringLiteral("更改密码"));
  auto makeEdit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
  };
  edt_OldPWD = makeEdit("edt_OldPWD");
  edt_NewPWD = makeEdit("edt_NewPWD");
  edt_NewPWD2 = makeEdit("edt_NewPWD2");
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("请输入旧密码"), edt_OldPWD);
  form->addRow(QStringLiteral("请输入新密码"), edt_NewPWD);
  form->addRow(QStringLiteral("重新入新密码"), edt_NewPWD2);

  auto* btn_ok = new QPushButton(QIcon(programFile(QStringLiteral("pic/ok.png"))), QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  auto* btn_CANCEL =
      new QPushButton(QIcon(programFile(QStringLiteral("pic/cancel.png"))), QStringLiteral("取消"), this);
  btn_CANCEL->setObjectName(QStringLiteral("btn_CANCEL"));
  // Neither button is default or auto-default, so Enter in a field never clicks 确定 by itself; with
  // enterKeys the connections below handle Enter instead.
  for (QPushButton* b : {btn_ok, btn_CANCEL}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_CANCEL);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // SetFixedSize pins the dialog to its layout's size hint, so it cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  if (enterKeys) {
    // Enter walks old, new, repeat, and at the repeat field takes the same path as 确定, so the
    // logic's checks still run first.
    connect(edt_OldPWD, &QLineEdit::returnPressed, edt_NewPWD, qOverload<>(&QWidget::setFocus));
    connect(edt_NewPWD, &QLineEdit::returnPressed, edt_NewPWD2, qOverload<>(&QWidget::setFocus));
    connect(edt_NewPWD2, &QLineEdit::returnPressed, this, &TFormChangPWD::tryAccept);
  }
  connect(btn_ok, &QPushButton::clicked, this, &TFormChangPWD::tryAccept);
  connect(btn_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormChangPWD::tryAccept() {
  if (logic_.accept(edt_OldPWD->text(), edt_NewPWD->text(), edt_NewPWD2->text())) accept();
}

QString TFormChangPWD::newPassword() const {
  // Read only after exec returned Accepted, so logic_.accept has already passed these texts.
  return logic_.kind() == ChangePasswordLogic::Kind::LoginPassword ? edt_NewPWD->text() : edt_NewPWD2->text();
}

std::optional<QString> TFormChangPWD::run(QWidget* parent, const QString& caption, ChangePasswordLogic& logic,
                                          bool enterKeys) {
  TFormChangPWD w(logic, enterKeys, parent);
  if (!caption.isEmpty()) w.setWindowTitle(caption);
  // Cancel, Escape or closing the window all give nullopt; only tryAccept's accept leads to a
  // returned password.
  if (w.exec() != QDialog::Accepted) return std::nullopt;
  return w.newPassword();
}

}  // namespace kelvo
