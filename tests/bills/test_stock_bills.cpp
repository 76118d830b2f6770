/*
 * Tests the transfer, self-use, scrap and stock-change bills against a seeded database. Each test
 * drives a BillLogic through newBill, setWarehouse or setSecondWarehouse, and line entry, then
 * post, with prompt.answers supplying the confirmation. It then checks the stock rows as
 * quantity/cost/value, the spjcjl movement log and the prompt's messages in order. staleWindow
 * opens a second BillLogic on its own connection with the header marked unposted, to show that a
 * posted bill refuses a second post whatever its window believes. The last test checks that the
 * till's buttons need online mode and the user's rights.
 */
#include <QSqlQuery>

#include "bills/BillLogic.h"
#include "bills/SelfUseScrap.h"
#include "bills/StockCount.h"
#include "bills/Transfer.h"
#include "foundation/Db.h"
#include "foundation/Query.h"
#include "frontdesk/TillShell.h"
#include "bills/AddGoods.h"
#include "support/DbFixture.h"

namespace kelvo {
namespace {

class StockBillsTest : public test::DbTest {
 protected:
  // Seeds three warehouses and five goods, and puts stock in warehouses 1 and 2 only, so warehouse
  // 3 can prove that nothing touched it. A skipped fixture returns before seeding.
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.MachineNo = "01";
    // The login date, not the clock's date, starts new bill numbers and dates the self-use log.
    // The stock-change log uses the clock's date instead.
    session.LoginDate = QDate(2026, 12, 10);
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('1', '一号库'), ('2', '二号库'), ('3', '三号库')");
    db().exec(
        "INSERT INTO spzl (bm, tm, pm, jj, sj, db, stoped, lbid) VALUES "
        "('100001', '6900000000011', 'A', 5, 9, 0, 0, '01'), ('100002', '6900000000028', 'B', 3, 4, 0, 0, '01'), "
        "('100003', '6900000000035', 'C', 2, 5, 0, 0, '02'), ('100004', '6900000000042', 'D', 7, 10, 0, 0, '02'), "
        "('100009', '6900000000097', 'Bundle', 1, 2, 0, 0, '02')");
    // db = 1 marks 100009 as a bundle, which each bill's prepareAdd refuses.
    db().exec("UPDATE spzl SET db = 1 WHERE bm = '100009'");
    // A: 10 in warehouse 1 at 6. B: only in warehouse 2, at 4. C: 4 in 1 at 2 and 1 in 2 at 3.
    // D: held nowhere.
    db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '1', 10, 6, 60), "
              "('100002', '2', 3, 4, 12), ('100003', '1', 4, 2, 8), ('100003', '2', 1, 3, 3)");
  }
  Money money(const QString& sql, const Params& p = {}) { return Money::fromVariant(db().scalar(sql, p)); }
  // The column name is spliced into the SQL text, so only fixed column names may be passed; the
  // code and warehouse are bound.
  Money stock(const QString& column, const QString& bm, const QString& ck) {
    return money(QStringLiteral("SELECT %1 FROM stock WHERE bm = :bm AND ckid = :ck").arg(column), {{"bm", bm}, {"ck", ck}});
  }
  // quantity, cost, value of one stock row as "q/c/v"
  QString row(const QString& bm, const QString& ck) {
    return stock("kcsl", bm, ck).toString(0) + "/" + stock("cbj", bm, ck).toString(2) + "/" + stock("xj", bm, ck).toString(2);
  }
  // prepareAdd resolves a code or a barcode into a line, and the assertion prints the entry and
  // every prompt message when it fails. The cost and amount passed are deliberately 99 and 99 ×
  // quantity, so any cost seen afterwards comes from the logic.
  void add(BillLogic& b, const QString& entry, double sl) {
    const auto in = b.prepareAdd(entry);
    ASSERT_TRUE(in) << entry.toStdString() << prompt.messages.join('|').toStdString();
    const Money q = Money::fromDouble(sl);
    // A typed amount never changes the line's cost.
    ASSERT_TRUE(b.saveLine({in->bm, q, Money::fromDouble(99), Money::fromDouble(99) * q, in->sj}));
  }
  // Each log row becomes "bm:sl:bz", ordered by code so that expectations don't depend on insert
  // order.
  QStringList log() {
    QSqlQuery q = db().exec("SELECT bm, sl, bz FROM spjcjl ORDER BY bm");
    QStringList out;
    while (q.next()) out << q.value(0).toString() + ":" + Money::fromVariant(q.value(1)).toString(0) + ":" + q.value(2).toString();
    return out;
  }
  // A second window of another machine, showing the bill as unposted.
  BillLogic* staleWindow(const BillType& type, const QString& dh, QVariantMap header) {
    // other_ starts empty, so the user and connection are filled in here. The connection is opened
    // once and reused by later calls in the same test.
    other_.CurrentUserId = "ADMIN";
    if (!other_.con1) other_.con1 = scratch->connectAgain("stock_bills_other");
    // Forcing inure to 0 makes the window believe the bill is unposted, so a refusal can only come
    // from the database state.
    header.insert("inure", 0);
    // Each call replaces the previous stale window.
    stale_ = std::make_unique<BillLogic>(type, other_, otherPrompt);
    stale_->load({dh, header});
    return stale_.get();
  }
  // Shares the test clock, so both windows see the same time.
  Session other_{clock};
  test::ScriptedPrompt otherPrompt;
  std::unique_ptr<BillLogic> stale_;
};

