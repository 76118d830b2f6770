/*
 * Builds the locate dialog from two line edits, a hint and OK/Cancel buttons. LocateGoods runs it
 * modally and moves a grid's current row to the row that locateGoodsRow finds for the entered code
 * and barcode.
 */
#include "foundation/ui/TFormSJDW.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/SharedHelpers.h"
#include "foundation/ui/DataGrid.h"

namespace kelvo {

TFormSJDW::TFormSJDW(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormSJDW"));
  setWindowTitle(QStringLiteral("数据定位"));
  edt_bm = new QLineEdit(this);
  edt_bm->setObjectName(QStringLiteral("edt_bm"));
  edt_tm = new QLineEdit(this);
  edt_tm->setObjectName(QStringLiteral("edt_tm"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("编码："), edt_bm);
  form->addRow(QStringLiteral("条码："), edt_tm);
  auto* note = new QLabel(QStringLiteral("提示：只需输入其中一项"), this);
  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  // Because OK is the default button, Enter in either edit accepts the dialog.
  btn_ok->setDefault(true);
  btn_cancel = new QPushButton(QStringLiteral("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(form);
  lay->addWidget(note);
  lay->addLayout(buttons);
}

// The texts are returned as typed, not trimmed. Which one wins, and what empty input means, is
// left to locateGoodsRow.
QString TFormSJDW::code() const { return edt_bm->text(); }
QString TFormSJDW::barcode() const { return edt_tm->text(); }

bool LocateGoods(DataGrid& grid, QWidget* parent) {
  TFormSJDW dlg(parent);
  // The dialog lives on the stack, so its edits are read before it goes out of scope at return.
  if (dlg.exec() != QDialog::Accepted) return false;
  const int row = locateGoodsRow(grid.data(), dlg.code(), dlg.barcode());
  // A negative row means no match. Cancelling and not finding both return false and leave the
  // grid's current row unchanged.
  if (row < 0) return false;
  grid.setCurrentRow(row);
  return true;
}

}  // namespace kelvo
