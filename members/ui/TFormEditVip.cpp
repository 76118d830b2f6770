/*
 * Builds the member card editor, fills it from a MemberFields with setFields and reads it back
 * with fields(), and closes with Accepted only when MemberLogic::check passes for the mode given
 * at construction. The caller does the insert or update itself after exec returns. In Add mode the
 * number box is enabled and focused. In Edit mode it is disabled, the stop box is shown, and focus
 * starts on the card number. Key presses on the card number, type and remark boxes go through
 * eventFilter, and the birthday box uses 1900-01-01 as its blank value.
 */
#include "members/ui/TFormEditVip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ui/Keys.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "members/ui/TFormselectyhktype.h"

namespace kelvo {
namespace {
// The date box shows its minimum as blank: "no birthday".
const QDate kNoDate(1900, 1, 1);
}  // namespace

TFormEditVip::TFormEditVip(MemberLogic& logic, Db& db, Prompt& prompt, EditorMode mode, Variant variant,
                           QWidget* parent)
    : QDialog(parent), logic_(logic), db_(db), prompt_(prompt), mode_(mode), variant_(variant) {
  setObjectName(QStringLiteral("TFormEditVip"));
  setWindowTitle(QStringLiteral("编辑优惠卡资料"));
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  edt_bh = edit("edt_bh");
  edt_vipid = edit("edt_vipid");
  edt_vipname = edit("edt_vipname");
  cbb_sex = new QComboBox(this);
  cbb_sex->setObjectName(QStringLiteral("cbb_sex"));
  cbb_sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
  // No sex is preselected, so currentText() is empty until the user picks one, and a new card is
  // checked with an empty sex.
  cbb_sex->setCurrentIndex(-1);
  edt_tel = edit("edt_tel");
  edt_mobile = edit("edt_mobile");
  Dedt_birthday = new QDateEdit(this);
  Dedt_birthday->setObjectName(QStringLiteral("Dedt_birthday"));
  Dedt_birthday->setCalendarPopup(true);
  Dedt_birthday->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  // With the minimum at kNoDate and a special value text of one space, the minimum date shows as
  // blank; users cannot go below 1900-01-01, so the blank value cannot be confused with an earlier
  // date.
  Dedt_birthday->setMinimumDate(kNoDate);
  Dedt_birthday->setSpecialValueText(QStringLiteral(" "));
  Dedt_birthday->setDate(kNoDate);
  edt_address = edit("edt_address");
  edt_remark = edit("edt_remark");
  edt_yhktypeid = edit("edt_yhktypeid");
  // The type code can only come from pickType, through the Space key or the "..." button, so it
  // always holds an id returned by the picker or the stored one.
  edt_yhktypeid->setReadOnly(true);
  edt_yhktypeid->setPlaceholderText(QStringLiteral("请按空格"));
  edt_yhktypeid->setToolTip(QStringLiteral("请按空格"));
  btn_yhktype = new QPushButton(QStringLiteral("..."), this);
  btn_yhktype->setObjectName(QStringLiteral("btn_yhktype"));
  // Buttons are not auto-default, so Enter in a box presses no button; Enter is handled only by
  // eventFilter.
  btn_yhktype->setAutoDefault(false);
  btn_yhktype->setFixedWidth(30);
  // NoFocus keeps the button out of the tab chain, so Tab goes straight from the type box to the
  // address.
  btn_yhktype->setFocusPolicy(Qt::NoFocus);
  chk_stop = new QCheckBox(QStringLiteral("停用"), this);
  chk_stop->setObjectName(QStringLiteral("chk_stop"));
  // The stop flag is shown only when editing; in Add mode it stays unchecked, so fields() reports
  // a new card as not stopped.
  chk_stop->setVisible(mode == EditorMode::Edit);
  // The number identifies the row that edit updates, so it cannot be changed once the card exists.
  edt_bh->setEnabled(mode == EditorMode::Add);
  for (QLineEdit* e : {edt_address, edt_remark}) e->setMinimumWidth(260);

  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(edt_yhktypeid);
  typeRow->addWidget(btn_yhktype);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("编号："), edt_bh);
  form->addRow(QStringLiteral("卡号："), edt_vipid);
  form->addRow(QStringLiteral("姓名："), edt_vipname);
  form->addRow(QStringLiteral("性别："), cbb_sex);
  form->addRow(QStringLiteral("电话："), edt_tel);
  form->addRow(QStringLiteral("手机："), edt_mobile);
  form->addRow(QStringLiteral("生日："), Dedt_birthday);
  form->addRow(QStringLiteral("类别："), typeRow);
  form->addRow(QStringLiteral("地址："), edt_address);
  form->addRow(QStringLiteral("备注："), edt_remark);
  form->addRow(QString(), chk_stop);