// Covers each cost case of a transfer line: the source's cost price, the destination's when the
// source holds none, and the goods' purchase price when neither holds it.
TEST_P(StockBillsTest, TransferMovesStockAtCostAndKeepsEachWarehousesCostPrice) {
  BillLogic b(warehouseTransfer(), session, prompt);
  ASSERT_TRUE(b.newBill());
  ASSERT_TRUE(b.setWarehouse({"1", "一号库"}));
  ASSERT_TRUE(b.setSecondWarehouse({"2", "二号库"}));
  b.setRemark("补货");
  add(b, "100001", 5);         // destination holds none
  add(b, "6900000000028", 2);  // source holds none: cost from warehouse 2
  add(b, "100003", 1);         // both hold it at different costs: the source's cost travels
  add(b, "100004", 1);         // held nowhere: the purchase price
  EXPECT_EQ(db().scalar("SELECT bz FROM dbzd").toString(), "补货");
  QSqlQuery costs = db().exec("SELECT bm, jj FROM dbdetail ORDER BY dbid");
  QStringList seen;
  while (costs.next()) seen << costs.value(0).toString() + "@" + Money::fromVariant(costs.value(1)).toString(2);
  EXPECT_EQ(seen, (QStringList{"100001@6.00", "100002@4.00", "100003@2.00", "100004@7.00"}));

  prompt.answers = {true};
  ASSERT_TRUE(b.post()) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(prompt.questions, QStringList{"确定要生效这张调拨单吗？"});
  EXPECT_EQ(prompt.last(), "生效成功");
  EXPECT_EQ(row("100001", "1"), "5/6.00/30.00");
  EXPECT_EQ(row("100001", "2"), "5/6.00/30.00");  // 5 x the line's cost
  // Warehouse 1 had no B, so moving 2 out leaves −2 at warehouse 2's cost 4, giving −8.
  EXPECT_EQ(row("100002", "1"), "-2/4.00/-8.00");
  EXPECT_EQ(row("100002", "2"), "5/4.00/20.00");
  EXPECT_EQ(row("100003", "1"), "3/2.00/6.00");
  EXPECT_EQ(row("100003", "2"), "2/3.00/6.00");  // the destination keeps its own cost
  EXPECT_EQ(row("100004", "1"), "-1/7.00/-7.00");
  EXPECT_EQ(row("100004", "2"), "1/7.00/7.00");
  // A transfer writes no movement log.
  EXPECT_TRUE(log().isEmpty());
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock WHERE ckid = '3'").toInt(), 0);

  // Posting again from this window or from a stale one changes nothing.
  EXPECT_FALSE(b.post());
  EXPECT_EQ(prompt.last(), "此单已经生效，不能重复生效");
  // The stale window gets a different refusal text from other bill types only in its wording;
  // stock stays as the first post left it.
  BillLogic* again = staleWindow(warehouseTransfer(), b.header().dh, {{"dcckid", "1"}, {"djckid", "2"}});
  otherPrompt.answers = {true};
  EXPECT_FALSE(again->post());
  EXPECT_EQ(otherPrompt.last(), "此单已经生效，不能重复生效");
  EXPECT_EQ(row("100001", "2"), "5/6.00/30.00");

  // The print data gives the warehouse names for both sides under report name CKDB.
  const auto print = b.printData();
  ASSERT_TRUE(print);
  EXPECT_EQ(b.reportName(), "CKDB");
  EXPECT_EQ(print->master.value("dcckname").toString(), "一号库");
  EXPECT_EQ(print->master.value("djckname").toString(), "二号库");
}

