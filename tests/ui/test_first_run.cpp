// The first start of a new shop's back office: only what the shop lacks is asked, the initial
// ADMIN password cannot be kept, everything is stored at the last step, then the goods import
// is offered. With KELVO_SCREENSHOTS=DIR each step is left there as a picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "backoffice/FirstRun.h"
#include "backoffice/ui/TFormFirstRun.h"
#include "foundation/AppConfig.h"
#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/PasswordHash.h"
#include "foundation/SysPara.h"
#include "frontdesk/TillShell.h"
#include "frontdesk/ui/TFormMain.h"
#include "masterdata/ui/TFormImportGoods.h"
#include "support/DbFixture.h"
#include "users/Login.h"
#include "users/PasswordChange.h"

using namespace kelvo;
using namespace kelvo::backoffice;
using namespace kelvo::test;

namespace {

void shoot(QWidget& w, const QString& name) {
  const QString dir = qEnvironmentVariable("KELVO_SCREENSHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}  // namespace

class FirstRunTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.LoginDate = clock.today();
    config = std::make_unique<AppConfig>(dir.filePath("KVconfig.ini"));
  }
  // The state of a shop some way through its set-up.
  void give(bool shopName, bool warehouse, bool machine, bool passwordChanged, bool goods) {
    if (shopName) SetSysPara(db(), "dm", "幸福超市", "店名");
    if (warehouse)
      db().exec(
          "INSERT INTO ckzl (ckid, ckname, upsl, downsl, upje, downje) VALUES ('01', '总仓', 0, 0, "
          "0, 0)");
    if (machine) {
      config->ini().setValue("DataConfig", "machine", "03");
      ASSERT_TRUE(config->save());
    }
    if (passwordChanged) passwords::storeLoginPassword(db(), "ADMIN", "kept-secret");
    if (goods)
      db().exec(
          "INSERT INTO spzl (bm, tm, pm, sj, stoped) VALUES ('000001', '6900000000011', '矿泉水', "
          "2, 0)");
  }
  void clickNext(TFormFirstRun& w) { QTest::mouseClick(w.btn_next, Qt::LeftButton); }
  bool shots() const { return GetParam() == Engine::SQLite; }

  QTemporaryDir dir;
  std::unique_ptr<AppConfig> config;
};

TEST_P(FirstRunTest, OnlyTheMissingStepsAreAsked) {
  struct Case {
    const char* shop;
    bool shopName, warehouse, machine, passwordChanged, goods;
    QStringList steps;  // empty: the back office opens at once
  };
  const QList<Case> cases{
      {"a new shop",
       false,
       false,
       false,
       false,
       false,
       {"page_shop", "page_warehouse", "page_machine", "page_password", "page_import"}},
      {"the demo shop (name, warehouses, machine, goods; ADMIN on 123456)",
       true,
       true,
       true,
       false,
       true,
       {"page_password"}},
      {"a second machine of a shop", true, true, false, true, true, {"page_machine"}},
      {"a shop set up but without goods", true, true, true, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shop);
    // Each shop from its beginning: no name, warehouse or goods, ADMIN on the initial password.
    db().exec("DELETE FROM syspara WHERE paraname = 'dm'");
    db().exec("DELETE FROM ckzl");
    db().exec("DELETE FROM spzl");
    passwords::storeLoginPassword(db(), "ADMIN", "123456");
    QTemporaryDir d;
    config = std::make_unique<AppConfig>(d.filePath("KVconfig.ini"));
    give(c.shopName, c.warehouse, c.machine, c.passwordChanged, c.goods);
    FirstRun logic(session, *config, prompt);
    const FirstRunNeeds needs = logic.check();
    if (c.steps.isEmpty()) {
      EXPECT_FALSE(needs.any());
      // Nothing to do: no window, the back office goes on.
      EXPECT_TRUE(runFirstRun(session, *config, prompt));
    } else {
      TFormFirstRun w(session, *config, prompt, needs);
      EXPECT_EQ(w.steps(), c.steps);
    }
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(" | ").toStdString();
  }
}

TEST_P(FirstRunTest, ANewShopIsLedThroughAndCannotKeepTheInitialPassword) {
  FirstRun logic(session, *config, prompt);
  const FirstRunNeeds needs = logic.check();
  ASSERT_TRUE(needs.any());
  TFormFirstRun w(session, *config, prompt, needs);
  w.resize(560, 340);
  w.show();
  QApplication::setActiveWindow(&w);
  auto* step = w.findChild<QLabel*>("lbl_step");
  ASSERT_TRUE(step);

  // Shop name: required.
  EXPECT_EQ(w.currentStep(), "page_shop");
  EXPECT_EQ(step->text(), "第 1 步，共 4 步：店名");
  EXPECT_FALSE(w.btn_back->isEnabled());
  if (shots()) shoot(w, "1-shop-name");
  QTest::keyClick(w.edt_shopName, Qt::Key_Return);
  EXPECT_EQ(prompt.last(), FirstRun::kShopNameEmpty);
  EXPECT_EQ(w.currentStep(), "page_shop");
  w.edt_shopName->setText("幸福超市");  // typed through the input method
  QTest::keyClick(w.edt_shopName, Qt::Key_Return);

  // First warehouse: offered as 01 门店; Enter moves from the number to the name.
  EXPECT_EQ(w.currentStep(), "page_warehouse");
  EXPECT_EQ(w.edt_ckid->text(), "01");
  if (shots()) shoot(w, "2-warehouse");
  w.edt_ckid->setText("0 1");
  QTest::keyClick(w.edt_ckid, Qt::Key_Return);
  EXPECT_TRUE(w.edt_ckname->hasFocus());
  QTest::keyClick(w.edt_ckname, Qt::Key_Return);
  EXPECT_EQ(prompt.last(), FirstRun::kWarehouseIdBad);
  w.edt_ckid->setText("01");
  w.edt_ckname->setText("门店");
  clickNext(w);

  // This machine's number.
  EXPECT_EQ(w.currentStep(), "page_machine");
  if (shots()) shoot(w, "3-machine");
  w.edt_machine->setText("");
  clickNext(w);
  EXPECT_EQ(prompt.last(), FirstRun::kMachineBad);
  // Back keeps what was typed.
  QTest::mouseClick(w.btn_back, Qt::LeftButton);
  EXPECT_EQ(w.currentStep(), "page_warehouse");
  EXPECT_EQ(w.edt_ckname->text(), "门店");
  clickNext(w);
  // A number a till of the shop already has is refused.
  db().exec("INSERT INTO till (tillid, machineno) VALUES ('T1', '01')");
  w.edt_machine->setText("01");
  clickNext(w);
  EXPECT_EQ(prompt.last(), FirstRun::kMachineTaken.arg("01"));
  EXPECT_EQ(w.currentStep(), "page_machine");
  w.edt_machine->setText("02");
  clickNext(w);

  // The new ADMIN password, twice; the initial one is refused.
  EXPECT_EQ(w.currentStep(), "page_password");
  EXPECT_EQ(w.edt_pwd->echoMode(), QLineEdit::Password);
  EXPECT_EQ(w.btn_next->text(), "下一步(&X)");  // the import follows
  if (shots()) shoot(w, "4-password");
  struct Try {
    const char* first;
    const char* second;
    QString refusal;
  };
  const QList<Try> refused{{"", "", FirstRun::kPasswordEmpty},
                           {"123456", "123456", FirstRun::kPasswordInitial.arg("123456")},
                           {"12ab", "12ab", FirstRun::kPasswordShort},
                           {"shop-2026", "shop-2025", FirstRun::kPasswordDiffer}};
  for (const Try& t : refused) {
    SCOPED_TRACE(t.first);
    QTest::keyClicks(w.edt_pwd, t.first);
    QTest::keyClick(w.edt_pwd, Qt::Key_Return);
    QTest::keyClicks(w.edt_pwd2, t.second);
    QTest::keyClick(w.edt_pwd2, Qt::Key_Return);
    EXPECT_EQ(prompt.last(), t.refusal);
    EXPECT_EQ(w.currentStep(), "page_password");
    EXPECT_FALSE(w.saved());
  }
  // Nothing is stored before the last step.
  EXPECT_FALSE(SysPara(db()).dm().has_value());
  EXPECT_EQ(db().scalar("SELECT count(*) FROM ckzl").toInt(), 0);

  QTest::keyClicks(w.edt_pwd, "shop-2026");
  QTest::keyClick(w.edt_pwd, Qt::Key_Return);
  QTest::keyClicks(w.edt_pwd2, "shop-2026");
  QTest::keyClick(w.edt_pwd2, Qt::Key_Return);
  ASSERT_TRUE(w.saved());

  // Stored: the shop name, the warehouse, this machine's number, the new password.
  EXPECT_EQ(SysPara(db()).dm().value_or(""), "幸福超市");
  EXPECT_EQ(db().scalar("SELECT ckname FROM ckzl WHERE ckid = '01'").toString(), "门店");
  EXPECT_EQ(AppConfig(config->path()).backOfficeMachine(), "02");
  EXPECT_EQ(session.MachineNo, "02");
  const QString stored = passwords::storedLoginPassword(db(), "ADMIN");
  EXPECT_FALSE(password::verify(stored, "123456"));
  EXPECT_TRUE(password::verify(stored, "shop-2026"));
  EXPECT_EQ(db().scalar("SELECT count(*) FROM audit WHERE action = :a AND object = 'ADMIN'",
                        {{"a", audit::action::PasswordChanged}})
                .toInt(),
            1);
  EXPECT_FALSE(FirstRun(session, *config, prompt).check().any());

  // Then the import of goods is offered; the step cannot go back to what is stored.
  EXPECT_EQ(w.currentStep(), "page_import");
  EXPECT_EQ(step->text(), "最后：导入商品");
  EXPECT_FALSE(w.btn_back->isEnabled());
  EXPECT_FALSE(w.btn_cancel->isVisible());
  EXPECT_EQ(w.btn_next->text(), "完成(&F)");
  if (shots()) shoot(w, "5-import");
  QString opened;
  QTimer::singleShot(0, [&] {
    QWidget* m = QApplication::activeModalWidget();
    if (m && qobject_cast<TFormImportGoods*>(m)) {
      opened = m->windowTitle();
      if (shots()) shoot(*m, "6-import-window");
      m->close();
    }
  });
  QTest::mouseClick(w.btn_importGoods, Qt::LeftButton);
  EXPECT_EQ(opened, "导入商品");
  clickNext(w);
  EXPECT_EQ(w.result(), QDialog::Accepted);

  // The next login takes the new password only.
  prompt.clear();
  Session next(clock);
  next.con1 = std::move(session.con1);
  LoginLogic login(next, prompt);
  EXPECT_EQ(login.login("ADMIN", "123456", clock.today()), LoginLogic::Result::Rejected);
  EXPECT_EQ(login.login("ADMIN", "shop-2026", clock.today()), LoginLogic::Result::Accepted);
  session.con1 = std::move(next.con1);
}

TEST_P(FirstRunTest, LeavingUnfinishedStoresNothingAndOthersAreTold) {
  {
    FirstRun logic(session, *config, prompt);
    TFormFirstRun w(session, *config, prompt, logic.check());
    w.show();
    w.edt_shopName->setText("幸福超市");
    clickNext(w);
    // Asked first; No stays in the set-up.
    QTest::mouseClick(w.btn_cancel, Qt::LeftButton);
    EXPECT_EQ(prompt.last(), FirstRun::kQuitQuestion);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.currentStep(), "page_warehouse");
    prompt.answers << true;
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.result(), QDialog::Rejected);
  }
  EXPECT_FALSE(SysPara(db()).dm().has_value());
  EXPECT_TRUE(config->backOfficeMachine().isEmpty());
  EXPECT_FALSE(QFile::exists(config->path()));

  // Another user cannot set up the shop: told what is missing and who sets it, then goes on.
  prompt.clear();
  session.CurrentUserId = "1001";
  EXPECT_TRUE(runFirstRun(session, *config, prompt));
  EXPECT_EQ(prompt.messages,
            QStringList{FirstRun::kNotAdmin.arg("店名、仓库、本机机器号、管理员密码")});
  EXPECT_FALSE(SysPara(db()).dm().has_value());
}

