#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "foundation/Transaction.h"
#include "foundation/schema/RetailStock.h"
#include "frontdesk/SaleLogic.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
Money m(const char* s) { return *Money::parse(s); }
}  // namespace

class RetailStockTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('01', '仓库'), ('02', '门店')");
  }
  void goods(const char* bm, const char* jj, int bundle = 0, int nokc = 0) {
    db().exec("INSERT INTO spzl (bm, pm, sj, jj, db, nokc) VALUES (:bm, :bm2, 10, :jj, :db, :nokc)",
              {{"bm", bm}, {"bm2", bm}, {"jj", db().money(m(jj))}, {"db", bundle}, {"nokc", nokc}});
  }
  void sale(const char* dh, const char* ckid, const QDateTime& when, const QList<QPair<const char*, const char*>>& lines) {
    db().exec("INSERT INTO SaleMaster_temp (dh, xstime, ckid, js, upload) VALUES (:dh, :t, :ckid, 1, 1)",
              {{"dh", dh}, {"t", when}, {"ckid", ckid}});
    for (const auto& [bm, sl] : lines)
      db().exec("INSERT INTO SaleDetail_temp (dh, bm, sl, upload) VALUES (:dh, :bm, :sl, 1)",
                {{"dh", dh}, {"bm", bm}, {"sl", db().money(m(sl))}});
  }
  Money stock(const char* bm, const char* ckid, const char* col = "kcsl") {
    return Money::fromVariant(db().scalar(QStringLiteral("SELECT %1 FROM stock WHERE bm = :bm AND ckid = :ckid").arg(col),
                                          {{"bm", bm}, {"ckid", ckid}}));
  }
};

// Several sales at once: each keeps its own movement rows at its own time, each stock row
// changes by the sum; bundles by their components, goods without stock left out. The same
// for the checkout's function and the upload's.
using Reduce = void (*)(Db&, const QStringList&);
class SalesTogetherTest : public RetailStockTest {
protected:
  void salesTogether(Reduce reduce);
};

TEST_P(SalesTogetherTest, RetailFunction) { salesTogether(&reduceStockForRetailSales); }
TEST_P(SalesTogetherTest, UploadFunction) { salesTogether(&reduceStockForUploadedSales); }

void SalesTogetherTest::salesTogether(Reduce reduce) {
  goods("A", "2");
  goods("B", "3");
  goods("N", "1", 0, 1);  // kept without stock
  goods("K", "9", 1);     // bundle: 2 A + 1 B
  goods("P", "4", 1);     // marked bundle without components: sold as itself
  db().exec("INSERT INTO dabaodetail (dh, bm, sl, dbbm) VALUES ('D1', 'A', 2, 'K'), ('D1', 'B', 1, 'K')");
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('A', '02', 10, 2.5, 25)");
  const QDateTime t1(QDate(2026, 12, 12), QTime(9, 0, 1)), t2 = t1.addSecs(60), t3 = t1.addSecs(120);
  sale("S1", "02", t1, {{"A", "1"}, {"A", "2"}, {"K", "1"}, {"N", "5"}});
  sale("S2", "02", t2, {{"B", "1"}, {"P", "1"}, {"A", "-1"}});  // with a returned item
  sale("S3", "01", t3, {{"A", "4"}});
  {
    Transaction tx(db());
    reduce(db(), {"S1", "S2", "s2", "S3"});  // a number twice counts once
    tx.commit();
  }
  struct Row {
    const char *bm, *ckid, *kcsl, *cbj, *xj;
  };
  for (const Row& r : {Row{"A", "02", "6", "2.5", "15"}, Row{"B", "02", "-2", "3", "-6"},
                       Row{"P", "02", "-1", "4", "-4"}, Row{"A", "01", "-4", "2", "-8"}}) {
    SCOPED_TRACE(QStringLiteral("%1/%2").arg(r.bm, r.ckid).toStdString());
    EXPECT_EQ(stock(r.bm, r.ckid), m(r.kcsl));
    EXPECT_EQ(stock(r.bm, r.ckid, "cbj"), m(r.cbj));
    EXPECT_EQ(stock(r.bm, r.ckid, "xj"), m(r.xj));
  }
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock").toInt(), 4);  // nothing for N, K

  QStringList moves;
  auto q = db().exec("SELECT dh, bm, sl, rq, bz FROM spjcjl ORDER BY dh, bm");
  while (q.next())
    moves << QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(q.value(0).toString(), q.value(1).toString(), Money::fromVariant(q.value(2)).toString(0),
                      Db::toDateTime(q.value(3)).toString("HH:mm:ss"), q.value(4).toString());
  EXPECT_EQ(moves, QStringList({"S1 A -5 09:00:01 零售", "S1 B -1 09:00:01 零售", "S2 A 1 09:01:01 零售",
                                "S2 B -1 09:01:01 零售", "S2 P -1 09:01:01 零售", "S3 A -4 09:02:01 零售"}));
}

