/*
 * Checks barcode uniqueness at three layers. The first is the goods dialog's checkBarcode and
 * warnCheckDigit. The second is the extra-barcode list's check and add. The third is the database
 * itself, reached through direct statements and through a second connection that saves between a
 * check and a save. Every test starts from the fixture's seed: two goods with main barcodes M1 and
 * M2, two with empty ones (NULL and ''), and E1 as an extra barcode of 100000. The last test
 * exercises the dialect's rowTrigger helper on scratch tables.
 */
#include "foundation/Dialect.h"
#include "masterdata/Goods.h"
#include "masterdata/Ypdm.h"
#include "support/DbFixture.h"

using namespace kelvo;
using kelvo::test::DbTest;

// Main barcodes (spzl.tm) and extra barcodes (ypdm.fztm) share one namespace, checked by
// the windows and enforced by the database.
class GoodsBarcodeTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the base SetUp has skipped the test, seeding is left out.
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    // The NULL and '' barcodes on 100002 and 100003 show that several goods may lack a barcode
    // without clashing.
    db().exec("INSERT INTO spzl (bm, tm, pm, sj) VALUES ('100000', 'M1', 'main one', 1), "
              "('100001', 'M2', 'main two', 1), ('100002', NULL, 'loose', 1), ('100003', '', 'loose too', 1)");
    db().exec("INSERT INTO ypdm (bm, fztm) VALUES ('100000', 'E1')");
  }
  // Runs a scalar query and reads its single value as an int; used for row counts.
  int count(const char* sql) { return db().scalar(QString::fromUtf8(sql)).toInt(); }
};

