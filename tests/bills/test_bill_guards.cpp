#include <QSqlQuery>

#include "bills/BillLogic.h"
#include "bills/BillRegistry.h"
#include "bills/Bundle.h"
#include "bills/BundleLogic.h"
#include "bills/PurchaseReceipt.h"
#include "foundation/RowSet.h"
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
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('1', '一号库'), ('2', '二号库'), ('3', '三号库')");
    db().exec("INSERT INTO vendor (vid, vname) VALUES ('V1', '甲'), ('V2', '乙')");
    db().exec("INSERT INTO client (cid, cname) VALUES ('C1', '丙'), ('C2', '丁')");
    db().exec("INSERT INTO spzl (bm, tm, pm, jj, sj, db, stoped) VALUES "
              "('100001', '6900000000011', 'A', 5, 9, 0, 0), ('100002', '6900000000028', 'B', 3, 4, 0, 0), "
              "('100003', '6900000000035', 'C', 2, 3, 0, 0)");
  }
  Money money(const QString& sql) { return Money::fromVariant(db().scalar(sql)); }
  // The bill's header row and lines as the database holds them.
  QList<QVariantList> rows(const QString& table, const QString& dh) {
    QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM %1 WHERE dh = :dh").arg(table), {{"dh", dh}});
    return RowSet::fromQuery(q).rows();
  }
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

// One header field a bill window can change, for every declared kind: the value the bill
// starts with (written while unposted: the path works) and the one a stale window tries.
struct HeaderField {
  QString name;
  std::function<bool(BillLogic&, bool stale)> set;
};

QList<HeaderField> headerFields(const BillType& t) {
  QList<HeaderField> f;
  if (!t.warehouses.column.isEmpty())
    f << HeaderField{"warehouse", [](BillLogic& b, bool stale) {
                       return b.setWarehouse({stale ? "3" : "1", stale ? "三号库" : "一号库"});
                     }};
  if (!t.warehouses.second.isEmpty())
    f << HeaderField{"second warehouse", [](BillLogic& b, bool stale) {
                       return b.setSecondWarehouse({stale ? "3" : "2", stale ? "三号库" : "二号库"});
                     }};
  if (t.partner != BillPartner::None) {
    const QString p = t.partner == BillPartner::Vendor ? "V" : "C";
    f << HeaderField{"partner", [p](BillLogic& b, bool stale) { return b.setPartner({p + (stale ? "2" : "1"), {}}); }};
  }
  f << HeaderField{"remark", [](BillLogic& b, bool stale) { return b.setRemark(stale ? "改过" : "原来"); }};
  for (const QString& c : t.headerExtras) {
    f << HeaderField{c, [c](BillLogic& b, bool stale) {
                       QVariant v = stale ? QVariant(QDate(2099, 12, 31)) : QVariant(QDate(2026, 12, 12));
                       if (c == "running") v = stale ? 0 : 1;
                       if (c == "pddjdh") v = QString(stale ? "PD2" : "PD1");
                       return b.setHeaderExtra(c, v);
                     }};
  }
  return f;
}

// A window left open on a bill that another machine posted meanwhile: whatever header field
// it changes is refused with the kind's text, the window shows the bill posted, and neither
// the header nor the lines change (a posted receipt kept its warehouse, a shipment its
// client, a promotion its last day).
TEST_P(BillGuardTest, HeaderOfABillPostedElsewhereCannotBeChanged) {
  int cases = 0;
  for (const BillType* t : billTypes()) {
    for (const HeaderField& field : headerFields(*t)) {
      const std::string what = (t->kind + " " + field.name).toStdString();
      BillLogic mine(*t, session, prompt);
      ASSERT_TRUE(mine.newBill()) << what;
      const QString dh = mine.header().dh;
      db().exec(QStringLiteral("INSERT INTO %1 (dh, bm) VALUES (:dh, '100001')").arg(t->lineTable), {{"dh", dh}});
      for (const HeaderField& f : headerFields(*t)) ASSERT_TRUE(f.set(mine, false)) << what << " / " << f.name.toStdString();
      test::ScriptedPrompt stalePrompt;
      BillLogic stale(*t, session, stalePrompt);
      stale.load(PickedBill{dh, {{"inure", 0}, {"ckid", mine.header().ckid}, {"djckid", mine.header().secondCkid}}});
      ASSERT_EQ(stale.state(), BillLogic::State::Unposted) << what;
      // Posted by another machine.
      db().exec(QStringLiteral("UPDATE %1 SET inure = 1 WHERE dh = :dh").arg(t->headerTable), {{"dh", dh}});
      const auto header = rows(t->headerTable, dh);
      const auto lines = rows(t->lineTable, dh);

      EXPECT_FALSE(field.set(stale, true)) << what;
      EXPECT_EQ(stalePrompt.last(), t->texts.postedNoEdit) << what;
      EXPECT_EQ(stale.state(), BillLogic::State::Posted) << what;
      EXPECT_EQ(stale.header().ckid, mine.header().ckid) << what;  // as the database holds it
      EXPECT_EQ(rows(t->headerTable, dh), header) << what;
      EXPECT_EQ(rows(t->lineTable, dh), lines) << what;
      ++cases;
    }
  }
  EXPECT_GE(cases, 20);  // every kind has at least its remark
}

