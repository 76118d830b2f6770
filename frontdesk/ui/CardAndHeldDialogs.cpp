/*
 * Provides two till dialogs that work through SaleLogic. One looks up an active member card by its
 * number and keeps it; the other lists held sales and previews the lines of the highlighted one.
 * The card lookup runs on Enter in the masked box: a database error goes to Prompt and keeps the
 * dialog open, and a miss clears the box for another try. The held-sale dialog fills its upper
 * grid from the list it is given and reloads the lower grid whenever the current row changes. It
 * accepts only while a row is selected, and chosen() then returns that sale.
 */
#include "frontdesk/ui/CardAndHeldDialogs.h"

#include <QRegularExpression>

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Keys.h"
#include "frontdesk/CustomerDisplay.h"
#include "frontdesk/ui/TillDialogKit.h"

namespace kelvo::frontdesk {

using namespace dialogkit;

// ---- TFormSelectVIP ---------------------------------------------------------------------

TFormSelectVIP::TFormSelectVIP(SaleLogic& logic, Prompt& prompt, bool changeToCard, QWidget* parent)
    : QDialog(parent), logic_(logic), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormSelectVIP"));
  setWindowTitle(QStringLiteral("请输入会员卡号"));
  auto* note = new QLabel(QStringLiteral("找零转进会员卡"), this);
  note->setObjectName(QStringLiteral("lbl_note"));
  enlarge(note, 14, true);
  note->setVisible(changeToCard);
  auto* lbl1 = new QLabel(QStringLiteral("请输入会员卡号"), this);
  lbl1->setObjectName(QStringLiteral("lbl1"));
  enlarge(lbl1, 14);
  edt_vipid = makeEdit(this, "edt_vipid", false, 18);
  edt_vipid->setEchoMode(QLineEdit::Password);
  edt_vipid->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  // There is no OK button, so Enter is the only way to search. Escape closes with Rejected, as in
  // any QDialog.
  connect(edt_vipid, &QLineEdit::returnPressed, this, &TFormSelectVIP::search);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addWidget(lbl1);
  layout->addWidget(edt_vipid);
  resize(320, sizeHint().height());
  edt_vipid->setFocus();
}

// Blank input does nothing. A found card is stored before accept(), so found() is set whenever
// exec returns Accepted.
void TFormSelectVIP::search() {
  const QString id = edt_vipid->text().trimmed();
  if (id.isEmpty()) return;
  std::optional<SaleLogic::CardBalance> card;
  try {
    card = logic_.findActiveCard(id);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return;
  }
  if (!card) {
    prompt_.inform(QStringLiteral("没查到相关资料，请重新输入"));
    edt_vipid->clear();
    return;
  }
  found_ = card;
  accept();
}

// ---- TFormDiaoDan -----------------------------------------------------------------------

TFormDiaoDan::TFormDiaoDan(SaleLogic& logic, QList<HeldSale> held, QWidget* parent)
    : QDialog(parent), logic_(logic), held_(std::move(held)) {
  setObjectName(QStringLiteral("TFormDiaoDan"));
  setWindowTitle(QStringLiteral("调单"));
  grid_sales = new DataGrid(this);
  grid_sales->setObjectName(QStringLiteral("DBGridEh1"));
  grid_sales->setColumns({{"dh", QStringLiteral("单号")}, {"vipname", QStringLiteral("会员姓名")}});
  // Rows are added in held_ order, so grid row i is held_[i]. showLines and chosen both depend on
  // this.
  RowSet rows({QStringLiteral("dh"), QStringLiteral("vipname")}, {});
  for (const HeldSale& h : held_) rows.append({h.dh, h.vipname});
  grid_sales->setData(rows);
  grid_lines = new DataGrid(this);
  grid_lines->setObjectName(QStringLiteral("DBGridEh2"));
  grid_lines->setColumns({{"tm", QStringLiteral("条码")},
                          {"pm", QStringLiteral("名称")},
                          {"dw", QStringLiteral("单位")},
                          {"sl", QStringLiteral("数量"), GridColumn::Format::Quantity},
                          {"sjsj", QStringLiteral("售价"), GridColumn::Format::Money}});
  // The hidden edit carries the number of the sale under the cursor.
  dbedtdh = new QLineEdit(this);
  dbedtdh->setObjectName(QStringLiteral("dbedtdh"));
  dbedtdh->hide();
  auto* ok = makeButton(this, "btn_ok", QStringLiteral("确定&O"));
  auto* cancel = makeButton(this, "btn_cancel", QStringLiteral("取消&C"));
  connect(ok, &QPushButton::clicked, this, &TFormDiaoDan::pressOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(grid_sales, &DataGrid::currentRowChanged, this, &TFormDiaoDan::showLines);
  connect(grid_sales, &DataGrid::activated, this, &TFormDiaoDan::pressOk);
  // Enter on the sales view goes to the event filter, which confirms the choice.
  grid_sales->view()->installEventFilter(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* grids = new QHBoxLayout;
  grids->addWidget(grid_sales, 2);
  grids->addWidget(grid_lines, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grids);
  layout->addWidget(dbedtdh);
  layout->addLayout(buttons);
  resize(760, 420);
  // With no held sales no row is set, and the explicit showLines call leaves the lines grid empty.
  if (!held_.isEmpty()) grid_sales->setCurrentRow(0);
  showLines();
  grid_sales->view()->setFocus();
}

// The filter sits only on the sales view. It consumes Enter keys and passes every other event on.
bool TFormDiaoDan::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (ui::isEnterKey(k->key())) {
      pressOk();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

// An out-of-range row clears both the hidden number and the lines. A database error while loading
// lines shows an empty grid with no prompt.
void TFormDiaoDan::showLines() {
  const int row = grid_sales->currentRow();
  if (row < 0 || row >= held_.size()) {
    dbedtdh->clear();
    grid_lines->setData(RowSet());
    return;
  }
  dbedtdh->setText(held_[row].dh);
  try {
    grid_lines->setData(logic_.heldLines(held_[row].dh));
  } catch (const DbError&) {
    grid_lines->setData(RowSet());
  }
}

std::optional<HeldSale> TFormDiaoDan::chosen() const {
  const int row = grid_sales->currentRow();
  if (row < 0 || row >= held_.size()) return std::nullopt;
  return held_[row];
}

// Does nothing while no row is selected, so the dialog cannot be accepted empty.
void TFormDiaoDan::pressOk() {
  if (chosen()) accept();
}

}  // namespace kelvo::frontdesk
