/*
 * A small tool window, kept on top, lists each warehouse's upper and lower limits beside its stock
 * as quantity and amount, with sums in the footer. Rows load on the first show and, when a shop
 * box exists, again on each change of its index. Without a shop box the top layout is deleted and
 * the grid fills the window.
 */
#include "bills/ui/TFormKctx.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "bills/StockQuery.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "masterdata/ui/ShopBox.h"

namespace kelvo {

TFormKctx::TFormKctx(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), session_(session), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormKctx"));
  setWindowTitle(QStringLiteral("库存提醒"));
  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  auto* top = new QHBoxLayout;
  top->setContentsMargins(4, 4, 4, 0);
  cbb_shop = addShopBox(session.db(), prompt, top, this);
  top->addStretch();
  QList<GridColumn> columns{{"ckid", QStringLiteral("编号"), F::Text, Foot::None, 60},
                            {"ckname", QStringLiteral("名称"), F::Text, Foot::None, 110},
                            {"upsl", QStringLiteral("最高数量"), F::Quantity, Foot::Sum, 80},
                            {"downsl", QStringLiteral("最低数量"), F::Quantity, Foot::Sum, 80},
                            {"kcsl", QStringLiteral("库存数量"), F::Quantity, Foot::Sum, 80},
                            {"upje", QStringLiteral("最高金额"), F::Money, Foot::Sum, 90},
                            {"downje", QStringLiteral("最低金额"), F::Money, Foot::Sum, 90},
                            {"kcje", QStringLiteral("库存金额"), F::Money, Foot::Sum, 90}};
  if (cbb_shop) columns = withShopColumn(columns);
  DBGridEh1->setColumns(columns);
  // The stock sums in red (the footer cell of column i is "footer" + (i + 1)).
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].field == u"kcsl" || columns[i].field == u"kcje")
      if (auto* cell = DBGridEh1->findChild<QLabel*>(QStringLiteral("footer%1").arg(i + 1)))
        cell->setStyleSheet(QStringLiteral("color: red;"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Without a shop box, top was never added to a parent layout, so it is deleted here rather than
  // left unowned.
  if (cbb_shop) layout->addLayout(top);
  else delete top;
  layout->addWidget(DBGridEh1);
  if (cbb_shop) connect(cbb_shop, &QComboBox::currentIndexChanged, this, &TFormKctx::load);
}

void TFormKctx::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Later shows keep the rows already loaded.
  if (opened_) return;
  opened_ = true;
  load();
}

void TFormKctx::load() {
  try {
    // The shop filter is on only when the box exists. On a database error, setData is skipped and
    // the grid keeps its previous rows.
    DBGridEh1->setData(kctx(session_.db(), {cbb_shop != nullptr, shopBoxValue(cbb_shop)}));
  } catch (const DbError& err) {
    prompt_.dbError(err.text());
  }
}

}  // namespace kelvo
