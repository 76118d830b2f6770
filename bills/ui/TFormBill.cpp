/*
 * Builds the window shared by bill kinds from a declaration: toolbar, header boxes, line grid with
 * a pop-up menu, and remark. Every toolbar, menu and picker action runs through guarded(), so a
 * database error is reported and the lines are reloaded. State lives in BillLogic. Each action
 * asks the logic to change the bill, sets changed_ only when the logic accepts, then calls
 * showState() to redraw from the logic. That redraw also shows the database's copy after a
 * refusal. changed_ feeds the close confirmation, and execAtTill wraps a window in a modal dialog
 * for the till.
 */
#include "bills/ui/TFormBill.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/Busy.h"
#include "foundation/ui/JournalLink.h"
#include "foundation/ui/Keys.h"
#include "foundation/ui/Printing.h"
#include "masterdata/ui/FormKit.h"
#include "bills/ui/BillPickers.h"
#include "masterdata/ui/Pickers.h"

namespace kelvo {

namespace {

// A width of 0 or less leaves the box's maximum width untouched.
QLineEdit* edit(QWidget* parent, const char* name, bool readOnly, int width = 0) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(readOnly);
  if (width > 0) e->setMaximumWidth(width);
  return e;
}

}  // namespace

// Maps each declared column, in order, to a grid column. Footer: sum wins over count when both are
// set (sum=true, count=true gives Sum); neither gives None.
QList<GridColumn> TFormBill::gridColumns(const BillType& type) {
  QList<GridColumn> out;
  for (const BillColumn& c : type.columns) {
    GridColumn g;
    g.field = c.field;
    g.title = c.title;
    // A format outside these five cases leaves g.format as GridColumn was default-built with.
    switch (c.format) {
      case BillColumn::Format::Text: g.format = GridColumn::Format::Text; break;
      case BillColumn::Format::Money: g.format = GridColumn::Format::Money; break;
      case BillColumn::Format::Quantity: g.format = GridColumn::Format::Quantity; break;
      case BillColumn::Format::Date: g.format = GridColumn::Format::Date; break;
      case BillColumn::Format::DateTime: g.format = GridColumn::Format::DateTime; break;
    }
    g.footer = c.sum ? GridColumn::Footer::Sum : c.count ? GridColumn::Footer::Count : GridColumn::Footer::None;
    g.width = c.width;
    out << g;
  }
  return out;
}

// Takes ownership of window on both paths. Offline with a refusal text, it is deleted at once.
// Otherwise the local dialog becomes its parent and destroys it on return. The caller must not
// touch window after this call.
int TFormBill::execAtTill(TFormBill* window, Prompt& prompt, bool offline, QWidget* parent) {
  const BillAtTill& till = window->logic().type().till;
  if (offline && !till.offlineRefusal.isEmpty()) {
    prompt.inform(till.offlineRefusal);
    delete window;
    return QDialog::Rejected;
  }
  QDialog dlg(parent);
  dlg.setObjectName(window->objectName() + QStringLiteral("_dialog"));
  dlg.setWindowTitle(window->windowTitle());
  auto* layout = new QVBoxLayout(&dlg);
  layout->setContentsMargins(0, 0, 0, 0);
  window->setParent(&dlg);
  layout->addWidget(window);
  // Wires "退出" to reject, so it ends the dialog's event loop instead of only closing the embedded
  // widget.
  connect(window->btn_close, &QPushButton::clicked, &dlg, &QDialog::reject);
  // Works on a copy of the columns and writes it back. Fields are matched case-insensitively, so
  // "JJ" in hiddenColumns hides column "jj".
  QList<GridColumn> cols = window->grid()->columns();
  for (GridColumn& c : cols)
    if (till.hiddenColumns.contains(c.field, Qt::CaseInsensitive)) c.visible = false;
  window->grid()->setColumns(cols);
  // Only the id box is hidden; the creator's name box stays.
  if (till.oneCreatorBox) window->edt_CreateID->hide();
  dlg.resize(1000, 700);
  return dlg.exec();
}

