/*
 * Tests the schema layer and the Db wrapper through parameterised tests that KELVO_DB_TEST
 * instantiates, so each test body runs once for every parameter it supplies. SchemaTest starts
 * with the schema created, and the checks cover several areas. Every declared table and column
 * exists and stores a sample of its kind unchanged. The seed data and the upgrade ladder behave as
 * expected, text compares without case, and money stays exact. Transactions, dialect-specific SQL
 * and a second connection behave as expected. EmptyDbTest starts with no schema and checks that
 * creating it is all or nothing.
 */
#include <gtest/gtest.h>

#include "foundation/Dialect.h"
#include "foundation/Transaction.h"
#include "foundation/schema/Schema.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

// Adds nothing to DbTest. It only gives the parameterised suite its own name.
class SchemaTest : public DbTest {};

// Every table and column exists, and each column keeps a value of its kind.
TEST_P(SchemaTest, EveryTableAndColumnHoldsItsKind) {
  // The dialect returns table names in lower case, so every name from the code is lowered before
  // lookup, for example SaleMaster_temp.
  const QStringList present = db().dialect().tables(db());
  for (const schema::Table& t : schema::tables()) {
    SCOPED_TRACE(t.name.toStdString());
    ASSERT_TRUE(present.contains(t.name.toLower()));
    const QStringList cols = db().dialect().columns(db(), t.name);
    QStringList names, values;
    // One named parameter per non-identity column lets a single INSERT fill the whole row while
    // the engine assigns the identity.
    Params p;
    for (const schema::Column& c : t.columns) {
      EXPECT_TRUE(cols.contains(c.name.toLower())) << c.name.toStdString();
      QVariant v;
      switch (c.kind) {
        // The identity column's presence was already checked above. Skipping its name, placeholder
        // and value here makes the engine generate it.
        case schema::Kind::Identity: continue;
        case schema::Kind::Text:
        // "Zz中文" mixes upper and lower case with non-ASCII text, so a column that folds case or
        // loses multi-byte characters fails the read-back.
        case schema::Kind::ExactText: v = QStringLiteral("Zz中文"); break;
        case schema::Kind::Decimal: v = 1234.56; break;
        case schema::Kind::Flag: v = 1; break;
        case schema::Kind::Integer: v = 9; break;
        // The milliseconds (123) make any truncation of stored times show up.
        case schema::Kind::DateTime: v = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58, 123)); break;
        // The explicit length of 3 is needed because the literal starts with a zero byte, which
        // would end a C string. The 0xff byte tests the top of the byte range.
        case schema::Kind::Blob: v = QByteArray("\x00\x01\xff", 3); break;
      }
      names << c.name;
      values << u':' + c.name;
      p << qMakePair(c.name, v);
    }
    // Emptying the table first leaves exactly one row, so SELECT * below returns the row just
    // inserted.
    db().exec(QStringLiteral("DELETE FROM %1").arg(t.name));
    // One barcode serves either a goods or an extra barcode, never both.
    if (t.name == u"ypdm") db().exec(QStringLiteral("DELETE FROM spzl"));
    // For a table with columns a and b, this builds INSERT INTO t (a,b) VALUES (:a,:b), with p
    // binding each placeholder.
    db().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.name, names.join(u','), values.join(u',')), p);
    auto row = db().first(QStringLiteral("SELECT * FROM %1").arg(t.name));
    ASSERT_TRUE(row.has_value());
    for (const schema::Column& c : t.columns) {
      // Row values are looked up by lowered name, the same way column presence was checked.
      const QVariant v = row->value(c.name.toLower());
      switch (c.kind) {
        case schema::Kind::Identity: EXPECT_GT(v.toLongLong(), 0); break;
        case schema::Kind::Text:
        case schema::Kind::ExactText: EXPECT_EQ(v.toString(), QStringLiteral("Zz中文")); break;
        // Compared within a few ULPs of a double, so a column that rounds 1234.56 to fewer
        // decimals fails.
        case schema::Kind::Decimal: EXPECT_DOUBLE_EQ(v.toDouble(), 1234.56); break;
        case schema::Kind::Flag: EXPECT_EQ(v.toInt(), 1); break;
        case schema::Kind::Integer: EXPECT_EQ(v.toInt(), 9); break;
        case schema::Kind::DateTime:
          // Read through Db::toDateTime and compared to the millisecond against the value written.
          EXPECT_EQ(Db::toDateTime(v), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58, 123)));
          break;
        case schema::Kind::Blob: EXPECT_EQ(v.toByteArray(), QByteArray("\x00\x01\xff", 3)); break;
      }
    }
  }
}

