/*
 * Exercises the purchase receipt bill end to end against a seeded database. Each test builds a
 * BillLogic over purchaseReceipt() with the fixture's session and scripted prompt, then drives it
 * through newBill, setWarehouse, setPartner, prepareAdd/addLine and post. It then reads the stock,
 * spzl, cgjhzd, cgjhdetail and spjcjl tables directly to check the outcome. The prompt's answers
 * list is read for confirmation questions, and its recorded messages let refusals be checked by
 * exact text. Some tests open extra sessions on their own connections to act as other machines
 * holding the same bill, including threads that post at once.
 */
#include <QSqlQuery>
#include <thread>

#include "bills/BillLogic.h"
#include "bills/PurchaseReceipt.h"
#include "bills/StockRoutines.h"
#include "foundation/Db.h"
#include "foundation/NumberText.h"
#include "foundation/Transaction.h"
#include "support/DbFixture.h"

namespace kelvo {
namespace {

// Shared fixture: seeds two warehouses, two vendors and five goods, and offers helpers to read
// money columns and to build an unposted receipt.
class PurchaseReceiptTest : public test::DbTest {
 protected:
  // When the engine is skipped, IsSkipped makes the seeding return early, so no statement runs
  // against a missing database. Goods 100004 has db = 1 (a bundle), 100005 has stoped = 1, and
  // 100003 starts with no vendor; later tests rely on exactly these flags.
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.MachineNo = "01";
    session.LoginDate = QDate(2026, 12, 12);
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('1', '一号库'), ('2', '二号库')");
    db().exec("INSERT INTO vendor (vid, vname) VALUES ('V1', '甲'), ('V2', '乙')");
    db().exec(
        "INSERT INTO spzl (bm, tm, pm, jj, sj, vid, db, stoped) VALUES "
        "('100001', '6900000000011', 'A', 5, 9, 'V2', 0, 0), ('100002', '6900000000028', 'B', 3, 4, 'V2', 0, 0), "
        "('100003', '6900000000035', 'C', 2, 3, NULL, 0, 0), ('100004', '6900000000042', 'Bundle', 1, 2, NULL, 1, 0), "
        "('100005', '6900000000059', 'Stopped', 1, 2, NULL, 0, 1)");
  }

  // Every quantity, price and value comparison goes through Money, so a column read back as a
  // double or a decimal compares by amount.
  Money money(const QString& sql, const Params& p = {}) { return Money::fromVariant(db().scalar(sql, p)); }
  // Returns the kcsl of one stock row; the bm and ck bindings keep the codes out of the SQL text.
  Money stockQty(const QString& bm, const QString& ck) {
    return money("SELECT kcsl FROM stock WHERE bm = :bm AND ckid = :ck", {{"bm", bm}, {"ck", ck}});
  }