TFormBill::TFormBill(const BillType& type, Session& session, Prompt& prompt, QWidget* parent)
    : TFormBill(type, gridColumns(type), session, prompt, parent) {}

// logic_ is built before any widget; the widgets below read its header through showState() at the
// end.
TFormBill::TFormBill(const BillType& type, QList<GridColumn> columns, Session& session, Prompt& prompt,
                     QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt), logic_(type, session, prompt) {
  setWindowTitle(type.caption);

  toolbar_ = new QHBoxLayout;
  // Each button made here runs its slot through guarded(), so a DbError from any toolbar action is
  // caught, reported and followed by a reload.
  auto tool = [&](const QString& text, const char* name, const QString& pic, void (TFormBill::*slot)()) {
    auto* b = ui::picButton(this, text, name, pic);
    connect(b, &QPushButton::clicked, this, [this, slot] { guarded([this, slot] { (this->*slot)(); }); });
    toolbar_->addWidget(b);
    return b;
  };
  btn_add = tool(QStringLiteral("新增"), "btn_add", QStringLiteral("add.png"), &TFormBill::addBill);
  btn_del = tool(QStringLiteral("删除"), "btn_del", QStringLiteral("del.png"), &TFormBill::deleteBill);
  btn_view = tool(QStringLiteral("浏览"), "btn_view", QStringLiteral("view.png"), &TFormBill::browse);
  btn_inure = tool(QStringLiteral("生效"), "btn_inure", QStringLiteral("inure.png"), &TFormBill::post);
  btn_print = ui::picButton(this, QStringLiteral("打印"), "btn_print", QStringLiteral("print.png"));
  // With three reports the menu shows "打印格式1" to "打印格式3", calling print(0) to print(2). With zero
  // or one report a plain click calls print(0).
  if (type.reports.size() > 1) {
    // Several print formats: "打印" drops down one item per format.
    auto* formats = new QMenu(btn_print);
    for (int i = 0; i < type.reports.size(); ++i) {
      QAction* a = formats->addAction(QStringLiteral("打印格式%1").arg(i + 1));
      connect(a, &QAction::triggered, this, [this, i] { guarded([this, i] { print(i); }); });
    }
    btn_print->setMenu(formats);
  } else {
    connect(btn_print, &QPushButton::clicked, this, [this] { guarded([this] { print(0); }); });
  }
  toolbar_->addWidget(btn_print);
  btn_excel = tool(QStringLiteral("导出"), "btn_excel", QStringLiteral("excel.png"), &TFormBill::exportLines);
  // The journal button exists only when an opener is available, so btn_journal may stay null. A
  // click on a bill with no number yet does nothing.
  if (ui::hasJournalOpener()) {
    btn_journal = ui::picButton(this, QStringLiteral("日志"), "btn_journal", QStringLiteral("ls.PNG"));
    btn_journal->setToolTip(QStringLiteral("操作日志中关于此单据的记录"));
    connect(btn_journal, &QPushButton::clicked, this, [this] {
      if (!logic_.header().dh.isEmpty()) ui::openJournal(logic_.header().dh);
    });
    toolbar_->addWidget(btn_journal);
  }
  toolbar_->addStretch();
  btn_close = ui::picButton(this, QStringLiteral("退出"), "btn_close", QStringLiteral("close.png"));
  // close() goes through closeEvent(), so "退出" gets the unposted-bill confirmation too.
  connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
  toolbar_->addWidget(btn_close);

  title_ = new QLabel(type.caption, this);
  title_->setObjectName(QStringLiteral("lbl_title"));
  QFont big = title_->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  title_->setFont(big);
  title_->setAlignment(Qt::AlignCenter);

  edt_dh = edit(this, "edt_dh", true);
  edt_ckid = edit(this, "edt_ckid", true, 80);
  edt_ckname = edit(this, "edt_ckname", true);
  btn_selectck = new QPushButton(QStringLiteral("..."), this);
  btn_selectck->setObjectName(QStringLiteral("btn_selectck"));
  btn_selectck->setMaximumWidth(28);
  edt_CreateID = edit(this, "edt_CreateID", true, 80);
  edt_CreateName = edit(this, "edt_CreateName", true);
  edt_inureid = edit(this, "edt_inureid", true, 80);
  edt_inureman = edit(this, "edt_inureman", true);
  // The partner boxes are created for every kind, even with no partner, because showState() writes
  // to them unconditionally; only their object names depend on client versus vendor.
  const bool client = type.partner == BillPartner::Client;
  edt_partnerId = edit(this, client ? "edt_cid" : "edt_vid", true, 80);
  edt_partnerName = edit(this, client ? "edt_cname" : "edt_vname", true);
  btn_partner = new QPushButton(QStringLiteral("..."), this);
  btn_partner->setObjectName(client ? QStringLiteral("btn_SelectCid") : QStringLiteral("btn_SelectVid"));
  btn_partner->setMaximumWidth(28);
  const BillWarehouses& wh = type.warehouses;
  // The second-warehouse widgets exist only for a declaration with a second warehouse. Their
  // pointers stay null otherwise, and every later use checks edt_djckid first.
  if (!wh.second.isEmpty()) {
    edt_djckid = edit(this, "edt_djckid", true, 80);
    edt_djckname = edit(this, "edt_djckname", true);
    btn_selectdjck = new QPushButton(QStringLiteral("..."), this);
    btn_selectdjck->setObjectName(QStringLiteral("btn_selectdjck"));
    btn_selectdjck->setMaximumWidth(28);
  }
  edt_mohu = edit(this, "edt_mohu", false);
  edt_mohu->setPlaceholderText(QStringLiteral("编码或条码"));
  btn_addGoods = new QPushButton(QStringLiteral("..."), this);
  btn_addGoods->setObjectName(QStringLiteral("btn_addGoods"));
  btn_addGoods->setMaximumWidth(28);
  chk_inure = new QCheckBox(QStringLiteral("生效"), this);
  chk_inure->setObjectName(QStringLiteral("chk_inure"));
  chk_inure->setAttribute(Qt::WA_TransparentForMouseEvents);  // a record of the state, never clicked
  chk_inure->setFocusPolicy(Qt::NoFocus);
  edt_bz = edit(this, "edt_bz", false);

  auto pair = [&](QWidget* a, QWidget* b, QWidget* c = nullptr) {
    auto* h = new QHBoxLayout;
    h->setSpacing(2);
    h->addWidget(a);
    h->addWidget(b);
    if (c) h->addWidget(c);
    return h;
  };
  auto* head = new QGridLayout;
  head->addWidget(new QLabel(QStringLiteral("单  号"), this), 0, 0);
  head->addWidget(edt_dh, 0, 1);
  head->addWidget(new QLabel(wh.second.isEmpty() ? QStringLiteral("仓  库") : QStringLiteral("调出仓库"), this), 0, 2);
  head->addLayout(pair(edt_ckid, edt_ckname, btn_selectck), 0, 3);
  // With no warehouse column the boxes are still laid out, only hidden, so the grid cell keeps its
  // place.
  if (wh.column.isEmpty()) {
    edt_ckid->hide();
    edt_ckname->hide();
    btn_selectck->hide();
  }
  head->addWidget(chk_inure, 0, 4);
  head->addWidget(new QLabel(QStringLiteral("制作人"), this), 1, 0);
  head->addLayout(pair(edt_CreateID, edt_CreateName), 1, 1);
  head->addWidget(new QLabel(QStringLiteral("生效人"), this), 1, 2);
  head->addLayout(pair(edt_inureid, edt_inureman), 1, 3);
  // Row 2 holds either the second warehouse or the partner; a declared second warehouse takes the
  // row first.
  int row = 2;
  if (edt_djckid) {
    head->addWidget(new QLabel(QStringLiteral("调进仓库"), this), row, 0);
    head->addLayout(pair(edt_djckid, edt_djckname, btn_selectdjck), row, 1);
    connect(btn_selectdjck, &QPushButton::clicked, this, [this] { guarded([this] { chooseSecondWarehouse(); }); });
  } else if (type.partner != BillPartner::None) {
    head->addWidget(new QLabel(client ? QStringLiteral("客  户") : QStringLiteral("供应商"), this), row, 0);
    head->addLayout(pair(edt_partnerId, edt_partnerName, btn_partner), row, 1);
  }
  if (type.partner == BillPartner::None) {
    // Kept for the header's state but never laid out: hidden, or they would float over the toolbar.
    edt_partnerId->hide();
    edt_partnerName->hide();
    btn_partner->hide();
  }
  head->addWidget(new QLabel(QStringLiteral("请输入"), this), row, 2);
  head->addLayout(pair(edt_mohu, btn_addGoods), row, 3);
  head->setColumnStretch(1, 1);
  head->setColumnStretch(3, 1);

  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns(std::move(columns));
  DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
  dbedtbm = ui::keyEdit(this, "dbedtbm", false);

  pm1 = new QMenu(this);
  pm1->setObjectName(QStringLiteral("pm1"));
  auto item = [&](const QString& text, const char* name, void (TFormBill::*slot)()) {
    QAction* a = pm1->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, slot] { guarded([this, slot] { (this->*slot)(); }); });
  };
  item(QStringLiteral("修改"), "N3", &TFormBill::editLine);
  pm1->addSeparator()->setObjectName(QStringLiteral("N4"));
  item(QStringLiteral("删除一个"), "N1", &TFormBill::deleteLine);
  item(QStringLiteral("删除全部"), "N2", &TFormBill::deleteAllLines);
  // The menu opens only while the bill is unposted; its point is mapped from viewport coordinates
  // to the screen.
  connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (popupAllowed()) pm1->popup(DBGridEh1->view()->viewport()->mapToGlobal(at));
  });
  // Keeps the logic's current line and the code box in step with the grid's selection.
  connect(DBGridEh1, &DataGrid::currentRowChanged, this, [this](int r) {
    logic_.setCurrentLine(r);
    dbedtbm->setText(logic_.lineCode(r));
  });

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("备  注"), this));
  bottom->addWidget(edt_bz);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(toolbar_);
  layout->addWidget(title_);
  layout->addLayout(head);
  layout->addWidget(DBGridEh1, 1);
  layout->addLayout(bottom);

  connect(btn_selectck, &QPushButton::clicked, this, [this] { guarded([this] { chooseWarehouse(); }); });
  connect(btn_partner, &QPushButton::clicked, this, [this] { guarded([this] { choosePartner(); }); });
  connect(btn_addGoods, &QPushButton::clicked, this, [this] { guarded([this] { chooseGoods(); }); });
  connect(edt_bz, &QLineEdit::editingFinished, this, [this] { guarded([this] {
    // Refused (posted meanwhile elsewhere): the bill as the database holds it.
    const bool differs = edt_bz->text().trimmed() != logic_.header().bz;
    // Cleared so closeEvent() does not emit editingFinished a second time for text already
    // handled.
    edt_bz->setModified(false);
    if (logic_.setRemark(edt_bz->text())) changed_ = changed_ || differs;
    else if (logic_.state() != BillLogic::State::Unposted) showState();
  }); });
  // Enter in the code box is intercepted by eventFilter() below.
  edt_mohu->installEventFilter(this);
  showState();
}