// Each post refuses at the first missing piece, in this order: no bill, no source, no destination,
// the same warehouse twice (refused by setSecondWarehouse itself), and no lines.
TEST_P(StockBillsTest, TransferRefusalsInOrderAndTheSameGoodsTwiceReplacesItsQuantity) {
  BillLogic b(warehouseTransfer(), session, prompt);
  EXPECT_FALSE(b.post());
  ASSERT_TRUE(b.newBill());
  EXPECT_FALSE(b.post());
  b.setWarehouse({"1", "一号库"});
  EXPECT_FALSE(b.post());
  EXPECT_FALSE(b.setSecondWarehouse({"1", "一号库"}));
  EXPECT_TRUE(b.header().secondCkid.isEmpty());
  b.setSecondWarehouse({"2", "二号库"});
  EXPECT_FALSE(b.post());
  EXPECT_EQ(prompt.messages, (QStringList{"单号为空，不能生效", "出库仓库为空，不能生效", "进库仓库为空，不能生效",
                                          "进出仓库不可一样", "调拨单内容为空，不能生效"}));
  prompt.clear();
  add(b, "100001", 5);
  // The same goods by barcode: the notice, then its line in the dialog; the new quantity replaces.
  const auto again = b.prepareAdd("6900000000011");
  ASSERT_TRUE(again);
  EXPECT_EQ(prompt.messages, QStringList{"此商品已存在,回车确定将弹出窗口,请累加数量"});
  EXPECT_TRUE(b.editingExisting());
  EXPECT_EQ(again->sl, Money::fromDouble(5));
  ASSERT_TRUE(b.saveLine({"100001", Money::fromDouble(8), again->jj, {}, again->sj}));
  EXPECT_EQ(b.lines().rowCount(), 1);
  EXPECT_EQ(money("SELECT sl FROM dbdetail"), Money::fromDouble(8));
  EXPECT_EQ(AddGoodsLogic::checkQuantity("db", Money()).message, "数量只能是正数且大于零");

  // Another window made both sides equal in the header: posting refuses and moves nothing.
  db().exec("UPDATE dbzd SET djckid = dcckid");
  prompt.clear();
  prompt.answers = {true};
  EXPECT_FALSE(b.post());
  EXPECT_EQ(prompt.last(), "生效失败，请重新生效");
  EXPECT_EQ(db().scalar("SELECT inure FROM dbzd").toInt(), 0);
  EXPECT_EQ(row("100001", "1"), "10/6.00/60.00");
}

// Copying needs a bill with lines and a target warehouse that exists and differs from the source.
TEST_P(StockBillsTest, CopyGoesOnlyIntoAnotherKnownWarehouse) {
  BillLogic b(warehouseTransfer(), session, prompt);
  ASSERT_TRUE(b.newBill());
  EXPECT_FALSE(copyTransfer(session, prompt, b.header().dh, "2"));
  EXPECT_EQ(prompt.last(), "调拨单内容为空，不能复制");
  EXPECT_FALSE(copyTransfer(session, prompt, "", "2"));
  EXPECT_EQ(prompt.last(), "单号为空，不能复制");
  b.setWarehouse({"1", "一号库"});
  b.setSecondWarehouse({"2", "二号库"});
  add(b, "100001", 5);
  add(b, "100003", 1);
  prompt.answers = {true};
  ASSERT_TRUE(b.post());
  prompt.clear();
  // The target is treated as a value, so blank text and a quoted condition are refused as unknown
  // warehouses.
  for (const char* bad : {"9", "1", " ", "1' OR '1'='1"}) {
    EXPECT_FALSE(copyTransfer(session, prompt, b.header().dh, bad)) << bad;
  }
  EXPECT_EQ(prompt.messages, (QStringList{"仓库编号不存在，不能复制", "进出仓库不可一样", "仓库编号不存在，不能复制",
                                          "仓库编号不存在，不能复制"}));
  // None of the refused copies created a header.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM dbzd").toInt(), 1);
  clock.set(QDateTime(QDate(2026, 12, 12), QTime(9, 45, 0)));
  const auto copy = copyTransfer(session, prompt, b.header().dh, "3");  // a posted bill copies too
  ASSERT_TRUE(copy);
  EXPECT_EQ(prompt.last(), "复制成功，请点击浏览打开新单以继续操作，单号为" + *copy);
  // The new number 2026121001094500 is the login date 20261210, then machine 01, then the clock's
  // time 09:45:00.
  EXPECT_EQ(*copy, "2026121001094500");
  EXPECT_EQ(db().scalar("SELECT inure FROM dbzd WHERE dh = :dh", {{"dh", *copy}}).toInt(), 0);
  // The copy keeps the source warehouse 1 and takes 3 as its destination; its lines keep their
  // quantities and costs.
  EXPECT_EQ(db().scalar("SELECT dcckid || '>' || djckid FROM dbzd WHERE dh = :dh", {{"dh", *copy}}).toString(), "1>3");
  QSqlQuery lines = db().exec("SELECT bm, sl, jj FROM dbdetail WHERE dh = :dh ORDER BY dbid", {{"dh", *copy}});
  QStringList seen;
  while (lines.next())
    seen << lines.value(0).toString() + "x" + Money::fromVariant(lines.value(1)).toString(0) + "@" +
                Money::fromVariant(lines.value(2)).toString(2);
  EXPECT_EQ(seen, (QStringList{"100001x5@6.00", "100003x1@2.00"}));
}

