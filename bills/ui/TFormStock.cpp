/*
 * Builds the stock report window: a search row (warehouse, condition, operator, content), a button
 * bar, and a grid that reads rows straight from the StockReport's shown list. find() packs the
 * search boxes into a StockFind and opens the report. When the list's count and sums are still
 * pending, it schedules finishLoading so the first rows paint before the totals are read. Export
 * and print call finishLoading first, and closing the window closes the report. The desk decides
 * the variant: the till has no shop box, no print button, no Enter-to-search, no sorting or
 * footer, and shows fewer columns.
 */
#include "bills/ui/TFormStock.h"

#include <QMenu>

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "bills/ui/TFormStockDetail.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Printing.h"
#include "foundation/ui/WindowMemory.h"
#include "foundation/ui/OperatorBox.h"
#include "masterdata/ui/FormKit.h"
#include "masterdata/ui/ShopBox.h"

namespace kelvo {
namespace {

// The till's list puts the selling price before the hidden cost columns, and has no footer sums.
// The back office sums the quantity and the cost subtotal in the footer.
QList<GridColumn> stockColumns(StockDesk desk) {
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  if (desk == StockDesk::FrontDesk) {
    QList<GridColumn> c{{"bm", QStringLiteral("编码"), F::Text, Foot::None, 80},
                        {"tm", QStringLiteral("条码"), F::Text, Foot::None, 120},
                        {"pm", QStringLiteral("名称"), F::Text, Foot::None, 200},
                        {"dw", QStringLiteral("单位"), F::Text, Foot::None, 50},
                        {"kcsl", QStringLiteral("数量"), F::Quantity, Foot::None, 80},
                        {"sj", QStringLiteral("售价"), F::Money, Foot::None, 80},
                        {"jj", QStringLiteral("最新进价"), F::Money, Foot::None, 80},
                        {"cbj", QStringLiteral("成本价"), F::Money, Foot::None, 80},
                        {"xj", QStringLiteral("小计"), F::Money, Foot::None, 90}};
    // Hides indices 6 to 8 (latest cost, cost price, subtotal), so the till shows only code,
    // barcode, name, unit, quantity and selling price.
    for (int i = 6; i < c.size(); ++i) c[i].visible = false;
    return c;
  }
  return {{"bm", QStringLiteral("编码"), F::Text, Foot::None, 80},
          {"tm", QStringLiteral("条码"), F::Text, Foot::None, 120},
          {"pm", QStringLiteral("名称"), F::Text, Foot::None, 200},
          {"dw", QStringLiteral("单位"), F::Text, Foot::None, 50},
          {"kcsl", QStringLiteral("数量"), F::Quantity, Foot::Sum, 80},
          {"jj", QStringLiteral("最新进价"), F::Money, Foot::None, 80},
          {"cbj", QStringLiteral("成本价"), F::Money, Foot::None, 80},
          {"sj", QStringLiteral("售价"), F::Money, Foot::None, 80},
          {"xj", QStringLiteral("成本小计"), F::Money, Foot::Sum, 100},
          {"sjxj", QStringLiteral("售价小计"), F::Money, Foot::None, 100}};
}

}  // namespace

TFormStock::TFormStock(Session& session, Prompt& prompt, StockDesk desk, QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt), report_(session.db(), prompt, desk) {
  const bool front = desk == StockDesk::FrontDesk;
  setObjectName(QStringLiteral("TFormStock"));
  setWindowTitle(QStringLiteral("库存报表"));

  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel(QStringLiteral("仓库"), this));
  cbb_ckid = new QComboBox(this);
  cbb_ckid->setObjectName(QStringLiteral("cbb_ckid"));
  cbb_ckid->setEditable(true);
  cbb_ckid->setMinimumWidth(90);
  search->addWidget(cbb_ckid);
  // Only the back office asks for a shop box; at the till cbb_shop stays null, and find() then
  // searches without a shop.
  if (!front) cbb_shop = addShopBox(session.db(), prompt, search, this);
  search->addWidget(new QLabel(QStringLiteral("条件"), this));
  cbb_tiaojian = new QComboBox(this);
  cbb_tiaojian->setObjectName(QStringLiteral("cbb_tiaojian"));
  cbb_tiaojian->addItems(stockConditions(desk));
  search->addWidget(cbb_tiaojian);
  cbb_gjz = new QComboBox(this);
  cbb_gjz->setObjectName(QStringLiteral("cbb_gjz"));
  ui::setOperators(cbb_gjz, stockOperators(desk));
  // The till presets no operator.
  cbb_gjz->setCurrentIndex(front ? -1 : 0);
  search->addWidget(cbb_gjz);
  search->addWidget(new QLabel(QStringLiteral("内容"), this));
  edt_neirong = new QLineEdit(this);
  edt_neirong->setObjectName(QStringLiteral("edt_neirong"));
  search->addWidget(edt_neirong, 1);

