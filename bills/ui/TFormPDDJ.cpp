/*
 * Holds two dialogs for stocktake registration. TFormPDDJ picks a warehouse, shows its code and
 * the number from its logic, and registers the stocktake on 登记, closing only on success.
 * TFormSelectPDDJDH lists the open registrations and mirrors the current row's number and
 * warehouse code into two edits. It accepts only when a number is chosen. pickRegistration runs it
 * modally and returns the chosen row or nothing.
 */
#include "bills/ui/TFormPDDJ.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "masterdata/ui/FormKit.h"
#include "masterdata/ui/Pickers.h"

namespace kelvo {

TFormPDDJ::TFormPDDJ(Session& session, Prompt& prompt, QWidget* parent)
    : QDialog(parent), session_(session), prompt_(prompt), logic_(session, prompt) {
  setObjectName(QStringLiteral("TFormPDDJ"));
  setWindowTitle(QStringLiteral("盘点登记"));
  lbl1 = new QLabel(kRule, this);
  lbl1->setObjectName(QStringLiteral("lbl1"));
  lbl1->setWordWrap(true);
  edt_ckid = new QLineEdit(this);
  edt_ckid->setObjectName(QStringLiteral("edt_ckid"));
  // Both edits are read-only and are filled from logic_ after a warehouse is picked.
  edt_ckid->setReadOnly(true);
  btn_SELECTCK = new QPushButton(QStringLiteral("选择要登记的仓库(&S)"), this);
  btn_SELECTCK->setObjectName(QStringLiteral("btn_SELECTCK"));
  edt_dh = new QLineEdit(this);
  edt_dh->setObjectName(QStringLiteral("edt_dh"));
  edt_dh->setReadOnly(true);
  btn_ok = ui::picButton(this, QStringLiteral("登记"), "btn_ok", QStringLiteral("ok.png"));
  btn_cancel = ui::picButton(this, QStringLiteral("取消"), "btn_cancel", QStringLiteral("cancel.png"));

  auto* form = new QGridLayout;
  auto* ckLabel = new QLabel(QStringLiteral("已选仓库："), this);
  ckLabel->setBuddy(edt_ckid);
  auto* dhLabel = new QLabel(QStringLiteral("盘点单号："), this);
  dhLabel->setBuddy(edt_dh);
  form->addWidget(ckLabel, 0, 0);
  form->addWidget(edt_ckid, 0, 1);
  form->addWidget(btn_SELECTCK, 0, 2);
  form->addWidget(dhLabel, 1, 0);
  form->addWidget(edt_dh, 1, 1, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbl1);
  layout->addLayout(form);
  layout->addLayout(buttons);
  resize(460, 260);

  connect(btn_SELECTCK, &QPushButton::clicked, this, &TFormPDDJ::chooseWarehouse);
  connect(btn_ok, &QPushButton::clicked, this, &TFormPDDJ::registerIt);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormPDDJ::~TFormPDDJ() { ui::detachChildren(this); }

void TFormPDDJ::chooseWarehouse() {
  try {
    // Cancelling the picker leaves the earlier choice and both edits unchanged.
    const auto ck = pickWarehouse(this, session_, prompt_);
    if (!ck) return;
    // The logic takes the warehouse first, and ckid() and number() are then read back for display.
    logic_.chooseWarehouse(*ck);
    edt_ckid->setText(logic_.ckid());
    edt_dh->setText(logic_.number());
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

void TFormPDDJ::registerIt() {
  // The snapshot of a large catalogue takes a moment.
  setCursor(Qt::WaitCursor);
  // The button is disabled and the wait cursor shown while registerStocktake runs. Both are
  // restored whether it returns true, returns false or throws.
  btn_ok->setEnabled(false);
  bool done = false;
  try {
    done = logic_.registerStocktake();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
  btn_ok->setEnabled(true);
  unsetCursor();
  // number() is read again after the attempt, whether or not it succeeded.
  edt_dh->setText(logic_.number());
  // Only a true result closes the dialog. A false result or a database error leaves it open for
  // another try.
  if (done) accept();
}

TFormSelectPDDJDH::TFormSelectPDDJDH(Session& session, Prompt& prompt, bool frontDesk, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("TFormSelectPDDJDH"));
  setWindowTitle(QStringLiteral("选择盘点登记单"));
  using F = GridColumn::Format;
  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  // With frontDesk, the time column shows a date only under a date caption, and the OK button
  // reads 选定.
  DBGridEh1->setColumns(
      {GridColumn{"dh", QStringLiteral("盘点登记单号"), F::Text, GridColumn::Footer::Count, 150},
       GridColumn{"ckid", QStringLiteral("仓库编号"), F::Text, GridColumn::Footer::None, 70},
       GridColumn{"ckname", QStringLiteral("仓库名称"), F::Text, GridColumn::Footer::None, 120},
       GridColumn{"c_time", frontDesk ? QStringLiteral("盘点登记日期") : QStringLiteral("盘点登记时间"),
                  frontDesk ? F::Date : F::DateTime, GridColumn::Footer::None, 0}});
  dbedtdh = ui::keyEdit(this, "dbedtdh", true);
  dbedtckid = ui::keyEdit(this, "dbedtckid", false);
  btn_ok = ui::picButton(this, frontDesk ? QStringLiteral("选定") : QStringLiteral("确定"), "btn_ok",
                         QStringLiteral("ok.png"));
  btn_cancel = ui::picButton(this, QStringLiteral("取消"), "btn_cancel", QStringLiteral("cancel.png"));
  auto* bottom = new QHBoxLayout;
  auto* chosenLabel = new QLabel(QStringLiteral("已选中："), this);
  chosenLabel->setBuddy(dbedtdh);
  bottom->addWidget(chosenLabel);
  bottom->addWidget(dbedtdh, 1);
  bottom->addWidget(dbedtckid);
  bottom->addWidget(btn_ok);
  bottom->addWidget(btn_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DBGridEh1, 1);
  layout->addLayout(bottom);
  resize(560, 360);

  connect(btn_ok, &QPushButton::clicked, this, &TFormSelectPDDJDH::pressOk);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Activating a row goes through the same check as the OK button.
  connect(DBGridEh1, &DataGrid::activated, this, &TFormSelectPDDJDH::pressOk);
  connect(DBGridEh1, &DataGrid::currentRowChanged, this, [this] {
    dbedtdh->setText(DBGridEh1->currentValue(QStringLiteral("dh")).toString());
    dbedtckid->setText(DBGridEh1->currentValue(QStringLiteral("ckid")).toString());
  });
  // On a database error the dialog still opens, but setData was never called, so the grid has no
  // rows from it.
  try {
    DBGridEh1->setData(openRegistrations(session.db()));
  } catch (const DbError& e) {
    prompt.dbError(e.text());
  }
  // Fills the two edits from the row that is current after loading, before any row change.
  dbedtdh->setText(DBGridEh1->currentValue(QStringLiteral("dh")).toString());
  dbedtckid->setText(DBGridEh1->currentValue(QStringLiteral("ckid")).toString());
}

TFormSelectPDDJDH::~TFormSelectPDDJDH() { ui::detachChildren(this); }

std::optional<PickedRegistration> TFormSelectPDDJDH::chosen() const {
  // Nothing is chosen when the number edit is blank or only spaces, or when the grid has no
  // current row. The warehouse name comes from the grid's current row, not from an edit.
  if (dbedtdh->text().trimmed().isEmpty() || !DBGridEh1->hasCurrent()) return std::nullopt;
  return PickedRegistration{dbedtdh->text(), dbedtckid->text(),
                            DBGridEh1->currentValue(QStringLiteral("ckname")).toString()};
}

void TFormSelectPDDJDH::pressOk() {
  // With nothing chosen the press is ignored and the dialog stays open.
  if (chosen()) accept();
}

std::optional<PickedRegistration> pickRegistration(QWidget* parent, Session& session, Prompt& prompt, bool frontDesk) {
  TFormSelectPDDJDH dlg(session, prompt, frontDesk, parent);
  // chosen() is read only on Accepted; cancel or any other result returns nothing.
  return dlg.exec() == QDialog::Accepted ? dlg.chosen() : std::nullopt;
}

}  // namespace kelvo
