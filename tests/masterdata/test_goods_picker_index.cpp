// The goods pickers look for a part of a text of any length through an index: what they
// find must be exactly what reading every goods finds, in code order, whatever has changed
// the goods since and however the database came to have the index.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "foundation/Dialect.h"
#include "foundation/LikePattern.h"
#include "foundation/PinyinReindex.h"
#include "foundation/WarmUp.h"
#include "foundation/schema/Schema.h"
#include "masterdata/Goods.h"
#include "masterdata/GoodsImport.h"
#include "masterdata/SelectSP.h"
#include "support/DbFixture.h"

using namespace kelvo;
using kelvo::test::DbTest;

namespace {

struct Search {
  const char* kind;  // bill kind; empty: the front desk
  QString text;
};

}  // namespace

class GoodsPickerIndexTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    db().exec("INSERT INTO vendor (vid, vname, stoped) VALUES ('V1', '东方食品', 0)");
    // Enough goods that the search cannot find a short page by reading a few in code order.
    const QStringList names{"可口可乐", "百事可乐", "雪碧", "矿泉水", "牛奶", "Cola Zero", "Apfel SAFT", "面包"};
    const QStringList initials{"KKKL", "BSKL", "XB", "KQS", "NN", "CZ", "AS", "MB"};
    for (int i = 0; i < 240; ++i) {
      const int w = i % names.size();
      goods(QStringLiteral("2%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("69%1").arg(i * 37, 11, 10, QLatin1Char('0')),
            names[w] + QString::number(i % 13), initials[w] + QString::number(i % 13), i % 31 == 0 ? 1 : 0);
    }
    // Rare ones, at the end of the code order.
    goods("900001", "4891234500017", "鑫鑫超市特供", "XXCSTG", 0);
    goods("900002", "", "Ärger 100%_\\", "AG", 0);
    goods("900003", "ZQ-7", "zq bundle", "ZQB", 1);
    goods("A-01", "", "a b c", "", 0);
    db().exec("INSERT INTO spzl (bm, pm) VALUES ('900004', NULL), ('900005', '只有名称')");
    db().exec("INSERT INTO ypdm (bm, fztm) VALUES ('900001', '5550001112223')");
  }
  void goods(const QString& bm, const QString& tm, const QString& pm, const QString& py, int bundle) {
    db().exec("INSERT INTO spzl (bm, tm, pm, py, dw, jj, sj, vid, db, stoped) "
              "VALUES (:bm, :tm, :pm, :py, '个', 2, 3, 'V1', :db, 0)",
              {{"bm", bm}, {"tm", tm.isEmpty() ? QVariant() : QVariant(tm)}, {"pm", pm}, {"py", py}, {"db", bundle}});
  }

  // Every goods found by reading them all, in code order: the answer before the index.
  QStringList scan(const Search& s) {
    const QString pattern = like::contains(s.text);
    const bool frontDesk = !*s.kind;
    Params p{{"pm", pattern}, {"py", pattern}};
    if (frontDesk) p << qMakePair(QStringLiteral("bm"), QVariant(pattern)) << qMakePair(QStringLiteral("tm"), QVariant(pattern));
    auto q = db().exec(GoodsPickerLogic::searchSql(db().dialect(), s.kind, frontDesk) + "ORDER BY spzl.bm", p);
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out;
  }
  static QStringList codes(const RowSet& rows) {
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r) out << rows.value(r, "bm").toString();
    return out;
  }
  // The picker's answer read whole, and in pages of `page` rows as the window reads it;
  // also when the index finds more goods than the search takes from it (indexRows).
  void expectSameAsScan(const Search& s) {
    SCOPED_TRACE(std::string(s.kind) + " [" + s.text.toStdString() + "]");
    const QStringList expected = scan(s);
    EXPECT_EQ(codes(GoodsPickerLogic::search(db(), s.kind, !*s.kind, s.text)), expected);
    for (int indexRows : {GoodsPickerLogic::kIndexRows, 0})
      for (int page : {-1, 1, 4, 100}) {
        PagedRows rows;
        GoodsPickerLogic::search(rows, db(), s.kind, !*s.kind, s.text, page, indexRows);
        while (rows.hasMore()) rows.fetchMore(page);
        EXPECT_EQ(codes(rows.rows()), expected) << "pages of " << page << ", index rows " << indexRows;
      }
    // The index alone finds every one of them.
    const QStringList groups = *s.kind ? QStringList{"names"} : QStringList{"names", "codes"};
    const auto ix = db().dialect().partSearch(schema::goodsTextIndex(), groups, "spzl", s.text, "ix_", 5000);
    if (!ix) return;
    auto q = db().exec("SELECT spzl.bm FROM spzl WHERE " + ix->condition, ix->params);
    QStringList found;
    while (q.next()) found << q.value(0).toString();
    for (const QString& bm : expected) EXPECT_TRUE(found.contains(bm)) << bm.toStdString() << " not in the index";
    EXPECT_GE(db().scalar(ix->count, ix->params).toInt(), std::min<int>(expected.size(), 5001));
  }
  void expectSameAsScan(const QList<Search>& searches) {
    for (const Search& s : searches) expectSameAsScan(s);
  }
  // Texts of every length and kind, for the back office (bundles left out), the wholesale
  // kind (bundles in) and the front desk (codes and barcodes too).
  static QList<Search> texts() {
    QList<Search> out;
    for (const char* kind : {"jh", "pfch", ""})
      for (const char* t : {"k", "K", "kl", "KL1", "可", "可乐", "口乐", "乐1", "可口可乐12", "v", "zq", "ZQ", "zqx",
                            "鑫", "鑫鑫超市特供", "xxcs", "cola z", "OLA Z", "Ä", "ä", "%", "_", "\\", "%_\\", "0%",
                            "a b", " ", "\"", "1", "12", "200", "2001", "6900", "000000", "4891234500017",
                            "ZQ-7", "5550001112223", "只", "无此商品", "q", "9", "0000"})
        out << Search{kind, QString::fromUtf8(t)};
    return out;
  }
};

