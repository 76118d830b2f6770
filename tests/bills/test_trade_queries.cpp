/*
 * Tests for PaymentLogic, which marks posted purchase bills paid and wholesale bills collected,
 * and for QueryLogic run over the summary, stream, movement-log and transfer definitions, all
 * against a database seeded in SetUp. Each test refreshes a logic object over a DateRange and
 * checks the rows through column(), together with what the prompt fixture recorded. The fixture's
 * prompt supplies scripted answers, and keeps the questions, messages and database errors for the
 * asserts. MovementLogTest adds stock-movement rows on top of the same bills.
 */
#include "BillAuditRows.h"
#include "bills/Payments.h"
#include "bills/TradeQueries.h"
#include "foundation/Audit.h"
#include "foundation/Money.h"
#include "support/DbFixture.h"

using namespace kelvo;
using kelvo::test::DbTest;

// Purchase and wholesale bills written as posting leaves them, dated December 2026:
//   purchase  J1 receipt V01 10 x 可乐 (posted, 12-10 09:00)   J2 return V01 -3 x 可乐 (posted, 12-11 18:30)
//             J3 receipt V01 5 x 可乐 (not posted)             J4 receipt V02 2 x 可乐 (posted; 可乐 belongs to V01)
//   wholesale P1 shipment C01 12 x 可乐 (posted)  P2 return C01 -2 x 可乐 (posted)  P3 shipment (not posted)
class TradeQueriesTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the base fixture has skipped the test, returning here keeps the seeding inserts from
    // running.
    if (IsSkipped()) return;
    // This session user is the operator the code records. The stale-payment test expects '0001' in
    // the caozuo column even though the payer is '0002'.
    session.CurrentUserId = "0001";
    db().exec("INSERT INTO usertable (userid, username) VALUES ('0001', '张三'), ('0002', '李四'), ('0003', '王五')");
    db().exec("INSERT INTO vendor (vid, vname) VALUES ('V01', '甲供应'), ('V02', '乙供应')");
    db().exec("INSERT INTO client (cid, cname) VALUES ('C01', '甲客户')");
    // The doubled quote stores O'Brien茶, which the movement log later reads back. Goods 100001
    // belongs to V01 and has buyer 老王, which the buyer condition matches with "老%".
    db().exec("INSERT INTO spzl (bm, tm, pm, dw, sj, vid, lbid, cg) VALUES "
              "('100001', '6901', '可乐', '瓶', 3.5, 'V01', '01', '老王'), "
              "('100002', '6902', 'O''Brien茶', '盒', 6, 'V02', '02', '小李')");
    // Amounts are sl*jj: J1 is 10*2=20 and J2 is -3*2=-6. J3 is unposted, and J4 at 5.00 falls on
    // the 12th, just outside `december`.
    purchase("J1", "jh", "V01", 1, at(10, 9, 0), 10, 2);
    purchase("J2", "th", "V01", 1, at(11, 18, 30), -3, 2);
    purchase("J3", "jh", "V01", 0, at(11, 10, 0), 5, 2);
    purchase("J4", "jh", "V02", 1, at(12, 8, 0), 2, 2.5);
    // P1 is 12*4=48 and P2 is -2*4=-8. P2 at 23:59 tests that the last day counts in full, and P3
    // is unposted.
    wholesale("P1", "ch", 1, at(10, 10, 0), 12, 4);
    wholesale("P2", "th", 1, at(11, 23, 59), -2, 4);
    wholesale("P3", "ch", 0, at(11, 11, 0), 7, 4);
  }
  static QDateTime at(int day, int h, int m) { return QDateTime(QDate(2026, 12, day), QTime(h, m)); }
  // Writes one header and one line on goods 100001, with the header total equal to the line total.
  // The inure flag marks the bill as posted, and fukuan starts at 0 (unpaid).
  void purchase(const QString& dh, const QString& kind, const QString& vid, int inure, const QDateTime& ctime,
                double sl, double jj) {
    db().exec("INSERT INTO cgjhzd (dh, identify, ckid, vid, createid, ctime, inure, jjzj, fukuan) "
              "VALUES (:dh, :k, '01', :vid, '0001', :t, :inure, :zj, 0)",
              {{"dh", dh}, {"k", kind}, {"vid", vid}, {"t", ctime}, {"inure", inure}, {"zj", sl * jj}});
    db().exec("INSERT INTO cgjhdetail (dh, bm, jj, sl, xj, ckid) VALUES (:dh, '100001', :jj, :sl, :xj, '01')",
              {{"dh", dh}, {"jj", jj}, {"sl", sl}, {"xj", sl * jj}});
  }
  // Wholesale headers carry jjzj 0 and sjzj = sl*sj. The line's jj is fixed at 2, which the
  // wholesale stream reads back as 2.00.
  void wholesale(const QString& dh, const QString& kind, int inure, const QDateTime& ctime, double sl, double sj) {
    db().exec("INSERT INTO pfchzd (dh, identify, ckid, cid, createid, ctime, inure, jjzj, sjzj, shoukuan) "
              "VALUES (:dh, :k, '01', 'C01', '0001', :t, :inure, 0, :zj, 0)",
              {{"dh", dh}, {"k", kind}, {"t", ctime}, {"inure", inure}, {"zj", sl * sj}});
    db().exec("INSERT INTO pfchdetail (dh, bm, jj, sl, sj, xj, ckid) VALUES (:dh, '100001', 2, :sl, :sj, :xj, '01')",
              {{"dh", dh}, {"sl", sl}, {"sj", sj}, {"xj", sl * sj}});
  }
  // A negative `decimals` returns the raw text. Otherwise the value goes through Money, so -6 with
  // 2 decimals gives "-6.00".
  static QStringList column(const RowSet& rows, const QString& name, int decimals = -1) {
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
      out << (decimals < 0 ? rows.value(r, name).toString() : Money::fromVariant(rows.value(r, name)).toString(decimals));
    return out;
  }
  // Ends on the 11th, so J4 and anything else on the 12th fall outside it.
  const DateRange december{QDate(2026, 12, 1), QDate(2026, 12, 11)};
};