  auto* btn_ok = new QPushButton(QIcon(programFile(QStringLiteral("pic/ok.png"))), QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  auto* btn_CANCEL =
      new QPushButton(QIcon(programFile(QStringLiteral("pic/cancel.png"))), QStringLiteral("取消"), this);
  btn_CANCEL->setObjectName(QStringLiteral("btn_CANCEL"));
  for (QPushButton* b : {btn_ok, btn_CANCEL}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_CANCEL);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // SetFixedSize fits the dialog to its layout and keeps it from being resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The tab order follows the form rows; the stop box and the OK and Cancel buttons are not in
  // this chain.
  setTabOrder(edt_bh, edt_vipid);
  setTabOrder(edt_vipid, edt_vipname);
  setTabOrder(edt_vipname, cbb_sex);
  setTabOrder(cbb_sex, edt_tel);
  setTabOrder(edt_tel, edt_mobile);
  setTabOrder(edt_mobile, Dedt_birthday);
  setTabOrder(Dedt_birthday, edt_yhktypeid);
  setTabOrder(edt_yhktypeid, edt_address);
  setTabOrder(edt_address, edt_remark);

  // Only these three boxes are filtered; Enter in any other box does nothing special.
  for (QWidget* w : std::initializer_list<QWidget*>{edt_vipid, edt_yhktypeid, edt_remark}) w->installEventFilter(this);
  connect(btn_yhktype, &QPushButton::clicked, this, &TFormEditVip::pickType);
  connect(btn_ok, &QPushButton::clicked, this, &TFormEditVip::tryAccept);
  connect(btn_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
  (mode == EditorMode::Add ? edt_bh : edt_vipid)->setFocus();
}

// Events other than key presses, and keys not matched below, go on to QDialog unchanged.
bool TFormEditVip::eventFilter(QObject* o, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
  const int key = static_cast<QKeyEvent*>(e)->key();
  const bool enter = ui::isEnterKey(key);
  // Enter in the card number is swallowed in both variants; only the back office moves focus on to
  // the name.
  if (o == edt_vipid && enter) {
    if (variant_ == Variant::BackOffice) edt_vipname->setFocus(Qt::TabFocusReason);
    return true;
  }
  // Enter in the last box, the remark, behaves like OK.
  if (o == edt_remark && enter) {
    tryAccept();
    return true;
  }
  // Space opens the type picker and is consumed, so it never reaches the read-only box.
  if (o == edt_yhktypeid && key == Qt::Key_Space) {
    pickType();
    return true;
  }
  return QDialog::eventFilter(o, e);
}

// When the picker is cancelled, the current type code is kept. After a pick, focus moves to the
// address, the next tab stop after the type.
void TFormEditVip::pickType() {
  const auto chosen = TFormselectyhktype::pick(db_, prompt_, this);
  if (!chosen) return;
  edt_yhktypeid->setText(chosen->id);
  edt_address->setFocus(Qt::TabFocusReason);
}

// findText gives -1 for any sex other than the two items, which leaves the combo blank. An invalid
// birthday is shown as the blank kNoDate.
void TFormEditVip::setFields(const MemberFields& f) {
  edt_bh->setText(f.bh);
  edt_vipid->setText(f.vipid);
  edt_vipname->setText(f.vipname);
  cbb_sex->setCurrentIndex(cbb_sex->findText(f.sex));
  edt_tel->setText(f.tel);
  edt_mobile->setText(f.mobile);
  Dedt_birthday->setDate(f.birthday.isValid() ? f.birthday : kNoDate);
  edt_address->setText(f.address);
  edt_remark->setText(f.remark);
  edt_yhktypeid->setText(f.yhktypeid);
  chk_stop->setChecked(f.stoped);
}

// Each field is read as displayed; a birthday left at kNoDate stays an invalid QDate, so
// 1900-01-01 itself reads back as no birthday.
MemberFields TFormEditVip::fields() const {
  MemberFields f;
  f.bh = edt_bh->text();
  f.vipid = edt_vipid->text();
  f.vipname = edt_vipname->text();
  f.sex = cbb_sex->currentText();
  f.tel = edt_tel->text();
  f.mobile = edt_mobile->text();
  if (Dedt_birthday->date() != kNoDate) f.birthday = Dedt_birthday->date();
  f.address = edt_address->text();
  f.remark = edt_remark->text();
  f.yhktypeid = edt_yhktypeid->text();
  f.stoped = chk_stop->isChecked();
  return f;
}

// On failure, check has already shown its message and the dialog stays open with the user's input
// intact.
void TFormEditVip::tryAccept() {
  if (logic_.check(fields(), mode_)) accept();
}

}  // namespace kelvo
