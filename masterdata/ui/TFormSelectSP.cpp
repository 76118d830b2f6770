/*
 * Runs the goods picker: a search box, a result grid, and a code box that follows the current
 * row's "bm". A search starts from the find button, from Enter, or 300 ms after the last edit. It
 * fills rows_ with the first rows through GoodsPickerLogic, hands them to the grid, and lets the
 * GridLoader read the rest from rows_: in the background for typed text, or only as the person
 * scrolls for an empty search. eventFilter decides whether Enter searches or picks, and pressOk
 * accepts only when chosen() finds a row with a code.
 */
#include "masterdata/ui/TFormSelectSP.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/GridLoader.h"
#include "foundation/ui/Keys.h"
#include "masterdata/SelectSP.h"
#include "masterdata/ui/FormKit.h"

namespace kelvo {

TFormSelectSP::TFormSelectSP(Session& session, Prompt& prompt, const QString& billKind,
                             bool frontDesk, QWidget* parent)
    : QDialog(parent), session_(session), prompt_(prompt), kind_(billKind), frontDesk_(frontDesk) {
  setObjectName(QStringLiteral("TFormSelectSP"));
  setWindowTitle(QStringLiteral("选择商品"));
  edt_tiaojian = new QLineEdit(this);
  edt_tiaojian->setObjectName(QStringLiteral("edt_tiaojian"));
  edt_tiaojian->setToolTip(QStringLiteral("可输入商品名称或拼音"));
  edt_tiaojian->setPlaceholderText(QStringLiteral("可输入商品名称或拼音"));
  auto* find = ui::picButton(this, frontDesk ? QStringLiteral("搜索&F") : QStringLiteral("搜索"),
                             "btn_find", QStringLiteral("find.png"));
  auto* ok = ui::picButton(this, frontDesk ? QStringLiteral("确定&O") : QStringLiteral("确定"),
                           "btn_ok", QStringLiteral("ok.png"));
  auto* cancel = ui::picButton(this, frontDesk ? QStringLiteral("取消&C") : QStringLiteral("取消"),
                               "btn_cancel", QStringLiteral("cancel.png"));
  using F = GridColumn::Format;
  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  // The purchase price column takes one more argument than the others, from showsPurchasePrice, so
  // its setting depends on the bill kind and front-desk mode.
  DBGridEh1->setColumns({
      {"bm", QStringLiteral("编码"), F::Text, GridColumn::Footer::None, 80},
      {"tm", QStringLiteral("条码"), F::Text, GridColumn::Footer::None, 120},
      {"pm", QStringLiteral("名称"), F::Text, GridColumn::Footer::None, 200},
      {"dw", QStringLiteral("单位"), F::Text, GridColumn::Footer::None, 50},
      {"guige", QStringLiteral("规格"), F::Text, GridColumn::Footer::None, 80},
      {"jj", QStringLiteral("进价"), F::Money, GridColumn::Footer::None, 80,
       GoodsPickerLogic::showsPurchasePrice(billKind, frontDesk)},
      {"sj", QStringLiteral("售价"), F::Money, GridColumn::Footer::None, 80},
      {"vname", QStringLiteral("供应商"), F::Text, GridColumn::Footer::None, 160},
  });
  // The loader reads further rows only through rows_: hasMore tells whether the current search has
  // rows left, and fetchMore(n) asks for n more.
  loader_ = new GridLoader(
      DBGridEh1, prompt_, [this] { return rows_.hasMore(); }, [this](int n) { return rows_.fetchMore(n); }, 100, 2000,
      this);
  dbedtbm = ui::keyEdit(this, "dbedtbm", false);
  // Keeps dbedtbm equal to the current row's code; chosen() treats an empty dbedtbm as nothing
  // picked.
  connect(DBGridEh1, &DataGrid::currentRowChanged, this,
          [this] { dbedtbm->setText(DBGridEh1->currentValue(QStringLiteral("bm")).toString()); });
  if (!frontDesk) connect(DBGridEh1, &DataGrid::activated, this, &TFormSelectSP::pressOk);
  connect(find, &QPushButton::clicked, this, &TFormSelectSP::search);
  connect(ok, &QPushButton::clicked, this, &TFormSelectSP::pressOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  edt_tiaojian->installEventFilter(this);
  DBGridEh1->view()->installEventFilter(this);
  // The list follows the typing, once the typing pauses.
  typing_ = new QTimer(this);
  typing_->setSingleShot(true);
  typing_->setInterval(300);
  connect(typing_, &QTimer::timeout, this, &TFormSelectSP::search);
  // textEdited fires only for edits made by the person, so setText elsewhere never starts a
  // search; each key restarts the 300 ms wait.
  connect(edt_tiaojian, &QLineEdit::textEdited, typing_, qOverload<>(&QTimer::start));

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(
      frontDesk ? QStringLiteral("请输入查询条件F1") : QStringLiteral("请输入查询条件"), this));
  top->addWidget(edt_tiaojian, 1);
  top->addWidget(find);
  top->addWidget(ok);
  top->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(DBGridEh1, 1);
  layout->addWidget(dbedtbm);
  resize(860, 480);
  if (frontDesk) {
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] {
      edt_tiaojian->setFocus();
      edt_tiaojian->selectAll();
    });
  }
  // It opens on the first goods in code order, as a search for nothing finds them.
  search();
}

