#include <gtest/gtest.h>

#include "foundation/Dialect.h"
#include "foundation/Transaction.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

// A statement run again and again with other values: the same answers as a statement run
// once, whatever the values hold, and after the session was replaced or a table changed.
class StatementReuseTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    const Dialect& d = db().dialect();
    db().exec(QStringLiteral("CREATE TABLE probe (k %1, t %1, n %2, b %3, at %4)")
                  .arg(d.textType(), d.decimalType(), d.blobType(), d.dateTimeType()));
  }
  bool pg() const { return GetParam() == Engine::PostgreSQL; }
};

TEST_P(StatementReuseTest, ValuesOfEveryKindRoundTripThroughOneStatement) {
  struct Case {
    const char* key;
    QVariant text;
    QVariant number;
    QVariant bytes;
    QVariant at;
  };
  const Case cases[] = {
      {"plain", QStringLiteral("可乐"), 12.5, QByteArray("ab"), QDateTime(QDate(2026, 12, 12), QTime(9, 30, 15, 250))},
      {"quotes", QStringLiteral("it's \"x\" \\ :name ::text"), -0.0001, QByteArray("\0\x01'\\", 4),
       QDateTime(QDate(2026, 1, 1), QTime(0, 0))},
      {"empty", QStringLiteral(""), 0, QByteArray(""), QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59, 999))},
      {"nulls", QVariant(), QVariant(), QVariant(), QVariant()},
      {"null string", QString(), QVariant(), QVariant(), QVariant()},
  };
  const QString insert = QStringLiteral("INSERT INTO probe (k, t, n, b, at) VALUES (:k, :t, :n, :b, :at)");
  for (const Case& c : cases)
    db().exec(insert, {{"k", QString::fromLatin1(c.key)}, {"t", c.text}, {"n", c.number}, {"b", c.bytes}, {"at", c.at}});
  // A name used twice, a cast and a colon in quoted text stay what they were.
  const QString read = QStringLiteral(
      "SELECT t, n, b, at, ':k' AS lit, CAST(:k AS TEXT) || '' AS again FROM probe WHERE k = :k");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto row = db().first(read, {{"k", QString::fromLatin1(c.key)}});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(0).isNull(), c.text.isNull() || c.text.toString().isNull());
    if (!c.text.isNull() && !c.text.toString().isNull()) {
      EXPECT_EQ(row->value(0).toString(), c.text.toString());
    }
    EXPECT_EQ(row->value(1).isNull(), c.number.isNull());
    if (!c.number.isNull()) {
      EXPECT_DOUBLE_EQ(row->value(1).toDouble(), c.number.toDouble());
    }
    EXPECT_EQ(row->value(2).isNull(), c.bytes.isNull());
    if (!c.bytes.isNull()) {
      EXPECT_EQ(row->value(2).toByteArray(), c.bytes.toByteArray());
    }
    EXPECT_EQ(Db::toDateTime(row->value(3)), c.at.toDateTime());
    EXPECT_EQ(row->value(4).toString(), QStringLiteral(":k"));
    EXPECT_EQ(row->value(5).toString(), QString::fromLatin1(c.key));
  }
  // Rows changed by a reused statement are counted as usual.
  const QString bump = QStringLiteral("UPDATE probe SET n = COALESCE(n, 0) + :d WHERE k <> :k");
  EXPECT_EQ(db().execAffected(bump, {{"d", 1}, {"k", QStringLiteral("plain")}}), 4);
  EXPECT_EQ(db().execAffected(bump, {{"d", 1}, {"k", QStringLiteral("none")}}), 5);
  // Rows streamed by a reused statement.
  for (int round = 0; round < 2; ++round) {
    auto q = db().stream(QStringLiteral("SELECT k FROM probe WHERE n > :n ORDER BY k"), {{"n", -100}});
    int rows = 0;
    while (q.next()) ++rows;
    EXPECT_EQ(rows, 5);
  }
}

TEST_P(StatementReuseTest, AReadRunsAgainOnTheSessionThatReplacedALostOne) {
  const QString read = QStringLiteral("SELECT t FROM probe WHERE k = :k");
  db().exec("INSERT INTO probe (k, t) VALUES ('a', 'one')");
  EXPECT_EQ(db().scalar(read, {{"k", "a"}}).toString(), "one");
  if (pg()) {
    const QVariant pid = db().scalar("SELECT pg_backend_pid()");
    auto admin = scratch->connectAgain("admin");
    admin->exec("SELECT pg_terminate_backend(:p)", {{"p", pid}});
  } else {
    db().reopen();
  }
  EXPECT_EQ(db().scalar(read, {{"k", "a"}}).toString(), "one");
  // A write on the new session works too.
  db().exec("UPDATE probe SET t = :t WHERE k = :k", {{"t", "two"}, {"k", "a"}});
  EXPECT_EQ(db().scalar(read, {{"k", "a"}}).toString(), "two");
}

