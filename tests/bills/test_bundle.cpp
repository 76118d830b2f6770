/*
 * Tests the bundle bill logic against a seeded database: composing a bundle from goods lines,
 * default prices summed from the components, the refusals met before and at saving, the choice of
 * a free goods code, and storing or deleting an unsaved bill. SetUp seeds one category, three
 * goods (100009 already a bundle) and an extra code for 100002. Each test drives a BundleLogic
 * over the shared session and prompt, then compares the prompt's recorded messages and questions.
 * compose must follow newBill, because it adds lines and header fields to the open bill.
 */
#include <QSqlQuery>

#include "bills/BundleLogic.h"
#include "foundation/Db.h"
#include "support/DbFixture.h"

namespace kelvo {
namespace {

class BundleTest : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the fixture skips this engine there is no database, so nothing is seeded.
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.MachineNo = "01";
    db().exec("INSERT INTO lbzl (lbid, lbname) VALUES ('01', '饮料')");
    db().exec(
        "INSERT INTO spzl (bm, tm, pm, jj, sj, hyj, pfj, db, stoped) VALUES "
        "('100001', '6900000000011', 'A', 2, 2.5, 2.3, 2.1, 0, 0), ('100002', '6900000000028', 'C', 3, 4, 3.8, 3.5, 0, 1), "
        "('100009', '6900000000097', 'Old bundle', 0, 9, 8, 7, 1, 0)");
    // Gives 100002 a second code, so typing 2000000000015 finds goods C.
    db().exec("INSERT INTO ypdm (bm, fztm) VALUES ('100002', '2000000000015')");
  }
  Money money(const QString& sql, const Params& p = {}) { return Money::fromVariant(db().scalar(sql, p)); }
  // prepareAdd resolves a code, barcode or extra code to goods; on failure the assertion prints
  // the prompt's messages. The line takes quantity sl and the goods' retail price.
  void add(BundleLogic& b, const QString& entry, double sl) {
    const auto in = b.prepareAdd(entry);
    ASSERT_TRUE(in) << entry.toStdString() << prompt.messages.join('|').toStdString();
    ASSERT_TRUE(b.addLine({in->bm, Money::fromDouble(sl), {}, {}, in->sj}));
  }
  // A bundle of 3 A and 1 C (by its extra code), named and categorised.
  void compose(BundleLogic& b, const QString& barcode = "2100000000012") {
    ASSERT_TRUE(b.newBill());
    add(b, "100001", 3);
    add(b, "2000000000015", 1);
    b.edit().dbtm = barcode;
    b.edit().dbmc = "礼盒";
    b.edit().dbdw = "盒";
    b.setCategory({"01", "饮料"});
  }
};