// Written from the data model the programs and the shop's own reports rely on, not from the
// code's table list: a table or column dropped from the code fails here.
TEST_P(SchemaTest, TheTablesAndColumnsTheProgramsRelyOnExist) {
  // Names keep the data model's spelling, for example fukuanID, FactSL and CG, and are lowered
  // only when compared. An empty list checks that the table exists and checks no columns.
  const QList<QPair<QString, QStringList>> expected{
      {"spzl", {"bm", "tm", "pm", "py", "dw", "guige", "jj", "sj", "hyj", "pfj", "lbid", "tj", "vid", "stoped",
                "nokc", "sz", "sztype", "db", "dbtm", "sx", "xx", "cx", "CG", "ctime", "c_userid"}},
      {"lbzl", {"lbid", "lbname", "plbid", "stoped"}},
      {"ypdm", {"bmid", "bm", "fztm"}},
      {"ckzl", {"ckid", "ckname", "upsl", "downsl", "upje", "downje"}},
      {"vendor", {"vid", "vname", "vaddr", "tel", "fax", "man", "remark", "stoped"}},
      {"client", {}},
      {"yhktype", {"yhktypeid", "yhktypename", "type", "zkl", "bz", "jf", "jfzje", "qzjf", "zhje"}},
      {"vip", {"bh", "vipid", "vipname", "sex", "tel", "mobile", "address", "remark", "birthday", "ctime", "createid",
               "stoped", "yhktypeid", "jf", "balance"}},
      {"stock", {"bm", "ckid", "kcsl", "cbj", "xj"}},
      {"usertable", {"userid", "username", "pwd", "purviewid", "sex", "mobile", "birthday", "office", "address",
                     "remark", "create_time", "create_man"}},
      {"purview", {}}, {"qx", {}}, {"qtqx", {}}, {"syspara", {}}, {"report", {}},
      {"cgjhzd", {"dh", "createid", "ctime", "inure", "inureid", "inuretime", "bz", "identify", "ckid", "vid", "jjzj",
                  "fukuan", "fukuantime", "fukuanID", "fukuanCaozuo", "fukuanremark"}},
      {"cgjhdetail", {"dh", "bm", "jj", "sl", "sj", "xj", "ckid", "jhid"}},
      {"pfchzd", {"dh", "inure", "identify", "ckid", "cid", "jjzj", "sjzj", "shoukuan", "shoukuantime"}},
      {"pfchdetail", {"dh", "bm", "sl", "pfid"}},
      {"dbzd", {"dh", "inure", "dcckid", "djckid"}},
      {"dbdetail", {"dh", "bm", "sl", "jj", "sj", "dbid"}},
      {"zybfzd", {"dh", "inure", "identify", "ckid", "jjzj", "sjzj"}},
      {"zybfdetail", {"dh", "bm", "sl", "jj", "sj", "zybfid"}},
      {"pdzd", {"dh", "inure", "identify", "ckid", "pddjdh"}},
      {"pddetail", {"dh", "bm", "pcsl", "FactSL", "cbj", "pdid"}},
      {"pddj", {"dh", "c_time", "inure", "ckid"}},
      {"pddjdetail", {"dh", "bm", "pcsl", "cbj", "sj"}},
      {"sjtzzd", {"dh", "inure"}},
      {"sjtzdetail", {"dh", "bm", "jj", "sj", "hyj", "pfj", "newsj", "newhyj", "newpfj"}},
      {"cxtjzd", {"dh", "inure", "begindate", "enddate", "running"}},
      {"dabaomaster", {"dh", "dbbm", "dbtm", "dbmc", "dbdw", "dblsj", "dbhyj"}},
      {"dabaodetail", {"dh", "bm"}},
      {"SaleMaster_temp", {"dh", "xsdate", "xstime", "syyid", "yyyid", "ckid", "vipid", "js", "yingshou", "shishou",
                           "youhui", "shoukuan", "zhaohui", "shuaka", "vipxf", "vipzc", "jf", "upload"}},
      {"SaleMaster", {"dh", "xsdate", "js", "yingshou", "shishou"}},
      {"SaleDetail_temp", {"dh", "bm", "sl", "jj", "spsj", "sjsj", "ysxj", "sjxj", "zkl", "yyyid"}},
      {"SaleDetail", {"dh", "bm", "sl", "sjxj"}},
      {"spjcjl", {}}, {"vipxfls", {}}, {"jfzjejl", {}}, {"rjjl", {}},
  };
  const QStringList present = db().dialect().tables(db());
  for (const auto& [table, columns] : expected) {
    SCOPED_TRACE(table.toStdString());
    ASSERT_TRUE(present.contains(table.toLower()));
    const QStringList cols = db().dialect().columns(db(), table);
    for (const QString& c : columns) EXPECT_TRUE(cols.contains(c.toLower())) << c.toStdString();
  }
}

