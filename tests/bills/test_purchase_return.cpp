/*
 * Exercises the purchase return bill, which shares the cgjhzd and cgjhdetail tables and the
 * BillLogic flow with receipts but uses purchaseReturn() and the identify th. The fixture seeds
 * stock so that one goods is held in warehouse 1, one only in warehouse 2 and one nowhere. Tests
 * post returns with negative quantities and check that stock falls at the unchanged cost, that new
 * negative rows take a cost from elsewhere or from the line, and that spzl's vendor and price stay
 * as they were. They also check the refusal order, the line-level messages, and how a second
 * window on its own connection interacts with the same bill.
 */
#include <QSqlQuery>

#include "bills/BillLogic.h"
#include "bills/PurchaseReturn.h"
#include "foundation/Db.h"
#include "foundation/NumberText.h"
#include "bills/AddGoods.h"
#include "support/DbFixture.h"

namespace kelvo {
namespace {

// Fixture: seeds warehouses, vendors, goods and opening stock, and provides readers for stock
// columns and a line-adding helper.
class PurchaseReturnTest : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.MachineNo = "01";
    session.LoginDate = QDate(2026, 12, 10);
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('1', '一号库'), ('2', '二号库')");
    db().exec("INSERT INTO vendor (vid, vname) VALUES ('V1', '甲'), ('V2', '乙')");
    db().exec(
        "INSERT INTO spzl (bm, tm, pm, jj, sj, vid, db, stoped) VALUES "
        "('100001', '6900000000011', 'A', 5, 9, 'V2', 0, 0), ('100002', '6900000000028', 'B', 3, 4, 'V2', 0, 0), "
        "('100003', '6900000000035', 'C', 2, 3, 'V2', 0, 0), ('100004', '6900000000042', 'Bundle', 1, 2, NULL, 1, 0), "
        "('100005', '6900000000059', 'Stopped', 1, 2, 'V2', 0, 1)");
    // A: 10 in warehouse 1 at 6. B: held only in warehouse 2, at 3.5. C: held nowhere.
    db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '1', 10, 6, 60), ('100002', '2', 4, 3.5, 14)");
  }
  // Reads a single value as Money so amounts compare exactly.
  Money money(const QString& sql, const Params& p = {}) { return Money::fromVariant(db().scalar(sql, p)); }
  // The column name is spliced into the SQL text, so it must be one of the fixed stock columns
  // passed by the tests; the codes are bound.
  Money stock(const QString& column, const QString& bm, const QString& ck) {
    return money(QStringLiteral("SELECT %1 FROM stock WHERE bm = :bm AND ckid = :ck").arg(column), {{"bm", bm}, {"ck", ck}});
  }
  // Resolves the entry through prepareAdd (code or barcode), then saves a line of sl × jj. ASSERT
  // works here because the helper returns void.
  void addLine(BillLogic& b, const QString& entry, double sl, double jj) {
    const auto in = b.prepareAdd(entry);
    ASSERT_TRUE(in) << entry.toStdString() << prompt.messages.join('|').toStdString();
    const Money q = Money::fromDouble(sl), p = Money::fromDouble(jj);
    ASSERT_TRUE(b.addLine({in->bm, q, p, q * p, in->sj}));
  }
};

