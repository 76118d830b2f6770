/*
 * Runs the batch creation dialog, which collects a start and an end card number. OK runs
 * MemberLogic::checkBatch on the two texts and accepts only when it returns a range, leaving
 * checkBatch's message shown otherwise. The caller then reads startText and endText and passes
 * them, with a card type, to createBatch. The dialog itself touches no database.
 */
#include "members/ui/TFormPlAddVip.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ui/MessageBoxPrompt.h"

namespace kelvo {

TFormPlAddVip::TFormPlAddVip(MemberLogic& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
  setObjectName(QStringLiteral("TFormPlAddVip"));
  setWindowTitle(QStringLiteral("优惠卡批量增加"));
  auto* note = new QLabel(QStringLiteral("请输入超始号码和结束号码"), this);
  edt1 = new QLineEdit(this);
  edt1->setObjectName(QStringLiteral("edt1"));
  edt2 = new QLineEdit(this);
  edt2->setObjectName(QStringLiteral("edt2"));
  for (QLineEdit* e : {edt1, edt2}) {
    e->setToolTip(MemberLogic::kBatchNumberHint);
    // Eighteen digits always fit in qint64, whose maximum has nineteen, so the 18-character limit
    // keeps any all-digit number within BatchRange's range.
    e->setMaxLength(18);
  }
  auto* hint = new QLabel(MemberLogic::kBatchNumberHint, this);
  hint->setWordWrap(true);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("起始号码"), edt1);
  form->addRow(QStringLiteral("结束号码"), edt2);

  auto* btn_ok = new QPushButton(QIcon(programFile(QStringLiteral("pic/ok.png"))), QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  auto* btn_cancel =
      new QPushButton(QIcon(programFile(QStringLiteral("pic/cancel.png"))), QStringLiteral("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  for (QPushButton* b : {btn_ok, btn_cancel}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addLayout(form);
  layout->addWidget(hint);
  layout->addLayout(buttons);
  setMinimumWidth(340);

  connect(btn_ok, &QPushButton::clicked, this, &TFormPlAddVip::tryAccept);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  edt1->setFocus();
}

// The raw texts are returned, not the checked range, so createBatch receives and parses the same
// strings again.
QString TFormPlAddVip::startText() const { return edt1->text(); }
QString TFormPlAddVip::endText() const { return edt2->text(); }

void TFormPlAddVip::tryAccept() {
  // Only whether a range came back matters here; the range itself is discarded.
  if (logic_.checkBatch(edt1->text(), edt2->text())) accept();
}

}  // namespace kelvo
