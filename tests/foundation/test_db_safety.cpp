/*
 * Checks, for each engine the fixture runs, how schema inspection labels a database and that
 * initialisation either finishes or leaves nothing behind. It then checks the goods, salesperson
 * and member searches with stored rows where a wildcard reading of %, _ or a backslash would match
 * extra rows. The like helpers are checked on their own.
 */
#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/LikePattern.h"
#include "foundation/schema/Schema.h"
#include "frontdesk/TillShell.h"
#include "masterdata/SelectSP.h"
#include "members/Members.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Collects one column's values as strings in row order, so each search result compares as an
// ordered key list; no rows give an empty list.
QStringList column(const RowSet& rows, const QString& name) {
  QStringList out;
  for (int r = 0; r < rows.rowCount(); ++r) out << rows.value(r, name).toString();
  return out;
}

}  // namespace

class EmptyDatabaseTest : public DbTest {
 public:
  // Set before the fixture's SetUp runs, so the test starts from a database with no tables, which
  // the first inspection expects to be Empty.
  EmptyDatabaseTest() { withSchema = false; }
};

TEST_P(EmptyDatabaseTest, WhatADatabaseHolds) {
  using S = schema::Inspection::State;
  EXPECT_EQ(schema::inspect(db()).state, S::Empty);
  db().exec("CREATE TABLE notes (t VARCHAR(10))");
  // One table that is not part of the schema is enough for the Foreign state.
  EXPECT_EQ(schema::inspect(db()).state, S::Foreign);
  db().exec("DROP TABLE notes");
  schema::createSchema(db(), adminHash());
  EXPECT_EQ(schema::inspect(db()).state, S::Current);
  // A version row above kSchemaVersion makes inspect report Newer together with that higher
  // number.
  db().exec("INSERT INTO schema_version (version) VALUES (:v)",
            {{"v", schema::kSchemaVersion + 1}});
  const schema::Inspection newer = schema::inspect(db());
  EXPECT_EQ(newer.state, S::Newer);
  EXPECT_EQ(newer.version, schema::kSchemaVersion + 1);
  // Deleting every row above 1 leaves an older stored version, which inspect reports as Older
  // while kSchemaVersion is above 1.
  db().exec("DELETE FROM schema_version WHERE version > 1");
  EXPECT_EQ(schema::inspect(db()).state, S::Older);
}

TEST_P(EmptyDatabaseTest, InterruptedDemoLeavesTheDatabaseEmptyAndRunsAgain) {
  FixedClock fixed{QDateTime(QDate(2026, 12, 12), QTime(9, 0))};
  // Interrupted after the schema, while the demo shop is being added.
  EXPECT_THROW(schema::initialise(db(), schema::Contents::ShopWithDemo, adminHash(), fixed,
                                  [](const QString& line) {
                                    // The progress callback throws on the first line that mentions
                                    // demo, after the schema tables exist, so the checks below
                                    // show that initialise undid the schema too.
                                    if (line.contains("demo")) throw DbError("interrupted");
                                  }),
               DbError);
  // A depth of 0 shows that the failed initialise left no transaction open.
  EXPECT_EQ(db().transactionDepth(), 0);
  EXPECT_TRUE(db().dialect().tables(db()).isEmpty());
  QStringList said;
  schema::initialise(db(), schema::Contents::ShopWithDemo, adminHash(), fixed,
                     [&](const QString& line) { said << line; });
  EXPECT_EQ(schema::storedVersion(db()), schema::kSchemaVersion);
  // More than 100 goods rows and exactly one ADMIN user show that the second run completed the
  // demo contents.
  EXPECT_GT(db().scalar("SELECT COUNT(*) FROM spzl").toInt(), 100);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM usertable WHERE userid = 'ADMIN'").toInt(), 1);
  EXPECT_GE(said.size(), 2);
}

TEST_P(EmptyDatabaseTest, TillDatabaseHasNoUserUntilTheDownload) {
  FixedClock fixed{QDateTime(QDate(2026, 12, 12), QTime(9, 0))};
  // An empty callback: the till cache is built without progress lines.
  schema::initialise(db(), schema::Contents::TillCache, adminHash(), fixed, {});
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM usertable").toInt(), 0);
  EXPECT_EQ(schema::inspect(db()).state, schema::Inspection::State::Current);
}

KELVO_DB_TEST(EmptyDatabaseTest);

