#include <gtest/gtest.h>

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>

#include "backoffice/ui/ActionTable.h"
#include "backoffice/ui/TFormMain.h"
#include "foundation/AppConfig.h"
#include "frontdesk/TillShell.h"
#include "frontdesk/ui/TFormMain.h"
#include "frontdesk/ui/TillActions.h"
#include "support/DbFixture.h"
#include "users/UserPurview.h"

using namespace kelvo;
using namespace kelvo::test;

class ActionListsTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.LoginDate = clock.today();
    session.LocalSettings = ConnectionSettings{Engine::SQLite, {}, 0, dir.filePath("local.db")};
    config = std::make_unique<AppConfig>(dir.filePath("KVconfig.ini"));
  }
  std::unique_ptr<backoffice::TFormMain> makeMain() {
    auto w = std::make_unique<backoffice::TFormMain>(session, prompt, *config);
    w->resize(1000, 700);
    w->show();
    w->prepare();
    return w;
  }
  QTemporaryDir dir;
  std::unique_ptr<AppConfig> config;
};

TEST_P(ActionListsTest, MenusFollowTheTableWhicheverListRegisteredTheirItems) {
  auto w = makeMain();
  int lastMenu = -1;
  for (QAction* m : w->menuBar()->actions()) {
    const QString caption = m->text().section(QStringLiteral("(&"), 0, 0);  // less its mnemonic
    SCOPED_TRACE(caption.toStdString());
    const int menu = backoffice::menuOrder().indexOf(caption);
    ASSERT_GT(menu, lastMenu);  // menus in the table's order
    lastMenu = menu;
    const QStringList& items = backoffice::menuLayout()[menu].second;
    int lastItem = -1;
    for (QAction* a : m->menu()->actions()) {
      const int item = items.indexOf(a->objectName());
      ASSERT_GE(item, 0) << a->objectName().toStdString() << " is not an item of this menu";
      EXPECT_GT(item, lastItem) << a->objectName().toStdString();  // items in the table's order
      lastItem = item;
      EXPECT_EQ(a->property("category").toString(), caption);
    }
  }
  // Items registered by the master data, bills (bundles), discount card, user and frame
  // lists share a menu and still follow the table ("基本资料": vendor, client, category,
  // goods, ... bundles ... cards).
  QStringList basics;
  for (QAction* m : w->menuBar()->actions())
    if (m->text().startsWith("基本资料"))
      for (QAction* a : m->menu()->actions()) basics << a->objectName();
  EXPECT_EQ(basics, QStringList({"actVENDOR", "actCLIENT", "actLBZL", "actSPZL", "actCKZL", "actSPDABAO", "actDABAOSEE",
                                 "actYPDM", "actYHKType", "actVIP"}));
}

TEST_P(ActionListsTest, ARegisteredActionIsEnabledByItsRight) {
  // A user whose set has every flag off but the stock alarm's.
  UserPurviewLogic logic(session, prompt, "123456");
  ASSERT_TRUE(logic.addSet("50", "新组"));
  db().exec("UPDATE qx SET kcjb = 1 WHERE purviewid = '50'");
  db().exec("INSERT INTO usertable (userid, username, purviewid) VALUES ('8001', '新人', '50')");
  session.CurrentUserId = "8001";
  auto w = makeMain();
  // actKCJB comes from the bills' list, actSTOCK from the same list, gated by kccx.
  QAction* alarm = w->action("actKCJB");
  ASSERT_TRUE(alarm);
  EXPECT_EQ(alarm->text().section("(&", 0, 0), "库存警报");  // less its mnemonic
  EXPECT_TRUE(alarm->isEnabled());
  EXPECT_FALSE(w->action("actSTOCK")->isEnabled());
  w->run("actSTOCK");
  EXPECT_FALSE(w->childWindow("actSTOCK"));
  w->run("actKCJB");
  EXPECT_TRUE(w->childWindow("actKCJB"));
}

TEST_P(ActionListsTest, TillButtonsShowWhenRegistered) {
  session.IsOnline = true;
  frontdesk::TFormMain w(session, prompt, *config);
  ASSERT_TRUE(w.prepare());
  w.show();
  QStringList registered;
  for (const TillAction& a : frontdesk::tillActions()) registered << a.button;
  for (const TillButton& b : tillButtons()) {
    SCOPED_TRACE(b.name.toStdString());
    ASSERT_TRUE(w.button(b.name));
    EXPECT_EQ(w.button(b.name)->isVisible(), registered.contains(b.name));
  }
  // Every registration names a button of the launcher's table.
  for (const QString& name : registered) EXPECT_TRUE(w.button(name)) << name.toStdString();
  session.con_local.reset();
}

TEST_P(ActionListsTest, EveryTillButtonOpeningABackOfficeWindowNamesItsRight) {
  if (GetParam() != Engine::SQLite) GTEST_SKIP() << "the lists are the same on both engines";
  // The launcher's own buttons open no back-office window; every other button is one that a
  // cashier without its right must not reach: the launcher's table gates it by a till right,
  // or its entry names the back office's right of the window.
  const QStringList launchersOwn = {"btn_sale", "btn_TOUCH", "btn_changePSW", "btn_set",
                                    "btn_skin", "btn_close",  "btn_up",        "btn_down"};
  QStringList backOffice, frontDesk;
  for (const FlagBox& f : backOfficeFlagBoxes()) backOffice << f.column;
  for (const FlagBox& f : frontDeskFlagBoxes()) frontDesk << f.column;
  for (const TillAction& a : frontdesk::tillActions()) {
    SCOPED_TRACE(a.button.toStdString());
    QString tillRight;
    for (const TillButton& b : tillButtons())
      if (b.name == a.button) tillRight = b.flag;
    if (!a.right.isEmpty()) EXPECT_TRUE(backOffice.contains(a.right)) << a.right.toStdString();
    if (!tillRight.isEmpty()) EXPECT_TRUE(frontDesk.contains(tillRight)) << tillRight.toStdString();
    if (launchersOwn.contains(a.button)) {
      EXPECT_TRUE(a.right.isEmpty());
    } else {
      EXPECT_FALSE(a.right.isEmpty() && tillRight.isEmpty()) << "opens a back-office window without a right";
    }
  }
}

KELVO_DB_TEST(ActionListsTest);
