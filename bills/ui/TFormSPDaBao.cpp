/*
 * Builds the goods bundle editor and a read-only bundle lookup. The editor keeps its bill in
 * BundleLogic. takeTyping copies the typed boxes into logic_ before anything stores, saves or
 * changes lines, and showState then redraws every box and the line grid from logic_. The header
 * and remark panels are enabled only while a bill is open. Lines are added by code through
 * editGoodsLine and changed through the grid's pop-up, and unsaved typing is stored when switching
 * bills or closing. The lookup lists saved bundles by barcode and shows the components of the
 * current one.
 */
#include "bills/ui/TFormSPDaBao.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "bills/Bundle.h"
#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Keys.h"
#include "masterdata/ui/FormKit.h"
#include "bills/ui/BillPickers.h"
#include "masterdata/ui/Pickers.h"

namespace kelvo {

namespace {

QLineEdit* edit(QWidget* parent, const char* name, bool readOnly = false) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(readOnly);
  return e;
}

// The box takes the label text with whitespace collapsed by simplified() as its accessible name,
// so "类  别" becomes "类 别".
QLabel* label(QWidget* parent, const QString& text, QWidget* buddy) {
  auto* l = new QLabel(text, parent);
  l->setBuddy(buddy);
  buddy->setAccessibleName(text.simplified());
  return l;
}

QString priceText(Money m) { return m.toString(2); }
// A box whose trimmed text does not parse stores a default-constructed Money.
Money priceOf(const QLineEdit* e) { return Money::parse(e->text().trimmed()).value_or(Money()); }

// Enter in a box runs the handler.
class EnterFilter : public QObject {
 public:
  EnterFilter(QObject* parent, std::function<void()> run) : QObject(parent), run_(std::move(run)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(event)->key();
      if (ui::isEnterKey(k)) {
        run_();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> run_;
};

}  // namespace

TFormSPDaBao::TFormSPDaBao(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt), logic_(session, prompt) {
  setObjectName(QStringLiteral("TFormSPDaBao"));
  setWindowTitle(QStringLiteral("商品打包"));
  auto* toolbar = new QHBoxLayout;
  // Each toolbar button runs its member slot through guarded, so a DbError becomes a prompt.
  auto tool = [&](const QString& text, const char* name, const QString& pic, void (TFormSPDaBao::*slot)()) {
    auto* b = ui::picButton(this, text, name, pic);
    connect(b, &QPushButton::clicked, this, [this, slot] { guarded([this, slot] { (this->*slot)(); }); });
    toolbar->addWidget(b);
    return b;
  };
  btn_add = tool(QStringLiteral("新增"), "btn_add", QStringLiteral("add.png"), &TFormSPDaBao::addBill);
  btn_inure = tool(QStringLiteral("生效"), "btn_inure", QStringLiteral("inure.png"), &TFormSPDaBao::saveBill);
  btn_view = tool(QStringLiteral("浏览"), "btn_view", QStringLiteral("view.png"), &TFormSPDaBao::browse);
  btn_del = tool(QStringLiteral("删除"), "btn_del", QStringLiteral("del.png"), &TFormSPDaBao::deleteBill);
  toolbar->addStretch();
  btn_close = ui::picButton(this, QStringLiteral("退出"), "btn_close", QStringLiteral("close.png"));
  connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
  toolbar->addWidget(btn_close);

  pnl2 = new QWidget(this);
  pnl2->setObjectName(QStringLiteral("pnl2"));
  edt_dbtm = edit(pnl2, "edt_dbtm");
  edt_dbmc = edit(pnl2, "edt_dbmc");
  edt_dbdw = edit(pnl2, "edt_dbdw");
  edt_lsj = edit(pnl2, "edt_lsj");
  edt_hyj = edit(pnl2, "edt_hyj");
  edt_pfj = edit(pnl2, "edt_pfj");
  chk_tj = new QCheckBox(QStringLiteral("特价"), pnl2);
  chk_tj->setObjectName(QStringLiteral("chk_tj"));
  // Code and category boxes are read-only; the category is set only through btn3 and
  // chooseCategory.
  edt_dbbm = edit(pnl2, "edt_dbbm", true);
  edt_lbid = edit(pnl2, "edt_lbid", true);
  edt_lbname = edit(pnl2, "edt_lbname", true);
  edt_lbname->setStyleSheet(QStringLiteral("color: #b08800;"));
  btn3 = new QPushButton(QStringLiteral("..."), pnl2);
  btn3->setObjectName(QStringLiteral("btn3"));
  btn3->setMaximumWidth(28);
  edt_addtm = edit(pnl2, "edt_addtm");
  btn_addsp = new QPushButton(QStringLiteral("..."), pnl2);
  btn_addsp->setObjectName(QStringLiteral("btn_addsp"));
  btn_addsp->setMaximumWidth(28);
  edt_dh = edit(this, "edt_dh", true);
  edt_CreateID = edit(this, "edt_CreateID", true);
  edt_CreateName = edit(this, "edt_CreateName", true);
  edt_inureID = edit(this, "edt_inureID", true);
  edt_InureMan = edit(this, "edt_InureMan", true);
  chk_inure = new QCheckBox(QStringLiteral("生效"), this);
  chk_inure->setObjectName(QStringLiteral("chk_inure"));
  // chk_inure only displays the saved flag: it ignores the mouse and takes no focus.
  chk_inure->setAttribute(Qt::WA_TransparentForMouseEvents);
  chk_inure->setFocusPolicy(Qt::NoFocus);

  auto* title = new QLabel(QStringLiteral("商品打包"), this);
  QFont big = title->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  title->setFont(big);
  title->setAlignment(Qt::AlignCenter);

  auto* head = new QGridLayout(pnl2);
  head->setContentsMargins(0, 0, 0, 0);
  auto place = [&](int row, int col, const QString& text, QWidget* box, QWidget* extra = nullptr, QWidget* extra2 = nullptr) {
    head->addWidget(label(pnl2, text, box), row, col);
    auto* h = new QHBoxLayout;
    h->setSpacing(2);
    h->addWidget(box);
    if (extra) h->addWidget(extra);
    if (extra2) h->addWidget(extra2);
    head->addLayout(h, row, col + 1);
  };
  place(0, 0, QStringLiteral("打包条码"), edt_dbtm);
  place(0, 2, QStringLiteral("打包名称"), edt_dbmc);
  place(0, 4, QStringLiteral("单位"), edt_dbdw);
  place(1, 0, QStringLiteral("零售价"), edt_lsj);
  place(1, 2, QStringLiteral("会员价"), edt_hyj);
  place(1, 4, QStringLiteral("批发价"), edt_pfj, chk_tj);
  place(2, 0, QStringLiteral("打包编码"), edt_dbbm);
  place(2, 2, QStringLiteral("类  别"), edt_lbid, edt_lbname, btn3);
  place(2, 4, QStringLiteral("输入条码"), edt_addtm, btn_addsp);
  edt_lbname->setAccessibleName(QStringLiteral("类别名称"));

  auto* who = new QGridLayout;
  auto pair = [&](int col, const QString& text, QLineEdit* a, QLineEdit* b) {
    who->addWidget(label(this, text, a), 0, col);
    auto* h = new QHBoxLayout;
    h->addWidget(a);
    if (b) {
      b->setAccessibleName(text + QStringLiteral("名称"));
      h->addWidget(b);
    }
    who->addLayout(h, 0, col + 1);
  };
  pair(0, QStringLiteral("单号"), edt_dh, nullptr);
  pair(2, QStringLiteral("制作人"), edt_CreateID, edt_CreateName);
  pair(4, QStringLiteral("生效人"), edt_inureID, edt_InureMan);
  who->addWidget(chk_inure, 0, 6);

  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  using G = GridColumn;
  // Only columns built with sum set get a sum footer, here the four subtotals.
  auto col = [](const char* f, const QString& t, G::Format fmt = G::Format::Text, bool sum = false) {
    G g;
    g.field = QString::fromLatin1(f);
    g.title = t;
    g.format = fmt;
    g.footer = sum ? G::Footer::Sum : G::Footer::None;
    return g;
  };
  DBGridEh1->setColumns({col("bm", QStringLiteral("编码")), col("tm", QStringLiteral("条码")),
                         col("pm", QStringLiteral("品名")), col("dw", QStringLiteral("单位")),
                         col("sl", QStringLiteral("数量"), G::Format::Quantity),
                         col("jj", QStringLiteral("进价"), G::Format::Money),
                         col("sj", QStringLiteral("售价"), G::Format::Money),
                         col("hyj", QStringLiteral("会员价"), G::Format::Money),
                         col("pfj", QStringLiteral("批发价"), G::Format::Money),
                         col("jjxj", QStringLiteral("进价小计"), G::Format::Money, true),
                         col("sjxj", QStringLiteral("售价小计"), G::Format::Money, true),
                         col("hyjxj", QStringLiteral("会员价小计"), G::Format::Money, true),
                         col("pfjxj", QStringLiteral("批发价小计"), G::Format::Money, true)});
  DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
  pm1 = new QMenu(this);
  auto item = [&](const QString& text, const char* name, void (TFormSPDaBao::*slot)()) {
    QAction* a = pm1->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, slot] { guarded([this, slot] { (this->*slot)(); }); });
  };
  item(QStringLiteral("修改"), "N3", &TFormSPDaBao::editLine);
  item(QStringLiteral("删除一个"), "N1", &TFormSPDaBao::deleteLine);
  item(QStringLiteral("删除全部"), "N2", &TFormSPDaBao::deleteAllLines);
  connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The line pop-up opens only while a bill is open, whatever row is current.
    if (logic_.open()) pm1->popup(DBGridEh1->view()->viewport()->mapToGlobal(at));
  });

  pnl3 = new QWidget(this);
  pnl3->setObjectName(QStringLiteral("pnl3"));
  edt_bz = edit(pnl3, "edt_bz");
  auto* bottom = new QHBoxLayout(pnl3);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->addWidget(label(pnl3, QStringLiteral("备  注"), edt_bz));
  bottom->addWidget(edt_bz);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(toolbar);
  layout->addWidget(title);
  layout->addWidget(pnl2);
  layout->addLayout(who);
  layout->addWidget(DBGridEh1, 1);
  layout->addWidget(pnl3);

  connect(btn3, &QPushButton::clicked, this, [this] { guarded([this] { chooseCategory(); }); });
  connect(btn_addsp, &QPushButton::clicked, this, [this] { guarded([this] { chooseGoods(); }); });
  // The filter is owned by the window and runs enterGoods when Enter is pressed in the add box.
  edt_addtm->installEventFilter(new EnterFilter(this, [this] { guarded([this] { enterGoods(); }); }));
  // editingFinished fires on Enter or focus loss; a barcode that logic_ reports as taken is
  // cleared and focus returned to the box.
  connect(edt_dbtm, &QLineEdit::editingFinished, this, [this] {
    guarded([this] {
      if (!logic_.open()) return;
      if (!logic_.barcodeFree(edt_dbtm->text())) {
        edt_dbtm->clear();
        edt_dbtm->setFocus();
      }
    });
  });
  // Only user typing (textEdited) copies the member price into the wholesale box, so showPrices
  // setting both boxes does not trigger it.
  connect(edt_hyj, &QLineEdit::textEdited, this, [this](const QString& text) { edt_pfj->setText(text); });
  connect(edt_bz, &QLineEdit::editingFinished, this, [this] { guarded([this] {
    // A refused remark redraws everything from logic_, replacing the typed remark.
    if (logic_.open() && !logic_.setRemark(edt_bz->text().trimmed())) showState();
  }); });
  showState();
}