TEST_P(GoodsPickerIndexTest, FindsWhatReadingEveryGoodsFinds) {
  expectSameAsScan(texts());
}

// A barcode start that many goods share, all of them late in code order, with goods early in
// code order whose barcodes hold its digits apart or all but its last: at the front desk the
// search finds exactly the goods holding it, in code order, a page at a time too.
TEST_P(GoodsPickerIndexTest, FindsABarcodeStartBunchedLateInCodeOrder) {
  for (int i = 0; i < 300; ++i)
    goods(QStringLiteral("95%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("69000099%1").arg(i, 5, 10, QLatin1Char('0')),
          QStringLiteral("晚到商品%1").arg(i), QStringLiteral("WDSP%1").arg(i), 0);
  for (int i = 0; i < 120; ++i)
    goods(QStringLiteral("1%1").arg(i, 5, 10, QLatin1Char('0')),
          i % 2 ? QStringLiteral("6900009%1099").arg(i, 3, 10, QLatin1Char('0')) : QStringLiteral("99%1000690").arg(i, 4, 10, QLatin1Char('0')),
          QStringLiteral("早到商品%1").arg(i), QStringLiteral("ZDSP%1").arg(i), 0);
  // With the statistics of a shop whose barcodes share their first digits.
  for (const QString& sql : db().dialect().refreshStatistics(QStringLiteral("spzl"))) db().exec(sql);
  expectSameAsScan({{"", "69000099"}, {"", "6900009"}, {"", "9000099"}, {"", "690000990"}, {"", "0099"},
                    {"", "69000099002"}, {"", "6900009900299"}});
}

// Digits at the front desk: more goods than a page whose barcodes start with them, all late in
// code order; early goods whose code starts with them, whose barcode holds them further on,
// whose barcode sorts among them without starting with them, and whose extra barcodes start
// with them (extra barcodes are not what the picker looks in). Every page size finds what
// reading every goods finds, in code order.
TEST_P(GoodsPickerIndexTest, FindsDigitsThroughBarcodeAndCodeStarts) {
  for (int i = 0; i < 150; ++i) {
    const QString bm = QStringLiteral("97%1").arg(i, 4, 10, QLatin1Char('0'));
    // Among them every tenth holds the digits later in its barcode only.
    const QString tm = i % 10 == 3 ? QStringLiteral("1234569000098%1").arg(i, 3, 10, QLatin1Char('0'))
                                   : QStringLiteral("69000098%1").arg(i, 5, 10, QLatin1Char('0'));
    goods(bm, tm, QStringLiteral("晚到%1").arg(i), QStringLiteral("WD%1").arg(i), i % 7 == 0 ? 1 : 0);
  }
  goods("15001", "690001", "编码之外", "BMZW", 0);             // in the barcode range, not starting with them
  goods("15002", "6900009", "前缀之短", "QZZD", 0);            // a start of them only
  goods("15003", "3869000098", "中间含有", "ZJHY", 0);          // the digits further on
  goods("69000098A", "", "编码开头", "BMKT", 0);              // a code starting with them
  goods("69000098", "4891234500024", "编码相同", "BMXT", 0);  // a code that is them
  db().exec("INSERT INTO ypdm (bm, fztm) VALUES ('200001', '6900009800001X'), ('200002', '69000098999'), "
            "('15001', '690000980')");
  for (const QString& sql : db().dialect().refreshStatistics(QStringLiteral("spzl"))) db().exec(sql);
  expectSameAsScan({{"", "69000098"}, {"", "6900009"}, {"", "690000980"}, {"", "6900009800"}, {"", "69000098001"},
                    {"", "99"}, {"", "0"}, {"", "999"}, {"", "6900009800149"}, {"", "690000990"}});
  // The front desk's first page, then the rest a page of four at a time.
  PagedRows rows;
  GoodsPickerLogic::search(rows, db(), "", true, "69000098", 4);
  EXPECT_EQ(codes(rows.rows()), scan({"", "69000098"}).mid(0, 4));
  while (rows.hasMore()) rows.fetchMore(4);
  EXPECT_EQ(codes(rows.rows()), scan({"", "69000098"}));
}

// Runs of one digit: a run's one trigram is in many barcodes, so the index also knows each
// run's length; it finds exactly the goods holding a run as long in one of their texts (not
// across two), through edits too.
TEST_P(GoodsPickerIndexTest, FindsRunsOfOneDigitByTheirLength) {
  goods("880001", "6900088800012", "八三888", "B888", 0);       // runs of three
  goods("880002", "6900088880019", "八四", "BS", 0);            // four, in the barcode
  goods("880003", "6988888000011", "八五", "BW", 0);            // five
  goods("888888", "6911111100002", "八六", "BL", 0);            // six, the code whole
  goods("880005", "4888888800018", "八七", "BQ", 0);            // seven
  goods("880006", "6900001000018", "品名88888", "PM88888", 0);  // five, in the name and pinyin
  goods("880088", "8800001", "两栏", "LL", 0);                  // four only across code and barcode
  goods("880008", "1888818888", "断开", "DK", 0);               // fours apart
  goods("880009", "6900090000002", "零", "L", 1);               // a bundle with a run of zeros
  const QList<Search> runs{{"", "8888"}, {"", "88888"}, {"", "888888"}, {"", "8888888"}, {"", "88888888"},
                           {"", "188888"}, {"", "88881"}, {"", "8888188"}, {"", "0000"}, {"", "90000"},
                           {"jh", "88888"}, {"jh", "8888"}, {"pfch", "0000"}};
  expectSameAsScan(runs);
  // The index alone finds no goods without the run, where the run is the whole text.
  for (const char* text : {"8888", "88888", "888888"}) {
    const auto ix = db().dialect().partSearch(schema::goodsTextIndex(), {"names", "codes"}, "spzl", text, "ix_", 5000);
    ASSERT_TRUE(ix);
    auto q = db().exec("SELECT spzl.bm FROM spzl WHERE " + ix->condition + " ORDER BY spzl.bm", ix->params);
    QStringList found;
    while (q.next()) found << q.value(0).toString();
    EXPECT_EQ(found, scan({"", text})) << text;
  }
  db().exec("UPDATE spzl SET tm = '6900088888019' WHERE bm = '880002'");  // four to five
  db().exec("UPDATE spzl SET pm = '品名8888', py = 'PM' WHERE bm = '880006'");  // five to four
  db().exec("DELETE FROM spzl WHERE bm = '888888'");
  expectSameAsScan(runs);
}

// Warming the index after a start reads it through the program's own connection, between
// events too, stops with a connection that ends first, and changes no search.
TEST_P(GoodsPickerIndexTest, WarmingTheIndexUpChangesNoSearch) {
  const int pieces = WarmUp::runAll(db());
  if (GetParam() == Engine::SQLite) EXPECT_GT(pieces, 0);
  else EXPECT_EQ(pieces, 0) << "the server keeps its own cache";
  {
    std::unique_ptr<Db> closedSoon = scratch->connectAgain(QStringLiteral("closed_soon"));
    WarmUp::startBetweenEvents(*closedSoon);
  }
  WarmUp::startBetweenEvents(db());
  for (int i = 0; i < 500; ++i) QCoreApplication::processEvents();
  expectSameAsScan({{"", "6900"}, {"jh", "可乐"}, {"", "鑫鑫"}});
}

TEST_P(GoodsPickerIndexTest, FollowsInsertsEditsAndDeletes) {
  const QList<Search> watched{{"jh", "新"}, {"jh", "新品"}, {"jh", "xp"}, {"jh", "旧"}, {"jh", "jp"},
                              {"", "77"}, {"", "770"}, {"", "88"}, {"", "300"}, {"", "R9"}, {"jh", "r"},
                              {"pfch", "新品"}, {"", "新品"}};
  goods("300001", "7700001", "新品牛奶", "XPNN", 0);
  expectSameAsScan(watched);
  db().exec("UPDATE spzl SET pm = '旧品牛奶' WHERE bm = '300001'");
  expectSameAsScan(watched);
  db().exec("UPDATE spzl SET py = 'JPNN' WHERE bm = '300001'");
  expectSameAsScan(watched);
  db().exec("UPDATE spzl SET tm = '8800001' WHERE bm = '300001'");
  expectSameAsScan(watched);
  db().exec("UPDATE spzl SET tm = NULL, pm = NULL WHERE bm = '300001'");
  expectSameAsScan(watched);
  db().exec("UPDATE spzl SET bm = 'R9001', pm = '新品' WHERE bm = '300001'");
  expectSameAsScan(watched);
  db().exec("UPDATE spzl SET pm = '新品' || pm, sj = 9 WHERE bm LIKE '2001%'");  // many at once
  expectSameAsScan(watched);
  db().exec("UPDATE spzl SET db = 1 WHERE bm = 'R9001'");  // now a bundle
  expectSameAsScan(watched);
  db().exec("DELETE FROM spzl WHERE bm = 'R9001' OR bm LIKE '20010%'");
  expectSameAsScan(watched);
  // Extra barcodes are not what the pickers look in, before and after the index.
  db().exec("INSERT INTO ypdm (bm, fztm) VALUES ('200011', '7777777')");
  db().exec("DELETE FROM ypdm WHERE fztm = '5550001112223'");
  expectSameAsScan({{"", "7777777"}, {"", "5550001112223"}, {"jh", "7777777"}});
  // A failed change leaves the index as the goods are.
  EXPECT_THROW(db().exec("INSERT INTO spzl (bm, pm, tm) VALUES ('300002', '新品', '4891234500017')"), DbError);
  expectSameAsScan(watched);
}

TEST_P(GoodsPickerIndexTest, FollowsTheGoodsDialogImportAndPinyin) {
  session.CurrentUserId = "ADMIN";
  db().exec("INSERT INTO lbzl (lbid, lbname, stoped) VALUES ('01', '饮料', 0)");
  db().exec("DELETE FROM spzl WHERE bm = 'A-01'");  // new codes follow the greatest, a number
  GoodsEditor add(session, prompt, GoodsEditor::Mode::Add);
  GoodsForm f;
  f.tm = "6977000000011";
  f.pm = QStringLiteral("新到酸梅汤");
  f.py = "XDSMT";
  f.sj = 5;
  f.lbname = f.vname = "x";
  const auto bm = add.save(f);
  ASSERT_TRUE(bm) << prompt.dbErrors.join(" ").toStdString();
  const QList<Search> watched{{"jh", "酸梅"}, {"jh", "梅"}, {"jh", "sm"}, {"", "69770"}, {"jh", "冰"}, {"jh", "bz"}};
  expectSameAsScan(watched);
  EXPECT_EQ(codes(GoodsPickerLogic::search(db(), "jh", false, "梅")), QStringList{*bm});

  GoodsEditor edit(session, prompt, GoodsEditor::Mode::Edit);
  auto form = edit.load(*bm);
  ASSERT_TRUE(form);
  form->pm = QStringLiteral("冰镇酸梅汤");
  form->py = "BZSMT";
  form->lbname = form->vname = "x";
  ASSERT_TRUE(edit.save(*form));
  expectSameAsScan(watched);

  QTemporaryDir dir;
  const QString path = dir.filePath("goods.csv");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral("条码,名称,售价,类别,供应商\n6977000000011,冰糖雪梨,5,01,V1\n6977000000028,冰红茶,3,01,V1\n").toUtf8());
  file.close();
  ImportFile rows;
  QString error;
  ASSERT_TRUE(readImportFile(path, &rows, &error));
  ImportOptions options;
  options.updateExisting = true;
  options.updateFields = {GoodsField::Name};
  const ImportResult r = GoodsImport(session, prompt).run(rows, recogniseHeader(rows.rows.first()), options);
  for (const RefusedRow& x : r.refused) ADD_FAILURE() << x.row << " " << x.reason.toStdString();
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(r.updated, 1);
  expectSameAsScan(watched + QList<Search>{{"jh", "雪梨"}, {"jh", "红茶"}, {"jh", "bt"}, {"jh", "hc"}});

  db().exec("UPDATE spzl SET py = NULL");
  reindexPinyin(db());
  expectSameAsScan(watched + QList<Search>{{"jh", "btxl"}, {"jh", "x"}});
}

