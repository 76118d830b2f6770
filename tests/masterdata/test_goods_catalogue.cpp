/*
 * Tests creating and editing goods through GoodsEditor and the code allocator. It covers codes
 * counting up from 100000, a retry when another connection takes a code first, concurrent inserts
 * from two threads, the dialog's refusals, what an edit writes and leaves, bundle barcodes and the
 * stock check. The fixture's session carries user ADMIN and a fixed login date, and add() runs one
 * Add-mode save, returning the new code or nothing. A plain test at the end covers the margin text
 * and the name helpers.
 */
#include <QSet>
#include <thread>

#include "foundation/Transaction.h"
#include "masterdata/Goods.h"
#include "support/DbFixture.h"

using namespace kelvo;
using kelvo::test::DbTest;

namespace {

// A form with the given name and barcode, a retail price of 5 unless given, and a purchase price
// of 3.
GoodsForm goods(const QString& pm, const QString& tm = {}, double sj = 5) {
  GoodsForm f;
  f.pm = pm;
  f.tm = tm;
  f.sj = sj;
  f.jj = 3;
  return f;
}

}  // namespace

class GoodsCatalogueTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    // Goods stamps combine this login date with the fixture clock's time of day, 09:30:15 in the
    // assertions.
    session.LoginDate = QDate(2026, 12, 10);
  }
  std::optional<QString> add(const GoodsForm& f) { return GoodsEditor(session, prompt, GoodsEditor::Mode::Add).save(f); }
};

TEST_P(GoodsCatalogueTest, CodesStartAt100000AndCount) {
  // With no goods the next code is 100000, and each save takes the next one up.
  EXPECT_EQ(nextGoodsCode(db()), "100000");
  EXPECT_EQ(add(goods("cola可乐", "6901")), "100000");
  EXPECT_EQ(add(goods("雪碧")), "100001");
  EXPECT_EQ(prompt.messages, QStringList({goodsmsg::kAdded, goodsmsg::kAdded}));

  auto r = db().first("SELECT * FROM spzl WHERE bm = '100000'");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->value("pm").toString(), "COLA可乐");  // a-z upper case when adding
  EXPECT_EQ(r->value("tm").toString(), "6901");
  EXPECT_EQ(r->value("stoped").toInt(), 0);
  EXPECT_EQ(r->value("db").toInt(), 0);
  EXPECT_EQ(r->value("c_userid").toString(), "ADMIN");
  // Login date with the time of day.
  EXPECT_EQ(Db::toDateTime(r->value("ctime")), QDateTime(QDate(2026, 12, 10), QTime(9, 30, 15)));
  // lut stays empty on an add; the edit test shows it being set.
  EXPECT_TRUE(r->value("lut").isNull());
}

TEST_P(GoodsCatalogueTest, AClashWithAnotherMachinesCodeTakesTheNext) {
  auto other = scratch->connectAgain("goods_other");
  // A second session on its own connection and prompt, so its messages and errors stay apart from
  // ours.
  Session otherSession(clock);
  otherSession.con1 = std::move(other);
  otherSession.CurrentUserId = "ADMIN";
  test::ScriptedPrompt otherPrompt;

  GoodsEditor mine(session, prompt, GoodsEditor::Mode::Add);
  QStringList tried;
  // beforeInsert runs between reading a code and inserting it. On the first call the other session
  // saves 100000, so our insert clashes and the editor tries again with 100001. That clash leaves
  // no database error and only one kAdded message.
  mine.beforeInsert = [&](const QString& bm) {
    tried << bm;
    // The other clerk saves between our reading the code and our insert.
    if (tried.size() == 1) {
      EXPECT_EQ(GoodsEditor(otherSession, otherPrompt, GoodsEditor::Mode::Add).save(goods("B")), "100000");
    }
  };
  EXPECT_EQ(mine.save(goods("A")), "100001");
  EXPECT_EQ(tried, QStringList({"100000", "100001"}));
  EXPECT_EQ(prompt.messages, QStringList{goodsmsg::kAdded});
  EXPECT_TRUE(prompt.dbErrors.isEmpty());
  EXPECT_EQ(db().scalar("SELECT pm FROM spzl WHERE bm = '100000'").toString(), "B");
  EXPECT_EQ(db().scalar("SELECT pm FROM spzl WHERE bm = '100001'").toString(), "A");
}

