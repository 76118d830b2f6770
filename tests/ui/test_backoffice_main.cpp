/*
 * Drives the back-office main window and its helper windows against the test database. Each test
 * builds a TFormMain through makeMain, opens functions by action name with run(), and checks the
 * MDI sub-windows, the WindowStrip tabs, the menus and toolbar, and which actions the signed-in
 * user's permission set enables. The fixture signs in ADMIN and keeps its AppConfig file in a
 * temporary folder of its own, so ini settings written by one test do not reach another. Later
 * tests cover the permission dialog, the user window and the skin switch, and restore the
 * application style sheet they change.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "backoffice/ui/TFormDAOHANG.h"
#include "backoffice/ui/TFormMain.h"
#include "backoffice/ui/WindowStrip.h"
#include "foundation/AppConfig.h"
#include "foundation/SysPara.h"
#include "foundation/ui/Skin.h"
#include "support/DbFixture.h"
#include "users/UserPurview.h"
#include "users/ui/TFormPurviewSet.h"
#include "users/ui/TFormUserPurview.h"

using namespace kelvo;
using namespace kelvo::test;
using backoffice::TFormMain;
using backoffice::WindowStrip;

class BackOfficeMainTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the base fixture skips this engine, stop before touching the session or the config.
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.LoginDate = clock.today();
    ASSERT_TRUE(dir.isValid());
    // The ini file lies inside dir, which goes away with the fixture, so no setting survives into
    // the next test.
    config = std::make_unique<AppConfig>(dir.filePath("KVconfig.ini"));
  }
  std::unique_ptr<TFormMain> makeMain() {
    auto w = std::make_unique<TFormMain>(session, prompt, *config);
    w->resize(1000, 700);
    w->show();
    // prepare() runs only once the window is sized and shown; every test reads menus, actions and
    // start-up windows after it.
    w->prepare();
    return w;
  }
  // Lets deferred closes and deletions run.
  static void settle() {
    // Each pass handles pending events, then posted deferred deletions. Three passes let a close
    // that schedules a deletion, and whatever that deletion posts in turn, finish before a test
    // checks the windows and tabs.
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // A user in a set of its own: with or without its qx row.
  void userInNewSet(const QString& user, bool withQx) {
    UserPurviewLogic logic(session, prompt, "123456");
    if (withQx) {
      // With withQx the set is made through UserPurviewLogic::addSet; without it only the purview
      // row is written by hand, so set 50 has no qx row.
      ASSERT_TRUE(logic.addSet("50", "新组"));
    } else {
      db().exec("INSERT INTO purview (purviewid, p_name) VALUES ('50', '无权限行')");
    }
    db().exec("INSERT INTO usertable (userid, username, purviewid) VALUES (:u, '新人', '50')", {{"u", user}});
    // The main window built after this is for the new user, not ADMIN; prompt is cleared so later
    // checks see only messages that window produced.
    session.CurrentUserId = user;
    prompt.clear();
  }
  QTemporaryDir dir;
  std::unique_ptr<AppConfig> config;
};

TEST_P(BackOfficeMainTest, OpeningAFunctionTwiceShowsOneWindowAndOneTab) {
  auto w = makeMain();
  w->run("actUSER");
  QMdiSubWindow* first = w->childWindow("actUSER");
  ASSERT_TRUE(first);
  // The second run() must reuse the open sub-window, so the pointer and the window count stay the
  // same.
  w->run("actUSER");
  EXPECT_EQ(w->childWindow("actUSER"), first);
  EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);
  ASSERT_EQ(w->strip()->tabs().size(), 1);
  auto* tab = w->strip()->tabs().first();
  EXPECT_EQ(tab->objectName(), "pTFormUserPurview");
  EXPECT_EQ(tab->caption(), "用户及权限");
  EXPECT_EQ(tab->width(), WindowStrip::kTabWidth);
  EXPECT_TRUE(tab->isHighlighted());
  // An opened function fills the MDI area.
  EXPECT_TRUE(first->isMaximized());
}

TEST_P(BackOfficeMainTest, TabsFollowTheWindows) {
  auto w = makeMain();
  w->run("actUSER");
  w->run("N73");
  ASSERT_EQ(w->strip()->tabs().size(), 2);
  // tabOf maps a sub-window to its tab; the window opened last, N73, holds the highlight.
  auto* userTab = w->strip()->tabOf(w->childWindow("actUSER"));
  auto* navTab = w->strip()->tabOf(w->childWindow("N73"));
  ASSERT_TRUE(userTab && navTab);
  EXPECT_TRUE(navTab->isHighlighted());
  EXPECT_FALSE(userTab->isHighlighted());

  // A click on a tab brings its window to the front.
  QTest::mouseClick(userTab, Qt::LeftButton, {}, QPoint(40, 10));
  EXPECT_EQ(w->mdiArea()->activeSubWindow(), w->childWindow("actUSER"));
  EXPECT_TRUE(userTab->isHighlighted());
  EXPECT_FALSE(navTab->isHighlighted());
  EXPECT_EQ(userTab->palette().color(QPalette::Window), WindowStrip::kHighlight);
  EXPECT_EQ(WindowStrip::kHighlight.name(), "#d5dd00");

  // Its icon closes it, and the tab goes with it.
  QTest::mouseClick(userTab->closeButton(), Qt::LeftButton);
  // The close is deferred; without settle() the window and its tab would still be there at the
  // next check.
  settle();
  EXPECT_FALSE(w->childWindow("actUSER"));
  ASSERT_EQ(w->strip()->tabs().size(), 1);
  // Only the navigation window's tab is left.
  EXPECT_EQ(w->strip()->tabs().first()->objectName(), "pTFormDAOHANG");

  // A window that closes itself ("退出") takes its tab too; opening again makes a fresh one.
  w->run("actUSER");
  auto* form = w->childWindow("actUSER")->widget();
  QTest::mouseClick(form->findChild<QPushButton*>("btn_exit"), Qt::LeftButton);
  settle();
  EXPECT_FALSE(w->childWindow("actUSER"));
  EXPECT_EQ(w->strip()->tabs().size(), 1);
  // The navigation window stays the single sub-window after the user window closed itself.
  EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);
}

TEST_P(BackOfficeMainTest, MenuHoldsOnlyFunctionsThatExist) {
  auto w = makeMain();
  QStringList menus, expected;
  for (QAction* a : w->menuBar()->actions()) menus << a->text().section(QStringLiteral("(&"), 0, 0);  // less its mnemonic
  // expected lists each menu of menuOrder that at least one actionTable entry names, once and in
  // menuOrder's order, so a menu with no functions is not built; titles are compared less their
  // "(&" suffix.
  for (const QString& m : backoffice::menuOrder())
    for (const auto& def : backoffice::actionTable())
      if (def.menu == m && !expected.contains(m)) expected << m;
  EXPECT_EQ(menus, expected);
  EXPECT_TRUE(menus.contains("系统设置"));
  // Every table entry has an action whose category property names its menu; an unknown name gives
  // null.
  for (const auto& def : backoffice::actionTable()) {
    ASSERT_TRUE(w->action(def.name)) << qPrintable(def.name);
    EXPECT_EQ(w->action(def.name)->property("category").toString(), def.menu);
  }
  EXPECT_FALSE(w->action("actNOSUCH"));
  // A toolbar button shows only when its function exists.
  const QList<QPair<const char*, const char*>> toolbar{
      {"btn_spzl", "actSPZL"}, {"btn_vendor", "actVENDOR"}, {"btn_stock", "actSTOCK"},
      {"btn_lbzl", "actLBZL"}, {"btn_client", "actCLIENT"}};
  bool any = false;
  for (const auto& [button, action] : toolbar) {
    const bool exists = w->action(action) != nullptr;
    any = any || exists;
    EXPECT_EQ(w->findChild<QToolButton*>(button)->isHidden(), !exists) << button;
  }
  // Panel1, which holds the buttons, hides only when none of the five actions exists.
  EXPECT_EQ(w->findChild<QWidget*>("Panel1")->isHidden(), !any);
}

TEST_P(BackOfficeMainTest, ActionsFollowThePermissionSet) {
  enum class Expect { All, None, AllButAdministrative };
  const struct {
    const char* name;
    bool newSet;     // a user in a fresh set
    bool withQx;     // that set has its qx row
    bool readFails;  // the flags cannot be read
    Expect expected;
  } cases[] = {
      {"admin", false, true, false, Expect::All},
      {"new set: every flagged action off", true, true, false, Expect::None},
      {"set without a qx row: all but the administrative windows", true, false, false,
       Expect::AllButAdministrative},
      {"flags cannot be read: every flagged action off", false, true, true, Expect::None},
  };
  // TearDown then SetUp gives each case a fresh database and session, so a renamed qx table or
  // user 8001 from one case does not leak into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.newSet) userInNewSet("8001", c.withQx);
    // Renaming qx makes the flag read fail, which must show up in prompt.dbErrors and leave
    // flags() empty.
    if (c.readFails) db().exec("ALTER TABLE qx RENAME TO qx_away");
    auto w = makeMain();
    for (const auto& def : backoffice::actionTable()) {
      // The chain's items are hidden, so disabled, outside a head office (tested on their own).
      if (def.flag.isEmpty() || def.headOfficeOnly) continue;
      // E.g. in the set without a qx row, an action whose flag isAdministrativeFlag reports is
      // expected off and every other flagged action on.
      const bool expected = c.expected == Expect::All ||
                            (c.expected == Expect::AllButAdministrative && !isAdministrativeFlag(def.flag));
      EXPECT_EQ(w->action(def.name)->isEnabled(), expected) << qPrintable(def.name);
    }
    // flags() holds a value only when the qx row exists and could be read.
    EXPECT_EQ(w->flags().has_value(), c.withQx && !c.readFails);
    EXPECT_EQ(prompt.dbErrors.isEmpty(), !c.readFails);
    EXPECT_TRUE(w->action("N13")->isEnabled());  // no flag
    // A disabled action opens nothing, not even through run().
    w->run("actUSER");
    // actUSER is enabled only in the admin case, so only there does run() open its window.
    EXPECT_EQ(w->childWindow("actUSER") != nullptr, c.expected == Expect::All);
  }
}

TEST_P(BackOfficeMainTest, StartUpValues) {
  // Without parameters: no navigation window, the built-in picture folder.
  {
    // This window is destroyed at the end of the block, before the parameters change and a second
    // one is built.
    auto w = makeMain();
    EXPECT_FALSE(w->childWindow("N73"));
    // With no picpath parameter the picture folder is pic under AppConfig's data folder.
    EXPECT_EQ(session.PicturePath, QDir(AppConfig::dataFolder()).filePath("pic"));
    auto* panels = w->findChild<QLabel*>("stat1_5");
    ASSERT_TRUE(panels);
    EXPECT_EQ(panels->text(), "2026-12-12 09:30:15");
    EXPECT_EQ(w->findChild<QLabel*>("stat1_1")->text(), "ADMIN");
  }
  // With daohang set to -1 the start-up opens N73; picpath replaces the picture folder in the
  // session.
  SetSysPara(db(), "daohang", "-1", "");
  SetSysPara(db(), "picpath", "/srv/pic", "");
  // The configured background picture.
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(dir.filePath("bg.png")));
  // Pointing the ini's pic entry at a readable image gives the main window a background.
  config->ini().setValue("pic", "pic", dir.filePath("bg.png"));
  auto w = makeMain();
  EXPECT_EQ(session.PicturePath, "/srv/pic");
  EXPECT_TRUE(w->hasBackground());
  QMdiSubWindow* nav = w->childWindow("N73");
  ASSERT_TRUE(nav);
  auto* form = qobject_cast<backoffice::TFormDAOHANG*>(nav->widget());
  ASSERT_TRUE(form);
  EXPECT_EQ(form->windowTitle(), "导航");
  // Buttons of functions not built yet do not exist; the password button runs N13.
  EXPECT_EQ(form->button("btn_set") != nullptr, w->action("actSYSSET") != nullptr);
  EXPECT_EQ(form->button("btn_backup") != nullptr, w->action("actDATABACK") != nullptr);
  ASSERT_TRUE(form->button("btn_pwd"));
  EXPECT_TRUE(form->button("btn_pwd")->isEnabled());
  EXPECT_FALSE(form->button("btn_xtsz")->isHidden());
}

TEST_P(BackOfficeMainTest, NavigationButtonsFollowTheirActions) {
  // A fresh set with its qx row has every flagged action off, yet btn_pwd starts enabled because
  // N13 carries no flag.
  userInNewSet("8002", true);
  auto w = makeMain();
  w->run("N73");
  auto* form = qobject_cast<backoffice::TFormDAOHANG*>(w->childWindow("N73")->widget());
  ASSERT_TRUE(form);
  QAction* pwd = w->action("N13");
  EXPECT_TRUE(form->button("btn_pwd")->isEnabled());
  // The button tracks its action live: disabling N13 greys btn_pwd at once, with no refresh of the
  // form.
  pwd->setEnabled(false);
  EXPECT_FALSE(form->button("btn_pwd")->isEnabled());
}

TEST_P(BackOfficeMainTest, FlagDialogRoundTrip) {
  UserPurviewLogic logic(session, prompt, "123456");
  // setFlags reads set 02's stored flags; frontDesk is optional and must be present for this set.
  auto flags = logic.setFlags("02");
  ASSERT_TRUE(flags && flags->frontDesk);
  TFormPurviewSet dlg;
  EXPECT_EQ(dlg.findChild<QTabWidget*>("pgc1")->tabText(0), "后台");
  EXPECT_EQ(dlg.findChild<QTabWidget*>("pgc1")->currentIndex(), 0);
  // Loading flags and reading them straight back must give equal maps, so the dialog neither adds
  // nor drops keys.
  dlg.setFlags(*flags);
  EXPECT_EQ(dlg.backOffice(), flags->backOffice);
  EXPECT_EQ(dlg.frontDesk(), *flags->frontDesk);
  // The manager set lacks ryzl; tick it and clear dlsy, then store and read back.
  ASSERT_FALSE(dlg.box("ryzl")->isChecked());
  EXPECT_EQ(dlg.box("ryzl")->text(), "用户及权限");
  // click() toggles each box: ryzl goes from off to on and dlsy from on to off, as the read-back
  // below checks.
  dlg.box("ryzl")->click();
  dlg.box("dlsy")->click();
  ASSERT_TRUE(logic.saveSetFlags("02", dlg.backOffice(), dlg.frontDesk()));
  const auto stored = logic.setFlags("02");
  EXPECT_TRUE(stored->backOffice.value("ryzl"));
  EXPECT_FALSE(stored->frontDesk->value("dlsy"));
  // A second dialog loaded from the stored flags must hand them back unchanged.
  TFormPurviewSet again;
  again.setFlags(*stored);
  EXPECT_EQ(again.backOffice(), stored->backOffice);
  EXPECT_EQ(again.frontDesk(), *stored->frontDesk);
}

TEST_P(BackOfficeMainTest, UserWindowListsSetsAndUsers) {
  TFormUserPurview w(session, prompt, "123456");
  auto* tree = w.findChild<QTreeWidget*>("tv1");
  ASSERT_TRUE(tree);
  // One top-level row per set; the first is set 01 shown with its name.
  EXPECT_EQ(tree->topLevelItemCount(), 4);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "01系统管理员");
  EXPECT_EQ(w.currentSet(), "01");  // adding a user goes to the tree's current row
  // Deleting ADMIN is refused whatever is selected.
  w.deleteUser();
  // The refusal is the only message prompted.
  EXPECT_EQ(prompt.messages, QStringList{UserPurviewLogic::kAdminKept});
}

TEST_P(BackOfficeMainTest, SkinSwitchesOnAndOff) {
  // qApp's style sheet is shared by every test in the process, so it is saved here and restored at
  // the end.
  const QString before = qApp->styleSheet();
  QFile f(dir.filePath("a.skn"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("QPushButton { color: red; }");
  f.close();
  // A missing file makes apply fail and leaves the style sheet as it was.
  EXPECT_FALSE(skin::apply(dir.filePath("missing.skn")));
  EXPECT_EQ(qApp->styleSheet(), before);

  config->ini().setValue("skin", "skinfile", dir.filePath("a.skn"));
  config->ini().setValue("skin", "useskin", "1");
  // applyFromConfig reads useskin and skinfile: with useskin 1 the file's text becomes the
  // application style sheet, with 0 the sheet is cleared.
  skin::applyFromConfig(*config);
  EXPECT_TRUE(skin::isOn());
  EXPECT_EQ(qApp->styleSheet(), "QPushButton { color: red; }");
  config->ini().setValue("skin", "useskin", "0");
  skin::applyFromConfig(*config);
  EXPECT_FALSE(skin::isOn());
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  // A missing file leaves the program unskinned.
  config->ini().setValue("skin", "skinfile", dir.filePath("missing.skn"));
  config->ini().setValue("skin", "useskin", "1");
  skin::applyFromConfig(*config);
  EXPECT_FALSE(skin::isOn());
  qApp->setStyleSheet(before);
}

TEST_P(BackOfficeMainTest, AChosenSkinIsStillOnAfterARestart) {
  const QString before = qApp->styleSheet();
  QFile f(dir.filePath("green.skn"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("QPushButton { color: green; }");
  f.close();
  // choose refuses a missing file and stores nothing in the config.
  EXPECT_FALSE(skin::choose(*config, dir.filePath("missing.skn")));
  EXPECT_TRUE(config->skinFile().isEmpty());
  ASSERT_TRUE(skin::choose(*config, dir.filePath("green.skn")));
  // Switching off in this process leaves the stored choice alone, as the restarted config below
  // shows.
  skin::off();
  // The next start reads the file again.
  AppConfig restarted(config->path());
  EXPECT_TRUE(restarted.useSkin());
  skin::applyFromConfig(restarted);
  EXPECT_TRUE(skin::isOn());
  EXPECT_EQ(qApp->styleSheet(), "QPushButton { color: green; }");
  skin::off();
  qApp->setStyleSheet(before);
}

KELVO_DB_TEST(BackOfficeMainTest);

// The chain's windows are the head office's: a shop or a lone shop does not see them in its menu.
TEST_P(BackOfficeMainTest, TheChainsMenuItemsShowAtTheHeadOfficeOnly) {
  const QStringList chainItems{"actMDHZ", "actLSZT"};
  for (const char* role : {"", "shop", "head"}) {
    SCOPED_TRACE(role);
    // syspara keeps its rows across passes of this loop, so the previous role's row is removed
    // first; the empty role inserts none.
    db().exec("DELETE FROM syspara WHERE paraname = 'ChainRole'");
    if (*role) db().exec("INSERT INTO syspara (paraname, parameter) VALUES ('ChainRole', :r)", {{"r", role}});
    auto w = makeMain();
    for (const QString& name : chainItems) {
      QAction* a = w->action(name);
      ASSERT_NE(a, nullptr) << name.toStdString();
      // Both actions exist whatever the role; only their visibility changes, and it is true for
      // head alone.
      EXPECT_EQ(a->isVisible(), QString(role) == u"head") << name.toStdString();
    }
  }
}