void TFormSelectSP::search() {
  // Stopping the timer keeps a pending delayed search from repeating the one run now.
  typing_->stop();
  try {
    // rows_ is refilled with only the loader's first rows. A DbError here leaves the grid,
    // searched_ and searchedText_ as they were.
    GoodsPickerLogic::search(rows_, session_.db(), kind_, frontDesk_, edt_tiaojian->text(), loader_->firstRows());
    loader_->stop();
    DBGridEh1->setData(rows_.rows());
    searched_ = true;
    searchedText_ = edt_tiaojian->text();
    // The first row is current: Enter picks it.
    if (DBGridEh1->data().rowCount() > 0) DBGridEh1->setCurrentRow(0);
    // Nothing typed is every goods: the rest only as far as the person scrolls.
    loader_->begin(searchedText_.isEmpty() ? GridLoader::Rest::OnDemand : GridLoader::Rest::Background);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
  // Runs after a failure too, so dbedtbm always follows the row the grid now has current.
  dbedtbm->setText(DBGridEh1->currentValue(QStringLiteral("bm")).toString());
}

void TFormSelectSP::setPaging(int firstRows, int batchRows) { loader_->setPaging(firstRows, batchRows); }

bool TFormSelectSP::loading() const { return loader_->reading(); }

// Nothing is chosen when no row is current or its code is empty; otherwise the goods are read from
// the grid's own data at the current row.
std::optional<PickedGoods> TFormSelectSP::chosen() const {
  if (dbedtbm->text().isEmpty() || !DBGridEh1->hasCurrent()) return std::nullopt;
  return GoodsPickerLogic::goodsAt(DBGridEh1->data(), DBGridEh1->currentRow());
}

void TFormSelectSP::pressOk() {
  if (chosen()) accept();
}

bool TFormSelectSP::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = ui::isEnterKey(key->key());
  const bool hasRows = DBGridEh1->data().rowCount() > 0;
  if (watched == edt_tiaojian) {
    // Example: typing "ab" and pausing 300 ms runs the search, and Enter then picks the first row.
    // Typing "abc" and pressing Enter within 300 ms finds the timer still active, so Enter
    // searches for "abc" instead of picking a row found for "ab".
    if (enter) {
      // Enter on the rows of what is typed picks the current one; otherwise it searches.
      if (searched_ && hasRows && edt_tiaojian->text() == searchedText_ && !typing_->isActive()) pressOk();
      else search();
      return true;
    }
    // At the front desk, Down always moves to the grid, even an empty one; elsewhere it does so
    // only when there are rows.
    if (key->key() == Qt::Key_Down && (frontDesk_ || hasRows)) {
      DBGridEh1->view()->setFocus();
      return true;
    }
    // The filter consumes Escape, and the front-desk dialog closes through reject.
    if (frontDesk_ && key->key() == Qt::Key_Escape) {
      reject();
      return true;
    }
  } else if (watched == DBGridEh1->view()) {
    // Front-desk Enter in the grid is always consumed and picks only after a search has run and
    // found rows.
    if (frontDesk_) {
      if (enter) {
        if (searched_ && hasRows) pressOk();
        return true;
      }
    } else if (enter || (!key->text().isEmpty() && key->text().at(0).isPrint())) {
      // Any character typed in the grid chooses the current row.
      if (searched_ || hasRows) pressOk();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

TFormSelectSP::~TFormSelectSP() {
  ui::detachChildren(this);
}

}  // namespace kelvo
