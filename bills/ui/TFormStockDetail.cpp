/*
 * Modal dialog listing one goods' stock per warehouse. The constructor builds the grid and, when
 * addShopBox yields a box, the shop selector with an extra shop column. load() reads the rows
 * through stockDetail, filtered by the chosen shop, and reports any database error. run() builds
 * the dialog on the stack and shows it only if the first load succeeds.
 */
#include "bills/ui/TFormStockDetail.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "bills/StockQuery.h"
#include "foundation/Prompt.h"
#include "foundation/ui/DataGrid.h"
#include "masterdata/ui/ShopBox.h"

namespace kelvo {

TFormStockDetail::TFormStockDetail(Db& db, Prompt& prompt, const QString& bm, QWidget* parent)
    : QDialog(parent), db_(db), prompt_(prompt), bm_(bm) {
  setObjectName(QStringLiteral("TFormStockDetail"));
  setWindowTitle(QStringLiteral("详细库存"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  cbb_shop = addShopBox(db, prompt, top, this);
  if (cbb_shop) {
    top->addStretch();
    layout->addLayout(top);
  } else {
    // Without a shop box the row layout was never given a parent, so it is deleted here.
    delete top;
  }
  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  const QList<GridColumn> columns{{"ckid", QStringLiteral("仓库编号"), F::Text, Foot::None, 90},
                                  {"ckname", QStringLiteral("仓库名称"), F::Text, Foot::None, 160},
                                  {"kcsl", QStringLiteral("库存数量"), F::Quantity, Foot::None, 100}};
  DBGridEh1->setColumns(cbb_shop ? withShopColumn(columns) : columns);
  layout->addWidget(DBGridEh1);
  resize(cbb_shop ? 480 : 420, 260);
  // Each change of shop reloads the rows; a failure is reported and the old rows stay.
  if (cbb_shop) connect(cbb_shop, &QComboBox::currentIndexChanged, this, [this] { load(); });
}

bool TFormStockDetail::load() {
  try {
    DBGridEh1->setData(stockDetail(db_, bm_, {cbb_shop != nullptr, shopBoxValue(cbb_shop)}));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

void TFormStockDetail::run(QWidget* parent, Db& db, Prompt& prompt, const QString& bm) {
  TFormStockDetail dlg(db, prompt, bm, parent);
  // When the first read fails, the error has already been shown and no dialog appears.
  if (!dlg.load()) return;
  dlg.exec();
}

}  // namespace kelvo