// Nothing is stored here; storing happens in closeEvent.
TFormSPDaBao::~TFormSPDaBao() { ui::detachChildren(this); }

void TFormSPDaBao::guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

int TFormSPDaBao::currentRow() const { return DBGridEh1->currentRow(); }

// Must run before storeHeader, save or any line change, because the showState that follows redraws
// the boxes from logic_ and would drop unsaved typing.
void TFormSPDaBao::takeTyping() {
  BundleLogic::Header& h = logic_.edit();
  h.dbtm = edt_dbtm->text();
  h.dbmc = edt_dbmc->text();
  h.dbdw = edt_dbdw->text();
  h.lsj = priceOf(edt_lsj);
  h.hyj = priceOf(edt_hyj);
  h.pfj = priceOf(edt_pfj);
  h.tj = chk_tj->isChecked();
  h.bz = edt_bz->text().trimmed();
}

void TFormSPDaBao::showPrices() {
  edt_lsj->setText(priceText(logic_.header().lsj));
  edt_hyj->setText(priceText(logic_.header().hyj));
  edt_pfj->setText(priceText(logic_.header().pfj));
}

void TFormSPDaBao::showState() {
  const BundleLogic::Header& h = logic_.header();
  edt_dh->setText(h.dh);
  edt_dbtm->setText(h.dbtm);
  edt_dbmc->setText(h.dbmc);
  edt_dbdw->setText(h.dbdw);
  chk_tj->setChecked(h.tj);
  // The code shows the stored value once saved, "自动生成" for an open unsaved bill, and nothing when
  // no bill is loaded (empty dh).
  edt_dbbm->setText(h.saved ? h.dbbm : h.dh.isEmpty() ? QString() : QStringLiteral("自动生成"));
  edt_lbid->setText(h.lbid);
  edt_lbname->setText(h.lbname);
  edt_CreateID->setText(h.createId);
  edt_CreateName->setText(h.createName);
  edt_inureID->setText(h.inureId);
  edt_InureMan->setText(h.inureName);
  edt_bz->setText(h.bz);
  chk_inure->setChecked(h.saved);
  showPrices();
  // Both editable panels follow logic_.open(), so a closed or absent bill cannot be typed into.
  pnl2->setEnabled(logic_.open());
  pnl3->setEnabled(logic_.open());
  DBGridEh1->setData(logic_.lines());
}

