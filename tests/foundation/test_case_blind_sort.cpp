#include <gtest/gtest.h>

#include <QSqlQuery>

#include "foundation/Dialect.h"
#include "foundation/Transaction.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

// Big writes in code order sort by a key of their own and empty their work tables their own
// way on each engine; what they read and leave behind is the same.
class CaseBlindSortTest : public DbTest {
protected:
  QStringList read(const QString& sql) {
    QSqlQuery q = db().exec(sql);
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out;
  }
};

// Codes whose order changes with case (B0 before a3 by bytes, after it without case), digits
// and letters mixed, a Chinese code.
TEST_P(CaseBlindSortTest, TheSortKeyOrdersCodesAsTheColumnComparesThem) {
  const Dialect& d = db().dialect();
  db().exec(QStringLiteral("CREATE TABLE codes (bm %1)").arg(d.textType()));
  db().exec("INSERT INTO codes (bm) VALUES ('b2'), ('A1'), ('a3'), ('B0'), ('10'), ('9'), ('Zz'), ('x'), ('苹果')");
  const QStringList byColumn = read("SELECT bm FROM codes ORDER BY bm");
  EXPECT_EQ(byColumn, (QStringList{"10", "9", "A1", "a3", "B0", "b2", "x", "Zz", "苹果"}));
  EXPECT_EQ(read(QStringLiteral("SELECT bm FROM codes ORDER BY %1").arg(d.sortKeyWithoutCase("bm"))), byColumn);
}

TEST_P(CaseBlindSortTest, AWorkTableEmptiedAfterUseIsEmptyInTheNextTransaction) {
  const Dialect& d = db().dialect();
  const QString create = d.createTransactionTable(QStringLiteral("sorted_work"), QStringLiteral("n integer"));
  {
    Transaction tx(db());
    db().execOnce(create);
    db().exec("INSERT INTO sorted_work (n) VALUES (1), (2), (3)");
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM sorted_work").toInt(), 3);
    if (const QString empty = d.emptyTransactionTable(QStringLiteral("sorted_work")); !empty.isEmpty()) db().exec(empty);
    tx.commit();
  }
  Transaction tx(db());
  db().execOnce(create);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM sorted_work").toInt(), 0);
  tx.commit();
}

KELVO_DB_TEST(CaseBlindSortTest);
