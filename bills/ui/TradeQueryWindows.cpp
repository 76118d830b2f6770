/*
 * Builds the trade query windows: four factory functions give QueryWindow instances for purchase
 * and wholesale summaries and streams, and two classes add filters for goods movements and
 * transfers. Each asks windowsShowShops whether a shop column and shop box belong, and its columns
 * and statement follow that answer. Filter widgets go into extraBoxes(), and each values() returns
 * them as named parameters for the query, with putShopValue adding the shop choice.
 */
#include "bills/ui/TradeQueryWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include "bills/TradeQueries.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/PicButton.h"
#include "foundation/ui/Printing.h"
#include "masterdata/ui/ShopBox.h"

namespace kelvo {
namespace {

using F = GridColumn::Format;
using Foot = GridColumn::Footer;

// Field names are read as Latin-1 and titles as UTF-8; by default the column is plain text with no
// footer and width 0.
GridColumn col(const char* field, const char* title, F f = F::Text, Foot foot = Foot::None, int width = 0) {
  return GridColumn{QString::fromLatin1(field), QString::fromUtf8(title), f, foot, width};
}

// The goods columns shared by the four factory windows; the code column carries the row count.
QList<GridColumn> goodsColumns() {
  return {col("bm", "编码", F::Text, Foot::Count, 90), col("tm", "条码", F::Text, Foot::None, 120),
          col("pm", "名称", F::Text, Foot::None, 200), col("dw", "单位", F::Text, Foot::None, 50)};
}

// The label becomes the box's buddy and its caption the box's accessible name, then both go into
// the row in that order.
void labelled(QHBoxLayout* row, QWidget* parent, const QString& caption, QWidget* box) {
  auto* l = new QLabel(caption, parent);
  l->setBuddy(box);
  box->setAccessibleName(caption);
  row->addWidget(l);
  row->addWidget(box);
}

// A trade list; at a chain's head office with the "门店" box.
class ShopQueryWindow : public QueryWindow {
public:
  // Without shops, shop_ stays null and no box is added.
  ShopQueryWindow(Session& session, Prompt& prompt, QueryDefinition def, QueryWindowSpec spec, bool shops)
      : QueryWindow(session, prompt, std::move(def), std::move(spec)) {
    if (shops) shop_ = addShopBox(session.db(), prompt, extraBoxes(), this);
  }

protected:
  QHash<QString, QVariant> values() const override {
    QHash<QString, QVariant> v;
    // Called with shop_ even when it is null, leaving that case to putShopValue.
    putShopValue(shop_, v);
    return v;
  }

private:
  QComboBox* shop_ = nullptr;
};

// Every page of a summary sums the whole period again (36 pages of a month took a minute on
// PostgreSQL): after the first screen the rest comes in one read.
void summaryPaging(QueryWindow* w) { w->setPaging(200, -1); }

// Movement rows: the footer counts codes and sums quantity; withShopColumn is applied only when
// shops are shown.
QList<GridColumn> movementColumns(bool shops) {
  QList<GridColumn> c{col("rq", "时间", F::DateTime, Foot::None, 140), col("dh", "单号", F::Text, Foot::None, 130),
                      col("bm", "编码", F::Text, Foot::Count, 90),    col("tm", "条码", F::Text, Foot::None, 120),
                      col("pm", "名称", F::Text, Foot::None, 200),    col("dw", "单位", F::Text, Foot::None, 50),
                      col("sl", "数量", F::Quantity, Foot::Sum, 80), col("bz", "备注", F::Text, Foot::None, 100)};
  return shops ? withShopColumn(c) : c;
}

// Here the row count sits on the bill number rather than on the code.
QList<GridColumn> transferColumns(bool shops) {
  QList<GridColumn> c{col("dh", "单号", F::Text, Foot::Count, 130), col("inuretime", "生效时间", F::DateTime, Foot::None, 140),
                      col("bm", "编码", F::Text, Foot::None, 90),   col("tm", "条码", F::Text, Foot::None, 120),
                      col("pm", "商品名称", F::Text, Foot::None, 180), col("dw", "单位", F::Text, Foot::None, 50),
                      col("sl", "数量", F::Quantity, Foot::Sum, 80),  col("dcckid", "出仓编号", F::Text, Foot::None, 70),
                      col("ckname", "出仓名称", F::Text, Foot::None, 100), col("djckid", "进仓编号", F::Text, Foot::None, 70),
                      col("ckname2", "进仓名称", F::Text, Foot::None, 100)};
  return shops ? withShopColumn(c) : c;
}

}  // namespace

QueryWindow* newPurchaseSummaryWindow(Session& session, Prompt& prompt) {
  QList<GridColumn> c = goodsColumns();
  // The sale price follows the summed quantity and subtotal and is not summed itself.
  c << col("sl", "数量", F::Quantity, Foot::Sum, 80) << col("xj", "小计", F::Money, Foot::Sum, 100)
    << col("sj", "售价", F::Money, Foot::None, 80);
  // Asked once, so the statement, the columns and the shop box agree.
  const bool shops = windowsShowShops(session.db(), prompt);
  auto* w = new ShopQueryWindow(session, prompt, purchaseSummary(shops),
                                {QStringLiteral("TFormJHHZ"), QStringLiteral("进货汇总"), shops ? withShopColumn(c) : c,
                                 QStringLiteral("JHHZ"), -1},
                                shops);
  summaryPaging(w);
  return w;
}

// Stream columns lead with time, bill number and supplier number before the goods columns.
QueryWindow* newPurchaseStreamWindow(Session& session, Prompt& prompt) {
  QList<GridColumn> c{col("ctime", "时间", F::DateTime, Foot::None, 140), col("dh", "单号", F::Text, Foot::None, 130),
                      col("vid", "供应商号", F::Text, Foot::None, 70)};
  c << goodsColumns() << col("sl", "数量", F::Quantity, Foot::Sum, 80) << col("jj", "单价", F::Money, Foot::None, 80)
    << col("xj", "小计", F::Money, Foot::Sum, 100);
  const bool shops = windowsShowShops(session.db(), prompt);
  auto* w = new ShopQueryWindow(session, prompt, purchaseStream(shops),
                                {QStringLiteral("TFormCGJCKLS"), QStringLiteral("采购进出库流水"),
                                 shops ? withShopColumn(c) : c, QStringLiteral("CGJCKLS"), 0},
                                shops);
  // Only the stream windows name bm as the count field; the summaries do not call this.
  w->grid()->setCountField(QStringLiteral("bm"));
  return w;
}

// Like the purchase summary, without the sale-price column.
QueryWindow* newWholesaleSummaryWindow(Session& session, Prompt& prompt) {
  QList<GridColumn> c = goodsColumns();
  c << col("sl", "数量", F::Quantity, Foot::Sum, 80) << col("xj", "小计", F::Money, Foot::Sum, 100);
  const bool shops = windowsShowShops(session.db(), prompt);
  auto* w = new ShopQueryWindow(session, prompt, wholesaleSummary(shops),
                                {QStringLiteral("TFormPFHZ"), QStringLiteral("批发汇总"), shops ? withShopColumn(c) : c,
                                 QStringLiteral("PFHZ"), 0},
                                shops);
  summaryPaging(w);
  return w;
}

// Like the purchase stream, without the supplier column.
QueryWindow* newWholesaleStreamWindow(Session& session, Prompt& prompt) {
  QList<GridColumn> c{col("ctime", "时间", F::DateTime, Foot::None, 140), col("dh", "单号", F::Text, Foot::None, 130)};
  c << goodsColumns() << col("sl", "数量", F::Quantity, Foot::Sum, 80) << col("jj", "单价", F::Money, Foot::None, 80)
    << col("xj", "小计", F::Money, Foot::Sum, 100);
  const bool shops = windowsShowShops(session.db(), prompt);
  auto* w = new ShopQueryWindow(session, prompt, wholesaleStream(shops),
                                {QStringLiteral("TFormPFJCKLS"), QStringLiteral("批发进出库流水"),
                                 shops ? withShopColumn(c) : c, QStringLiteral("PFJCKLS"), -1},
                                shops);
  w->grid()->setCountField(QStringLiteral("bm"));
  return w;
}

// windowsShowShops is asked twice, once for the statement and once for the columns; the shop box
// comes from addShopBox, which is given no shops flag.
TFormSPJCJL::TFormSPJCJL(Session& session, Prompt& prompt, QWidget* parent)
    : QueryWindow(session, prompt, movementLog(windowsShowShops(session.db(), prompt)),
                  {QStringLiteral("TFormSPJCJL"), QStringLiteral("商品进出记录"),
                   movementColumns(windowsShowShops(session.db(), prompt)), QStringLiteral("SPJCJL")},
                  parent) {
  grid()->setCountField(QStringLiteral("bm"));
  // Index 0 searches by code and 1 by barcode; values() maps them to "bm" and "tm".
  cbb_key = new QComboBox(this);
  cbb_key->setObjectName(QStringLiteral("cbb_gjz"));
  cbb_key->addItems({QStringLiteral("编码"), QStringLiteral("条码")});
  cbb_key->setAccessibleName(QStringLiteral("编码或条码"));
  extraBoxes()->addWidget(cbb_key);
  edt_content = new QLineEdit(this);
  edt_content->setObjectName(QStringLiteral("edt_neirong"));
  // The "=" label is the content box's buddy; the accessible name it gives the box is then
  // replaced by "内容".
  labelled(extraBoxes(), this, QStringLiteral("="), edt_content);
  edt_content->setAccessibleName(QStringLiteral("内容"));
  chk_sale = new QCheckBox(QStringLiteral("包括零售"), this);
  chk_sale->setObjectName(QStringLiteral("chk_sale"));
  // Retail rows are included unless the box is unticked.
  chk_sale->setChecked(true);
  extraBoxes()->addWidget(chk_sale);
  cbb_shop = addShopBox(session.db(), prompt, extraBoxes(), this);
  // The stretch keeps the filters packed to the left of the row.
  extraBoxes()->addStretch();
  // Enter runs the query and selects the text, so the next code typed replaces it.
  connect(edt_content, &QLineEdit::returnPressed, this, [this] {
    refresh();
    edt_content->selectAll();
  });
}

// Switches the key to code and fills in the content; it does not run the query.
void TFormSPJCJL::setGoods(const QString& bm) {
  cbb_key->setCurrentIndex(0);
  edt_content->setText(bm);
}

void TFormSPJCJL::runModal(Session& session, Prompt& prompt, const QString& bm, QWidget* parent,
                           const std::function<void(QDialog&)>& shown) {
  // The window is parented to the dialog on the stack, which deletes it when runModal returns.
  QDialog dlg(parent);
  auto* w = new TFormSPJCJL(session, prompt, &dlg);
  w->setGoods(bm);
  dlg.setWindowTitle(w->windowTitle());
  dlg.setObjectName(QStringLiteral("TFormSPJCJLDialog"));
  auto* l = new QVBoxLayout(&dlg);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(w);
  // Dropping every connection of the window's close button lets a click only reject the dialog,
  // which ends the modal loop; if the window has no such button, this step is skipped.
  if (auto* close = w->findChild<QPushButton*>(QStringLiteral("btn_close"))) {
    close->disconnect();
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::reject);
  }
  dlg.resize(960, 640);
  // A given callback replaces exec(); either way the dialog is destroyed when runModal returns.
  if (shown) shown(dlg);
  else dlg.exec();
}