void TFormSPDaBao::addBill() {
  // The open bill's typing is stored before newBill replaces it.
  if (logic_.open()) {
    takeTyping();
    logic_.storeHeader();
  }
  logic_.newBill();
  showState();
  edt_addtm->clear();
  if (logic_.open()) edt_dbtm->setFocus();
}

void TFormSPDaBao::saveBill() {
  takeTyping();
  logic_.save();
  showState();
  // The add box is cleared only if the save left the bill marked saved.
  if (logic_.header().saved) edt_addtm->clear();
}

void TFormSPDaBao::browse() {
  const auto bill = browseBills(this, session_, prompt_, goodsBundle().browserKind());
  // A cancelled browse leaves the current bill untouched; otherwise its typing is stored before
  // the chosen bill loads.
  if (!bill) return;
  if (logic_.open()) {
    takeTyping();
    logic_.storeHeader();
  }
  logic_.load(bill->dh);
  showState();
}

void TFormSPDaBao::deleteBill() {
  const bool deleted = logic_.deleteBill();
  showState();
  // After a successful delete the header panel is disabled even if showState enabled it.
  if (deleted) pnl2->setEnabled(false);
}

void TFormSPDaBao::chooseCategory() {
  if (!logic_.canChooseCategory()) return;
  const auto lb = pickCategory(this, session_, prompt_);
  if (!lb) return;
  // On success the boxes are set from the pick directly; a refusal redraws from logic_.
  if (!logic_.setCategory(*lb)) {
    showState();  // saved meanwhile elsewhere: as the database holds it
    return;
  }
  edt_lbid->setText(lb->code);
  edt_lbname->setText(lb->name);
}

