/*
 * Declares the analysis entries of the back-office menus and of the till. Each ActionDef row gives
 * an object name, a caption, a menu, a permission flag and a factory. The factory either opens a
 * child window (child) or runs a dialog owned by the main window (modal). Till actions instead
 * call a window's static runFrontDesk with the till's session, prompt and window.
 */
#include "analysis/ui/Actions.h"

#include <QDialog>

#include "analysis/ui/CardWindows.h"
#include "analysis/ui/ChainWindows.h"
#include "analysis/ui/ClosingWindows.h"
#include "analysis/ui/SalesGroupWindows.h"
#include "analysis/ui/SalesWindows.h"
#include "analysis/ui/ShiftWindows.h"
#include "foundation/ReportPrint.h"

namespace kelvo {

// Some flags are shared. "门店汇总" uses the daily report's qtxsrbb, and "收银员长短款汇总" uses the shift
// query's bccx, so each pair is granted together. "日结记录" has an empty flag. newChainSummaryWindow
// can return nullptr when the database is not a head office. "日结处理" is the only modal entry, and
// the only one that is handed c.window.
QList<ActionDef> analysisActions() {
  // clang-format off
  return {
      // name               caption               menu        qx flag      opens
      {"actSALECOLLECT",   "收银汇总",           "前台销售", "syhz",      child([](AppContext& c) { return new TFormSaleCollect(c.session, c.prompt); })},
      {"actSALESTREAMY",   "商品销售流水",       "前台销售", "spxsls",    child([](AppContext& c) { return new TFormSaleStreamy(c.session, c.prompt); })},
      {"actSPCOLLECT",     "商品销售汇总",       "前台销售", "spxshz",    child([](AppContext& c) { return new TFormSPCollect(c.session, c.prompt); })},
      {"actSPSaleDEtail",  "商品销售明细",       "前台销售", "spxsmx",    child([](AppContext& c) { return new TFormSPSaleDEtail(c.session, c.prompt); })},
      {"actQTXSFZ",        "前台销售分组",       "前台销售", "qtxsfz",    child([](AppContext& c) { return new TFormQTXSFZ(c.session, c.prompt); })},
      {"actSDXST",         "前台时段销售图",     "前台销售", "sdxst",     child([](AppContext& c) { return new TFormSDXST(c.session, c.prompt); })},
      {"actQTXSRBB",       "前台销售日报表",     "前台销售", "qtxsrbb",   child([](AppContext& c) { return newSalesDailyReportWindow(c.session, c.prompt); })},
      {"actMDHZ",          "门店汇总",           "前台销售", "qtxsrbb",   child([](AppContext& c) { return newChainSummaryWindow(c.session, c.prompt); }), true, {}, true},
      {"actYHKXFLSCX",     "优惠卡消费明细查询", "前台销售", "yhkxflscx", child([](AppContext& c) { return new TFormYHKXFLSCX(c.session, c.prompt); })},
      {"actYHKXFHZ",       "优惠卡消费汇总",     "前台销售", "yhkxfhz",   child([](AppContext& c) { return new TFormYHKXFHZ(c.session, c.prompt); })},
      {"actYHKXFPH",       "优惠卡消费排行",     "前台销售", "yhkxfph",   child([](AppContext& c) { return new TFormYHKXFPH(c.session, c.prompt); })},
      {"actBCCX",          "班次查询",           "前台销售", "bccx",      child([](AppContext& c) { return new TFormBCCX(c.session, c.prompt); })},
      {"actBCHZ",          "收银员长短款汇总",   "前台销售", "bccx",      child([](AppContext& c) { return new TFormBCHZ(c.session, c.prompt); })},
      {"N69",              "日结记录",           "系统设置", "",          child([](AppContext& c) { return new TFormRJJL(c.session, c.prompt); })},
      {"actRJCL",          "日结处理",           "系统设置", "rjcl",      modal([](AppContext& c) { return new TFormRJCL(c.session, c.prompt, c.window); })},
  };
  // clang-format on
}

// Only the sales stream button gets a receipt printer, built from the till's config. The summaries
// are started with just the session, prompt and window.
QList<TillAction> analysisTillActions() {
  return {
      {"btn_xsls", {}, [](TillContext& c) { TFormSaleStreamy::runFrontDesk(c.session, c.prompt, c.window, receiptPrinter(c.config)); }},
      {"btn_syhz", {}, [](TillContext& c) { TFormSaleCollect::runFrontDesk(c.session, c.prompt, c.window); }},
      {"btn_sphz", {}, [](TillContext& c) { TFormSPCollect::runFrontDesk(c.session, c.prompt, c.window); }},
  };
}

}  // namespace kelvo
