/*
 * Builds the back office's menu entries for the bill and stock windows, the till's buttons for the
 * stock query, transfers and counts, and the factory for the stock reminder shown at start. Each
 * entry holds an action name, caption, menu group, qx flag and an opener, and the opener builds
 * its window only when it runs, from the AppContext or TillContext it is handed. The two
 * price-record query windows share one column builder, and the only difference between their
 * columns is the promotion dates.
 */
#include "bills/ui/Actions.h"

#include "bills/ui/TFormCGJH.h"
#include "bills/ui/TFormCGFK.h"
#include "bills/ui/TradeQueryWindows.h"
#include "bills/Transfer.h"
#include "bills/ui/TFormBFGL.h"
#include "bills/ui/TFormCGTH.h"
#include "bills/ui/TFormDBGL.h"
#include "bills/ui/TFormKCBG.h"
#include "bills/ui/TFormKCJB.h"
#include "bills/ui/TFormKctx.h"
#include "bills/ui/TFormPDDJ.h"
#include "bills/ui/TFormPDSJCX.h"
#include "bills/ui/TFormPDSJSR.h"
#include "bills/ui/TFormPFCH.h"
#include "bills/Pricing.h"
#include "bills/ui/TFormSJTZ.h"
#include "foundation/ui/QueryWindow.h"
#include "bills/ui/TFormSPDaBao.h"
#include "bills/ui/TFormStock.h"
#include "bills/ui/TFormZYBFCX.h"
#include "bills/ui/TFormZYGL.h"
#include "foundation/Session.h"

