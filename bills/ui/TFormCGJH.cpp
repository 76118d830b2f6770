/*
 * Builds the purchase receipt window on the shared bill window and adds two label-printing
 * buttons, each click run through guarded. Line labels use the goods code of the grid's current
 * row, and all labels print the rows from labelRows through the "TMDY" report.
 */
#include "bills/ui/TFormCGJH.h"

#include <QPushButton>

#include "bills/PurchaseReceipt.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/Printing.h"

namespace kelvo {

TFormCGJH::TFormCGJH(Session& session, Prompt& prompt, QWidget* parent)
    : TFormBill(purchaseReceipt(), session, prompt, parent) {
  setObjectName(QStringLiteral("TFormCGJH"));
  btn_barcode = addToolButton(QStringLiteral("打印条码"), "btn_barcode", QStringLiteral("barcode.png"));
  btn_PringAll = addToolButton(QStringLiteral("打印全部"), "btn_PringAll", QStringLiteral("barcodeAll.png"));
  connect(btn_barcode, &QPushButton::clicked, this, [this] { guarded([this] { printLineLabels(); }); });
  connect(btn_PringAll, &QPushButton::clicked, this, [this] { guarded([this] { printAllLabels(); }); });
}

void TFormCGJH::printLineLabels() {
  const QString bm = logic().lineCode(grid()->currentRow());
  // When the current row gives no code, the user is told kEmptyPrint and nothing is printed.
  if (bm.isEmpty()) {
    prompt_.inform(BillLogic::kEmptyPrint);
    return;
  }
  PrintGoodsLabels(this, session_.db(), prompt_, bm);
}

void TFormCGJH::printAllLabels() {
  const auto rows = logic().labelRows();
  // labelRows returns an optional, and an empty one prints nothing and shows nothing here.
  if (rows) PrintReport(this, session_.db(), prompt_, *rows, QStringLiteral("TMDY"));
}

}  // namespace kelvo