TEST_P(StatementReuseTest, ATableChangedByAnotherConnectionIsReadInItsNewShape) {
  const QString read = QStringLiteral("SELECT * FROM probe WHERE k = :k");
  db().exec("INSERT INTO probe (k, t) VALUES ('a', 'one')");
  EXPECT_EQ(db().first(read, {{"k", "a"}})->count(), 5);
  // By another connection (PostgreSQL only: the embedded driver cannot read a row whose
  // width another connection changed since its last statement).
  if (pg()) {
    auto other = scratch->connectAgain("other");
    other->exec(QStringLiteral("ALTER TABLE probe ADD COLUMN extra %1").arg(db().dialect().textType()));
  } else {
    db().exec(QStringLiteral("ALTER TABLE probe ADD COLUMN extra %1").arg(db().dialect().textType()));
  }
  auto row = db().first(read, {{"k", "a"}});
  ASSERT_TRUE(row);
  EXPECT_EQ(row->count(), 6);
  // The same on this connection, inside a transaction.
  db().exec("ALTER TABLE probe ADD COLUMN more integer");
  Transaction tx(db());
  EXPECT_EQ(db().first(read, {{"k", "a"}})->count(), 7);
  tx.commit();
}

TEST_P(StatementReuseTest, AWorkTableOfARolledBackTransactionIsCreatedAgain) {
  const QString create = db().dialect().createTransactionTable(QStringLiteral("work_rows"), QStringLiteral("n integer"));
  {
    Transaction tx(db());
    db().execOnce(create);
    db().exec("INSERT INTO work_rows (n) VALUES (:n)", {{"n", 7}});
  }  // rolled back: the table is gone with it, a statement prepared meanwhile stays
  for (int round = 0; round < 2; ++round) {
    Transaction tx(db());
    db().execOnce(create);
    db().exec("DELETE FROM work_rows");
    db().exec("INSERT INTO work_rows (n) VALUES (:n)", {{"n", round}});
    db().exec("INSERT INTO work_rows (n) VALUES (:n)", {{"n", 0}});
    EXPECT_EQ(db().scalar("SELECT SUM(n) FROM work_rows").toInt(), round);
    tx.commit();
  }
  db().reopen();  // a new session has no work tables yet
  Transaction tx(db());
  db().execOnce(create);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM work_rows").toInt(), 0);
  tx.commit();
}

KELVO_DB_TEST(StatementReuseTest);

// Reading a whole result at once gives every value as the row-by-row read does: kind,
// null and value, for none, one and many rows, and the connection goes on as before.
class ReadAllTest : public DbTest {};

TEST_P(ReadAllTest, GivesTheValuesTheRowByRowReadGives) {
  const Dialect& d = db().dialect();
  db().exec(QStringLiteral("CREATE TABLE probe (k %1, t %1, i %2, n %3, f %4, b %5, at %6)")
                .arg(d.textType(), d.integerType(), d.decimalType(), d.flagType(), d.blobType(), d.dateTimeType()));
  struct Row {
    QString key;
    QVariant text, integer, number, flag, bytes, at;
  };
  const QList<Row> rows{
      {"a", QStringLiteral("可口可乐 500ml"), 7, 3.25, 1, QByteArray("\x00\x01\xff", 3),
       QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58, 123))},
      {"b", QString(""), 0, 0.0, 0, QByteArray(""), QDateTime(QDate(2026, 1, 1), QTime(0, 0))},
      {"c", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
      {"d", QStringLiteral("Zz€😀\t'\""), -2147483647, -0.0001, 1, QByteArray("x"), QVariant()},
  };
  for (const Row& r : rows)
    db().exec("INSERT INTO probe (k, t, i, n, f, b, at) VALUES (:k, :t, :i, :n, :f, :b, :at)",
              {{"k", r.key}, {"t", r.text}, {"i", r.integer}, {"n", r.number}, {"f", r.flag}, {"b", r.bytes},
               {"at", r.at}});
  const QString select = QStringLiteral("SELECT k AS Key, t, i, n, f, b, at, %1 AS AtText, i + 1 AS next, "
                                        "COUNT(*) OVER () AS total, n * 2 AS twice, i > 0 AS positive FROM probe ")
                             .arg(d.dateTimeAsText(QStringLiteral("at")));
  const QList<QPair<QString, Params>> reads{
      {select + "ORDER BY k", {}},
      {select + "WHERE k > :after ORDER BY k", {{"after", QStringLiteral("a")}}},
      {select + "WHERE k = :k", {{"k", QStringLiteral("c")}}},
      {select + "WHERE k = :k", {{"k", QStringLiteral("none")}}},
  };
  for (int pass = 0; pass < 2; ++pass) {  // the second time through statements already used
    for (const auto& [sql, params] : reads) {
      SCOPED_TRACE(sql.toStdString());
      QSqlQuery q = db().stream(sql, params);
      const RowSet expected = RowSet::fromQuery(q);
      const RowSet got = db().readAll(sql, params);
      EXPECT_TRUE(got.isOpen());
      EXPECT_EQ(got.columns(), expected.columns());
      ASSERT_EQ(got.rowCount(), expected.rowCount());
      for (int r = 0; r < got.rowCount(); ++r)
        for (int c = 0; c < got.columnCount(); ++c) {
          SCOPED_TRACE(QStringLiteral("row %1 %2").arg(r).arg(got.columns()[c]).toStdString());
          const QVariant a = got.value(r, c), b = expected.value(r, c);
          EXPECT_EQ(a.metaType(), b.metaType());
          EXPECT_EQ(a.isNull(), b.isNull());
          EXPECT_EQ(a, b);
        }
      // The connection serves the next statement.
      EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM probe").toInt(), 4);
    }
  }
}

KELVO_DB_TEST(ReadAllTest);