void TFormSPDaBao::chooseGoods() {
  const auto g = pickGoods(this, session_, prompt_, goodsBundle().browserKind());
  if (!g) return;
  // The pick only fills the add box with the goods code; the line is added when Enter runs
  // enterGoods.
  edt_addtm->setText(g->bm);
  edt_addtm->setFocus();
}

void TFormSPDaBao::enterGoods() {
  takeTyping();
  // prepareAdd turns the typed code into the dialog input; on refusal the text is selected for
  // retyping. A cancelled dialog adds nothing, and either way the box is selected and focused for
  // the next code.
  const auto in = logic_.prepareAdd(edt_addtm->text());
  if (!in) {
    edt_addtm->selectAll();
    return;
  }
  const auto line = editGoodsLine(this, session_, prompt_, goodsBundle().kind, *in);
  if (line) {
    logic_.addLine(*line);
    showState();
  }
  edt_addtm->selectAll();
  edt_addtm->setFocus();
}

void TFormSPDaBao::editLine() {
  takeTyping();
  // Nothing happens when prepareEdit refuses the current row (-1 when none) or the dialog is
  // cancelled.
  const auto in = logic_.prepareEdit(currentRow());
  if (!in) return;
  const auto line = editGoodsLine(this, session_, prompt_, goodsBundle().kind, *in);
  if (!line) return;
  logic_.updateLine(*line);
  showState();
}