// The reported case with a real posting: the receipt posted on another machine keeps the
// warehouse its stock went to.
TEST_P(BillGuardTest, StaleReceiptWindowCannotMoveAPostedReceiptToAnotherWarehouse) {
  BillLogic other(purchaseReceipt(), session, prompt);
  ASSERT_TRUE(other.newBill());
  other.setWarehouse({"1", "一号库"});
  other.setPartner({"V1", "甲"});
  addGoods(other, "100001", 10, 5);
  test::ScriptedPrompt stalePrompt;
  BillLogic stale(purchaseReceipt(), session, stalePrompt);
  stale.load(PickedBill{other.header().dh, {{"inure", 0}, {"ckid", "1"}, {"vid", "V1"}}});
  prompt.answers = {true};
  ASSERT_TRUE(other.post());

  EXPECT_FALSE(stale.setWarehouse({"2", "二号库"}));
  EXPECT_EQ(stalePrompt.last(), "已生效的单据不能修改");
  EXPECT_EQ(stale.state(), BillLogic::State::Posted);
  EXPECT_EQ(stale.header().ckid, "1");
  EXPECT_EQ(stale.header().ckname, "一号库");
  EXPECT_EQ(db().scalar("SELECT ckid FROM cgjhzd").toString(), "1");
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM cgjhdetail WHERE ckid = '1'").toInt(), 1);
  EXPECT_EQ(money("SELECT kcsl FROM stock WHERE ckid = '1'"), Money::fromDouble(10));
}

// The bundle window, saved meanwhile on another machine: its header and line changes are
// refused and nothing changes.
TEST_P(BillGuardTest, BundleSavedElsewhereCannotBeChanged) {
  db().exec("INSERT INTO lbzl (lbid, lbname) VALUES ('01', '类一'), ('02', '类二')");
  BundleLogic mine(session, prompt);
  ASSERT_TRUE(mine.newBill());
  const QString dh = mine.header().dh;
  ASSERT_TRUE(mine.setCategory({"01", "类一"}));
  ASSERT_TRUE(mine.prepareAdd("100001"));
  ASSERT_TRUE(mine.addLine(line("100001", 2, 0)));
  ASSERT_TRUE(mine.prepareAdd("100002"));
  ASSERT_TRUE(mine.addLine(line("100002", 1, 0)));
  struct Case {
    const char* what;
    std::function<bool(BundleLogic&)> change;
    int answers;
  };
  const QList<Case> cases{
      {"category", [](BundleLogic& b) { return b.setCategory({"02", "类二"}); }, 0},
      {"remark", [](BundleLogic& b) { return b.setRemark("改过"); }, 0},
      {"line added", [](BundleLogic& b) { return b.addLine(line("100003", 5, 0)); }, 0},
      {"quantity", [](BundleLogic& b) { return b.updateLine(line("100001", 9, 0)); }, 0},
      {"one line deleted", [](BundleLogic& b) { return b.deleteLine(0); }, 1},
      {"all lines deleted", [](BundleLogic& b) { return b.deleteAllLines(); }, 1},
  };
  QList<std::shared_ptr<test::ScriptedPrompt>> prompts;
  QList<std::shared_ptr<BundleLogic>> windows;
  for (int i = 0; i < cases.size(); ++i) {
    prompts << std::make_shared<test::ScriptedPrompt>();
    windows << std::make_shared<BundleLogic>(session, *prompts.last());
    windows.last()->load(dh);
  }
  db().exec("UPDATE dabaomaster SET inure = 1 WHERE dh = :dh", {{"dh", dh}});
  const auto header = rows("dabaomaster", dh);
  const auto lines = rows("dabaodetail", dh);
  for (int i = 0; i < cases.size(); ++i) {
    prompts[i]->answers = QList<bool>(cases[i].answers, true);
    EXPECT_FALSE(cases[i].change(*windows[i])) << cases[i].what;
    EXPECT_EQ(prompts[i]->last(), "已生效的单据不能修改") << cases[i].what;
    EXPECT_TRUE(windows[i]->header().saved) << cases[i].what;
  }
  EXPECT_EQ(rows("dabaomaster", dh), header);
  EXPECT_EQ(rows("dabaodetail", dh), lines);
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
