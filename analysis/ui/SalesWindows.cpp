/*
 * Builds the sales query windows shared by the back office and the till: a common base puts the
 * cashier, warehouse, shop and data type boxes over a QueryWindow, and each concrete window passes
 * its query definition, its grid columns and the boxes it wants. Back-office windows get a
 * definition built for both current and history data, while till windows get only current data
 * with the till's cashier passed in. values() hands the box contents to the query and records
 * which data type the rows come from, and TFormSaleStreamy reads that to fetch the lines of the
 * selected sale. runModal wraps a till copy in a dialog whose close button ends it.
 */
#include "analysis/ui/SalesWindows.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/ReportPrint.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "foundation/ui/Printing.h"
#include "foundation/Receipt.h"
#include "masterdata/ui/ShopBox.h"

namespace kelvo {
namespace {

using F = GridColumn::Format;
using S = GridColumn::Footer;

// Field names are taken as Latin-1 literals and titles as UTF-8 ones, since the titles are
// Chinese; format and footer default to automatic and none.
GridColumn col(const char* field, const char* title, F format = F::Auto, S footer = S::None) {
  return GridColumn{QString::fromLatin1(field), QString::fromUtf8(title), format, footer};
}

// At the till only the current-data definition is built; anywhere else make runs twice, once per
// data type, and eitherData receives both.
QueryDefinition bothOr(SalesPlace place, const std::function<QueryDefinition(SalesData)>& make) {
  if (place == SalesPlace::Till) return make(SalesData::Current);
  return eitherData(make(SalesData::Current), make(SalesData::History));
}

// The head office's back office shows the shop of every row.
QueryWindowSpec withShops(Session& session, Prompt& prompt, SalesPlace place, int at, QueryWindowSpec spec) {
  // The shop column is added only in the back office, only when the spec names a position for it
  // (at is -1 when the rows carry no shop) and only when windowsShowShops agrees; otherwise the
  // spec comes back unchanged.
  if (place == SalesPlace::BackOffice && at >= 0 && windowsShowShops(session.db(), prompt))
    spec.columns = withShopColumn(spec.columns, at);
  return spec;
}

// The discount, member card and points columns get a footer sum only in the back office, which
// alone also gets the change-to-member-card column, placed right after member card consumption.
QList<GridColumn> streamHeadColumns(SalesPlace place) {
  const bool office = place == SalesPlace::BackOffice;
  QList<GridColumn> c{col("dh", "单号"),
                      col("xstime", "时间", F::DateTime),
                      col("syyid", "收银员"),
                      col("username", "姓名"),
                      col("yingshou", "应收", F::Money, S::Sum),
                      col("shishou", "实收", F::Money, S::Sum),
                      col("youhui", "优惠", F::Money, office ? S::Sum : S::None),
                      col("shoukuan", "收款", F::Money, S::Sum),
                      col("zhaohui", "找回", F::Money, S::Sum),
                      col("cash", "实收现金", F::Money, S::Sum),
                      col("shuaka", "银联", F::Money, S::Sum),
                      col("vipxf", "会员卡消费", F::Money, office ? S::Sum : S::None)};
  if (office) c << col("vipzc", "找零转会员卡", F::Money, S::Sum);
  c << col("vipid", "优惠卡号") << col("jf", "积分", F::Quantity, office ? S::Sum : S::None);
  return c;
}

// The back office shows selling price, subtotal and margin; the till shows the original price
// beside the actual price instead. Both end with the salesperson.
QList<GridColumn> streamLineColumns(SalesPlace place) {
  QList<GridColumn> c{col("bm", "编码"), col("tm", "条码"), col("pm", "名称"), col("dw", "单位"),
                      col("sl", "数量", F::Quantity, S::Sum)};
  if (place == SalesPlace::BackOffice)
    c << col("sjsj", "售价", F::Money) << col("sjxj", "小计", F::Money, S::Sum) << col("lrl", "利润率");
  else
    c << col("spsj", "原价", F::Money) << col("sjsj", "实际售价", F::Money) << col("sjxj", "小计", F::Money, S::Sum);
  c << col("yyyid", "营业员");
  return c;
}

}  // namespace

// The spec goes through withShops before the base QueryWindow receives it, so the shop column is
// there from construction. Boxes are appended to extraBoxes() in the order cashier, warehouse,
// shop, data type.
SalesQueryWindow::SalesQueryWindow(Session& session, Prompt& prompt, SalesPlace place, QueryDefinition def,
                                   QueryWindowSpec spec, Boxes boxes, QWidget* parent)
    : QueryWindow(session, prompt, std::move(def), withShops(session, prompt, place, boxes.shopColumnAt, std::move(spec)),
                  parent),
      session_(session),
      prompt_(prompt),
      place_(place) {
  QHBoxLayout* row = extraBoxes();
  // Each box gets a fixed-width label as its buddy, so the label's mnemonic focuses it, and the
  // caption as its accessible name; label then box go into the row.
  auto labelled = [this, row](const QString& caption, QWidget* box) {
    auto* l = new QLabel(caption, this);
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    l->setBuddy(box);
    box->setAccessibleName(caption);
    row->addWidget(l);
    row->addWidget(box);
  };
  if (boxes.cashier) {
    edt_syyid = new QLineEdit(this);
    edt_syyid->setObjectName(QStringLiteral("edt_syyid"));
    edt_syyid->setMaximumWidth(100);
    labelled(QStringLiteral("收银员"), edt_syyid);
    // Only the till looks up its cashier; when tillCashier yields one, the box shows it and cannot
    // be edited. In the back office, or when there is none, the box stays empty and editable.
    if (const auto me = place == SalesPlace::Till ? tillCashier(session) : std::nullopt) {
      // Shown for the cashier's information; the statement binds the cashier itself.
      edt_syyid->setText(*me);
      edt_syyid->setReadOnly(true);
    }
  }
  if (boxes.warehouse) {
    cbb_ckid = new QComboBox(this);
    cbb_ckid->setObjectName(QStringLiteral("cbb_ckid"));
    cbb_ckid->setEditable(true);
    // A failure to read the warehouses is told but does not stop construction; the combo is then
    // left with only the blank entry.
    try {
      FillWarehouseCombo(session.db(), cbb_ckid);
    } catch (const DbError& e) {
      prompt.dbError(e.text());
    }
    // The empty entry goes first and is selected, so the warehouse value starts as an empty
    // string.
    cbb_ckid->insertItem(0, QString());
    cbb_ckid->setCurrentIndex(0);
    labelled(QStringLiteral("仓库"), cbb_ckid);
  }
  // At the till cbb_shop stays null; in the back office addShopBox decides whether there is one.
  if (place == SalesPlace::BackOffice) cbb_shop = addShopBox(session.db(), prompt, row, this);
  if (place == SalesPlace::BackOffice) {
    auto* group = new QGroupBox(QStringLiteral("数据类型"), this);
    auto* g = new QHBoxLayout(group);
    g->setContentsMargins(4, 0, 4, 0);
    rb_current = new QRadioButton(QStringLiteral("当前&C"), group);
    rb_current->setObjectName(QStringLiteral("rb_current"));
    rb_history = new QRadioButton(QStringLiteral("历史&L"), group);
    rb_history->setObjectName(QStringLiteral("rb_history"));
    // Current is the default; both buttons share the group box as parent, so Qt's auto-exclusivity
    // lets only one be checked.
    rb_current->setChecked(true);
    g->addWidget(rb_current);
    g->addWidget(rb_history);
    row->addWidget(group);
  }
}

// Only boxes that exist add a value, but the history flag is always present, false at the till
// where there are no buttons.
QHash<QString, QVariant> SalesQueryWindow::values() const {
  QHash<QString, QVariant> v;
  if (edt_syyid) v.insert(kCashierValue, edt_syyid->text());
  if (cbb_ckid) v.insert(kWarehouseValue, cbb_ckid->currentText());
  putShopValue(cbb_shop, v);
  const bool history = rb_history && rb_history->isChecked();
  v.insert(kHistoryValue, history);
  // Asked once per refresh: what the rows shown come from.
  shown_ = history ? SalesData::History : SalesData::Current;
  return v;
}

// The dialog lives on the stack and w is reparented to it, so w is destroyed with the dialog once
// exec returns; callers pass a freshly allocated window.
void SalesQueryWindow::runModal(SalesQueryWindow* w, QWidget* parent) {
  QDialog dlg(parent);
  dlg.setWindowTitle(w->windowTitle());
  dlg.setObjectName(w->objectName() + QStringLiteral("Dialog"));
  auto* l = new QVBoxLayout(&dlg);
  l->setContentsMargins(0, 0, 0, 0);
  w->setParent(&dlg);
  l->addWidget(w);
  // The close button's existing connections are dropped and it is rewired to reject, so it ends
  // the modal loop instead of acting on the embedded window alone.
  if (auto* close = w->findChild<QPushButton*>(QStringLiteral("btn_close"))) {
    close->disconnect();
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::reject);
  }
  dlg.resize(960, 640);
  dlg.exec();
}

