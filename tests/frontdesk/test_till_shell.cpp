/*
 * Drives TillShell, the till's start-up, and the helpers around it. Covered are buttons enabled or
 * shown by the flags in the qtqx row with purviewid 01 and by online mode, the refusals and
 * warnings of prepare(), and a machine number claimed by a local database. Also covered are the
 * settings file, the receipt template download, the lock screen, the salesperson search, the
 * return password check, and the wording of the login refusals. Each shell is built on the
 * fixture's session and prompt stub and prepared before its states are read. prepare() opens the
 * local SQLite file named in session.LocalSettings, so tests that switch files reset
 * session.con_local first.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "foundation/AppConfig.h"
#include "foundation/PasswordHash.h"
#include "foundation/SharedHelpers.h"
#include "foundation/SysPara.h"
#include "frontdesk/OfflineSync.h"
#include "frontdesk/TillShell.h"
#include "users/Login.h"
#include "users/Permissions.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

class TillShellTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    // The local database lies in the temporary directory and does not exist until a shell's
    // prepare creates it.
    session.LocalSettings = ConnectionSettings{Engine::SQLite, {}, 0, dir.filePath("local.db")};
    // Marks every window as built, so only flags and mode decide the button states; TearDown
    // unmarks them so later tests start with none built.
    for (const char* b : {"btn_up", "btn_down", "btn_PD", "btn_diaobo", "btn_xsls", "btn_sphz", "btn_syhz",
                          "btn_stock", "btn_sale"})
      setTillButtonBuilt(b, true);  // as if every window existed
  }
  void TearDown() override {
    for (const char* b : {"btn_up", "btn_down", "btn_PD", "btn_diaobo", "btn_xsls", "btn_sphz", "btn_syhz",
                          "btn_stock", "btn_sale"})
      setTillButtonBuilt(b, false);
    DbTest::TearDown();
  }
  // The flag name is spliced into the SQL as a column name, so only the fixed names these tests
  // pass may be used.
  void setFlag(const char* flag, int v) {
    db().exec(QStringLiteral("UPDATE qtqx SET %1 = :v WHERE purviewid = '01'").arg(flag), {{"v", v}});
  }
  // Holds the local database, the settings file and the downloaded template, and is removed with
  // the fixture.
  QTemporaryDir dir;
};

TEST_P(TillShellTest, EnabledStatesByFlagAndMode) {
  struct Case {
    const char* flag;
    const char* button;
  };
  const Case gated[] = {{"qtxsls", "btn_xsls"}, {"qtsphz", "btn_sphz"}, {"qtsyhz", "btn_syhz"},
                        {"qtkccx", "btn_stock"}, {"qtxtsz", "btn_set"}};
  // Turns one flag off at a time: only its button may be disabled. The flag is set back to 1
  // before the next, so each pass starts with all flags on.
  for (const Case& c : gated) {
    SCOPED_TRACE(c.flag);
    setFlag(c.flag, 0);
    TillShell shell(session, prompt);
    ASSERT_TRUE(shell.prepare());
    EXPECT_FALSE(shell.state(c.button).enabled);
    for (const Case& other : gated)
      if (other.button != c.button) {
        EXPECT_TRUE(shell.state(other.button).enabled) << other.button;
      }
    setFlag(c.flag, 1);
  }
  const QStringList onlineOnly = {"btn_up", "btn_down", "btn_changePSW", "btn_PD", "btn_diaobo"};
  // The online-only buttons follow the mode, while sale and close stay enabled either way.
  for (bool online : {true, false}) {
    session.IsOnline = online;
    TillShell shell(session, prompt);
    ASSERT_TRUE(shell.prepare());
    for (const QString& b : onlineOnly) EXPECT_EQ(shell.state(b).enabled, online) << b.toStdString();
    EXPECT_TRUE(shell.state("btn_sale").enabled);
    EXPECT_TRUE(shell.state("btn_close").enabled);
    // Offline, the upload check says why it refused; online it says nothing, so exactly one
    // message is expected.
    EXPECT_EQ(shell.mayRunOnline("btn_up"), online);
  }
  EXPECT_EQ(prompt.messages, QStringList{"你现在是脱机模式，不能上传数据"});
  // A window that was not built is hidden, whatever its flag.
  setTillButtonBuilt("btn_sale", false);
  TillShell shell(session, prompt);
  shell.prepare();
  EXPECT_FALSE(shell.state("btn_sale").visible);  // window not built: hidden
}

TEST_P(TillShellTest, RefusalsAtStart) {
  // With dlsy at 0 the till refuses to start and reports kTillRefused.
  setFlag("dlsy", 0);
  TillShell refused(session, prompt);
  EXPECT_FALSE(refused.prepare());
  EXPECT_EQ(prompt.messages, QStringList{kTillRefused});
  setFlag("dlsy", 1);
  prompt.clear();
  // An empty file named plain makes plain/local.db impossible to open.
  QFile plain(dir.filePath("plain"));
  plain.open(QIODevice::WriteOnly);
  plain.close();
  session.LocalSettings.database = dir.filePath("plain/local.db");  // below a file: cannot open
  TillShell noLocal(session, prompt);
  // A local database that cannot be opened does not stop the start; prepare reports kLocalFailed,
  // a line break, then the detail.
  EXPECT_TRUE(noLocal.prepare());
  ASSERT_EQ(prompt.messages.size(), 1);
  EXPECT_TRUE(prompt.messages[0].startsWith(TillShell::kLocalFailed + u'\n')) << prompt.messages[0].toStdString();
  prompt.clear();
  session.LocalSettings.database = dir.filePath("local.db");
  // With seeme at 0, prepare clears session.SeeMe.
  SetSysPara(db(), "seeme", "0", "");
  session.MachineNo = "";
  session.TillWarehouseId = "01";
  TillShell shell(session, prompt);
  shell.prepare();
  EXPECT_FALSE(session.SeeMe);
  // Without a machine number the cashier screen is refused once with kBadMachine; setting 03 lets
  // it open without another message.
  EXPECT_FALSE(shell.mayOpenCashierScreen());
  session.MachineNo = "03";
  EXPECT_TRUE(shell.mayOpenCashierScreen());
  EXPECT_EQ(prompt.messages, QStringList{TillShell::kBadMachine});
}

TEST_P(TillShellTest, ASecondTillWithTheSameMachineNumberIsRefusedAtStart) {
  session.IsOnline = true;
  session.MachineNo = "05";
  TillShell first(session, prompt);
  ASSERT_TRUE(first.prepare());
  // Dropping the local connection makes the next prepare open the file now named, a second till's
  // own database.
  session.con_local.reset();
  session.LocalSettings.database = dir.filePath("other-till.db");
  TillShell second(session, prompt);
  // Machine 05 is already claimed through the first till's database, so this one is refused with
  // kMachineTaken.
  EXPECT_FALSE(second.prepare());
  EXPECT_EQ(prompt.messages, QStringList{offline::kMachineTaken.arg("05")});
  // The first till keeps its number after a restart.
  prompt.clear();
  session.con_local.reset();
  session.LocalSettings.database = dir.filePath("local.db");
  // The first till's own file still holds the claim, so it starts again without a message.
  TillShell again(session, prompt);
  EXPECT_TRUE(again.prepare());
  EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_P(TillShellTest, SettingsWrittenAndTakenOverAtOnce) {
  const QString path = dir.filePath("KVconfig.ini");
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  // The leading comment line must survive the rewrite; see the last assertion.
  f.write("; till 3\n[DataConfig]\nip=server\n[SET]\nMachine=03\n");
  f.close();
  AppConfig config(path);
  session.MachineNo = "03";
  db().exec("INSERT INTO ckzl (ckid) VALUES ('02'), ('01')");
  // The warehouses come back in code order, 01 before 02, whatever the order they were inserted
  // in.
  EXPECT_EQ(warehouseCodes(db()), QStringList({"01", "02"}));
  TillSettings s = TillSettings::read(config);
  EXPECT_EQ(s.machine, "03");
  EXPECT_FALSE(s.print);
  // The values are stored trimmed, so " 05 " is written as 05.
  s.machine = " 05 ";
  s.warehouse = " 02 ";
  s.print = true;
  s.display = true;
  ASSERT_TRUE(saveTillSettings(config, session, s));
  // The warehouse, receipt printing and customer display take effect at once, while the machine
  // number waits for the next start.
  EXPECT_EQ(session.TillWarehouseId, "02");
  EXPECT_TRUE(session.PrintReceipt);
  EXPECT_TRUE(session.CustomerDisplayOn);
  EXPECT_EQ(session.MachineNo, "03");  // from the next start
  // Reading the file again shows what was written, with the server host and the leading comment
  // kept.
  AppConfig again(path);
  EXPECT_EQ(again.tillMachine(), "05");
  EXPECT_EQ(again.tillWarehouse(), "02");
  EXPECT_TRUE(again.printReceipt());
  EXPECT_TRUE(again.customerDisplay());
  EXPECT_EQ(again.mainDatabase().settings.host, "server");
  EXPECT_TRUE(again.ini().text().startsWith("; till 3"));
}

TEST_P(TillShellTest, ReceiptTemplateDownload) {
  const QString target = dir.filePath("report/QTSALEREPORT.FRF");
  // With no template row the download reports that QTSALEREPORT is not designed yet.
  db().exec("DELETE FROM report WHERE reportname = 'QTSALEREPORT'");
  downloadReceiptTemplate(db(), prompt, target);
  EXPECT_EQ(prompt.last(), "QTSALEREPORT还没设计");
  db().exec("INSERT INTO report (reportname, reportfile) VALUES ('QTSALEREPORT', :f)", {{"f", QByteArray("tmpl\x01")}});
  // The stored bytes are written unchanged, the report directory being created for them, and
  // success is reported.
  downloadReceiptTemplate(db(), prompt, target);
  EXPECT_EQ(prompt.last(), "下载成功");
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("tmpl\x01"));
  // A target below a plain file cannot be written, and the failure names the report.
  downloadReceiptTemplate(db(), prompt, target + "/x.frf");  // below a file: cannot be written
  EXPECT_EQ(prompt.last(), "下载QTSALEREPORT报表失败");
}

TEST_P(TillShellTest, LockSalespeopleAndReturnPassword) {
  // Two users with purviewid 04 and one with 03, all given the same password hash.
  db().exec("INSERT INTO usertable (userid, username, pwd, purviewid) VALUES ('s1', '王小明', :p, '04'), "
            "('s2', '李小红', :p, '04'), ('c1', '王收银', :p, '03')",
            {{"p", password::md5Hex("x")}});
  EXPECT_EQ(lockCaption(session), "此机已由管理员锁定，请输入密码解锁");
  EXPECT_TRUE(lockTillNow(session, prompt));
  // The password belongs to another user, so the unlock is refused and says so.
  EXPECT_FALSE(unlockTill(session, prompt, "x"));  // another user's password
  EXPECT_EQ(prompt.last(), "密码错误");
  EXPECT_TRUE(unlockTill(session, prompt, " 123456 "));  // trimmed
  // The lock and the wrong password are journaled, the unlock itself is not; no password is.
  const RowSet journal = db().readAll("SELECT action, object, newvalue, reason FROM audit ORDER BY seq");
  ASSERT_EQ(journal.rowCount(), 2);
  EXPECT_EQ(journal.value(0, "action").toString(), "锁屏");
  EXPECT_EQ(journal.value(1, "action").toString(), "登录失败");
  EXPECT_EQ(journal.value(1, "object").toString(), session.CurrentUserId);
  for (int i = 0; i < journal.rowCount(); ++i)
    for (int c = 0; c < journal.columnCount(); ++c) EXPECT_NE(journal.value(i, c).toString(), "x");

  // Only purviewid 04 users count as salespeople; of the two whose names contain 王, only s1 is
  // one.
  RowSet all = findSalespeople(db(), "");
  EXPECT_EQ(all.rowCount(), 2);
  RowSet wang = findSalespeople(db(), "王");
  ASSERT_EQ(wang.rowCount(), 1);  // the cashier 王收银 is not a salesperson
  EXPECT_EQ(wang.value(0, "userid").toString(), "s1");

  prompt.clear();
  // No row (a new shop): the configured default is in force, an empty entry is refused.
  EXPECT_FALSE(checkReturnPassword(db(), prompt, ""));
  EXPECT_TRUE(checkReturnPassword(db(), prompt, "888888"));
  // A default passed in replaces the built-in one for that check.
  EXPECT_TRUE(checkReturnPassword(db(), prompt, "246810", "246810"));
  // Once a hashed password is stored, the typed one is checked against it and an empty one is
  // still refused; each refusal adds one message.
  SetSysPara(db(), "TuiHuoPWD", password::hash("4321"), "前台退货密码");
  EXPECT_TRUE(checkReturnPassword(db(), prompt, "4321"));
  EXPECT_FALSE(checkReturnPassword(db(), prompt, ""));
  EXPECT_EQ(prompt.messages, QStringList({"密码错误", "密码错误"}));
}

TEST_P(TillShellTest, ANewOfflineDatabaseGetsItsTablesAtOnce) {
  session.IsOnline = true;
  ASSERT_FALSE(QFile::exists(dir.filePath("local.db")));
  TillShell shell(session, prompt);
  // The file did not exist; prepare creates it with its tables and reports nothing.
  ASSERT_TRUE(shell.prepare());
  ASSERT_TRUE(session.con_local);
  EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(" | ").toStdString();
  // Ready for the first download: the tables are there, and no user until it brings them.
  EXPECT_EQ(session.con_local->scalar("SELECT COUNT(*) FROM spzl").toInt(), 0);
  EXPECT_EQ(session.con_local->scalar("SELECT COUNT(*) FROM usertable").toInt(), 0);
  session.con_local.reset();
  // The next start finds it as it was left.
  TillShell again(session, prompt);
  // The second start opens the existing file and again reports nothing.
  ASSERT_TRUE(again.prepare());
  EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(" | ").toStdString();
  session.con_local.reset();
}

KELVO_DB_TEST(TillShellTest);

// A refusal at login says what to do next and where: the setting and the window that holds it.
TEST(TillLoginRefusals, EachSaysWhatToDoNext) {
  struct Case {
    QString text;
    QStringList names;
  };
  const Case cases[] = {
      {TillShell::kBadMachine, {QStringLiteral("系统设置(5)"), QStringLiteral("机器号"), QStringLiteral("对应仓库")}},
      {kTillRefused, {QStringLiteral("登陆前台收银"), QStringLiteral("权限设置"), QStringLiteral("管理员")}},
      {LoginLogic::kWrongUserOrPassword, {QStringLiteral("重新输入"), QStringLiteral("管理员")}},
      {LoginLogic::kNoLocalUsers, {QStringLiteral("联机模式"), QStringLiteral("下载")}},
  };
  // Every refusal text must name each setting or window listed for it, so the cashier knows where
  // to go next.
  for (const Case& c : cases)
    for (const QString& n : c.names) EXPECT_TRUE(c.text.contains(n)) << c.text.toStdString() << " lacks " << n.toStdString();
}
