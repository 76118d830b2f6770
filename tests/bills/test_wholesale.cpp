#include <QSqlQuery>
#include <atomic>
#include <thread>

#include "bills/BillLogic.h"
#include "bills/Wholesale.h"
#include "foundation/Db.h"
#include "foundation/NumberText.h"
#include "bills/AddGoods.h"
#include "support/DbFixture.h"

namespace kelvo {
namespace {

class WholesaleTest : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.MachineNo = "01";
    session.LoginDate = QDate(2026, 12, 10);
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('1', '一号库'), ('2', '二号库')");
    db().exec("INSERT INTO client (cid, cname) VALUES ('K1', '客户甲')");
    // A, C, D: goods (jj / sj / pfj). B: bundle of 3 A + 1 C. E: bundle of 2 A + 1 D.
    // S: stopped goods.
    db().exec(
        "INSERT INTO spzl (bm, tm, pm, jj, sj, pfj, db, stoped) VALUES "
        "('100001', '6900000000011', 'A', 2, 4, 3, 0, 0), ('100002', '6900000000028', 'B', 0, 20, 15, 1, 0), "
        "('100003', '6900000000035', 'C', 4, 7, 6, 0, 0), ('100004', '6900000000042', 'D', 1.5, 3, 2.5, NULL, 0), "
        "('100005', '6900000000059', 'E', 0, 12, 10, 1, 0), ('100006', '6900000000066', 'S', 1, 2, 1.8, 0, 1)");
    db().exec(
        "INSERT INTO dabaodetail (dh, bm, sl, dbbm) VALUES ('DB1', '100001', 3, '100002'), ('DB1', '100003', 1, '100002'), "
        "('DB2', '100001', 2, '100005'), ('DB2', '100004', 1, '100005')");
  }
  Money money(const QString& sql, const Params& p = {}) { return Money::fromVariant(db().scalar(sql, p)); }
  Money stock(const QString& column, const QString& bm, const QString& ck) {
    return money(QStringLiteral("SELECT %1 FROM stock WHERE bm = :bm AND ckid = :ck").arg(column), {{"bm", bm}, {"ck", ck}});
  }
  // The lines as "bm:sl" in the log's order, and per goods summed.
  QStringList log(const QString& dh) {
    QSqlQuery q = db().exec("SELECT bm, sl FROM spjcjl WHERE dh = :dh ORDER BY bm, sl", {{"dh", dh}});
    QStringList out;
    while (q.next()) out << q.value(0).toString() + ":" + Money::fromVariant(q.value(1)).toString(0);
    return out;
  }
  Money logSum(const QString& bm) { return money("SELECT COALESCE(SUM(sl), 0) FROM spjcjl WHERE bm = :bm", {{"bm", bm}}); }
  void addLine(BillLogic& b, const QString& entry, double sl, std::optional<double> price = {}) {
    const auto in = b.prepareAdd(entry);
    ASSERT_TRUE(in) << entry.toStdString() << prompt.messages.join('|').toStdString();
    const Money q = Money::fromDouble(sl), p = price ? Money::fromDouble(*price) : in->jj;
    ASSERT_TRUE(b.addLine({in->bm, q, p, q * p, in->sj})) << prompt.messages.join('|').toStdString();
  }
  BillLogic bill(const BillType& type, const QString& ck) {
    BillLogic b(type, session, prompt);
    EXPECT_TRUE(b.newBill());
    b.setPartner({"K1", "客户甲"});
    b.setWarehouse({ck, ck == "1" ? "一号库" : "二号库"});
    return b;
  }
  bool post(BillLogic& b) {
    prompt.answers = {true};
    return b.post();
  }
};

