/*
 * Builds the card type editor: code, name, one of three kinds, discount rate, points flag, note,
 * and the rule that turns every so many points into an amount of money. Clicking a kind button
 * runs chooseKind, which reads the whole type from the widgets, lets CardType::applyKind set the
 * rate and points flag for that kind, and writes those two back. Only the discount kind leaves the
 * rate editable. For a new type, the code is checked through CardTypeLogic::codeTaken when its box
 * finishes editing. OK accepts only after CardTypeLogic::check, and setType and type() move a
 * CardType in and out of the widgets.
 */
#include "members/ui/TFormEditYHKType.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/ui/MessageBoxPrompt.h"

namespace kelvo {

TFormEditYHKType::TFormEditYHKType(CardTypeLogic& logic, bool editing, QWidget* parent)
    : QDialog(parent), logic_(logic), editing_(editing) {
  setObjectName(QStringLiteral("TFormEditYHKType"));
  setWindowTitle(QStringLiteral("编辑优惠卡类别"));
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };
  edt_id = new QLineEdit(this);
  named(edt_id, "edt_id");
  // When editing, the code is read-only, and codeLeft skips its check because it returns early
  // when editing_ is set.
  edt_id->setReadOnly(editing);
  edt_name = new QLineEdit(this);
  named(edt_name, "edt_name");
  rb_HYJ = new QRadioButton(QStringLiteral("会员价"), this);
  named(rb_HYJ, "rb_HYJ");
  rb_ZKJ = new QRadioButton(QStringLiteral("折扣价"), this);
  named(rb_ZKJ, "rb_ZKJ");
  rb_JFK = new QRadioButton(QStringLiteral("积分卡"), this);
  named(rb_JFK, "rb_JFK");
  edt_zkl = new QDoubleSpinBox(this);
  named(edt_zkl, "edt_zkl");
  edt_zkl->setDecimals(2);
  // The rate is kept between 0.01 and 1.0 with two decimals, so it can never be zero or above one;
  // each arrow step changes it by 0.05.
  edt_zkl->setRange(0.01, 1.0);
  edt_zkl->setSingleStep(0.05);
  chk_JF = new QCheckBox(QStringLiteral("可否积分"), this);
  named(chk_JF, "chk_JF");
  edt_BZ = new QLineEdit(this);
  named(edt_BZ, "edt_BZ");
  chk_jfzje = new QCheckBox(QStringLiteral("可否积分转金额"), this);
  named(chk_jfzje, "chk_jfzje");
  edt_qzjf = new QDoubleSpinBox(this);
  named(edt_qzjf, "edt_qzjf");
  edt_zhje = new QDoubleSpinBox(this);
  named(edt_zhje, "edt_zhje");
  // Points and amount both take 0 to 99999999 with two decimals; for example, 100 and 5 read as "每
  // 100 分 转 5 元".
  for (QDoubleSpinBox* s : {edt_qzjf, edt_zhje}) {
    s->setDecimals(2);
    s->setRange(0, 99999999);
  }