  auto* bar = new QHBoxLayout;
  auto* btn_find = ui::picButton(this, QStringLiteral("查找"), "btn_find", QStringLiteral("find.png"));
  auto* btn_detail = ui::picButton(this, QStringLiteral("详细库存"), "btn_detail", QStringLiteral("detail.png"));
  auto* btn_excel = ui::picButton(this, QStringLiteral("导出"), "btn_excel", QStringLiteral("excel.png"));
  bar->addWidget(btn_find);
  bar->addWidget(btn_detail);
  bar->addWidget(btn_excel);
  if (!front) {
    auto* btn_print = ui::picButton(this, QStringLiteral("打印"), "btn_print", QStringLiteral("print.png"));
    bar->addWidget(btn_print);
    connect(btn_print, &QPushButton::clicked, this, &TFormStock::printList);
  }
  bar->addStretch();
  auto* btn_close = ui::picButton(this, QStringLiteral("退出"), "btn_close", QStringLiteral("close.png"));
  bar->addWidget(btn_close);

  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns(cbb_shop ? withShopColumn(stockColumns(desk)) : stockColumns(desk));
  // Read on demand: the rows around what is shown, whatever the stock's size.
  DBGridEh1->setList(&report_.shown());
  // Database errors raised while the grid reads rows on demand are reported through the prompt
  // instead of being thrown.
  connect(DBGridEh1, &DataGrid::readFailed, this, [this](const QString& text) { prompt_.dbError(text); });
  if (front) {
    DBGridEh1->view()->setSortingEnabled(false);
    // The footer is found by object name; if the grid has no such child, nothing is hidden.
    if (auto* footer = DBGridEh1->findChild<QWidget*>(QStringLiteral("footer"))) footer->hide();
  }
  // A hidden key box that mirrors the current row's code; the row-change handler below and find()
  // keep it in step.
  dbedtbm = ui::keyEdit(this, "dbedtbm", false);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(search);
  layout->addLayout(bar);
  layout->addWidget(DBGridEh1, 1);
  layout->addWidget(dbedtbm);

  connect(cbb_tiaojian, &QComboBox::currentIndexChanged, this, &TFormStock::conditionChanged);
  connect(btn_find, &QPushButton::clicked, this, &TFormStock::find);
  if (!front) connect(edt_neirong, &QLineEdit::returnPressed, this, &TFormStock::find);
  connect(btn_detail, &QPushButton::clicked, this, &TFormStock::showDetail);
  connect(btn_excel, &QPushButton::clicked, this, &TFormStock::exportList);
  connect(btn_close, &QPushButton::clicked, this, &TFormStock::quit);
  connect(DBGridEh1, &DataGrid::currentRowChanged, this,
          [this] { dbedtbm->setText(DBGridEh1->currentValue(QStringLiteral("bm")).toString()); });
  pm_stock = new QMenu(this);
  pm_stock->setObjectName(QStringLiteral("pm_stock"));
  QAction* N1 = pm_stock->addAction(QStringLiteral("商品进出记录"));
  N1->setObjectName(QStringLiteral("N1"));
  connect(N1, &QAction::triggered, this, [this] {
    // N1 does nothing unless an opener was assigned, and it passes the current row's code, which
    // may be empty.
    if (openMovementLog) openMovementLog(DBGridEh1->currentValue(QStringLiteral("bm")).toString());
  });
  DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The menu only pops up when an opener is set, so a window without one shows no context menu.
    if (openMovementLog) pm_stock->popup(DBGridEh1->view()->viewport()->mapToGlobal(at));
  });

  // A failure to fill the warehouse list is reported, but the window is still built, with an empty
  // list.
  try {
    FillWarehouseCombo(session_.db(), cbb_ckid);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
  // Empty means all warehouses: the list is there to choose from, nothing is chosen.
  cbb_ckid->setCurrentIndex(-1);
  cbb_ckid->clearEditText();
  // The check passed to rememberSearch turns the remembered condition text back into an index with
  // indexOf, which gives -1 for an unknown text. A remembered search is accepted only when a
  // statement can be built from it for this desk.
  ui::rememberSearch(this, cbb_tiaojian, cbb_gjz, edt_neirong,
                     [s = &session_, desk](const QString& condition, const QString& op, const QString& content) {
                       StockFind f;
                       f.condition = int(stockConditions(desk).indexOf(condition));
                       f.op = op;
                       f.content = content;
                       return stockFindStatement(s->db().dialect(), desk, f).has_value();
                     });
  // Sets the operator and content boxes' enabled state for the initial condition, since the signal
  // only fires on later changes.
  conditionChanged();
}

