#include "bills/ui/Actions.h"

#include "bills/ui/TFormCGJH.h"
#include "bills/ui/TFormCGTH.h"
#include "bills/ui/TFormKCJB.h"
#include "bills/ui/TFormKctx.h"
#include "bills/ui/TFormPFCH.h"
#include "bills/ui/TFormSPDaBao.h"
#include "bills/ui/TFormStock.h"

namespace kelvo {

QList<ActionDef> billsActions() {
  // clang-format off
  return {
      // name          caption         menu        qx flag  opens
      {"actCGJH",     "采购进货",     "进货管理", "cgjh",  child([](AppContext& c) { return new TFormCGJH(c.session, c.prompt); })},
      {"actCGTH",     "采购退货",     "进货管理", "cgth",  child([](AppContext& c) { return new TFormCGTH(c.session, c.prompt); })},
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
  };
}

std::function<QWidget*(AppContext&)> stockReminder() {
  return [](AppContext& c) -> QWidget* { return new TFormKctx(c.session, c.prompt); };
}

}  // namespace kelvo
