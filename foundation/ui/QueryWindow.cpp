/*
 * Builds and drives the shared query window. The constructor lays out several rows. The "从"/"到"
 * date pair appears only when the definition has a date column, and the search bar only when its
 * bar has fields. Below these come the row for a derived window's own boxes, the buttons and the
 * grid, and then the buttons are wired. QueryLogic holds the statement and the rows read. refresh
 * reads every box and opens the query either on demand, where the grid reads logic_.shown() by
 * key, or in batches, where GridLoader keeps pulling the rest through hasMore/fetchMore. Export
 * and print first finish loading, and they stop if rows are still unread.
 */
#include "foundation/ui/QueryWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/GridLoader.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "foundation/ui/PicButton.h"
#include "foundation/ui/Printing.h"
#include "foundation/ui/WindowMemory.h"
#include "foundation/ui/OperatorBox.h"

namespace kelvo {
namespace {

// A caption that names its box for screen readers too.
void labelled(QHBoxLayout* row, QWidget* parent, const QString& caption, QWidget* box, int stretch = 0) {
  // setBuddy makes the label's mnemonic move focus to the box.
  auto* l = new QLabel(caption, parent);
  l->setBuddy(box);
  box->setAccessibleName(caption);
  row->addWidget(l);
  row->addWidget(box, stretch);
}

}  // namespace

QueryWindow::QueryWindow(Session& session, Prompt& prompt, QueryDefinition definition, QueryWindowSpec spec,
                         QWidget* parent)
    : QWidget(parent),
      session_(session),
      prompt_(prompt),
      logic_(session.db(), prompt, std::move(definition)),
      spec_(std::move(spec)) {
  setObjectName(spec_.objectName);
  setWindowTitle(spec_.caption);
  // The definition parameter was moved into logic_, so it has to be read back from there.
  const QueryDefinition& def = logic_.definition();

  auto* search = new QHBoxLayout;
  if (!def.dateColumn.isEmpty()) {
    // Both days start at today; the "到" day counts whole.
    const QDate today = session_.clock().today();
    // The date pickers exist only for a definition with a date column; otherwise they stay null,
    // and refresh then sends an empty DateRange.
    dtp1 = new QDateEdit(today, this);
    dtp1->setObjectName(QStringLiteral("dtp1"));
    dtp2 = new QDateEdit(today, this);
    dtp2->setObjectName(QStringLiteral("dtp2"));
    for (QDateEdit* d : {dtp1, dtp2}) {
      d->setCalendarPopup(true);
      d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    labelled(search, this, QStringLiteral("从"), dtp1);
    labelled(search, this, QStringLiteral("到"), dtp2);
  }
  // The extra row sits between the dates and the condition box, so a derived window's boxes appear
  // there.
  extra_ = new QHBoxLayout;
  search->addLayout(extra_);
  if (!def.bar.fields().isEmpty()) {
    cbb_tiaojian = new QComboBox(this);
    cbb_tiaojian->setObjectName(QStringLiteral("cbb_tiaojian"));
    cbb_tiaojian->addItems(def.bar.conditions());
    // A firstCondition of -1 leaves the box with no current item, which refresh reads as condition
    // 0.
    cbb_tiaojian->setCurrentIndex(spec_.firstCondition);
    labelled(search, this, QStringLiteral("条件"), cbb_tiaojian);
    cbb_gjz = new QComboBox(this);
    cbb_gjz->setObjectName(QStringLiteral("cbb_gjz"));
    cbb_gjz->setAccessibleName(QStringLiteral("比较符"));
    ui::setOperators(cbb_gjz, def.bar.operators());
    search->addWidget(cbb_gjz);
    edt_neirong = new QLineEdit(this);
    edt_neirong->setObjectName(QStringLiteral("edt_neirong"));
    labelled(search, this, QStringLiteral("内容"), edt_neirong, 1);
    // A change of condition enables or disables the operator and content boxes; Enter in the
    // content box runs refresh.
    connect(cbb_tiaojian, &QComboBox::currentIndexChanged, this, &QueryWindow::conditionChanged);
    connect(edt_neirong, &QLineEdit::returnPressed, this, &QueryWindow::refresh);
    // The user's last search of this list, if the list still takes it.
    ui::rememberSearch(this, cbb_tiaojian, cbb_gjz, edt_neirong,
                       [bar = def.bar](const QString& condition, const QString& op, const QString& content) {
                         // A saved search is restored only if the bar still parses it. The lambda
                         // captures the bar by value, so it does not depend on the definition's
                         // lifetime.
                         return bar.parse(condition, op, content).has_value();
                       });
    // Called once by hand so the enabled state matches the starting condition before any change
    // signal arrives.
    conditionChanged();
  } else {
    search->addStretch();
  }

  auto* bar = bar_ = new QHBoxLayout;
  auto* btn_refresh = ui::picButton(this, QStringLiteral("刷新"), "btn_refresh", "refresh.png");
  auto* btn_excel = ui::picButton(this, QStringLiteral("导出"), "btn_excel", "excel.png");
  bar->addWidget(btn_refresh);
  bar->addWidget(btn_excel);
  if (!spec_.reportName.isEmpty()) {
    auto* btn_print = ui::picButton(this, QStringLiteral("打印"), "btn_print", "print.png");
    bar->addWidget(btn_print);
    connect(btn_print, &QPushButton::clicked, this, &QueryWindow::printList);
  }
  bar->addStretch();
  auto* btn_close = ui::picButton(this, QStringLiteral("退出"), "btn_close", "close.png");
  bar->addWidget(btn_close);

  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns(spec_.columns);
  // The loader pulls rows through logic_, using hasMore to know whether any are left and
  // fetchMore(n) to read them.
  loader_ = new GridLoader(
      DBGridEh1, prompt_, [this] { return logic_.hasMore(); }, [this](int n) { return logic_.fetchMore(n); }, 200,
      5000, this);
  // A batch that failed leaves the list short: its footers stay pending.
  loader_->onDone = [this] { DBGridEh1->setFootersPending(logic_.hasMore()); };
  // On demand, the grid reads logic_.shown() itself, and a read that fails while scrolling is
  // reported as a database error.
  if (onDemand()) {
    DBGridEh1->setList(&logic_.shown());
    connect(DBGridEh1, &DataGrid::readFailed, this, [this](const QString& text) { prompt_.dbError(text); });
  }

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(search);
  layout->addLayout(bar);
  layout->addWidget(DBGridEh1, 1);

  connect(btn_refresh, &QPushButton::clicked, this, &QueryWindow::refresh);
  connect(btn_excel, &QPushButton::clicked, this, &QueryWindow::exportList);
  connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
}

void QueryWindow::conditionChanged() {
  // Operator and content mean something only once a condition other than "所有" is chosen.
  const bool some = cbb_tiaojian->currentIndex() > 0;
  cbb_gjz->setEnabled(some);
  edt_neirong->setEnabled(some);
}

void QueryWindow::refresh() {
  // dtp1 and dtp2 are always created together, so checking one is enough.
  const DateRange range = dtp1 ? DateRange(dtp1->date(), dtp2->date()) : DateRange();
  // An empty condition box reads as "所有".
  const int condition = cbb_tiaojian ? std::max(0, cbb_tiaojian->currentIndex()) : 0;
  // A null box leaves the operator and content empty, as when the definition has no search fields.
  const QString op = cbb_gjz ? ui::chosenOperator(cbb_gjz) : QString();
  const QString content = edt_neirong ? edt_neirong->text() : QString();
  if (onDemand()) {
    QStringList sums;
    // Only Sum footers are sent to the database. Example: columns je (Sum) and sl (Count) give
    // sums = [je].
    for (const GridColumn& c : spec_.columns)
      if (c.footer == GridColumn::Footer::Sum) sums << c.field;
    // A refused search keeps the list.
    if (logic_.openShown(range, condition, op, content, values(), sums)) DBGridEh1->listChanged();
    return;
  }
  // A refused search keeps the list, and the reading of its rest goes on.
  if (!logic_.open(range, condition, op, content, values(), loader_->firstRows())) return;
  loader_->stop();
  // Once the old loader has stopped, the grid gets the new first rows, the footers stay pending
  // while rows remain, and begin starts reading the rest.
  DBGridEh1->setData(logic_.rows());
  DBGridEh1->setFootersPending(logic_.hasMore());
  loader_->begin();
}

void QueryWindow::setPaging(int firstRows, int batchRows) {
  loader_->setPaging(firstRows, batchRows);
  // For an on-demand list firstRows also sets the block size; a value of 0 or less leaves the
  // block size unchanged.
  if (firstRows > 0) logic_.shown().setBlockRows(firstRows);
}

void QueryWindow::finishLoading() {
  // An on-demand list has no batches reading in the background, so there is nothing to finish.
  if (!onDemand()) loader_->finish();
}

void QueryWindow::exportList() {
  finishLoading();
  if (logic_.hasMore()) return;  // the rest could not be read: said already, nothing half written
  DBGridEh1->exportWithDialog(prompt_);
}

void QueryWindow::printList() {
  finishLoading();
  // As in exportList, a list still short after finishLoading is not printed.
  if (logic_.hasMore()) return;
  try {
    // The report lays out every page before it shows: it gets the whole list.
    PrintReport(this, session_.db(), prompt_, onDemand() ? logic_.shown().readAll() : logic_.rows(),
                spec_.reportName);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

}  // namespace kelvo
