#include "bills/ui/TFormCGJH.h"

#include <QPushButton>

#include "bills/PurchaseReceipt.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/Printing.h"

namespace kelvo {

namespace {

QList<GridColumn> receiptColumns() {
  using F = GridColumn::Format;
  using S = GridColumn::Footer;
  return {{"bm", QStringLiteral("编码"), F::Text, S::Count, 90},
          {"tm", QStringLiteral("条码"), F::Text, S::None, 120},
          {"pm", QStringLiteral("商品名称"), F::Text, S::None, 200},
          {"guige", QStringLiteral("规格"), F::Text, S::None, 80},
          {"dw", QStringLiteral("单位"), F::Text, S::None, 50},
          {"sl", QStringLiteral("数量"), F::Quantity, S::Sum, 80},
          {"jj", QStringLiteral("进价"), F::Money, S::None, 80},
          {"sj", QStringLiteral("售价"), F::Money, S::None, 80},
          {"xj", QStringLiteral("进价小计"), F::Money, S::Sum, 100},
          {"sjxj", QStringLiteral("售价小计"), F::Money, S::Sum, 100},
          {"bfb", QStringLiteral("利润率"), F::Text, S::None, 70}};
}

}  // namespace

TFormCGJH::TFormCGJH(Session& session, Prompt& prompt, QWidget* parent)
    : TFormBill(purchaseReceipt(), receiptColumns(), session, prompt, parent) {
  setObjectName(QStringLiteral("TFormCGJH"));
  btn_barcode = addToolButton(QStringLiteral("打印条码"), "btn_barcode", QStringLiteral("barcode.png"));
  btn_PringAll = addToolButton(QStringLiteral("打印全部"), "btn_PringAll", QStringLiteral("barcodeAll.png"));
  connect(btn_barcode, &QPushButton::clicked, this, [this] { guarded([this] { printLineLabels(); }); });
  connect(btn_PringAll, &QPushButton::clicked, this, [this] { guarded([this] { printAllLabels(); }); });
}

void TFormCGJH::printLineLabels() {
  const QString bm = logic().lineCode(grid()->currentRow());
  if (bm.isEmpty()) {
    prompt_.inform(BillLogic::kEmptyPrint);
    return;
  }
  PrintGoodsLabels(this, session_.db(), prompt_, bm);
}

void TFormCGJH::printAllLabels() {
  const auto rows = logic().labelRows();
  if (rows) PrintReport(this, session_.db(), prompt_, *rows, QStringLiteral("TMDY"));
}

}  // namespace kelvo
