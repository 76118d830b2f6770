#include <gtest/gtest.h>

#include <functional>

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

// A list read in key order, part after part: the rows, kinds and values a single read of the
// same statement gives, for any start and length, and the connection goes on as before.
class ReadKeyedTest : public DbTest {
protected:
  static constexpr int kRows = 3000;
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    const Dialect& d = db().dialect();
    db().exec(QStringLiteral("CREATE TABLE probe (k %1 PRIMARY KEY, t %1, i %2, n %3, f %4, at %5)")
                  .arg(d.textType(), d.integerType(), d.decimalType(), d.flagType(), d.dateTimeType()));
    Transaction tx(db());
    // Texts repeat down the list, some change every row; nulls here and there.
    for (int r = 0; r < kRows; ++r)
      db().exec("INSERT INTO probe (k, t, i, n, f, at) VALUES (:k, :t, :i, :n, :f, :at)",
                {{"k", QStringLiteral("k%1").arg(r, 4, 10, QChar(u'0'))},
                 {"t", r % 7 == 0 ? QVariant() : QVariant(r % 3 ? QStringLiteral("瓶") : QStringLiteral("箱 %1").arg(r))},
                 {"i", r % 11 == 0 ? QVariant() : QVariant(r / 5 - 100)},
                 {"n", r % 13 == 0 ? QVariant() : QVariant(r % 4 * 0.25)},
                 {"f", r % 2},
                 {"at", QDateTime(QDate(2026, 12, 1 + r % 10), QTime(8, 0))}});
    tx.commit();
  }
  RowSet whole(const QString& columns) {
    QSqlQuery q = db().stream(QStringLiteral("SELECT %1 FROM probe ORDER BY k").arg(columns));
    return RowSet::fromQuery(q);
  }
  KeyedStatement statement(const QString& columns) {
    return [columns](const QVariant& after, int limit) {
      Params params;
      QString where;
      if (!after.isNull()) {
        where = QStringLiteral("WHERE k > :after ");
        params << qMakePair(QStringLiteral("after"), after);
      }
      return qMakePair(QStringLiteral("SELECT %1 FROM probe %2ORDER BY k LIMIT %3").arg(columns, where).arg(limit),
                       params);
    };
  }
};

TEST_P(ReadKeyedTest, GivesWhatOneReadGivesForAnyStartAndLength) {
  const QString plain = QStringLiteral("k, t, i, n, f, CAST(i AS BIGINT) * 1000000000 AS big, t || '' AS again");
  // The engine's kinds of dates are read another way; the rows are the same.
  const QString withDates = plain + QStringLiteral(", at");
  struct Case {
    int after;  // -1: from the first row
    int maxRows;
    int rows;
    bool end;
  };
  const Case cases[] = {{-1, -1, kRows, true},     {-1, 5000, kRows, true},  {-1, kRows, kRows, false},
                        {100, 1000, 1000, false},  {-1, 100, 100, false},    {2900, -1, 99, true},
                        {2999, -1, 0, true},       {1749, 1251, 1250, true}, {0, 260, 260, false}};
  for (const QString& columns : {plain, withDates}) {
    const RowSet all = whole(columns);
    ASSERT_EQ(all.rowCount(), kRows);
    for (const Case& c : cases) {
      SCOPED_TRACE(QStringLiteral("%1 after %2, %3 rows").arg(columns).arg(c.after).arg(c.maxRows).toStdString());
      const QVariant after = c.after < 0 ? QVariant() : all.value(c.after, 0);
      const PagedRows::Page page = db().readKeyed(statement(columns), after, c.maxRows, QStringLiteral("k"));
      EXPECT_EQ(page.end, c.end);
      ASSERT_EQ(page.rows.rowCount(), c.rows);
      const int first = c.after + 1;
      EXPECT_EQ(page.last, c.rows ? all.value(first + c.rows - 1, 0) : QVariant());
      if (c.rows) EXPECT_EQ(page.rows.columns(), all.columns());
      for (int r = 0; r < c.rows; ++r)
        for (int col = 0; col < all.columnCount(); ++col) {
          const QVariant got = page.rows.value(r, col), want = all.value(first + r, col);
          ASSERT_EQ(got.metaType(), want.metaType()) << r << ' ' << col;
          ASSERT_EQ(got.isNull(), want.isNull()) << r << ' ' << col;
          ASSERT_EQ(got, want) << r << ' ' << col;
        }
      EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM probe").toInt(), kRows);
    }
  }
}