// Two bundles of 3 A + 1 C and five loose A: A and C leave the warehouse, the bundle
// itself never does; the totals are the cost moved and the client's amount.
TEST_P(WholesaleTest, ShipmentBreaksBundlesDownIntoTheirGoods) {
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '1', 20, 2.2, 44), ('100003', '1', 10, 4, 40), "
            "('100001', '2', 5, 9, 45)");
  clock.set(QDateTime(QDate(2026, 12, 12), QTime(10, 0, 0)));
  BillLogic b = bill(wholesaleShipment(), "1");
  EXPECT_EQ(db().scalar("SELECT identify FROM pfchzd").toString(), "ch");
  const auto in = b.prepareAdd("6900000000028");
  ASSERT_TRUE(in) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(in->jj, Money::fromDouble(15));  // the wholesale price in the price box
  EXPECT_EQ(in->moreHint, "显示最近5次批发记录");
  EXPECT_EQ(in->options.priceCaption, "批发价");
  EXPECT_EQ(in->options.purchaseCaption, "进价");
  addLine(b, "6900000000028", 2);
  addLine(b, "100001", 5);
  // Cost at entry: 0 for a bundle, the bill's warehouse's cost price for a goods.
  EXPECT_EQ(money("SELECT jj FROM pfchdetail WHERE bm = '100002'"), Money::fromDouble(0));
  EXPECT_EQ(money("SELECT jj FROM pfchdetail WHERE bm = '100001'"), Money::fromDouble(2.2));
  EXPECT_EQ(money("SELECT sj FROM pfchdetail WHERE bm = '100001'"), Money::fromDouble(3));

  clock.set(QDateTime(QDate(2026, 12, 12), QTime(11, 0, 0)));
  ASSERT_TRUE(post(b)) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(prompt.questions, QStringList{"确定要生效这张批发单吗？"});
  EXPECT_EQ(prompt.last(), "单据生效成功");

  EXPECT_EQ(stock("kcsl", "100001", "1"), Money::fromDouble(9));   // 20 - 5 - 2 x 3
  EXPECT_EQ(stock("kcsl", "100003", "1"), Money::fromDouble(8));   // 10 - 2 x 1
  EXPECT_EQ(stock("xj", "100001", "1"), Money::fromDouble(19.8));
  EXPECT_EQ(stock("xj", "100003", "1"), Money::fromDouble(32));
  EXPECT_EQ(stock("kcsl", "100001", "2"), Money::fromDouble(5));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock WHERE bm = '100002'").toInt(), 0);
  EXPECT_EQ(money("SELECT jjzj FROM pfchzd"), Money::fromDouble(11 * 2.2 + 2 * 4));
  EXPECT_EQ(money("SELECT sjzj FROM pfchzd"), Money::fromDouble(2 * 15 + 5 * 3));
  // The bill's own lines and the goods moved through the bundle, at the creation time.
  EXPECT_EQ(log(b.header().dh), (QStringList{"100001:-6", "100001:-5", "100002:-2", "100003:-2"}));
  QSqlQuery q = db().exec("SELECT DISTINCT rq, bz FROM spjcjl");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(Db::toDateTime(q.value(0)), QDateTime(QDate(2026, 12, 10), QTime(10, 0, 0)));
  EXPECT_EQ(q.value(1).toString(), "批发出货");
  EXPECT_FALSE(q.next());

  const auto print = b.printData();
  ASSERT_TRUE(print);
  EXPECT_EQ(b.reportName(0), "PFCH");
  EXPECT_EQ(b.reportName(1), "PFCH2");
  EXPECT_EQ(print->named.value("memo_rmb").toString(), AmountInWords("45.00"));
  EXPECT_EQ(print->master.value("cname").toString(), "客户甲");
}

