/*
 * A dialog for a permission set's code and name; the caller's check runs on 确定 or on Enter in the
 * name field, and the dialog is accepted only when that check returns true or when no check was
 * supplied. setValues fills the fields before exec, and id and name return the raw, untrimmed
 * texts afterwards.
 */
#include "users/ui/TFormEditPurview.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ui/MessageBoxPrompt.h"

namespace kelvo {

TFormEditPurview::TFormEditPurview(Check check, QWidget* parent) : QDialog(parent), check_(std::move(check)) {
  setObjectName(QStringLiteral("TFormEditPurview"));
  setWindowTitle(QStringLiteral("编辑权限资料"));
  edt_Pid = new QLineEdit(this);
  edt_Pid->setObjectName(QStringLiteral("edt_Pid"));
  edt_Pname = new QLineEdit(this);
  edt_Pname->setObjectName(QStringLiteral("edt_Pname"));
  edt_Pname->setMinimumWidth(220);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("权限编号"), edt_Pid);
  form->addRow(QStringLiteral("权限名称"), edt_Pname);

  auto* btn_ok = new QPushButton(QIcon(programFile(QStringLiteral("pic/ok.png"))), QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  auto* btn_cancel =
      new QPushButton(QIcon(programFile(QStringLiteral("pic/cancel.png"))), QStringLiteral("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  // Not auto-default, so Enter in a line edit follows the returnPressed connections below instead
  // of clicking a button.
  for (QPushButton* b : {btn_ok, btn_cancel}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Enter in the code field only moves focus to the name; Enter in the name field submits.
  connect(edt_Pid, &QLineEdit::returnPressed, edt_Pname, qOverload<>(&QWidget::setFocus));
  connect(edt_Pname, &QLineEdit::returnPressed, this, &TFormEditPurview::tryAccept);
  connect(btn_ok, &QPushButton::clicked, this, &TFormEditPurview::tryAccept);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// With idReadOnly the code cannot be changed and focus starts at the name; otherwise focus is left
// as it is.
void TFormEditPurview::setValues(const QString& id, const QString& name, bool idReadOnly) {
  edt_Pid->setText(id);
  edt_Pname->setText(name);
  edt_Pid->setReadOnly(idReadOnly);
  if (idReadOnly) edt_Pname->setFocus();
}

QString TFormEditPurview::id() const { return edt_Pid->text(); }
QString TFormEditPurview::name() const { return edt_Pname->text(); }

void TFormEditPurview::tryAccept() {
  // An empty check accepts unconditionally; a false result leaves the dialog open with the typed
  // values intact.
  if (!check_ || check_(id(), name())) accept();
}

}  // namespace kelvo