void TFormSPDaBao::deleteLine() {
  takeTyping();
  logic_.deleteLine(currentRow());
  showState();  // refused: the bill as the database holds it
}

void TFormSPDaBao::deleteAllLines() {
  takeTyping();
  logic_.deleteAllLines();
  showState();
}

bool TFormSPDaBao::storeOnClose() {
  // Returns true when no bill is open; a DbError from storing is shown and false returned.
  if (!logic_.open()) return true;
  takeTyping();
  try {
    logic_.storeHeader();
    return true;
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
}

void TFormSPDaBao::closeEvent(QCloseEvent* event) {
  // Saved on close, never in the destructor; a failure is shown and the window closes.
  storeOnClose();
  event->accept();
}

// The lookup has no logic object and calls BundleLogic's static queries on the session's database.
TFormDABAOSEE::TFormDABAOSEE(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormDABAOSEE"));
  setWindowTitle(QStringLiteral("打包商品查询"));
  edt1 = edit(this, "edt1");
  btn_find = ui::picButton(this, QStringLiteral("查找"), "btn_find", QStringLiteral("find.png"));
  btn_close = ui::picButton(this, QStringLiteral("退出"), "btn_close", QStringLiteral("close.png"));
  dbedt1 = ui::keyEdit(this, "dbedt1", false);
  auto* bar = new QHBoxLayout;
  bar->addWidget(label(this, QStringLiteral("打包条码："), edt1));
  bar->addWidget(edt1);
  bar->addWidget(btn_find);
  bar->addStretch();
  bar->addWidget(btn_close);
  using G = GridColumn;
  auto col = [](const char* f, const QString& t, G::Format fmt = G::Format::Text) {
    G g;
    g.field = QString::fromLatin1(f);
    g.title = t;
    g.format = fmt;
    return g;
  };
  upper = new DataGrid(this);
  upper->setObjectName(QStringLiteral("DBGridEh1"));
  upper->setColumns({col("dbbm", QStringLiteral("打包编码")), col("tm", QStringLiteral("打包条码")),
                     col("pm", QStringLiteral("名称")), col("dw", QStringLiteral("单位")),
                     col("sj", QStringLiteral("售价"), G::Format::Money), col("hyj", QStringLiteral("会员价"), G::Format::Money),
                     col("pfj", QStringLiteral("批发价"), G::Format::Money)});
  lower = new DataGrid(this);
  lower->setObjectName(QStringLiteral("DBGridEh2"));
  lower->setColumns({col("bm", QStringLiteral("编码")), col("tm", QStringLiteral("条码")), col("pm", QStringLiteral("名称")),
                     col("guige", QStringLiteral("规格")), col("dw", QStringLiteral("单位")),
                     col("sl", QStringLiteral("数量"), G::Format::Quantity), col("jj", QStringLiteral("进价"), G::Format::Money),
                     col("sj", QStringLiteral("售价"), G::Format::Money), col("hyj", QStringLiteral("会员价"), G::Format::Money),
                     col("pfj", QStringLiteral("批发价"), G::Format::Money)});
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(upper, 1);
  layout->addWidget(lower, 1);
  connect(btn_find, &QPushButton::clicked, this, [this] { find(); });
  connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
  connect(edt1, &QLineEdit::returnPressed, this, [this] { find(); });
  // Each change of the upper grid's current row reloads the component grid.
  connect(upper, &DataGrid::currentRowChanged, this, [this](int r) { showComponents(r); });
}

void TFormDABAOSEE::find() {
  try {
    // After the list is refilled, components are shown for whichever row is then current.
    upper->setData(BundleLogic::savedBundles(session_.db(), edt1->text()));
    showComponents(upper->currentRow());
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

void TFormDABAOSEE::showComponents(int row) {
  // A row outside the data, including -1 for none, gives an empty number; the key box is cleared
  // and the lower grid keeps its previous rows.
  const QString dh = row >= 0 && row < upper->data().rowCount() ? upper->data().value(row, QStringLiteral("dh")).toString() : QString();
  dbedt1->setText(dh);
  if (dh.isEmpty()) return;
  try {
    lower->setData(BundleLogic::components(session_.db(), dh));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

}  // namespace kelvo
