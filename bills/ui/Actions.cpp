#include "bills/ui/Actions.h"

#include "bills/ui/TFormCGJH.h"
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
#include "bills/ui/TFormSPDaBao.h"
#include "bills/ui/TFormStock.h"
#include "bills/ui/TFormZYBFCX.h"
#include "bills/ui/TFormZYGL.h"
#include "foundation/Session.h"

namespace kelvo {

QList<ActionDef> billsActions() {
  // clang-format off
  return {
      // name          caption         menu        qx flag  opens
      {"actCGJH",     "采购进货",     "进货管理", "cgjh",  child([](AppContext& c) { return new TFormCGJH(c.session, c.prompt); })},
      {"actCGTH",     "采购退货",     "进货管理", "cgth",  child([](AppContext& c) { return new TFormCGTH(c.session, c.prompt); })},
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
      {"actSPDABAO",  "商品打包",     "基本资料", "spdb",  child([](AppContext& c) { return new TFormSPDaBao(c.session, c.prompt); })},
      {"actDABAOSEE", "打包商品查询", "基本资料", "dbspcx", child([](AppContext& c) { return new TFormDABAOSEE(c.session, c.prompt); })},
      {"actSTOCK",    "库存查询",     "库存报表", "kccx",  child([](AppContext& c) { return new TFormStock(c.session, c.prompt); })},
      {"actKCJB",     "库存警报",     "库存报表", "kcjb",  child([](AppContext& c) { return new TFormKCJB(c.session, c.prompt); })},
  };
  // clang-format on
}

QList<TillAction> billsTillActions() {
  return {
      {"btn_stock", [](TillContext& c) { TFormStock::runFrontDesk(c.session, c.prompt, c.window); }},
      {"btn_diaobo",
       [](TillContext& c) {
         if (!mayTransferAtTill(c.session, c.prompt)) return;
         TFormBill::execAtTill(new TFormDBGL(c.session, c.prompt, true), c.prompt, !c.session.IsOnline, c.window);
       }},
      {"btn_PD",
       [](TillContext& c) {
         TFormBill::execAtTill(new TFormPDSJSR(c.session, c.prompt, true), c.prompt, !c.session.IsOnline, c.window);
       }},
  };
}

std::function<QWidget*(AppContext&)> stockReminder() {
  return [](AppContext& c) -> QWidget* { return new TFormKctx(c.session, c.prompt); };
}

}  // namespace kelvo
