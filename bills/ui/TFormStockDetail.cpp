#include "bills/ui/TFormStockDetail.h"

#include <QVBoxLayout>

#include "bills/StockQuery.h"
#include "foundation/Prompt.h"
#include "foundation/ui/DataGrid.h"

namespace kelvo {

TFormStockDetail::TFormStockDetail(RowSet rows, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormStockDetail"));
  setWindowTitle(QStringLiteral("详细库存"));
  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  DBGridEh1->setColumns({{"ckid", QStringLiteral("仓库编号"), F::Text, Foot::None, 90},
                         {"ckname", QStringLiteral("仓库名称"), F::Text, Foot::None, 160},
                         {"kcsl", QStringLiteral("库存数量"), F::Quantity, Foot::None, 100}});
  DBGridEh1->setData(std::move(rows));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DBGridEh1);
  resize(420, 260);
}

void TFormStockDetail::run(QWidget* parent, Db& db, Prompt& prompt, const QString& bm) {
  RowSet rows;
  try {
    rows = stockDetail(db, bm);
  } catch (const DbError& e) {
    prompt.dbError(e.text());
    return;
  }
  TFormStockDetail dlg(std::move(rows), parent);
  dlg.exec();
}

}  // namespace kelvo