  // A receipt with lines (code, quantity, price) into warehouse ck from vendor vid.
  BillLogic receipt(const QString& ck, const QString& vid, const QList<std::tuple<QString, double, double>>& lines) {
    // Helper uses EXPECT rather than ASSERT because it returns a value, so a failure is recorded
    // and the bill is still returned for the test to continue.
    BillLogic b(purchaseReceipt(), session, prompt);
    EXPECT_TRUE(b.newBill());
    b.setWarehouse({ck, QString()});
    b.setPartner({vid, QString()});
    // Each tuple is (code, quantity, purchase price); the line total is built as quantity × price,
    // e.g. (100001, 10, 7) gives 70.
    for (const auto& [bm, sl, jj] : lines) {
      auto in = b.prepareAdd(bm);
      EXPECT_TRUE(in.has_value()) << bm.toStdString();
      // An unknown code has already failed the expectation above; skipping it lets the remaining
      // lines still be added.
      if (!in) continue;
      const Money q = Money::fromDouble(sl), p = Money::fromDouble(jj);
      b.addLine({in->bm, q, p, q * p, in->sj});
    }
    return b;
  }
  // The bill number and creation time are taken from this clock, so tests set it before newBill to
  // get predictable values.
  void clockAt(const QDateTime& t) { clock.set(t); }
};

// The number is login date, machine number and clock time joined: 20101231 + 01 + 140509 gives
// 2010123101140509. The stored ctime pairs the login date with the clock's time of day, not the
// clock's own date.
TEST_P(PurchaseReceiptTest, NumberAndTimeFollowTheLoginDateMachineAndClock) {
  session.LoginDate = QDate(2010, 12, 31);
  clockAt(QDateTime(QDate(2026, 12, 12), QTime(14, 5, 9)));
  BillLogic a(purchaseReceipt(), session, prompt);
  ASSERT_TRUE(a.newBill());
  EXPECT_EQ(a.header().dh, "2010123101140509");
  EXPECT_EQ(Db::toDateTime(db().scalar("SELECT ctime FROM cgjhzd WHERE dh = '2010123101140509'")),
            QDateTime(QDate(2010, 12, 31), QTime(14, 5, 9)));
  // A new receipt is tagged jh in cgjhzd, which is how receipts and returns share one header
  // table.
  EXPECT_EQ(db().scalar("SELECT identify FROM cgjhzd").toString(), "jh");
  EXPECT_EQ(a.state(), BillLogic::State::Unposted);

  // A second bill within the same second keeps the form and takes the next second.
  BillLogic b(purchaseReceipt(), session, prompt);
  // The clock has not moved, so the number would repeat; instead the time part steps from 140509
  // to 140510.
  ASSERT_TRUE(b.newBill());
  EXPECT_EQ(b.header().dh, "2010123101140510");
}

// With 10 at 6 (value 60) in warehouse 1 and 5 at 6 (value 30) in warehouse 2, receiving 10 at 7
// adds 70. The total becomes 25 units worth 160, so the cost price is 160 / 25 = 6.4, written to
// both warehouses.
TEST_P(PurchaseReceiptTest, PostingAveragesTheCostPriceOverAllWarehouses) {
  // The worked example: 10 units worth 60 in warehouse 1, 5 worth 30 in warehouse 2.
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '1', 10, 6, 60), ('100001', '2', 5, 6, 30)");
  BillLogic b = receipt("1", "V1", {{"100001", 10, 7}, {"100002", 4, 2.5}});
  prompt.answers = {true};
  // The single answer true accepts the confirmation question; on failure the joined messages
  // explain why.
  ASSERT_TRUE(b.post()) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(prompt.last(), "单据生效成功");
  EXPECT_EQ(b.state(), BillLogic::State::Posted);

  EXPECT_EQ(stockQty("100001", "1"), Money::fromDouble(20));
  // Warehouse 2 received nothing, yet its cost price also moves to 6.4, because the average covers
  // every warehouse.
  EXPECT_EQ(money("SELECT cbj FROM stock WHERE bm = '100001' AND ckid = '1'"), Money::fromDouble(6.4));
  EXPECT_EQ(money("SELECT cbj FROM stock WHERE bm = '100001' AND ckid = '2'"), Money::fromDouble(6.4));
  // Values are recomputed from the new cost: 20 × 6.4 = 128 here and 5 × 6.4 = 32 in warehouse 2.
  // Their sum, 160, equals the value before plus the receipt.
  EXPECT_EQ(money("SELECT xj FROM stock WHERE bm = '100001' AND ckid = '1'"), Money::fromDouble(128));
  EXPECT_EQ(money("SELECT xj FROM stock WHERE bm = '100001' AND ckid = '2'"), Money::fromDouble(32));
  // A goods new to the warehouse gets its row; cost price = its only price.
  EXPECT_EQ(stockQty("100002", "1"), Money::fromDouble(4));
  EXPECT_EQ(money("SELECT cbj FROM stock WHERE bm = '100002'"), Money::fromDouble(2.5));
  EXPECT_EQ(money("SELECT xj FROM stock WHERE bm = '100002'"), Money::fromDouble(10));
  // Goods: vendor and latest purchase price; header total, poster.
  EXPECT_EQ(db().scalar("SELECT vid FROM spzl WHERE bm = '100001'").toString(), "V1");
  EXPECT_EQ(money("SELECT jj FROM spzl WHERE bm = '100001'"), Money::fromDouble(7));
  // The header total is only filled at posting: 10 × 7 + 4 × 2.5 = 80.
  EXPECT_EQ(money("SELECT jjzj FROM cgjhzd"), Money::fromDouble(80));
  EXPECT_EQ(db().scalar("SELECT inureid FROM cgjhzd").toString(), "ADMIN");
  // Log: one row per line, the bill's creation time, the text.
  QSqlQuery log = db().exec("SELECT bm, sl, rq, bz, dh FROM spjcjl ORDER BY bm");
  ASSERT_TRUE(log.next());
  EXPECT_EQ(log.value(0).toString(), "100001");
  EXPECT_EQ(Money::fromVariant(log.value(1)), Money::fromDouble(10));
  // The log date is the bill's creation time (login date plus clock time), not the moment of
  // posting.
  EXPECT_EQ(Db::toDateTime(log.value(2)), Db::toDateTime(db().scalar("SELECT ctime FROM cgjhzd")));
  EXPECT_EQ(log.value(3).toString(), "采购进货");
  EXPECT_EQ(log.value(4).toString(), b.header().dh);
  ASSERT_TRUE(log.next());
  // Exactly two log rows, one per bill line.
  EXPECT_FALSE(log.next());