TEST_P(TradeQueriesTest, PaymentListsPostedBillsWithReturnsNegativeByState) {
  PaymentLogic pay(session, prompt, PaymentKind::Purchase);
  // Only J1 and J2 qualify: J3 is unposted, and J4 is dated after the range.
  ASSERT_TRUE(pay.refresh(december, PaymentState::All, {}));
  // The "to" day counts whole: J2 at 18:30 on the 11th is listed; J3 is not posted.
  EXPECT_EQ(column(pay.rows(), "dh"), (QStringList{"J1", "J2"}));
  EXPECT_EQ(column(pay.rows(), "jjzj", 2), (QStringList{"20.00", "-6.00"}));
  EXPECT_EQ(column(pay.rows(), "vname"), (QStringList{"甲供应", "甲供应"}));
  // The range is widened to the 31st so that J4 counts. The vendor filter " V02 " still matches,
  // so it is trimmed before use.
  ASSERT_TRUE(pay.refresh(DateRange(QDate(2026, 12, 1), QDate(2026, 12, 31)), PaymentState::Unpaid, " V02 "));
  EXPECT_EQ(column(pay.rows(), "dh"), QStringList{"J4"});

  // The return is paid like a receipt.
  ASSERT_TRUE(pay.refresh(december, PaymentState::All, {}));
  // Row 1 is J2, the return; a negative bill may be marked as well.
  ASSERT_TRUE(pay.mayMark(1));
  // The scripted answer confirms the question asked by confirmPerson.
  prompt.answers = {true};
  ASSERT_TRUE(pay.confirmPerson("J2", "0002", "李四"));
  EXPECT_EQ(prompt.questions, QStringList{"你确定要把单号J2登记为已付款吗？\n\r付款人为:李四"});
  // The remark "  现金 " is stored trimmed, as the asserts below show.
  ASSERT_TRUE(pay.mark("J2", "0002", "  现金 "));
  EXPECT_EQ(prompt.last(), "付款成功");
  // After a mark the rows are read again, so row 1 shows the new state without another refresh
  // call.
  EXPECT_EQ(pay.rows().value(1, "fukuan").toInt(), 1);  // read again
  EXPECT_EQ(pay.rows().value(1, "fukuanman").toString(), "李四");
  EXPECT_EQ(pay.rows().value(1, "fukuanremark").toString(), "现金");
  // A paid row is refused by mayMark, which also shows a message.
  EXPECT_FALSE(pay.mayMark(1));
  EXPECT_EQ(prompt.last(), "此单已经付款，不能操作");

  // Paid and Unpaid split the posted bills of the range: J2 is paid and J1 is not.
  ASSERT_TRUE(pay.refresh(december, PaymentState::Paid, {}));
  EXPECT_EQ(column(pay.rows(), "dh"), QStringList{"J2"});
  ASSERT_TRUE(pay.refresh(december, PaymentState::Unpaid, {}));
  EXPECT_EQ(column(pay.rows(), "dh"), QStringList{"J1"});
  // The operator column holds the session user, not the payer chosen.
  EXPECT_EQ(db().scalar("SELECT fukuancaozuo FROM cgjhzd WHERE dh = 'J2'").toString(), "0001");

  prompt.clear();
  // An empty payer id is refused with a message before any question is asked.
  EXPECT_FALSE(pay.confirmPerson("J1", "", ""));
  EXPECT_EQ(prompt.messages, QStringList{"请选择付款人"});
  // Users are found by part of the name: "四" finds 李四.
  EXPECT_EQ(column(pay.findUsers("四"), "username"), QStringList{"李四"});
  EXPECT_EQ(pay.findUsers("%").rowCount(), 0);  // typed wildcards match themselves
}