// Default prices are the components' sums; saving creates the bundle goods.
TEST_P(BundleTest, SavingCreatesTheBundleGoods) {
  BundleLogic b(session, prompt);
  compose(b);
  // Member and wholesale defaults sum the same way: 3 x 2.30 + 3.80 = 10.7 and 3 x 2.10 + 3.50 =
  // 9.8.
  EXPECT_EQ(b.header().lsj, Money::fromDouble(11.5));  // 3 x 2.50 + 4.00
  EXPECT_EQ(b.header().hyj, Money::fromDouble(10.7));
  EXPECT_EQ(b.header().pfj, Money::fromDouble(9.8));
  // setMemberPrice writes pfj, as the next check shows.
  b.setMemberPrice(Money::fromDouble(10));
  EXPECT_EQ(b.header().pfj, Money::fromDouble(10));
  // A changed quantity recomputes the defaults.
  const auto in = b.prepareEdit(0);
  ASSERT_TRUE(in);
  // With 2 of A the retail default becomes 2 x 2.50 + 4.00 = 9.
  ASSERT_TRUE(b.updateLine({in->bm, Money::fromDouble(2), {}, {}, {}}));
  EXPECT_EQ(b.header().lsj, Money::fromDouble(9));
  ASSERT_TRUE(b.save()) << prompt.messages.join('|').toStdString();
  EXPECT_EQ(prompt.last(), "保存成功");
  // The new goods code is one past the largest existing code, 100009.
  EXPECT_EQ(b.header().dbbm, "100010");
  const auto g = db().first("SELECT tm, pm, py, dw, jj, sj, hyj, pfj, lbid, db, stoped FROM spzl WHERE bm = '100010'");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->value("tm").toString(), "2100000000012");
  EXPECT_EQ(g->value("pm").toString(), "礼盒");
  EXPECT_FALSE(g->value("py").toString().isEmpty());
  EXPECT_EQ(Money::fromVariant(g->value("jj")), Money());
  EXPECT_EQ(Money::fromVariant(g->value("sj")), Money::fromDouble(9));
  EXPECT_EQ(g->value("db").toInt(), 1);
  EXPECT_EQ(g->value("lbid").toString(), "01");
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM dabaodetail WHERE dbbm = '100010'").toInt(), 2);
  // Saving a bundle writes no stock rows.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock").toInt(), 0);
  EXPECT_EQ(db().scalar("SELECT inure FROM dabaomaster").toInt(), 1);

  // Once saved, the bill refuses saving again, adding lines and deleting, with one message each in
  // that order.
  prompt.clear();
  EXPECT_FALSE(b.save());
  EXPECT_FALSE(b.prepareAdd("100001"));
  EXPECT_FALSE(b.deleteBill());
  EXPECT_EQ(prompt.messages, (QStringList{"此单已生效，不能再次生效", "已生效的单据不能修改", "不能删除已生效的单据"}));
  const RowSet found = BundleLogic::savedBundles(db(), "2100000000012");
  ASSERT_EQ(found.rowCount(), 1);
  EXPECT_EQ(found.value(0, "pm").toString(), "礼盒");
  EXPECT_EQ(BundleLogic::components(db(), found.value(0, "dh").toString()).rowCount(), 2);
  // An empty barcode lists every saved bundle.
  EXPECT_EQ(BundleLogic::savedBundles(db(), "").rowCount(), 1);
}

TEST_P(BundleTest, RefusalsInOrder) {
  BundleLogic b(session, prompt);
  ASSERT_TRUE(b.newBill());
  EXPECT_FALSE(b.prepareAdd("nothing"));
  EXPECT_FALSE(b.prepareAdd("100009"));  // a bundle inside a bundle would never leave stock
  add(b, "6900000000011", 1);
  // 100001 was already added by its barcode, so adding it by code is a duplicate.
  EXPECT_FALSE(b.prepareAdd("100001"));
  EXPECT_EQ(prompt.messages, (QStringList{"找不到相关的资料", "打包商品不能操作", "此商品已存在"}));
  prompt.clear();
  // Barcodes in use by goods, as codes or as extra codes.
  for (const char* used : {"6900000000028", "100002", "2000000000015"}) EXPECT_FALSE(b.barcodeFree(used)) << used;
  EXPECT_TRUE(b.barcodeFree("2100000000012"));
  EXPECT_EQ(prompt.messages, QStringList(3, "此条码已经存在，不可使用"));
  prompt.clear();
  // Each save stops at the first missing field: barcode, name, unit, category, then a zero member
  // price. The padded name passes the name check.
  EXPECT_FALSE(b.save());
  b.edit().dbtm = "2100000000012";
  EXPECT_FALSE(b.save());
  b.edit().dbmc = " 礼盒 ";
  EXPECT_FALSE(b.save());
  b.edit().dbdw = "盒";
  EXPECT_FALSE(b.save());
  b.setCategory({"01", "饮料"});
  b.edit().hyj = Money();
  EXPECT_FALSE(b.save());
  EXPECT_EQ(prompt.messages, (QStringList{"打包条码不能为空", "打包名称不能为空", "打包单位不能为空", "类别编码不能为空",
                                          "会员价不能为零"}));
  prompt.clear();
  // A goods barcode typed after the box was checked is caught at saving.
  b.edit().hyj = Money::fromDouble(2);
  b.edit().dbtm = "2000000000015";
  EXPECT_FALSE(b.save());
  EXPECT_EQ(prompt.last(), "此条码已经存在，不可使用");
  // A barcode refused at saving is cleared from the header.
  EXPECT_TRUE(b.header().dbtm.isEmpty());
  // Another bundle bill holding the barcode.
  db().exec("INSERT INTO dabaomaster (dh, dbtm, inure) VALUES ('OTHER', '2100000000012', 0)");
  b.edit().dbtm = "2100000000012";
  EXPECT_FALSE(b.save());
  EXPECT_EQ(prompt.last(), "此打包条码已存在");
  EXPECT_TRUE(b.header().dbtm.isEmpty());
  // Only the seeded bundle 100009 is bundle goods, so no refused save created goods.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spzl WHERE db = 1").toInt(), 1);
  // No components.
  prompt.answers = {true};
  ASSERT_TRUE(b.deleteAllLines());
  b.edit().dbtm = "2100000000029";
  // Nonzero prices leave the missing lines as the only refusal.
  b.edit().lsj = b.edit().hyj = b.edit().pfj = Money::fromDouble(1);
  EXPECT_FALSE(b.save());
  EXPECT_EQ(prompt.last(), "内容为空，不能生效");
}