namespace kelvo {

namespace {

// The columns of the two price records.
QList<GridColumn> priceColumns(bool promotionDays) {
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  // The bill number always comes first, and its footer counts the rows. With promotionDays on, the
  // start date, end date and status follow it, and then the goods columns and the old/new price
  // pairs come after. That gives 15 columns for the promotion query and 12 for the price record.
  QList<GridColumn> c{GridColumn{"dh", QStringLiteral("单号"), F::Text, Foot::Count, 130}};
  if (promotionDays)
    c << GridColumn{"begindate", QStringLiteral("开始日期"), F::Date, Foot::None, 90}
      << GridColumn{"enddate", QStringLiteral("结束日期"), F::Date, Foot::None, 90}
      << GridColumn{"running", QStringLiteral("状态"), F::Text, Foot::None, 50};
  c << GridColumn{"bm", QStringLiteral("编码"), F::Text, Foot::None, 90}
    << GridColumn{"tm", QStringLiteral("条码"), F::Text, Foot::None, 120}
    << GridColumn{"pm", QStringLiteral("名称"), F::Text, Foot::None, 180}
    << GridColumn{"dw", QStringLiteral("单位"), F::Text, Foot::None, 50}
    << GridColumn{"guige", QStringLiteral("规格"), F::Text, Foot::None, 70}
    << GridColumn{"sj", QStringLiteral("原售价"), F::Money, Foot::None, 70}
    << GridColumn{"newsj", QStringLiteral("新售价"), F::Money, Foot::None, 70}
    << GridColumn{"hyj", QStringLiteral("原会员价"), F::Money, Foot::None, 70}
    << GridColumn{"newhyj", QStringLiteral("新会员价"), F::Money, Foot::None, 70}
    << GridColumn{"pfj", QStringLiteral("会批发价"), F::Money, Foot::None, 70}
    << GridColumn{"newpfj", QStringLiteral("新批发价"), F::Money, Foot::None, 70};
  return c;
}

// The price-adjustment record uses the columns without promotion dates, and its last definition
// field is "SJTZJL", where the promotion window passes an empty QString.
QWidget* priceRecordWindow(AppContext& c) {
  return new QueryWindow(c.session, c.prompt, priceRecordQuery(),
                         {QStringLiteral("TFormSJTZJL"), QStringLiteral("售价调整记录"), priceColumns(false),
                          QStringLiteral("SJTZJL")});
}

// The promotion query has the same window shape but uses the date and status columns, with an
// empty last field.
QWidget* promotionQueryWindow(AppContext& c) {
  return new QueryWindow(c.session, c.prompt, promotionQuery(),
                         {QStringLiteral("TFormCXTJCX"), QStringLiteral("促销调价查询"), priceColumns(true), QString()});
}

}  // namespace

// Each row follows the column comment above it. Every entry opens through child except actPDDJ,
// which is the only modal one and the only one that gets c.window as its parent.
QList<ActionDef> billsActions() {
  // clang-format off
  return {
      // name          caption         menu        qx flag  opens
      {"actCGJH",     "采购进货",     "进货管理", "cgjh",  child([](AppContext& c) { return new TFormCGJH(c.session, c.prompt); })},
      {"actCGTH",     "采购退货",     "进货管理", "cgth",  child([](AppContext& c) { return new TFormCGTH(c.session, c.prompt); })},
      {"actJHHZ",     "进货汇总",     "进货管理", "jhhz",  child([](AppContext& c) { return newPurchaseSummaryWindow(c.session, c.prompt); })},
      {"actCGFK",     "采购付款",     "进货管理", "cgfk",  child([](AppContext& c) { return new TFormCGFK(c.session, c.prompt); })},
      {"actCGJCKLS",  "采购进出库流水", "进货管理", "cgjckls", child([](AppContext& c) { return newPurchaseStreamWindow(c.session, c.prompt); })},
      {"actDBGL",     "调拨管理",     "调拨盘点", "dbgl",  child([](AppContext& c) { return new TFormDBGL(c.session, c.prompt); })},
      {"actKCBG",     "库存变更",     "调拨盘点", "kcbg",  child([](AppContext& c) { return new TFormKCBG(c.session, c.prompt); })},
      {"actPDDJ",     "盘点登记",     "调拨盘点", "pddj",  modal([](AppContext& c) { return new TFormPDDJ(c.session, c.prompt, c.window); })},
      {"actPDSJSR",   "盘点数据输入", "调拨盘点", "pdsr",  child([](AppContext& c) { return new TFormPDSJSR(c.session, c.prompt); })},
      {"actPDSJCX",   "盘点数据查询", "调拨盘点", "pdsjcx", child([](AppContext& c) { return new TFormPDSJCX(c.session, c.prompt); })},
      {"actBFGL",     "报废管理",     "自用报废", "bfgl",  child([](AppContext& c) { return new TFormBFGL(c.session, c.prompt); })},
      {"actZIYONG",   "自用管理",     "自用报废", "zygl",  child([](AppContext& c) { return new TFormZYGL(c.session, c.prompt); })},
      {"actZYBFCX",   "自用报废查询", "自用报废", "zybfcx", child([](AppContext& c) { return new TFormZYBFCX(c.session, c.prompt); })},
      {"actPFCH",     "批发出货",     "批发管理", "pfch",  child([](AppContext& c) { return new TFormPFCH(c.session, c.prompt); })},
      {"actPFTH",     "批发退货",     "批发管理", "pfth",  child([](AppContext& c) { return new TFormPFTH(c.session, c.prompt); })},
      {"actPFHZ",     "批发汇总",     "批发管理", "pfhz",  child([](AppContext& c) { return newWholesaleSummaryWindow(c.session, c.prompt); })},
      {"actPFSK",     "批发收款",     "批发管理", "pfsk",  child([](AppContext& c) { return new TFormPFSK(c.session, c.prompt); })},
      {"actPFJCKLS",  "批发进出库流水", "批发管理", "pfjckls", child([](AppContext& c) { return newWholesaleStreamWindow(c.session, c.prompt); })},
      {"actSPDBCX",   "商品调拨查询", "调拨盘点", "spdbcx", child([](AppContext& c) { return new TFormSPDBCX(c.session, c.prompt); })},
      {"actSPJCJL",   "商品进出记录", "库存报表", "spjcjl", child([](AppContext& c) { return new TFormSPJCJL(c.session, c.prompt); })},
      {"actSPDABAO",  "商品打包",     "基本资料", "spdb",  child([](AppContext& c) { return new TFormSPDaBao(c.session, c.prompt); })},
      {"actDABAOSEE", "打包商品查询", "基本资料", "dbspcx", child([](AppContext& c) { return new TFormDABAOSEE(c.session, c.prompt); })},
      {"actSJTZ",     "售价调整",     "价格管理", "sjtz",  child([](AppContext& c) { return new TFormSJTZ(c.session, c.prompt); })},
      {"actCXTJ",     "促销调价",     "价格管理", "cxtj",  child([](AppContext& c) { return new TFormCXTJ(c.session, c.prompt); })},
      {"actSJTZJL",   "售价调整记录", "价格管理", "sjtzjl", child(priceRecordWindow)},
      {"actCXTJCX",   "促销调价查询", "价格管理", "cxtjcx", child(promotionQueryWindow)},
      {"actSTOCK",    "库存查询",     "库存报表", "kccx",  child([](AppContext& c) {
         // The stock window gets a callback that opens the movement log for a goods code as a
         // modal over that window. The callback captures c by reference, so it reads the same
         // AppContext the factory was given.
         auto* w = new TFormStock(c.session, c.prompt);
         w->openMovementLog = [&c, w](const QString& bm) { TFormSPJCJL::runModal(c.session, c.prompt, bm, w); };
         return w;
       })},
      {"actKCJB",     "库存警报",     "库存报表", "kcjb",  child([](AppContext& c) { return new TFormKCJB(c.session, c.prompt); })},
  };
  // clang-format on
}

// btn_stock has an empty right flag because the stock query is the till's own right. The transfer
// and count buttons carry the back office's flags dbgl and pdsr.
QList<TillAction> billsTillActions() {
  return {
      // The stock query is the till's own right (qtkccx, the launcher's table); transfers and
      // counts are the back office's, at the till too.
      {"btn_stock", {}, [](TillContext& c) { TFormStock::runFrontDesk(c.session, c.prompt, c.window); }},
      {"btn_diaobo", "dbgl",
       [](TillContext& c) {
         // The transfer and count windows are built with true as their third argument, and
         // execAtTill is told whether the session is offline (!IsOnline).
         TFormBill::execAtTill(new TFormDBGL(c.session, c.prompt, true), c.prompt, !c.session.IsOnline, c.window);
       }},
      {"btn_PD", "pdsr",
       [](TillContext& c) {
         TFormBill::execAtTill(new TFormPDSJSR(c.session, c.prompt, true), c.prompt, !c.session.IsOnline, c.window);
       }},
  };
}

// This returns a factory, not a window, so the reminder is created only when the caller invokes it
// with a context.
std::function<QWidget*(AppContext&)> stockReminder() {
  return [](AppContext& c) -> QWidget* { return new TFormKctx(c.session, c.prompt); };
}

}  // namespace kelvo