// A goods in two bundle lines and on a line of its own, never held in the warehouse: one
// stock row, the whole quantity, the log adds up per goods.
TEST_P(WholesaleTest, SharedComponentWithoutStockRowPostsOnce) {
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '2', 50, 2.4, 120), ('100003', '1', 1, 4, 4)");
  BillLogic b = bill(wholesaleShipment(), "1");
  addLine(b, "100002", 1);  // 3 A + 1 C
  addLine(b, "100005", 2);  // 4 A + 2 D
  addLine(b, "100001", 4);  // cost from the only row held, in warehouse 2
  addLine(b, "100004", 1);  // D: never held, no flag set
  ASSERT_TRUE(post(b)) << prompt.messages.join('|').toStdString();

  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock WHERE ckid = '1' AND bm = '100001'").toInt(), 1);
  EXPECT_EQ(stock("kcsl", "100001", "1"), Money::fromDouble(-11));
  EXPECT_EQ(stock("cbj", "100001", "1"), Money::fromDouble(2.4));
  EXPECT_EQ(stock("xj", "100001", "1"), Money::fromDouble(-26.4));
  EXPECT_EQ(stock("kcsl", "100004", "1"), Money::fromDouble(-3));
  EXPECT_EQ(stock("cbj", "100004", "1"), Money::fromDouble(1.5));  // line cost: the goods' purchase price
  EXPECT_EQ(stock("xj", "100004", "1"), Money::fromDouble(-4.5));
  EXPECT_EQ(stock("kcsl", "100003", "1"), Money::fromDouble(0));    // shipped all there was
  EXPECT_EQ(stock("kcsl", "100001", "2"), Money::fromDouble(50));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock WHERE bm IN ('100002', '100005')").toInt(), 0);
  // Each goods' log adds up to its stock change.
  EXPECT_EQ(logSum("100001"), Money::fromDouble(-11));
  EXPECT_EQ(logSum("100003"), Money::fromDouble(-1));
  EXPECT_EQ(logSum("100004"), Money::fromDouble(-3));
  EXPECT_EQ(money("SELECT sjzj FROM pfchzd"), Money::fromDouble(15 + 2 * 10 + 4 * 3 + 2.5));
  EXPECT_EQ(money("SELECT jjzj FROM pfchzd"), Money::fromDouble(11 * 2.4 + 1 * 4 + 3 * 1.5));
}

TEST_P(WholesaleTest, ShipmentRefusalsInOrderAndNoSecondPosting) {
  BillLogic b(wholesaleShipment(), session, prompt);
  EXPECT_FALSE(b.post());
  ASSERT_TRUE(b.newBill());
  EXPECT_FALSE(b.post());
  b.setWarehouse({"1", "一号库"});
  EXPECT_FALSE(b.post());
  b.setPartner({"K1", "客户甲"});
  EXPECT_FALSE(b.post());
  EXPECT_EQ(prompt.messages, (QStringList{"没有单据可生效", "仓库不能为空", "客户不能为空", "批发内容为空，不能生效"}));
  // Stopped goods and bundles are shipped; an empty entry opens the picker.
  EXPECT_TRUE(b.entryOpensPicker("  "));
  addLine(b, "100006", 1);
  addLine(b, "100005", 1);
  prompt.clear();
  EXPECT_FALSE(b.prepareAdd("6900000000066"));
  EXPECT_EQ(prompt.last(), "此商品已存在，不允许在同一张单中出现重复的商品");
  EXPECT_EQ(AddGoodsLogic::checkQuantity("pfch", Money::fromDouble(0)).message, "批发数量只能大于0");
  EXPECT_EQ(AddGoodsLogic::checkQuantity("pfch", Money::fromDouble(2)).verdict, AddGoodsLogic::Verdict::Accepted);
  prompt.answers = {false};
  EXPECT_FALSE(b.post());
  EXPECT_EQ(db().scalar("SELECT inure FROM pfchzd").toInt(), 0);

  // Another window showing the same bill unposted cannot post it a second time.
  ASSERT_TRUE(post(b));
  Session other(clock);
  other.CurrentUserId = "ADMIN";
  other.con1 = scratch->connectAgain("wholesale_other");
  test::ScriptedPrompt otherPrompt;
  BillLogic stale(wholesaleShipment(), other, otherPrompt);
  stale.load({b.header().dh, {{"inure", 0}, {"ckid", "1"}, {"cid", "K1"}}});
  otherPrompt.answers = {true};
  EXPECT_FALSE(stale.post());
  EXPECT_EQ(otherPrompt.last(), "此单已生效，不能再次生效");
  EXPECT_EQ(stock("kcsl", "100006", "1"), Money::fromDouble(-1));
  EXPECT_EQ(stock("kcsl", "100001", "1"), Money::fromDouble(-2));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl").toInt(), 4);
  prompt.clear();
  EXPECT_FALSE(b.post());
  EXPECT_FALSE(b.prepareEdit(0));
  EXPECT_EQ(prompt.messages, (QStringList{"此单已生效，不能再次生效", "已生效的单据不能修改"}));
}