  // Invariant: one cost price per goods, value = quantity x cost price.
  QSqlQuery inv = db().exec("SELECT bm, COUNT(DISTINCT cbj) FROM stock GROUP BY bm");
  while (inv.next()) EXPECT_EQ(inv.value(1).toInt(), 1) << inv.value(0).toString().toStdString();
  // Checks value = quantity × cost on every stock row, including rows the bill did not touch.
  QSqlQuery rows = db().exec("SELECT kcsl, cbj, xj FROM stock");
  while (rows.next())
    EXPECT_EQ(Money::fromVariant(rows.value(2)), Money::fromVariant(rows.value(0)) * Money::fromVariant(rows.value(1)));
}

// Warehouse 2 holds -4 at 2 (value -8), and 4 arrive at 2.75 into warehouse 1. The total quantity
// is then 0, so no average exists and the bill's own price 2.75 becomes the cost everywhere.
// Warehouse 2's value becomes -4 × 2.75 = -11.
TEST_P(PurchaseReceiptTest, ZeroTotalQuantityTakesThisBillsPriceAndTheLastBillSetsVendorAndPrice) {
  // -4 in warehouse 2; receiving 4 into warehouse 1 leaves a total of 0.
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100003', '2', -4, 2, -8)");
  BillLogic first = receipt("1", "V1", {{"100003", 4, 2.75}});
  prompt.answers = {true};
  ASSERT_TRUE(first.post());
  EXPECT_EQ(money("SELECT cbj FROM stock WHERE bm = '100003' AND ckid = '1'"), Money::fromDouble(2.75));
  EXPECT_EQ(money("SELECT cbj FROM stock WHERE bm = '100003' AND ckid = '2'"), Money::fromDouble(2.75));
  EXPECT_EQ(money("SELECT xj FROM stock WHERE bm = '100003' AND ckid = '2'"), Money::fromDouble(-11));

  // A later-posted bill dated earlier still decides vendor and price.
  session.LoginDate = QDate(2026, 1, 1);
  // This bill's login date is earlier than the first bill's, but it is posted later, and it is
  // posting order that sets the goods' vendor and latest purchase price.
  BillLogic second = receipt("2", "V2", {{"100003", 1, 1.5}});
  prompt.answers = {true};
  ASSERT_TRUE(second.post());
  EXPECT_EQ(db().scalar("SELECT vid FROM spzl WHERE bm = '100003'").toString(), "V2");
  EXPECT_EQ(money("SELECT jj FROM spzl WHERE bm = '100003'"), Money::fromDouble(1.5));
}