TEST_P(PurchaseReturnTest, PostingTakesStockOutAtTheUnchangedCost) {
  // The clock at newBill fixes the creation time later used by the log; the second clock set below
  // shows posting time is not used.
  clock.set(QDateTime(QDate(2026, 12, 12), QTime(10, 0, 0)));
  BillLogic b(purchaseReturn(), session, prompt);
  ASSERT_TRUE(b.newBill());
  // Returns go into the same header table tagged th.
  EXPECT_EQ(db().scalar("SELECT identify FROM cgjhzd").toString(), "th");
  b.setPartner({"V1", "甲"});
  b.setWarehouse({"1", "一号库"});
  // The proposed price comes from spzl.jj, which is 5 here although warehouse 1's cost is 6.
  const auto in = b.prepareAdd("100001");
  ASSERT_TRUE(in);
  EXPECT_EQ(in->jj, Money::fromDouble(5));  // proposed from the latest purchase price
  EXPECT_EQ(in->moreHint, "显示最近5次进货记录");
  // -3 × 5 = -15, the largest part of the header total.
  addLine(b, "100001", -3, 5);
  addLine(b, "6900000000028", -2, 3);  // never held in warehouse 1
  addLine(b, "100003", -1, 2);          // held nowhere
  addLine(b, "100005", -1, 1);          // stopped goods go back too
  clock.set(QDateTime(QDate(2026, 12, 12), QTime(11, 0, 0)));
  prompt.answers = {true};
  ASSERT_TRUE(b.post()) << prompt.messages.join('|').toStdString();
  // Only the return's own confirmation question is asked, once.
  EXPECT_EQ(prompt.questions, QStringList{"确定要生效这张退货单吗？"});
  EXPECT_EQ(prompt.last(), "单据生效成功");

  // 3 fewer, value = new quantity x unchanged cost.
  EXPECT_EQ(stock("kcsl", "100001", "1"), Money::fromDouble(7));
  // A return leaves the cost price as it was: 10 - 3 = 7 units at 6, value 42.
  EXPECT_EQ(stock("cbj", "100001", "1"), Money::fromDouble(6));
  EXPECT_EQ(stock("xj", "100001", "1"), Money::fromDouble(42));
  // New negative rows: the goods' cost elsewhere, else the line's price; value = kcsl x cbj.
  EXPECT_EQ(stock("kcsl", "100002", "1"), Money::fromDouble(-2));
  // Warehouse 1 had no row for 100002, so the new row takes warehouse 2's cost 3.5: -2 × 3.5 = -7.
  // Warehouse 2 stays at 4.
  EXPECT_EQ(stock("cbj", "100002", "1"), Money::fromDouble(3.5));
  EXPECT_EQ(stock("xj", "100002", "1"), Money::fromDouble(-7));
  EXPECT_EQ(stock("kcsl", "100002", "2"), Money::fromDouble(4));
  // 100003 has no stock anywhere, so its row falls back to the line price 2: value -1 × 2 = -2.
  EXPECT_EQ(stock("cbj", "100003", "1"), Money::fromDouble(2));
  EXPECT_EQ(stock("xj", "100003", "1"), Money::fromDouble(-2));
  // Goods: vendor and purchase price untouched.
  EXPECT_EQ(db().scalar("SELECT vid FROM spzl WHERE bm = '100001'").toString(), "V2");
  EXPECT_EQ(money("SELECT jj FROM spzl WHERE bm = '100001'"), Money::fromDouble(5));
  // -3 × 5, -2 × 3, -1 × 2 and -1 × 1 sum to -24.
  EXPECT_EQ(money("SELECT jjzj FROM cgjhzd"), Money::fromDouble(-15 - 6 - 2 - 1));
  // Log: the negative quantities at the bill's creation time.
  QSqlQuery log = db().exec("SELECT bm, sl, rq, bz FROM spjcjl ORDER BY bm");
  QStringList seen;
  while (log.next()) {
    seen << log.value(0).toString() + ":" + Money::fromVariant(log.value(1)).toString(0);
    EXPECT_EQ(log.value(3).toString(), "采购退货");
    // Login date 2026-12-10 with the 10:00 clock at creation, not the 11:00 of posting.
    EXPECT_EQ(Db::toDateTime(log.value(2)), QDateTime(QDate(2026, 12, 10), QTime(10, 0, 0)));
  }
  // Quantities are formatted with no decimals to compare code and quantity as one string.
  EXPECT_EQ(seen, (QStringList{"100001:-3", "100002:-2", "100003:-1", "100005:-1"}));

  const auto print = b.printData();
  ASSERT_TRUE(print);
  EXPECT_EQ(b.reportName(), "CGTH");
  // The negative total is spelled out with its sign kept.
  EXPECT_EQ(print->named.value("memo_rmb").toString(), AmountInWords("-24.00"));
  EXPECT_EQ(print->master.value("vname").toString(), "甲");
}

