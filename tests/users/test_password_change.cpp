/*
 * Tests the password-change window logic and both change paths, the user's own login password and
 * the till return password, against a database fixture with ADMIN as the current user. Entries
 * stands in for the window: its dialog() callback records the caption, runs
 * ChangePasswordLogic::accept on fixed entries, and returns either the new password or nothing to
 * changeOwnPassword or changeReturnPassword. Results are read back through later logins, the
 * stored pwd column and the TuiHuoPWD row of syspara.
 */
#include <gtest/gtest.h>

#include "foundation/PasswordHash.h"
#include "foundation/SysPara.h"
#include "support/DbFixture.h"
#include "users/Login.h"
#include "users/PasswordChange.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Plays the password window: answers with the entries and records the caption.
struct Entries {
  QString oldPw, new1, new2;
  QString caption;
  int shown = 0;
  // The lambda captures this, so the Entries object must outlive the dialog it hands out; it
  // returns new1 for the login-password kind and new2 for any other kind, and it counts each time
  // it is shown.
  PasswordDialog dialog() {
    return [this](const QString& c, ChangePasswordLogic& logic) -> std::optional<QString> {
      caption = c;
      ++shown;
      if (!logic.accept(oldPw, new1, new2)) return std::nullopt;  // the window stays; the person gives up
      return logic.kind() == ChangePasswordLogic::Kind::LoginPassword ? new1 : new2;
    };
  }
};

}  // namespace

class PasswordChangeTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    // Returns early when the base SetUp skipped the test, before the current user is set.
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
  }
};

TEST_P(PasswordChangeTest, WindowChecksInOrder) {
  const QString stored = password::md5Hex("old");
  struct Case {
    const char *o, *n1, *n2;
    bool ok;
    QString message;
  };
  // The old password is checked before the two new entries are compared, so a wrong old password
  // reports kOldWrong even when the new entries differ; two empty new entries are accepted.
  const Case cases[] = {
      {"bad", "a", "a", false, ChangePasswordLogic::kOldWrong},
      {"bad", "a", "b", false, ChangePasswordLogic::kOldWrong},  // old password first
      {"old", "a", "b", false, ChangePasswordLogic::kNewDiffer},
      {"old", "a", "a", true, {}},
      {"old", "", "", true, {}},  // an empty new password is accepted
  };
  for (const Case& c : cases) {
    prompt.clear();
    // The last argument supplies the stored value that the old entry is checked against; here it
    // is an MD5 digest.
    ChangePasswordLogic logic(prompt, ChangePasswordLogic::Kind::LoginPassword, [&] { return stored; });
    EXPECT_EQ(logic.accept(c.o, c.n1, c.n2), c.ok) << c.o << "/" << c.n1 << "/" << c.n2;
    EXPECT_EQ(prompt.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
  }
}

TEST_P(PasswordChangeTest, OwnLoginPasswordInBothPrograms) {
  // Both passes change the same ADMIN row in turn, each taking the previous pass's new password as
  // its old one and showing its own caption.
  for (bool till : {false, true}) {
    SCOPED_TRACE(till ? "till" : "back office");
    const QString current = till ? "first" : "123456";
    Entries e{current, till ? "second" : "first", till ? "second" : "first"};
    prompt.clear();
    EXPECT_TRUE(passwords::changeOwnPassword(session, prompt, e.dialog(), till));
    EXPECT_EQ(e.caption, till ? passwords::kTillCaption : passwords::kLoginCaption);
    EXPECT_EQ(prompt.messages, QStringList{passwords::kLoginChanged});
    const QString stored = db().scalar("SELECT pwd FROM usertable WHERE userid = 'ADMIN'").toString();
    EXPECT_TRUE(stored.startsWith("$argon2id$"));
    // The stored value must be an argon2id string that does not contain the typed new password.
    EXPECT_FALSE(stored.contains(e.new1));
  }
  // The next login takes the new password only.
  EXPECT_EQ(LoginLogic(session, prompt).login("ADMIN", "second", QDate(2026, 12, 12)), LoginLogic::Result::Accepted);
  EXPECT_EQ(LoginLogic(session, prompt).login("ADMIN", "123456", QDate(2026, 12, 12)), LoginLogic::Result::Rejected);
  // A wrong old password changes nothing.
  Entries wrong{"nope", "x", "x"};
  prompt.clear();
  // With a wrong old password the dialog returns nothing, changeOwnPassword returns false, and the
  // password from the till pass still logs in.
  EXPECT_FALSE(passwords::changeOwnPassword(session, prompt, wrong.dialog(), false));
  EXPECT_EQ(prompt.messages, QStringList{ChangePasswordLogic::kOldWrong});
  EXPECT_EQ(LoginLogic(session, prompt).login("ADMIN", "second", QDate(2026, 12, 12)), LoginLogic::Result::Accepted);
}

// With no TuiHuoPWD row, the default passed in is what the old entry must match; after the first
// change the default stops working and only the stored value does.
TEST_P(PasswordChangeTest, ReturnPasswordStartsFromTheDefault) {
  // Without a row the default is the old password to type.
  Entries withEmpty{"", "1", "1"};
  EXPECT_FALSE(passwords::changeReturnPassword(session, prompt, withEmpty.dialog(), "888888"));
  EXPECT_EQ(prompt.last(), ChangePasswordLogic::kOldWrong);

  Entries first{"888888", "246810", "246810"};
  prompt.clear();
  EXPECT_TRUE(passwords::changeReturnPassword(session, prompt, first.dialog(), "888888"));
  EXPECT_EQ(first.caption, passwords::kReturnCaption);
  EXPECT_EQ(prompt.messages, QStringList{passwords::kReturnChanged});
  auto row = db().first("SELECT parameter, remark FROM syspara WHERE paraname = 'TuiHuoPWD'");
  ASSERT_TRUE(row);
  // The stored parameter must differ from the typed password, must pass verifyReturnPassword for
  // it and fail for an empty entry, and the remark column must hold kReturnRemark.
  EXPECT_NE(row->value(0).toString(), "246810");  // not in the clear
  EXPECT_EQ(row->value(1).toString(), passwords::kReturnRemark);
  EXPECT_TRUE(password::verifyReturnPassword(row->value(0).toString(), "246810"));
  EXPECT_FALSE(password::verifyReturnPassword(row->value(0).toString(), ""));

  // Once stored, the default no longer opens it.
  Entries again{"888888", "1", "1"};
  EXPECT_FALSE(passwords::changeReturnPassword(session, prompt, again.dialog(), "888888"));
  Entries next{"246810", "", ""};
  EXPECT_TRUE(passwords::changeReturnPassword(session, prompt, next.dialog(), "888888"));
  // An empty new return password is stored and afterwards verifies against an empty entry.
  EXPECT_TRUE(password::verifyReturnPassword(*SysPara(db()).tuiHuoPwd(), ""));
}

TEST_P(PasswordChangeTest, PlainReturnPasswordOfAnOlderDatabaseStillWorks) {
  // SetSysPara stores the return password as plain text, and the change must still accept it as
  // the old password.
  SetSysPara(db(), "TuiHuoPWD", "135790", "前台退货密码");
  Entries e{"135790", "2", "2"};
  EXPECT_TRUE(passwords::changeReturnPassword(session, prompt, e.dialog(), "888888"));
}

KELVO_DB_TEST(PasswordChangeTest);
