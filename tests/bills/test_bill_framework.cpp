/*
 * Checks that the options declared on a BillType steer the shared BillLogic: where warehouses
 * live, a second warehouse, the picker on empty entry, values computed before a line insert,
 * header extras, duplicate entry and numbering across header tables that share lines. Each kind is
 * built on a base whose posting writes a marker row into spjcjl, so a test reads back which
 * warehouses the posting saw. The fixture seeds two warehouses, two goods and one stock row, and
 * every case opens a fresh BillLogic with newBill before its script runs.
 */
#include "bills/BillLogic.h"
#include "bills/BillRegistry.h"
#include "foundation/Db.h"
#include "support/DbFixture.h"

namespace kelvo {
namespace {

// Small kinds declared here, on the real tables, each showing one option of the framework.
BillType baseKind() {
  BillType b;
  b.kind = QStringLiteral("test");
  b.caption = QStringLiteral("测试单");
  b.texts.postQuestion = QStringLiteral("生效？");
  b.texts.deleteQuestion = QStringLiteral("删除？");
  // The checks run in this order, and insertions elsewhere are placed by index relative to it.
  b.checks = {checkPosted(), checkNoBill(), checkLines(QStringLiteral("空单"))};
  b.post = [](Db& db, const BillHeader& h) {
    // The marker's bz is source and destination joined by '>', so a bill with warehouse "2" and no
    // second warehouse posts "2>".
    db.exec(QStringLiteral("INSERT INTO spjcjl (bm, sl, rq, bz, dh) VALUES ('x', 0, NULL, :bz, :dh)"),
            {{"bz", h.ckid + u'>' + h.secondCkid}, {"dh", h.dh}});
  };
  return b;
}

// A warehouse on the header only: the lines have no ckid column.
BillType headerWarehouseKind() {
  BillType b = baseKind();
  b.headerTable = QStringLiteral("zybfzd");
  b.lineTable = QStringLiteral("zybfdetail");
  b.identify = QStringLiteral("zy");
  b.warehouses.onLines = false;
  b.lineQuery = QStringLiteral("SELECT bm, sl, jj FROM zybfdetail WHERE dh = :dh ORDER BY zybfid");
  b.lineInsert = QStringLiteral("INSERT INTO zybfdetail (dh, bm, sl, jj, sj) VALUES (:dh, :bm, :sl, :jj, :sj)");
  b.lineUpdate = QStringLiteral("UPDATE zybfdetail SET sl = :sl WHERE dh = :dh AND bm = :bm");
  // Index 2 puts the warehouse check after checkNoBill and before checkLines.
  b.checks.insert(2, checkWarehouse());
  return b;
}

// Two warehouses: source on dcckid, destination on djckid; no question before posting.
BillType transferKind() {
  BillType b = baseKind();
  b.headerTable = QStringLiteral("dbzd");
  b.lineTable = QStringLiteral("dbdetail");
  b.warehouses.column = QStringLiteral("dcckid");
  b.warehouses.onLines = false;
  b.warehouses.second = QStringLiteral("djckid");
  b.warehouses.sameRefusal = QStringLiteral("进出仓库不可一样");
  b.lineQuery = QStringLiteral("SELECT bm, sl, jj FROM dbdetail WHERE dh = :dh ORDER BY dbid");
  b.lineInsert = QStringLiteral("INSERT INTO dbdetail (dh, bm, sl, jj, sj) VALUES (:dh, :bm, :sl, :jj, :sj)");
  b.lineUpdate = QStringLiteral("UPDATE dbdetail SET sl = :sl WHERE dh = :dh AND bm = :bm");
  // An empty question makes post run without asking, as the transfer case checks through
  // prompt.questions.
  b.texts.postQuestion.clear();
  b.checks = {checkPosted(), checkNoBill(), checkWarehouse(QStringLiteral("调出仓库不能为空")),
              checkSecondWarehouse(QStringLiteral("调进仓库不能为空")), checkLines(QStringLiteral("空单"))};
  return b;
}

// Counted lines: the warehouse first, the book quantity read before the insert, a header extra.
BillType countKind() {
  BillType b = baseKind();
  b.headerTable = QStringLiteral("pdzd");
  b.lineTable = QStringLiteral("pddetail");
  b.identify = QStringLiteral("pdsr");
  b.warehouses.onLines = false;
  b.warehouses.chooseFirst = QStringLiteral("请先选择盘点仓库");
  b.headerExtras = {QStringLiteral("pddjdh")};
  b.lineQuery = QStringLiteral("SELECT bm, pcsl, factsl AS sl FROM pddetail WHERE dh = :dh ORDER BY pdid");
  b.lineInsert = QStringLiteral("INSERT INTO pddetail (dh, bm, pcsl, FactSL) VALUES (:dh, :bm, :pcsl, :FactSL)");
  b.lineUpdate = QStringLiteral("UPDATE pddetail SET FactSL = :FactSL WHERE dh = :dh AND bm = :bm");
  // FactSL takes the entered quantity, and pcsl takes the book stock of that goods in the header
  // warehouse; with no stock row the scalar is invalid and pcsl becomes 0. With the fixture,
  // 100001 in warehouse 1 gives pcsl 7.
  b.lineValues = [](Db& db, const BillHeader& h, const GoodsLine& line, LineValues& v) {
    v.insert(QStringLiteral("FactSL"), v.value(QStringLiteral("sl")));
    const QVariant book = db.scalar(QStringLiteral("SELECT kcsl FROM stock WHERE bm = :bm AND ckid = :ck"),
                                    {{"bm", line.bm}, {"ck", h.ckid}});
    v.insert(QStringLiteral("pcsl"), book.isValid() ? book : QVariant(0));
    return QString();
  };
  b.entry.empty = BillEntry::Empty::OpenPicker;
  return b;
}

// Two header tables numbering into one line table; numbered by today, stamped by login date.
BillType pricingKind(const char* table) {
  BillType b = baseKind();
  b.headerTable = QString::fromLatin1(table);
  b.lineTable = QStringLiteral("sjtzdetail");
  b.warehouses.column.clear();
  b.warehouses.onLines = false;
  // The number uses today while ctime uses the login date; the numbering test shows both dates
  // diverging.
  b.numberedByLoginDate = false;
  b.stampedByLoginDate = true;
  // Both header tables are consulted for a free number, because their bills share sjtzdetail lines
  // by dh.
  b.numberTables = {QStringLiteral("sjtzzd"), QStringLiteral("cxtjzd")};
  b.lineQuery = QStringLiteral("SELECT bm FROM sjtzdetail WHERE dh = :dh");
  return b;
}

class BillFrameworkTest : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the engine is skipped, no seeding is done.
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.MachineNo = "01";
    session.LoginDate = QDate(2026, 12, 1);
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('1', '一号库'), ('2', '二号库')");
    db().exec("INSERT INTO spzl (bm, tm, pm, jj, sj, db, stoped) VALUES "
              "('100001', '6900000000011', 'A', 5, 9, 0, 0), ('100002', '6900000000028', 'B', 3, 4, 0, 0)");
    // This is the only stock row: 100001 in warehouse 1 with 7 on hand, which the count case reads
    // as book quantity.
    db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '1', 7, 5, 35)");
  }
  // The price is always 2 and the last two fields are left empty; only goods and quantity vary
  // between callers.
  static GoodsLine line(const QString& bm, double sl) { return {bm, Money::fromDouble(sl), Money::fromDouble(2), {}, {}}; }
  void add(BillLogic& b, const QString& bm, double sl) {
    // A failed ASSERT here returns only from this helper, so the message carries the goods code
    // and every prompt shown to explain it.
    ASSERT_TRUE(b.prepareAdd(bm)) << bm.toStdString() << prompt.messages.join('|').toStdString();
    ASSERT_TRUE(b.addLine(line(bm, sl)));
  }
  // This reads the marker bz written by baseKind's post for the bill.
  QString posted(const QString& dh) {
    return db().scalar("SELECT bz FROM spjcjl WHERE dh = :dh", {{"dh", dh}}).toString();
  }
};