// Self-use lines take stock out and log the movement when each line is entered, so the log carries
// the entry time rather than the post time.
TEST_P(StockBillsTest, SelfUseTakesStockOutWithTotalsAndLogAtCreation) {
  clock.set(QDateTime(QDate(2026, 12, 12), QTime(8, 0, 0)));
  BillLogic b(selfUse(), session, prompt);
  EXPECT_FALSE(b.post());
  ASSERT_TRUE(b.newBill());
  // newBill tags the shared self-use/scrap header with identify 'zy'.
  EXPECT_EQ(db().scalar("SELECT identify FROM zybfzd").toString(), "zy");
  EXPECT_FALSE(b.post());
  b.setWarehouse({"1", "一号库"});
  EXPECT_FALSE(b.post());
  EXPECT_FALSE(b.prepareAdd("100009"));
  EXPECT_EQ(prompt.messages, (QStringList{"没有单据可生效", "仓库不能为空", "自用内容为空，不能生效", "打包商品不能操作"}));
  prompt.clear();
  add(b, "100003", 3);  // retail 5, cost 2, held at 2
  add(b, "100004", 2);  // retail 10, cost 7, held nowhere
  // The line edits its quantity like scrap does.
  const auto edit = b.prepareEdit(1);
  ASSERT_TRUE(edit);
  ASSERT_TRUE(b.updateLine({"100004", Money::fromDouble(2), edit->jj, {}, edit->sj}));
  // Moving the clock to 18:00 before posting shows that the log kept the entry time.
  clock.set(QDateTime(QDate(2026, 12, 12), QTime(18, 0, 0)));
  prompt.answers = {true};
  ASSERT_TRUE(b.post()) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(prompt.questions, QStringList{"确定要生效这张自用单吗？"});
  EXPECT_EQ(prompt.last(), "单据生效成功");
  // Retail total 3 × 5 + 2 × 10 = 35; purchase total 3 × 2 + 2 × 7 = 20.
  EXPECT_EQ(money("SELECT sjzj FROM zybfzd"), Money::fromDouble(35));
  EXPECT_EQ(money("SELECT jjzj FROM zybfzd"), Money::fromDouble(3 * 2 + 2 * 7));
  EXPECT_EQ(row("100003", "1"), "1/2.00/2.00");
  EXPECT_EQ(row("100003", "2"), "1/3.00/3.00");
  EXPECT_EQ(row("100004", "1"), "-2/7.00/-14.00");
  EXPECT_EQ(log(), (QStringList{"100003:-3:自用", "100004:-2:自用"}));
  // Both log rows are dated at the login date with the 08:00 entry time, not 12-12 and not 18:00.
  EXPECT_EQ(Db::toDateTime(db().scalar("SELECT MIN(rq) FROM spjcjl")), QDateTime(QDate(2026, 12, 10), QTime(8, 0, 0)));
  EXPECT_EQ(Db::toDateTime(db().scalar("SELECT MAX(rq) FROM spjcjl")), QDateTime(QDate(2026, 12, 10), QTime(8, 0, 0)));

  BillLogic* again = staleWindow(selfUse(), b.header().dh, {{"ckid", "1"}});
  otherPrompt.answers = {true};
  EXPECT_FALSE(again->post());
  EXPECT_EQ(otherPrompt.last(), "此单已生效，不能再次生效");
  EXPECT_EQ(row("100004", "1"), "-2/7.00/-14.00");
  // The refused second post added no log rows.
  EXPECT_EQ(log().size(), 2);
}

