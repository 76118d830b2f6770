/*
 * Builds the master-data menu entries. Each ActionDef holds an action name, a caption, a menu, a
 * qx flag and a factory that opens the window either as a child window or as a modal dialog. The
 * goods window alone gets extra wiring: a callback that brings the movement-log window forward, or
 * opens it with a goods code already filled in.
 */
#include "masterdata/ui/Actions.h"

#include <QDialog>
#include <QLineEdit>
#include <QMdiSubWindow>

#include "masterdata/ui/TFormCKZL.h"
#include "masterdata/ui/TFormLBZL.h"
#include "masterdata/ui/TFormSKFS.h"
#include "masterdata/ui/TFormSPZL.h"
#include "masterdata/ui/TFormTMDY.h"
#include "masterdata/ui/TFormVendor.h"
#include "masterdata/ui/TFormYPDM.h"

namespace kelvo {
namespace {

// The goods list's pop-up: an open movement log comes forward as it is; a new one starts
// with the goods filled in.
void openMovementLogFor(AppContext& c, const QString& bm) {
  // wasOpen is sampled before run. After run the child exists in both cases, so a raised window
  // could no longer be told apart from a new one.
  const QString action = QStringLiteral("actSPJCJL");
  const bool wasOpen = c.childWindow(action) != nullptr;
  c.run(action);
  if (wasOpen) return;
  // Only a newly opened window gets the code, typed into its edt_neirong box. If the window or
  // that box is not found, nothing is filled in.
  if (QMdiSubWindow* sub = c.childWindow(action))
    if (auto* content = sub->widget()->findChild<QLineEdit*>(QStringLiteral("edt_neirong"))) content->setText(bm);
}

}  // namespace

QList<ActionDef> masterdataActions() {
  // clang-format off
  return {
      // name          caption         menu        qx flag  opens
      {"actVENDOR",   "供应商资料",   "基本资料", "gyszl", child([](AppContext& c) { return new TFormVendor(c.session, c.prompt); })},
      {"actCLIENT",   "客户资料",     "基本资料", "khzl",  child([](AppContext& c) { return new TFormClient(c.session, c.prompt); })},
      {"actLBZL",     "类别资料",     "基本资料", "lbzl",  child([](AppContext& c) { return new TFormLBZL(c.session, c.prompt); })},
      {"actSPZL",     "商品资料",     "基本资料", "spzl",  child([](AppContext& c) {
         auto* w = new TFormSPZL(c.session, c.prompt);
         // The lambda captures the AppContext by reference, so the context must outlive the goods
         // window that holds the callback.
         w->openMovementLog = [&c](const QString& bm) { openMovementLogFor(c, bm); };
         return w;
       })},
      {"actCKZL",     "仓库资料",     "基本资料", "ckzl",  child([](AppContext& c) { return new TFormCKZL(c.session, c.prompt); })},
      {"actYPDM",     "一品多码",     "基本资料", "ypdm",  child([](AppContext& c) { return new TFormYPDM(c.session, c.prompt); })},
      {"actSKFS",     "收款方式",     "系统设置", "stsz",  child([](AppContext& c) { return new TFormSKFS(c.session, c.prompt); })},
      {"actTMDY",     "条码打印",     "库存报表", "tmdy",  modal([](AppContext& c) { return new TFormTMDY(c.session, c.prompt); })},
      {"actBQDY",     "标签打印",     "库存报表", "bqdy",  modal([](AppContext& c) { return new TFormBQDY(c.session, c.prompt); })},
  };
  // clang-format on
}

}  // namespace kelvo
