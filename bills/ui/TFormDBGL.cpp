/*
 * Builds the transfer window on the shared bill window, renames its add and delete buttons and
 * adds a locate button, plus a copy button away from the till. At the till, the line dialog's
 * options hide the price and amount before the base dialog runs.
 */
#include "bills/ui/TFormDBGL.h"

#include <QPushButton>

#include "bills/Transfer.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/TFormSJDW.h"
#include "masterdata/ui/Pickers.h"

namespace kelvo {

TFormDBGL::TFormDBGL(Session& session, Prompt& prompt, bool atTill, QWidget* parent)
    : TFormBill(warehouseTransfer(), session, prompt, parent), atTill_(atTill) {
  setObjectName(QStringLiteral("TFormDBGL"));
  btn_add->setText(QStringLiteral("新增单"));
  btn_del->setText(QStringLiteral("删除单"));
  btn_DW = addToolButton(QStringLiteral("数据定位"), "btn_DW", QStringLiteral("DW.png"));
  connect(btn_DW, &QPushButton::clicked, this, [this] { guarded([this] { locate(); }); });
  if (!atTill_) {
    btn_copyDj = addToolButton(QStringLiteral("复制单据"), "btn_copyDj", QStringLiteral("copy.png"));
    connect(btn_copyDj, &QPushButton::clicked, this, [this] { guarded([this] { copyBill(); }); });
  }
}

void TFormDBGL::locate() { LocateGoods(*grid(), this); }

void TFormDBGL::copyBill() {
  const QString dh = logic().header().dh;
  // A non-empty refusal text means this bill may not be copied, so the text is shown and nothing
  // else happens.
  if (const QString refusal = copyRefusal(session_.db(), dh); !refusal.isEmpty()) {
    prompt_.inform(refusal);
    return;
  }
  // A known warehouse only: the picker in place of a typed number.
  const auto ck = pickWarehouse(this, session_, prompt_);
  // Cancelling the picker leaves the bill uncopied.
  if (!ck) return;
  copyTransfer(session_, prompt_, dh, ck->code);
}

std::optional<GoodsLine> TFormDBGL::lineDialog(const GoodsLineInput& in) {
  if (!atTill_) return TFormBill::lineDialog(in);
  // Works on a copy so the caller's input and its options stay unchanged.
  GoodsLineInput till = in;
  till.options.price = GoodsLineDialog::Price::Hidden;
  till.options.amountHidden = true;
  return TFormBill::lineDialog(till);
}

}  // namespace kelvo
