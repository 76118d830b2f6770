// The goods' last receipt date kept with the goods: by posting purchase receipts and returns,
// by the upgrade for a database's existing history, and as the goods list shows it.
#include <algorithm>

#include "bills/BillLogic.h"
#include "bills/PurchaseReceipt.h"
#include "bills/PurchaseReturn.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/schema/Schema.h"
#include "masterdata/Goods.h"
#include "support/DbFixture.h"

namespace kelvo {
namespace {

// The date as the goods list has always computed it: the creation time of the latest posted
// purchase bill (receipt or return) holding the goods, read straight from the bills.
QString billsDate(Db& db, const QString& bm) {
  return db
      .scalar(QStringLiteral("SELECT %1 FROM cgjhdetail d JOIN cgjhzd h ON h.dh = d.dh AND h.inure = 1 "
                             "WHERE d.bm = :bm")
                  .arg(db.dialect().dateTimeAsText(QStringLiteral("MAX(h.ctime)"))),
              {{"bm", bm}})
      .toString();
}

class LastReceiptDateTest : public test::DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.MachineNo = "01";
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('1', '一号库')");
    db().exec("INSERT INTO vendor (vid, vname) VALUES ('V1', '甲'), ('V2', '乙')");
    db().exec(
        "INSERT INTO spzl (bm, tm, pm, jj, sj, vid, db, stoped) VALUES "
        "('100001', '6901', 'A', 5, 9, 'V2', 0, 0), ('100002', '6902', 'B', 3, 4, 'V2', 0, 0), "
        "('100003', '6903', 'C', 2, 3, 'V1', 0, 0), ('100004', '6904', 'D', 1, 2, NULL, 0, 0)");
  }

