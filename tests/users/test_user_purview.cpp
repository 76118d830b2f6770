/*
 * Tests UserPurviewLogic, which keeps permission sets in the purview, qx and qtqx tables and users
 * in usertable, against a database fixture logged in as ADMIN on a fixed date. The logic object
 * holds the session, the scripted prompt and the initial password for new users. Tests call its
 * check methods before the matching add, rename or edit calls, answer its confirmations through
 * prompt.answers, and verify rows directly with count() and setExists(). Further tests check that
 * the flag boxes match the schema's flag columns, that a failed addSet leaves none of its own rows
 * and no open transaction, and that a set which gains a user during the delete question is kept.
 */
#include <gtest/gtest.h>

#include "foundation/Db.h"
#include "foundation/PasswordHash.h"
#include "foundation/schema/Schema.h"
#include "support/DbFixture.h"
#include "users/Permissions.h"
#include "users/UserPurview.h"

using namespace kelvo;
using namespace kelvo::test;
using L = UserPurviewLogic;

class UserPurviewTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = QStringLiteral("ADMIN");
    session.LoginDate = QDate(2026, 12, 10);
  }
  // Runs a query that returns one number, binding the id to :id and reading the scalar with toInt.
  int count(const QString& sql, const QString& id) {
    return db().scalar(sql, {{"id", id}}).toInt();
  }
  // True when any of the three tables still holds a row for the set, so a set that is only partly
  // deleted still counts as existing.
  bool setExists(const QString& id) {
    return count("SELECT COUNT(*) FROM purview WHERE purviewid = :id", id) +
               count("SELECT COUNT(*) FROM qx WHERE purviewid = :id", id) +
               count("SELECT COUNT(*) FROM qtqx WHERE purviewid = :id", id) >
           0;
  }
  // Only id, name and sex are filled in; every other field keeps its default, which
  // EditUserKeepsSetAndPassword expects to turn into a null birthday.
  UserFields user(const QString& id, const QString& name = QStringLiteral("张三"),
                  const QString& sex = QStringLiteral("男")) {
    UserFields f;
    f.userid = id;
    f.username = name;
    f.sex = sex;
    return f;
  }
  // The third argument is the initial password that addUser hashes and appends to kUserAdded, as
  // AddUserStoresHashedInitialPassword checks.
  L logic{session, prompt, QStringLiteral("654321")};
};

// The id and name are padded with spaces to show they are trimmed: the set is found as "10", and
// its text() joins id and name with no separator.
TEST_P(UserPurviewTest, NewSetHasEveryFlagOffAndRestrictsItsUsers) {
  ASSERT_TRUE(logic.checkNewSet(" 10 ", " 仓管 "));
  ASSERT_TRUE(logic.addSet(" 10 ", " 仓管 "));
  EXPECT_EQ(prompt.messages, QStringList{L::kSetAdded});
  const auto sets = logic.sets();
  const auto it = std::find_if(sets.begin(), sets.end(), [](const PurviewSet& s) { return s.id == "10"; });
  ASSERT_NE(it, sets.end());
  EXPECT_EQ(it->text(), "10仓管");

  const auto flags = logic.setFlags("10");
  ASSERT_TRUE(flags && flags->frontDesk);
  // A new set is expected to have exactly 57 back-office flags, all off, with every front-desk
  // flag off too; a user in that set then gets the same 57 off flags, and mayUseTill refuses them.
  EXPECT_EQ(flags->backOffice.size(), 57);
  for (bool on : flags->backOffice) EXPECT_FALSE(on);
  for (bool on : *flags->frontDesk) EXPECT_FALSE(on);

  ASSERT_TRUE(logic.checkUser(user("3001"), true));
  ASSERT_TRUE(logic.addUser(user("3001"), "10"));
  const auto back = backOfficeFlagsOf(db(), "3001");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), 57);
  for (bool on : *back) EXPECT_FALSE(on);
  prompt.clear();
  EXPECT_FALSE(mayUseTill(frontDeskFlagsOf(db(), "3001"), prompt));
}

// Both lists are sorted before comparing, so order does not matter, but a missing, extra or
// repeated column does.
TEST_P(UserPurviewTest, FlagBoxesCoverEveryFlagColumnOnce) {
  QStringList back, front;
  for (const FlagBox& b : backOfficeFlagBoxes()) back << b.column;
  for (const FlagBox& b : frontDeskFlagBoxes()) front << b.column;
  QStringList schemaBack = schema::backOfficeFlags(), schemaFront = schema::frontDeskFlags();
  back.sort();
  schemaBack.sort();
  front.sort();
  schemaFront.sort();
  EXPECT_EQ(back, schemaBack);
  EXPECT_EQ(front, schemaFront);
}