// Scrap rows are listed only after posting, and only under identify 'bf'.
TEST_P(StockBillsTest, ScrapIsListedOnlyUnderScrapAndOnlyOncePosted) {
  BillLogic s(scrap(), session, prompt);
  ASSERT_TRUE(s.newBill());
  s.setWarehouse({"2", "二号库"});
  add(s, "100002", 1);
  add(s, "100003", 1);
  QueryLogic q(db(), prompt, selfUseScrapQuery());
  const DateRange today(QDate(2026, 12, 10), QDate(2026, 12, 10));
  // The extra parameter filters by identify. The condition numbers come from selfUseScrapQuery,
  // where 4 is the category and 3 the name, as the comments below note.
  auto listed = [&](const char* identify, int condition = 0, const QString& op = {}, const QString& content = {}) {
    EXPECT_TRUE(q.refresh(today, condition, op, content, {{"identify", identify}}));
    QStringList out;
    for (int r = 0; r < q.rows().rowCount(); ++r)
      out << q.rows().value(r, "bm").toString() + "x" + Money::fromVariant(q.rows().value(r, "sl")).toString(0) + "=" +
                 Money::fromVariant(q.rows().value(r, "xj")).toString(2);
    return out;
  };
  EXPECT_TRUE(listed("bf").isEmpty());
  prompt.answers = {true};
  ASSERT_TRUE(s.post());
  EXPECT_EQ(prompt.questions, QStringList{"确定要生效这张报废单吗？"});
  EXPECT_EQ(log(), (QStringList{"100002:-1:报废", "100003:-1:报废"}));
  EXPECT_EQ(row("100002", "2"), "2/4.00/8.00");
  // The values 3.00 and 2.00 are the goods' purchase prices, not warehouse 2's costs of 4 and 3.
  EXPECT_EQ(listed("bf"), (QStringList{"100002x1=3.00", "100003x1=2.00"}));
  EXPECT_TRUE(listed("zy").isEmpty());
  EXPECT_EQ(listed("bf", 4, "=", "02"), QStringList{"100003x1=2.00"});  // 类别号
  // "b" finds B, so the name condition ignores case.
  EXPECT_EQ(listed("bf", 3, "like", "b"), QStringList{"100002x1=3.00"});  // 名称
  EXPECT_TRUE(listed("bf' OR '1'='1").isEmpty());
  const DateRange tomorrow(QDate(2026, 12, 11), QDate(2026, 12, 11));
  // The date range filters the listing: the scrap is dated 12-10, so 12-11 lists nothing.
  EXPECT_TRUE(q.refresh(tomorrow, 0, {}, {}, {{"identify", "bf"}}));
  EXPECT_EQ(q.rows().rowCount(), 0);
}