// Both kinds run the same scenario. Two logic objects load the same unpaid list, and the second
// marks from rows that the first's mark has made stale.
TEST_P(TradeQueriesTest, AStaleSecondPaymentIsRefusedAndTheFirstPayerKept) {
  for (PaymentKind kind : {PaymentKind::Purchase, PaymentKind::Wholesale}) {
    const bool cg = kind == PaymentKind::Purchase;
    const QString dh = cg ? "J1" : "P1";
    PaymentLogic first(session, prompt, kind);
    PaymentLogic second(session, prompt, kind);
    ASSERT_TRUE(first.refresh(december, PaymentState::Unpaid, {}));
    ASSERT_TRUE(second.refresh(december, PaymentState::Unpaid, {}));
    ASSERT_TRUE(first.mayMark(0));
    // mayMark checks only the loaded copy, so it still passes for the second object.
    ASSERT_TRUE(second.mayMark(0));  // its copy is stale
    ASSERT_TRUE(first.mark(dh, "0002", "first"));
    prompt.clear();
    session.CurrentUserId = "0003";
    // The user and the clock are changed before the second attempt. The kept row must then show
    // the first payer and the first time, not these.
    clock.set(QDateTime(QDate(2026, 12, 12), QTime(11, 0)));
    // The refusal comes from the bill's current state rather than the stale rows. It uses the
    // kind's own wording, and the second object's list is reloaded.
    EXPECT_FALSE(second.mark(dh, "0003", "second"));
    EXPECT_EQ(prompt.messages, QStringList{cg ? "此单已经付款，不能操作" : "此单已经收款，不能操作"});
    EXPECT_EQ(second.billNo(0), cg ? "J2" : "P2");  // refreshed: the paid bill left the unpaid list
    const QString p = cg ? "fukuan" : "shoukuan";
    // The prefix builds the column names, for example fukuanid, fukuancaozuo, fukuanremark and
    // fukuantime for purchase bills.
    const auto row = db().first(QStringLiteral("SELECT %1id, %1caozuo, %1remark, %1time FROM %2 WHERE dh = :dh")
                                    .arg(p, cg ? "cgjhzd" : "pfchzd"),
                                {{"dh", dh}});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(0).toString(), "0002");
    EXPECT_EQ(row->value(1).toString(), "0001");
    EXPECT_EQ(row->value(2).toString(), "first");
    // 09:30:15 is the clock time of the first mark, the same time the loop restores at its end.
    EXPECT_EQ(Db::toDateTime(row->value(3)), QDateTime(QDate(2026, 12, 12), QTime(9, 30, 15)));
    // Restoring the user and the clock makes the wholesale pass start as the purchase pass did.
    session.CurrentUserId = "0001";
    clock.set(QDateTime(QDate(2026, 12, 12), QTime(9, 30, 15)));
  }
  // An unposted bill cannot be marked either.
  PaymentLogic pay(session, prompt, PaymentKind::Wholesale);
  // P3 is unposted, so the mark is refused and shoukuan stays 0.
  EXPECT_FALSE(pay.mark("P3", "0002", {}));
  EXPECT_EQ(db().scalar("SELECT shoukuan FROM pfchzd WHERE dh = 'P3'").toInt(), 0);
  // The journal holds each marking once, with the bill's amount; the refusals left nothing.
  EXPECT_EQ(test::auditRows(db()),
            (QStringList{audit::action::PaymentMarked + "|J1|20.00 first|0001",
                         audit::action::CollectionMarked + "|P1|48.00 first|0001"}));
}

