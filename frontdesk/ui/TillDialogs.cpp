/*
 * Three small dialogs of the till. The lock dialog has no close button and accepts only when
 * unlockTill takes the password. The salesperson picker searches as it opens and on each query,
 * and hands back the chosen id and name. The password dialog leaves the check to a callback its
 * caller passes in. On a wrong password, both password dialogs stay open with the typed text
 * selected for retyping.
 */
#include "frontdesk/ui/TillDialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Keys.h"
#include "frontdesk/TillShell.h"
#include "foundation/ui/WindowKeys.h"

namespace kelvo::frontdesk {

namespace {
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  // Not auto-default, so Enter in a password box runs its check once through returnPressed instead
  // of also clicking a default button.
  b->setAutoDefault(false);
  return b;
}
}  // namespace

TFormLock::TFormLock(Session& session, Prompt& prompt, QWidget* parent)
    : QDialog(parent), session_(session), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormLock"));
  setWindowTitle(QStringLiteral("锁定"));
  // The title bar offers no way out; the dialog is meant to be left through the password.
  setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
  auto* label = new QLabel(lockCaption(session), this);
  label->setObjectName(QStringLiteral("lbl1"));
  edt_pwd = new QLineEdit(this);
  edt_pwd->setObjectName(QStringLiteral("edt_pwd"));
  edt_pwd->setEchoMode(QLineEdit::Password);
  auto* ok = button(this, "btn_ok", QStringLiteral("确定"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edt_pwd);
  layout->addWidget(ok, 0, Qt::AlignRight);
  connect(edt_pwd, &QLineEdit::returnPressed, this, &TFormLock::tryUnlock);
  connect(ok, &QPushButton::clicked, this, &TFormLock::tryUnlock);
}

void TFormLock::tryUnlock() {
  if (unlockTill(session_, prompt_, edt_pwd->text())) {
    accept();
    return;
  }
  // Focus and selection return to the box so the next try overwrites the rejected text.
  edt_pwd->setFocus();
  edt_pwd->selectAll();
}

TFormSelectUser::TFormSelectUser(Db& db, Prompt& prompt, QWidget* parent)
    : QDialog(parent), db_(db), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormSelectUser"));
  // Keeps F1 for this dialog's keyPressEvent, which uses it to jump to the search box.
  ui::keepOwnKeys(this);  // F1 is one of its keys
  setWindowTitle(QStringLiteral("选择营业员"));
  edt_name = new QLineEdit(this);
  edt_name->setObjectName(QStringLiteral("edt_name"));
  edt_name->setPlaceholderText(QStringLiteral("请输入查询条件(F1)"));
  auto* find = button(this, "btn_find", QStringLiteral("搜索&S"));
  grid_ = new DataGrid(this);
  grid_->setObjectName(QStringLiteral("DBGridEh1"));
  grid_->setColumns({{"userid", QStringLiteral("编号")}, {"username", QStringLiteral("姓名")}});
  auto* ok = button(this, "btn_ok", QStringLiteral("确定&O"));
  auto* close = button(this, "btn_close", QStringLiteral("取消&C"));
  auto* top = new QHBoxLayout;
  top->addWidget(edt_name);
  top->addWidget(find);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(ok);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid_);
  layout->addLayout(bottom);
  resize(360, 420);
  connect(edt_name, &QLineEdit::returnPressed, this, &TFormSelectUser::search);
  connect(find, &QPushButton::clicked, this, &TFormSelectUser::search);
  connect(grid_, &DataGrid::activated, this, &TFormSelectUser::choose);
  connect(ok, &QPushButton::clicked, this, &TFormSelectUser::choose);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // The first search runs with the empty box before the dialog is shown.
  search();
}

void TFormSelectUser::search() {
  try {
    grid_->setData(findSalespeople(db_, edt_name->text()));
  } catch (const DbError& e) {
    // On a database error the grid keeps the rows it had.
    prompt_.dbError(e.text());
    return;
  }
  // Focus moves to the grid only when rows came back, so Enter there picks one; with no rows the
  // cursor stays in the search box.
  if (!grid_->data().isEmpty()) {
    grid_->setCurrentRow(0);
    grid_->view()->setFocus();
  }
}

void TFormSelectUser::choose() {
  // With no current row nothing is picked and the dialog stays open.
  if (!grid_->hasCurrent()) return;
  // userId_ and userName_ are set only here, just before accept, so they hold a choice only after
  // the dialog was accepted.
  userId_ = grid_->currentValue(QStringLiteral("userid")).toString();
  userName_ = grid_->currentValue(QStringLiteral("username")).toString();
  accept();
}

void TFormSelectUser::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    edt_name->setFocus();
    return;
  }
  // Enter in the grid picks the row; Enter in the search box reaches returnPressed and searches
  // instead.
  if (ui::isEnterKey(e->key()) && grid_->view()->hasFocus()) {
    choose();
    return;
  }
  // Other keys go to QDialog, where Escape rejects.
  QDialog::keyPressEvent(e);
}

TFormInputPWD::TFormInputPWD(std::function<bool(const QString&)> check, QWidget* parent)
    : QDialog(parent), check_(std::move(check)) {
  setObjectName(QStringLiteral("TFormInputPWD"));
  setWindowTitle(QStringLiteral("请输入密码"));
  auto* label = new QLabel(QStringLiteral("请输入退货密码"), this);
  edt_pwd = new QLineEdit(this);
  edt_pwd->setObjectName(QStringLiteral("edt_pwd"));
  edt_pwd->setEchoMode(QLineEdit::Password);
  auto* ok = button(this, "btn_OK", QStringLiteral("确定&O"));
  auto* cancel = button(this, "btn_CANCEL", QStringLiteral("取消&C"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  label->setBuddy(edt_pwd);
  layout->addWidget(label);
  layout->addWidget(edt_pwd);
  layout->addLayout(buttons);
  connect(edt_pwd, &QLineEdit::returnPressed, this, &TFormInputPWD::check);
  connect(ok, &QPushButton::clicked, this, &TFormInputPWD::check);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormInputPWD::check() {
  // Accepted only when the callback returns true; otherwise the text is selected for another try.
  if (check_(edt_pwd->text())) {
    accept();
    return;
  }
  edt_pwd->setFocus();
  edt_pwd->selectAll();
}

}  // namespace kelvo::frontdesk
