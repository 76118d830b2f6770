/*
 * Builds the stocktake query window and the small dialog that asks how a review treats uncounted
 * goods. The left grid lists the registrations of a date range, optionally with reviewed ones.
 * Each change of its current row copies the number and warehouse into two key boxes and, when
 * needed, reopens the right grid with every detail row. The right grid fills in two steps:
 * openDetails supplies a first page, then a GridLoader pulls further batches while the details
 * report more. Every action runs through guarded, and each action that replaces or reads the
 * detail cursor stops or finishes the loader first.
 */
#include "bills/ui/TFormPDSJCX.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/GridLoader.h"
#include "foundation/ui/Printing.h"
#include "foundation/ui/TFormSJDW.h"
#include "masterdata/ui/FormKit.h"

namespace kelvo {

namespace {

// Both page sizes go to the GridLoader; the first is read back through loader_->firstRows() when
// showDetails opens a registration's details.
constexpr int kFirstRows = 200;
constexpr int kBatchRows = 5000;

// The field names here are the keys registrationChanged reads ("dh" and "ckid"), so renaming a
// field breaks the copy into the key boxes.
QList<GridColumn> registrationColumns() {
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  return {GridColumn{"dh", QStringLiteral("单号"), F::Text, Foot::Count, 140},
          GridColumn{"ckid", QStringLiteral("仓库"), F::Text, Foot::None, 50},
          GridColumn{"inure", QStringLiteral("审核"), F::Flag, Foot::None, 40},
          GridColumn{"c_time", QStringLiteral("创建时间"), F::DateTime, Foot::None, 130},
          GridColumn{"c_userid", QStringLiteral("创建人"), F::Text, Foot::None, 60},
          GridColumn{"inureid", QStringLiteral("审核人"), F::Text, Foot::None, 60},
          GridColumn{"inuretime", QStringLiteral("审核时间"), F::DateTime, Foot::None, 130}};
}

// Before-count snapshot values stand beside the counted ones, with the difference in yksl; the
// quantity and money columns carry sum footers and bm a row count.
QList<GridColumn> detailColumns() {
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  return {GridColumn{"bm", QStringLiteral("编码"), F::Text, Foot::Count, 80},
          GridColumn{"tm", QStringLiteral("条码"), F::Text, Foot::None, 110},
          GridColumn{"pm", QStringLiteral("名称"), F::Text, Foot::None, 150},
          GridColumn{"guige", QStringLiteral("规格"), F::Text, Foot::None, 60},
          GridColumn{"dw", QStringLiteral("单位"), F::Text, Foot::None, 40},
          GridColumn{"cbj", QStringLiteral("成本价"), F::Money, Foot::None, 70},
          GridColumn{"sj", QStringLiteral("售价"), F::Money, Foot::None, 70},
          GridColumn{"pcsl", QStringLiteral("电脑库存"), F::Quantity, Foot::Sum, 80},
          GridColumn{"factsl", QStringLiteral("盘点库存"), F::Quantity, Foot::Sum, 80},
          GridColumn{"yksl", QStringLiteral("盈亏数量"), F::Quantity, Foot::Sum, 80},
          GridColumn{"pccbj", QStringLiteral("盘点前成本"), F::Money, Foot::Sum, 90},
          GridColumn{"pcsj", QStringLiteral("盘点前售价"), F::Money, Foot::Sum, 90},
          GridColumn{"factcbj", QStringLiteral("盘点后成本"), F::Money, Foot::Sum, 90},
          GridColumn{"factsj", QStringLiteral("盘点后售价"), F::Money, Foot::Sum, 90}};
}

}  // namespace

// mode_ is set only by the two review buttons, so after Cancel or closing the window it stays
// empty and review() does nothing.
TFormPDSHXW::TFormPDSHXW(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormPDSHXW"));
  setWindowTitle(QStringLiteral("盘点审核询问"));
  auto* layout = new QVBoxLayout(this);
  for (const QString& t : {QStringLiteral("请选择审核方式："), QStringLiteral("直接审核  ：将盘点的数量直接审核"),
                           QStringLiteral("忽略未盘点：未盘点到的商品将忽略，即原库存不改变"),
                           QStringLiteral("提示：如果数据较多的话，此过程可能会耗时较久，请耐心等待！")}) {
    auto* l = new QLabel(t, this);
    l->setWordWrap(true);
    layout->addWidget(l);
  }
  btn_zj = new QPushButton(QStringLiteral("直接审核"), this);
  btn_zj->setObjectName(QStringLiteral("btn_zj"));
  btn_hl = new QPushButton(QStringLiteral("忽略未盘点"), this);
  btn_hl->setObjectName(QStringLiteral("btn_hl"));
  btn_cancel = new QPushButton(QStringLiteral("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btn_zj);
  buttons->addWidget(btn_hl);
  buttons->addWidget(btn_cancel);
  layout->addLayout(buttons);
  // The mode is stored before accept(), so it is already in place when exec() returns in review().
  connect(btn_zj, &QPushButton::clicked, this, [this] {
    mode_ = StocktakeQuery::Mode::Direct;
    accept();
  });
  connect(btn_hl, &QPushButton::clicked, this, [this] {
    mode_ = StocktakeQuery::Mode::IgnoreUncounted;
    accept();
  });
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(420, 200);
}

// The loader's callbacks read logic_.details(), so they always work on whichever details were
// opened last.
TFormPDSJCX::TFormPDSJCX(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt), logic_(session, prompt) {
  setObjectName(QStringLiteral("TFormPDSJCX"));
  setWindowTitle(QStringLiteral("盘点数据查询"));

  auto* toolbar = new QHBoxLayout;
  btn_INURE = ui::picButton(this, QStringLiteral("审核"), "btn_INURE", QStringLiteral("inure.png"));
  btn_EXCEL = ui::picButton(this, QStringLiteral("导出"), "btn_EXCEL", QStringLiteral("excel.png"));
  btn_PRING = ui::picButton(this, QStringLiteral("打印"), "btn_PRING", QStringLiteral("print.png"));
  btn_PRING->setToolTip(QStringLiteral("打印盘点明细表"));
  btn_DW = ui::picButton(this, QStringLiteral("数据定位"), "btn_DW", QStringLiteral("DW.png"));
  btn_close = ui::picButton(this, QStringLiteral("退出"), "btn_close", QStringLiteral("close.png"));
  for (QPushButton* b : {btn_INURE, btn_EXCEL, btn_PRING, btn_DW}) toolbar->addWidget(b);
  toolbar->addStretch();
  toolbar->addWidget(btn_close);

  // Left: the registrations.
  auto* left = new QGroupBox(QStringLiteral("登记"), this);
  // The default period is the current month by the session clock; in a leap-year February
  // daysInMonth gives 29, so the range runs from day 1 to day 29.
  const QDate today = session.clock().today();
  dtp1 = new QDateEdit(QDate(today.year(), today.month(), 1), left);
  dtp2 = new QDateEdit(QDate(today.year(), today.month(), today.daysInMonth()), left);
  dtp1->setObjectName(QStringLiteral("dtp1"));
  dtp2->setObjectName(QStringLiteral("dtp2"));
  for (QDateEdit* d : {dtp1, dtp2}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  }
  chk_ysh = new QCheckBox(QStringLiteral("包括已审核"), left);
  chk_ysh->setObjectName(QStringLiteral("chk_ysh"));
  btn_refresh = ui::picButton(left, QStringLiteral("刷新"), "btn_refresh", QStringLiteral("refresh.png"));
  auto* dateLabel = new QLabel(QStringLiteral("日期"), left);
  dateLabel->setBuddy(dtp1);
  auto* toLabel = new QLabel(QStringLiteral("到"), left);
  toLabel->setBuddy(dtp2);
  auto* days = new QHBoxLayout;
  days->addWidget(dateLabel);
  days->addWidget(dtp1);
  days->addWidget(toLabel);
  days->addWidget(dtp2);
  auto* options = new QHBoxLayout;
  options->addWidget(chk_ysh);
  options->addStretch();
  options->addWidget(btn_refresh);
  DBGridEh1 = new DataGrid(left);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns(registrationColumns());
  // The custom context menu offers a single "删除" action, and it pops up only when the grid has a
  // current row.
  DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
  dbedtdh = ui::keyEdit(left, "dbedtdh", false);
  dbedt_ckid = ui::keyEdit(left, "dbedt_ckid", false);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->addLayout(days);
  leftLayout->addLayout(options);
  leftLayout->addWidget(DBGridEh1, 1);
  pm1 = new QMenu(this);
  pm1->setObjectName(QStringLiteral("pm1"));
  QAction* del = pm1->addAction(QStringLiteral("删除"));
  del->setObjectName(QStringLiteral("N1"));

  // Right: the snapshot against the counts.
  auto* right = new QGroupBox(QStringLiteral("盘点明细"), this);
  btn_YPD = ui::picButton(right, QStringLiteral("已盘点"), "btn_YPD");
  btn_WPD = ui::picButton(right, QStringLiteral("未盘点"), "btn_WPD");
  btn_ALL = ui::picButton(right, QStringLiteral("所有"), "btn_ALL");
  auto* which = new QHBoxLayout;
  for (QPushButton* b : {btn_YPD, btn_WPD, btn_ALL}) which->addWidget(b);
  which->addStretch();
  DBGridEh2 = new DataGrid(right);
  DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
  DBGridEh2->setColumns(detailColumns());
  // The loader gets the grid, the prompt, a callback asking whether more detail rows exist, one
  // fetching n more, and both page sizes.
  loader_ = new GridLoader(
      DBGridEh2, prompt_, [this] { return logic_.details().hasMore(); },
      [this](int n) { return logic_.details().fetchMore(n); }, kFirstRows, kBatchRows, this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->addLayout(which);
  rightLayout->addWidget(DBGridEh2, 1);

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->addWidget(left);
  split->addWidget(right);
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 5);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(toolbar);
  layout->addWidget(split, 1);

  // Each button action is wrapped in guarded, so a DbError it throws is shown through the prompt
  // and does not escape the slot.
  auto on = [this](QPushButton* b, std::function<void()> f) {
    connect(b, &QPushButton::clicked, this, [this, f] { guarded(f); });
  };
  on(btn_refresh, [this] { refresh(); });
  on(btn_ALL, [this] { showDetails(CountedRows::All); });
  on(btn_WPD, [this] { showDetails(CountedRows::Uncounted); });
  on(btn_YPD, [this] { showDetails(CountedRows::Counted); });
  on(btn_INURE, [this] { review(); });
  on(btn_PRING, [this] { print(); });
  on(btn_EXCEL, [this] { exportDetails(); });
  on(btn_DW, [this] { locate(); });
  connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
  connect(del, &QAction::triggered, this, [this] { guarded([this] { deleteRegistration(); }); });
  connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (DBGridEh1->hasCurrent()) pm1->popup(DBGridEh1->view()->viewport()->mapToGlobal(at));
  });
  // A row change may reopen the details and query the database, so it is guarded like the buttons.
  connect(DBGridEh1, &DataGrid::currentRowChanged, this, [this] { guarded([this] { registrationChanged(); }); });
}

// The loader is stopped before ui::detachChildren runs on the widgets it fills.
TFormPDSJCX::~TFormPDSJCX() {
  loader_->stop();
  ui::detachChildren(this);
}

// Only DbError is caught and shown; any other exception passes on to the caller.
void TFormPDSJCX::guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

// dbedtdh always holds the dh of the registration grid's current row, because registrationChanged
// sets it on every row change.
QString TFormPDSJCX::currentRegistration() const { return dbedtdh->text(); }

// When logic_.refresh reports failure, both grids keep their old contents. On success the list is
// refilled and registrationChanged reruns for whichever row is now current.
void TFormPDSJCX::refresh() {
  loader_->stop();
  if (!logic_.refresh(DateRange(dtp1->date(), dtp2->date()), chk_ysh->isChecked())) return;
  DBGridEh1->setData(logic_.registrations());
  registrationChanged();
}

// An empty dh, meaning no current row or an empty list, stops loading, closes the details and
// empties the right grid. Otherwise the details reopen with all rows only if the number changed or
// logic_ holds another number's details. When both match, the grid keeps its rows and the filter
// last chosen with 已盘点, 未盘点 or 所有.
void TFormPDSJCX::registrationChanged() {
  const QString dh = DBGridEh1->currentValue(QStringLiteral("dh")).toString();
  const QString previous = dbedtdh->text();
  dbedtdh->setText(dh);
  dbedt_ckid->setText(DBGridEh1->currentValue(QStringLiteral("ckid")).toString());
  if (dh.isEmpty()) {
    loader_->stop();
    logic_.closeDetails();
    DBGridEh2->setData(RowSet());
    return;
  }
  if (dh != previous || logic_.detailsOf() != dh) showDetails(CountedRows::All);
}

// The loader is stopped before openDetails replaces the cursor it reads. If opening fails the
// detail grid stays as it was; otherwise the grid gets the first page and begin() starts batched
// fetching.
void TFormPDSJCX::showDetails(CountedRows which) {
  loader_->stop();
  if (!logic_.openDetails(currentRegistration(), which, loader_->firstRows())) return;
  DBGridEh2->setData(logic_.details().rows());
  loader_->begin();
}

// logic_.mayReview is asked before the question is shown; the review runs only when the dialog is
// accepted with a mode.
void TFormPDSJCX::review() {
  const QString dh = currentRegistration();
  if (!logic_.mayReview(dh)) return;
  TFormPDSHXW ask(this);
  if (ask.exec() != QDialog::Accepted || !ask.mode()) return;
  reviewAs(*ask.mode());
}

// Review, print and close are disabled and a wait cursor shown for the whole logic_.review call,
// then restored whatever its result. On success the details are closed, the right grid is emptied
// and the registration list is queried again.
void TFormPDSJCX::reviewAs(StocktakeQuery::Mode mode) {
  const QString dh = currentRegistration();
  for (QPushButton* b : {btn_INURE, btn_PRING, btn_close}) b->setEnabled(false);
  setCursor(Qt::WaitCursor);
  loader_->stop();
  const bool done = logic_.review(dh, mode);
  unsetCursor();
  for (QPushButton* b : {btn_INURE, btn_PRING, btn_close}) b->setEnabled(true);
  if (!done) return;
  logic_.closeDetails();
  DBGridEh2->setData(RowSet());
  refresh();
}

// On success only the detail grid is emptied; the registration grid keeps its row until the next
// refresh.
void TFormPDSJCX::deleteRegistration() {
  const QString dh = currentRegistration();
  loader_->stop();
  if (!logic_.deleteRegistration(dh)) return;
  DBGridEh2->setData(RowSet());
}

void TFormPDSJCX::finishLoading() { loader_->finish(); }

// finishLoading runs before printData is read, so the report is not built while the loader is
// still paging the grid; nothing prints when printData returns empty.
void TFormPDSJCX::print() {
  finishLoading();
  const auto data = logic_.printData();
  if (data) PrintReport(this, session_.db(), prompt_, *data, QStringLiteral("PDCX"));
}

void TFormPDSJCX::exportDetails() {
  finishLoading();
  DBGridEh2->exportWithDialog(prompt_);
}

// A closed or empty detail set is refused with a message before any loading is finished; only then
// is the loader finished and the search opened.
void TFormPDSJCX::locate() {
  if (!DBGridEh2->data().isOpen() || DBGridEh2->data().isEmpty()) {
    prompt_.inform(QStringLiteral("没有数据,不能定位"));
    return;
  }
  finishLoading();
  LocateGoods(*DBGridEh2, this);
}

}  // namespace kelvo