TEST_P(GoodsPickerIndexTest, UpgradeFillsTheIndexOfAnOlderDatabase) {
  // A database of version 8: the goods are there, the index is not.
  for (const QString& sql : db().dialect().dropPartIndex(schema::goodsTextIndex())) db().exec(sql);
  db().exec("DELETE FROM schema_version");
  db().exec("INSERT INTO schema_version (version, applied) VALUES (8, :t)", {{"t", clock.now()}});
  int later = 0;
  for (const schema::UpgradeStep& s : schema::upgradeSteps()) later += s.toVersion > 8 ? 1 : 0;
  EXPECT_EQ(schema::upgrade(db(), schema::upgradeSteps(), {}), later);
  EXPECT_EQ(schema::storedVersion(db()), schema::kSchemaVersion);
  expectSameAsScan(texts());
  // ...and keeps it from then on.
  goods("300003", "7700003", "升级后新品", "SJHXP", 0);
  expectSameAsScan({{"jh", "升级"}, {"jh", "hx"}, {"", "7700003"}});
}

TEST_P(GoodsPickerIndexTest, UpgradeBringsTheSearchOfAnEarlierIndexUpToDate) {
  // A database of version 12: the index holds the goods, searched as then.
  if (GetParam() == Engine::PostgreSQL) {
    db().exec("DROP FUNCTION part_grams_sought(text)");
    db().exec("ALTER FUNCTION part_grams(text) COST 10000");
  }
  db().exec("DELETE FROM schema_version");
  db().exec("INSERT INTO schema_version (version, applied) VALUES (12, :t)", {{"t", clock.now()}});
  int later = 0;
  for (const schema::UpgradeStep& s : schema::upgradeSteps()) later += s.toVersion > 12 ? 1 : 0;
  EXPECT_EQ(schema::upgrade(db(), schema::upgradeSteps(), {}), later);
  EXPECT_EQ(schema::storedVersion(db()), schema::kSchemaVersion);
  expectSameAsScan(texts());
  // The step may run again (a second machine, an interrupted upgrade) and changes nothing.
  for (const schema::UpgradeStep& s : schema::upgradeSteps())
    if (s.toVersion == 13) s.apply(db());
  goods("300004", "7700004", "再次升级", "ZCSJ", 0);
  expectSameAsScan({{"jh", "升级"}, {"jh", "cs"}, {"", "7700004"}, {"", "klx"}, {"jh", "v"}});
}

TEST_P(GoodsPickerIndexTest, DemoShopIsSearchable) {
  db().exec("DELETE FROM spzl");
  schema::addDemoData(db(), clock, kelvo::test::adminHash());
  QList<Search> searches;
  for (const char* t : {"k", "kl", "可", "可乐", "klx", "v", "zq", "690", "1"})
    for (const char* kind : {"jh", ""}) searches << Search{kind, QString::fromUtf8(t)};
  expectSameAsScan(searches);
}

KELVO_DB_TEST(GoodsPickerIndexTest);
