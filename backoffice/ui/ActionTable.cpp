#include "backoffice/ui/ActionTable.h"

#include <QDialog>
#include <QStringList>

#include "backoffice/ui/TFormDAOHANG.h"
#include "backoffice/ui/TFormMain.h"
#include "backoffice/ui/TFormReportDesign.h"
#include "bills/ui/TFormCGJH.h"
#include "bills/ui/TFormCGTH.h"
#include "bills/ui/TFormKCJB.h"
#include "bills/ui/TFormKctx.h"
#include "bills/ui/TFormStock.h"
#include "foundation/AppConfig.h"
#include "masterdata/ui/TFormCKZL.h"
#include "masterdata/ui/TFormLBZL.h"
#include "masterdata/ui/TFormSPZL.h"
#include "masterdata/ui/TFormTMDY.h"
#include "masterdata/ui/TFormVendor.h"
#include "masterdata/ui/TFormYPDM.h"
#include "members/ui/TFormVIP.h"
#include "members/ui/TFormYHKType.h"
#include "users/ui/TFormUserPurview.h"

namespace kelvo::backoffice {

Opener child(std::function<QWidget*(AppContext&)> make) {
  Opener o;
  o.opens = Opens::Child;
  o.window = std::move(make);
  return o;
}

Opener modal(std::function<QDialog*(AppContext&)> make) {
  Opener o;
  o.opens = Opens::Modal;
  o.dialog = std::move(make);
  return o;
}

Opener command(std::function<void(AppContext&)> run) {
  Opener o;
  o.opens = Opens::Command;
  o.command = std::move(run);
  return o;
}

const QStringList& menuOrder() {
  static const QStringList menus{"前台销售", "基本资料", "价格管理", "进货管理", "批发管理", "调拨盘点",
                                 "自用报废", "库存报表", "密码管理", "系统设置", "窗口",     "帮助"};
  return menus;
}

const QList<ActionDef>& actionTable() {
  // clang-format off
  static const QList<ActionDef> table{
      // name            caption           menu        qx flag   opens
      {"actLBZL",      "类别资料",       "基本资料", "lbzl",   child([](AppContext& c) { return new TFormLBZL(c.session, c.prompt); })},
      {"actSPZL",      "商品资料",       "基本资料", "spzl",   child([](AppContext& c) { return new TFormSPZL(c.session, c.prompt); })},
      {"actCKZL",      "仓库资料",       "基本资料", "ckzl",   child([](AppContext& c) { return new TFormCKZL(c.session, c.prompt); })},
      {"actVENDOR",    "供应商资料",     "基本资料", "gyszl",  child([](AppContext& c) { return new TFormVendor(c.session, c.prompt); })},
      {"actCLIENT",    "客户资料",       "基本资料", "khzl",   child([](AppContext& c) { return new TFormClient(c.session, c.prompt); })},
      {"actYPDM",      "一品多码",       "基本资料", "ypdm",   child([](AppContext& c) { return new TFormYPDM(c.session, c.prompt); })},
      {"actYHKType",   "优惠卡类别",     "基本资料", "yhklb",  child([](AppContext& c) { return new TFormYHKType(c.session, c.prompt); })},
      {"actVIP",       "优惠卡资料",     "基本资料", "yhkzl",  child([](AppContext& c) { return new TFormVIP(c.session, c.prompt); })},
      {"actCGJH",      "采购进货",       "进货管理", "cgjh",   child([](AppContext& c) { return new TFormCGJH(c.session, c.prompt); })},
      {"actCGTH",      "采购退货",       "进货管理", "cgth",   child([](AppContext& c) { return new TFormCGTH(c.session, c.prompt); })},
      {"N13",          "登陆密码修改",   "密码管理", "",       command([](AppContext& c) { c.main.changeOwnPassword(); })},
      {"actEditTHpwd", "修改退货密码",   "密码管理", "thpwd",  command([](AppContext& c) { c.main.changeReturnPassword(); })},
      {"actUSER",      "用户及权限",     "系统设置", "ryzl",   child([](AppContext& c) { return new TFormUserPurview(c.session, c.prompt, c.config.initialPassword()); })},
      {"actREPORTDESIGN", "报表设计",    "系统设置", "bbsj",   child([](AppContext& c) { return new TFormReportDesign(c.session, c.prompt); })},
      {"N35",          "更改背景",       "系统设置", "",       command([](AppContext& c) { c.main.changeBackground(); })},
      {"N57",          "更改皮肤",       "系统设置", "",       command([](AppContext& c) { c.main.changeSkin(); })},
      {"actSTOCK",     "库存查询",       "库存报表", "kccx",   child([](AppContext& c) { return new TFormStock(c.session, c.prompt); })},
      {"actKCJB",      "库存警报",       "库存报表", "kcjb",   child([](AppContext& c) { return new TFormKCJB(c.session, c.prompt); })},
      {"actTMDY",      "条码打印",       "库存报表", "tmdy",   modal([](AppContext& c) { return new TFormTMDY(c.session, c.prompt); })},
      {"actBQDY",      "标签打印",       "库存报表", "bqdy",   modal([](AppContext& c) { return new TFormBQDY(c.session, c.prompt); })},
      {"N73",          "导航",           "窗口",     "",       child([](AppContext& c) { return new TFormDAOHANG([&m = c.main](const QString& n) { return m.action(n); }); })},
      {"N71",          "平铺",           "窗口",     "",       command([](AppContext& c) { c.main.tile(); })},
      {"N72",          "层叠",           "窗口",     "",       command([](AppContext& c) { c.main.cascade(); })},
  };
  // clang-format on
  return table;
}

std::function<QWidget*(AppContext&)> stockReminder() {
  return [](AppContext& c) -> QWidget* { return new TFormKctx(c.session, c.prompt); };
}

}  // namespace kelvo::backoffice