// Each post() stops at the first failing check, so the message shows which check came first: no
// bill, then warehouse, then vendor, then empty lines, then the confirmation question.
TEST_P(PurchaseReceiptTest, PostingRefusalsComeInOrderAndChangeNothing) {
  BillLogic b(purchaseReceipt(), session, prompt);
  EXPECT_FALSE(b.post());
  EXPECT_EQ(prompt.last(), "没有单据可生效");
  ASSERT_TRUE(b.newBill());
  EXPECT_FALSE(b.post());
  EXPECT_EQ(prompt.last(), "仓库不能为空");
  b.setWarehouse({"1", "一号库"});
  EXPECT_FALSE(b.post());
  EXPECT_EQ(prompt.last(), "供应商不能为空");
  b.setPartner({"V1", "甲"});
  EXPECT_FALSE(b.post());
  EXPECT_EQ(prompt.last(), "进货单内容为空，不能生效");
  auto in = b.prepareAdd("100001");
  ASSERT_TRUE(in);
  b.addLine({in->bm, Money::fromDouble(1), in->jj, in->jj, in->sj});
  // Declining the confirmation must leave the header unposted and create no stock row.
  prompt.answers = {false};
  EXPECT_FALSE(b.post());
  EXPECT_EQ(prompt.last(), "确定要生效这张进货单吗？");
  EXPECT_EQ(db().scalar("SELECT inure FROM cgjhzd").toInt(), 0);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock").toInt(), 0);

  prompt.answers = {true};
  ASSERT_TRUE(b.post());
  // Clears the messages so the list below holds only the refusals from the posted bill.
  prompt.clear();
  // Posted: every change is refused with its message.
  EXPECT_FALSE(b.post());
  EXPECT_FALSE(b.prepareEdit(0));
  EXPECT_FALSE(b.deleteLine(0));
  EXPECT_FALSE(b.deleteAllLines());
  EXPECT_FALSE(b.deleteBill());
  EXPECT_FALSE(b.prepareAdd("100002"));
  // prepareAdd on a posted bill adds no message, so five calls yield four texts, with the
  // delete-line text appearing twice. deleteLine and deleteAllLines share one text.
  EXPECT_EQ(prompt.messages, (QStringList{"此单已生效，不能再次生效", "已生效的单据不能修改", "不能删除已生效单据的记录",
                                          "不能删除已生效单据的记录", "不能删除已生效的单据"}));
}

// prepareAdd before any bill exists, with a blank entry, or with an unknown code returns nothing
// and shows no message.
TEST_P(PurchaseReceiptTest, EntryBoxRefusesDuplicatesBundlesAndStoppedGoods) {
  BillLogic b(purchaseReceipt(), session, prompt);
  EXPECT_FALSE(b.prepareAdd("100001"));  // no bill yet
  ASSERT_TRUE(b.newBill());
  EXPECT_FALSE(b.prepareAdd("   "));
  EXPECT_FALSE(b.prepareAdd("nothing"));
  EXPECT_TRUE(prompt.messages.isEmpty());

  // The entry matches the barcode column tm as well as the code column bm; either way the line is
  // keyed by bm.
  auto in = b.prepareAdd("6900000000011");  // by barcode
  ASSERT_TRUE(in);
  EXPECT_EQ(in->bm, "100001");
  EXPECT_EQ(in->jj, Money::fromDouble(5));
  // The proposed purchase price comes from the goods' jj, and moreHint carries the text offered
  // for showing recent purchases.
  EXPECT_EQ(in->moreHint, "显示最近5次进货记录");
  b.addLine({in->bm, Money::fromDouble(2), in->jj, Money::fromDouble(10), in->sj});
  // Lines entered before the warehouse carry none; choosing it moves them all.
  EXPECT_EQ(db().scalar("SELECT ckid FROM cgjhdetail").toString(), "");
  // Setting the warehouse rewrites ckid on lines already saved without one.
  b.setWarehouse({"2", "二号库"});
  EXPECT_EQ(db().scalar("SELECT ckid FROM cgjhdetail").toString(), "2");

  // Duplicates are found by resolved goods code, so entering the barcode of a goods already on the
  // bill is refused with the same text.
  const QString dup = "此商品已存在，不允许在同一张单中出现重复的商品";
  for (const char* entry : {"100001", "6900000000011"}) {
    prompt.clear();
    EXPECT_FALSE(b.prepareAdd(entry));
    EXPECT_EQ(prompt.messages, QStringList{dup}) << entry;
  }
  prompt.clear();
  // Bundles (db = 1) and stopped goods (stoped = 1) are refused, each with its own message.
  EXPECT_FALSE(b.prepareAdd("100004"));
  EXPECT_FALSE(b.prepareAdd("100005"));
  EXPECT_EQ(prompt.messages, (QStringList{"打包商品不能操作", "此商品已停用"}));

  // Editing keeps the retail price stored with the line.
  db().exec("UPDATE spzl SET sj = 99 WHERE bm = '100001'");
  // prepareEdit hands back the stored line; its quantity is optional, hence the dereference.
  auto edit = b.prepareEdit(0);
  ASSERT_TRUE(edit);
  EXPECT_EQ(*edit->sl, Money::fromDouble(2));
  // Quantity 3 at 2.5 gives line total 7.5. The retail price passed in is the goods' new 99, yet
  // the stored line keeps the 9 it was entered with.
  b.updateLine({"100001", Money::fromDouble(3), Money::fromDouble(2.5), Money::fromDouble(7.5), Money::fromDouble(99)});
  EXPECT_EQ(money("SELECT xj FROM cgjhdetail"), Money::fromDouble(7.5));
  EXPECT_EQ(money("SELECT sj FROM cgjhdetail"), Money::fromDouble(9));
}

