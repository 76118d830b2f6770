#include "frontdesk/ui/TillActions.h"

#include "bills/ui/Actions.h"
#include "frontdesk/ui/TFormDownLoad.h"
#include "frontdesk/ui/TFormMain.h"
#include "frontdesk/ui/ShiftDialogs.h"
#include "foundation/ReportPrint.h"

namespace kelvo::frontdesk {
namespace {

// The launcher's own buttons and the till's data transfer: no back-office window, no
// back-office right (the launcher checks the online mode before any button opens).
QList<TillAction> frontdeskTillActions() {
  return {
      {"btn_sale", {}, [](TillContext& c) { c.launcher.openCashierScreen(false); }},
      {"btn_TOUCH", {}, [](TillContext& c) { c.launcher.openCashierScreen(true); }},
      {"btn_changePSW", {}, [](TillContext& c) { c.launcher.changePassword(); }},
      {"btn_set", {}, [](TillContext& c) { c.launcher.openSettings(); }},
      {"btn_skin", {}, [](TillContext& c) { c.launcher.chooseSkin(); }},
      {"btn_close", {}, [](TillContext& c) { c.launcher.close(); }},
      {"btn_up", {},
       [](TillContext& c) {
         TFormUpLoad dlg(c.session, c.window);
         dlg.exec();
       }},
      {"btn_down", {},
       [](TillContext& c) {
         TFormDownLoad dlg(c.session, c.prompt, c.window);
         dlg.exec();
       }},
      // Shifts: the buttons carry the till rights (qtkb, qtsfk) in the launcher's table.
      {"btn_kb", {},
       [](TillContext& c) {
         TFormKB dlg(c.session, c.prompt, c.window);
         dlg.exec();
       }},
      {"btn_jb", {},
       [](TillContext& c) {
         TFormJB dlg(c.session, c.prompt, receiptPrinter(c.config), c.window);
         dlg.exec();
       }},
      {"btn_sfk", {},
       [](TillContext& c) {
         TFormSFK dlg(c.session, c.prompt, c.window);
         dlg.exec();
       }},
  };
}

TillNeighbours& neighbours() {
  static TillNeighbours n;
  return n;
}

QList<TillAction>& gathered() {
  static QList<TillAction> a;
  return a;
}

}  // namespace

const QList<TillAction>& tillActions() {
  // Every subsystem's list; a new subsystem list is one line here.
  QList<TillAction>& a = gathered();
  if (a.isEmpty()) a << frontdeskTillActions() << billsTillActions() << neighbours().actions;
  return a;
}

void setTillNeighbours(TillNeighbours n) {
  neighbours() = std::move(n);
  gathered().clear();
}

const TillNeighbours& tillNeighbours() {
  return neighbours();
}

}  // namespace kelvo::frontdesk