  // A bill of `type` made on `day` at 09:00 (its creation time), with lines (code, quantity,
  // price); posted when asked.
  QString bill(const BillType& type, const QDate& day, const QList<std::tuple<QString, double, double>>& lines,
               bool post = true, const QString& vid = "V1") {
    session.LoginDate = day;
    clock.set(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
    BillLogic b(type, session, prompt);
    EXPECT_TRUE(b.newBill());
    b.setWarehouse({"1", QString()});
    b.setPartner({vid, QString()});
    for (const auto& [bm, sl, jj] : lines) {
      auto in = b.prepareAdd(bm);
      EXPECT_TRUE(in.has_value()) << bm.toStdString();
      if (!in) continue;
      const Money q = Money::fromDouble(sl), p = Money::fromDouble(jj);
      b.addLine({in->bm, q, p, q * p, in->sj});
    }
    if (post) {
      prompt.answers = {true};
      EXPECT_TRUE(b.post()) << prompt.messages.join('|').toStdString();
    }
    return b.header().dh;
  }
  QString kept(const QString& bm) {
    return db()
        .scalar(QStringLiteral("SELECT %1 FROM spzl WHERE bm = :bm")
                    .arg(db().dialect().dateTimeAsText(QStringLiteral("lastjhdate"))),
                {{"bm", bm}})
        .toString();
  }
  static QString at9(int month, int day) {
    return QStringLiteral("2026-%1-%2 09:00:00.000").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
  }
  // Every goods: its kept date against the bills' date.
  void expectKeptEqualsBills() {
    for (const char* bm : {"100001", "100002", "100003", "100004"}) EXPECT_EQ(kept(bm), billsDate(db(), bm)) << bm;
  }
};

TEST_P(LastReceiptDateTest, PostingKeepsTheLatestPostedBillsDate) {
  // A table of postings, each followed by the dates of the goods it touched.
  struct Step {
    const char* what;
    bool isReturn;
    QDate day;
    QStringList goods;
    bool post;
    QString a, b;  // expected dates of 100001 and 100002 afterwards (empty: none)
  };
  const QList<Step> steps{
      {"first receipt", false, QDate(2026, 12, 5), {"100001"}, true, at9(12, 5), {}},
      {"a later receipt wins", false, QDate(2026, 12, 8), {"100001", "100002"}, true, at9(12, 8), at9(12, 8)},
      {"an earlier bill posted afterwards does not", false, QDate(2026, 12, 6), {"100001"}, true, at9(12, 8), at9(12, 8)},
      {"an unposted receipt does not count", false, QDate(2026, 12, 11), {"100001", "100002"}, false, at9(12, 8),
       at9(12, 8)},
      // The goods list has always counted every posted purchase bill, returns included.
      {"a later posted return counts", true, QDate(2026, 12, 10), {"100002"}, true, at9(12, 8), at9(12, 10)},
      {"an earlier return does not", true, QDate(2026, 12, 1), {"100001"}, true, at9(12, 8), at9(12, 10)},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    QList<std::tuple<QString, double, double>> lines;
    for (const QString& bm : s.goods) lines << std::tuple{bm, s.isReturn ? -1.0 : 2.0, 4.0};
    bill(s.isReturn ? purchaseReturn() : purchaseReceipt(), s.day, lines, s.post);
    EXPECT_EQ(kept("100001"), s.a);
    EXPECT_EQ(kept("100002"), s.b);
    expectKeptEqualsBills();
  }
}

TEST_P(LastReceiptDateTest, TheListShowsWhatTheBillsGive) {
  bill(purchaseReceipt(), QDate(2026, 12, 3), {{"100001", 1, 5}, {"100003", 2, 2}});
  bill(purchaseReceipt(), QDate(2026, 12, 9), {{"100003", 1, 2}});
  bill(purchaseReceipt(), QDate(2026, 12, 11), {{"100001", 1, 5}, {"100002", 1, 3}}, false);
  bill(purchaseReturn(), QDate(2026, 12, 10), {{"100002", -1, 3}});
  for (const int firstRows : {-1, 1}) {
    GoodsList list(session, prompt);
    ASSERT_TRUE(list.find({}, firstRows));
    list.fetchMore(-1);
    ASSERT_EQ(list.rows().rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
      const QString bm = list.rows().value(r, "bm").toString();
      EXPECT_EQ(list.rows().value(r, "lastjhdate").toString(), billsDate(db(), bm)) << bm.toStdString();
    }
  }
  EXPECT_EQ(billsDate(db(), "100002"), at9(12, 10));
  EXPECT_EQ(billsDate(db(), "100004"), QString());
}

TEST_P(LastReceiptDateTest, ReceiptWritesOnlyItsGoodsAndOnlyWhatChanges) {
  // Every write of a goods row, also one that leaves its values as they were.
  db().exec("CREATE TABLE spzl_written (bm " + db().dialect().textType() + ")");
  for (const QString& sql :
       db().dialect().rowTrigger("tr_spzl_written", "spzl", "UPDATE", {"INSERT INTO spzl_written (bm) VALUES (OLD.bm)"}))
    db().exec(sql);
  auto written = [&] {
    QStringList out;
    auto q = db().exec("SELECT bm FROM spzl_written ORDER BY bm");
    while (q.next()) out << q.value(0).toString();
    db().exec("DELETE FROM spzl_written");
    return out;
  };
  auto goods = [&] {
    QStringList out;
    auto q = db().exec("SELECT bm, tm, pm, jj, sj, vid, lastjhdate, lut FROM spzl ORDER BY bm");
    while (q.next()) {
      QStringList cells;
      for (int i = 0; i < 8; ++i) cells << q.value(i).toString();
      out << cells.join('|');
    }
    return out;
  };

  const QStringList before = goods();
  // 100001 and 100003: on the bill; 100002 and 100004 not.
  bill(purchaseReceipt(), QDate(2026, 12, 5), {{"100001", 2, 6}, {"100003", 1, 2.5}});
  EXPECT_EQ(written(), (QStringList{"100001", "100003"}));
  const QStringList after = goods();
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[3], before[3]);
  EXPECT_EQ(db().scalar("SELECT vid FROM spzl WHERE bm = '100001'").toString(), "V1");
  EXPECT_DOUBLE_EQ(db().scalar("SELECT jj FROM spzl WHERE bm = '100001'").toDouble(), 6);
  EXPECT_DOUBLE_EQ(db().scalar("SELECT jj FROM spzl WHERE bm = '100003'").toDouble(), 2.5);