// The till's stream is built over current data with its cashier; the back office's covers both
// data types and alone gets the report name. Boxes: cashier, no warehouse, shop column at position
// 0.
TFormSaleStreamy::TFormSaleStreamy(Session& session, Prompt& prompt, SalesPlace place, QString receiptPrinter,
                                   QWidget* parent)
    : SalesQueryWindow(session, prompt, place,
                       place == SalesPlace::Till ? saleStreamHeads(SalesData::Current, tillCashier(session))
                                                 : bothOr(place, [](SalesData d) { return saleStreamHeads(d); }),
                       {QStringLiteral("TFormSaleStreamy"), QStringLiteral("销售流水查询"), streamHeadColumns(place),
                        place == SalesPlace::BackOffice ? QStringLiteral("QTXSLS") : QString()},
                       {true, false}, parent),
      receiptPrinter_(std::move(receiptPrinter)) {
  DBGridEh2 = new DataGrid(this);
  DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
  DBGridEh2->setColumns(streamLineColumns(place));
  // The line grid goes below the head grid with stretch 1, and only when the layout is a vertical
  // box layout.
  if (auto* l = qobject_cast<QVBoxLayout*>(layout())) l->addWidget(DBGridEh2, 1);
  // Lines follow the selected head, and are fetched again after a refresh so the lower grid
  // matches the new rows.
  connect(grid(), &DataGrid::currentRowChanged, this, &TFormSaleStreamy::showLines);
  auto* refresh = findChild<QPushButton*>(QStringLiteral("btn_refresh"));
  connect(refresh, &QPushButton::clicked, this, &TFormSaleStreamy::showLines);

  auto* excel = findChild<QPushButton*>(QStringLiteral("btn_excel"));
  if (place == SalesPlace::BackOffice) {
    // "导出表1" the sales, "导出表2" the lines of the current one.
    excel->disconnect();
    auto* menu = new QMenu(excel);
    menu->addAction(QStringLiteral("导出表1"), this, [this] { grid()->exportWithDialog(prompt_); });
    menu->addAction(QStringLiteral("导出表2"), this, [this] { DBGridEh2->exportWithDialog(prompt_); });
    excel->setMenu(menu);
  } else {
    auto* btn_print = new QPushButton(QStringLiteral("重打小票"), this);
    btn_print->setObjectName(QStringLiteral("btn_Rprint"));
    btn_print->setAutoDefault(false);
    // The reprint button goes third in the layout's second item when that item is a box layout;
    // otherwise it is never placed.
    if (auto* row = qobject_cast<QBoxLayout*>(layout()->itemAt(1)->layout()))
      row->insertWidget(2, btn_print);
    connect(btn_print, &QPushButton::clicked, this, [this] { reprint(); });
  }
}

