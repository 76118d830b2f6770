// The till's card search ("%text%" on card number, name and mobile): served by an index
// where the engine has one, also on a database brought up to date by the upgrade ladder,
// so a shop with many members does not read them all at every card look-up.
#include <algorithm>

#include "foundation/Dialect.h"
#include "foundation/schema/Schema.h"
#include "members/Members.h"
#include "support/DbFixture.h"

using namespace kelvo;
using kelvo::test::DbTest;

class CardTextIndexTest : public DbTest {
protected:
  // PostgreSQL only: the indexes the plan of the till's search uses. Plain scans are
  // switched off, or a table this small is always read whole.
  QStringList indexesUsed() {
    db().exec("SET enable_seqscan = off");
    db().exec("SET enable_indexscan = off");
    QString sql = MemberLogic::tillSearchSql(db().dialect());
    for (const char* p : {":vipid", ":vipname", ":mobile"}) sql.replace(QLatin1String(p), "'%5001%'");
    auto q = db().exec("EXPLAIN " + sql);
    QStringList used;
    while (q.next())
      for (const char* ix : {"ix_vip_vipid_part", "ix_vip_vipname_part", "ix_vip_mobile_part"})
        if (q.value(0).toString().contains(QLatin1String(ix))) used << ix;
    db().exec("RESET enable_seqscan");
    db().exec("RESET enable_indexscan");
    used.removeDuplicates();
    used.sort();
    return used;
  }
  QStringList found(const QString& text) {
    MemberLogic logic(session, prompt);
    const RowSet rows = logic.findAtTill(text);
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r) out << rows.value(r, "bh").toString();
    return out;
  }
};

TEST_P(CardTextIndexTest, TillCardSearchUsesTheTextIndexesAlsoAfterAnUpgrade) {
  db().exec("INSERT INTO vip (bh, vipid, vipname, mobile, stoped) VALUES "
            "('101', 'Ka5001234', 'Zhang San', '13900001111', 0), ('102', 'KB7', 'Li Si', '13800002222', 0)");
  const QStringList all{"ix_vip_mobile_part", "ix_vip_vipid_part", "ix_vip_vipname_part"};
  const bool indexed = GetParam() == Engine::PostgreSQL;  // SQLite has no index for '%text%'
  if (indexed) {
    EXPECT_EQ(indexesUsed(), all);
  }

  // A database from before the card indexes has none of them; the ladder adds them.
  for (const QString& ix : all) db().exec("DROP INDEX IF EXISTS " + ix);
  db().exec("UPDATE schema_version SET version = 3");
  if (indexed) {
    EXPECT_EQ(indexesUsed(), QStringList());
  }
  const auto above3 = std::count_if(schema::upgradeSteps().begin(), schema::upgradeSteps().end(),
                                    [](const schema::UpgradeStep& s) { return s.toVersion > 3; });
  EXPECT_EQ(schema::upgrade(db(), schema::upgradeSteps(), {}), above3);
  EXPECT_EQ(schema::storedVersion(db()), schema::kSchemaVersion);
  if (indexed) {
    EXPECT_EQ(indexesUsed(), all);
  }

  // The same cards as before, case ignored, whatever the engine.
  const std::pair<const char*, QStringList> cases[] = {
      {"ka5001", {"101"}}, {"A500", {"101"}}, {"zhang", {"101"}}, {"0000222", {"102"}}, {"K", {"101", "102"}},
      {"nobody", {}}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(found(QString::fromLatin1(text)), expected) << text;
  EXPECT_TRUE(prompt.messages.isEmpty());
}

KELVO_DB_TEST(CardTextIndexTest);