TEST_P(BillFrameworkTest, DeclaredOptionsShapeTheSharedLogic) {
  struct Case {
    const char* option;
    BillType kind;
    std::function<void(BillLogic&)> script;
  };
  const QList<Case> cases{
      {"no line warehouse", headerWarehouseKind(),
       [this](BillLogic& b) {
         add(b, "100001", 2);
         // zybfdetail has no ckid column, so moving the warehouse must touch the header alone.
         ASSERT_TRUE(b.setWarehouse({"2", "二号库"}));  // no ckid on zybfdetail: only the header
         EXPECT_EQ(db().scalar("SELECT ckid FROM zybfzd").toString(), "2");
         // headerWarehouseKind keeps the base post question, which is answered yes here.
         prompt.answers = {true};
         ASSERT_TRUE(b.post()) << prompt.messages.join('|').toStdString();
         EXPECT_EQ(posted(b.header().dh), "2>");
       }},
      {"two warehouses", transferKind(),
       [this](BillLogic& b) {
         ASSERT_TRUE(b.setWarehouse({"1", "一号库"}));
         // The same warehouse on both sides is refused with sameRefusal, and the second side stays
         // unset.
         EXPECT_FALSE(b.setSecondWarehouse({"1", "一号库"}));
         EXPECT_EQ(prompt.last(), "进出仓库不可一样");
         EXPECT_TRUE(b.header().secondCkid.isEmpty());
         add(b, "100001", 1);
         // The post fails on checkSecondWarehouse, which runs before checkLines in this kind's
         // list.
         EXPECT_FALSE(b.post());
         EXPECT_EQ(prompt.last(), "调进仓库不能为空");
         ASSERT_TRUE(b.setSecondWarehouse({"2", "二号库"}));
         EXPECT_EQ(db().scalar("SELECT djckid FROM dbzd").toString(), "2");
         // Shown again from the browser, both sides come back; the printout names both.
         BillLogic again(b.type(), session, prompt);
         // The picked row uses the kind's column names, so ckid comes from dcckid and the second
         // side from djckid.
         again.load({b.header().dh, {{"inure", 0}, {"dcckid", "1"}, {"ckname", "一号库"}, {"djckid", "2"},
                                     {"djckname", "二号库"}}});
         EXPECT_EQ(again.header().ckid, "1");
         EXPECT_EQ(again.header().secondCkname, "二号库");
         const auto print = again.printData();
         ASSERT_TRUE(print);
         EXPECT_EQ(print->master.value("dcckname").toString(), "一号库");
         EXPECT_EQ(print->master.value("djckname").toString(), "二号库");
         // No question: the posting runs without an answer.
         prompt.clear();
         ASSERT_TRUE(b.post());
         EXPECT_TRUE(prompt.questions.isEmpty());
         // The marker shows source 1 and destination 2.
         EXPECT_EQ(posted(b.header().dh), "1>2");
       }},
      {"warehouse first, book quantity before insert, header extra, picker on empty entry", countKind(),
       [this](BillLogic& b) {
         // Whitespace counts as an empty entry, and Empty::OpenPicker answers with the picker.
         EXPECT_TRUE(b.entryOpensPicker("  "));
         // Adding goods before a warehouse is chosen is refused with chooseFirst.
         EXPECT_FALSE(b.prepareAdd("100001"));
         EXPECT_EQ(prompt.last(), "请先选择盘点仓库");
         b.setWarehouse({"1", "一号库"});
         add(b, "100001", 9);
         EXPECT_EQ(Money::fromVariant(db().scalar("SELECT pcsl FROM pddetail")), Money::fromDouble(7));
         EXPECT_EQ(Money::fromVariant(db().scalar("SELECT factsl FROM pddetail")), Money::fromDouble(9));
         EXPECT_TRUE(b.setHeaderExtra("pddjdh", "DJ1"));
         EXPECT_FALSE(b.setHeaderExtra("inure", 1));  // not the kind's extra
         EXPECT_EQ(db().scalar("SELECT pddjdh FROM pdzd").toString(), "DJ1");
         // The refused extra left inure untouched at 0.
         EXPECT_EQ(db().scalar("SELECT inure FROM pdzd").toInt(), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    prompt.clear();
    // Bill numbers carry the time to the second, so a minute's step gives each case's new bill a
    // number of its own.
    clock.advance(60 * 1000);
    BillLogic b(c.kind, session, prompt);
    ASSERT_TRUE(b.newBill());
    c.script(b);
  }
}

TEST_P(BillFrameworkTest, DuplicateEntryPolicies) {
  struct Case {
    BillEntry::Duplicate policy;
    QStringList texts;
    bool dialogOpens;  // on the existing line
  };
  const QList<Case> cases{
      {BillEntry::Duplicate::Refuse, {"此商品已存在，不允许在同一张单中出现重复的商品"}, false},
      {BillEntry::Duplicate::EditExisting, {"此商品已存在,回车确定将弹出窗口,请累加数量"}, true},
      {BillEntry::Duplicate::RefuseThenLocate, {"此商品已存在，不允许在同一张单中出现重复的商品", "请再次输入编码或条码以定位至原记录"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.policy));
    BillType kind = headerWarehouseKind();
    kind.entry.duplicate = c.policy;
    kind.entry.duplicateTexts = c.texts;
    clock.advance(60 * 1000);
    BillLogic b(kind, session, prompt);
    ASSERT_TRUE(b.newBill());
    add(b, "100001", 2);
    add(b, "100002", 3);
    ASSERT_EQ(b.currentLine(), 1);
    prompt.clear();
    const auto in = b.prepareAdd("6900000000011");  // the first line's goods, by barcode
    EXPECT_EQ(prompt.messages, c.texts);
    EXPECT_EQ(in.has_value(), c.dialogOpens);
    EXPECT_EQ(b.currentLine(), c.policy == BillEntry::Duplicate::Refuse ? 1 : 0);
    if (!in) continue;
    // The opened dialog starts from the existing line's quantity of 2.
    EXPECT_EQ(*in->sl, Money::fromDouble(2));
    ASSERT_TRUE(b.editingExisting());
    ASSERT_TRUE(b.saveLine(line("100001", 5)));  // the existing line changes, no second one
    // Saving through the existing line rewrites its quantity instead of inserting, so the bill
    // still has two lines.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM zybfdetail WHERE dh = :dh", {{"dh", b.header().dh}}).toInt(), 2);
    EXPECT_EQ(Money::fromVariant(db().scalar("SELECT sl FROM zybfdetail WHERE dh = :dh AND bm = '100001'",
                                             {{"dh", b.header().dh}})),
              Money::fromDouble(5));
  }
}

TEST_P(BillFrameworkTest, NumbersAreFreeInEveryHeaderTableSharingTheLines) {
  // Today is 12 December, the login date 1 December: numbers by today, stamps by login date.
  const BillType adjust = pricingKind("sjtzzd");
  const BillType promo = pricingKind("cxtjzd");
  BillLogic a(adjust, session, prompt);
  ASSERT_TRUE(a.newBill());
  // The number reads as today's date, machine number 01, then the time 09:30:15.
  EXPECT_EQ(a.header().dh, "2026121201093015");
  EXPECT_EQ(Db::toDateTime(db().scalar("SELECT ctime FROM sjtzzd")), QDateTime(QDate(2026, 12, 1), QTime(9, 30, 15)));
  // Same second, the other header table: its number must not collect the first bill's lines.
  BillLogic b(promo, session, prompt);
  ASSERT_TRUE(b.newBill());
  // 015 is already used for sjtzdetail lines through sjtzzd, so the cxtjzd bill takes the next
  // second.
  EXPECT_EQ(b.header().dh, "2026121201093016");
  // A kind sharing nothing keeps its own numbers.
  BillLogic c(headerWarehouseKind(), session, prompt);
  ASSERT_TRUE(c.newBill());
  // This kind is numbered by the login date and shares no tables with the pricing bills, so 015 is
  // free on 1 December.
  EXPECT_EQ(c.header().dh, "2026120101093015");
}

// Every registered kind's statements run on both engines: its line list, and its browser.
TEST_P(BillFrameworkTest, EveryRegisteredKindHasItsLineListAndBrowser) {
  QStringList kinds;
  for (const BillType* t : billTypes()) {
    SCOPED_TRACE(t->caption.toStdString());
    kinds << t->kind;
    // The dh "none" matches no bill; only that the statement opens on this engine is checked.
    EXPECT_TRUE(billLines(db(), *t, "none").isOpen());
    EXPECT_TRUE(BillBrowserLogic::knows(t->browserKind()));
    EXPECT_FALSE(t->headerTable.isEmpty());
    EXPECT_FALSE(t->lineTable.isEmpty());
  }
  EXPECT_EQ(billType("db")->caption, "调拨管理");  // the transfer answers for the shared code
  EXPECT_EQ(billTypeForBrowse("dabao")->caption, "商品打包");
  // An unknown kind yields null rather than a default type.
  EXPECT_EQ(billType("xx"), nullptr);
}

}  // namespace

KELVO_DB_TEST(BillFrameworkTest);

}  // namespace kelvo