TEST_P(GoodsCatalogueTest, TwoMachinesAddingAtOnceGetDistinctCodes) {
  // Each of the two threads adds this many goods over its own connection.
  constexpr int kEach = 12;
  QStringList codes[2];
  int failures[2] = {0, 0};
  auto work = [&](int who) {
    auto conn = scratch->connectAgain(QStringLiteral("goods_thread%1").arg(who));
    for (int i = 0; i < kEach; ++i) {
      try {
        // insertWithNewGoodsCode picks a code, runs the given insert with it and returns the code;
        // a DbError escaping it counts as a failure.
        codes[who] << insertWithNewGoodsCode(*conn, [&](const QString& bm) {
          conn->exec("INSERT INTO spzl (bm, pm, sj) VALUES (:bm, :pm, 1)",
                     {{"bm", bm}, {"pm", QStringLiteral("T%1-%2").arg(who).arg(i)}});
        });
      } catch (const DbError&) {
        ++failures[who];
      }
    }
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  EXPECT_EQ(failures[0] + failures[1], 0);
  // The union of both threads' codes has 24 members only if no code was handed out twice.
  const QSet<QString> all = QSet<QString>(codes[0].begin(), codes[0].end()) + QSet<QString>(codes[1].begin(), codes[1].end());
  EXPECT_EQ(all.size(), 2 * kEach);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spzl").toInt(), 2 * kEach);
}

TEST_P(GoodsCatalogueTest, ACodeThatIsNotANumberIsReportedNotGuessed) {
  // A code that is not a number stops the next code from being worked out: the add fails with one
  // database error and no message.
  db().exec("INSERT INTO spzl (bm, pm) VALUES ('X1', 'odd')");
  EXPECT_FALSE(add(goods("A")).has_value());
  ASSERT_EQ(prompt.dbErrors.size(), 1);
  EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_P(GoodsCatalogueTest, DialogRefusals) {
  db().exec("INSERT INTO vendor (vid, vname) VALUES ('V1', '甲')");
  db().exec("INSERT INTO lbzl (lbid, lbname) VALUES ('01', '饮料')");
  struct Case {
    GoodsEditor::Mode mode;
    GoodsForm form;
    QString message;  // empty: saved
  };
  // Cases in order: a zero price gives kZeroPrice, and a blank name gives kNoName. An add without
  // vendor or category is saved. An edit with a zero price is refused. An edit with a category
  // name but no vendor gives kNoVendorOrCategory, unless the goods is a bundle. With a vendor name
  // too it is saved.
  GoodsForm noPrice = goods("A", {}, 0);
  GoodsForm blankName = goods("  ");
  GoodsForm bare = goods("A");  // no vendor, no category
  bare.bm = "100000";
  bare.lbname = "饮料";
  GoodsForm bundle = bare;
  bundle.db = true;
  GoodsForm full = bare;
  full.vname = "甲";
  const QList<Case> cases{
      {GoodsEditor::Mode::Add, noPrice, goodsmsg::kZeroPrice},
      {GoodsEditor::Mode::Add, blankName, goodsmsg::kNoName},
      {GoodsEditor::Mode::Add, goods("A"), goodsmsg::kAdded},  // vendor and category may wait
      {GoodsEditor::Mode::Edit, [&] { auto f = bare; f.sj = 0; return f; }(), goodsmsg::kZeroPrice},
      {GoodsEditor::Mode::Edit, bare, goodsmsg::kNoVendorOrCategory},
      {GoodsEditor::Mode::Edit, bundle, goodsmsg::kChanged},
      {GoodsEditor::Mode::Edit, full, goodsmsg::kChanged},
  };
  for (const Case& c : cases) {
    prompt.clear();
    // The return value is ignored; the single message tells the outcome.
    GoodsEditor(session, prompt, c.mode).save(c.form);
    EXPECT_EQ(prompt.messages, QStringList{c.message}) << c.message.toStdString();
  }
}

TEST_P(GoodsCatalogueTest, EditKeepsPricesAndStampsTheChange) {
  db().exec("INSERT INTO vendor (vid, vname) VALUES ('V1', '甲')");
  db().exec("INSERT INTO lbzl (lbid, lbname) VALUES ('01', '饮料')");
  ASSERT_EQ(add(goods("cola", "111")), "100000");
  GoodsEditor ed(session, prompt, GoodsEditor::Mode::Edit);
  // load returns the stored form, or nothing; the name reads COLA because the add upper-cased it.
  auto f = ed.load("100000");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->pm, "COLA");
  f->pm = "cola";  // as typed when editing
  f->sj = 99;      // not written when editing
  f->vid = "V1";
  // vendorName and categoryName look up display names by id for the form.
  f->vname = ed.vendorName("V1");
  f->lbid = "01";
  f->lbname = ed.categoryName("01");
  f->stoped = true;
  session.CurrentUserId = "1001";
  // An edit's save also returns the goods code.
  EXPECT_EQ(ed.save(*f), "100000");
  auto r = db().first("SELECT * FROM spzl WHERE bm = '100000'");
  EXPECT_EQ(r->value("pm").toString(), "cola");
  // The retail price keeps 5 even though the form held 99.
  EXPECT_DOUBLE_EQ(r->value("sj").toDouble(), 5);
  EXPECT_EQ(r->value("stoped").toInt(), 1);
  // The edit stamps the current user in luu and the login date with the clock's time in lut.
  EXPECT_EQ(r->value("luu").toString(), "1001");
  EXPECT_EQ(Db::toDateTime(r->value("lut")), QDateTime(QDate(2026, 12, 10), QTime(9, 30, 15)));
}

TEST_P(GoodsCatalogueTest, ABundlesBarcodeFollowsToItsMaster) {
  // A bundle goods with its master row in dabaomaster, whose dbtm repeats the bundle's barcode.
  db().exec("INSERT INTO spzl (bm, tm, pm, sj, db) VALUES ('100000', 'OLD', '礼盒', 10, 1)");
  db().exec("INSERT INTO dabaomaster (dh, dbbm, dbtm) VALUES ('D1', '100000', 'OLD')");
  GoodsEditor ed(session, prompt, GoodsEditor::Mode::Edit);
  auto f = ed.load("100000");
  // The padded new barcode is stored trimmed in both spzl and the bundle master.
  f->tm = " NEW ";
  EXPECT_TRUE(ed.save(*f));
  EXPECT_EQ(db().scalar("SELECT dbtm FROM dabaomaster WHERE dh = 'D1'").toString(), "NEW");
  EXPECT_EQ(db().scalar("SELECT tm FROM spzl WHERE bm = '100000'").toString(), "NEW");
}

TEST_P(GoodsCatalogueTest, NotInStockOnlyWithoutStock) {
  // Stock is kept per goods and warehouse; A's rows sum to 0, B's to 5.
  db().exec("INSERT INTO stock (bm, ckid, kcsl) VALUES ('A', '01', 5), ('A', '02', -5), ('B', '01', 5)");
  GoodsEditor ed(session, prompt, GoodsEditor::Mode::Edit);
  EXPECT_TRUE(ed.checkNotInStock("A"));  // the sum is 0
  EXPECT_TRUE(ed.checkNotInStock("C"));  // no stock rows
  EXPECT_TRUE(ed.checkNotInStock(""));   // a goods being added
  EXPECT_TRUE(prompt.messages.isEmpty());
  // Only a non-zero stock sum refuses, with kHasStock.
  EXPECT_FALSE(ed.checkNotInStock("B"));
  EXPECT_EQ(prompt.messages, QStringList{goodsmsg::kHasStock});
}

TEST(GoodsTexts, MarginAndNames) {
  struct Case {
    double jj, sj;
    const char* text;
  };
  // Margin is (retail - purchase) / retail as a percent, cut to two decimals, not rounded. For 1
  // and 3, (3 - 1) / 3 = 66.666 gives 66.66%; for 12 and 10, -20%. A zero retail price gives 0%,
  // and a zero purchase price gives 100%.
  for (const Case& c : {Case{0, 10, "100%"}, Case{5, 0, "0%"}, Case{7.8, 10, "22%"}, Case{1, 3, "66.66%"},
                        Case{12, 10, "-20%"}, Case{2.5, 3, "16.66%"}}) {
    EXPECT_EQ(marginText(c.jj, c.sj), QString::fromLatin1(c.text)) << c.jj << " " << c.sj;
  }
  // Only ASCII a-z is upper-cased; é and Chinese text stay as they are.
  EXPECT_EQ(upperLatin("cola可乐 zéro"), "COLA可乐 ZéRO");
  // Whole numbers print without a decimal part; others keep their digits.
  EXPECT_EQ(shortNumber(12.5), "12.5");
  EXPECT_EQ(shortNumber(3), "3");
}

KELVO_DB_TEST(GoodsCatalogueTest);