// Typed text is looked for as it stands: % and _ are no wildcards, a backslash is no error.
class SearchTextTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Stops when the base fixture has skipped the test, so no rows are written.
    if (IsSkipped()) return;
    // Under a wildcard reading, 100% would also match 1002's 100ml and A_B would also match 1004's
    // AXB, so an extra row exposes the error.
    for (auto [bm, pm] : {std::pair{"1001", "100%果汁"},
                          {"1002", "100ml果汁"},
                          {"1003", "A_B 饼干"},
                          {"1004", "AXB 饼干"},
                          {"1005", "C:\\路径"}})
      db().exec("INSERT INTO spzl (bm, pm, py, tm, db) VALUES (:bm, :pm, '', :bm, 0)",
                {{"bm", bm}, {"pm", QString::fromUtf8(pm)}});
    // Read as a wildcard, _ would also match s2 and 50% would also match s4.
    for (auto [id, name] :
         {std::pair{"s1", "王_一"}, {"s2", "王二一"}, {"s3", "50%李"}, {"s4", "50元李"}})
      db().exec("INSERT INTO usertable (userid, username, purviewid) VALUES (:id, :name, '04')",
                {{"id", id}, {"name", QString::fromUtf8(name)}});
    // A_ read as a wildcard would also match 102's AX1.
    for (auto [bh, vipid, name] :
         {std::tuple{"101", "A_1", "张%"}, {"102", "AX1", "张三"}, {"103", "B\\1", "李"}})
      db().exec("INSERT INTO vip (bh, vipid, vipname, stoped) VALUES (:bh, :vipid, :name, 0)",
                {{"bh", bh}, {"vipid", vipid}, {"name", QString::fromUtf8(name)}});
  }
};

TEST_P(SearchTextTest, PickersAndTillSearchesFindTheTextAsTyped) {
  struct Case {
    const char* text;
    QStringList goodsFrontDesk, goodsBill;
  };
  // A lone _ finds only 1003, the one name that holds an underscore.
  const Case cases[] = {
      {"100%", {"1001"}, {"1001"}}, {"A_B", {"1003"}, {"1003"}},
      {"_", {"1003"}, {"1003"}},    {"\\", {"1005"}, {"1005"}},
      {"C:\\", {"1005"}, {"1005"}}, {"果汁", {"1001", "1002"}, {"1001", "1002"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(column(GoodsPickerLogic::search(db(), {}, true, text), "bm"), c.goodsFrontDesk);
    EXPECT_EQ(column(GoodsPickerLogic::search(db(), "cgjh", false, text), "bm"), c.goodsBill);
  }
  EXPECT_EQ(column(findSalespeople(db(), "_"), "userid"), QStringList{"s1"});
  EXPECT_EQ(column(findSalespeople(db(), "50%"), "userid"), QStringList{"s3"});
  EXPECT_EQ(column(findSalespeople(db(), QStringLiteral("王")), "userid"),
            QStringList({"s1", "s2"}));

  MemberLogic members(session, prompt);
  EXPECT_EQ(column(members.findAtTill("A_"), "bh"), QStringList{"101"});
  EXPECT_EQ(column(members.findAtTill(QStringLiteral("张%")), "bh"), QStringList{"101"});
  EXPECT_EQ(column(members.findAtTill("\\"), "bh"), QStringList{"103"});
  // An empty error list shows that no search failed, including the ones with a lone backslash.
  EXPECT_TRUE(prompt.dbErrors.isEmpty()) << prompt.dbErrors.join(u'\n').toStdString();
}

TEST_P(SearchTextTest, MemberSearchWithLikeKeepsItsWildcardsAndTakesABackslash) {
  MemberLogic members(session, prompt);
  struct Case {
    const char* op;
    const char* value;
    QStringList found;
  };
  // With like, % and _ keep their wildcard meaning and only the backslash is doubled. So %1
  // matches all three rows and B\1 matches only 103's B\1 text.
  const Case cases[] = {
      {"like", "A_1", {"101", "102"}},  // the user asked for LIKE: _ is any character
      {"like", "%1", {"101", "102", "103"}},
      {"like", "B\\", {}},  // a trailing backslash: no error, no match
      {"like", "B\\1", {"103"}},
      {"=", "A_1", {"101"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.value);
    const auto rows =
        members.search(QStringLiteral("卡号"), c.op, QString::fromUtf8(c.value), true);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(column(*rows, "bh"), c.found);
  }
  EXPECT_TRUE(prompt.dbErrors.isEmpty()) << prompt.dbErrors.join(u'\n').toStdString();
}

KELVO_DB_TEST(SearchTextTest);

TEST(LikePattern, EscapesWhatTheUserDidNotAskFor) {
  // literal puts a backslash before each %, _ and backslash: 50%_a\b becomes 50\%\_a\\b.
  EXPECT_EQ(like::literal("50%_a\\b"), "50\\%\\_a\\\\b");
  EXPECT_EQ(like::contains("x"), "%x%");
  // userPattern leaves % and _ as they are and only doubles the trailing backslash.
  EXPECT_EQ(like::userPattern("%a_\\"), "%a_\\\\");
}
