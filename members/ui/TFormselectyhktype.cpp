/*
 * A modal picker that lists card type ids and names from CardTypeLogic::pickerRows. A read-only
 * box mirrors the id of the current row. OK and activating a row both go through tryAccept, which
 * closes the dialog only when a row is current. pick() builds the dialog, runs it and returns
 * chosen(), or nullopt when the dialog is cancelled.
 */
#include "members/ui/TFormselectyhktype.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ui/DataGrid.h"
#include "foundation/ui/MessageBoxPrompt.h"

namespace kelvo {

TFormselectyhktype::TFormselectyhktype(Db& db, Prompt& prompt, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormselectyhktype"));
  setWindowTitle(QStringLiteral("选择优惠卡类别"));
  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns({{"yhktypeid", QStringLiteral("编号"), GridColumn::Format::Text, GridColumn::Footer::None, 80},
                         {"yhktypename", QStringLiteral("名称"), GridColumn::Format::Text}});
  dbedt_yhktypeid = new QLineEdit(this);
  dbedt_yhktypeid->setObjectName(QStringLiteral("dbedt_yhktypeid"));
  // The box only mirrors the grid; typing into it would not change the selection.
  dbedt_yhktypeid->setReadOnly(true);

  auto* btn_ok = new QPushButton(QIcon(programFile(QStringLiteral("pic/ok.png"))), QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  auto* btn_cancel =
      new QPushButton(QIcon(programFile(QStringLiteral("pic/cancel.png"))), QStringLiteral("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  // With autoDefault off, neither button becomes the dialog's default, so Enter does not press OK
  // by itself.
  for (QPushButton* b : {btn_ok, btn_cancel}) b->setAutoDefault(false);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("已选中："), this));
  bottom->addWidget(dbedt_yhktypeid);
  bottom->addStretch();
  bottom->addWidget(btn_ok);
  bottom->addWidget(btn_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DBGridEh1, 1);
  layout->addLayout(bottom);
  resize(420, 320);

  // Keeps the box in step with the grid while the user moves between rows.
  connect(DBGridEh1, &DataGrid::currentRowChanged, this,
          [this] { dbedt_yhktypeid->setText(DBGridEh1->currentValue(QStringLiteral("yhktypeid")).toString()); });
  // Activating a row, for example by double-clicking it, has the same effect as pressing OK.
  connect(DBGridEh1, &DataGrid::activated, this, &TFormselectyhktype::tryAccept);
  connect(btn_ok, &QPushButton::clicked, this, &TFormselectyhktype::tryAccept);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The data is loaded after the connections are made. The CardTypeLogic here is a temporary used
  // only for this read.
  DBGridEh1->setData(CardTypeLogic(db, prompt).pickerRows());
  // Fills the box for whichever row is current after loading, without relying on a row-change
  // signal.
  dbedt_yhktypeid->setText(DBGridEh1->currentValue(QStringLiteral("yhktypeid")).toString());
  // Focus starts in the grid so the arrow keys move through the types at once.
  DBGridEh1->view()->setFocus();
}

std::optional<CardTypeChoice> TFormselectyhktype::chosen() const {
  // An empty grid, or one with no current row, yields nullopt.
  if (!DBGridEh1->hasCurrent()) return std::nullopt;
  return CardTypeChoice{DBGridEh1->currentValue(QStringLiteral("yhktypeid")).toString(),
                        DBGridEh1->currentValue(QStringLiteral("yhktypename")).toString()};
}

void TFormselectyhktype::tryAccept() {
  // With no row current the dialog stays open and shows nothing.
  if (chosen()) accept();
}

std::optional<CardTypeChoice> TFormselectyhktype::pick(Db& db, Prompt& prompt, QWidget* parent) {
  TFormselectyhktype dlg(db, prompt, parent);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  // chosen() is read after exec returns, while the dialog still exists.
  return dlg.chosen();
}

}  // namespace kelvo