  auto* kinds = new QHBoxLayout;
  kinds->addWidget(rb_HYJ);
  kinds->addWidget(rb_ZKJ);
  kinds->addWidget(rb_JFK);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("编号："), edt_id);
  form->addRow(QStringLiteral("名称："), edt_name);
  form->addRow(QString(), kinds);
  form->addRow(QStringLiteral("折扣率："), edt_zkl);
  form->addRow(QString(), chk_JF);
  form->addRow(QStringLiteral("备注："), edt_BZ);
  form->addRow(QString(), chk_jfzje);

  auto* group = new QGroupBox(QStringLiteral("积分转金额"), this);
  auto* gl = new QHBoxLayout(group);
  gl->addWidget(new QLabel(QStringLiteral("每"), group));
  gl->addWidget(edt_qzjf);
  gl->addWidget(new QLabel(QStringLiteral("分"), group));
  gl->addWidget(new QLabel(QStringLiteral("转"), group));
  gl->addWidget(edt_zhje);
  gl->addWidget(new QLabel(QStringLiteral("元"), group));

  auto* btn_ok = new QPushButton(QIcon(programFile(QStringLiteral("pic/ok.png"))), QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  auto* btn_cancel =
      new QPushButton(QIcon(programFile(QStringLiteral("pic/cancel.png"))), QStringLiteral("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  // No auto-default buttons, so Enter in a box does not press OK.
  for (QPushButton* b : {btn_ok, btn_cancel}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(group);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // clicked fires only for user clicks, not for setChecked, so code that sets a button must call
  // chooseKind itself.
  connect(rb_HYJ, &QRadioButton::clicked, this, [this] { chooseKind(kMemberPrice); });
  connect(rb_ZKJ, &QRadioButton::clicked, this, [this] { chooseKind(kDiscount); });
  connect(rb_JFK, &QRadioButton::clicked, this, [this] { chooseKind(kPointsCard); });
  // editingFinished fires on Enter and on focus loss, so the code is checked either way.
  connect(edt_id, &QLineEdit::editingFinished, this, &TFormEditYHKType::codeLeft);
  connect(btn_ok, &QPushButton::clicked, this, &TFormEditYHKType::tryAccept);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);

  // setChecked does not emit clicked, so the member price rule is applied here explicitly.
  rb_HYJ->setChecked(true);
  chooseKind(kMemberPrice);
  (editing ? edt_name : edt_id)->setFocus();
}

// The other fields are read from the widgets only to build the CardType; only the rate, its
// enabled state and the points flag are written back.
void TFormEditYHKType::chooseKind(int kind) {
  CardType t = type();
  t.applyKind(kind);
  edt_zkl->setValue(t.zkl);
  // Every kind except discount disables the rate.
  edt_zkl->setEnabled(kind == kDiscount);
  chk_JF->setChecked(t.jf);
}

void TFormEditYHKType::setType(const CardType& t) {
  edt_id->setText(t.id);
  edt_name->setText(t.name);
  // Any stored type value other than discount or points card is shown as member price.
  QRadioButton* button = t.type == kDiscount ? rb_ZKJ : t.type == kPointsCard ? rb_JFK : rb_HYJ;
  button->setChecked(true);
  // Running the kind's rule enables or disables the rate box; the stored rate and points flag
  // written next replace what the rule set.
  chooseKind(t.type == kDiscount || t.type == kPointsCard ? t.type : kMemberPrice);
  // The kind's rule first, then the stored rate and points flag.
  edt_zkl->setValue(t.zkl);
  chk_JF->setChecked(t.jf);
  edt_BZ->setText(t.bz);
  chk_jfzje->setChecked(t.jfzje);
  edt_qzjf->setValue(t.qzjf);
  edt_zhje->setValue(t.zhje);
}

CardType TFormEditYHKType::type() const {
  CardType t;
  t.id = edt_id->text();
  t.name = edt_name->text();
  // The checked button decides the kind, with member price as the fallback when neither of the
  // other two is checked.
  t.type = rb_ZKJ->isChecked() ? kDiscount : rb_JFK->isChecked() ? kPointsCard : kMemberPrice;
  t.zkl = edt_zkl->value();
  t.bz = edt_BZ->text();
  t.jf = chk_JF->isChecked();
  t.jfzje = chk_jfzje->isChecked();
  t.qzjf = edt_qzjf->value();
  t.zhje = edt_zhje->value();
  return t;
}

// checkingCode_ guards against re-entry while codeTaken's message is showing.
void TFormEditYHKType::codeLeft() {
  if (editing_ || checkingCode_) return;
  // The message box takes the focus and would finish the editing a second time.
  checkingCode_ = true;
  // When the code is taken, the box is cleared and refocused so a new code must be typed; a free
  // code is left as typed.
  if (logic_.codeTaken(edt_id->text())) {
    edt_id->clear();
    edt_id->setFocus();
  }
  checkingCode_ = false;
}

// On failure, check has shown its message and the dialog stays open.
void TFormEditYHKType::tryAccept() {
  if (logic_.check(type())) accept();
}

}  // namespace kelvo