TEST_P(RetailStockTest, UnknownSaleChangesNothing) {
  goods("A", "2");
  sale("S1", "02", QDateTime(QDate(2026, 12, 12), QTime(9, 0)), {{"A", "1"}});
  {
    Transaction tx(db());
    EXPECT_THROW(reduceStockForRetailSales(db(), {"S1", "NOPE"}), DbError);
  }
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock").toInt(), 0);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl").toInt(), 0);
}

// The work table and the join settings of the reduction serve one transaction: the table is
// there again for the next one, the planner settings of the session are untouched after it.
TEST_P(RetailStockTest, WorkTableAndJoinSettingsStayInTheTransaction) {
  goods("A", "2");
  sale("S1", "02", QDateTime(QDate(2026, 12, 12), QTime(9, 0)), {{"A", "1"}});
  sale("S2", "02", QDateTime(QDate(2026, 12, 12), QTime(9, 1)), {{"A", "2"}});
  reduceStockForRetailSale(db(), "S1");  // no transaction of the caller: its own
  reduceStockForRetailSale(db(), "S2");  // the moves of S1 are not taken again
  EXPECT_EQ(stock("A", "02"), m("-3"));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl").toInt(), 2);
  if (db().engine() == Engine::PostgreSQL) {
    EXPECT_EQ(db().scalar("SHOW enable_hashjoin").toString(), "on");
    EXPECT_EQ(db().scalar("SHOW enable_mergejoin").toString(), "on");
  }
}