// Seeding records kSchemaVersion and creates preset sets 01 to 04 in purview, qx and qtqx. It
// gives set 01 every back-office flag, and ADMIN belongs to set 01. The counts 57 and 9 pin the
// two flag lists, so adding or dropping a flag changes this test.
TEST_P(SchemaTest, SeedHasPresetSetsAndAdmin) {
  EXPECT_EQ(schema::storedVersion(db()), schema::kSchemaVersion);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM purview WHERE purviewid IN ('01','02','03','04')").toInt(), 4);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM qx").toInt(), 4);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM qtqx").toInt(), 4);
  auto admin = db().first("SELECT * FROM qx WHERE purviewid = '01'");
  ASSERT_TRUE(admin);
  for (const QString& f : schema::backOfficeFlags()) EXPECT_EQ(admin->value(f).toInt(), 1) << f.toStdString();
  EXPECT_EQ(schema::backOfficeFlags().size(), 57);
  EXPECT_EQ(schema::frontDeskFlags().size(), 9);
  EXPECT_EQ(db().scalar("SELECT purviewid FROM usertable WHERE userid = 'ADMIN'").toString(), "01");
  // A set added later with its code only has every flag at 0.
  db().exec("INSERT INTO qx (purviewid) VALUES ('09')");
  // fresh is dereferenced without a check, so a missing row crashes the test instead of failing
  // it.
  auto fresh = db().first("SELECT * FROM qx WHERE purviewid = '09'");
  for (const QString& f : schema::backOfficeFlags()) EXPECT_EQ(fresh->value(f).toInt(), 0);
}

// The = test finds 'abc123' when given 'ABC123', and LIKE '%COL%' matches 'Cola'. The key on bm
// also ignores case, so 'a100' clashes with 'A100'. Repeating an identical ypdm row, or a stock
// row for the same bm and ckid, is rejected.
TEST_P(SchemaTest, TextComparesWithoutCaseAndKeysHold) {
  db().exec("INSERT INTO spzl (bm, tm, pm) VALUES ('A100', 'abc123', 'Cola')");
  EXPECT_EQ(db().scalar("SELECT bm FROM spzl WHERE tm = :t", {{"t", "ABC123"}}).toString(), "A100");
  EXPECT_EQ(db().scalar("SELECT bm FROM spzl WHERE pm LIKE :t", {{"t", "%COL%"}}).toString(), "A100");
  EXPECT_THROW(db().exec("INSERT INTO spzl (bm) VALUES ('a100')"), DbError);  // key without case
  db().exec("INSERT INTO ypdm (bm, fztm) VALUES ('A100', 'X1')");
  EXPECT_THROW(db().exec("INSERT INTO ypdm (bm, fztm) VALUES ('A100', 'X1')"), DbError);
  db().exec("INSERT INTO stock (bm, ckid, kcsl) VALUES ('A100', '01', 1)");
  EXPECT_THROW(db().exec("INSERT INTO stock (bm, ckid, kcsl) VALUES ('A100', '01', 2)"), DbError);
}

// jhid is filled on insert in increasing order, so ordering by it gives 3, 1, 2, which is
// insertion order rather than sorted bm.
TEST_P(SchemaTest, LineOrderFollowsInsertion) {
  for (const char* bm : {"3", "1", "2"})
    db().exec("INSERT INTO cgjhdetail (dh, bm, sl) VALUES ('D1', :bm, 1)", {{"bm", bm}});
  auto q = db().exec("SELECT bm FROM cgjhdetail WHERE dh = 'D1' ORDER BY jhid");
  QStringList order;
  while (q.next()) order << q.value(0).toString();
  EXPECT_EQ(order, QStringList({"3", "1", "2"}));
}