// At a chain's head office a shop's bill is marked paid at the shop, never here: the head
// office's copy would differ from the shop's. The head office's own bills are marked as ever.
TEST_P(TradeQueriesTest, AHeadOfficeLeavesAShopsBillsToTheShop) {
  // Reads J1's warehouse ('01') and recreates it as belonging to shop S1. J2 is then moved to
  // 'HQ', which has an empty shop, so J2 stays a head-office bill.
  const QString shopWarehouse = db().scalar("SELECT ckid FROM cgjhzd WHERE dh = 'J1'").toString();
  db().exec("DELETE FROM ckzl WHERE ckid = :c", {{"c", shopWarehouse}});
  db().exec("INSERT INTO ckzl (ckid, ckname, shop) VALUES (:c, '门店仓', 'S1')", {{"c", shopWarehouse}});
  // Sets this database's role to head and lists shop S1.
  db().exec("INSERT INTO syspara (paraname, parameter) VALUES ('ChainRole', 'head'), ('ChainShop.S1', '1')");
  db().exec("UPDATE cgjhzd SET ckid = 'HQ' WHERE dh = 'J2'");
  db().exec("INSERT INTO ckzl (ckid, ckname, shop) VALUES ('HQ', '总仓', '')");
  PaymentLogic pay(session, prompt, PaymentKind::Purchase);
  // The refusal message names both the bill and its shop.
  EXPECT_FALSE(pay.mark("J1", "0002", {}));
  EXPECT_EQ(prompt.last(), paymsg::kShopsBill.arg("J1", "S1"));
  // COALESCE lets the check read 0 even if fukuan were null.
  EXPECT_EQ(db().scalar("SELECT COALESCE(fukuan, 0) FROM cgjhzd WHERE dh = 'J1'").toInt(), 0);
  EXPECT_TRUE(pay.mark("J2", "0002", {}));
  EXPECT_EQ(db().scalar("SELECT fukuan FROM cgjhzd WHERE dh = 'J2'").toInt(), 1);
}

TEST_P(TradeQueriesTest, CollectionListsWholesaleBillsAndAsksForTheCollector) {
  PaymentLogic pf(session, prompt, PaymentKind::Wholesale);
  // Before any refresh there are no rows, so mayMark refuses with the "not opened" message.
  EXPECT_FALSE(pf.mayMark(0));
  EXPECT_EQ(prompt.last(), "数据集尚未打开，不能操作");
  ASSERT_TRUE(pf.refresh(december, PaymentState::All, "C01"));
  EXPECT_EQ(column(pf.rows(), "dh"), (QStringList{"P1", "P2"}));  // P2 at 23:59 of the "to" day
  EXPECT_EQ(column(pf.rows(), "sjzj", 2), (QStringList{"48.00", "-8.00"}));
  EXPECT_EQ(column(pf.rows(), "cname"), (QStringList{"甲客户", "甲客户"}));
  prompt.clear();
  // A blank payer id " " counts as none.
  EXPECT_FALSE(pf.confirmPerson("P2", " ", {}));
  // A "no" answer makes confirmPerson return false. The question text is still recorded after the
  // earlier refusal.
  prompt.answers = {false};
  EXPECT_FALSE(pf.confirmPerson("P2", "0002", "李四"));
  EXPECT_EQ(prompt.messages, (QStringList{"请选择收款人", "你确定要把单号P2登记为已收款吗？\n\r收款人为:李四"}));
  // mark works without confirmPerson and with an empty remark.
  ASSERT_TRUE(pf.mark("P2", "0002", {}));
  EXPECT_EQ(prompt.last(), "收款成功");
  ASSERT_TRUE(pf.refresh(december, PaymentState::Paid, {}));
  EXPECT_EQ(column(pf.rows(), "shoukuanman"), QStringList{"李四"});
}

