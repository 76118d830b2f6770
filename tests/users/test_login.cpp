/*
 * Checks the login rules against a database fixture, as parameterised tests registered through
 * KELVO_DB_TEST. LoginTest inserts users with chosen stored digests and permission sets. Its
 * login() runs LoginLogic on the fixture's shared session and prompt with a fixed date, so each
 * test can read back the session fields, the prompt's recorded messages and the stored pwd column.
 * The tests cover which identifier and password pairs are accepted, the session and digest upgrade
 * after a good login, the till permission check, the offline refusal when usertable is empty, and
 * Access refusing flagged functions when its flag tables cannot be read.
 */
#include <gtest/gtest.h>

#include "foundation/PasswordHash.h"
#include "foundation/Session.h"
#include "foundation/schema/Schema.h"
#include "support/DbFixture.h"
#include "users/Login.h"
#include "users/Permissions.h"

using namespace kelvo;
using namespace kelvo::test;

class LoginTest : public DbTest {
protected:
  // Writes pwd exactly as given, so each test chooses the stored digest form; the username is the
  // id plus a fixed suffix, and purviewid defaults to "03".
  void addUser(const QString& id, const QString& storedPwd, const QString& set = "03") {
    db().exec("INSERT INTO usertable (userid, username, pwd, purviewid) VALUES (:id, :name, :pwd, :set)",
              {{"id", id}, {"name", id + "名"}, {"pwd", storedPwd}, {"set", set}});
  }
  // Builds a fresh LoginLogic for each call over the same session and prompt, so state left by one
  // login stays visible to the next unless the test clears it; the date given here is what the
  // session's LoginDate is expected to hold.
  LoginLogic::Result login(const QString& id, const QString& pw) {
    return LoginLogic(session, prompt).login(id, pw, QDate(2026, 12, 1));
  }
};

// Each row pairs an identifier and a typed password with the expected result; the users added
// above store MD5 hex digests, one of them in capitals.
TEST_P(LoginTest, Cases) {
  addUser("Cashier1", password::md5Hex("pw1"));
  addUser("NOPW", password::md5Hex(""));
  addUser("UPPER", password::md5Hex("pw").toUpper());
  struct Case {
    const char* id;
    const char* pw;
    LoginLogic::Result result;
  };
  // An empty identifier is Ignored rather than Rejected, so no message is expected for it; a
  // case-changed identifier still matches, but a case-changed password does not.
  const Case cases[] = {
      {"", "x", LoginLogic::Result::Ignored},
      {"ADMIN", "123456", LoginLogic::Result::Accepted},
      {"admin", "123456", LoginLogic::Result::Accepted},  // the identifier ignores case
      {"ADMIN", "1234567", LoginLogic::Result::Rejected},
      {"ADMIN ", "123456", LoginLogic::Result::Rejected},  // sent as typed
      {"nobody", "123456", LoginLogic::Result::Rejected},
      {"cashier1", "pw1", LoginLogic::Result::Accepted},  // old MD5 digest
      {"cashier1", "PW1", LoginLogic::Result::Rejected},
      {"NOPW", "", LoginLogic::Result::Accepted},
      {"ADMIN", "", LoginLogic::Result::Rejected},
      {"UPPER", "pw", LoginLogic::Result::Rejected},  // digests compare exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + "/" + c.pw);
    // Messages and CurrentUserId are reset before each case so that every expectation sees only
    // what this one login did.
    prompt.clear();
    session.CurrentUserId.clear();
    EXPECT_EQ(login(QString::fromLatin1(c.id), QString::fromLatin1(c.pw)), c.result);
    // Each rejection must show exactly one wrong-user-or-password message and leave no current
    // user, while accepted and ignored logins show nothing.
    if (c.result == LoginLogic::Result::Rejected) {
      EXPECT_EQ(prompt.messages, QStringList{LoginLogic::kWrongUserOrPassword});
      EXPECT_TRUE(session.CurrentUserId.isEmpty());
    } else {
      EXPECT_TRUE(prompt.messages.isEmpty());
    }
  }
}

// Logging in as "C2" must store the spelling from the row, the row's username and the login date
// in the session, and must replace the MD5 digest with an argon2id string that password::verify
// accepts.
TEST_P(LoginTest, SetsSessionAndUpgradesOldDigest) {
  addUser("c2", password::md5Hex("秘密"));
  ASSERT_EQ(login("C2", "秘密"), LoginLogic::Result::Accepted);
  EXPECT_EQ(session.CurrentUserId, "c2");  // as stored
  EXPECT_EQ(session.CurrentUserName, "c2名");
  EXPECT_EQ(session.LoginDate, QDate(2026, 12, 1));
  const QString stored = db().scalar("SELECT pwd FROM usertable WHERE userid = 'c2'").toString();
  EXPECT_TRUE(stored.startsWith("$argon2id$"));
  EXPECT_TRUE(password::verify(stored, "秘密"));
  // And the upgraded form keeps working.
  EXPECT_EQ(login("c2", "秘密"), LoginLogic::Result::Accepted);
  // A wrong password is still refused once the hash has been upgraded.
  EXPECT_EQ(login("c2", "wrong"), LoginLogic::Result::Rejected);
}