// Tills on connections of their own pay sales sharing goods at the same time, entering them
// in different orders, some goods without a stock row yet, while an upload reduces stock for
// batches of such sales: no update lost, no deadlock.
TEST_P(RetailStockTest, TillsPostingAtOnceLoseNothing) {
  const QStringList codes = {"300001", "300002", "300003", "300004", "300005", "300006"};
  for (int i = 0; i < codes.size(); ++i) goods(qPrintable(codes[i]), qPrintable(QString::number(i + 1)));
  goods("300009", "20", 1);  // bundle: 2 x 300001 and 1 x 300005
  db().exec("INSERT INTO dabaodetail (dh, bm, sl, dbbm) VALUES ('D1', '300001', 2, '300009'), "
            "('D1', '300005', 1, '300009')");
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('300001', '02', 1000, 1.5, 1500), "
            "('300002', '02', 1000, 2.5, 2500), ('300003', '02', 1000, 3.5, 3500)");

  constexpr int kTills = 4, kSales = 8;
  std::latch start(kTills + 1);
  QList<int> paid(kTills, 0);
  QList<QStringList> messages(kTills);
  std::vector<std::thread> workers;
  for (int t = 0; t < kTills; ++t) {
    workers.emplace_back([&, t] {
      // A connection belongs to the thread that opened it.
      FixedClock tillClock(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
      Session till(tillClock);
      till.con1 = scratch->connectAgain(QStringLiteral("till_%1").arg(t));
      till.CurrentUserId = "1001";
      till.MachineNo = QStringLiteral("1%1").arg(t);
      till.TillWarehouseId = "02";
      till.LoginDate = QDate(2026, 12, 12);
      till.IsOnline = true;
      ScriptedPrompt tillPrompt;
      {
        SaleLogic s(till, tillPrompt);
        start.arrive_and_wait();
        for (int k = 0; k < kSales; ++k) {
          QStringList order = codes;
          order << "300009";
          std::rotate(order.begin(), order.begin() + (t + k) % order.size(), order.end());
          if (t % 2) std::reverse(order.begin(), order.end());
          for (const QString& c : order) s.enter(c);
          Payment p;
          p.yingshou = s.sumYsxj();
          p.shishou = s.sumSjxj();
          p.shoukuan = p.shishou;
          if (s.post(p)) ++paid[t];
          tillClock.advance(1000);
        }
      }
      messages[t] = tillPrompt.messages;
      till.con1.reset();
    });
  }
  // Meanwhile an upload reduces stock for batches of sales with the same goods.
  constexpr int kBatches = 4, kPerBatch = 5;
  int uploaded = 0;
  QString uploadError;
  workers.emplace_back([&] {
    auto con = scratch->connectAgain(QStringLiteral("upload"));
    start.arrive_and_wait();
    try {
      for (int b = 0; b < kBatches; ++b) {
        Transaction tx(*con);
        QStringList batch;
        for (int j = 0; j < kPerBatch; ++j) {
          const QString dh = QStringLiteral("U%1%2").arg(b).arg(j);
          con->exec("INSERT INTO SaleMaster_temp (dh, xstime, ckid, js, upload) VALUES (:dh, :t, '02', 1, 1)",
                    {{"dh", dh}, {"t", QDateTime(QDate(2026, 12, 12), QTime(11, b, j))}});
          for (const QString& c : codes + QStringList{"300009"})
            con->exec("INSERT INTO SaleDetail_temp (dh, bm, sl, upload) VALUES (:dh, :bm, 1, 1)", {{"dh", dh}, {"bm", c}});
          batch << dh;
        }
        reduceStockForUploadedSales(*con, batch);
        tx.commit();
        uploaded += batch.size();
      }
    } catch (const DbError& e) {
      uploadError = e.text();
    }
  });
  for (auto& th : workers) th.join();

  EXPECT_EQ(uploadError, QString());
  EXPECT_EQ(uploaded, kBatches * kPerBatch);
  const int sales = kTills * kSales + uploaded;
  for (int t = 0; t < kTills; ++t) {
    EXPECT_EQ(paid[t], kSales) << "till " << t;
    EXPECT_EQ(messages[t], QStringList()) << "till " << t;
  }
  // Per sale: 300001 1 + 2 through the bundle, 300005 1 + 1, the others 1.
  struct Row {
    const char* bm;
    int perSale;
    Money start, cbj;
  };
  for (const Row& r : {Row{"300001", 3, m("1000"), m("1.5")}, Row{"300002", 1, m("1000"), m("2.5")},
                       Row{"300003", 1, m("1000"), m("3.5")}, Row{"300004", 1, m("0"), m("4")},
                       Row{"300005", 2, m("0"), m("5")}, Row{"300006", 1, m("0"), m("6")}}) {
    SCOPED_TRACE(r.bm);
    const Money left = r.start - (m("1") * int64_t(r.perSale * sales));
    EXPECT_EQ(stock(r.bm, "02"), left);
    EXPECT_EQ(stock(r.bm, "02", "cbj"), r.cbj);
    EXPECT_EQ(stock(r.bm, "02", "xj"), left * r.cbj);
    EXPECT_EQ(Money::fromVariant(db().scalar("SELECT SUM(sl) FROM spjcjl WHERE bm = :bm AND bz = '零售'", {{"bm", r.bm}})),
              -(m("1") * int64_t(r.perSale * sales)));
  }
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl").toInt(), sales * 6);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleMaster_temp WHERE js = 1").toInt(), sales);
  EXPECT_EQ(db().scalar("SELECT COUNT(DISTINCT dh) FROM spjcjl").toInt(), sales);
}