TEST_P(TradeQueriesTest, SummariesNetReturnsAndCountOnlyPostedBills) {
  QueryLogic cg(db(), prompt, purchaseSummary());
  // Condition 0 means no filter. The summary nets the return against the receipt: sl is 10-3=7 and
  // xj is 20-6=14, while unposted J3 is left out.
  ASSERT_TRUE(cg.refresh(december, 0, {}, {}));
  EXPECT_EQ(column(cg.rows(), "bm"), QStringList{"100001"});
  EXPECT_EQ(column(cg.rows(), "sl", 0), QStringList{"7"});  // 10 received - 3 returned; J3 unposted
  EXPECT_EQ(column(cg.rows(), "xj", 2), QStringList{"14.00"});
  // The range reaches the 12th so J4 counts. In the summary, condition 4 compares the bill's
  // vendor, so V02 yields J4's 2.
  ASSERT_TRUE(cg.refresh(DateRange(QDate(2026, 12, 1), QDate(2026, 12, 12)), 4, "=", "V02"));  // the bill's vendor
  EXPECT_EQ(column(cg.rows(), "sl", 0), QStringList{"2"});
  // Condition 6 compares the goods' buyer with like; 老王 matches "老%".
  ASSERT_TRUE(cg.refresh(december, 6, "like", "老%"));  // the goods' buyer
  EXPECT_EQ(cg.rows().rowCount(), 1);

  QueryLogic pf(db(), prompt, wholesaleSummary());
  ASSERT_TRUE(pf.refresh(december, 0, {}, {}));
  // Wholesale nets 12-2=10 and 48-8=40.
  EXPECT_EQ(column(pf.rows(), "sl", 0), QStringList{"10"});  // 12 shipped - 2 returned
  EXPECT_EQ(column(pf.rows(), "xj", 2), QStringList{"40.00"});
  ASSERT_TRUE(pf.refresh(december, 4, "=", "C02"));
  EXPECT_EQ(pf.rows().rowCount(), 0);
}

TEST_P(TradeQueriesTest, StreamsListLinesAndTheVendorIsTheGoodsCurrentOne) {
  QueryLogic cg(db(), prompt, purchaseStream());
  const DateRange all(QDate(2026, 12, 1), QDate(2026, 12, 31));
  // J4 was bought from V02, but 可乐 now belongs to V01: the condition reads the goods' vendor.
  ASSERT_TRUE(cg.refresh(all, 4, "=", "V01"));
  EXPECT_EQ(column(cg.rows(), "dh"), (QStringList{"J1", "J2", "J4"}));
  EXPECT_EQ(column(cg.rows(), "vid"), (QStringList{"V01", "V01", "V02"}));
  ASSERT_TRUE(cg.refresh(all, 4, "=", "V02"));
  EXPECT_EQ(cg.rows().rowCount(), 0);
  // Condition 6 filters by bill number, and J2's line keeps its negative quantity.
  ASSERT_TRUE(cg.refresh(all, 6, "=", "J2"));
  EXPECT_EQ(column(cg.rows(), "sl", 0), QStringList{"-3"});

  QueryLogic pf(db(), prompt, wholesaleStream());
  ASSERT_TRUE(pf.refresh(december, 4, "=", "C01"));
  EXPECT_EQ(column(pf.rows(), "dh"), (QStringList{"P1", "P2"}));
  EXPECT_EQ(column(pf.rows(), "jj", 2), (QStringList{"2.00", "2.00"}));
}

TEST_P(TradeQueriesTest, AnOperatorOutsideTheListOrATextForANumberRunsNoSql) {
  // Every definition must refuse an operator that is not on its list.
  for (const QueryDefinition& def : {purchaseSummary(), purchaseStream(), wholesaleSummary(), wholesaleStream(),
                                     transferQuery()}) {
    QueryLogic q(db(), prompt, def);
    ASSERT_TRUE(q.refresh(december, 0, {}, {}));
    const int before = q.rows().rowCount();
    prompt.clear();
    // The refusal happens before SQL runs: no database error is recorded, one message is shown,
    // and the rows loaded before stay.
    EXPECT_FALSE(q.refresh(december, 1, "= '' OR 1=1 --", "x"));
    EXPECT_EQ(prompt.dbErrors, QStringList());
    EXPECT_EQ(prompt.messages.size(), 1);
    EXPECT_EQ(q.rows().rowCount(), before);  // the rows stay as they were
    QString refusal;
    // statement() builds no SQL for an unknown operator and fills `refusal` with the reason.
    EXPECT_FALSE(q.statement(december, 1, "; DROP TABLE spzl", "x", {}, &refusal));
    EXPECT_FALSE(refusal.isEmpty());
  }
  // A quote in the content is a value like any other.
  QueryLogic q(db(), prompt, purchaseStream());
  // Condition 3 (goods name) takes the quote as plain data. No stream line has that goods, so no
  // rows and no error come back.
  ASSERT_TRUE(q.refresh(december, 3, "=", "O'Brien茶"));
  EXPECT_EQ(q.rows().rowCount(), 0);
}

