/*
 * Builds the back office's action list: each subsystem's ActionDef list plus the main window's own
 * entries are gathered, a name registered twice is reduced to its first registration, and the
 * result is sorted by the fixed menu table. menuLayout(), menuOrder() and actionTable() each build
 * a function-local static on their first call and then return that same object, so the table is
 * computed once per run.
 */
#include "backoffice/ui/ActionTable.h"

#include <QDebug>
#include <QSet>

#include "analysis/ui/Actions.h"
#include "backoffice/ui/AdminWindows.h"
#include "backoffice/ui/TFormCZRZ.h"
#include "backoffice/ui/TFormDAOHANG.h"
#include "backoffice/ui/TFormLSZT.h"
#include "backoffice/ui/TFormMain.h"
#include "backoffice/ui/TFormReportDesign.h"
#include "backoffice/ui/TFormSysSet.h"
#include "bills/ui/Actions.h"
#include "foundation/ui/Help.h"
#include "masterdata/ui/Actions.h"
#include "members/ui/Actions.h"
#include "users/ui/Actions.h"

namespace kelvo::backoffice {
namespace {

// The main window's own functions.
QList<ActionDef> frameActions() {
  // clang-format off
  return {
      // name              caption      menu        qx flag  opens
      {"actCXFXQ",        "查询分析器", "系统设置", "cxfxq", child([](AppContext& c) { return new TFormCXFXQ(c.session, c.prompt); })},
      {"actUPGRAD",       "数据库升级", "系统设置", "upgrade", modal([](AppContext& c) { return new TFormUPGRADE(c.session, c.prompt, c.window); })},
      {"actDATABACK",     "数据库备份", "系统设置", "sjkbf", modal([](AppContext& c) { return new TFormDataBackup(c.session, c.prompt, c.window); })},
      {"actREPORTDESIGN", "报表设计",  "系统设置", "bbsj",  child([](AppContext& c) { return new TFormReportDesign(c.session, c.prompt); })},
      {"actSYSSET",       "系统设置",  "系统设置", "stsz",  modal([](AppContext& c) { return new TFormSysSet(c.session, c.config, c.prompt, c.window); })},
      {"actCZRZ",         "操作日志",  "系统设置", "stsz",  child([](AppContext& c) { return new TFormCZRZ(c.session, c.prompt); })},
      {"actCZRZHZ",       "收银员操作汇总", "系统设置", "stsz", child([](AppContext& c) { return new TFormCZRZHZ(c.session, c.prompt); })},
      {"actLSZT",         "连锁状态",  "系统设置", "stsz",  child([](AppContext& c) { return newChainStatusWindow(c.session, c.prompt); }), true, {}, true},
      {"N35",             "更改背景",  "系统设置", "",      command([](AppContext& c) { c.main.changeBackground(); })},
      {"N57",             "更改皮肤",  "系统设置", "",      command([](AppContext& c) { c.main.changeSkin(); })},
      {"N73",             "导航",      "窗口",     "",      child([](AppContext& c) { return new TFormDAOHANG([&m = c.main](const QString& n) { return m.action(n); }); })},
      {"N71",             "平铺",      "窗口",     "",      command([](AppContext& c) { c.main.tile(); })},
      {"N72",             "层叠",      "窗口",     "",      command([](AppContext& c) { c.main.cascade(); })},
      {"E1",              "关于Kelvo", "帮助",     "",      modal([](AppContext& c) { return new TFormABOUT(c.session, c.window); })},
      {"actHELP",         "帮助目录", "帮助", "", modal([](AppContext& c) { return new ui::HelpDialog(QString(), nullptr, c.window); })},
  };
  // clang-format on
}

// Every subsystem's list; a new subsystem list is one line here.
QList<ActionDef> registered() {
  // The order of concatenation matters: when the same name appears twice, the earlier list wins,
  // so the main window's own entries lose to any subsystem that reuses one of their names.
  QList<ActionDef> all;
  all << masterdataActions() << membersActions() << billsActions() << usersActions() << analysisActions() << frameActions();
  return all;
}

}  // namespace

// Item names listed here need not be registered; the table only supplies order, and an
// unregistered name simply takes no place in the result.
const QList<QPair<QString, QStringList>>& menuLayout() {
  static const QList<QPair<QString, QStringList>> layout{
      {"前台销售", {"actSALECOLLECT", "actSALESTREAMY", "actSPCOLLECT", "actSPSaleDEtail", "actQTXSFZ", "actSDXST",
                    "actQTXSRBB", "actMDHZ", "actYHKXFLSCX", "actYHKXFHZ", "actYHKXFPH", "actBCCX", "actBCHZ"}},
      {"基本资料", {"actVENDOR", "actCLIENT", "actLBZL", "actSPZL", "actCKZL", "actSPDABAO", "actDABAOSEE", "actYPDM",
                    "actYHKType", "actVIP"}},
      {"价格管理", {"actSJTZ", "actCXTJ", "actSJTZJL", "actCXTJCX"}},
      {"进货管理", {"actCGJH", "actCGTH", "actJHHZ", "actCGFK", "actCGJCKLS"}},
      {"批发管理", {"actPFCH", "actPFTH", "actPFHZ", "actPFSK", "actPFJCKLS"}},
      {"调拨盘点", {"actDBGL", "actSPDBCX", "actKCBG", "actPDDJ", "actPDSJSR", "actPDSJCX"}},
      {"自用报废", {"actBFGL", "actZIYONG", "actZYBFCX"}},
      {"库存报表", {"actSTOCK", "actSPJCJL", "actKCJB", "actTMDY", "actBQDY"}},
      {"密码管理", {"N13", "actEditTHpwd"}},
      {"系统设置", {"N69", "actUSER", "actCXFXQ", "actUPGRAD", "actRJCL", "actDATABACK", "actREPORTDESIGN",
                    "actSYSSET", "actSKFS", "actCZRZ", "actCZRZHZ", "N35", "N57", "actLSZT"}},
      {"窗口", {"N73", "N71", "N72"}},
      {"帮助", {"E1", "actHELP"}},
  };
  return layout;
}

const QStringList& menuOrder() {
  // Derived once from menuLayout(), so both always list the menus in the same order.
  static const QStringList menus = [] {
    QStringList m;
    for (const auto& [menu, items] : menuLayout()) m << menu;
    return m;
  }();
  return menus;
}

const QList<ActionDef>& actionTable() {
  static const QList<ActionDef> table = [] {
    QList<ActionDef> all = registered();
    // A name registered twice keeps its first registration.
    QSet<QString> seen;
    // A linear scan with a set, so for each duplicate name the first occurrence is kept and a
    // warning is logged.
    all.removeIf([&seen](const ActionDef& d) {
      if (seen.contains(d.name)) {
        qWarning() << "action registered twice:" << d.name;
        return true;
      }
      seen.insert(d.name);
      return false;
    });
    // The rank is (menu index, item index within that menu). For example, actSYSSET ranks (9, 7)
    // and N73 ranks (10, 0). A menu missing from the table ranks after every listed menu, at (12,
    // …). An item its menu does not name gets 1000 and follows the named ones.
    auto rank = [](const ActionDef& d) {
      const int menu = menuOrder().indexOf(d.menu);
      const int item = menu < 0 ? -1 : menuLayout()[menu].second.indexOf(d.name);
      return std::make_pair(menu < 0 ? menuOrder().size() : menu, item < 0 ? 1000 : item);
    };
    // A stable sort keeps registration order among equal ranks, such as several unnamed items of
    // one menu.
    std::stable_sort(all.begin(), all.end(), [&rank](const ActionDef& a, const ActionDef& b) { return rank(a) < rank(b); });
    return all;
  }();
  return table;
}

// Hands out whatever kelvo::stockReminder gives, without change.
std::function<QWidget*(AppContext&)> stockReminder() { return kelvo::stockReminder(); }

}  // namespace kelvo::backoffice