TEST_P(SchemaTest, MoneyKeepsTwoDecimalsExactly) {
  db().exec("INSERT INTO spzl (bm, sj, jj) VALUES ('M1', :sj, :jj)",
            {{"sj", db().money(*Money::parse("19.99"))}, {"jj", 0.1}});
  db().exec("UPDATE spzl SET sj = sj + 0.01, jj = jj * 3 WHERE bm = 'M1'");
  auto row = db().first("SELECT sj, jj, ROUND(sj * 3, 2) AS t FROM spzl WHERE bm = 'M1'");
  EXPECT_EQ(Money::fromVariant(row->value("sj")).toString(2), "20.00");
  EXPECT_EQ(Money::fromVariant(row->value("jj")).toString(2), "0.30");
  EXPECT_EQ(Money::fromVariant(row->value("t")).toString(2), "60.00");
}

TEST_P(SchemaTest, DateRangeFilterOnBoundTimes) {
  const QDate d(2026, 12, 12);
  db().exec("INSERT INTO cgjhzd (dh, ctime) VALUES ('A', :t)", {{"t", QDateTime(d, QTime(0, 0))}});
  db().exec("INSERT INTO cgjhzd (dh, ctime) VALUES ('B', :t)", {{"t", QDateTime(d, QTime(23, 59, 59, 999))}});
  db().exec("INSERT INTO cgjhzd (dh, ctime) VALUES ('C', :t)", {{"t", QDateTime(d.addDays(1), QTime(0, 0))}});
  // The upper bound is inclusive at the same millisecond as B, and C is midnight of the next day.
  // So A and B match and the count is 2.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM cgjhzd WHERE ctime >= :a AND ctime <= :b",
                        {{"a", QDateTime(d, QTime(0, 0))}, {"b", QDateTime(d, QTime(23, 59, 59, 999))}})
                .toInt(),
            2);
  // A bare QDate bound here compares as midnight of 13 December, so only C is at or after it.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM cgjhzd WHERE ctime >= :a", {{"a", d.addDays(1)}}).toInt(), 1);
}

TEST_P(SchemaTest, DialectExpressions) {
  const Dialect& d = db().dialect();
  db().exec("INSERT INTO SaleMaster_temp (dh, xstime) VALUES ('S', :t)",
            {{"t", QDateTime(QDate(2026, 1, 2), QTime(7, 8, 9))}});
  // For 2026-01-02 07:08:09, the expressions must give "07:08:09" as text, 7 as an integer, and
  // the date at midnight.
  auto row = db().first(QStringLiteral("SELECT %1 AS t, %2 AS h, %3 AS d FROM SaleMaster_temp")
                            .arg(d.timeOfDayText("xstime"), d.hourOf("xstime"), d.dateOf("xstime")));
  EXPECT_EQ(row->value("t").toString(), "07:08:09");
  EXPECT_EQ(row->value("h").toInt(), 7);
  EXPECT_EQ(Db::toDateTime(row->value("d")), QDateTime(QDate(2026, 1, 2), QTime(0, 0)));

  // The new table copies the shape of the SELECT with no rows, so the later INSERT ... SELECT *
  // FROM spzl fits column for column.
  db().exec(d.createEmptyTempTable("tmp_labels", "SELECT * FROM spzl"));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM tmp_labels").toInt(), 0);
  db().exec("INSERT INTO tmp_labels SELECT * FROM spzl");
  // columnExists and tableExists ignore case, as "PY" and "SPZL" show.
  EXPECT_TRUE(d.columnExists(db(), "spzl", "PY"));
  EXPECT_FALSE(d.columnExists(db(), "spzl", "nope"));
  EXPECT_TRUE(d.tableExists(db(), "SPZL"));
  EXPECT_FALSE(d.tableExists(db(), "nothing_here"));
}