// Movement rows of 可乐: +10 received, -4 shipped, -1 scrapped, -2 retail, plus a row of 茶.
class MovementLogTest : public TradeQueriesTest {
protected:
  void SetUp() override {
    TradeQueriesTest::SetUp();
    if (IsSkipped()) return;
    // Rows are inserted out of time order, so the order the log shows has to come from the query.
    auto move = [&](const QString& bm, double sl, const QDateTime& rq, const QString& bz, const QString& dh) {
      db().exec("INSERT INTO spjcjl (bm, sl, rq, bz, dh) VALUES (:bm, :sl, :rq, :bz, :dh)",
                {{"bm", bm}, {"sl", sl}, {"rq", rq}, {"bz", bz}, {"dh", dh}});
    };
    move("100001", -1, at(11, 20, 0), "报废", "B1");
    move("100001", 10, at(10, 9, 0), "采购进货", "J1");
    move("100001", -2, at(10, 12, 0), "零售", "S1");
    move("100001", -4, at(11, 8, 0), "批发出货", "P1");
    move("100002", 3, at(11, 8, 0), "采购进货", "J9");
  }
  QStringList listed(QueryLogic& q, const QString& key, const QString& content, bool retail) {
    // The key column, the content and the retail switch go in through the extra-parameter map.
    // Each row is rendered as "dh:sl".
    EXPECT_TRUE(q.refresh(december, 0, {}, {}, {{kMoveKey, key}, {kMoveContent, content}, {kMoveRetail, retail}}));
    QStringList out;
    for (int r = 0; r < q.rows().rowCount(); ++r)
      out << q.rows().value(r, "dh").toString() + ":" + Money::fromVariant(q.rows().value(r, "sl")).toString(0);
    return out;
  }
};

TEST_P(MovementLogTest, RowsOfOneGoodsInTimeOrderAndRetailLeftOutOnRequest) {
  QueryLogic q(db(), prompt, movementLog());
  // Time order: J1 on the 10th at 09:00, S1 at 12:00, P1 on the 11th at 08:00, B1 at 20:00.
  EXPECT_EQ(listed(q, "bm", "100001", true), (QStringList{"J1:10", "S1:-2", "P1:-4", "B1:-1"}));
  EXPECT_EQ(listed(q, "bm", "100001", false), (QStringList{"J1:10", "P1:-4", "B1:-1"}));
  Money sum;
  for (int r = 0; r < q.rows().rowCount(); ++r) sum += Money::fromVariant(q.rows().value(r, "sl"));
  // The sum covers the last listing, which left retail out: 10-4-1=5.
  EXPECT_EQ(sum.toString(0), "5");
  // Barcode 6902 resolves to goods 100002, which has the single row J9.
  EXPECT_EQ(listed(q, "tm", "6902", true), QStringList{"J9:3"});
  EXPECT_EQ(q.rows().value(0, "pm").toString(), "O'Brien茶");
  // Quote-laden content matches nothing and raises no database error.
  EXPECT_TRUE(listed(q, "bm", "100001' OR '1'='1", true).isEmpty());
  EXPECT_EQ(prompt.dbErrors, QStringList());

  // An empty content is refused before any SQL and the rows stay.
  EXPECT_EQ(listed(q, "tm", "6902", true), QStringList{"J9:3"});
  prompt.clear();
  // Empty content is refused with a message, and the one row from the previous listing stays.
  EXPECT_FALSE(q.refresh(december, 0, {}, {}, {{kMoveKey, "bm"}, {kMoveContent, ""}, {kMoveRetail, true}}));
  EXPECT_EQ(prompt.messages, QStringList{"请输入内容"});
  EXPECT_EQ(q.rows().rowCount(), 1);
}

// The log's code is found without regard to case, by the code typed or the barcode's goods,
// also for a row logged in another case than the goods'.
TEST_P(MovementLogTest, ACodeIsFoundWhateverItsCase) {
  db().exec("INSERT INTO spzl (bm, tm, pm) VALUES ('ab01', 'X9', '字母码')");
  // Two log rows for the same code are stored in different cases, lower and upper.
  db().exec("INSERT INTO spjcjl (bm, sl, rq, bz, dh) VALUES ('ab01', 4, :a, '采购进货', 'J5'), ('AB01', -1, :b, '报废', 'B5')",
            {{"a", at(10, 8, 0)}, {"b", at(10, 9, 0)}});
  QueryLogic q(db(), prompt, movementLog());
  for (const auto& [key, content] : QList<QPair<QString, QString>>{
           {"bm", "ab01"}, {"bm", "AB01"}, {"bm", "Ab01"}, {"tm", "X9"}, {"tm", "x9"}})
    EXPECT_EQ(listed(q, key, content, true), (QStringList{"J5:4", "B5:-1"})) << key.toStdString() << " " << content.toStdString();
  // The match is on the whole code, so the prefix "ab0" finds nothing.
  EXPECT_TRUE(listed(q, "bm", "ab0", true).isEmpty());
}