TEST_P(GoodsBarcodeTest, GoodsDialogChecksOnLeavingTheBox) {
  struct Case {
    GoodsEditor::Mode mode;
    QString barcode, bm, message;  // message empty: accepted
  };
  // Comparison trims and ignores case, so " m1 " clashes with M1. An extra barcode gets its own
  // message, kBarcodeIsExtra, and an empty barcode passes. In Edit mode, a goods' own barcode (M1
  // on 100000) is not a clash, while the same barcode on 100001 is.
  const QList<Case> cases{
      {GoodsEditor::Mode::Add, "M1", {}, goodsmsg::kBarcodeUsed},
      {GoodsEditor::Mode::Add, " m1 ", {}, goodsmsg::kBarcodeUsed},  // trimmed, without case
      {GoodsEditor::Mode::Add, "E1", {}, goodsmsg::kBarcodeIsExtra},
      {GoodsEditor::Mode::Add, "NEW", {}, {}},
      {GoodsEditor::Mode::Add, "", {}, {}},
      {GoodsEditor::Mode::Edit, "M1", "100000", {}},  // its own barcode
      {GoodsEditor::Mode::Edit, "M1", "100001", goodsmsg::kBarcodeUsed},
      {GoodsEditor::Mode::Edit, "E1", "100000", goodsmsg::kBarcodeIsExtra},
  };
  for (const Case& c : cases) {
    prompt.clear();
    // In Add mode no goods code is passed, so every existing barcode counts as taken.
    const bool ok = GoodsEditor(session, prompt, c.mode).checkBarcode(c.barcode, c.bm);
    EXPECT_EQ(ok, c.message.isEmpty()) << c.barcode.toStdString();
    // A refusal leaves exactly one message; an acceptance leaves none.
    EXPECT_EQ(prompt.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.barcode.toStdString();
  }
}

TEST_P(GoodsBarcodeTest, AWrongEan13CheckDigitIsAWarningOnly) {
  struct Case {
    QString barcode;
    int expected;  // -1: no warning
  };
  // Worked example for 690123456789: digits in odd places sum to 26 and those in even places to
  // 34, times 3 is 102, total 128, so the check digit is (10 - 8) % 10 = 2, and 6901234567891
  // warns with 2. For 400638133393 the sums are 20 and 69, total 89, check digit 1.
  const QList<Case> cases{
      {"6901234567892", -1},   // correct
      {"6901234567891", 2},    // last digit slipped
      {" 4006381333931 ", -1}, // correct, with spaces
      {"4006381333932", 1},
      {"6901001", -1},         // shop-made short code: not EAN-13
      {"690123456789X", -1},   // not all digits
      {"", -1},
  };
  for (const Case& c : cases) {
    prompt.clear();
    GoodsEditor editor(session, prompt, GoodsEditor::Mode::Add);
    // A wrong check digit never stops checkBarcode; only warnCheckDigit reports it.
    EXPECT_TRUE(editor.checkBarcode(c.barcode));
    // warnCheckDigit returns true exactly when it warned; short codes, non-digits and empty text
    // are not treated as EAN-13.
    EXPECT_EQ(editor.warnCheckDigit(c.barcode), c.expected >= 0) << c.barcode.toStdString();
    // The warning shows the trimmed barcode and the digit that would have been correct.
    EXPECT_EQ(prompt.messages, c.expected < 0 ? QStringList()
                                              : QStringList{goodsmsg::kCheckDigit.arg(c.barcode.trimmed()).arg(c.expected)})
        << c.barcode.toStdString();
  }
  // The warned barcode is still saved as typed.
  prompt.clear();
  GoodsEditor editor(session, prompt, GoodsEditor::Mode::Add);
  GoodsForm f;
  f.tm = "6901234567891";
  f.pm = "wrong digit";
  f.sj = 2;
  // save returns the new goods code, or nothing on refusal; the warned barcode is stored
  // unchanged.
  const auto bm = editor.save(f);
  ASSERT_TRUE(bm) << prompt.last().toStdString();
  EXPECT_EQ(db().scalar("SELECT tm FROM spzl WHERE bm = :bm", {{"bm", *bm}}).toString(), "6901234567891");
}

TEST_P(GoodsBarcodeTest, ExtraBarcodeDialogChecks) {
  YpdmList list(session, prompt);
  struct Case {
    QString bm, fztm, message;
  };
  // An unknown goods code gives kNoSuchCode. Any main barcode is refused as an extra, including
  // 100001's own M2. Lower-case e1 matches the existing E1, and a blank code gives kEmpty.
  const QList<Case> cases{
      {"999", "X1", ypdmmsg::kNoSuchCode}, {"100001", "M1", ypdmmsg::kIsMain}, {"100001", "M2", ypdmmsg::kIsMain},
      {"100001", "e1", ypdmmsg::kIsExtra}, {"100001", " ", ypdmmsg::kEmpty},   {"100001", "X1", {}},
  };
  for (const Case& c : cases) {
    prompt.clear();
    EXPECT_EQ(list.check(c.bm, c.fztm), c.message.isEmpty()) << c.fztm.toStdString();
    EXPECT_EQ(prompt.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
  }
}

TEST_P(GoodsBarcodeTest, DatabaseRefusesADuplicateInEitherDirection) {
  // Statements that skip the windows' checks, as a second machine's save would after its check.
  EXPECT_THROW(db().exec("INSERT INTO spzl (bm, tm) VALUES ('200000', 'E1')"), DbError);
  EXPECT_THROW(db().exec("INSERT INTO spzl (bm, tm) VALUES ('200000', 'm2 ')"), DbError);
  EXPECT_THROW(db().exec("UPDATE spzl SET tm = 'E1' WHERE bm = '100001'"), DbError);
  EXPECT_THROW(db().exec("INSERT INTO ypdm (bm, fztm) VALUES ('100001', 'M2')"), DbError);
  EXPECT_THROW(db().exec("INSERT INTO ypdm (bm, fztm) VALUES ('100001', 'e1')"), DbError);
  // Renaming an existing extra barcode to a main one is refused as well.
  EXPECT_THROW(db().exec("UPDATE ypdm SET fztm = 'M1'"), DbError);
  // Empty barcodes are not barcodes.
  db().exec("INSERT INTO spzl (bm, tm) VALUES ('200001', ''), ('200002', NULL)");

  // A barcode freed by a change or a deletion can be used again.
  db().exec("UPDATE spzl SET tm = 'M1B' WHERE bm = '100000'");
  // Once 100000's barcode changed to M1B, M1 is free and may become an extra barcode.
  db().exec("INSERT INTO ypdm (bm, fztm) VALUES ('100001', 'M1')");
  db().exec("DELETE FROM ypdm WHERE fztm = 'E1'");
  db().exec("UPDATE ypdm SET fztm = 'M1C' WHERE fztm = 'M1'");
  // E1, freed by the deletion above, can become a main barcode, then be freed again and go back to
  // ypdm.
  db().exec("INSERT INTO spzl (bm, tm) VALUES ('200003', 'E1')");
  db().exec("DELETE FROM spzl WHERE bm = '200003'");
  db().exec("INSERT INTO ypdm (bm, fztm) VALUES ('100001', 'E1')");
  // tm_registry holds one row per non-empty barcode in use, with the table it came from in src.
  EXPECT_EQ(count("SELECT COUNT(*) FROM tm_registry"), 4);  // M1B, M2, M1C, E1
  EXPECT_EQ(count("SELECT COUNT(*) FROM tm_registry WHERE code IN ('M1B', 'M2') AND src = 'spzl'"), 2);
  // Changing other columns leaves the registry alone.
  db().exec("UPDATE spzl SET pm = 'renamed', sj = 2");
  // Only changes to a barcode column touch the registry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM tm_registry"), 4);
}

TEST_P(GoodsBarcodeTest, ABarcodeTakenAfterTheCheckIsRefusedWithTheSameMessage) {
  // A second connection to the same database, used as another machine's.
  auto other = scratch->connectAgain("barcode_other");
  GoodsEditor ed(session, prompt, GoodsEditor::Mode::Add);
  GoodsForm f;
  f.pm = "new";
  f.sj = 3;
  f.tm = "RACE";
  ASSERT_TRUE(ed.checkBarcode(f.tm));
  // The other machine saves RACE as an extra barcode after our check passed.
  other->exec("INSERT INTO ypdm (bm, fztm) VALUES ('100001', 'RACE')");
  // The database refusal is reported with the dialog's own kBarcodeIsExtra, not as a database
  // error, and no goods row is left behind.
  EXPECT_FALSE(ed.save(f));
  EXPECT_EQ(prompt.messages, QStringList{goodsmsg::kBarcodeIsExtra});
  EXPECT_EQ(count("SELECT COUNT(*) FROM spzl WHERE pm = 'new'"), 0);

  // And the other way: our extra barcode against their new main barcode.
  prompt.clear();
  YpdmList list(session, prompt);
  f.tm = "RACE2";
  other->exec("INSERT INTO spzl (bm, tm, pm, sj) VALUES ('300000', 'RACE2', 'theirs', 1)");
  // YpdmList::add re-checks at the database too: the barcode saved meanwhile as a main barcode
  // gives kIsMain.
  EXPECT_FALSE(list.add("100001", "RACE2"));
  EXPECT_EQ(prompt.messages, QStringList{ypdmmsg::kIsMain});

  // An edit whose new barcode was taken meanwhile: the barcode message, nothing changed.
  prompt.clear();
  // Vendor and category are seeded because saving an edit without either is refused with
  // kNoVendorOrCategory.
  db().exec("INSERT INTO vendor (vid, vname) VALUES ('V1', 'v')");
  db().exec("INSERT INTO lbzl (lbid, lbname) VALUES ('01', 'c')");
  GoodsEditor edit(session, prompt, GoodsEditor::Mode::Edit);
  auto g = edit.load("100001");
  g->vid = "V1";
  g->vname = "v";
  g->lbid = "01";
  g->lbname = "c";
  g->tm = "RACE3";
  other->exec("INSERT INTO ypdm (bm, fztm) VALUES ('100000', 'RACE3')");
  // The edit is refused, and 100001 keeps M2, so none of the edit's columns were written.
  EXPECT_FALSE(edit.save(*g));
  EXPECT_EQ(prompt.messages, QStringList{goodsmsg::kBarcodeIsExtra});
  EXPECT_EQ(db().scalar("SELECT tm FROM spzl WHERE bm = '100001'").toString(), "M2");
}

TEST_P(GoodsBarcodeTest, RowTriggerRunsItsStatementsOnBothEngines) {
  db().exec("CREATE TABLE trig_src (k INTEGER, v INTEGER)");
  db().exec("CREATE TABLE trig_log (k INTEGER, v INTEGER)");
  // rowTrigger returns the engine's statements for one INSERT trigger carrying both bodies; they
  // are run in order.
  for (const QString& sql : db().dialect().rowTrigger(
           "tr_trig_src", "trig_src", "INSERT",
           {"INSERT INTO trig_log (k, v) VALUES (NEW.k, NEW.v)", "INSERT INTO trig_log (k, v) VALUES (NEW.k, -NEW.v)"}))
    db().exec(sql);
  db().exec("INSERT INTO trig_src (k, v) VALUES (1, 7)");
  // For v = 7 the log gets 7 and -7: a sum of 0 and two rows show that each statement ran once for
  // the inserted row.
  EXPECT_EQ(count("SELECT SUM(v) FROM trig_log WHERE k = 1"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM trig_log"), 2);
}

KELVO_DB_TEST(GoodsBarcodeTest);