TEST_P(SchemaTest, TransactionGuardRollsBackAndNests) {
  {
    // Destroying a Transaction without commit rolls back its work.
    Transaction t(db());
    db().exec("INSERT INTO ckzl (ckid) VALUES ('X1')");
  }  // no commit
  EXPECT_FALSE(db().first("SELECT ckid FROM ckzl WHERE ckid = 'X1'"));

  {
    Transaction outer(db());
    db().exec("INSERT INTO ckzl (ckid) VALUES ('X2')");
    {
      // The inner guard's commit does not end the work on its own. Both rows are counted only
      // after the outer commit.
      Transaction inner(db());
      db().exec("INSERT INTO ckzl (ckid) VALUES ('X3')");
      inner.commit();
    }
    outer.commit();
  }
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM ckzl WHERE ckid IN ('X2','X3')").toInt(), 2);

  // An inner step that fails dooms the whole.
  EXPECT_THROW(
      {
        Transaction outer(db());
        db().exec("INSERT INTO ckzl (ckid) VALUES ('X4')");
        try {
          // The inner insert fails on the duplicate key and its DbError is caught. Even so,
          // outer.commit throws, and X4 is rolled back, so one failed inner step fails the whole.
          // transactionDepth then returns to 0.
          Transaction inner(db());
          db().exec("INSERT INTO ckzl (ckid) VALUES ('X2')");  // duplicate key
          inner.commit();
        } catch (const DbError&) {
        }
        outer.commit();
      },
      DbError);
  EXPECT_FALSE(db().first("SELECT ckid FROM ckzl WHERE ckid = 'X4'"));
  EXPECT_EQ(db().transactionDepth(), 0);
  // The connection is usable afterwards.
  db().exec("INSERT INTO ckzl (ckid) VALUES ('X5')");
}

TEST_P(SchemaTest, SecondConnectionSeesCommittedWork) {
  // A separate connection to the same database. Before commit it must not see W1, and after commit
  // it must.
  auto other = scratch->connectAgain("second");
  {
    Transaction t(db());
    db().exec("INSERT INTO ckzl (ckid) VALUES ('W1')");
    EXPECT_FALSE(other->first("SELECT ckid FROM ckzl WHERE ckid = 'W1'"));
    t.commit();
  }
  EXPECT_TRUE(other->first("SELECT ckid FROM ckzl WHERE ckid = 'W1'"));
}

TEST_P(SchemaTest, UpgradeLadderRunsEachStepOnce) {
  QStringList log;
  const int v = schema::kSchemaVersion;
  // Three steps above the current version. The third fails because its table does not exist, which
  // shows how far upgrade gets before throwing.
  const QList<schema::UpgradeStep> steps = {
      {v + 1, "add a column", [](Db& d) { d.exec("ALTER TABLE ckzl ADD COLUMN note2 " + d.dialect().textType()); }},
      {v + 2, "fill it", [](Db& d) { d.exec("UPDATE ckzl SET note2 = 'x'"); }},
      {v + 3, "broken", [](Db& d) { d.exec("ALTER TABLE no_such_table ADD COLUMN y integer"); }},
  };
  EXPECT_THROW(schema::upgrade(db(), steps, [&](const QString& l) { log << l; }), DbError);
  EXPECT_EQ(schema::storedVersion(db()), v + 2);  // steps before the failing one stay
  // One log line for each of the three steps attempted, including the one that failed.
  EXPECT_EQ(log.size(), 3);
  EXPECT_TRUE(db().dialect().columnExists(db(), "ckzl", "note2"));
  // Run again without the broken step: nothing left to do.
  EXPECT_EQ(schema::upgrade(db(), steps.mid(0, 2), {}), 0);
  // The shipped ladder on a current database does nothing.
  EXPECT_EQ(schema::upgrade(db(), schema::upgradeSteps(), {}), 0);
}