TEST_P(TradeQueriesTest, ATransferIsListedInTheMonthOfItsPosting) {
  db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('01', '一号仓'), ('02', '二号仓')");
  // `posted` null gives inure 0 and a null inuretime. The in-warehouse is always the other one of
  // '01' and '02'.
  auto transfer = [&](const QString& dh, const QDateTime& ctime, const QVariant& posted, const QString& out) {
    db().exec("INSERT INTO dbzd (dh, createid, ctime, inure, inuretime, dcckid, djckid) "
              "VALUES (:dh, '0001', :c, :inure, :p, :o, :i)",
              {{"dh", dh}, {"c", ctime}, {"inure", posted.isNull() ? 0 : 1}, {"p", posted}, {"o", out},
               {"i", out == "01" ? "02" : "01"}});
    db().exec("INSERT INTO dbdetail (dh, bm, sl, jj, sj) VALUES (:dh, '100001', 4, 2, 3.5)", {{"dh", dh}});
  };
  // D1 is created in November but posted on 1 December, so it lists in December. D2 is a November
  // transfer, and D3 is unposted.
  transfer("D1", QDateTime(QDate(2026, 11, 30), QTime(17, 0)), QDateTime(QDate(2026, 12, 1), QTime(8, 0)), "01");
  transfer("D2", QDateTime(QDate(2026, 11, 20), QTime(9, 0)), QDateTime(QDate(2026, 11, 20), QTime(9, 5)), "02");
  transfer("D3", QDateTime(QDate(2026, 12, 2), QTime(9, 0)), QVariant(QMetaType(QMetaType::QDateTime)), "01");
  QueryLogic q(db(), prompt, transferQuery());
  const DateRange nov(QDate(2026, 11, 1), QDate(2026, 11, 30));
  const DateRange dec(QDate(2026, 12, 1), QDate(2026, 12, 31));
  // With condition 0 the operator and content are ignored. ckname is the out-warehouse and ckname2
  // the in-warehouse.
  ASSERT_TRUE(q.refresh(dec, 0, "=", "ignored"));
  EXPECT_EQ(column(q.rows(), "dh"), QStringList{"D1"});
  EXPECT_EQ(column(q.rows(), "ckname"), QStringList{"一号仓"});
  EXPECT_EQ(column(q.rows(), "ckname2"), QStringList{"二号仓"});
  ASSERT_TRUE(q.refresh(nov, 0, {}, {}));
  EXPECT_EQ(column(q.rows(), "dh"), QStringList{"D2"});
  // D2 goes out of '02', so filtering on out-warehouse '01' leaves November empty.
  ASSERT_TRUE(q.refresh(nov, 0, {}, {}, {{kOutWarehouse, "01"}}));
  EXPECT_EQ(q.rows().rowCount(), 0);
  // Warehouse filters are trimmed and can be combined.
  ASSERT_TRUE(q.refresh(dec, 0, {}, {}, {{kOutWarehouse, " 01 "}, {kInWarehouse, "02"}}));
  EXPECT_EQ(column(q.rows(), "dh"), QStringList{"D1"});
  // Unlike the movement log, empty content is accepted here as a value and simply matches no bill
  // number.
  ASSERT_TRUE(q.refresh(dec, 6, "=", ""));  // "单号" = nothing
  EXPECT_EQ(q.rows().rowCount(), 0);
  ASSERT_TRUE(q.refresh(dec, 0, {}, {}, {{kInWarehouse, "0' OR '1'='1"}}));
  EXPECT_EQ(q.rows().rowCount(), 0);
}