// A goods flagged as a bundle but holding no goods moves as itself, as the till sells it.
TEST_P(WholesaleTest, BundleWithoutGoodsMovesAsItself) {
  db().exec("INSERT INTO spzl (bm, tm, pm, jj, sj, pfj, db) VALUES ('100007', '6900000000073', 'P', 0, 5, 4, 1)");
  BillLogic b = bill(wholesaleShipment(), "1");
  addLine(b, "100007", 2);
  ASSERT_TRUE(post(b)) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(stock("kcsl", "100007", "1"), Money::fromDouble(-2));
  EXPECT_EQ(logSum("100007"), Money::fromDouble(-2));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock").toInt(), 1);
}

// Editing a line changes quantity, wholesale price and amount; the cost at entry stays.
TEST_P(WholesaleTest, EditingALineKeepsItsCost) {
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '1', 20, 2.2, 44)");
  for (const BillType* type : {&wholesaleShipment(), &wholesaleReturn()}) {
    SCOPED_TRACE(type->kind.toStdString());
    clock.advance(1000);
    BillLogic b = bill(*type, "1");
    const double sign = type == &wholesaleShipment() ? 1 : -1;
    addLine(b, "100001", 2 * sign);
    const auto in = b.prepareEdit(0);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->jj, Money::fromDouble(3));            // the line's wholesale price
    EXPECT_EQ(in->purchasePrice, Money::fromDouble(2.2));  // its cost
    const Money q = Money::fromDouble(4 * sign), p = Money::fromDouble(3.5);
    ASSERT_TRUE(b.updateLine({in->bm, q, p, q * p, in->sj}));
    const Params dh{{"dh", b.header().dh}};
    EXPECT_EQ(money("SELECT sl FROM pfchdetail WHERE dh = :dh", dh), q);
    EXPECT_EQ(money("SELECT sj FROM pfchdetail WHERE dh = :dh", dh), p);
    EXPECT_EQ(money("SELECT xj FROM pfchdetail WHERE dh = :dh", dh), q * p);
    EXPECT_EQ(money("SELECT jj FROM pfchdetail WHERE dh = :dh", dh), Money::fromDouble(2.2));
  }
}

