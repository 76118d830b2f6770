/*
 * Checks that every visible input box has a name a screen reader can find. This covers the till
 * windows, the goods line, picker and editor dialogs, and each child window the back office's
 * menus open. ui::nameInputsOfEveryWindow is installed once on the application before any window
 * is built, and ui::unnamedInputs lists what is still without a name. unnamed() turns that list
 * into one "window: box, box" line per window, so a failure names every box at once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

#include "backoffice/ui/ActionTable.h"
#include "backoffice/ui/TFormMain.h"
#include "foundation/AppConfig.h"
#include "foundation/ui/InputNames.h"
#include "frontdesk/ui/TFormSALETOUCH.h"
#include "frontdesk/ui/TFormSale.h"
#include "bills/ui/TFormAddGoods.h"
#include "masterdata/ui/TFormEditSPZL.h"
#include "masterdata/ui/TFormSelectSP.h"
#include "masterdata/ui/TFormVendor.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// "window: box, box" for every shown input box a screen reader would find without a name.
QStringList unnamed(QWidget* window) {
  QStringList names;
  // A box with no object name is shown by its class name.
  for (QWidget* w : ui::unnamedInputs(window))
    names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
  // A window whose boxes all have names adds nothing, so missing stays empty.
  return names.isEmpty() ? QStringList() : QStringList{window->objectName() + QStringLiteral(": ") + names.join(u", ")};
}

void settle() {
  // Three passes of the event loop let events queued by showing a window, and those they queue in
  // turn, run before the window is inspected.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}
}  // namespace

class InputNamesTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    // SetUp runs for every test and engine, but the naming is installed on the application once.
    static bool installed = false;
    if (!installed) ui::nameInputsOfEveryWindow(*qApp);  // as both programs do at start
    installed = true;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.TillWarehouseId = "02";
    session.MachineNo = "01";
    session.LoginDate = clock.today();
    session.IsOnline = true;
    session.WorkMode = Session::kOnline;
  }
  QTemporaryDir dir;
};

TEST_P(InputNamesTest, EveryInputBoxOfTheMainWindowsHasAName) {
  if (GetParam() != Engine::SQLite) GTEST_SKIP() << "the windows are the same on both engines";
  QStringList missing;
  auto check = [&](QWidget* w) {
    w->show();
    settle();
    missing << unnamed(w);
  };
  {
    frontdesk::TFormSale s(session, prompt);
    // The window lives on the stack, so it must not delete itself when closed.
    s.setAttribute(Qt::WA_DeleteOnClose, false);
    check(&s);
  }
  {
    frontdesk::TFormSALETOUCH s(session, prompt);
    s.setAttribute(Qt::WA_DeleteOnClose, false);
    check(&s);
  }
  {
    GoodsLineInput in{"100001", "6901", QStringLiteral("可乐"), QStringLiteral("瓶"), "", Money(), Money()};
    TFormAddGoods d(session, prompt, "jh", in);
    check(&d);
  }
  {
    TFormSelectSP d(session, prompt, "jh", false);
    check(&d);
  }
  {
    TFormSelectVid d(session, prompt, "jh");
    check(&d);
  }
  {
    TFormEditSPZL d(session, prompt, GoodsEditor::Mode::Add, QString());
    check(&d);
  }
  // Every child window of the back office's menus.
  AppConfig config(dir.filePath("KVconfig.ini"));
  backoffice::TFormMain main(session, prompt, config);
  main.resize(1024, 768);
  main.show();
  main.prepare();
  // Checked every 50 ms, any modal widget is closed at once, so run() is never held up by a
  // message.
  QTimer closer;  // a message a window shows while opening is answered at once
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* m = QApplication::activeModalWidget()) m->close();
  });
  closer.start(50);
  for (const ActionDef& d : backoffice::actionTable()) {
    // Only actions that exist, are enabled and open a child window are run.
    if (d.open.opens != Opens::Child || !main.action(d.name) || !main.action(d.name)->isEnabled()) continue;
    main.run(d.name);
    settle();
    if (QMdiSubWindow* sub = main.childWindow(d.name)) {
      if (sub->widget()) missing << unnamed(sub->widget());
      // Each child window is closed before the next opens, so each one is checked alone.
      sub->close();
      settle();
    }
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

KELVO_DB_TEST(InputNamesTest);