// A long list is shown a page at a time: the pages put together are the list read at once,
// row for row, also where bills share their time, a bill has several lines, the order runs
// backwards (transfers) or the search compares a goods column.
TEST_P(TradeQueriesTest, ALongListReadPageByPageIsTheWholeList) {
  for (int i = 0; i < 9; ++i) {
    const QString dh = QStringLiteral("K%1").arg(i);
    // i/3 gives days 5, 6 and 7, three bills each at the same time, so the ties must still page
    // consistently.
    const QDateTime t = at(5 + i / 3, 9, 0);  // three bills a day, all at 09:00
    db().exec("INSERT INTO cgjhzd (dh, identify, ckid, vid, createid, ctime, inure, jjzj, fukuan) "
              "VALUES (:dh, 'jh', '01', 'V01', '0001', :t, 1, 0, 0)",
              {{"dh", dh}, {"t", t}});
    db().exec("INSERT INTO pfchzd (dh, identify, ckid, cid, createid, ctime, inure, jjzj, sjzj, shoukuan) "
              "VALUES (:dh, 'ch', '01', 'C01', '0001', :t, 1, 0, 0, 0)",
              {{"dh", dh}, {"t", t}});
    db().exec("INSERT INTO dbzd (dh, createid, ctime, inure, inuretime, dcckid, djckid) "
              "VALUES (:dh, '0001', :t, 1, :t2, '01', '02')",
              {{"dh", dh}, {"t", t}, {"t2", t}});
    for (int line = 0; line < 3; ++line) {
      // Codes vary as (i*7+line*5)%11; i=1, line=0 gives "20007". The same parameters feed all
      // three detail tables.
      const Params p{{"dh", dh}, {"bm", QStringLiteral("2000%1").arg((i * 7 + line * 5) % 11)}, {"sl", i + line + 1}};
      db().exec("INSERT INTO cgjhdetail (dh, bm, jj, sl, xj, ckid) VALUES (:dh, :bm, 1, :sl, :sl, '01')", p);
      db().exec("INSERT INTO pfchdetail (dh, bm, jj, sl, sj, xj, ckid) VALUES (:dh, :bm, 1, :sl, 2, :sl, '01')", p);
      db().exec("INSERT INTO dbdetail (dh, bm, sl, jj, sj) VALUES (:dh, :bm, :sl, 1, 2)", p);
    }
  }
  // Names for 20003, 20005 and 20007 give the "矿泉水%" case several matching lines.
  db().exec("INSERT INTO spzl (bm, pm) VALUES ('20003', '矿泉水'), ('20005', '矿泉水小瓶'), ('20007', '矿泉水大瓶')");
  struct Case {
    const char* name;
    QueryDefinition def;
    int condition;
    QString op, content;
  };
  const Case cases[] = {{"purchase summary", purchaseSummary(), 0, {}, {}},
                        {"purchase summary by name", purchaseSummary(), 3, "like", "矿泉水%"},
                        {"purchase stream", purchaseStream(), 0, {}, {}},
                        {"wholesale summary", wholesaleSummary(), 0, {}, {}},
                        {"wholesale stream", wholesaleStream(), 0, {}, {}},
                        {"transfers", transferQuery(), 0, {}, {}}};
  const DateRange all(QDate(2026, 12, 1), QDate(2026, 12, 31));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueryLogic whole(db(), prompt, c.def);
    ASSERT_TRUE(whole.refresh(all, c.condition, c.op, c.content));
    ASSERT_GT(whole.rows().rowCount(), 2);
    QueryLogic paged(db(), prompt, c.def);
    // The last argument is the page size: the first page holds 2 rows and more remain.
    ASSERT_TRUE(paged.open(all, c.condition, c.op, c.content, {}, 2));
    EXPECT_EQ(paged.rows().rowCount(), 2);
    EXPECT_TRUE(paged.hasMore());
    int pages = 0;
    // Each fetchMore returns at most 3 rows. The cap of 100 pages stops the loop if hasMore never
    // turns false.
    while (paged.hasMore() && pages < 100) {
      EXPECT_LE(paged.fetchMore(3).size(), 3);
      ++pages;
    }
    EXPECT_EQ(paged.rows().columns(), whole.rows().columns());
    ASSERT_EQ(paged.rows().rowCount(), whole.rows().rowCount());
    // The pages joined must equal the single read row for row, order included.
    for (int r = 0; r < whole.rows().rowCount(); ++r)
      EXPECT_EQ(paged.rows().rows()[r], whole.rows().rows()[r]) << "row " << r;
  }
  EXPECT_EQ(prompt.dbErrors, QStringList());
}

KELVO_DB_TEST(TradeQueriesTest);
KELVO_DB_TEST(MovementLogTest);