// deleteLine and deleteBill each ask first; a declined delete leaves the bill intact.
TEST_P(PurchaseReceiptTest, DeleteAndBrowse) {
  BillLogic b = receipt("1", "V1", {{"100001", 1, 5}, {"100002", 2, 3}});
  prompt.answers = {true};
  ASSERT_TRUE(b.deleteLine(0));
  EXPECT_EQ(b.lines().rowCount(), 1);
  prompt.answers = {false};
  EXPECT_FALSE(b.deleteBill());
  EXPECT_EQ(prompt.last(), "你确定要删除这张进货单吗？");
  prompt.answers = {true};
  const QString dh = b.header().dh;
  // Deleting removes the header and all its detail rows, and the bill object returns to NoBill.
  ASSERT_TRUE(b.deleteBill());
  EXPECT_EQ(prompt.last(), "单据删除成功");
  EXPECT_EQ(b.state(), BillLogic::State::NoBill);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM cgjhzd").toInt(), 0);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM cgjhdetail").toInt(), 0);
  EXPECT_FALSE(b.deleteBill());
  EXPECT_EQ(prompt.last(), "没有单据可删除");

  // Browsing to a posted bill shows it posted, with its lines.
  BillLogic posted = receipt("2", "V2", {{"100003", 3, 2}});
  prompt.answers = {true};
  ASSERT_TRUE(posted.post());
  // Mimics a picked row: the header map carries the columns the view needs, with inure giving the
  // posted state.
  PickedBill pick{posted.header().dh,
                  {{"dh", posted.header().dh}, {"inure", 1}, {"ckid", "2"}, {"ckname", "二号库"}, {"vid", "V2"}, {"vname", "乙"},
                   {"createid", "ADMIN"}, {"inureid", "ADMIN"}, {"inureman", "管理员"}}};
  BillLogic view(purchaseReceipt(), session, prompt);
  // Loading selects the first line as current.
  view.load(pick);
  EXPECT_EQ(view.state(), BillLogic::State::Posted);
  EXPECT_EQ(view.header().partnerName, "乙");
  EXPECT_EQ(view.lines().rowCount(), 1);
  EXPECT_EQ(view.currentLine(), 0);
  // The state comes from the picked header's inure, not from the database: flipping it to 0 shows
  // the posted bill as unposted.
  pick.header["inure"] = 0;
  view.load(pick);
  EXPECT_EQ(view.state(), BillLogic::State::Unposted);
}

// Two windows show the same unposted bill. The first posts, and the second's post must not apply
// the stock a second time.
TEST_P(PurchaseReceiptTest, SecondWindowCannotPostTheBillAgain) {
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '1', 10, 5, 50)");
  BillLogic mine = receipt("1", "V1", {{"100001", 10, 5}});
  // Another machine shows the same unposted bill.
  Session other(clock);
  other.CurrentUserId = "ADMIN";
  // connectAgain gives this session its own connection to the scratch database, as another machine
  // would have.
  other.con1 = scratch->connectAgain("receipt_other");
  test::ScriptedPrompt otherPrompt;
  BillLogic theirs(purchaseReceipt(), other, otherPrompt);
  // The stale window loads the bill as unposted, with warehouse and vendor filled so its own
  // checks pass.
  theirs.load({mine.header().dh, {{"inure", 0}, {"ckid", "1"}, {"vid", "V1"}}});

  prompt.answers = {true};
  ASSERT_TRUE(mine.post());
  otherPrompt.answers = {true};
  // The refusal comes from the database state, not from what the window shows; afterwards the
  // window switches to Posted.
  EXPECT_FALSE(theirs.post());
  EXPECT_EQ(otherPrompt.last(), "此单已生效，不能再次生效");
  EXPECT_EQ(theirs.state(), BillLogic::State::Posted);
  // Stock rose by 10 once (10 to 20), not twice, and only one log row was written.
  EXPECT_EQ(stockQty("100001", "1"), Money::fromDouble(20));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl").toInt(), 1);
  // Nor delete it.
  Session third(clock);
  third.con1 = scratch->connectAgain("receipt_third");
  test::ScriptedPrompt thirdPrompt;
  BillLogic stale(purchaseReceipt(), third, thirdPrompt);
  stale.load({mine.header().dh, {{"inure", 0}}});
  thirdPrompt.answers = {true};
  // Deleting a bill that was posted meanwhile fails with the retry message and leaves its detail
  // line in place.
  EXPECT_FALSE(stale.deleteBill());
  EXPECT_EQ(thirdPrompt.last(), "单据删除失败，请重新尝试");
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM cgjhdetail").toInt(), 1);
}