TFormBill::~TFormBill() { ui::detachChildren(this); }

// Assumes the stretch and "退出" are still the last two items. Each call inserts one place further
// on, so buttons appear in the order they are added.
QPushButton* TFormBill::addToolButton(const QString& text, const char* name, const QString& pic) {
  auto* b = ui::picButton(this, text, name, pic);
  toolbar_->insertWidget(toolbar_->count() - 2, b);  // before the stretch and "退出"
  return b;
}

// Only DbError is caught; any other exception passes to the caller. A failing reload is swallowed,
// and showLines() then shows whatever lines the logic still holds.
void TFormBill::guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    // What the window shows must be what the database holds.
    try {
      logic_.reloadLines();
    } catch (const DbError&) {
    }
    showLines();
  }
}

// Enter in the code box is consumed (returns true) so it reaches neither the box nor a default
// button. Every other key and widget goes to the base filter.
bool TFormBill::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edt_mohu && event->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(event)->key();
    if (ui::isEnterKey(k)) {
      guarded([this] { enterGoods(); });
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool TFormBill::hasUnpostedChanges() const { return changed_ && logic_.state() == BillLogic::State::Unposted; }

void TFormBill::closeEvent(QCloseEvent* event) {
  // A remark still being typed is the bill's too.
  if (edt_bz->isModified()) emit edt_bz->editingFinished();
  // The till's copy (inside a dialog of its own) closes as before.
  const bool atTill = qobject_cast<QDialog*>(window()) != nullptr;
  if (!atTill && hasUnpostedChanges() && !prompt_.confirm(kCloseUnposted)) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

int TFormBill::currentRow() const { return DBGridEh1->currentRow(); }

bool TFormBill::popupAllowed() const { return logic_.state() == BillLogic::State::Unposted; }

// Writes every header box from the logic, then enables the editable ones only while the bill is
// unposted. A posted bill's header is shown but locked.
void TFormBill::showState() {
  const BillHeader& h = logic_.header();
  const bool open = logic_.state() == BillLogic::State::Unposted;
  edt_dh->setText(h.dh);
  edt_ckid->setText(h.ckid);
  edt_ckname->setText(h.ckname);
  edt_CreateID->setText(h.createId);
  edt_CreateName->setText(h.createName);
  edt_inureid->setText(h.inureId);
  edt_inureman->setText(h.inureName);
  edt_partnerId->setText(h.partnerId);
  edt_partnerName->setText(h.partnerName);
  edt_bz->setText(h.bz);
  chk_inure->setChecked(h.posted);
  for (QWidget* w : {static_cast<QWidget*>(edt_dh), static_cast<QWidget*>(edt_ckid), static_cast<QWidget*>(edt_ckname),
                     static_cast<QWidget*>(edt_CreateID), static_cast<QWidget*>(edt_CreateName),
                     static_cast<QWidget*>(edt_inureid), static_cast<QWidget*>(edt_inureman),
                     static_cast<QWidget*>(edt_partnerId), static_cast<QWidget*>(edt_partnerName),
                     static_cast<QWidget*>(edt_bz), static_cast<QWidget*>(edt_mohu), static_cast<QWidget*>(btn_selectck),
                     static_cast<QWidget*>(btn_partner), static_cast<QWidget*>(btn_addGoods)})
    w->setEnabled(open);
  if (edt_djckid) {
    edt_djckid->setText(h.secondCkid);
    edt_djckname->setText(h.secondCkname);
    for (QWidget* w : {static_cast<QWidget*>(edt_djckid), static_cast<QWidget*>(edt_djckname),
                       static_cast<QWidget*>(btn_selectdjck)})
      w->setEnabled(open);
  }
  showLines();
}

// A row of -1 leaves the grid where setData put it, but the logic is still set to -1. Setting the
// logic again matters because setData's row signal may have moved it.
void TFormBill::showLines() {
  const int row = logic_.currentLine();  // setData moves the grid's current row first
  DBGridEh1->setData(logic_.lines());
  if (row >= 0) DBGridEh1->setCurrentRow(row);
  logic_.setCurrentLine(row);
  dbedtbm->setText(logic_.lineCode(row));
}

void TFormBill::addBill() {
  edt_mohu->clear();
  // changed_ takes newBill's result, so a refused new bill also clears an earlier change mark.
  changed_ = logic_.newBill();
  showState();
  // Focus goes to the code box only when the new bill can take lines.
  if (logic_.state() == BillLogic::State::Unposted) edt_mohu->setFocus();
}

void TFormBill::deleteBill() {
  // A refused delete leaves the window as it was, with no redraw.
  if (logic_.deleteBill()) {
    changed_ = false;
    showState();
  }
}

void TFormBill::browse() {
  // A cancelled browse keeps the current bill. A loaded bill starts with no change mark, so
  // closing it right away asks nothing.
  const auto bill = browseBills(this, session_, prompt_, logic_.type().kind);
  if (!bill) return;
  logic_.load(*bill);
  changed_ = false;
  showState();
}

void TFormBill::post() {
  {
    ui::BusyCursor busy;  // a bill of thousands of lines takes a moment
    // changed_ is cleared only when posting succeeds. The cursor is restored when the block ends,
    // before the redraw.
    if (logic_.post()) changed_ = false;
  }
  showState();
}

void TFormBill::print(int format) {
  // A kind without a template prints nothing.
  const QString report = logic_.reportName(format);
  if (report.isEmpty()) return;
  // No print data means nothing is printed.
  const auto data = logic_.printData();
  if (data) PrintReport(this, session_.db(), prompt_, *data, report);
}

void TFormBill::exportLines() {
  // Both a closed and an empty line set are refused with a message.
  if (!logic_.lines().isOpen() || logic_.lines().isEmpty()) {
    prompt_.inform(QStringLiteral("数据集尚未打开或为空，不能导出"));
    return;
  }
  DBGridEh1->exportWithDialog(prompt_);
}

void TFormBill::chooseWarehouse() {
  // A cancelled picker changes nothing; a refused choice still redraws, showing the database's
  // header.
  if (!logic_.canChooseWarehouse()) return;
  const auto ck = pickWarehouse(this, session_, prompt_);
  if (!ck) return;
  if (logic_.setWarehouse(*ck)) changed_ = true;
  showState();
}

void TFormBill::chooseSecondWarehouse() {
  // Gated by the same warehouse rule as the first warehouse.
  if (!logic_.canChooseWarehouse()) return;
  const auto ck = pickWarehouse(this, session_, prompt_);
  if (!ck) return;
  if (logic_.setSecondWarehouse(*ck)) changed_ = true;
  showState();
}

void TFormBill::choosePartner() {
  if (!logic_.canChoosePartner()) return;
  const auto p = pickPartner(this, session_, prompt_, logic_.type().kind, logic_.type().partnerCaption);
  if (!p) return;
  if (logic_.setPartner(*p)) changed_ = true;
  showState();
}

void TFormBill::chooseGoods() {
  // Only fills the code box. The line is added when Enter is pressed there next.
  const auto g = pickGoods(this, session_, prompt_, logic_.type().kind);
  if (!g) return;
  edt_mohu->setText(g->bm);
  edt_mohu->setFocus();
}

std::optional<GoodsLine> TFormBill::lineDialog(const GoodsLineInput& in) {
  // A kind with a dialog of its own gets it from its window (an override of this).
  if (logic_.type().ownDialog) return std::nullopt;
  return editGoodsLine(this, session_, prompt_, logic_.type().kind, in);
}

// Flow: an entry that calls for the picker opens it instead. Otherwise prepareAdd turns the text
// into line input (nothing means refused). The dialog edits it, saveLine stores it, and the code
// is selected for the next entry.
void TFormBill::enterGoods() {
  if (logic_.entryOpensPicker(edt_mohu->text())) {
    chooseGoods();
    return;
  }
  const auto in = logic_.prepareAdd(edt_mohu->text());
  showLines();  // a duplicate may have moved the current line
  if (!in) return;
  const auto line = lineDialog(*in);
  if (!line) return;
  if (logic_.saveLine(*line)) changed_ = true;
  showState();
  edt_mohu->selectAll();
  edt_mohu->setFocus();
}

void TFormBill::editLine() {
  const auto in = logic_.prepareEdit(currentRow());
  // A refused edit redraws, showing the bill as the logic now holds it.
  if (!in) {
    showState();
    return;
  }
  const auto line = lineDialog(*in);
  // A cancelled dialog leaves the line and the window unchanged.
  if (!line) return;
  if (logic_.updateLine(*line)) changed_ = true;
  showState();
  edt_mohu->selectAll();
}

void TFormBill::deleteLine() {
  if (logic_.deleteLine(currentRow())) changed_ = true;
  showState();  // refused: the bill as the database holds it now
}

void TFormBill::deleteAllLines() {
  if (logic_.deleteAllLines()) changed_ = true;
  showState();
}

}  // namespace kelvo
