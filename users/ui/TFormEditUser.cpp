/*
 * A dialog for one user's fields: setFields fills the inputs, fields reads them back into
 * UserFields, and tryAccept passes that result to the caller's check, closing only when the check
 * agrees or none was given. The birthday uses 1900-01-01 as a sentinel shown blank, standing for
 * an invalid QDate in UserFields in both directions. An event filter on each input turns Enter
 * into a move to the next field, and the buttons are only clicked, never triggered by Enter as
 * default.
 */
#include "users/ui/TFormEditUser.h"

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

namespace kelvo {
namespace {

// The date edit shows its minimum as blank: "no birthday".
const QDate kNoDate(1900, 1, 1);

// Enter moves to the next field, as in every editing dialog of the back office.
class EnterMovesOn : public QObject {
public:
  using QObject::QObject;
  // Only key presses that ui::isEnterKey accepts are consumed, and only when the target is a
  // widget; every other event passes on unchanged by returning false.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (ui::isEnterKey(key)) {
        if (auto* w = qobject_cast<QWidget*>(o)) {
          // Focus follows the widget focus chain, so after the last field it goes to whatever
          // widget comes next in that chain.
          w->nextInFocusChain()->setFocus(Qt::TabFocusReason);
          return true;
        }
      }
    }
    return false;
  }
};

}  // namespace

TFormEditUser::TFormEditUser(Check check, QWidget* parent) : QDialog(parent), check_(std::move(check)) {
  setObjectName(QStringLiteral("TFormEditUser"));
  setWindowTitle(QStringLiteral("编辑人员资料"));
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  lbledt_userid = edit("lbledt_userid");
  lbledt_username = edit("lbledt_username");
  cbb_sex = new QComboBox(this);
  cbb_sex->setObjectName(QStringLiteral("cbb_sex"));
  cbb_sex->setEditable(true);
  cbb_sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
  // Index -1 leaves the sex blank for a new user; since the box is editable, fields can return any
  // typed text, not only the two items.
  cbb_sex->setCurrentIndex(-1);
  Dedt_birthday = new QDateEdit(this);
  Dedt_birthday->setObjectName(QStringLiteral("Dedt_birthday"));
  Dedt_birthday->setCalendarPopup(true);
  Dedt_birthday->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  // The minimum date equals the sentinel, and the special value text makes a date at the minimum
  // display as a blank, e.g. a new user starts with an empty birthday.
  Dedt_birthday->setMinimumDate(kNoDate);
  Dedt_birthday->setSpecialValueText(QStringLiteral(" "));
  Dedt_birthday->setDate(kNoDate);
  lbledt_mobile = edit("lbledt_mobile");
  lbledt_office = edit("lbledt_office");
  lbledt_address = edit("lbledt_address");
  lbledt_remark = edit("lbledt_remark");
  lbledt_address->setMinimumWidth(260);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("编号："), lbledt_userid);
  form->addRow(QStringLiteral("姓名："), lbledt_username);
  form->addRow(QStringLiteral("性别："), cbb_sex);
  form->addRow(QStringLiteral("生日："), Dedt_birthday);
  form->addRow(QStringLiteral("手机："), lbledt_mobile);
  form->addRow(QStringLiteral("职位："), lbledt_office);
  form->addRow(QStringLiteral("地址："), lbledt_address);
  form->addRow(QStringLiteral("备注："), lbledt_remark);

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
  layout->addLayout(form);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Parented to the dialog, so the filter lives as long as the fields it serves; the buttons are
  // not filtered.
  auto* enter = new EnterMovesOn(this);
  for (QWidget* w : std::initializer_list<QWidget*>{lbledt_userid, lbledt_username, cbb_sex, Dedt_birthday,
                                                    lbledt_mobile, lbledt_office, lbledt_address, lbledt_remark})
    w->installEventFilter(enter);
  connect(btn_ok, &QPushButton::clicked, this, &TFormEditUser::tryAccept);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormEditUser::setFields(const UserFields& f, bool editing) {
  lbledt_userid->setText(f.userid);
  // Editing disables the identifier so it cannot change, and focus starts at the name; adding
  // starts at the identifier.
  lbledt_userid->setEnabled(!editing);
  lbledt_username->setText(f.username);
  cbb_sex->setCurrentText(f.sex);
  // An invalid birthday is shown as the blank sentinel rather than as a real date.
  Dedt_birthday->setDate(f.birthday.isValid() ? f.birthday : kNoDate);
  lbledt_mobile->setText(f.mobile);
  lbledt_office->setText(f.office);
  lbledt_address->setText(f.address);
  lbledt_remark->setText(f.remark);
  (editing ? lbledt_username : lbledt_userid)->setFocus();
}

UserFields TFormEditUser::fields() const {
  UserFields f;
  f.userid = lbledt_userid->text();
  f.username = lbledt_username->text();
  f.sex = cbb_sex->currentText();
  // A birthday picked as exactly 1900-01-01 also reads back as invalid, because it equals the
  // sentinel.
  if (Dedt_birthday->date() != kNoDate) f.birthday = Dedt_birthday->date();
  f.mobile = lbledt_mobile->text();
  f.office = lbledt_office->text();
  f.address = lbledt_address->text();
  f.remark = lbledt_remark->text();
  return f;
}

void TFormEditUser::tryAccept() {
  // A false result from the check leaves the dialog open with the entered values kept.
  if (!check_ || check_(fields())) accept();
}

}  // namespace kelvo
