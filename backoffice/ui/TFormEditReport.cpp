/*
 * A small dialog for a report's name and remark. setValues fills both fields and can make the name
 * read-only. confirm lets ReportTemplates::acceptName judge the name and closes with accept only
 * when it agrees. reportName and remark return the trimmed texts.
 */
#include "backoffice/ui/TFormEditReport.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "backoffice/ReportTemplates.h"

namespace kelvo {

TFormEditReport::TFormEditReport(ReportTemplates& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
  setObjectName(QStringLiteral("TFormEditReport"));
  setWindowTitle(QStringLiteral("编辑报表名称"));
  edt_ReportName = new QLineEdit(this);
  edt_ReportName->setObjectName(QStringLiteral("edt_ReportName"));
  edt_Remark = new QLineEdit(this);
  edt_Remark->setObjectName(QStringLiteral("edt_Remark"));
  // Enter in the remark field confirms. Neither button is auto-default, so Enter in the name field
  // does not press either of them.
  connect(edt_Remark, &QLineEdit::returnPressed, this, &TFormEditReport::confirm);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("报表名称"), edt_ReportName);
  form->addRow(QStringLiteral("报表备注"), edt_Remark);
  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_cancel = new QPushButton(QStringLiteral("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  btn_ok->setAutoDefault(false);
  btn_cancel->setAutoDefault(false);
  connect(btn_ok, &QPushButton::clicked, this, &TFormEditReport::confirm);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(form);
  lay->addLayout(buttons);
  resize(360, 130);
}

void TFormEditReport::setValues(const QString& name, const QString& remark, bool nameEditable) {
  edt_ReportName->setText(name);
  edt_ReportName->setReadOnly(!nameEditable);
  edt_Remark->setText(remark);
}

// Both getters trim, so leading or trailing spaces are never handed back to the caller.
QString TFormEditReport::reportName() const { return edt_ReportName->text().trimmed(); }
QString TFormEditReport::remark() const { return edt_Remark->text().trimmed(); }

void TFormEditReport::confirm() {
  // acceptName gets the raw, untrimmed text. The dialog stays open whenever it answers no.
  if (logic_.acceptName(edt_ReportName->text())) accept();
}

}  // namespace kelvo