// The checkout's own statements for one sale take out of stock and log exactly what the
// upload's statements for a batch of sales do: the same goods on two lines, a returned line,
// a bundle, a bundle without components, goods not kept in stock, goods with and without a
// stock row.
TEST_P(RetailStockTest, CheckoutOfOneSaleAsTheUploadReducesIt) {
  goods("A", "2");
  goods("B", "3");
  goods("N", "1", 0, 1);
  goods("K", "9", 1);
  goods("P", "4", 1);
  db().exec("INSERT INTO dabaodetail (dh, bm, sl, dbbm) VALUES ('D1', 'A', 2, 'K'), ('D1', 'B', 1, 'K')");
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('A', '01', 10, 2.5, 25), ('A', '02', 10, 2.5, 25)");
  const QList<QPair<const char*, const char*>> lines = {{"A", "1"}, {"B", "1"}, {"A", "2"}, {"K", "1"},
                                                         {"N", "5"}, {"A", "-1"}, {"P", "1"}};
  const QDateTime t(QDate(2026, 12, 12), QTime(9, 0, 1));
  sale("CHECKOUT", "01", t, lines);
  sale("UPLOAD", "02", t, lines);
  {
    Transaction tx(db());
    reduceStockForPaidSale(db(), "CHECKOUT");
    reduceStockForRetailSales(db(), {"UPLOAD"});
    tx.commit();
  }
  // The checkout in a transaction of its own, as the till runs it (its statements planned
  // once for all values where the engine does so).
  db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('03', '门店二')");
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('A', '03', 10, 2.5, 25)");
  sale("ALONE", "03", t, lines);
  reduceStockForPaidSale(db(), "ALONE");
  auto rows = [&](const QString& sql, const Params& params) {
    QStringList out;
    auto q = db().exec(sql, params);
    while (q.next()) {
      QStringList r;
      for (int c = 0; c < q.record().count(); ++c) {
        const QVariant v = q.value(c);
        r << (v.isNull() ? QStringLiteral("null") : c == 0 ? v.toString() : Money::fromVariant(v).toString(4));
      }
      out << r.join(u' ');
    }
    return out;
  };
  const QString stockOf = "SELECT bm, kcsl, cbj, xj FROM stock WHERE ckid = :ckid ORDER BY bm";
  const QStringList expected = {"A 6.0000 2.5000 15.0000", "B -2.0000 3.0000 -6.0000", "P -1.0000 4.0000 -4.0000"};
  EXPECT_EQ(rows(stockOf, {{"ckid", "01"}}), expected);
  EXPECT_EQ(rows(stockOf, {{"ckid", "02"}}), expected);
  EXPECT_EQ(rows(stockOf, {{"ckid", "03"}}), expected);
  const QString movesOf = "SELECT bm, sl FROM spjcjl WHERE dh = :dh AND bz = '零售' ORDER BY bm";
  EXPECT_EQ(rows(movesOf, {{"dh", "CHECKOUT"}}), QStringList({"A -4.0000", "B -2.0000", "P -1.0000"}));
  EXPECT_EQ(rows(movesOf, {{"dh", "UPLOAD"}}), rows(movesOf, {{"dh", "CHECKOUT"}}));
  EXPECT_EQ(rows(movesOf, {{"dh", "ALONE"}}), rows(movesOf, {{"dh", "CHECKOUT"}}));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl WHERE rq = :t", {{"t", t}}).toInt(), 9);
}

KELVO_DB_TEST(RetailStockTest);
KELVO_DB_TEST(SalesTogetherTest);
