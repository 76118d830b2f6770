#include <algorithm>
#include <QSqlQuery>
#include <QTextStream>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "BillAuditRows.h"
#include "bills/BillLogic.h"
#include "bills/StockCount.h"
#include "bills/Stocktake.h"
#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/Gbk.h"
#include "foundation/schema/RetailStock.h"
#include "foundation/schema/Schema.h"
#include "support/DbFixture.h"

namespace kelvo {
namespace {

Money m(const char* s) { return *Money::parse(QString::fromLatin1(s)); }

class StocktakeTest : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.MachineNo = "01";
    session.LoginDate = QDate(2026, 12, 10);
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('1', '一号库'), ('2', '二号库')");
    // A: 10 in warehouse 1 at cost 6. B: only in warehouse 2. C: 4 in 1 at 2. D: held nowhere,
    // its bundle flag NULL. K: a bundle with a row in warehouse 1.
    db().exec("INSERT INTO spzl (bm, tm, pm, jj, sj, db) VALUES "
              "('100001', '6900000000011', 'A', 5, 9, 0), ('100002', '6900000000028', 'B', 3, 4, 0), "
              "('100003', '6900000000035', 'C', 2, 5, 0), ('100009', '6900000000097', 'K', 1, 2, 1)");
    db().exec("INSERT INTO spzl (bm, tm, pm, jj, sj) VALUES ('100004', '6900000000042', 'D', 7, 10)");
    db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '1', 10, 6, 60), "
              "('100002', '2', 3, 4, 12), ('100003', '1', 4, 2, 8), ('100009', '1', 2, 1, 2)");
  }
  Money money(const QString& sql, const Params& p = {}) { return Money::fromVariant(db().scalar(sql, p)); }
  // quantity/cost/value of one stock row
  QString row(const QString& bm, const QString& ck = "1") {
    const auto r = db().first("SELECT kcsl, cbj, xj FROM stock WHERE bm = :bm AND ckid = :ck", {{"bm", bm}, {"ck", ck}});
    if (!r) return "none";
    return Money::fromVariant(r->value(0)).toString(0) + "/" + Money::fromVariant(r->value(1)).toString(2) + "/" +
           Money::fromVariant(r->value(2)).toString(2);
  }
  QStringList log(const QString& bz = kStocktakeLogText) {
    QSqlQuery q = db().exec("SELECT bm, sl, dh FROM spjcjl WHERE bz = :bz ORDER BY bm", {{"bz", bz}});
    QStringList out;
    while (q.next()) out << q.value(0).toString() + ":" + Money::fromVariant(q.value(1)).toString(0) + ":" + q.value(2).toString();
    return out;
  }
  QString registerWarehouse(const QString& ck, test::ScriptedPrompt& p, Session& s) {
    StocktakeRegistration r(s, p);
    r.chooseWarehouse({ck, {}});
    return r.registerStocktake() ? r.number() : QString();
  }
  QString registerWarehouse(const QString& ck) { return registerWarehouse(ck, prompt, session); }
  // An entry bill of registration `reg` with the counts typed in; posted when asked.
  std::unique_ptr<BillLogic> entry(const QString& reg, const QString& ck, const QList<QPair<QString, const char*>>& counts,
                                   bool post = true) {
    auto b = std::make_unique<BillLogic>(stocktakeEntry(), session, prompt);
    BillHeader preset;
    preset.ckid = ck;
    preset.extras.insert("pddjdh", reg);
    EXPECT_TRUE(b->newBill(preset));
    for (const auto& [code, sl] : counts) {
      const auto in = b->prepareAdd(code);
      EXPECT_TRUE(in) << code.toStdString() << prompt.messages.join('|').toStdString();
      if (!in) continue;
      EXPECT_TRUE(b->saveLine({in->bm, m(sl), in->jj, {}, in->sj}));
    }
    if (post) {
      EXPECT_TRUE(b->post()) << prompt.messages.join('|').toStdString();
    }
    // The bill is made by another machine's clock second, so the next one gets a new number.
    clock.advance(1000);
    return b;
  }
  void sell(const char* dh, const char* bm, const char* sl) {
    db().exec("INSERT INTO SaleMaster_temp (dh, xstime, ckid, js, upload) VALUES (:dh, :t, '1', 1, 1)",
              {{"dh", dh}, {"t", clock.now()}});
    db().exec("INSERT INTO SaleDetail_temp (dh, bm, sl, jj, upload) VALUES (:dh, :bm, :sl, 5, 1)",
              {{"dh", dh}, {"bm", bm}, {"sl", db().money(m(sl))}});
    reduceStockForRetailSale(db(), dh);
  }
  bool review(const QString& reg, StocktakeQuery::Mode mode, StocktakeQuery* q = nullptr) {
    StocktakeQuery own(session, prompt);
    StocktakeQuery& query = q ? *q : own;
    return query.mayReview(reg) && query.review(reg, mode);
  }
};