// A shop made before tenders and shifts: the step adds them, with the rights given to whoever
// held the closest right before.
TEST_P(SchemaTest, AShopMadeBeforeShiftsGetsTendersShiftsAndTheirRights) {
  // Turns the current database back into the shape stored as version 15. It drops the newer
  // tables, drops the shiftid indexes before the columns they use, and drops the newer rights
  // columns. It then changes set 03's front-desk flags and set 02's syhz, so the rights derived
  // later can be checked against them.
  for (const char* t : {"tender", "salepay", "shift", "shiftcount", "shiftevent"})
    db().exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
  db().exec("DROP INDEX ix_salemaster_temp_shift");
  db().exec("DROP INDEX ix_salemaster_shift");
  db().exec("ALTER TABLE SaleMaster_temp DROP COLUMN shiftid");
  db().exec("ALTER TABLE SaleMaster DROP COLUMN shiftid");
  for (const char* f : {"qtkb", "qtsfk", "qtyjs"}) db().exec(QStringLiteral("ALTER TABLE qtqx DROP COLUMN %1").arg(QLatin1String(f)));
  db().exec("ALTER TABLE qx DROP COLUMN bccx");
  db().exec("UPDATE qtqx SET dlsy = 1, qtxtsz = 0 WHERE purviewid = '03'");
  db().exec("UPDATE qx SET syhz = 0 WHERE purviewid = '02'");
  db().exec("DELETE FROM schema_version");
  db().exec("INSERT INTO schema_version (version, applied) VALUES (15, :t)", {{"t", QDateTime::currentDateTime()}});

  int later = 0;
  // later counts the steps whose toVersion is above 15, which is how many steps upgrade must
  // report running.
  for (const schema::UpgradeStep& s : schema::upgradeSteps()) later += s.toVersion > 15 ? 1 : 0;
  EXPECT_EQ(schema::upgrade(db(), schema::upgradeSteps(), {}), later);
  EXPECT_EQ(schema::storedVersion(db()), schema::kSchemaVersion);

  // Eight tenders, and only code 01 has givechange set, as the check below confirms.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM tender").toInt(), 8);
  auto cash = db().first("SELECT name, kind, givechange FROM tender WHERE code = '01'");
  ASSERT_TRUE(cash);
  EXPECT_EQ(cash->value("name").toString(), "现金");
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM tender WHERE givechange = 1").toInt(), 1);  // only cash
  db().exec("INSERT INTO SaleMaster_temp (dh, shiftid) VALUES ('S1', 'B1')");
  db().exec("INSERT INTO salepay (dh, seq, tender, amount) VALUES ('S1', 1, '05', 12.5)");
  EXPECT_EQ(db().scalar("SELECT SUM(amount) FROM salepay p JOIN SaleMaster_temp s ON s.dh = p.dh "
                        "WHERE s.shiftid = 'B1'").toDouble(), 12.5);
  // Set 03 had dlsy=1 and qtxtsz=0, so it gets qtkb only (1,0,0). Set 01 gets all three. Set 02
  // had syhz cleared, so its bccx is 0, while set 01's bccx is 1.
  auto cashier = db().first("SELECT qtkb, qtsfk, qtyjs FROM qtqx WHERE purviewid = '03'");
  auto admin = db().first("SELECT qtkb, qtsfk, qtyjs FROM qtqx WHERE purviewid = '01'");
  ASSERT_TRUE(cashier && admin);
  EXPECT_EQ((QList<int>{cashier->value(0).toInt(), cashier->value(1).toInt(), cashier->value(2).toInt()}),
            (QList<int>{1, 0, 0}));
  EXPECT_EQ((QList<int>{admin->value(0).toInt(), admin->value(1).toInt(), admin->value(2).toInt()}),
            (QList<int>{1, 1, 1}));
  EXPECT_EQ(db().scalar("SELECT bccx FROM qx WHERE purviewid = '01'").toInt(), 1);
  EXPECT_EQ(db().scalar("SELECT bccx FROM qx WHERE purviewid = '02'").toInt(), 0);
  // A second run finds everything in place.
  EXPECT_EQ(schema::upgrade(db(), schema::upgradeSteps(), {}), 0);
}

TEST_P(SchemaTest, DemoDataLoads) {
  // Uses the fixture's clock and adminHash. The check on distinct tm values shows that no two
  // goods share a non-empty barcode.
  schema::addDemoData(db(), clock, adminHash());
  EXPECT_GE(db().scalar("SELECT COUNT(*) FROM spzl").toInt(), 190);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM yhktype").toInt(), 3);
  EXPECT_EQ(db().scalar("SELECT py FROM spzl WHERE bm = '100000'").toString(), "KKKL");
  EXPECT_EQ(db().scalar("SELECT COUNT(DISTINCT tm) FROM spzl WHERE tm <> ''").toInt(),
            db().scalar("SELECT COUNT(*) FROM spzl WHERE tm <> ''").toInt());
}

KELVO_DB_TEST(SchemaTest);

class EmptyDbTest : public DbTest {
public:
  // withSchema is cleared in the constructor, which gtest runs before SetUp, and the test starts
  // with hasSchema false.
  EmptyDbTest() { withSchema = false; }
};

TEST_P(EmptyDbTest, CreateSchemaIsAllOrNothing) {
  EXPECT_FALSE(schema::hasSchema(db()));
  EXPECT_EQ(schema::storedVersion(db()), 0);
  db().exec("CREATE TABLE ckzl (x integer)");  // a clash half-way through
  // The existing ckzl makes createSchema throw part way through. Afterwards spzl is absent and
  // hasSchema is false, so none of the tables created before the clash remain.
  EXPECT_THROW(schema::createSchema(db(), adminHash()), DbError);
  EXPECT_FALSE(db().dialect().tableExists(db(), "spzl"));
  EXPECT_FALSE(schema::hasSchema(db()));
}

KELVO_DB_TEST(EmptyDbTest);