TEST_P(FirstRunTest, ATillOfANewShopSaysWhereTheWarehouseIsMade) {
  session.LocalSettings = ConnectionSettings{Engine::SQLite, {}, 0, dir.filePath("local.db")};
  session.IsOnline = true;
  session.MachineNo = "05";
  for (bool warehouse : {false, true}) {
    SCOPED_TRACE(warehouse ? "the shop has a warehouse" : "a new shop");
    if (warehouse)
      db().exec(
          "INSERT INTO ckzl (ckid, ckname, upsl, downsl, upje, downje) VALUES ('01', '门店', 0, 0, "
          "0, 0)");
    prompt.clear();
    frontdesk::TFormMain w(session, prompt, *config);
    ASSERT_TRUE(w.prepare());
    w.resize(1024, 768);
    w.show();
    auto* setup = w.findChild<QLabel*>("lbl_setup");
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->isVisible(), !warehouse);
    if (!warehouse) {
      EXPECT_EQ(setup->text(), TillShell::kNoWarehouse);
      if (shots()) shoot(w, "7-till-without-warehouse");
    }
    // "收银(1)" names what is missing: the shop's warehouse, or this till's choice of one.
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_1);
    EXPECT_EQ(prompt.last(), warehouse ? TillShell::kBadMachine : TillShell::kNoWarehouse);
    session.con_local.reset();
  }
}

