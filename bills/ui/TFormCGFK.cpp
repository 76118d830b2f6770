/*
 * Lists purchase or wholesale bills with their payment status and records who paid or received
 * each one. PaymentWindow collects the date range, partner and paid-state filter, asks
 * PaymentLogic for rows, and shows them. To mark a bill, it checks the selected row with mayMark,
 * then opens TFormFuKuanMan on that bill's number. That dialog searches users through the same
 * logic and closes only when confirmPerson accepts. Then mark() records the person and remark and
 * the grid is reloaded from the logic.
 */
#include "bills/ui/TFormCGFK.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/PicButton.h"
#include "foundation/ui/Printing.h"

namespace kelvo {
namespace {

// The caption becomes the box's buddy and its accessible name, so a mnemonic in the caption
// focuses the box.
void labelled(QHBoxLayout* row, QWidget* parent, const QString& caption, QWidget* box) {
  auto* l = new QLabel(caption, parent);
  l->setBuddy(box);
  box->setAccessibleName(caption);
  row->addWidget(l);
  row->addWidget(box);
}

// cg picks purchase or wholesale fields. The payment columns share a prefix: with cg they are
// "fukuan", "fukuantime", "fukuanid", "fukuanman" and "fukuanremark"; without it they start with
// "shoukuan".
QList<GridColumn> paymentColumns(bool cg) {
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  const QString p = cg ? QStringLiteral("fukuan") : QStringLiteral("shoukuan");
  const QString pay = cg ? QStringLiteral("付款") : QStringLiteral("收款");
  return {GridColumn{"ctime", QStringLiteral("创建时间"), F::DateTime, Foot::Count, 140},
          GridColumn{"dh", QStringLiteral("单号"), F::Text, Foot::None, 130},
          GridColumn{cg ? "vid" : "cid", cg ? QStringLiteral("供应商号") : QStringLiteral("客户编号"), F::Text, Foot::None, 70},
          GridColumn{cg ? "vname" : "cname", cg ? QStringLiteral("供应商") : QStringLiteral("客户名称"), F::Text, Foot::None, 140},
          GridColumn{"createid", QStringLiteral("创建人编号"), F::Text, Foot::None, 70},
          GridColumn{"createman", QStringLiteral("创建人"), F::Text, Foot::None, 70},
          GridColumn{cg ? "jjzj" : "sjzj", cg ? QStringLiteral("进价总额") : QStringLiteral("售价总额"), F::Money, Foot::Sum, 90},
          GridColumn{p, pay, F::Flag, Foot::None, 40},
          GridColumn{p + "time", pay + QStringLiteral("时间"), F::DateTime, Foot::None, 140},
          GridColumn{p + "id", pay + QStringLiteral("人编号"), F::Text, Foot::None, 70},
          GridColumn{p + "man", pay + QStringLiteral("人"), F::Text, Foot::None, 70},
          GridColumn{p + "remark", QStringLiteral("备注"), F::Text, Foot::None, 150}};
}

}  // namespace

TFormFuKuanMan::TFormFuKuanMan(PaymentLogic& logic, QString dh, QWidget* parent)
    : QDialog(parent), logic_(logic), dh_(std::move(dh)) {
  setObjectName(QStringLiteral("TFormFuKuanMan"));
  setWindowTitle(logic.kind() == PaymentKind::Purchase ? QStringLiteral("选择付款人员") : QStringLiteral("请选择收款人员"));
  auto* top = new QHBoxLayout;
  edt_username = new QLineEdit(this);
  edt_username->setObjectName(QStringLiteral("edt_username"));
  labelled(top, this, QStringLiteral("姓名"), edt_username);
  auto* btn_FIND = new QPushButton(QStringLiteral("查找(&S)"), this);
  btn_FIND->setObjectName(QStringLiteral("btn_FIND"));
  top->addWidget(btn_FIND);
  grid = new DataGrid(this);
  grid->setObjectName(QStringLiteral("qry_seek2"));
  grid->setColumns({GridColumn{"userid", QStringLiteral("编号"), GridColumn::Format::Text, GridColumn::Footer::None, 80},
                    GridColumn{"username", QStringLiteral("姓名"), GridColumn::Format::Text, GridColumn::Footer::None, 140}});
  auto* chosen = new QHBoxLayout;
  dbedtuserid = new QLineEdit(this);
  dbedtuserid->setObjectName(QStringLiteral("dbedtuserid"));
  dbedtuserid->setReadOnly(true);
  labelled(chosen, this, QStringLiteral("已选中："), dbedtuserid);
  auto* rem = new QHBoxLayout;
  edt_FuKuanRemark = new QLineEdit(this);
  edt_FuKuanRemark->setObjectName(QStringLiteral("edt_FuKuanRemark"));
  labelled(rem, this, QStringLiteral("备  注"), edt_FuKuanRemark);
  auto* buttons = new QHBoxLayout;
  auto* btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  auto* btn_cancel = new QPushButton(QStringLiteral("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid, 1);
  layout->addLayout(chosen);
  layout->addLayout(rem);
  layout->addLayout(buttons);
  resize(420, 380);
  connect(edt_username, &QLineEdit::returnPressed, this, &TFormFuKuanMan::find);
  connect(btn_FIND, &QPushButton::clicked, this, &TFormFuKuanMan::find);
  connect(btn_ok, &QPushButton::clicked, this, &TFormFuKuanMan::choose);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Moving the selection updates both the id shown and the remembered name that choose() passes
  // on.
  connect(grid, &DataGrid::currentRowChanged, this, [this] {
    dbedtuserid->setText(grid->currentValue(QStringLiteral("userid")).toString());
    username_ = grid->currentValue(QStringLiteral("username")).toString();
  });
  edt_username->setFocus();
}

// Sets the chosen boxes directly rather than relying on the row signal. Selecting row 0 may not
// count as a change of row.
void TFormFuKuanMan::find() {
  grid->setData(logic_.findUsers(edt_username->text()));
  if (grid->data().rowCount() > 0) grid->setCurrentRow(0);
  dbedtuserid->setText(grid->currentValue(QStringLiteral("userid")).toString());
  username_ = grid->currentValue(QStringLiteral("username")).toString();
}

// The dialog stays open when confirmPerson refuses.
void TFormFuKuanMan::choose() {
  if (logic_.confirmPerson(dh_, dbedtuserid->text(), username_)) accept();
}

// The chosen id is whatever the read-only box holds at the time.
QString TFormFuKuanMan::userid() const { return dbedtuserid->text(); }
QString TFormFuKuanMan::remark() const { return edt_FuKuanRemark->text(); }

PaymentWindow::PaymentWindow(Session& session, Prompt& prompt, PaymentKind kind, QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt), logic_(session, prompt, kind) {
  const bool cg = kind == PaymentKind::Purchase;
  setObjectName(cg ? QStringLiteral("TFormCGFK") : QStringLiteral("TFormPFSK"));
  setWindowTitle(cg ? QStringLiteral("采购付款") : QStringLiteral("批发收款"));
  auto* search = new QHBoxLayout;
  // Both dates start at the session clock's today, and the filter starts at "全部".
  const QDate today = session.clock().today();
  dtp1 = new QDateEdit(today, this);
  dtp1->setObjectName(QStringLiteral("dtp1"));
  dtp2 = new QDateEdit(today, this);
  dtp2->setObjectName(QStringLiteral("dtp2"));
  for (QDateEdit* d : {dtp1, dtp2}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  }
  labelled(search, this, cg ? QStringLiteral("采购时间从") : QStringLiteral("批发时间从"), dtp1);
  labelled(search, this, QStringLiteral("到"), dtp2);
  edt_partner = new QLineEdit(this);
  edt_partner->setObjectName(cg ? QStringLiteral("edt_vid") : QStringLiteral("edt_cid"));
  labelled(search, this, cg ? QStringLiteral("供应商号") : QStringLiteral("客户编号"), edt_partner);
  auto* rg1 = new QGroupBox(QStringLiteral("类型"), this);
  rg1->setObjectName(QStringLiteral("rg1"));
  auto* rl = new QHBoxLayout(rg1);
  rb_paid = new QRadioButton(QStringLiteral("已付款"), rg1);
  rb_unpaid = new QRadioButton(QStringLiteral("未付款"), rg1);
  rb_all = new QRadioButton(QStringLiteral("全部"), rg1);
  rb_all->setChecked(true);
  for (QRadioButton* b : {rb_paid, rb_unpaid, rb_all}) rl->addWidget(b);
  search->addWidget(rg1);
  search->addStretch();

  auto* bar = new QHBoxLayout;
  auto* btn_refresh = ui::picButton(this, QStringLiteral("刷新"), "btn_refresh", "refresh.png");
  auto* btn_mark = ui::picButton(this, cg ? QStringLiteral("付款") : QStringLiteral("收款"),
                                 cg ? "btn_fukuan" : "btn_shoukuan", "ok.png");
  auto* btn_excel = ui::picButton(this, QStringLiteral("导出"), "btn_excel", "excel.png");
  auto* btn_print = ui::picButton(this, QStringLiteral("打印"), "btn_print", "print.png");
  auto* btn_close = ui::picButton(this, QStringLiteral("退出"), "btn_close", "close.png");
  for (QPushButton* b : {btn_refresh, btn_mark, btn_excel, btn_print}) bar->addWidget(b);
  bar->addStretch();
  bar->addWidget(btn_close);

  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns(paymentColumns(cg));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(search);
  layout->addLayout(bar);
  layout->addWidget(DBGridEh1, 1);

  // The default runs the dialog modally. runDialog is an assignable member, so it can be replaced
  // with another runner.
  runDialog = [](TFormFuKuanMan& d) { return d.exec() == QDialog::Accepted; };
  connect(btn_refresh, &QPushButton::clicked, this, &PaymentWindow::refresh);
  connect(btn_mark, &QPushButton::clicked, this, &PaymentWindow::mark);
  connect(btn_excel, &QPushButton::clicked, this, &PaymentWindow::exportList);
  connect(btn_print, &QPushButton::clicked, this, &PaymentWindow::printList);
  connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
}

void PaymentWindow::refresh() {
  // Unpaid is checked after paid; with neither checked the filter is All.
  const PaymentState state = rb_paid->isChecked()     ? PaymentState::Paid
                             : rb_unpaid->isChecked() ? PaymentState::Unpaid
                                                      : PaymentState::All;
  // A failed refresh leaves the previous rows in the grid.
  if (logic_.refresh(DateRange(dtp1->date(), dtp2->date()), state, edt_partner->text()))
    DBGridEh1->setData(logic_.rows());
}

void PaymentWindow::mark() {
  // The bill number is read before the dialog opens, so the mark goes to the row chosen here even
  // if the grid changes meanwhile.
  const int row = DBGridEh1->currentRow();
  if (!logic_.mayMark(row)) return;
  const QString dh = logic_.billNo(row);
  TFormFuKuanMan dlg(logic_, dh, this);
  // A cancelled dialog records nothing.
  if (!runDialog(dlg)) return;
  logic_.mark(dh, dlg.userid(), dlg.remark());
  DBGridEh1->setData(logic_.rows());
}

void PaymentWindow::exportList() { DBGridEh1->exportWithDialog(prompt_); }

// Reports a DbError itself, since this window has no guarded() wrapper. The report name follows
// the kind: "CGFK" for purchase, "PFSK" otherwise.
void PaymentWindow::printList() {
  try {
    PrintReport(this, session_.db(), prompt_, logic_.rows(),
                logic_.kind() == PaymentKind::Purchase ? QStringLiteral("CGFK") : QStringLiteral("PFSK"));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

}  // namespace kelvo