// A null text among the values is NULL, as every other statement sends it.
TEST_P(ReadKeyedTest, ANullTextIsNull) {
  const KeyedStatement withNull = [](const QVariant& after, int limit) {
    Params params{{"none", QString()}};
    QString where;
    if (!after.isNull()) {
      where = QStringLiteral("WHERE k > :after ");
      params << qMakePair(QStringLiteral("after"), after);
    }
    return qMakePair(
        QStringLiteral("SELECT k, COALESCE(CAST(:none AS TEXT), 'null') AS v FROM probe %1ORDER BY k LIMIT %2")
            .arg(where)
            .arg(limit),
        params);
  };
  const PagedRows::Page page = db().readKeyed(withNull, {}, -1, QStringLiteral("k"));
  ASSERT_EQ(page.rows.rowCount(), kRows);
  for (int r = 0; r < kRows; r += 997) EXPECT_EQ(page.rows.value(r, 1).toString(), QStringLiteral("null")) << r;
}

// A part failing half-way: an error, not fewer rows; inside a transaction the transaction
// has failed and rolls back, and the connection serves the next statement.
TEST_P(ReadKeyedTest, AFailingPartIsAnError) {
  if (GetParam() != Engine::PostgreSQL) GTEST_SKIP() << "only the server's arithmetic fails a read";
  const QString failing = QStringLiteral("k, 1 / (i - 500) AS q");  // i = 500 from row 3000 on: none
  db().exec("UPDATE probe SET i = 500 WHERE k = 'k2500'");
  EXPECT_THROW(db().readKeyed(statement(failing), {}, -1, QStringLiteral("k")), DbError);
  {
    Transaction tx(db());
    db().exec("UPDATE probe SET t = 'changed'");
    EXPECT_THROW(db().readKeyed(statement(failing), {}, -1, QStringLiteral("k")), DbError);
  }
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM probe WHERE t = 'changed'").toInt(), 0);
  EXPECT_EQ(db().readKeyed(statement(QStringLiteral("k")), {}, -1, QStringLiteral("k")).rows.rowCount(), kRows);
}