TEST_P(StocktakeTest, SnapshotHoldsEveryGoodsButBundlesAtTheWarehousesQuantityAndCost) {
  const QString reg = registerWarehouse("1");
  ASSERT_FALSE(reg.isEmpty()) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(reg, "2026121201093015");  // today (not the login date), machine, time of day
  EXPECT_EQ(prompt.last(), "盘点登记成功，可以开始盘点了");
  QSqlQuery q = db().exec("SELECT bm, pcsl, cbj, sj FROM pddjdetail WHERE dh = :dh ORDER BY bm", {{"dh", reg}});
  QStringList snap;
  while (q.next())
    snap << q.value(0).toString() + ":" + Money::fromVariant(q.value(1)).toString(0) + "@" +
                Money::fromVariant(q.value(2)).toString(2) + "/" + Money::fromVariant(q.value(3)).toString(2);
  // B has no row here (its purchase price), D's NULL bundle flag is no bundle, K is a bundle.
  EXPECT_EQ(snap, (QStringList{"100001:10@6.00/9.00", "100002:0@3.00/4.00", "100003:4@2.00/5.00", "100004:0@7.00/10.00"}));
  EXPECT_EQ(db().scalar("SELECT ckid FROM pddj WHERE dh = :dh", {{"dh", reg}}).toString(), "1");
  EXPECT_EQ(db().scalar("SELECT CreateID FROM pddj WHERE dh = :dh", {{"dh", reg}}).toString(), "ADMIN");

  // Only open registrations are offered; the picker gives their warehouse names.
  const RowSet open = openRegistrations(db());
  ASSERT_EQ(open.rowCount(), 1);
  EXPECT_EQ(open.value(0, "ckname").toString(), "一号库");

  StocktakeRegistration none(session, prompt);
  EXPECT_FALSE(none.registerStocktake());
  EXPECT_EQ(prompt.last(), "请选择仓库");
}

TEST_P(StocktakeTest, ASecondOpenRegistrationOfAWarehouseIsRefusedUntilTheFirstIsReviewed) {
  const QString first = registerWarehouse("1");
  ASSERT_FALSE(first.isEmpty());
  clock.advance(1000);
  EXPECT_TRUE(registerWarehouse("1").isEmpty());
  EXPECT_EQ(prompt.last(), StocktakeRegistration::kOpenExists);
  EXPECT_FALSE(registerWarehouse("2").isEmpty());  // another warehouse is counted on its own
  prompt.answers = {true};
  ASSERT_TRUE(review(first, StocktakeQuery::Mode::IgnoreUncounted));
  clock.advance(1000);
  EXPECT_FALSE(registerWarehouse("1").isEmpty());
  EXPECT_EQ(openRegistrations(db()).rowCount(), 2);
}