// Posting runs in one transaction, so a failure in the last step undoes stock, goods and header
// changes together.
TEST_P(PurchaseReceiptTest, AFailureHalfwayRollsEverythingBack) {
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '1', 10, 5, 50)");
  BillLogic b = receipt("1", "V1", {{"100001", 10, 7}, {"100002", 1, 1}});
  // The log table refuses rows: the last step fails.
  db().exec("ALTER TABLE spjcjl RENAME TO spjcjl_gone");
  prompt.answers = {true};
  EXPECT_FALSE(b.post());
  // The bill stays Unposted in memory as well as in the database.
  EXPECT_EQ(prompt.last(), "单据生效失败，请重新生效");
  EXPECT_EQ(b.state(), BillLogic::State::Unposted);
  // Restores the table so the closing post can succeed.
  db().exec("ALTER TABLE spjcjl_gone RENAME TO spjcjl");
  EXPECT_EQ(db().scalar("SELECT inure FROM cgjhzd").toInt(), 0);
  EXPECT_EQ(stockQty("100001", "1"), Money::fromDouble(10));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock").toInt(), 1);
  EXPECT_EQ(money("SELECT jj FROM spzl WHERE bm = '100001'"), Money::fromDouble(5));
  EXPECT_TRUE(db().scalar("SELECT jjzj FROM cgjhzd").toDouble() == 0);
  prompt.answers = {true};
  // Nothing from the failed attempt blocks a clean retry.
  EXPECT_TRUE(b.post());
}

// Runs the stock routines directly on a hand-made return (identify th) with negative quantities
// into warehouse 2, inside one committed transaction.
TEST_P(PurchaseReceiptTest, ReturnRoutineCreatesNegativeRowsAtTheGoodsCost) {
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '1', 10, 6, 60)");
  db().exec("INSERT INTO cgjhzd (dh, identify, inure, ckid) VALUES ('R1', 'th', 0, '2')");
  db().exec("INSERT INTO cgjhdetail (dh, bm, jj, sl, sj, xj, ckid) VALUES "
            "('R1', '100001', 7, -3, 9, -21, '2'), ('R1', '100002', 3, -2, 4, -6, '2')");
  Transaction t(db());
  addPurchaseLinesToStock(db(), "R1", false);
  decreaseStockNew(db(), "R1");
  t.commit();
  EXPECT_EQ(stockQty("100001", "2"), Money::fromDouble(-3));
  // The new negative row takes the goods' existing cost 6 from warehouse 1, not the line price 7.
  EXPECT_EQ(money("SELECT cbj FROM stock WHERE bm = '100001' AND ckid = '2'"), Money::fromDouble(6));
  EXPECT_EQ(stockQty("100002", "2"), Money::fromDouble(-2));
  // Goods 100002 is held nowhere, so its new row takes the line price 3; warehouse 1 of 100001
  // stays at 10.
  EXPECT_EQ(money("SELECT cbj FROM stock WHERE bm = '100002'"), Money::fromDouble(3));
  EXPECT_EQ(stockQty("100001", "1"), Money::fromDouble(10));
}