// A list read part after part while the window stays usable: whatever the person does
// between two parts (a look-up, a saved bill, a change abandoned, the connection replaced)
// runs as it would without the list, is seen at once by another machine, and the list
// still comes out as one read of it gives.
TEST_P(ReadKeyedTest, AListReadInPartsWithOtherWorkBetweenIsOneRead) {
  db().exec(QStringLiteral("CREATE TABLE saved (n %1)").arg(db().dialect().integerType()));
  std::unique_ptr<Db> other = scratch->connectAgain(QStringLiteral("other_machine"));
  if (GetParam() == Engine::PostgreSQL) other->dialect().copySession(db(), *other);
  const QString columns = QStringLiteral("k, t, i, n, f");
  const RowSet all = whole(columns);
  Prepared count(db(), QStringLiteral("SELECT COUNT(*) FROM probe WHERE f = :f"));
  struct Case {
    const char* between;
    std::function<void(int)> run;
    int savedAfterEach;  // rows of `saved` another machine sees after each part
  };
  const Case cases[] = {
      {"nothing", [](int) {}, 0},
      {"a look-up", [&](int) { EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM probe").toInt(), kRows); }, 0},
      {"a kept statement", [&](int) {
         QSqlQuery& q = count.run({{"f", 1}});
         ASSERT_TRUE(q.next());
         EXPECT_EQ(q.value(0).toInt(), kRows / 2);
       }, 0},
      {"a write of its own", [&](int p) { db().exec("INSERT INTO saved (n) VALUES (:n)", {{"n", p}}); }, 1},
      {"a saved bill", [&](int p) {
         Transaction tx(db());
         db().exec("INSERT INTO saved (n) VALUES (:n)", {{"n", p}});
         db().exec("INSERT INTO saved (n) VALUES (:n)", {{"n", -p}});
         tx.commit();
       }, 2},
      {"a change abandoned", [&](int p) {
         Transaction tx(db());
         db().exec("INSERT INTO saved (n) VALUES (:n)", {{"n", p}});
       }, 0},
      {"a reconnect", [&](int) { db().reopen(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.between);
    db().exec("DELETE FROM saved");
    for (int part : {700, 251, 1000}) {
      SCOPED_TRACE(part);
      RowSet got(all.columns(), {});
      QVariant after;
      int parts = 0;
      for (;;) {
        PagedRows::Page page = db().readKeyed(statement(columns), after, part, QStringLiteral("k"));
        got.append(page.rows.takeRows());
        ++parts;
        if (page.end) break;
        after = page.last;
        c.run(parts);
        EXPECT_EQ(other->scalar("SELECT COUNT(*) FROM saved").toInt(), c.savedAfterEach * parts);
      }
      db().exec("DELETE FROM saved");
      ASSERT_EQ(got.rowCount(), kRows);
      for (int r = 0; r < kRows; r += 1)
        ASSERT_EQ(got.rows()[r], all.rows()[r]) << r;
    }
  }
}

// A list read partly and left (the window closed, another search) keeps nothing open on the
// server: at most the one list read last, and none once anything else runs.
TEST_P(ReadKeyedTest, AListLeftHalfReadKeepsNothingOpen) {
  if (GetParam() != Engine::PostgreSQL) GTEST_SKIP() << "the embedded engine keeps no cursor";
  std::unique_ptr<Db> other = scratch->connectAgain(QStringLiteral("server_view"));
  const QString pid = db().scalar("SELECT pg_backend_pid()").toString();
  auto state = [&] {
    return other->scalar("SELECT state FROM pg_stat_activity WHERE pid = :p", {{"p", pid.toInt()}}).toString();
  };
  // Part after part, one list is one read on the server: one transaction all along.
  auto started = [&] {
    return other->scalar("SELECT xact_start FROM pg_stat_activity WHERE pid = :p", {{"p", pid.toInt()}});
  };
  QVariant after;
  QVariantList starts;
  for (int part = 0; part < 4; ++part) {
    after = db().readKeyed(statement(QStringLiteral("k")), after, 700, QStringLiteral("k")).last;
    starts << started();
  }
  EXPECT_FALSE(starts.first().isNull());
  EXPECT_EQ(starts, QVariantList(4, starts.first()));
  for (int i = 0; i < 50; ++i) {
    const PagedRows::Page page = db().readKeyed(statement(QStringLiteral("k")), {}, 600 + i, QStringLiteral("k"));
    ASSERT_EQ(page.rows.rowCount(), 600 + i);
  }
  // The last list's cursor waits for its next part; one statement later it is gone.
  EXPECT_EQ(state(), QStringLiteral("idle in transaction"));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM pg_cursors").toInt(), 0);
  EXPECT_EQ(state(), QStringLiteral("idle"));
  // Read to its end, a list ends its cursor with it.
  PagedRows::Page page = db().readKeyed(statement(QStringLiteral("k")), {}, 1000, QStringLiteral("k"));
  page = db().readKeyed(statement(QStringLiteral("k")), page.last, -1, QStringLiteral("k"));
  EXPECT_TRUE(page.end);
  EXPECT_EQ(state(), QStringLiteral("idle"));
  // In the caller's transaction: only the list read last keeps a cursor, beside the
  // transaction's own statements, until the transaction ends.
  {
    Transaction tx(db());
    for (int i = 0; i < 50; ++i)
      db().readKeyed(statement(QStringLiteral("k")), {}, 600 + i, QStringLiteral("k"));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM pg_cursors").toInt(), 1);
    tx.commit();
  }
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM pg_cursors").toInt(), 0);
  EXPECT_EQ(state(), QStringLiteral("idle"));
}

KELVO_DB_TEST(ReadKeyedTest);