// Codes of different lengths: the largest by text is 999, its next code 1000 is free; with
// 1000 taken too, the next free code after the codes of that length.
TEST_P(BundleTest, NewCodeIsAlwaysFree) {
  db().exec("INSERT INTO spzl (bm, tm, pm, sj, hyj, pfj, db) VALUES ('000123', 'T1', 'a', 1, 1, 1, 0), "
            "('1001', 'T2', 'b', 1, 1, 1, 0), ('999', 'T3', 'c', 1, 1, 1, 0)");
  // No code starting with 1000 exists, so 1000 is free for the first bundle.
  db().exec("DELETE FROM spzl WHERE bm LIKE '1000%'");
  QStringList codes;
  for (const char* barcode : {"2100000000012", "2100000000029"}) {
    clock.advance(1000);
    BundleLogic b(session, prompt);
    ASSERT_TRUE(b.newBill());
    add(b, "000123", 2);
    b.edit().dbtm = barcode;
    b.edit().dbmc = "礼盒";
    b.edit().dbdw = "盒";
    b.setCategory({"01", "饮料"});
    ASSERT_TRUE(b.save()) << prompt.messages.join('|').toStdString();
    codes << b.header().dbbm;
  }
  // The second bundle finds 1000 taken and 1001 seeded, so it gets 1002.
  EXPECT_EQ(codes, (QStringList{"1000", "1002"}));
}

// An unsaved bundle keeps what was typed when its window closes; deleting it removes the
// header and the components.
TEST_P(BundleTest, UnsavedBillKeepsTypingAndDeletesWhole) {
  BundleLogic b(session, prompt);
  compose(b);
  b.edit().bz = "备注";
  // storeHeader keeps the typed header without saving, so a new BundleLogic can load it by its
  // number.
  b.storeHeader();
  BundleLogic again(session, prompt);
  again.load(b.header().dh);
  EXPECT_EQ(again.header().dbmc, "礼盒");
  EXPECT_EQ(again.header().lsj, Money::fromDouble(11.5));
  EXPECT_EQ(again.header().lbname, "饮料");
  EXPECT_EQ(again.lines().rowCount(), 2);
  EXPECT_FALSE(again.header().saved);
  prompt.answers = {true};
  ASSERT_TRUE(again.deleteBill());
  EXPECT_EQ(prompt.questions, QStringList{"你确定要删除这张进货单吗？"});
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM dabaomaster").toInt(), 0);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM dabaodetail").toInt(), 0);
}

}  // namespace

KELVO_DB_TEST(BundleTest);

}  // namespace kelvo