  // Same vendor, same price, an earlier day: nothing of the goods changes, nothing is written.
  bill(purchaseReceipt(), QDate(2026, 12, 1), {{"100001", 1, 6}});
  EXPECT_EQ(written(), QStringList());
  // Only the date is later: that goods alone is written.
  bill(purchaseReceipt(), QDate(2026, 12, 7), {{"100001", 1, 6}, {"100003", 1, 2.5}}, true);
  EXPECT_EQ(written(), (QStringList{"100001", "100003"}));
  EXPECT_EQ(kept("100001"), at9(12, 7));
  EXPECT_EQ(kept("100002"), QString());
  // Another vendor on an earlier day: the vendor changes, the date stays.
  bill(purchaseReceipt(), QDate(2026, 12, 2), {{"100003", 1, 2.5}}, true, "V2");
  EXPECT_EQ(written(), QStringList{"100003"});
  EXPECT_EQ(db().scalar("SELECT vid FROM spzl WHERE bm = '100003'").toString(), "V2");
  EXPECT_EQ(kept("100003"), at9(12, 7));
}

TEST_P(LastReceiptDateTest, UpgradeFillsTheDatesOfExistingHistory) {
  // A version 8 database: no date column, purchase bills posted and not, receipts and returns.
  db().exec("ALTER TABLE spzl DROP COLUMN lastjhdate");
  db().exec("INSERT INTO cgjhzd (dh, identify, ctime, inure) VALUES "
            "('A', 'jh', :a, 1), ('B', 'jh', :b, 1), ('C', 'jh', :c, 0), ('D', 'th', :d, 1), ('E', 'jh', NULL, 1)",
            {{"a", QDateTime(QDate(2026, 11, 1), QTime(8, 0))},
             {"b", QDateTime(QDate(2026, 11, 5), QTime(17, 30, 5))},
             {"c", QDateTime(QDate(2026, 11, 20), QTime(8, 0))},
             {"d", QDateTime(QDate(2026, 11, 9), QTime(8, 0))}});
  db().exec("INSERT INTO cgjhdetail (dh, bm, sl) VALUES ('A', '100001', 1), ('B', '100001', 1), ('C', '100001', 1), "
            "('A', '100002', 1), ('D', '100002', -1), ('C', '100003', 1), ('E', '100004', 1)");
  db().exec("DELETE FROM schema_version");
  db().exec("INSERT INTO schema_version (version) VALUES (8)");

  const auto later = std::count_if(schema::upgradeSteps().begin(), schema::upgradeSteps().end(),
                                   [](const schema::UpgradeStep& s) { return s.toVersion > 8; });
  EXPECT_EQ(schema::upgrade(db(), schema::upgradeSteps(), {}), int(later));
  EXPECT_EQ(schema::storedVersion(db()), schema::kSchemaVersion);
  EXPECT_EQ(kept("100001"), "2026-11-05 17:30:05.000");
  EXPECT_EQ(kept("100002"), "2026-11-09 08:00:00.000");
  EXPECT_EQ(kept("100003"), QString());  // unposted only
  EXPECT_EQ(kept("100004"), QString());  // a posted bill without a time
  expectKeptEqualsBills();

  // And postings keep it from there.
  bill(purchaseReceipt(), QDate(2026, 12, 1), {{"100003", 1, 2}});
  EXPECT_EQ(kept("100003"), at9(12, 1));
  expectKeptEqualsBills();
}

}  // namespace

KELVO_DB_TEST(LastReceiptDateTest);

}  // namespace kelvo