QHash<QString, QVariant> TFormSPJCJL::values() const {
  // Any index but 1, including -1 when nothing is chosen, sends "bm".
  QHash<QString, QVariant> v{{kMoveKey, cbb_key->currentIndex() == 1 ? QStringLiteral("tm") : QStringLiteral("bm")},
                             {kMoveContent, edt_content->text()},
                             {kMoveRetail, chk_sale->isChecked()}};
  putShopValue(cbb_shop, v);
  return v;
}

// The spec passes an empty key string and 0 where the other windows pass their own values.
TFormSPDBCX::TFormSPDBCX(Session& session, Prompt& prompt, QWidget* parent)
    : QueryWindow(session, prompt, transferQuery(windowsShowShops(session.db(), prompt)),
                  {QStringLiteral("TFormSPDBCX"), QStringLiteral("商品调拨查询"),
                   transferColumns(windowsShowShops(session.db(), prompt)),
                   QString(), 0},
                  parent) {
  cbb_shop = addShopBox(session.db(), prompt, extraBoxes(), this);
  cbb_OUTckid = new QComboBox(this);
  cbb_OUTckid->setObjectName(QStringLiteral("cbb_OUTckid"));
  cbb_INckid = new QComboBox(this);
  cbb_INckid->setObjectName(QStringLiteral("cbb_INckid"));
  // Both warehouse boxes are editable and filled from the database; a database error is shown and
  // leaves that box as it is.
  for (QComboBox* c : {cbb_OUTckid, cbb_INckid}) {
    c->setEditable(true);
    try {
      FillWarehouseCombo(session.db(), c);
    } catch (const DbError& e) {
      prompt.dbError(e.text());
    }
    // No entry is chosen and the text is empty, so the first query passes empty texts.
    c->setCurrentIndex(-1);
    c->setEditText({});
  }
  labelled(extraBoxes(), this, QStringLiteral("出仓"), cbb_OUTckid);
  labelled(extraBoxes(), this, QStringLiteral("进仓"), cbb_INckid);
  // This list has no print-out: its button is there, greyed, rather than doing nothing.
  auto* btn_print = ui::picButton(this, QStringLiteral("打印"), "btn_print", "print.png");
  btn_print->setEnabled(false);
  // Placed third in the button bar.
  buttonBar()->insertWidget(2, btn_print);
  // Rows sorted by the destination's name, last first, as the title's marker shows.
  for (int c = 0; c < grid()->columns().size(); ++c)
    if (grid()->columns()[c].field == u"ckname2") grid()->view()->sortByColumn(c, Qt::DescendingOrder);
  // The month of the working day.
  const QDate day = session.workDate();
  // The range runs from day 1 to the month's last day: a work date on day 10 of a 30-day month
  // gives day 1 to day 30.
  fromPicker()->setDate(QDate(day.year(), day.month(), 1));
  toPicker()->setDate(QDate(day.year(), day.month(), day.daysInMonth()));
}

QHash<QString, QVariant> TFormSPDBCX::values() const {
  // currentText is whatever was typed or picked, not an id taken from the list.
  QHash<QString, QVariant> v{{kOutWarehouse, cbb_OUTckid->currentText()}, {kInWarehouse, cbb_INckid->currentText()}};
  putShopValue(cbb_shop, v);
  return v;
}

}  // namespace kelvo