KELVO_DB_TEST(FirstRunTest);

// A chain shop's first warehouse and machine must not take codes the head office or another
// shop uses ("01" is everybody's first), and the warehouse belongs to the shop, so the head
// office counts its sales as the shop's.
TEST_P(FirstRunTest, AChainShopIsOfferedItsOwnCodesAndItsWarehouseIsTheShops) {
  SetSysPara(db(), "ChainRole", "shop", "连锁角色");
  SetSysPara(db(), "ChainShop", "S2", "本店编号");
  SetSysPara(db(), "ChainShopNo", "2", "本店序号");
  SetSysPara(db(), "dm", "东街店", "店名");
  passwords::storeLoginPassword(db(), "ADMIN", "kept-secret");
  FirstRun logic(session, *config, prompt);
  const FirstRunNeeds needs = logic.check();
  ASSERT_TRUE(needs.warehouse && needs.machine);
  TFormFirstRun w(session, *config, prompt, needs);
  w.show();
  EXPECT_EQ(w.edt_ckid->text(), "S201");
  EXPECT_EQ(w.edt_machine->text(), "0201");
  clickNext(w);
  clickNext(w);
  ASSERT_TRUE(w.saved()) << prompt.last().toStdString();
  EXPECT_EQ(db().scalar("SELECT shop FROM ckzl WHERE ckid = 'S201'").toString(), "S2");
  EXPECT_EQ(config->ini().value("DataConfig", "machine"), "0201");
}
