/*
 * The stock alarm window uses a warehouse box, an optional shop box and upper/lower radio buttons
 * to choose which goods the grid lists. The warehouse list loads on first show, and rows load only
 * on 刷新, while the limit column swaps at once with the radio buttons. A key edit mirrors the
 * current row's code, which 详细库存 opens in the stock detail dialog. Print and export use the rows
 * already in the grid.
 */
#include "bills/ui/TFormKCJB.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "bills/ui/TFormStockDetail.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/SharedHelpers.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Printing.h"
#include "masterdata/ui/FormKit.h"
#include "masterdata/ui/ShopBox.h"

namespace kelvo {

TFormKCJB::TFormKCJB(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormKCJB"));
  setWindowTitle(QStringLiteral("库存警报"));

  auto* top = new QHBoxLayout;
  auto* warehouseLabel = new QLabel(QStringLiteral("仓库"), this);
  top->addWidget(warehouseLabel);
  cbb_ckid = new QComboBox(this);
  warehouseLabel->setBuddy(cbb_ckid);
  cbb_ckid->setObjectName(QStringLiteral("cbb_ckid"));
  // The box is editable so a code can be typed as well as picked, and its text goes straight to
  // stockAlarm in refresh.
  cbb_ckid->setEditable(true);
  cbb_ckid->setMinimumWidth(90);
  top->addWidget(cbb_ckid);
  // The shop box may be null. A null box means no shop column and, in refresh, the shop filter is
  // off.
  cbb_shop = addShopBox(session_.db(), prompt_, top, this);
  rb_sx = new QRadioButton(QStringLiteral("超出上限"), this);
  rb_sx->setObjectName(QStringLiteral("rb_sx"));
  // Upper limit is the starting choice, so showLimitColumn below builds the 上限 column.
  rb_sx->setChecked(true);
  rb_xx = new QRadioButton(QStringLiteral("超出下限"), this);
  rb_xx->setObjectName(QStringLiteral("rb_xx"));
  top->addWidget(rb_sx);
  top->addWidget(rb_xx);
  top->addStretch();

  auto* bar = new QHBoxLayout;
  auto* btn_refresh = ui::picButton(this, QStringLiteral("刷新"), "btn_refresh", QStringLiteral("refresh.png"));
  auto* btn_detail = ui::picButton(this, QStringLiteral("详细库存"), "btn_detail", QStringLiteral("detail.png"));
  auto* btn_print = ui::picButton(this, QStringLiteral("打印"), "btn_print", QStringLiteral("print.png"));
  auto* btn_excel = ui::picButton(this, QStringLiteral("导出"), "btn_excel", QStringLiteral("excel.png"));
  auto* btn_close = ui::picButton(this, QStringLiteral("退出"), "btn_close", QStringLiteral("close.png"));
  for (QPushButton* b : {btn_refresh, btn_detail, btn_print, btn_excel}) bar->addWidget(b);
  bar->addStretch();
  bar->addWidget(btn_close);

  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  // Columns are set before any rows exist, so the grid has its headings at once.
  showLimitColumn();
  dbedtbm = ui::keyEdit(this, "dbedtbm", false);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bar);
  layout->addWidget(DBGridEh1, 1);
  layout->addWidget(dbedtbm);

  // Only rb_sx is connected. toggled fires on both checking and unchecking, and the two buttons
  // exclude each other, so this one handler covers a change either way.
  connect(rb_sx, &QRadioButton::toggled, this, &TFormKCJB::showLimitColumn);
  connect(btn_refresh, &QPushButton::clicked, this, &TFormKCJB::refresh);
  connect(btn_detail, &QPushButton::clicked, this, &TFormKCJB::showDetail);
  connect(btn_print, &QPushButton::clicked, this, &TFormKCJB::printList);
  connect(btn_excel, &QPushButton::clicked, this, &TFormKCJB::exportList);
  connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
  connect(DBGridEh1, &DataGrid::currentRowChanged, this,
          [this] { dbedtbm->setText(DBGridEh1->currentValue(QStringLiteral("bm")).toString()); });
}

TFormKCJB::~TFormKCJB() { ui::detachChildren(this); }

void TFormKCJB::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The warehouse list is read once, on the first show, not in the constructor.
  if (filled_) return;
  filled_ = true;
  try {
    const QStringList ids = warehouseCodes(session_.db());
    cbb_ckid->clear();
    cbb_ckid->addItems(ids);
  } catch (const DbError& err) {
    prompt_.dbError(err.text());
  }
  // No warehouse is preselected: index -1 and cleared text leave the box blank whether the list
  // loaded or failed.
  cbb_ckid->setCurrentIndex(-1);
  cbb_ckid->clearEditText();
}

void TFormKCJB::showLimitColumn() {
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  // Only the seventh column differs: sx for the upper limit, xx for the lower.
  const bool upper = rb_sx->isChecked();
  const QList<GridColumn> columns{
      {"bm", QStringLiteral("编码"), F::Text, Foot::None, 80},
      {"tm", QStringLiteral("条码"), F::Text, Foot::None, 120},
      {"pm", QStringLiteral("名称"), F::Text, Foot::None, 200},
      {"dw", QStringLiteral("单位"), F::Text, Foot::None, 50},
      {"guige", QStringLiteral("规格"), F::Text, Foot::None, 70},
      {"kcsl", QStringLiteral("库存"), F::Quantity, Foot::None, 80},
      upper ? GridColumn{"sx", QStringLiteral("上限"), F::Quantity, Foot::None, 70}
            : GridColumn{"xx", QStringLiteral("下限"), F::Quantity, Foot::None, 70},
      {"jj", QStringLiteral("最新进价"), F::Money, Foot::None, 80},
      {"cbj", QStringLiteral("库存均价"), F::Money, Foot::None, 80},
      {"vid", QStringLiteral("供应商"), F::Text, Foot::None, 70}};
  // withShopColumn is applied only when the shop box exists.
  DBGridEh1->setColumns(cbb_shop ? withShopColumn(columns) : columns);
}

void TFormKCJB::refresh() {
  try {
    // Uses the warehouse text as typed, the limit side from the radios, and the shop filter as a
    // flag plus the shop box value.
    DBGridEh1->setData(stockAlarm(session_.db(), cbb_ckid->currentText(),
                                  rb_sx->isChecked() ? StockLimit::Upper : StockLimit::Lower,
                                  {cbb_shop != nullptr, shopBoxValue(cbb_shop)}));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    // On a database error, the grid keeps its earlier rows and the code edit is not touched.
    return;
  }
  // The code edit is refreshed from whatever row is current after the new data.
  dbedtbm->setText(DBGridEh1->currentValue(QStringLiteral("bm")).toString());
}

void TFormKCJB::showDetail() {
  const QString bm = DBGridEh1->currentValue(QStringLiteral("bm")).toString();
  // When there is no current row, or the row has no code, nothing opens.
  if (bm.isEmpty()) return;
  TFormStockDetail::run(this, session_.db(), prompt_, bm);
}

void TFormKCJB::exportList() { DBGridEh1->exportWithDialog(prompt_); }

// Prints the rows already in the grid with the KCJB report without querying again, so 刷新 decides
// what is printed.
void TFormKCJB::printList() {
  try {
    PrintReport(this, session_.db(), prompt_, DBGridEh1->data(), QStringLiteral("KCJB"));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

}  // namespace kelvo
