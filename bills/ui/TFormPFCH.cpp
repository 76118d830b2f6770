/*
 * Builds the wholesale shipment and return windows on the shared bill window, each with its own
 * bill type and both with the renamed add and delete buttons.
 */
#include "bills/ui/TFormPFCH.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "bills/Wholesale.h"

namespace kelvo {

namespace {

void wholesaleToolbar(TFormBill* w) {
  w->btn_add->setText(QStringLiteral("新增单"));
  w->btn_del->setText(QStringLiteral("删除单"));
}

}  // namespace

TFormPFCH::TFormPFCH(Session& session, Prompt& prompt, QWidget* parent)
    : TFormBill(wholesaleShipment(), session, prompt, parent) {
  setObjectName(QStringLiteral("TFormPFCH"));
  wholesaleToolbar(this);
  btn_addGoods->setObjectName(QStringLiteral("btn_addgoods"));
  // Only the first two actions of the print format menu are named, and only if the menu exists.
  if (QMenu* formats = btn_print->menu()) {
    const QList<QAction*> items = formats->actions();
    const char* names[] = {"N5", "N21"};
    for (int i = 0; i < items.size() && i < 2; ++i) items[i]->setObjectName(QString::fromLatin1(names[i]));
  }
  // A double click edits a row only when the bill is unposted and that row has a goods code, so
  // empty rows and posted bills ignore it.
  connect(grid(), &DataGrid::activated, this, [this](int row) {
    if (logic().state() != BillLogic::State::Unposted || logic().lineCode(row).isEmpty()) return;
    guarded([this] { editLine(); });
  });
}

TFormPFTH::TFormPFTH(Session& session, Prompt& prompt, QWidget* parent)
    : TFormBill(wholesaleReturn(), session, prompt, parent) {
  setObjectName(QStringLiteral("TFormPFTH"));
  wholesaleToolbar(this);
  btn_addGoods->setObjectName(QStringLiteral("btn_ADDGOODS"));
}

}  // namespace kelvo