TFormStock::~TFormStock() { ui::detachChildren(this); }

// The dialog lives on the stack and owns the form, so both are destroyed when exec() returns.
void TFormStock::runFrontDesk(Session& session, Prompt& prompt, QWidget* parent) {
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("dlg_stock"));
  dlg.setWindowTitle(QStringLiteral("库存报表"));
  auto* layout = new QVBoxLayout(&dlg);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new TFormStock(session, prompt, StockDesk::FrontDesk, &dlg));
  dlg.resize(900, 560);
  dlg.exec();
}

void TFormStock::conditionChanged() {
  // Condition 0 means no filter, so the operator and content are disabled and find() still passes
  // whatever they hold.
  const bool all = cbb_tiaojian->currentIndex() == 0;
  cbb_gjz->setEnabled(!all);
  edt_neirong->setEnabled(!all);
}

void TFormStock::find() {
  StockFind f;
  f.ckid = cbb_ckid->currentText();
  f.condition = cbb_tiaojian->currentIndex();
  f.op = ui::chosenOperator(cbb_gjz);
  f.content = edt_neirong->text();
  // byShop is true only when the back office created a shop box.
  f.byShop = cbb_shop != nullptr;
  f.shop = shopBoxValue(cbb_shop);
  // A refused search keeps the list.
  if (!report_.open(f)) return;
  DBGridEh1->listChanged();
  // Resyncs the hidden code box after the list is reopened.
  dbedtbm->setText(DBGridEh1->currentValue(QStringLiteral("bm")).toString());
  // The first rows show at once; the count and sums of a long list follow once they are painted.
  if (report_.shown().totalsPending()) {
    DBGridEh1->setFootersPending(true);
    // The timer uses this as its context, so it is dropped if the window is destroyed first. The
    // 50 ms delay lets the event loop paint the first rows.
    QTimer::singleShot(50, this, [this] { finishLoading(); });
  }
}

void TFormStock::setPaging(int firstRows) { report_.shown().setBlockRows(firstRows); }

void TFormStock::finishLoading() {
  // Returns at once when nothing is pending or the report is closed, so export and print can call
  // it whatever state the list is in.
  if (!report_.shown().isOpen() || !report_.shown().totalsPending()) return;
  const bool counted = report_.totals();
  const int row = DBGridEh1->currentRow();
  DBGridEh1->listChanged();
  // listChanged may reset the selection; the old row is restored only if it still exists. For
  // example, row 40 is kept in a list of 1000 rows but not in a list of 30.
  if (row >= 0 && row < DBGridEh1->rowCount()) DBGridEh1->setCurrentRow(row);
  // If totals() could not count, the footers stay marked pending.
  DBGridEh1->setFootersPending(!counted);
}

void TFormStock::showDetail() {
  const QString bm = DBGridEh1->currentValue(QStringLiteral("bm")).toString();
  // The till shows the breakdown of whatever the row holds, an empty one included.
  if (bm.isEmpty() && report_.desk() == StockDesk::BackOffice) return;
  TFormStockDetail::run(this, session_.db(), prompt_, bm);
}

void TFormStock::exportList() {
  // Any pending count and sums are read first, so the grid is no longer in its pending state when
  // it is exported.
  finishLoading();
  DBGridEh1->exportWithDialog(prompt_);
}

void TFormStock::printList() {
  finishLoading();
  try {
    // The report lays out every page before it shows: it gets the whole list.
    PrintReport(this, session_.db(), prompt_, report_.shown().readAll(), QStringLiteral("STOCK"));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

void TFormStock::quit() {
  // The till's copy lives in a dialog of its own.
  if (auto* dlg = qobject_cast<QDialog*>(parentWidget())) {
    // Rejecting ends the till dialog's exec(), which then destroys this form.
    dlg->reject();
    return;
  }
  // For the back office, close() goes through closeEvent, which closes the report.
  close();
}

void TFormStock::closeEvent(QCloseEvent* e) {
  // The report is closed before the base class handles the close.
  report_.close();
  QWidget::closeEvent(e);
}

}  // namespace kelvo
