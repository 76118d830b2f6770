// The part searches of the goods pickers and the goods list ("%text%") on name, pinyin,
// code and barcode: served by an index where the engine has one, also on a database
// brought up to date by the upgrade ladder.
#include "foundation/Dialect.h"
#include "foundation/schema/Schema.h"
#include "masterdata/SelectSP.h"
#include "support/DbFixture.h"

using namespace kelvo;
using kelvo::test::DbTest;

class GoodsTextIndexTest : public DbTest {
protected:
  // PostgreSQL only: the indexes the plan of the front-desk search uses. Plain scans are
  // switched off, or a table this small is always read whole.
  QStringList indexesUsed() {
    db().exec("SET enable_seqscan = off");
    db().exec("SET enable_indexscan = off");
    QString sql = GoodsPickerLogic::searchSql(db().dialect(), {}, true);
    for (const char* p : {":pm", ":py", ":bm", ":tm"}) sql.replace(QLatin1String(p), "'%ola z%'");
    auto q = db().exec("EXPLAIN " + sql);
    QStringList used;
    while (q.next())
      for (const char* ix : {"ix_spzl_pm_part", "ix_spzl_py_part", "ix_spzl_bm_part", "ix_spzl_tm_part"})
        if (q.value(0).toString().contains(QLatin1String(ix))) used << ix;
    db().exec("RESET enable_seqscan");
    db().exec("RESET enable_indexscan");
    used.removeDuplicates();
    used.sort();
    return used;
  }
};

TEST_P(GoodsTextIndexTest, PartSearchesUseTheTextIndexesAlsoAfterAnUpgrade) {
  db().exec("INSERT INTO spzl (bm, tm, pm, py, sj) VALUES ('100000', '6901', 'Cola Zero', 'KLZ', 3)");
  const QStringList all{"ix_spzl_bm_part", "ix_spzl_pm_part", "ix_spzl_py_part", "ix_spzl_tm_part"};
  const bool indexed = GetParam() == Engine::PostgreSQL;  // SQLite has no index for '%text%'
  if (indexed) {
    EXPECT_EQ(indexesUsed(), all);
  }

  // A database of the first version has none of them; the ladder adds them.
  for (const QString& ix : all) db().exec("DROP INDEX IF EXISTS " + ix);
  db().exec("UPDATE schema_version SET version = 1");
  if (indexed) {
    EXPECT_EQ(indexesUsed(), QStringList());
  }
  EXPECT_EQ(schema::upgrade(db(), schema::upgradeSteps(), {}), int(schema::upgradeSteps().size()));  // every later step
  EXPECT_EQ(schema::storedVersion(db()), schema::kSchemaVersion);
  if (indexed) {
    EXPECT_EQ(indexesUsed(), all);
  }
  EXPECT_EQ(GoodsPickerLogic::search(db(), {}, true, "OLA z").rowCount(), 1);
}

KELVO_DB_TEST(GoodsTextIndexTest);