// A stock change records the book quantity when a line is entered and, at posting, sets stock to
// the counted quantity. It logs the difference against the book as it stands at posting.
TEST_P(StockBillsTest, StockChangeSetsTheCountAndLogsAgainstTheBookAtPosting) {
  clock.set(QDateTime(QDate(2026, 12, 12), QTime(8, 0, 0)));
  BillLogic b(stockChange(), session, prompt);
  EXPECT_FALSE(b.post());
  ASSERT_TRUE(b.newBill());
  // A line before a warehouse is refused, because the book quantity needs one.
  EXPECT_FALSE(b.prepareAdd("100001"));
  EXPECT_FALSE(b.post());
  b.setWarehouse({"1", "一号库"});
  EXPECT_FALSE(b.post());
  EXPECT_FALSE(b.prepareAdd("100009"));
  EXPECT_EQ(prompt.messages, (QStringList{"单号为空，不能生效", "请先选择盘点仓库", "仓库为空，不能生效",
                                          "盘点单内容为空，不能生效", "打包商品不允许操作"}));
  prompt.clear();
  add(b, "100001", 7);  // book 10
  add(b, "100002", 6);  // none in warehouse 1 (3 elsewhere): book 0
  add(b, "100003", 0);  // counted 0 is accepted
  EXPECT_EQ(AddGoodsLogic::checkQuantity("kcbg", Money()).verdict, AddGoodsLogic::Verdict::Accepted);
  EXPECT_EQ(AddGoodsLogic::checkQuantity("kcbg", Money::fromDouble(-1)).message, "盘点数量只能是正数");
  // pcsl holds the book quantity: 10 for A, and 0 for B, whose 3 units are in warehouse 2.
  EXPECT_EQ(money("SELECT pcsl FROM pddetail WHERE bm = '100001'"), Money::fromDouble(10));
  EXPECT_EQ(money("SELECT pcsl FROM pddetail WHERE bm = '100002'"), Money());
  // A duplicate is located, not added.
  EXPECT_FALSE(b.prepareAdd("6900000000011"));
  EXPECT_EQ(prompt.messages, (QStringList{"此商品已存在，不允许在同一张单中出现重复的商品", "请再次输入编码或条码以定位至原记录"}));
  EXPECT_EQ(b.currentLine(), 0);
  // Three sold between entry and posting.
  db().exec("UPDATE stock SET kcsl = 7, xj = 42 WHERE bm = '100001' AND ckid = '1'");
  prompt.clear();
  // Posting a stock change asks no question.
  ASSERT_TRUE(b.post()) << prompt.messages.join('|').toStdString();
  EXPECT_TRUE(prompt.questions.isEmpty());
  EXPECT_EQ(prompt.last(), "生效成功");
  EXPECT_EQ(row("100001", "1"), "7/6.00/42.00");
  EXPECT_EQ(row("100002", "1"), "6/3.00/18.00");  // created at the line's cost
  EXPECT_EQ(row("100002", "2"), "3/4.00/12.00");
  EXPECT_EQ(row("100003", "1"), "0/2.00/0.00");
  // A was counted at 7 and the book is now 7, so it logs 0 and pcsl is refreshed to 7. C's count
  // of 0 against a book of 4 logs −4.
  EXPECT_EQ(log(), (QStringList{"100001:0:库存变更", "100002:6:库存变更", "100003:-4:库存变更"}));
  EXPECT_EQ(money("SELECT pcsl FROM pddetail WHERE bm = '100001'"), Money::fromDouble(7));
  // This log is dated by the clock's date, 12-12, unlike the self-use log.
  EXPECT_EQ(Db::toDateTime(db().scalar("SELECT MAX(rq) FROM spjcjl")), QDateTime(QDate(2026, 12, 12), QTime(8, 0, 0)));

  BillLogic* again = staleWindow(stockChange(), b.header().dh, {{"ckid", "1"}});
  // No answer is given because a stock change asks none; the refusal comes first.
  EXPECT_FALSE(again->post());
  EXPECT_EQ(otherPrompt.last(), "此单已生效，不能再次生效");
  EXPECT_EQ(log().size(), 3);
}

// The offline refusal comes before the rights check: K1 holds the right yet is refused offline.
TEST_P(StockBillsTest, TheTillsTransferAndCountNeedTheOnlineModeAndTheBackOfficesRights) {
  db().exec("INSERT INTO purview (purviewid, p_name) VALUES ('P1', '收银员'), ('P2', '库管')");
  // dbgl is the right checked for btn_diaobo and pdsr the right for btn_PD; P1 has neither and P2
  // has both.
  db().exec("INSERT INTO qx (purviewid, dbgl, pdsr) VALUES ('P1', 0, 0), ('P2', 1, 1)");
  db().exec("INSERT INTO usertable (userid, username, purviewid) VALUES ('C1', '收银甲', 'P1'), ('K1', '库管乙', 'P2')");
  struct Case {
    const char* user;
    const char* button;
    const char* right;
    bool online;
    const char* refusal;
  } cases[] = {{"K1", "btn_diaobo", "dbgl", false, "你现在是脱机模式，不能调拨"},
               {"C1", "btn_diaobo", "dbgl", true, "你没有仓库调拨的权限"},
               {"K1", "btn_diaobo", "dbgl", true, ""},
               {"C1", "btn_PD", "pdsr", true, "你没有盘点的权限"},
               {"K1", "btn_PD", "pdsr", true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.user, c.button).toStdString());
    prompt.clear();
    session.CurrentUserId = c.user;
    session.IsOnline = c.online;
    TillShell shell(session, prompt);
    // mayOpen returns true exactly when no refusal is expected, and then the prompt's last message
    // is empty.
    EXPECT_EQ(shell.mayOpen(c.button, c.right), QString(c.refusal).isEmpty());
    EXPECT_EQ(prompt.last(), c.refusal);
  }
}

}  // namespace

KELVO_DB_TEST(StockBillsTest);

}  // namespace kelvo