// -4 entered: the warehouse gains 4, the log +4, negative totals; a goods the warehouse
// never held comes in at its cost, not at the wholesale price.
TEST_P(WholesaleTest, ReturnRaisesStockAtCost) {
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '1', 20, 2.2, 44)");
  BillLogic b = bill(wholesaleReturn(), "1");
  EXPECT_EQ(db().scalar("SELECT identify FROM pfchzd").toString(), "th");
  EXPECT_FALSE(b.prepareAdd("100002"));
  EXPECT_EQ(prompt.last(), "打包商品不能批发操作");
  EXPECT_EQ(AddGoodsLogic::checkQuantity("pfth", Money::fromDouble(4)).message, "请输入负数");
  addLine(b, "100001", -4);
  addLine(b, "100003", -2);  // never held anywhere: jj 4, pfj 6
  EXPECT_EQ(money("SELECT jj FROM pfchdetail WHERE bm = '100003'"), Money::fromDouble(4));
  prompt.clear();
  ASSERT_TRUE(post(b)) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(prompt.questions, QStringList{"确定要生效这张批发退货单吗？"});
  EXPECT_EQ(stock("kcsl", "100001", "1"), Money::fromDouble(24));
  EXPECT_EQ(stock("xj", "100001", "1"), Money::fromDouble(52.8));
  EXPECT_EQ(stock("kcsl", "100003", "1"), Money::fromDouble(2));
  EXPECT_EQ(stock("cbj", "100003", "1"), Money::fromDouble(4));
  EXPECT_EQ(stock("xj", "100003", "1"), Money::fromDouble(8));
  EXPECT_EQ(money("SELECT jjzj FROM pfchzd"), Money::fromDouble(-4 * 2.2 - 2 * 4));
  EXPECT_EQ(money("SELECT sjzj FROM pfchzd"), Money::fromDouble(-4 * 3 - 2 * 6));
  EXPECT_EQ(log(b.header().dh), (QStringList{"100001:4", "100003:2"}));
  EXPECT_EQ(db().scalar("SELECT DISTINCT bz FROM spjcjl").toString(), "批发退货");
  EXPECT_EQ(b.reportName(0), "PFTH");
}

TEST_P(WholesaleTest, ReturnRefusalsInOrder) {
  BillLogic b(wholesaleReturn(), session, prompt);
  ASSERT_TRUE(b.newBill());
  EXPECT_FALSE(b.post());
  b.setWarehouse({"1", "一号库"});
  EXPECT_FALSE(b.post());
  b.setPartner({"K1", "客户甲"});
  EXPECT_FALSE(b.post());
  EXPECT_EQ(prompt.messages, (QStringList{"仓库不能为空", "客户不能为空", "批发退货内容为空，不能生效"}));
  EXPECT_FALSE(b.entryOpensPicker(""));
}

// Two machines ship the same goods at once: every quantity leaves, no posting fails.
TEST_P(WholesaleTest, ConcurrentShipmentsKeepStockExact) {
  if (GetParam() != Engine::PostgreSQL) GTEST_SKIP() << "one writer at a time on SQLite";
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '1', 100, 2, 200)");
  constexpr int kBills = 6;
  QList<PickedBill> bills;
  for (int i = 0; i < kBills; ++i) {
    clock.advance(1000);
    BillLogic b = bill(wholesaleShipment(), "1");
    if (i % 2) {
      addLine(b, "100002", 1);  // 3 A + 1 C, C never held
      addLine(b, "100001", 1);
    } else {
      addLine(b, "100003", 1);
      addLine(b, "100005", 1);  // 2 A + 1 D
    }
    bills << PickedBill{b.header().dh, {{"inure", 0}, {"ckid", "1"}, {"cid", "K1"}}};
  }
  std::atomic<int> posted{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kBills; ++i) {
    threads.emplace_back([&, i] {
      Session s(clock);
      s.CurrentUserId = "ADMIN";
      s.con1 = scratch->connectAgain(QStringLiteral("shipper%1").arg(i));
      test::ScriptedPrompt p;
      p.answers = {true};
      BillLogic b(wholesaleShipment(), s, p);
      b.load(bills[i]);
      if (b.post()) ++posted;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(posted.load(), kBills);
  EXPECT_EQ(stock("kcsl", "100001", "1"), Money::fromDouble(100 - 3 * (4 + 2)));
  EXPECT_EQ(stock("kcsl", "100003", "1"), Money::fromDouble(-6));
  EXPECT_EQ(stock("kcsl", "100004", "1"), Money::fromDouble(-3));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock").toInt(), 3);
}

}  // namespace

KELVO_DB_TEST(WholesaleTest);

}  // namespace kelvo