TEST_P(StocktakeTest, TwoMachinesRegisteringOneWarehouseAtOnceMakeOneRegistration) {
  constexpr int kMachines = 4;
  std::atomic<int> registered{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kMachines; ++i)
    threads.emplace_back([&, i] {
      Session s(clock);
      s.CurrentUserId = "ADMIN";
      s.MachineNo = QStringLiteral("0%1").arg(i + 1);
      s.con1 = scratch->connectAgain(QStringLiteral("registrar%1").arg(i));
      test::ScriptedPrompt p;
      if (!registerWarehouse("1", p, s).isEmpty()) ++registered;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(registered.load(), 1);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM pddj WHERE ckid = '1'").toInt(), 1);
  EXPECT_EQ(db().scalar("SELECT COUNT(DISTINCT dh) FROM pddjdetail").toInt(), 1);
}

// Snapshot 10, counted 5 + 3 in two entry bills, 1 sold at the till in between: the
// review takes 2 off whatever the stock holds, logs -2 and values the row at its cost.
TEST_P(StocktakeTest, TheDifferenceIsAppliedToTheStockAsItIsNow) {
  const QString reg = registerWarehouse("1");
  entry(reg, "1", {{"100001", "5"}});
  sell("S1", "100001", "1");
  entry(reg, "1", {{"6900000000011", "3"}});
  EXPECT_EQ(row("100001"), "9/6.00/54.00");
  prompt.clear();
  prompt.answers = {true};
  ASSERT_TRUE(review(reg, StocktakeQuery::Mode::IgnoreUncounted)) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(prompt.last(), "审核成功");
  EXPECT_EQ(row("100001"), "7/6.00/42.00");
  EXPECT_EQ(log(), QStringList{"100001:-2:" + reg});
  EXPECT_EQ(row("100003"), "4/2.00/8.00");  // not counted: left alone
  const auto r = db().first("SELECT inure, inureid, inuretime FROM pddj WHERE dh = :dh", {{"dh", reg}});
  EXPECT_EQ(r->value(0).toInt(), 1);
  EXPECT_EQ(r->value(1).toString(), "ADMIN");
  EXPECT_EQ(Db::toDateTime(r->value(2)), clock.now());
  // One goods changed; both entry bills' postings were recorded before.
  EXPECT_EQ(test::auditRows(db(), audit::action::StocktakeReviewed),
            QStringList{audit::action::StocktakeReviewed + "|" + reg + "|1|ADMIN"});
  EXPECT_EQ(test::auditRows(db(), audit::action::BillPosted).size(), 2);
}

TEST_P(StocktakeTest, DirectReviewCountsTheUncountedAsNoneAndIgnoreLeavesThem) {
  struct Case {
    StocktakeQuery::Mode mode;
    const char* c;     // C: 4 at registration, nobody counted it
    QStringList log;
  };
  for (const Case& k : {Case{StocktakeQuery::Mode::Direct, "0/2.00/0.00", {"100001:2", "100003:-4"}},
                        Case{StocktakeQuery::Mode::IgnoreUncounted, "4/2.00/8.00", {"100001:2"}}}) {
    SCOPED_TRACE(k.mode == StocktakeQuery::Mode::Direct ? "direct" : "ignore");
    db().exec("DELETE FROM pddj");
    db().exec("UPDATE stock SET kcsl = 4, xj = 8 WHERE bm = '100003' AND ckid = '1'");
    db().exec("UPDATE stock SET kcsl = 10, xj = 60 WHERE bm = '100001' AND ckid = '1'");
    db().exec("DELETE FROM spjcjl");
    const QString reg = registerWarehouse("1");
    entry(reg, "1", {{"100001", "12"}, {"100004", "0"}});  // D counted as none: no change, no log
    prompt.answers = {true};
    ASSERT_TRUE(review(reg, k.mode)) << prompt.messages.join('|').toStdString();
    EXPECT_EQ(row("100001"), "12/6.00/72.00");
    EXPECT_EQ(row("100003"), k.c);
    EXPECT_EQ(row("100004"), "none");
    QStringList logged;
    for (const QString& l : log()) logged << l.section(':', 0, 1);
    EXPECT_EQ(logged, k.log);
    clock.advance(1000);
  }
}

// What came after the registration is not the stocktake's: a goods created and received
// since, and the bundle's row, keep their stock in a direct review.
TEST_P(StocktakeTest, GoodsOutsideTheSnapshotKeepTheirStockOnADirectReview) {
  const QString reg = registerWarehouse("1");
  db().exec("INSERT INTO spzl (bm, tm, pm, jj, sj, db) VALUES ('100010', '6900000000103', 'New', 3, 6, 0)");
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100010', '1', 20, 3, 60)");
  entry(reg, "1", {{"100001", "10"}, {"100003", "4"}, {"100010", "15"}});
  prompt.clear();
  prompt.answers = {true, true};
  ASSERT_TRUE(review(reg, StocktakeQuery::Mode::Direct));
  // The person was told the new goods' count is not applied.
  ASSERT_EQ(prompt.questions.size(), 1);
  EXPECT_TRUE(prompt.questions[0].contains("1种已盘点的商品不在盘点登记的商品中")) << prompt.questions[0].toStdString();
  EXPECT_EQ(row("100010"), "20/3.00/60.00");
  EXPECT_EQ(row("100009"), "2/1.00/2.00");
  EXPECT_EQ(row("100001"), "10/6.00/60.00");
  EXPECT_TRUE(log().isEmpty());
}

TEST_P(StocktakeTest, AReviewFromAStaleSecondWindowIsRefusedAndChangesNothing) {
  const QString reg = registerWarehouse("1");
  entry(reg, "1", {{"100001", "7"}});
  Session other(clock);
  other.CurrentUserId = "ADMIN";
  other.con1 = scratch->connectAgain("stocktake_other");
  test::ScriptedPrompt otherPrompt;
  StocktakeQuery stale(other, otherPrompt);
  ASSERT_TRUE(stale.refresh({QDate(2026, 12, 1), QDate(2026, 12, 31)}, false));
  ASSERT_EQ(stale.registrations().rowCount(), 1);  // it shows the registration open

  ASSERT_TRUE(review(reg, StocktakeQuery::Mode::Direct));
  EXPECT_EQ(row("100001"), "7/6.00/42.00");
  EXPECT_FALSE(stale.mayReview(reg));
  EXPECT_EQ(otherPrompt.last(), StocktakeQuery::kReviewed);
  // Even past the check (the question was answered before the first review finished).
  EXPECT_FALSE(stale.review(reg, StocktakeQuery::Mode::Direct));
  EXPECT_EQ(otherPrompt.last(), StocktakeQuery::kReviewed);
  EXPECT_EQ(row("100001"), "7/6.00/42.00");
  EXPECT_EQ(row("100003"), "0/2.00/0.00");
  EXPECT_EQ(log().size(), 2);
  EXPECT_EQ(test::auditRows(db(), audit::action::StocktakeReviewed),
            QStringList{audit::action::StocktakeReviewed + "|" + reg + "|2|ADMIN"});
}

// Every row the review changes or creates is worth its quantity at its cost; a surplus of
// a goods without a row gets one at the snapshot cost.
TEST_P(StocktakeTest, StockValuesMatchQuantityTimesCostAfterTheReview) {
  db().exec("UPDATE stock SET xj = 99 WHERE bm = '100001'");  // a value that had drifted
  const QString reg = registerWarehouse("1");
  entry(reg, "1", {{"100001", "8.5"}, {"100002", "3"}, {"100003", "4"}});
  prompt.answers = {true};
  ASSERT_TRUE(review(reg, StocktakeQuery::Mode::Direct));
  EXPECT_EQ(row("100001"), "8/6.00/51.00");  // 8.5 shown rounded
  EXPECT_EQ(money("SELECT kcsl FROM stock WHERE bm = '100001' AND ckid = '1'"), m("8.5"));
  EXPECT_EQ(row("100002"), "3/3.00/9.00");   // created at the snapshot cost
  EXPECT_EQ(row("100002", "2"), "3/4.00/12.00");
  EXPECT_EQ(row("100003"), "4/2.00/8.00");
  EXPECT_EQ(money("SELECT COUNT(*) FROM stock WHERE ckid = '1' AND ROUND(kcsl * cbj, 2) <> ROUND(xj, 2) "
                  "AND bm IN (SELECT bm FROM spjcjl WHERE dh = :dh)",
                  {{"dh", reg}}),
            Money());
  EXPECT_EQ(log().size(), 2);
}

// Whether the warehouse held a goods before decides between changing its row and making
// one, goods by goods, in one review; codes whose order differs with and without case
// (B1, a2) are listed, counted by either spelling and applied like the others.
TEST_P(StocktakeTest, EveryDifferenceReachesTheWarehouseWhetherItHeldTheGoodsOrNot) {
  db().exec("INSERT INTO spzl (bm, tm, pm, jj, sj, db) VALUES ('B1', '6900000000202', 'E', 1, 2, 0), "
            "('a2', '6900000000219', 'F', 8, 9, 0)");
  struct Case {
    const char* name;
    StocktakeQuery::Mode mode;
    QList<QPair<QString, const char*>> counts;
    QStringList rows;  // 100001 100002 100003 100004 a2 B1 in warehouse 1 afterwards
    QStringList log;
  };
  const auto direct = StocktakeQuery::Mode::Direct, ignore = StocktakeQuery::Mode::IgnoreUncounted;
  const Case cases[] = {
      {"every changed goods held", direct, {{"100001", "7"}, {"100003", "1"}},
       {"7/6.00/42.00", "none", "1/2.00/2.00", "none", "none", "0/1.00/0.00"},
       {"100001:-3", "100003:-3", "B1:-5"}},
      {"no changed goods held", ignore, {{"100002", "3"}, {"A2", "2"}, {"100004", "0"}},
       {"10/6.00/60.00", "3/3.00/9.00", "4/2.00/8.00", "none", "2/8.00/16.00", "5/1.00/5.00"},
       {"100002:3", "a2:2"}},
      {"some held, some not", direct, {{"100001", "12"}, {"b1", "5"}, {"100002", "1"}, {"100003", "0"}},
       {"12/6.00/72.00", "1/3.00/3.00", "0/2.00/0.00", "none", "none", "5/1.00/5.00"},
       {"100001:2", "100002:1", "100003:-4"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    db().exec("DELETE FROM stock WHERE ckid = '1'");
    db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '1', 10, 6, 60), "
              "('100003', '1', 4, 2, 8), ('B1', '1', 5, 1, 5)");
    db().exec("DELETE FROM spjcjl");
    const QString reg = registerWarehouse("1");
    ASSERT_FALSE(reg.isEmpty()) << prompt.messages.join('|').toStdString();
    const RowSet listed = stocktakeComparison(db(), reg, CountedRows::All);
    QStringList codes;
    for (int i = 0; i < listed.rowCount(); ++i) codes << listed.value(i, "bm").toString();
    EXPECT_EQ(codes, (QStringList{"100001", "100002", "100003", "100004", "a2", "B1"}));
    entry(reg, "1", k.counts);
    prompt.answers = {true, true};
    ASSERT_TRUE(review(reg, k.mode)) << prompt.messages.join('|').toStdString();
    QStringList rows;
    for (const char* bm : {"100001", "100002", "100003", "100004", "a2", "B1"}) rows << row(bm);
    EXPECT_EQ(rows, k.rows);
    QStringList logged;
    for (const QString& l : log()) logged << l.section(':', 0, 1);
    EXPECT_EQ(logged, k.log);
    clock.advance(1000);
  }
}

// The catalogue, the warehouse's row and the counted lines may spell one code in different
// cases (rows kept from older versions): the review still takes them for one goods, sums its
// counts and changes its one row.
TEST_P(StocktakeTest, ACodeSpelledInOtherCasesIsOneGoodsInTheReview) {
  db().exec("INSERT INTO spzl (bm, tm, pm, jj, sj, db) VALUES ('Ab3', '6900000000226', 'G', 1, 2, 0)");
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('aB3', '1', 5, 1, 5)");
  const QString reg = registerWarehouse("1");
  auto first = entry(reg, "1", {{"Ab3", "2"}});
  auto second = entry(reg, "1", {{"Ab3", "1"}});
  db().exec("UPDATE pddetail SET bm = 'AB3' WHERE dh = :dh", {{"dh", first->header().dh}});
  db().exec("UPDATE pddetail SET bm = 'ab3' WHERE dh = :dh", {{"dh", second->header().dh}});
  prompt.answers = {true};
  ASSERT_TRUE(review(reg, StocktakeQuery::Mode::IgnoreUncounted)) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(row("AB3"), "3/1.00/3.00");
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock WHERE bm = 'ab3'").toInt(), 1);
  EXPECT_EQ(log(), QStringList{"Ab3:-2:" + reg});
}

TEST_P(StocktakeTest, PostingAnEntryBillLeavesStockAloneAndOnlyPostedBillsCount) {
  const QString reg = registerWarehouse("1");
  auto posted = entry(reg, "1", {{"100001", "4"}});
  EXPECT_EQ(prompt.last(), "生效成功");
  EXPECT_EQ(row("100001"), "10/6.00/60.00");
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl").toInt(), 0);
  auto draft = entry(reg, "1", {{"100001", "50"}}, false);

  // The three lists of the query window: all goods, the uncounted, the counted.
  StocktakeQuery q(session, prompt);
  ASSERT_TRUE(q.refresh({QDate(2026, 12, 12), QDate(2026, 12, 12)}, false));
  ASSERT_TRUE(q.openDetails(reg, CountedRows::All, -1));
  EXPECT_EQ(q.details().rows().rowCount(), 4);
  ASSERT_TRUE(q.openDetails(reg, CountedRows::Counted, -1));
  const RowSet& counted = q.details().rows();
  ASSERT_EQ(counted.rowCount(), 1);
  EXPECT_EQ(Money::fromVariant(counted.value(0, "factsl")), m("4"));
  EXPECT_EQ(Money::fromVariant(counted.value(0, "yksl")), m("-6"));
  EXPECT_EQ(Money::fromVariant(counted.value(0, "pccbj")), m("60"));
  EXPECT_EQ(Money::fromVariant(counted.value(0, "factsj")), m("36"));
  ASSERT_TRUE(q.openDetails(reg, CountedRows::Uncounted, 2));  // a first page, then the rest
  EXPECT_EQ(q.details().rows().rowCount(), 2);
  q.details().fetchMore(-1);
  EXPECT_EQ(q.details().rows().rowCount(), 3);
  EXPECT_TRUE(q.details().rows().value(0, "factsl").isNull());

  // The unposted bill's 50 is announced and left out.
  prompt.clear();
  prompt.answers = {true};
  ASSERT_TRUE(q.mayReview(reg));
  EXPECT_EQ(prompt.questions,
            QStringList{"此盘点登记还有1张未生效的盘点数据输入单，它们的盘点数量不计入审核。\n确定要继续审核吗？"});
  ASSERT_TRUE(q.review(reg, StocktakeQuery::Mode::IgnoreUncounted));
  EXPECT_EQ(row("100001"), "4/6.00/24.00");
}

TEST_P(StocktakeTest, TypedEntryRefusesBundlesUnknownGoodsAndASecondLineOfOneGoods) {
  const QString reg = registerWarehouse("1");
  auto b = entry(reg, "1", {{"100001", "2"}}, false);
  EXPECT_EQ(b->header().ckid, "1");
  EXPECT_EQ(db().scalar("SELECT pddjdh FROM pdzd WHERE dh = :dh", {{"dh", b->header().dh}}).toString(), reg);
  prompt.clear();
  EXPECT_FALSE(b->prepareAdd("6900000000011"));  // the same goods by barcode
  EXPECT_FALSE(b->prepareAdd("100009"));
  EXPECT_FALSE(b->prepareAdd("nothing"));
  EXPECT_EQ(prompt.messages, (QStringList{"此商品已存在，不允许在同一张单中出现重复的商品",
                                          "打包商品不可盘点，请清点打包商品的详细商品", "没找到相关资料nothing"}));
  // The line typed carries the purchase price and the retail price; "修改" shows its count.
  EXPECT_EQ(money("SELECT cbj FROM pddetail WHERE dh = :dh", {{"dh", b->header().dh}}), m("5"));
  const auto edit = b->prepareEdit(0);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->sl, m("2"));
  ASSERT_TRUE(b->updateLine({"100001", m("0"), edit->jj, {}, edit->sj}));
  EXPECT_EQ(money("SELECT FactSL FROM pddetail WHERE dh = :dh", {{"dh", b->header().dh}}), Money());
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM view_pdsjsr WHERE dh = :dh AND factsl = 0", {{"dh", b->header().dh}}).toInt(), 1);
}

// Counts that reach the entry bills after their registration was reviewed would count for
// nothing: typed at the back office or at the till, saved from a dialog opened before the
// review, posted from a window opened before it, or imported from a handheld file.
TEST_P(StocktakeTest, CountsForAReviewedRegistrationAreRefusedEverywhere) {
  const QString reg = registerWarehouse("1");
  auto counted = entry(reg, "1", {{"100001", "5"}});
  auto open = entry(reg, "1", {{"100003", "4"}}, false);
  auto typing = entry(reg, "1", {}, false);
  const auto pending = typing->prepareAdd("100004");
  ASSERT_TRUE(pending);
  auto tillBill = entry(reg, "1", {}, false);
  tillBill->setAtTill(true);
  prompt.clear();
  prompt.answers = {true};  // the unposted entry bills do not count
  ASSERT_TRUE(review(reg, StocktakeQuery::Mode::IgnoreUncounted)) << prompt.messages.join('|').toStdString();
  ASSERT_EQ(row("100001"), "5/6.00/30.00");
  const int lines = db().scalar("SELECT COUNT(*) FROM pddetail").toInt();

  struct Case {
    const char* what;
    std::function<bool()> attempt;
  };
  StocktakeImport importer(session, prompt);
  const QList<Case> cases{
      {"typed at the back office", [&] { return open->prepareAdd("100004").has_value(); }},
      {"typed at the till", [&] { return tillBill->prepareAdd("6900000000042").has_value(); }},
      {"saved from a dialog opened before", [&] { return typing->saveLine({pending->bm, m("2"), pending->jj, {}, pending->sj}); }},
      {"a line changed", [&] { return open->updateLine({"100003", m("7"), m("2"), {}, m("5")}); }},
      {"posted", [&] { return open->post(); }},
      {"imported", [&] { return importer.importFile(open->header(), "100001,1\n100004,2\n"); }},
      {"imported into an empty bill", [&] { return importer.importFile(typing->header(), "100001,1\n"); }},
  };
  for (const Case& c : cases) {
    prompt.clear();
    EXPECT_FALSE(c.attempt()) << c.what;
    EXPECT_EQ(prompt.last(), kStocktakeReviewedRefusal) << c.what;
  }
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM pddetail").toInt(), lines);
  EXPECT_EQ(money("SELECT FactSL FROM pddetail WHERE bm = '100003'"), m("4"));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM pdzd WHERE pddjdh = :dh AND inure = 1", {{"dh", reg}}).toInt(), 1);
  EXPECT_EQ(row("100001"), "5/6.00/30.00");
  // The refused posting left no record: only the counted bill's.
  EXPECT_EQ(test::auditRows(db(), audit::action::BillPosted),
            QStringList{audit::action::BillPosted + "|" + counted->header().dh + "|" +
                        stocktakeEntry().caption + "|ADMIN"});

  // The open registration of another warehouse takes counts as before.
  const QString other = registerWarehouse("2");
  entry(other, "2", {{"100002", "1"}});
  EXPECT_EQ(prompt.last(), "生效成功");
}

// Tills sell the counted goods while the review runs: the review's one lock on the stock
// and the tills' goods locks never wait for each other in a circle, and every quantity ends
// as book + counted difference - sold, with the movement log adding up to it.
TEST_P(StocktakeTest, TillsSellingDuringTheReviewKeepEveryQuantityRight) {
  const QString reg = registerWarehouse("1");
  entry(reg, "1", {{"100001", "8"}, {"100003", "1"}});
  constexpr int kTills = 3, kSales = 6;
  std::atomic<int> sold{0};
  std::atomic<bool> reviewed{false};
  std::vector<std::thread> tills;
  QStringList errors;
  std::mutex errorsLock;
  for (int t = 0; t < kTills; ++t)
    tills.emplace_back([&, t] {
      auto con = scratch->connectAgain(QStringLiteral("till%1").arg(t));
      for (int k = 0; k < kSales; ++k) {
        const QString dh = QStringLiteral("T%1S%2").arg(t).arg(k);
        try {
          con->exec("INSERT INTO SaleMaster_temp (dh, xstime, ckid, js, upload) VALUES (:dh, :t, '1', 1, 1)",
                    {{"dh", dh}, {"t", QDateTime(QDate(2026, 12, 12), QTime(10, t, k))}});
          // Opposite orders on alternate tills.
          const QStringList goods = t % 2 ? QStringList{"100003", "100001"} : QStringList{"100001", "100003"};
          for (const QString& bm : goods)
            con->exec("INSERT INTO SaleDetail_temp (dh, bm, sl, jj, upload) VALUES (:dh, :bm, 1, 5, 1)",
                      {{"dh", dh}, {"bm", bm}});
          reduceStockForRetailSale(*con, dh);
          ++sold;
        } catch (const DbError& e) {
          std::lock_guard<std::mutex> g(errorsLock);
          errors << e.text();
        }
      }
    });
  prompt.answers = {true};
  reviewed = review(reg, StocktakeQuery::Mode::Direct);
  for (auto& t : tills) t.join();
  ASSERT_TRUE(reviewed) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(errors, QStringList());
  EXPECT_EQ(sold.load(), kTills * kSales);
  const int n = sold.load();
  // Book 10, counted 8 (-2); book 4, counted 1 (-3).
  EXPECT_EQ(row("100001"), QStringLiteral("%1/6.00/%2.00").arg(10 - 2 - n).arg((10 - 2 - n) * 6));
  EXPECT_EQ(row("100003"), QStringLiteral("%1/2.00/%2.00").arg(4 - 3 - n).arg((4 - 3 - n) * 2));
  for (const char* bm : {"100001", "100003"})
    EXPECT_EQ(money("SELECT SUM(sl) FROM spjcjl WHERE bm = :bm", {{"bm", bm}}),
              money("SELECT kcsl FROM stock WHERE bm = :bm AND ckid = '1'", {{"bm", bm}}) -
                  money("SELECT pcsl FROM pddjdetail WHERE bm = :bm AND dh = :dh", {{"bm", bm}, {"dh", reg}}))
        << bm;
}

// ---- handheld file ----

class HandheldTest : public StocktakeTest {
 protected:
  std::unique_ptr<BillLogic> bill(const QString& reg) { return entry(reg, "1", {}, false); }
  QStringList lines(const QString& dh) {
    QSqlQuery q = db().exec("SELECT bm, factsl, cbj FROM view_pdsjsr WHERE dh = :dh ORDER BY pdid", {{"dh", dh}});
    QStringList out;
    while (q.next())
      out << q.value(0).toString() + ":" + Money::fromVariant(q.value(1)).toString(0) + "@" +
                 Money::fromVariant(q.value(2)).toString(2);
    return out;
  }
};

TEST_P(HandheldTest, TheSameGoodsTwiceAddsUpByCodeOrBarcodeInEitherEncoding) {
  db().exec("UPDATE stock SET cbj = 6.5 WHERE bm = '100001'");
  const QString reg = registerWarehouse("1");
  db().exec("UPDATE stock SET cbj = 99 WHERE bm = '100001'");  // the snapshot's cost counts, not today's
  auto b = entry(reg, "1", {{"100003", "1"}}, false);  // typed: at the purchase price
  const QByteArray utf8 = "6900000000011,3\r\n 6900000000011 , 2 \r\n\r\n100003,1\r\n";
  StocktakeImport importer(session, prompt);
  QList<int> seen;
  ASSERT_TRUE(importer.importFile(b->header(), utf8, [&](int line, int) { seen << line; }));
  EXPECT_EQ(prompt.last(), StocktakeImport::kDone);
  EXPECT_FALSE(seen.isEmpty());
  EXPECT_EQ(lines(b->header().dh), (QStringList{"100003:2@2.00", "100001:5@6.50"}));

  // A GBK file naming the goods by code and barcode, LF ends: added to the lines there.
  db().exec("UPDATE spzl SET tm = '苹果一号' WHERE bm = '100003'");
  const QByteArray gbk = toGbk(QStringLiteral("100001,1\n6900000000011,1\n苹果一号,2\n"));
  ASSERT_TRUE(QString::fromUtf8(gbk).contains(QChar::ReplacementCharacter));  // not UTF-8
  ASSERT_TRUE(importer.importFile(b->header(), gbk)) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(lines(b->header().dh), (QStringList{"100003:4@2.00", "100001:7@6.50"}));
}

// The query window's lists are planned from the table figures of the server: right after a
// registration or an import those of the tables before the new rows would make it choose a
// plan running for minutes on a big catalogue.
TEST_P(HandheldTest, TheServerKnowsTheNewSnapshotAndImportedLinesWhenTheyAreCommitted) {
  if (GetParam() != Engine::PostgreSQL) GTEST_SKIP() << "SQLite plans without such figures";
  const auto rowsKnown = [&](const char* table) {
    return db().scalar(QStringLiteral("SELECT reltuples FROM pg_class WHERE oid = '%1'::regclass").arg(table)).toDouble();
  };
  const QString reg = registerWarehouse("1");
  EXPECT_EQ(rowsKnown("pddjdetail"), 4.0);  // every goods but the bundle
  auto b = bill(reg);
  StocktakeImport importer(session, prompt);
  ASSERT_TRUE(importer.importFile(b->header(), "100001,3\n100003,1\n100004,2\n"));
  EXPECT_EQ(rowsKnown("pddetail"), 3.0);
}

TEST_P(HandheldTest, AFileWithBadLinesWritesNothingUnlessTheGoodOnesAreChosen) {
  const QString reg = registerWarehouse("1");
  auto b = bill(reg);
  const QByteArray file = "100001,abc\n100003,-1\n\n100001 2\n,4\n999999,1\n100009,1\n100003,2\n6900000000011,1.5\n";
  StocktakeImport importer(session, prompt);
  prompt.answers = {false};
  EXPECT_FALSE(importer.importFile(b->header(), file));
  EXPECT_TRUE(lines(b->header().dh).isEmpty());
  ASSERT_EQ(prompt.questions.size(), 1);
  const QString summary = prompt.questions[0];
  EXPECT_TRUE(summary.startsWith("文件中有6行不能导入：\n")) << summary.toStdString();
  for (const char* expected : {"第1行：盘点数量不是0或正数：100001,abc", "第2行：盘点数量不是0或正数：100003,-1",
                               "第4行：格式不正确", "第5行：没有编码或条码", "第6行：没找到相关的资料：999999,1",
                               "第7行：打包商品不可盘点，请清点打包商品的详细商品：100009,1", "是否只导入其余2行？"})
    EXPECT_TRUE(summary.contains(QString::fromUtf8(expected))) << expected;

  prompt.clear();
  prompt.answers = {true};
  ASSERT_TRUE(importer.importFile(b->header(), file));
  EXPECT_EQ(lines(b->header().dh), (QStringList{"100003:2@2.00", "100001:2@6.00"}));
  EXPECT_EQ(money("SELECT factsl FROM pddetail WHERE bm = '100001'"), m("1.5"));
}

TEST_P(HandheldTest, ImportIsRefusedWithoutABillAndIntoAPostedOne) {
  const QString reg = registerWarehouse("1");
  StocktakeImport importer(session, prompt);
  EXPECT_FALSE(importer.importFile(BillHeader{}, "100001,1\n"));
  EXPECT_EQ(prompt.last(), StocktakeImport::kNoBill);
  auto b = entry(reg, "1", {{"100003", "1"}});
  EXPECT_FALSE(importer.importFile(b->header(), "100001,1\n"));
  EXPECT_EQ(prompt.last(), StocktakeImport::kPosted);
  // A window that still shows the bill unposted: the database decides.
  BillHeader stale = b->header();
  stale.posted = false;
  EXPECT_FALSE(importer.importFile(stale, "100001,1\n"));
  EXPECT_EQ(prompt.last(), StocktakeImport::kPosted);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM pddetail").toInt(), 1);
  EXPECT_FALSE(importer.importFile(entry(reg, "1", {}, false)->header(), "\n\r\n"));
  EXPECT_EQ(prompt.last(), StocktakeImport::kUnreadable);
}

// ---- registration list, deletion, upgrade ----

TEST_P(StocktakeTest, DeletingARegistrationTakesItsEntryBillsAlongAndLeavesReviewedStock) {
  const QString reg = registerWarehouse("1");
  entry(reg, "1", {{"100001", "3"}});
  entry(reg, "1", {{"100003", "1"}}, false);
  StocktakeQuery q(session, prompt);
  prompt.answers = {true, false};
  EXPECT_FALSE(q.deleteRegistration(reg));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM pddj").toInt(), 1);
  prompt.answers = {true, true};
  ASSERT_TRUE(q.deleteRegistration(reg));
  EXPECT_EQ(prompt.last(), "删除成功");
  for (const char* t : {"pddj", "pddjdetail", "pdzd", "pddetail"})
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 0) << t;
  EXPECT_EQ(row("100001"), "10/6.00/60.00");

  // The list: open ones only unless asked, within the days.
  clock.advance(1000);
  const QString a = registerWarehouse("1");
  prompt.answers = {true};
  ASSERT_TRUE(review(a, StocktakeQuery::Mode::Direct));
  clock.advance(1000);
  registerWarehouse("1");
  ASSERT_TRUE(q.refresh({QDate(2026, 12, 12), QDate(2026, 12, 12)}, false));
  EXPECT_EQ(q.registrations().rowCount(), 1);
  ASSERT_TRUE(q.refresh({QDate(2026, 12, 12), QDate(2026, 12, 12)}, true));
  EXPECT_EQ(q.registrations().rowCount(), 2);
  ASSERT_TRUE(q.refresh({QDate(2026, 12, 13), QDate(2026, 12, 31)}, true));
  EXPECT_EQ(q.registrations().rowCount(), 0);
  EXPECT_FALSE(q.openDetails(a, CountedRows::All, -1));
  EXPECT_EQ(prompt.last(), StocktakeQuery::kChooseFirst);
}