// Users in sets "04", "03" and "77" show how mayUseTill reads front-desk flags: the "04" user is
// refused with one message and its caption, while "03", the set with no flag rows and ADMIN pass
// without any prompt.
TEST_P(LoginTest, TillRefusesSetsWithoutDlsy) {
  addUser("seller", password::md5Hex("x"), "04");
  addUser("cash", password::md5Hex("x"), "03");
  addUser("orphan", password::md5Hex("x"), "77");  // a set without flag rows
  EXPECT_FALSE(mayUseTill(frontDeskFlagsOf(db(), "seller"), prompt));
  EXPECT_EQ(prompt.messages, QStringList{kTillRefused});
  EXPECT_EQ(prompt.captions, QStringList{kTillRefusedCaption});
  prompt.clear();
  EXPECT_TRUE(mayUseTill(frontDeskFlagsOf(db(), "cash"), prompt));
  EXPECT_TRUE(mayUseTill(frontDeskFlagsOf(db(), "orphan"), prompt));  // no row: nothing restricted
  EXPECT_TRUE(mayUseTill(frontDeskFlagsOf(db(), "ADMIN"), prompt));
  EXPECT_TRUE(prompt.messages.isEmpty());
  // backOfficeFlagsOf returns an optional map: for "cash" spzl is off, lower-case "admin" still
  // finds ADMIN's flags with upgrade on, and the set without flag rows yields no value at all.
  auto flags = backOfficeFlagsOf(db(), "cash");
  ASSERT_TRUE(flags);
  EXPECT_FALSE(flags->value("spzl"));
  EXPECT_TRUE(backOfficeFlagsOf(db(), "admin")->value("upgrade"));
  EXPECT_FALSE(backOfficeFlagsOf(db(), "orphan").has_value());
}

// With usertable empty, offline mode gives the kNoLocalUsers reason and online mode the plain
// wrong-login message; once any user exists, offline falls back to the plain message for ADMIN,
// which the delete removed.
TEST_P(LoginTest, OfflineWithoutDownloadedUsersIsRefusedWithTheReason) {
  db().exec("DELETE FROM usertable");  // a till database before its first download
  session.WorkMode = Session::kOffline;
  session.IsOnline = false;
  EXPECT_EQ(login("ADMIN", "123456"), LoginLogic::Result::Rejected);
  EXPECT_EQ(prompt.messages, QStringList{LoginLogic::kNoLocalUsers});
  prompt.clear();
  // Online the same empty table is a plain wrong login.
  session.WorkMode = Session::kOnline;
  session.IsOnline = true;
  EXPECT_EQ(login("ADMIN", "123456"), LoginLogic::Result::Rejected);
  EXPECT_EQ(prompt.messages, QStringList{LoginLogic::kWrongUserOrPassword});
  // After a download the downloaded users log in offline.
  prompt.clear();
  session.WorkMode = Session::kOffline;
  addUser("c1", password::md5Hex("pw"));
  EXPECT_EQ(login("ADMIN", "123456"), LoginLogic::Result::Rejected);
  EXPECT_EQ(prompt.messages, QStringList{LoginLogic::kWrongUserOrPassword});
  EXPECT_EQ(login("c1", "pw"), LoginLogic::Result::Accepted);
}

// Access is checked first with readable tables, where a set without rows allows spzl and cgjh but
// none of the listed administrative flags, and then with qx and qtqx renamed away.
TEST_P(LoginTest, PermissionsDenyWhenTheyCannotBeRead) {
  addUser("orphan", password::md5Hex("x"), "77");  // a set without flag rows
  addUser("cash", password::md5Hex("x"), "03");
  // A set without a row restricts only the administrative functions.
  const Access orphan = Access::backOffice(db(), "orphan");
  EXPECT_FALSE(orphan.readFailed());
  EXPECT_TRUE(orphan.allows("spzl"));
  EXPECT_TRUE(orphan.allows("cgjh"));
  for (const char* admin : {"ryzl", "stsz", "sjkbf", "upgrade", "cxfxq"}) EXPECT_FALSE(orphan.allows(admin)) << admin;
  const Access orphanTill = Access::frontDesk(db(), "orphan");
  EXPECT_TRUE(orphanTill.allows("qtxsls"));
  EXPECT_FALSE(orphanTill.allows("qtxtsz"));
  EXPECT_TRUE(Access::backOffice(db(), "ADMIN").allows("ryzl"));
  EXPECT_FALSE(Access::backOffice(db(), "cash").allows("spzl"));
  // The flags cannot be read: nothing flagged is allowed, whatever the set.
  db().exec("ALTER TABLE qx RENAME TO qx_away");
  db().exec("ALTER TABLE qtqx RENAME TO qtqx_away");
  for (const char* user : {"ADMIN", "orphan"}) {
    SCOPED_TRACE(user);
    const Access back = Access::backOffice(db(), user);
    EXPECT_TRUE(back.readFailed());
    EXPECT_FALSE(back.error().isEmpty());
    // Every flag from schema::backOfficeFlags must be refused for both ADMIN and the set without
    // rows, while an empty flag name is still allowed.
    for (const QString& flag : schema::backOfficeFlags()) EXPECT_FALSE(back.allows(flag)) << flag.toStdString();
    EXPECT_TRUE(back.allows({}));  // what needs no flag stays
    const Access till = Access::frontDesk(db(), user);
    EXPECT_TRUE(till.readFailed());
    EXPECT_FALSE(till.allows("dlsy"));
  }
}

KELVO_DB_TEST(LoginTest);