// Unlike receipts, the vendor is checked before the warehouse; the message list records that
// order.
TEST_P(PurchaseReturnTest, RefusalsInTheReturnsOrder) {
  BillLogic b(purchaseReturn(), session, prompt);
  EXPECT_FALSE(b.post());
  ASSERT_TRUE(b.newBill());
  EXPECT_FALSE(b.post());
  b.setPartner({"V1", "甲"});
  EXPECT_FALSE(b.post());
  b.setWarehouse({"1", "一号库"});
  EXPECT_FALSE(b.post());
  EXPECT_FALSE(b.prepareAdd("100004"));
  EXPECT_EQ(prompt.messages, (QStringList{"没有单据可生效", "供应商不能为空", "仓库不能为空", "货退单内容为空，不能生效",
                                          "打包商品不能操作"}));
  prompt.clear();
  // No current line: the return's own text.
  EXPECT_FALSE(b.prepareEdit(0));
  // With no lines, prepareEdit, deleteLine and deleteAllLines each report the same text and ask no
  // question.
  EXPECT_FALSE(b.deleteLine(0));
  EXPECT_FALSE(b.deleteAllLines());
  EXPECT_EQ(prompt.messages, QStringList(3, "没有数据可操作"));
  EXPECT_TRUE(prompt.questions.isEmpty());
  // Only negative quantities.
  EXPECT_EQ(AddGoodsLogic::checkQuantity("th", Money::fromDouble(3)).message, "退货数量只能是负数");
  // checkQuantity is static and judges by bill kind: for th, a positive quantity is refused and a
  // negative one accepted.
  EXPECT_EQ(AddGoodsLogic::checkQuantity("th", Money::fromDouble(-3)).verdict, AddGoodsLogic::Verdict::Accepted);
}

// A line added by a window that never saw the warehouse chosen elsewhere still leaves the
// header's warehouse; a second window cannot post the return again.
TEST_P(PurchaseReturnTest, LinesFollowTheHeadersWarehouseAndPostingTwiceIsRefused) {
  // One window creates the return while a second, stale window with its own connection loaded it
  // before the warehouse was chosen.
  BillLogic mine(purchaseReturn(), session, prompt);
  ASSERT_TRUE(mine.newBill());
  addLine(mine, "100001", -1, 5);  // before the warehouse
  Session other(clock);
  other.CurrentUserId = "ADMIN";
  other.con1 = scratch->connectAgain("return_other");
  test::ScriptedPrompt otherPrompt;
  BillLogic stale(purchaseReturn(), other, otherPrompt);
  // The stale window sees no warehouse.
  stale.load({mine.header().dh, {{"inure", 0}}});

  mine.setWarehouse({"1", "一号库"});
  mine.setPartner({"V1", "甲"});
  // The stale window adds a line with the empty warehouse it shows.
  ASSERT_TRUE(stale.prepareAdd("100002"));
  // The stale window's line is saved with an empty ckid, since it never learned the warehouse.
  ASSERT_TRUE(stale.addLine({"100002", Money::fromDouble(-2), Money::fromDouble(3), Money::fromDouble(-6), {}}));
  EXPECT_EQ(db().scalar("SELECT ckid FROM cgjhdetail WHERE bm = '100002'").toString(), "");

  prompt.answers = {true};
  // Posting runs on mine, whose header has warehouse 1 and vendor V1.
  ASSERT_TRUE(mine.post()) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(stock("kcsl", "100001", "1"), Money::fromDouble(9));
  EXPECT_EQ(stock("kcsl", "100002", "1"), Money::fromDouble(-2));
  // Posting moves every line to the header's warehouse first, so no stock row is made with an
  // empty or null warehouse and no detail line keeps a different one.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock WHERE ckid = '' OR ckid IS NULL").toInt(), 0);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM cgjhdetail WHERE ckid <> '1'").toInt(), 0);

  // The stale window believes it unposted, with a warehouse and vendor of its own.
  BillLogic again(purchaseReturn(), other, otherPrompt);
  // A fresh window on the other connection believes the bill unposted and has its own warehouse
  // and vendor so its checks pass.
  again.load({mine.header().dh, {{"inure", 0}, {"ckid", "1"}, {"vid", "V1"}}});
  otherPrompt.answers = {true};
  // Refused because the bill is already posted in the database; the window then shows Posted.
  EXPECT_FALSE(again.post());
  EXPECT_EQ(otherPrompt.last(), "此单已生效，不能再次生效");
  EXPECT_EQ(again.state(), BillLogic::State::Posted);
  EXPECT_EQ(stock("kcsl", "100001", "1"), Money::fromDouble(9));
  // Stock stays at 9 and only the two log rows of the single posting exist.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl").toInt(), 2);
}

}  // namespace

KELVO_DB_TEST(PurchaseReturnTest);

}  // namespace kelvo