TEST_P(StocktakeTest, TheUpgradeAddsTheStocktakeViews) {
  db().exec("DROP VIEW view_pdsjsr");
  db().exec("DROP VIEW view_pdsjcx");
  db().exec("DELETE FROM schema_version");
  db().exec("INSERT INTO schema_version (version) VALUES (3)");
  const auto later = std::count_if(schema::upgradeSteps().begin(), schema::upgradeSteps().end(),
                                   [](const schema::UpgradeStep& s) { return s.toVersion > 3; });
  EXPECT_EQ(schema::upgrade(db(), schema::upgradeSteps(), {}), int(later));
  const QString reg = registerWarehouse("1");
  entry(reg, "1", {{"100001", "3"}});
  entry(reg, "1", {{"100001", "2"}, {"100003", "1"}});
  QSqlQuery q = db().exec("SELECT bm, factsl FROM view_pdsjcx WHERE pddjdh = :dh ORDER BY bm", {{"dh", reg}});
  QStringList counts;
  while (q.next()) counts << q.value(0).toString() + ":" + Money::fromVariant(q.value(1)).toString(0);
  EXPECT_EQ(counts, (QStringList{"100001:5", "100003:1"}));
}

// A database of the version before, whose snapshot and movement indexes are on the columns
// themselves: the upgrade keeps every row, and a registration number or code in another case
// still finds the snapshot's rows, from the list, an import, the review and the deletion.
TEST_P(HandheldTest, TheUpgradeKeepsTheRowsAndTheirLookUpsStayCaseBlind) {
  session.MachineNo = "b1";  // numbers with a letter
  db().exec("INSERT INTO spzl (bm, tm, pm, jj, sj, db) VALUES ('ab01', '6900000000103', 'E', 2, 3, 0)");
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('ab01', '1', 5, 2, 10)");
  const QString reviewed = registerWarehouse("1");
  entry(reviewed, "1", {{"100001", "8"}, {"ab01", "6"}});
  prompt.answers = {true};
  ASSERT_TRUE(review(reviewed, StocktakeQuery::Mode::IgnoreUncounted)) << prompt.messages.join('|').toStdString();
  clock.advance(1000);
  const QString open = registerWarehouse("1");
  ASSERT_TRUE(open.contains("b1"));

  for (const char* ix : {"ix_pddjdetail_dh", "ix_spjcjl_bm", "ix_spjcjl_dh"})
    db().exec(QStringLiteral("DROP INDEX %1").arg(ix));
  db().exec("CREATE INDEX ix_pddjdetail_dh ON pddjdetail (dh, bm)");
  db().exec("CREATE INDEX ix_spjcjl_bm ON spjcjl (bm, rq)");
  db().exec("CREATE INDEX ix_spjcjl_dh ON spjcjl (dh)");
  db().exec("DELETE FROM schema_version");
  db().exec("INSERT INTO schema_version (version) VALUES (21)");  // before the lowered keys
  const auto rows = [&] {
    return db().scalar("SELECT COUNT(*) FROM pddjdetail").toString() + "/" +
           db().scalar("SELECT COUNT(*) FROM spjcjl").toString();
  };
  const QString before = rows();
  EXPECT_EQ(before, "10/2");  // two snapshots of 5 goods, the review's two changes
  EXPECT_GE(schema::upgrade(db(), schema::upgradeSteps(), {}), 1);
  EXPECT_EQ(rows(), before);
  if (GetParam() == Engine::PostgreSQL)
    for (const char* ix : {"ix_pddjdetail_dh", "ix_spjcjl_bm", "ix_spjcjl_dh"})
      EXPECT_TRUE(db().scalar("SELECT indexdef FROM pg_indexes WHERE indexname = :n AND schemaname = current_schema()",
                              {{"n", ix}})
                      .toString()
                      .contains("lower("))
          << ix;

  const QString other = open.toUpper();
  ASSERT_NE(other, open);
  StocktakeQuery q(session, prompt);
  ASSERT_TRUE(q.refresh({QDate(2000, 1, 1), QDate(2100, 1, 1)}, false));
  ASSERT_TRUE(q.openDetails(other, CountedRows::All, 2));
  EXPECT_EQ(q.details().rows().rowCount(), 2);
  q.details().fetchMore(-1);
  QStringList codes;
  for (int r = 0; r < q.details().rows().rowCount(); ++r) codes << q.details().rows().value(r, "bm").toString();
  EXPECT_EQ(codes, (QStringList{"100001", "100002", "100003", "100004", "ab01"}));

  // An entry bill naming its registration in the other case: the import takes the snapshot's cost.
  db().exec("UPDATE stock SET cbj = 9 WHERE bm = 'ab01'");
  auto b = entry(other, "1", {}, false);
  StocktakeImport importer(session, prompt);
  ASSERT_TRUE(importer.importFile(b->header(), "AB01,4\n")) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(lines(b->header().dh), QStringList{"ab01:4@2.00"});
  ASSERT_TRUE(b->post()) << prompt.messages.join('|').toStdString();

  prompt.answers = {true};
  ASSERT_TRUE(review(other, StocktakeQuery::Mode::IgnoreUncounted)) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(row("ab01"), "4/9.00/36.00");  // 6 counted at the first review, 4 now
  EXPECT_EQ(money("SELECT SUM(sl) FROM spjcjl WHERE dh = :dh AND bm = 'AB01'", {{"dh", open}}), m("-2"));
  EXPECT_EQ(money("SELECT SUM(sl) FROM spjcjl WHERE dh = :dh", {{"dh", reviewed}}), m("-1"));

  prompt.answers = {true, true};
  ASSERT_TRUE(q.deleteRegistration(reviewed.toUpper()));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM pddjdetail WHERE dh = :dh", {{"dh", reviewed}}).toInt(), 0);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM pddjdetail WHERE dh = :dh", {{"dh", open}}).toInt(), 5);
}

}  // namespace

KELVO_DB_TEST(StocktakeTest);
KELVO_DB_TEST(HandheldTest);

}  // namespace kelvo
