/*
 * Checks that each sensitive back-office change leaves exactly one journal record, with the acting
 * user, action, object, old and new value, and that a refused, declined, failed or unchanged step
 * leaves none. Each test builds a list of steps, each a closure plus its expected record. check
 * runs them in order, comparing the row count before and after each one and reading the newest row
 * by seq. Once all steps have run, the journal must still verify. expectNowhere then scans every
 * field of every record for passwords, hashes or codes that must never be stored.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "analysis/DailyClosing.h"
#include "backoffice/SystemSettings.h"
#include "foundation/AppConfig.h"
#include "foundation/Audit.h"
#include "masterdata/Goods.h"
#include "support/DbFixture.h"
#include "users/Login.h"
#include "users/PasswordChange.h"
#include "users/UserPurview.h"

using namespace kelvo;
using namespace kelvo::test;

// The back office's sensitive changes each leave one record in the journal, written by the
// person who made them; a refused or failed change leaves none.
class JournalEntriesTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    // Returns before filling the session when the base fixture skipped this engine. Every expected
    // record's userId defaults to the ADMIN set below.
    if (IsSkipped()) return;
    session.MachineNo = QStringLiteral("02");
    session.CurrentUserId = QStringLiteral("ADMIN");
    session.CurrentUserName = QStringLiteral("管理员");
  }

  // One step the person takes, and the record it must leave (no action: none).
  struct Step {
    const char* what;
    std::function<void()> run;
    // An empty action means the step must leave no record. Values are compared as strings, so an
    // absent old or new value is expected as the empty string.
    QString action, object, oldValue, newValue;
    QString userId = QStringLiteral("ADMIN");
  };
  void check(const QList<Step>& steps) {
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      // Counting before each step keeps a record written by an earlier step from being taken for
      // this one.
      const int before = count();
      s.run();
      if (s.action.isEmpty()) {
        EXPECT_EQ(count(), before);
        continue;
      }
      // Exactly one new row is required before the newest row is read, so zero or two records stop
      // the step here.
      ASSERT_EQ(count(), before + 1);
      const auto r = db().first("SELECT userid, action, object, oldvalue, newvalue FROM audit ORDER BY seq DESC LIMIT 1");
      EXPECT_EQ(r->value(0).toString(), s.userId);
      EXPECT_EQ(r->value(1).toString(), s.action);
      EXPECT_EQ(r->value(2).toString(), s.object);
      EXPECT_EQ(r->value(3).toString(), s.oldValue);
      EXPECT_EQ(r->value(4).toString(), s.newValue);
    }
    // Verified once after the whole sequence, so every record written by the steps must keep the
    // journal consistent.
    EXPECT_TRUE(audit::verify(db()).ok);
  }
  int count() { return db().scalar("SELECT COUNT(*) FROM audit").toInt(); }
  // No record holds any of the texts, in any field.
  void expectNowhere(const QStringList& secrets) {
    // Every column of every record is read and turned to text, so a secret hidden in any field is
    // caught.
    const RowSet rows = db().readAll("SELECT * FROM audit");
    for (const QVariantList& row : rows.rows())
      for (const QVariant& v : row)
        for (const QString& s : secrets) EXPECT_FALSE(v.toString().contains(s)) << s.toStdString();
  }
};

TEST_P(JournalEntriesTest, LoginsAndFailedLogins) {
  auto login = [&](const QString& id, const QString& pw) {
    return [this, id, pw] { LoginLogic(session, prompt).login(id, pw, QDate(2026, 12, 12)); };
  };
  namespace a = audit::action;
  // Typing nothing writes no record, even with a password given. The accepted login stores the
  // identifier as held ("ADMIN"), not as typed ("admin"), while an unknown user is recorded under
  // the typed id.
  check({
      {"nothing typed", login({}, "x9secret")},
      {"accepted", login("admin", kAdminPassword), a::Login, "ADMIN"},  // the identifier as stored
      {"wrong password", login("ADMIN", "x9secret"), a::LoginFailed, "ADMIN"},
      {"unknown user", login("nobody", "y7secret"), a::LoginFailed, "nobody"},
  });
  // Failed logins must not store the typed password either.
  expectNowhere({"x9secret", "y7secret", kAdminPassword});
}

TEST_P(JournalEntriesTest, PasswordChangesNeverHoldThePassword) {
  // The dialog passes the old and new password to logic.accept. It returns nullopt when accept
  // refuses, so the change does not happen.
  auto dialog = [](QString oldPw, QString fresh) -> PasswordDialog {
    return [=](const QString&, ChangePasswordLogic& logic) -> std::optional<QString> {
      if (!logic.accept(oldPw, fresh, fresh)) return std::nullopt;
      return fresh;
    };
  };
  namespace a = audit::action;
  // The wrong old password leaves no record. The return password's record has kReturnRemark as its
  // object, not a user id.
  check({
      {"wrong old password", [&] { passwords::changeOwnPassword(session, prompt, dialog("nope", "n3wsecret")); }},
      {"own password", [&] { passwords::changeOwnPassword(session, prompt, dialog(kAdminPassword, "n3wsecret")); },
       a::PasswordChanged, "ADMIN"},
      {"return password",
       [&] { passwords::changeReturnPassword(session, prompt, dialog("r0ld", "r3tsecret"), "r0ld"); },
       a::PasswordChanged, passwords::kReturnRemark},
  });
  // The hash is read after the changes, so the newly stored one must also appear nowhere.
  const QString hash = db().scalar("SELECT pwd FROM usertable WHERE userid = 'ADMIN'").toString();
  expectNowhere({"n3wsecret", "r3tsecret", "r0ld", kAdminPassword, hash});
}

TEST_P(JournalEntriesTest, UsersAndPermissionSets) {
  UserPurviewLogic logic(session, prompt, QStringLiteral("8888"));
  UserFields u{"U1", "张三", "男", QDate(1990, 1, 2), "13800000000", {}, {}, {}};
  UserFields edited = u;
  edited.mobile = "13900000000";
  // The starting flags of set 03 are asserted, so flipping spzl on and dlsy off gives exactly one
  // "开" and one "关" entry in the expected texts.
  Flags back = logic.setFlags("03")->backOffice;
  Flags front = *logic.setFlags("03")->frontDesk;
  ASSERT_FALSE(back.value("spzl"));
  ASSERT_TRUE(front.value("dlsy"));
  Flags back2 = back, front2 = front;
  back2["spzl"] = true;
  front2["dlsy"] = false;
  namespace a = audit::action;
  // A new user's record lists every field joined by "；". An edit records only the changed field.
  // Saving unchanged, trying to delete ADMIN, and the unanswered deletion leave nothing.
  check({
      {"user added", [&] { logic.addUser(u, "03"); }, a::UserChanged, "U1", {},
       "姓名 张三；性别 男；生日 1990-01-02；手机 13800000000；权限组别 03"},
      {"user edited", [&] { logic.editUser(edited); }, a::UserChanged, "U1", "手机 13800000000", "手机 13900000000"},
      {"user saved unchanged", [&] { logic.editUser(edited); }},
      {"administrator kept", [&] { logic.deleteUser("ADMIN"); }},
      {"deletion declined", [&] { logic.deleteUser("U1"); }},
      {"user deleted",
       [&] {
         // Answering yes confirms the deletion. Without an answer it is declined, as in the step
         // before.
         prompt.answers = {true};
         logic.deleteUser("U1");
       },
       a::UserChanged, "U1", "姓名 张三；性别 男；生日 1990-01-02；手机 13900000000；权限组别 03", "删除"},
      {"flags turned on and off", [&] { logic.saveSetFlags("03", back2, front2); }, a::PermissionsChanged, "03",
       "开：前台登陆前台收银；关：商品资料", "开：商品资料；关：前台登陆前台收银"},
      {"flags saved unchanged", [&] { logic.saveSetFlags("03", back2, front2); }},
      {"set added", [&] { logic.addSet("77", "夜班"); }, a::PermissionsChanged, "77", {}, "增加 夜班"},
      {"set renamed", [&] { logic.renameSet("77", "晚班"); }, a::PermissionsChanged, "77", "夜班", "晚班"},
      {"preset set kept", [&] { logic.deleteSet("03"); }},
      {"set deleted",
       [&] {
         prompt.answers = {true};
         logic.deleteSet("77");
       },
       a::PermissionsChanged, "77", "晚班", "删除"},
  });
  // The code given to the logic must not reach the journal.
  expectNowhere({"8888"});
}

TEST_P(JournalEntriesTest, SystemSettingsRecordWhatChanged) {
  QTemporaryDir dir;
  AppConfig config(dir.filePath("KVconfig.ini"));
  SystemSettings s(session, config, prompt);
  // Each save loads the values in force, applies one change and saves. The closure holds s by
  // reference, so it is only valid inside this test.
  auto save = [&](const std::function<void(SystemSettingsValues&)>& change) {
    return [&s, change] {
      SystemSettingsValues v = s.load();
      change(v);
      s.save(v);
    };
  };
  namespace a = audit::action;
  // The first save stores the values in force: nothing changes for the person.
  check({
      {"values in force stored", save([](SystemSettingsValues&) {})},
      {"discount refused", save([](SystemSettingsValues& v) { v.zdzk = "1.5"; })},
      {"discount", save([](SystemSettingsValues& v) { v.zdzk = "0.8"; }), a::SettingsChanged, "zdzk", "0.70", "0.80"},
      {"shop name", save([](SystemSettingsValues& v) { v.dm = " 小店 "; }), a::SettingsChanged, "dm", {}, "小店"},
      {"machine", save([](SystemSettingsValues& v) { v.machine = "05"; }), a::SettingsChanged, "machine", "01", "05"},
  });
  // Two at once: one record each, in the window's order.
  save([](SystemSettingsValues& v) {
    // Two fields changed in one save give two records, in the window's order, checked below.
    v.seeme = false;
    v.kctx = true;
  })();
  // The machine is now 05: its records start a chain of their own.
  const RowSet rows = db().readAll("SELECT object, oldvalue, newvalue FROM audit WHERE chain = '05' ORDER BY seq");
  ASSERT_EQ(rows.rowCount(), 2);
  EXPECT_EQ(rows.value(0, 0).toString() + rows.value(0, 1).toString() + rows.value(0, 2).toString(), "seeme是否");
  EXPECT_EQ(rows.value(1, 0).toString() + rows.value(1, 1).toString() + rows.value(1, 2).toString(), "kctx否是");
}

TEST_P(JournalEntriesTest, DailyClosingAndGoodsEdits) {
  // One open sale dated 12-11, so the first closing reports "1张销售" and a second finds nothing to
  // close.
  db().exec("INSERT INTO SaleMaster_temp (dh, xsdate, xstime, syyid, ckid, js, yingshou, shishou) "
            "VALUES ('S1', :d, :d, '1001', '01', 1, 3, 3)",
            {{"d", QDateTime(QDate(2026, 12, 11), QTime(0, 0))}});
  db().exec("INSERT INTO lbzl (lbid, lbname, stoped) VALUES ('01', '食品', 0)");
  db().exec("INSERT INTO vendor (vid, vname) VALUES ('V1', '供应商')");
  // Barcode T1 belongs to 100001, so giving it to 100000 makes that save fail.
  db().exec("INSERT INTO spzl (bm, tm, pm, jj, sj, lbid, vid, stoped) VALUES "
            "('100000', 'T0', '饼干', 2, 3, '01', 'V1', 0), ('100001', 'T1', '面包', 1, 2, '01', 'V1', 0)");
  DailyClosing rj(session, prompt);
  GoodsEditor editor(session, prompt, GoodsEditor::Mode::Edit);
  auto edit = [&](const std::function<void(GoodsForm&)>& change) {
    return [&editor, change] {
      GoodsForm f = *editor.load("100000");
      change(f);
      editor.save(f);
    };
  };
  namespace a = audit::action;
  // The purchase price is recorded with two decimals (2.00 to 2.50), or with four when the value
  // has them (2.5125). A name-only edit, the refused price (sale price 0) and the failed barcode
  // save each leave no record.
  check({
      {"closing", [&] { rj.close(QDate(2026, 12, 11)); }, a::DailyClosing, "2026-12-11", {}, "1张销售"},
      {"nothing left to close", [&] { rj.close(QDate(2026, 12, 11)); }},
      {"name only", edit([](GoodsForm& f) { f.pm = "苏打饼干"; })},
      {"purchase price", edit([](GoodsForm& f) { f.jj = 2.5; }), a::GoodsPriceChanged, "100000", "jj 2.00",
       "jj 2.50"},
      {"four decimals", edit([](GoodsForm& f) { f.jj = 2.5125; }), a::GoodsPriceChanged, "100000", "jj 2.50",
       "jj 2.5125"},
      {"stopped", edit([](GoodsForm& f) { f.stoped = true; }), a::GoodsStopped, "100000", "在用", "停用"},
      {"price refused", edit([](GoodsForm& f) {
         f.jj = 9;
         f.sj = 0;
       })},
      {"save failed on a barcode in use", edit([](GoodsForm& f) {
         f.jj = 9;
         f.tm = "T1";
       })},
  });
  // Neither the refused nor the failed save overwrote the last recorded price.
  EXPECT_EQ(db().scalar("SELECT jj FROM spzl WHERE bm = '100000'").toDouble(), 2.5125);
}

KELVO_DB_TEST(JournalEntriesTest);