// Without a current sale the line grid is emptied rather than left showing an earlier sale.
void TFormSaleStreamy::showLines() {
  const QString dh = grid()->currentValue(QStringLiteral("dh")).toString();
  if (dh.isEmpty()) {
    DBGridEh2->setData(RowSet());
    return;
  }
  try {
    // The header's own tables, whatever the data type buttons say now.
    DBGridEh2->setData(saleStreamLines(session_.db(), shownData(), dh));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

// Any failure on the way, whether the template not loading, the printing or a database error while
// gathering the data, ends in the single message below with the reason in error.
bool TFormSaleStreamy::reprint() {
  const QString dh = grid()->currentValue(QStringLiteral("dh")).toString();
  if (dh.isEmpty()) return false;
  // The checkout's receipt: its template file, its data, its printer.
  QString error;
  // The template is read from the program's report folder; the printer is the one passed at
  // construction.
  const auto t = loadTemplateFile(programFile(QStringLiteral("report/QTSALEREPORT.FRF")), &error);
  bool ok = t.has_value();
  if (ok) {
    try {
      ok = PrintWithoutPreview(*t, receipt::data(session_.db(), session_.MachineNo, dh), receiptPrinter_, &error);
    } catch (const DbError& e) {
      ok = false;
      error = e.text();
    }
    // A reprint that came out goes into the journal (a failure to write it is told).
    if (ok) {
      try {
        receipt::recordReprint(session_, session_.db(), dh);
      } catch (const DbError& e) {
        prompt_.dbError(e.text());
      }
    }
  }
  // A journal write failure is told through dbError but the reprint still counts as done and
  // returns true.
  if (!ok) prompt_.inform(QStringLiteral("小票打印失败：%1").arg(error));
  return ok;
}

// The window is allocated here and owned by the dialog runModal builds.
void TFormSaleStreamy::runFrontDesk(Session& session, Prompt& prompt, QWidget* parent, const QString& receiptPrinter) {
  runModal(new TFormSaleStreamy(session, prompt, SalesPlace::Till, receiptPrinter), parent);
}

// The till's summary is built with its cashier over current data; the name column and the cash
// footer sum appear only in the back office, which alone gets the report name.
TFormSaleCollect::TFormSaleCollect(Session& session, Prompt& prompt, SalesPlace place, QWidget* parent)
    : SalesQueryWindow(
          session, prompt, place,
          place == SalesPlace::Till ? cashierSummary(SalesData::Current, tillCashier(session))
                                    : bothOr(place, [](SalesData d) { return cashierSummary(d); }),
          {QStringLiteral("TFormSaleCollect"), QStringLiteral("收银汇总查询"),
           [place] {
             QList<GridColumn> c{col("syyid", "收银员")};
             if (place == SalesPlace::BackOffice) c << col("username", "姓名");
             c << col("yingshou", "应收", F::Money, S::Sum) << col("shishou", "实收", F::Money, S::Sum)
               << col("youhui", "优惠", F::Money, S::Sum) << col("shoukuan", "收款", F::Money, S::Sum)
               << col("zhaohui", "找回", F::Money, S::Sum) << col("shuaka", "银联", F::Money, S::Sum)
               << col("vipxf", "会员卡消费", F::Money, S::Sum) << col("vipzc", "找零转会员卡", F::Money, S::Sum)
               << col("cash", "实收现金", F::Money, place == SalesPlace::BackOffice ? S::Sum : S::None);
             return c;
           }(),
           place == SalesPlace::BackOffice ? QStringLiteral("SYHZCX") : QString()},
          {true, false}, parent) {}

void TFormSaleCollect::runFrontDesk(Session& session, Prompt& prompt, QWidget* parent) {
  runModal(new TFormSaleCollect(session, prompt, SalesPlace::Till), parent);
}

// The till uses tillGoodsSummary with its cashier and carries a cashier box; the back office
// covers both data types, carries a warehouse box instead and adds category, cost, profit and
// margin columns. Both use the report name "SPXSHZ".
TFormSPCollect::TFormSPCollect(Session& session, Prompt& prompt, SalesPlace place, QWidget* parent)
    : SalesQueryWindow(
          session, prompt, place,
          place == SalesPlace::Till ? tillGoodsSummary(tillCashier(session))
                                    : bothOr(place, [](SalesData d) { return goodsSummary(d); }),
          {QStringLiteral("TFormSPCollect"), QStringLiteral("商品销售汇总"),
           place == SalesPlace::Till
               ? QList<GridColumn>{col("bm", "编码"), col("tm", "条码"), col("pm", "名称"), col("dw", "单位"),
                                   col("sl", "数量", F::Quantity, S::Sum), col("sjtot", "销售总计", F::Money, S::Sum)}
               : QList<GridColumn>{col("bm", "编码"), col("tm", "条码"), col("pm", "名称"), col("lbid", "类别编号"),
                                   col("lbname", "类别名称"), col("dw", "单位"), col("sl", "数量", F::Quantity, S::Sum),
                                   col("jjtot", "成本总计", F::Money, S::Sum), col("sjtot", "销售总计", F::Money, S::Sum),
                                   col("lrtot", "利润总计", F::Money, S::Sum), col("lrl", "利润率")},
           QStringLiteral("SPXSHZ")},
          {place == SalesPlace::Till, place == SalesPlace::BackOffice}, parent) {}

void TFormSPCollect::runFrontDesk(Session& session, Prompt& prompt, QWidget* parent) {
  runModal(new TFormSPCollect(session, prompt, SalesPlace::Till), parent);
}

// Back office only: a warehouse box, no cashier box, over both data types.
TFormSPSaleDEtail::TFormSPSaleDEtail(Session& session, Prompt& prompt, QWidget* parent)
    : SalesQueryWindow(session, prompt, SalesPlace::BackOffice,
                       bothOr(SalesPlace::BackOffice, [](SalesData d) { return goodsSaleDetail(d); }),
                       {QStringLiteral("TFormSPSaleDEtail"), QStringLiteral("商品销售明细"),
                        {col("xsdate", "日期", F::Date), col("xstime", "时间"), col("dh", "单号"), col("bm", "编码"),
                         col("tm", "条码"), col("pm", "名称"), col("dw", "单位"), col("sl", "数量", F::Quantity, S::Sum),
                         col("jj", "成本价", F::Money), col("sjsj", "销售价", F::Money),
                         col("sjxj", "小计", F::Money, S::Sum), col("lrl", "利润率")},
                        QStringLiteral("SPXSMX")},
                       {false, true}, parent) {}

}  // namespace kelvo
