#include "bills/BillLogic.h"
#include "bills/PurchaseReceipt.h"
#include "foundation/Db.h"
#include "support/DbFixture.h"

namespace kelvo {
namespace {

class BillGuardTest : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.MachineNo = "01";
    session.LoginDate = QDate(2026, 12, 12);
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('1', '一号库'), ('2', '二号库')");
    db().exec("INSERT INTO vendor (vid, vname) VALUES ('V1', '甲')");
    db().exec("INSERT INTO spzl (bm, tm, pm, jj, sj, db, stoped) VALUES "
              "('100001', '6900000000011', 'A', 5, 9, 0, 0), ('100002', '6900000000028', 'B', 3, 4, 0, 0), "
              "('100003', '6900000000035', 'C', 2, 3, 0, 0)");
  }
  Money money(const QString& sql) { return Money::fromVariant(db().scalar(sql)); }
  static GoodsLine line(const QString& bm, double sl, double jj) {
    const Money q = Money::fromDouble(sl), p = Money::fromDouble(jj);
    return {bm, q, p, q * p, Money()};
  }
  void addGoods(BillLogic& b, const QString& bm, double sl, double jj) {
    ASSERT_TRUE(b.prepareAdd(bm)) << bm.toStdString();
    ASSERT_TRUE(b.addLine(line(bm, sl, jj)));
  }
  void postReceipt(const QString& ck, const QList<std::tuple<QString, double, double>>& lines) {
    BillLogic b(purchaseReceipt(), session, prompt);
    ASSERT_TRUE(b.newBill());
    b.setWarehouse({ck, QString()});
    b.setPartner({"V1", QString()});
    for (const auto& [bm, sl, jj] : lines) addGoods(b, bm, sl, jj);
    prompt.answers = {true};
    ASSERT_TRUE(b.post()) << prompt.messages.join('|').toStdString();
  }
};

// A second window still shows the receipt unposted after it was posted elsewhere: none of
// its line changes reaches the database, each is refused and the window shows the bill posted.
TEST_P(BillGuardTest, LinesOfABillPostedElsewhereCannotBeChanged) {
  BillLogic mine(purchaseReceipt(), session, prompt);
  ASSERT_TRUE(mine.newBill());
  mine.setWarehouse({"1", "一号库"});
  mine.setPartner({"V1", "甲"});
  addGoods(mine, "100001", 10, 5);
  addGoods(mine, "100002", 2, 3);
  const PickedBill stale{mine.header().dh, {{"inure", 0}, {"ckid", "1"}, {"vid", "V1"}}};

  struct Case {
    const char* what;
    std::function<bool(BillLogic&)> change;
    int answers;  // confirmations the change asks for
    const char* refusal;
  };
  const QList<Case> cases{
      {"quantity 10 -> 1", [](BillLogic& b) { return b.updateLine(line("100001", 1, 5)); }, 0, "已生效的单据不能修改"},
      {"line added", [](BillLogic& b) { return b.addLine(line("100003", 99, 2)); }, 0, "已生效的单据不能修改"},
      {"one line deleted", [](BillLogic& b) { return b.deleteLine(0); }, 1, "不能删除已生效单据的记录"},
      {"all lines deleted", [](BillLogic& b) { return b.deleteAllLines(); }, 1, "不能删除已生效单据的记录"},
  };
  // Each window opened on the bill while it was unposted.
  QList<std::shared_ptr<test::ScriptedPrompt>> prompts;
  QList<std::shared_ptr<BillLogic>> windows;
  for (int i = 0; i < cases.size(); ++i) {
    prompts << std::make_shared<test::ScriptedPrompt>();
    windows << std::make_shared<BillLogic>(purchaseReceipt(), session, *prompts.last());
    windows.last()->load(stale);
  }
  prompt.answers = {true};
  ASSERT_TRUE(mine.post());
  const Money stock = money("SELECT SUM(kcsl) FROM stock");

  for (int i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    prompts[i]->answers = QList<bool>(c.answers, true);
    EXPECT_FALSE(c.change(*windows[i])) << c.what;
    EXPECT_EQ(prompts[i]->last(), c.refusal) << c.what;
    EXPECT_EQ(windows[i]->state(), BillLogic::State::Posted) << c.what;
    EXPECT_EQ(windows[i]->lines().rowCount(), 2) << c.what;
  }
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM cgjhdetail").toInt(), 2);
  EXPECT_EQ(money("SELECT SUM(sl) FROM cgjhdetail"), Money::fromDouble(12));
  EXPECT_EQ(money("SELECT SUM(kcsl) FROM stock"), stock);
  EXPECT_EQ(db().scalar("SELECT inure FROM cgjhzd").toInt(), 1);
}

TEST_P(BillGuardTest, LineChangesOfAnUnpostedBillStillWork) {
  BillLogic b(purchaseReceipt(), session, prompt);
  ASSERT_TRUE(b.newBill());
  addGoods(b, "100001", 1, 5);
  addGoods(b, "100002", 1, 3);
  EXPECT_TRUE(b.updateLine(line("100001", 4, 5)));
  EXPECT_EQ(money("SELECT sl FROM cgjhdetail WHERE bm = '100001'"), Money::fromDouble(4));
  prompt.answers = {true};
  EXPECT_TRUE(b.deleteLine(1));
  prompt.answers = {true};
  EXPECT_TRUE(b.deleteAllLines());
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM cgjhdetail").toInt(), 0);
  EXPECT_EQ(db().scalar("SELECT inure FROM cgjhzd").toInt(), 0);
}

// Selling without stock leaves negative stock at the old cost; a receipt afterwards starts
// the cost afresh at its own price instead of an absurd average.
TEST_P(BillGuardTest, CostAfterNegativeStockIsTheReceiptsPrice) {
  struct Case {
    double before;
    double received;
    double price;
    double cost;
  };
  const QList<Case> cases{
      {-9, 10, 12, 12},   // the average would be 30
      {-11, 10, 12, 12},  // the average would be -10
      {0, 10, 12, 12},
      {10, 10, 12, 11},   // stock before the receipt: the weighted average
  };
  for (const Case& c : cases) {
    db().exec("DELETE FROM stock");
    db().exec(QStringLiteral("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '1', %1, 10, %2)")
                  .arg(c.before)
                  .arg(c.before * 10));
    postReceipt("1", {{"100001", c.received, c.price}});
    const QString at = QStringLiteral("before %1").arg(c.before);
    EXPECT_EQ(money("SELECT cbj FROM stock WHERE bm = '100001'"), Money::fromDouble(c.cost)) << at.toStdString();
    EXPECT_EQ(money("SELECT xj FROM stock WHERE bm = '100001'"), Money::fromDouble((c.before + c.received) * c.cost))
        << at.toStdString();
  }
}

}  // namespace

KELVO_DB_TEST(BillGuardTest);

}  // namespace kelvo
