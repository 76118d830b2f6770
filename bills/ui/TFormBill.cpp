#include "bills/ui/TFormBill.h"

#include <QCheckBox>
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
#include "foundation/ui/Printing.h"
#include "masterdata/ui/FormKit.h"
#include "masterdata/ui/Pickers.h"

namespace kelvo {

namespace {

QLineEdit* edit(QWidget* parent, const char* name, bool readOnly, int width = 0) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(readOnly);
  if (width > 0) e->setMaximumWidth(width);
  return e;
}

}  // namespace

TFormBill::TFormBill(const BillType& type, QList<GridColumn> columns, Session& session, Prompt& prompt,
                     QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt), logic_(type, session, prompt) {
  setWindowTitle(type.caption);

  toolbar_ = new QHBoxLayout;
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
  btn_print = tool(QStringLiteral("打印"), "btn_print", QStringLiteral("print.png"), &TFormBill::print);
  btn_excel = tool(QStringLiteral("导出"), "btn_excel", QStringLiteral("excel.png"), &TFormBill::exportLines);
  toolbar_->addStretch();
  btn_close = ui::picButton(this, QStringLiteral("退出"), "btn_close", QStringLiteral("close.png"));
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
  const bool client = type.partner == BillPartner::Client;
  edt_partnerId = edit(this, client ? "edt_cid" : "edt_vid", true, 80);
  edt_partnerName = edit(this, client ? "edt_cname" : "edt_vname", true);
  btn_partner = new QPushButton(QStringLiteral("..."), this);
  btn_partner->setObjectName(client ? QStringLiteral("btn_SelectCid") : QStringLiteral("btn_SelectVid"));
  btn_partner->setMaximumWidth(28);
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
  head->addWidget(new QLabel(QStringLiteral("仓  库"), this), 0, 2);
  head->addLayout(pair(edt_ckid, edt_ckname, btn_selectck), 0, 3);
  head->addWidget(chk_inure, 0, 4);
  head->addWidget(new QLabel(QStringLiteral("制作人"), this), 1, 0);
  head->addLayout(pair(edt_CreateID, edt_CreateName), 1, 1);
  head->addWidget(new QLabel(QStringLiteral("生效人"), this), 1, 2);
  head->addLayout(pair(edt_inureid, edt_inureman), 1, 3);
  int row = 2;
  if (type.partner != BillPartner::None) {
    head->addWidget(new QLabel(client ? QStringLiteral("客  户") : QStringLiteral("供应商"), this), row, 0);
    head->addLayout(pair(edt_partnerId, edt_partnerName, btn_partner), row, 1);
  } else {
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
  connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (popupAllowed()) pm1->popup(DBGridEh1->view()->viewport()->mapToGlobal(at));
  });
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
  connect(edt_bz, &QLineEdit::editingFinished, this, [this] { guarded([this] { logic_.setRemark(edt_bz->text()); }); });
  edt_mohu->installEventFilter(this);
  showState();
}

TFormBill::~TFormBill() { ui::detachChildren(this); }

QPushButton* TFormBill::addToolButton(const QString& text, const char* name, const QString& pic) {
  auto* b = ui::picButton(this, text, name, pic);
  toolbar_->insertWidget(toolbar_->count() - 2, b);  // before the stretch and "退出"
  return b;
}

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

bool TFormBill::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edt_mohu && event->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(event)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      guarded([this] { enterGoods(); });
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

int TFormBill::currentRow() const { return DBGridEh1->currentRow(); }

bool TFormBill::popupAllowed() const { return logic_.state() == BillLogic::State::Unposted; }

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
  showLines();
}

void TFormBill::showLines() {
  const int row = logic_.currentLine();  // setData moves the grid's current row first
  DBGridEh1->setData(logic_.lines());
  if (row >= 0) DBGridEh1->setCurrentRow(row);
  logic_.setCurrentLine(row);
  dbedtbm->setText(logic_.lineCode(row));
}

void TFormBill::addBill() {
  edt_mohu->clear();
  logic_.newBill();
  showState();
  if (logic_.state() == BillLogic::State::Unposted) edt_mohu->setFocus();
}

void TFormBill::deleteBill() {
  if (logic_.deleteBill()) showState();
}

void TFormBill::browse() {
  const auto bill = browseBills(this, session_, prompt_, logic_.type().kind);
  if (!bill) return;
  logic_.load(*bill);
  showState();
}

void TFormBill::post() {
  logic_.post();
  showState();
}

void TFormBill::print() {
  const auto data = logic_.printData();
  if (data) PrintReport(this, session_.db(), prompt_, *data, logic_.type().reportName);
}

void TFormBill::exportLines() {
  if (!logic_.lines().isOpen() || logic_.lines().isEmpty()) {
    prompt_.inform(QStringLiteral("数据集尚未打开或为空，不能导出"));
    return;
  }
  DBGridEh1->exportWithDialog(prompt_);
}

void TFormBill::chooseWarehouse() {
  if (!logic_.canChooseWarehouse()) return;
  const auto ck = pickWarehouse(this, session_, prompt_);
  if (!ck) return;
  logic_.setWarehouse(*ck);
  showState();
}

void TFormBill::choosePartner() {
  if (!logic_.canChoosePartner()) return;
  const auto p = pickPartner(this, session_, prompt_, logic_.type().kind);
  if (!p) return;
  logic_.setPartner(*p);
  showState();
}

void TFormBill::chooseGoods() {
  const auto g = pickGoods(this, session_, prompt_, logic_.type().kind);
  if (!g) return;
  edt_mohu->setText(g->bm);
  edt_mohu->setFocus();
}

void TFormBill::enterGoods() {
  const auto in = logic_.prepareAdd(edt_mohu->text());
  if (!in) return;
  const auto line = editGoodsLine(this, session_, prompt_, logic_.type().kind, *in);
  if (!line) return;
  logic_.addLine(*line);
  showLines();
  edt_mohu->selectAll();
  edt_mohu->setFocus();
}

void TFormBill::editLine() {
  const auto in = logic_.prepareEdit(currentRow());
  if (!in) return;
  const auto line = editGoodsLine(this, session_, prompt_, logic_.type().kind, *in);
  if (!line) return;
  logic_.updateLine(*line);
  showLines();
  edt_mohu->selectAll();
}

void TFormBill::deleteLine() {
  if (logic_.deleteLine(currentRow())) showLines();
}

void TFormBill::deleteAllLines() {
  if (logic_.deleteAllLines()) showLines();
}

}  // namespace kelvo