// Labels repeat each line's code by its quantity: 2.5 gives two rows, 3.5 gives four and 0.4 gives
// none, so six rows in all.
TEST_P(PurchaseReceiptTest, LabelsAndPrintData) {
  BillLogic b = receipt("1", "V1", {{"100001", 2.5, 1}, {"100002", 3.5, 1}, {"100003", 0.4, 1}});
  auto labels = b.labelRows();
  ASSERT_TRUE(labels);
  QStringList codes;
  for (int r = 0; r < labels->rowCount(); ++r) codes << labels->value(r, "bm").toString();
  EXPECT_EQ(codes, (QStringList{"100001", "100001", "100002", "100002", "100002", "100002"}));

  // Unposted: the total is still 0 in words.
  auto data = b.printData();
  // The header total is only set when posting, so an unposted bill prints zero in words.
  ASSERT_TRUE(data);
  EXPECT_EQ(data->detail.rowCount(), 3);
  EXPECT_EQ(data->master.value("vname").toString(), "甲");
  EXPECT_EQ(data->master.value("ckname").toString(), "一号库");
  EXPECT_EQ(data->named.value("memo_rmb").toString(), AmountInWords("0.00"));

  BillLogic empty(purchaseReceipt(), session, prompt);
  ASSERT_TRUE(empty.newBill());
  prompt.clear();
  EXPECT_FALSE(empty.printData());
  EXPECT_FALSE(empty.labelRows());
  // With no lines, both printData and labelRows refuse with the same message and return nothing.
  EXPECT_EQ(prompt.messages, QStringList(2, BillLogic::kEmptyPrint));
}

// Several machines post receipts of the same goods at once: every quantity and value
// arrives, one cost price per goods, no deadlock.
TEST_P(PurchaseReceiptTest, ConcurrentPostingsKeepStockExact) {
  // Needs concurrent writers, which the SQLite setup does not provide, so only PostgreSQL runs
  // this.
  if (GetParam() != Engine::PostgreSQL) GTEST_SKIP() << "one writer at a time on SQLite";
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '1', 10, 5, 50), ('100002', '2', 10, 3, 30)");
  // Even bills go to warehouse 1 and odd ones to warehouse 2. Each carries 2 of 100001 at 5, 1 of
  // 100002 at 3 and 1 of 100003 at 2.
  constexpr int kBills = 6;
  QList<PickedBill> bills;
  for (int i = 0; i < kBills; ++i) {
    // Moves the clock between bills so each newBill gets its own number.
    clock.advance(1000);
    // Alternate the order of the goods so that two postings would lock them crosswise.
    BillLogic b = i % 2 ? receipt(QString::number(1 + i % 2), "V1", {{"100002", 1, 3}, {"100001", 2, 5}, {"100003", 1, 2}})
                        : receipt(QString::number(1 + i % 2), "V1", {{"100003", 1, 2}, {"100001", 2, 5}, {"100002", 1, 3}});
    // Only the number and the header fields that post() checks are kept, so each thread can load
    // the bill in its own session.
    bills << PickedBill{b.header().dh, {{"inure", 0}, {"ckid", b.header().ckid}, {"vid", "V1"}}};
  }
  std::atomic<int> posted{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kBills; ++i) {
    // Each thread uses its own session, connection and prompt; only the clock and the picked bill
    // list are shared.
    threads.emplace_back([&, i] {
      Session s(clock);
      s.CurrentUserId = "ADMIN";
      s.con1 = scratch->connectAgain(QStringLiteral("poster%1").arg(i));
      test::ScriptedPrompt p;
      p.answers = {true};
      BillLogic b(purchaseReceipt(), s, p);
      b.load(bills[i]);
      // The atomic counter lets every thread count a successful post without a data race.
      if (b.post()) ++posted;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(posted.load(), kBills);
  // 100001: 10 + 2 × 6 = 22 units, and 100002: 10 + 6 = 16 units; no posting may be lost.
  EXPECT_EQ(money("SELECT SUM(kcsl) FROM stock WHERE bm = '100001'"), Money::fromDouble(10 + 2 * kBills));
  EXPECT_EQ(money("SELECT SUM(kcsl) FROM stock WHERE bm = '100002'"), Money::fromDouble(10 + kBills));
  EXPECT_EQ(money("SELECT SUM(kcsl) FROM stock WHERE bm = '100003'"), Money::fromDouble(kBills));
  // 100003 was held nowhere, so each warehouse gets one new row.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock WHERE bm = '100003'").toInt(), 2);
  // Every receipt of 100001 is at the existing cost 5, so the average must stay 5.
  EXPECT_EQ(money("SELECT MAX(cbj) FROM stock WHERE bm = '100001'"), Money::fromDouble(5));
  // 100002's value is 16 × 3 = 48, split across warehouses.
  EXPECT_EQ(money("SELECT SUM(xj) FROM stock WHERE bm = '100002'"), Money::fromDouble(3 * (10 + kBills)));
  // Three lines per bill: 18 log rows.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl").toInt(), 3 * kBills);
}

}  // namespace

KELVO_DB_TEST(PurchaseReceiptTest);

}  // namespace kelvo