// An id or name that is empty after trimming gives kSetEmpty, and "01" is expected to exist
// already, so it gives kSetExists.
TEST_P(UserPurviewTest, NewSetChecks) {
  const struct {
    const char* id;
    const char* name;
    QString message;
  } cases[] = {
      {"", "名称", L::kSetEmpty}, {"  ", "名称", L::kSetEmpty}, {"12", " ", L::kSetEmpty}, {"01", "又一个", L::kSetExists},
  };
  for (const auto& c : cases) {
    prompt.clear();
    EXPECT_FALSE(logic.checkNewSet(c.id, QString::fromUtf8(c.name))) << c.id;
    EXPECT_EQ(prompt.messages, QStringList{c.message}) << c.id;
  }
}

// The qtqx row inserted first for "11" makes the third insert fail; afterwards the purview and qx
// rows for "11" must be gone, the stray row must remain, and the transaction depth must be back at
// zero.
TEST_P(UserPurviewTest, AddSetLeavesNoHalfSetOnFailure) {
  // A stray front-desk row makes the third statement fail.
  db().exec("INSERT INTO qtqx (purviewid) VALUES ('11')");
  EXPECT_FALSE(logic.addSet("11", "半截"));
  EXPECT_EQ(prompt.messages, QStringList{L::kSetAddFailed});
  EXPECT_EQ(count("SELECT COUNT(*) FROM purview WHERE purviewid = :id", "11"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM qx WHERE purviewid = :id", "11"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM qtqx WHERE purviewid = :id", "11"), 1);
  EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_P(UserPurviewTest, RenameSet) {
  // checkSetName refuses a blank name, and renameSet stores the trimmed name in p_name.
  EXPECT_FALSE(logic.checkSetName("  "));
  EXPECT_EQ(prompt.last(), L::kSetEmpty);
  ASSERT_TRUE(logic.renameSet("02", " 店长 "));
  EXPECT_EQ(db().scalar("SELECT p_name FROM purview WHERE purviewid = '02'").toString(), "店长");
}

TEST_P(UserPurviewTest, PresetSetsAreNeverDeleted) {
  // The prompt is primed to answer yes, yet each of the four preset ids must be refused with
  // kPresetSet alone and keep its rows.
  for (const char* id : {"01", "02", "03", "04"}) {
    prompt.clear();
    prompt.answers = {true};
    EXPECT_FALSE(logic.deleteSet(id));
    EXPECT_EQ(prompt.messages, QStringList{L::kPresetSet}) << id;  // refused before any question
    EXPECT_TRUE(setExists(id));
  }
}

// deleteSet is tried in three stages: while the set has a user it shows kSetHasUsers and asks
// nothing; with the user removed, a "no" answer keeps the set; a "yes" removes it from all three
// tables and adds kSetDeleted after the question.
TEST_P(UserPurviewTest, DeleteSet) {
  ASSERT_TRUE(logic.addSet("20", "临时"));
  ASSERT_TRUE(logic.addUser(user("3002"), "20"));
  prompt.clear();
  prompt.answers = {true};
  EXPECT_FALSE(logic.deleteSet("20"));
  EXPECT_EQ(prompt.messages, QStringList{L::kSetHasUsers});
  EXPECT_TRUE(prompt.questions.isEmpty());

  db().exec("DELETE FROM usertable WHERE userid = '3002'");
  prompt.clear();
  prompt.answers = {false};
  EXPECT_FALSE(logic.deleteSet("20"));
  EXPECT_EQ(prompt.messages, QStringList{L::kConfirmDeleteSet});
  EXPECT_TRUE(setExists("20"));

  prompt.clear();
  prompt.answers = {true};
  EXPECT_TRUE(logic.deleteSet("20"));
  EXPECT_EQ(prompt.messages, (QStringList{L::kConfirmDeleteSet, L::kSetDeleted}));
  EXPECT_FALSE(setExists("20"));
}

// Flags maps a column name to a bool; the flags ticked here and saved through saveSetFlags must
// come back unchanged from setFlags for both halves.
TEST_P(UserPurviewTest, FlagsRoundTrip) {
  ASSERT_TRUE(logic.addSet("30", "收货"));
  auto flags = logic.setFlags("30");
  ASSERT_TRUE(flags);
  Flags back = flags->backOffice, front = *flags->frontDesk;
  for (const char* f : {"cgjh", "cgth", "kccx", "thpwd", "upgrade"}) back[f] = true;
  for (const char* f : {"dlsy", "qtkccx"}) front[f] = true;
  prompt.clear();
  ASSERT_TRUE(logic.saveSetFlags("30", back, front));
  EXPECT_EQ(prompt.messages, QStringList{L::kFlagsSaved});
  const auto again = logic.setFlags("30");
  ASSERT_TRUE(again && again->frontDesk);
  EXPECT_EQ(again->backOffice, back);
  EXPECT_EQ(*again->frontDesk, front);
  // Unticking stores 0 again.
  back["cgjh"] = false;
  // Saving again after clearing one flag checks that false is written, not just left out.
  ASSERT_TRUE(logic.saveSetFlags("30", back, front));
  EXPECT_FALSE(logic.setFlags("30")->backOffice.value("cgjh"));
}

// JoinWhileAsking adds a user to set "20" inside confirm() and then answers yes, so the test
// expects deleteSet to look for users again after the question, end on kSetHasUsers and leave one
// row in each of the three tables.
TEST_P(UserPurviewTest, SetThatGainsAUserWhileAskingIsNotDeleted) {
  // The user joins from another machine between the check and the answer.
  class JoinWhileAsking : public ScriptedPrompt {
  public:
    explicit JoinWhileAsking(Db& db) : db_(db) {}
    bool confirm(const QString& text) override {
      db_.exec("INSERT INTO usertable (userid, username, purviewid) VALUES ('7001', '新人', '20')");
      ScriptedPrompt::confirm(text);
      return true;
    }

  private:
    Db& db_;
  };
  ASSERT_TRUE(logic.addSet("20", QStringLiteral("临时")));
  JoinWhileAsking asking(db());
  L racing{session, asking, QStringLiteral("654321")};
  EXPECT_FALSE(racing.deleteSet("20"));
  EXPECT_EQ(asking.last(), L::kSetHasUsers);
  EXPECT_EQ(count("SELECT COUNT(*) FROM purview WHERE purviewid = :id", "20"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM qx WHERE purviewid = :id", "20"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM qtqx WHERE purviewid = :id", "20"), 1);
}

// A set with only a purview row yields no flags, and one with a qx row but no qtqx row yields
// flags with no front-desk part; saving front-desk flags for that set must create the front-desk
// part.
TEST_P(UserPurviewTest, FlagsOfSetsWithoutRows) {
  db().exec("INSERT INTO purview (purviewid, p_name) VALUES ('40', '外来')");
  EXPECT_FALSE(logic.setFlags("40"));  // no qx row: the dialog does not open
  db().exec("INSERT INTO qx (purviewid) VALUES ('40')");
  auto flags = logic.setFlags("40");
  ASSERT_TRUE(flags);
  EXPECT_FALSE(flags->frontDesk);
  Flags front;
  front["dlsy"] = true;
  ASSERT_TRUE(logic.saveSetFlags("40", flags->backOffice, front));
  // What was ticked is stored, not lost.
  ASSERT_TRUE(logic.setFlags("40")->frontDesk);
  EXPECT_TRUE(logic.setFlags("40")->frontDesk->value("dlsy"));
}

// The cases follow checkUser's order: blank id, blank name, blank sex, a sex value it does not
// accept, then an id in use. "admin" counts as used because it matches ADMIN ignoring case, an
// existing id passes when editing, and a sex padded with spaces is accepted.
TEST_P(UserPurviewTest, UserChecksInOrder) {
  db().exec("INSERT INTO usertable (userid, username, purviewid) VALUES ('5001', '李四', '03')");
  const struct {
    const char* id;
    const char* name;
    const char* sex;
    bool adding;
    QString message;
  } cases[] = {
      {" ", "", "", true, L::kIdEmpty},           {"6001", " ", "", true, L::kNameEmpty},
      {"6001", "王五", " ", true, L::kSexEmpty},  {"6001", "王五", "男性", true, L::kSexWrong},
      {"5001", "王五", "女", true, L::kIdUsed},    {"admin", "王五", "女", true, L::kIdUsed},
      {"5001", "王五", "女", false, QString()},    {"6001", "王五", " 女 ", true, QString()},
  };
  for (const auto& c : cases) {
    prompt.clear();
    const bool ok = logic.checkUser(user(c.id, QString::fromUtf8(c.name), QString::fromUtf8(c.sex)), c.adding);
    EXPECT_EQ(ok, c.message.isEmpty()) << c.id << c.name;
    EXPECT_EQ(prompt.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.id << c.name;
  }
}

// The id and name are padded to show addUser trims them; the row must carry the chosen set, ADMIN
// as creator, the optional fields, and a pwd that is not a legacy digest yet verifies with the
// initial password.
TEST_P(UserPurviewTest, AddUserStoresHashedInitialPassword) {
  UserFields f = user(" 7001 ", " 赵六 ", "女");
  f.mobile = "13900000000";
  f.birthday = QDate(1990, 5, 6);
  f.office = "采购";
  ASSERT_TRUE(logic.addUser(f, "02"));
  EXPECT_EQ(prompt.messages, QStringList{L::kUserAdded + "654321"});
  auto row = db().first("SELECT * FROM usertable WHERE userid = '7001'");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->value("username").toString(), "赵六");
  EXPECT_EQ(row->value("purviewid").toString(), "02");
  EXPECT_EQ(row->value("create_man").toString(), "ADMIN");
  // The creation time is expected on the session's login date, at a fixed time of day that this
  // test does not set itself.
  EXPECT_EQ(Db::toDateTime(row->value("create_time")), QDateTime(QDate(2026, 12, 10), QTime(9, 30, 15)));
  EXPECT_EQ(row->value("mobile").toString(), "13900000000");
  EXPECT_EQ(Db::toDateTime(row->value("birthday")).date(), QDate(1990, 5, 6));
  const QString pwd = row->value("pwd").toString();
  EXPECT_FALSE(password::isLegacyDigest(pwd));
  EXPECT_TRUE(password::verify(pwd, "654321"));

  prompt.clear();
  // An empty set id is refused with kSelectSet.
  EXPECT_FALSE(logic.addUser(user("7002"), QString()));
  EXPECT_EQ(prompt.messages, QStringList{L::kSelectSet});
}

// After editUser the trimmed name, the new sex and the address are stored, birthday is null
// because the fields left it invalid, and purviewid and pwd keep the values addUser wrote.
TEST_P(UserPurviewTest, EditUserKeepsSetAndPassword) {
  ASSERT_TRUE(logic.addUser(user("7003"), "03"));
  const QString pwd = db().scalar("SELECT pwd FROM usertable WHERE userid = '7003'").toString();
  UserFields f = user("7003", " 新名字 ", "女");
  f.address = "长安街1号";
  prompt.clear();
  ASSERT_TRUE(logic.editUser(f));
  EXPECT_EQ(prompt.messages, QStringList{L::kUserEdited});
  auto row = db().first("SELECT * FROM usertable WHERE userid = '7003'");
  EXPECT_EQ(row->value("username").toString(), "新名字");
  EXPECT_EQ(row->value("sex").toString(), "女");
  EXPECT_EQ(row->value("address").toString(), "长安街1号");
  EXPECT_TRUE(row->value("birthday").isNull());
  EXPECT_EQ(row->value("purviewid").toString(), "03");
  EXPECT_EQ(row->value("pwd").toString(), pwd);
}

TEST_P(UserPurviewTest, DeleteUser) {
  // ADMIN is kept in any letter case even with a yes answer ready; an empty id asks the person to
  // select a user; for an ordinary user a "no" keeps the row and a "yes" deletes it.
  for (const char* admin : {"ADMIN", "admin", "Admin"}) {
    prompt.clear();
    prompt.answers = {true};
    EXPECT_FALSE(logic.deleteUser(admin));
    EXPECT_EQ(prompt.messages, QStringList{L::kAdminKept}) << admin;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM usertable WHERE userid = :id", "ADMIN"), 1);

  prompt.clear();
  EXPECT_FALSE(logic.deleteUser(QString()));
  EXPECT_EQ(prompt.messages, QStringList{L::kSelectUser});

  ASSERT_TRUE(logic.addUser(user("7004"), "03"));
  prompt.clear();
  prompt.answers = {false};
  EXPECT_FALSE(logic.deleteUser("7004"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM usertable WHERE userid = :id", "7004"), 1);
  prompt.clear();
  prompt.answers = {true};
  EXPECT_TRUE(logic.deleteUser("7004"));
  EXPECT_EQ(prompt.messages, (QStringList{L::kConfirmDeleteUser, L::kUserDeleted}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM usertable WHERE userid = :id", "7004"), 0);
}

// users() with no argument is expected to list two rows without a pwd column; with a set id it
// lists only that set, and userFromRow turns a row back into UserFields, with an invalid birthday
// where none was stored.
TEST_P(UserPurviewTest, UserListsLeaveThePasswordOut) {
  ASSERT_TRUE(logic.addUser(user("7005"), "03"));
  const RowSet all = logic.users();
  EXPECT_EQ(all.rowCount(), 2);
  EXPECT_EQ(all.columnIndex("pwd"), -1);
  const RowSet cashiers = logic.users("03");
  ASSERT_EQ(cashiers.rowCount(), 1);
  EXPECT_EQ(cashiers.value(0, "userid").toString(), "7005");
  const UserFields f = L::userFromRow(cashiers, 0);
  EXPECT_EQ(f.username, "张三");
  EXPECT_FALSE(f.birthday.isValid());
}

KELVO_DB_TEST(UserPurviewTest);
