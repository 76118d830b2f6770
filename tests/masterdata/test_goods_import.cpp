/*
 * Tests importing a goods catalogue from CSV (GBK or UTF-8) or from xlsx written with
 * libxlsxwriter. Headers are recognised by their own names in any order, every row is checked and
 * refused rows are collected with reasons, then the accepted rows are written. Refused rows can be
 * saved, fixed and imported again. Options create missing categories and vendors or update chosen
 * fields of existing goods, and a progress callback may cancel either phase with nothing written.
 * The CSV cell writer's formula escaping and the till's lookup of imported barcodes are checked
 * too.
 */
#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryDir>

#include "foundation/Export.h"
#include "foundation/Gbk.h"
#include "foundation/SheetRead.h"
#include "masterdata/GoodsImport.h"
#include "frontdesk/SaleLogic.h"
#include "foundation/Money.h"
#include "support/DbFixture.h"

using namespace kelvo;
using kelvo::test::DbTest;

// A shop brings its catalogue as a spreadsheet; the import checks every row first and
// writes the good ones at once.
class GoodsImportTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the base SetUp has skipped the test, seeding is left out.
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    db().exec("INSERT INTO lbzl (lbid, lbname, stoped) VALUES ('01', '饮料', 0), ('02', '零食', 0)");
    db().exec("INSERT INTO vendor (vid, vname, stoped) VALUES ('V1', '甲供应商', 0)");
    // Goods 100000 with main barcode 6900000000001 and the extra 6900000000999 below: the two
    // barcodes the registry holds before any import.
    db().exec("INSERT INTO spzl (bm, tm, pm, py, dw, sj, hyj, pfj, jj, lbid, vid, sx, xx) VALUES "
              "('100000', '6900000000001', '老商品', 'LSP', '个', 5, 5, 5, 3, '01', 'V1', 100, 10)");
    db().exec("INSERT INTO ypdm (bm, fztm) VALUES ('100000', '6900000000999')");
  }
  // Writes raw bytes into the temporary directory and returns the path; a failed open is recorded
  // as a test failure.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // readImportFile fills the ImportFile and reports an error text, which a failed read shows with
  // the assertion.
  ImportFile read(const QString& path) {
    ImportFile file;
    QString error;
    EXPECT_TRUE(readImportFile(path, &file, &error)) << error.toStdString();
    return file;
  }
  int count(const char* sql) { return db().scalar(QString::fromUtf8(sql)).toInt(); }
  // Rows are numbered as on the sheet, header being 1; an empty reason means the row was not
  // refused.
  QString reasonOf(const ImportResult& r, int row) {
    for (const RefusedRow& x : r.refused)
      if (x.row == row) return x.reason;
    return {};
  }
  // Holds every file a test writes and is removed with the fixture.
  QTemporaryDir dir;
};

TEST_P(GoodsImportTest, GoodRowsGoInBadRowsAreListedWithTheirReason) {
  // A GBK file from an older system, columns in its own order and under its own names.
  const QString text = QStringLiteral(
      "商品名称,零售价,条码,类别,供应商,进价,单位,辅助条码\r\n"
      "可口可乐,3.5,6901000000001,饮料,V1,2.1,瓶,6901000000091\r\n"   // 2 good (category by name)
      "薯片,6,6901000000002,02,V1,4,袋,\r\n"                          // 3 good
      "雪碧,3.5,6901000000001,01,V1,2,瓶,\r\n"                        // 4 barcode twice in the file
      "芬达,3.5,6900000000999,01,V1,2,瓶,\r\n"                        // 5 barcode is an extra code
      "牛奶,4,6901000000005,09,V1,3,盒,\r\n"                          // 6 no such category
      "面包,abc,6901000000006,02,V1,3,个,\r\n"                        // 7 price not a number
      ",,,,,,,\r\n"                                                   // blank: skipped
      "酸奶,-1,6901000000008,01,V1,3,杯,\r\n"                         // 9 negative price
      "矿泉水,2,6901000000091,01,V1,1,瓶,\r\n");                      // 10 taken as row 2's extra
  // The bytes are GBK, and the reader's detected encoding says so.
  const ImportFile file = read(write("old.csv", toGbk(text)));
  EXPECT_EQ(file.encoding, "GBK");
  // The header row's own titles, such as 零售价 and 商品名称, are mapped to goods fields.
  const ColumnMap map = recogniseHeader(file.rows.first());
  GoodsImport import(session, prompt);
  // Empty options: nothing is created and existing goods are not updated.
  const ImportResult r = import.run(file, map, {});

  EXPECT_EQ(r.outcome, ImportResult::Done);
  EXPECT_EQ(r.added, 2);
  // Rows 4, 5, 6, 7, 9 and 10 are refused; the blank row 8 is skipped and not counted anywhere.
  ASSERT_EQ(r.refused.size(), 6);
  // A barcode repeated in the file names the earlier row that took it, here row 2.
  EXPECT_EQ(reasonOf(r, 4), importmsg::kBarcodeTwice.arg(2).arg("6901000000001"));
  EXPECT_EQ(reasonOf(r, 5), importmsg::kBarcodeIsExtra.arg("6900000000999"));
  EXPECT_EQ(reasonOf(r, 6), importmsg::kNoCategoryFound.arg("09"));
  // The reason names the field as 售价 even though this file's column was titled 零售价.
  EXPECT_EQ(reasonOf(r, 7), importmsg::kNotANumber.arg("售价", "abc"));
  EXPECT_EQ(reasonOf(r, 9), importmsg::kNegative.arg("售价", "-1"));
  // Row 10's main barcode is the extra barcode row 2 brought, so it clashes inside the file in the
  // same way.
  EXPECT_EQ(reasonOf(r, 10), importmsg::kBarcodeTwice.arg(2).arg("6901000000091"));

  // Codes follow the greatest as the goods dialog makes them; name, pinyin and category as meant.
  auto cola = db().first("SELECT bm, pm, py, lbid, sj, hyj, pfj, jj, dw FROM spzl WHERE tm = '6901000000001'");
  ASSERT_TRUE(cola);
  // The first new goods takes 100001, one above the seeded 100000.
  EXPECT_EQ(cola->value(0).toString(), "100001");
  EXPECT_EQ(cola->value(1).toString(), QStringLiteral("可口可乐"));
  // py is filled from the name, giving KKKL here.
  EXPECT_EQ(cola->value(2).toString(), "KKKL");
  EXPECT_EQ(cola->value(3).toString(), "01");
  EXPECT_DOUBLE_EQ(cola->value(4).toDouble(), 3.5);
  EXPECT_DOUBLE_EQ(cola->value(5).toDouble(), 3.5);  // no member price: the retail price, never 0
  // The wholesale price also takes the retail price when the file gives none.
  EXPECT_DOUBLE_EQ(cola->value(6).toDouble(), 3.5);
  EXPECT_DOUBLE_EQ(cola->value(7).toDouble(), 2.1);
  // The extra-barcode column became a ypdm row of the new goods.
  EXPECT_EQ(count("SELECT COUNT(*) FROM ypdm WHERE bm = '100001' AND fztm = '6901000000091'"), 1);
  // The last prompt message is the summary built from the result.
  EXPECT_EQ(prompt.last(), GoodsImport::summary(r));

  // The refused rows saved, fixed and imported again.
  const QString refusedPath = dir.filePath("refused.xlsx");
  // saveRefused writes the file's header with a reason column added, then each refused row.
  ASSERT_TRUE(GoodsImport::saveRefused(refusedPath, file.rows.first(), r.refused));
  ImportFile again = read(refusedPath);
  // Seven rows: the header and the six refused rows, in file order, so row 1 is 雪碧 from row 4.
  ASSERT_EQ(again.rows.size(), 7);
  EXPECT_EQ(again.rows[0].cells().last(), "原因");
  EXPECT_EQ(again.rows[1][0], QStringLiteral("雪碧"));
  // set(column, text) replaces one cell; columns 1, 2 and 3 are price, barcode and category in
  // this file.
  again.rows[1].set(2, "6901000000003");          // 雪碧: its own barcode
  again.rows[2].set(2, "6901000000004");          // 芬达
  again.rows[3].set(3, "01");                     // 牛奶: a category that exists
  again.rows[4].set(1, "5");                      // 面包
  again.rows[5].set(1, "4.5");                    // 酸奶
  again.rows[6].set(2, "6901000000010");          // 矿泉水
  // The added reason column does not stop the header being recognised again.
  const ImportResult r2 = import.run(again, recogniseHeader(again.rows.first()), {});
  EXPECT_EQ(r2.added, 6);
  EXPECT_TRUE(r2.refused.isEmpty());
  // Nine goods: the seeded one, two from the first run and six from the second.
  EXPECT_EQ(count("SELECT COUNT(*) FROM spzl"), 9);
}

TEST_P(GoodsImportTest, MissingCategoryAndVendorAreCreatedOnlyWhenChosen) {
  const ImportFile file = read(write("new.csv", QStringLiteral("名称,售价,类别编号,供应商\n"
                                                               "茶叶,30,03,V9\n").toUtf8()));
  EXPECT_EQ(file.encoding, "UTF-8");
  GoodsImport import(session, prompt);
  ImportOptions options;
  // Category 03 and vendor V9 are missing, and without createMissing the one row is refused.
  EXPECT_EQ(import.run(file, recogniseHeader(file.rows.first()), options).refused.size(), 1);
  options.createMissing = true;
  const ImportResult r = import.run(file, recogniseHeader(file.rows.first()), options);
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(r.categoriesAdded, 1);
  EXPECT_EQ(r.vendorsAdded, 1);
  // A created category takes its number as its name.
  EXPECT_EQ(db().scalar("SELECT lbname FROM lbzl WHERE lbid = '03'").toString(), "03");
  EXPECT_EQ(db().scalar("SELECT vid FROM spzl WHERE pm = :pm", {{"pm", QStringLiteral("茶叶")}}).toString(), "V9");

  // A new shop's first file: both missing fields named at once, and nothing created for rows
  // that are refused for another reason.
  const ImportFile first = read(write("first.csv", QStringLiteral("名称,售价,类别编号,供应商,条码\n"
                                                                  "咖啡,20,,,\n"
                                                                  "可可,5,04,V8,6900000000001\n").toUtf8()));
  // The row lacking both category and vendor gets both reasons joined by a full-width semicolon.
  // The row whose barcode already belongs to 100000 is refused, and because it is refused, its
  // category 04 and vendor V8 are not created.
  const ImportResult refused = import.run(first, recogniseHeader(first.rows.first()), options);
  EXPECT_EQ(refused.added, 0);
  EXPECT_EQ(reasonOf(refused, 2), importmsg::kNoCategory + QStringLiteral("；") + importmsg::kNoVendor);
  EXPECT_EQ(reasonOf(refused, 3), importmsg::kBarcodeExists.arg("6900000000001"));
  EXPECT_EQ(refused.categoriesAdded + refused.vendorsAdded, 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM lbzl WHERE lbid = '04'") + count("SELECT COUNT(*) FROM vendor WHERE vid = 'V8'"), 0);
}

TEST_P(GoodsImportTest, CancelLeavesNothingWritten) {
  QByteArray csv = "名称,售价,类别编号,供应商,条码\n";
  // 1200 rows under a missing category NEW; barcode i is 69020000 plus i padded to five digits, so
  // i = 7 gives 6902000000007.
  for (int i = 0; i < 1200; ++i) csv += QStringLiteral("商品%1,2,NEW,V1,69020000%2\n").arg(i).arg(i, 5, 10, QChar(u'0')).toUtf8();
  const ImportFile file = read(write("many.csv", csv));
  ImportOptions options;
  options.createMissing = true;
  GoodsImport import(session, prompt);
  // The two phase names the import reports to the callback: checking, then writing.
  for (const QString& phase : {QStringLiteral("检查"), QStringLiteral("写入")}) {
    int calls = 0;
    const ImportResult r = import.run(file, recogniseHeader(file.rows.first()), options,
                                      [&](const QString& p, int done, int) { return !(p == phase && done > 0 && ++calls); });
    EXPECT_EQ(r.outcome, ImportResult::Cancelled) << phase.toStdString();
    // Only the seeded goods remain, even when cancelled while writing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM spzl"), 1);
    // Category NEW, created during the run, is gone again after a cancel.
    EXPECT_EQ(count("SELECT COUNT(*) FROM lbzl WHERE lbid = 'NEW'"), 0);
    // The registry still holds only the seeded goods' two barcodes.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tm_registry"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit"), 0);  // nothing imported, nothing journaled
  }
  // Without a callback all 1200 rows go in.
  EXPECT_EQ(import.run(file, recogniseHeader(file.rows.first()), options).added, 1200);
  // One journal row per import, naming the file without its directory and the counts added and
  // changed.
  const RowSet j = db().readAll("SELECT action, object, newvalue FROM audit");
  ASSERT_EQ(j.rowCount(), 1);
  EXPECT_EQ(j.value(0, "action").toString(), "导入商品");
  EXPECT_EQ(j.value(0, "object").toString(), "many.csv");
  EXPECT_EQ(j.value(0, "newvalue").toString(), "新增 1200，修改 0");
}

TEST_P(GoodsImportTest, ExistingGoodsChangeOnlyInTheChosenFieldsWhenAsked) {
  const ImportFile file = read(write("prices.csv", QStringLiteral("条码,名称,售价,进价\n"
                                                                  "6900000000001,改了名字,6.5,4\n").toUtf8()));
  GoodsImport import(session, prompt);
  ImportOptions options;
  // A barcode that exists already is refused unless updateExisting is set.
  const ImportResult refused = import.run(file, recogniseHeader(file.rows.first()), options);
  ASSERT_EQ(refused.refused.size(), 1);
  EXPECT_EQ(refused.refused[0].reason, importmsg::kBarcodeExists.arg("6900000000001"));

  options.updateExisting = true;
  // Only the listed fields are written to the matching goods.
  options.updateFields = {GoodsField::RetailPrice, GoodsField::PurchasePrice};
  const ImportResult r = import.run(file, recogniseHeader(file.rows.first()), options);
  EXPECT_EQ(r.updated, 1);
  EXPECT_EQ(r.added, 0);
  auto g = db().first("SELECT pm, py, sj, jj, hyj, lbid, luu FROM spzl WHERE bm = '100000'");
  ASSERT_TRUE(g);
  // Name, py, member price and category keep their stored values, and luu is stamped with the
  // importing user.
  EXPECT_EQ(g->value(0).toString(), QStringLiteral("老商品"));
  EXPECT_EQ(g->value(1).toString(), "LSP");
  EXPECT_DOUBLE_EQ(g->value(2).toDouble(), 6.5);
  EXPECT_DOUBLE_EQ(g->value(3).toDouble(), 4);
  EXPECT_DOUBLE_EQ(g->value(4).toDouble(), 5);
  EXPECT_EQ(g->value(5).toString(), "01");
  EXPECT_EQ(g->value(6).toString(), "ADMIN");
}

TEST_P(GoodsImportTest, XlsxWithSharedStringsAndNumbersReads) {
  // A sheet as spreadsheet programs write it: shared strings, a barcode typed as a number,
  // a skipped row and a skipped cell.
  const QByteArray path = QFile::encodeName(dir.filePath("a.xlsx"));
  lxw_workbook* wb = workbook_new(path.constData());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "商品");
  worksheet_write_string(ws, 0, 0, "名称", nullptr);
  worksheet_write_string(ws, 0, 1, "售价", nullptr);
  worksheet_write_string(ws, 0, 2, "条码", nullptr);
  worksheet_write_string(ws, 1, 0, "苹果", nullptr);
  worksheet_write_number(ws, 1, 1, 3.2, nullptr);
  // A 13-digit barcode stored as a number cell; it must come back as all its digits.
  worksheet_write_number(ws, 1, 2, 6903000000001, nullptr);
  worksheet_write_string(ws, 3, 0, "梨", nullptr);
  worksheet_write_number(ws, 3, 2, 6903000000002, nullptr);
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  const ImportFile file = read(dir.filePath("a.xlsx"));
  // The skipped row is not there at all; the rows keep the sheet's numbers.
  ASSERT_EQ(file.rows.size(), 3);
  // The number cells read as 3.2 and the full barcode digits.
  EXPECT_EQ(file.rows[1].cells(), QStringList({QStringLiteral("苹果"), "3.2", "6903000000001"}));
  // number() is the sheet's 1-based row, so the empty sheet row 3 leaves a gap between rows 2 and
  // 4.
  EXPECT_EQ(file.rows[2].number(), 4);
  // The missing price cell reads as an empty text, keeping later cells in their columns.
  EXPECT_EQ(file.rows[2].cells(), QStringList({QStringLiteral("梨"), "", "6903000000002"}));
  // The row numbers the person sees are the sheet's.
  const ImportResult r = GoodsImport(session, prompt).check(file, recogniseHeader(file.rows[0]), {});
  ASSERT_EQ(r.refused.size(), 2);  // no category or vendor column; 梨 has no price
  EXPECT_EQ(r.refused[1].row, 4);
  // Row 4's reason is the zero price alone, without the missing category and vendor that refused
  // row 2.
  EXPECT_EQ(r.refused[1].reason, importmsg::kZeroPrice);
  // parseCsv handles a quoted comma, doubled quotes, a newline inside quotes, and both CRLF and LF
  // line ends.
  EXPECT_EQ(parseCsv("a,\"b,\"\"c\"\"\"\r\n\"x\ny\",2\n"),
            QList<QStringList>({{"a", "b,\"c\""}, {"x\ny", "2"}}));
}

// Refused rows saved as CSV open in a spreadsheet as the texts they are: nothing runs as a
// formula, numbers stay numbers, and the file, fixed, imports again as it was.
TEST_P(GoodsImportTest, RefusedRowsAsCsvRunNoFormulaAndImportAgain) {
  const ImportFile file = read(write("formulas.csv", QStringLiteral(
      "名称,售价,类别编号,供应商,规格\n"
      "\"=HYPERLINK(\"\"http://x\"\",\"\"点我\"\")\",3,09,V1,@SUM(1)\n"   // 2 no such category
      "+86 饮料,-3.5,01,V1,-1+1\n"                                   // 3 negative price
      "'=已有引号,0,01,V1,'x\n").toUtf8()));                          // 4 zero price
  GoodsImport import(session, prompt);
  // Rows 2, 3 and 4 are refused: no such category, a negative price and a zero price.
  const ImportResult r = import.run(file, recogniseHeader(file.rows.first()), {});
  ASSERT_EQ(r.refused.size(), 3);
  const QString path = dir.filePath("refused.csv");
  ASSERT_TRUE(GoodsImport::saveRefused(path, file.rows.first(), r.refused));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 4);
  // The formula cell gets a leading apostrophe and is quoted for its commas; @SUM(1) gets an
  // apostrophe too.
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"点我\"\")\",3,09,V1,'@SUM(1),")))
      << lines[1].toStdString();
  // '+86 饮料' and '-1+1' are not numbers and get an apostrophe, while -3.5 stays a number.
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("'+86 饮料,-3.5,01,V1,'-1+1,"))) << lines[2].toStdString();
  // An apostrophe before a formula is the spreadsheet's own way to write it as text.
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("'=已有引号,0,01,V1,'x,"))) << lines[3].toStdString();

  ImportFile again = read(path);
  ASSERT_EQ(again.rows.size(), 4);
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(again.rows[i + 1][c], file.rows[i + 1][c]) << i << " " << c;
  again.rows[1].set(2, "01");
  again.rows[2].set(1, "3.5");
  again.rows[3].set(1, "1");
  const ImportResult r2 = import.run(again, recogniseHeader(again.rows.first()), {});
  EXPECT_EQ(r2.added, 3);
  // guige comes from the 规格 column and is stored without the apostrophe the CSV needed.
  EXPECT_EQ(db().scalar("SELECT guige FROM spzl WHERE pm = :pm", {{"pm", QStringLiteral("+86 饮料")}}).toString(), "-1+1");
  // The source cell '=已有引号 was read as =已有引号, the apostrophe before a formula sign being dropped,
  // while 'x keeps its apostrophe.
  EXPECT_EQ(db().scalar("SELECT guige FROM spzl WHERE pm = :pm", {{"pm", QStringLiteral("=已有引号")}}).toString(), "'x");
}

TEST(CsvCell, FormulaLookingTextIsWrittenAsTextNumbersAsNumbers) {
  struct Case {
    QVariant value;
    QString written;
  } const cases[] = {
      {QStringLiteral("=1+2"), QStringLiteral("'=1+2")},
      {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
      {QStringLiteral("+8613800000000"), QStringLiteral("+8613800000000")},
      {QStringLiteral("-3.5"), QStringLiteral("-3.5")},
      {-3.5, QStringLiteral("-3.5")},
      {QStringLiteral("-A1"), QStringLiteral("'-A1")},
      {QStringLiteral("\t=1"), QStringLiteral("\"'\t=1\"")},
      {QStringLiteral("\r=1"), QStringLiteral("\"'\r=1\"")},
      {QStringLiteral("=A1,B1"), QStringLiteral("\"'=A1,B1\"")},
      {QStringLiteral("'=x"), QStringLiteral("''=x")},
      {QStringLiteral("'x"), QStringLiteral("'x")},
      {QStringLiteral("可口可乐"), QStringLiteral("可口可乐")},
  };
  for (const Case& c : cases) {
    // csvCell writes a value; csvCellText, applied to the parsed cell, must give back the original
    // text.
    EXPECT_EQ(csvCell(c.value), c.written) << c.value.toString().toStdString();
    EXPECT_EQ(csvCellText(parseCsv(c.written).value(0).value(0)), c.value.toString()) << c.written.toStdString();
  }
}

// Barcodes as the shop's sheet shows them reach the catalogue digit for digit, and the till
// finds each one; a barcode the sheet no longer holds exactly is refused with that reason.
TEST_P(GoodsImportTest, BarcodesStayExactAndTheTillFindsEachOne) {
  struct Case {
    const char* name;
    const char* text;    // a text cell, or nullptr for a number cell
    double number;       // the number cell's value
    const char* format;  // its number format, or nullptr
    const char* code;
    const char* jj;      // nullptr: the cell left empty
    const char* stored;  // the barcode stored, or nullptr when refused
    QString reason;
  };
  // In order: a text barcode keeps its leading zero; 19 formatted 00000000 becomes 00000019. A
  // number shown as 0.00E+00 keeps all its digits, and full-width digits become ASCII, with code
  // ２００００１ giving goods code 200001. The 17-digit number can't be held exactly as a double, so the
  // row is refused with the number as read. An empty 进价 cell gives kNoPurchasePrice.
  const Case cases[] = {
      {"文本条码", "0100000000014", 0, nullptr, "", "2.1", "0100000000014", {}},
      {"补零条码", nullptr, 19, "00000000", "", "2.1", "00000019", {}},
      {"数字条码", nullptr, 6930000000000, "0.00E+00", "", "2.1", "6930000000000", {}},
      {"全角条码", "６９０１２３４５６７８９８", 0, nullptr, "２００００１", "2.1", "6901234567898", {}},
      {"超长条码", nullptr, 12345678901234567.0, nullptr, "", "2.1", nullptr,
       importmsg::kBarcodeScientific.arg("1.23456789012346e+16")},
      {"无进价", "6901234567881", 0, nullptr, "", nullptr, nullptr, importmsg::kNoPurchasePrice},
  };
  const QByteArray path = QFile::encodeName(dir.filePath("codes.xlsx"));
  lxw_workbook* wb = workbook_new(path.constData());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "商品");
  const char* titles[] = {"名称", "条码", "编码", "售价", "会员价", "进价", "类别", "供应商"};
  for (int c = 0; c < 8; ++c) worksheet_write_string(ws, 0, c, titles[c], nullptr);
  int r = 1;
  for (const Case& c : cases) {
    worksheet_write_string(ws, r, 0, c.name, nullptr);
    if (c.text) {
      worksheet_write_string(ws, r, 1, c.text, nullptr);
    } else {
      lxw_format* f = nullptr;
      if (c.format) {
        f = workbook_add_format(wb);
        format_set_num_format(f, c.format);
      }
      worksheet_write_number(ws, r, 1, c.number, f);
    }
    if (*c.code) worksheet_write_string(ws, r, 2, c.code, nullptr);
    // Prices are stored to two decimals, so 3.456 becomes 3.46.
    worksheet_write_number(ws, r, 3, 3.456, nullptr);        // prices in two decimals: 3.46
    worksheet_write_string(ws, r, 4, "３.２", nullptr);        // full-width figures read as ASCII
    if (c.jj) worksheet_write_string(ws, r, 5, c.jj, nullptr);
    worksheet_write_string(ws, r, 6, "01", nullptr);
    worksheet_write_string(ws, r, 7, "V1", nullptr);
    ++r;
  }
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  // The same barcodes as a CSV exported from a spreadsheet: texts as they were shown.
  const ImportFile csv = read(write("codes.csv", QStringLiteral("名称,条码,售价,进价,类别,供应商\n"
                                                                 "科学计数,6.93E+12,3,2,01,V1\n"
                                                                 "带小数,6901234567890.5,3,2,01,V1\n"
                                                                 "前导零,00000027,3,2,01,V1\n"
                                                                 "空进价,6901234567874,3,,01,V1\n")
                                                    .toUtf8()));

  GoodsImport import(session, prompt);
  const ImportFile file = read(dir.filePath("codes.xlsx"));
  const ImportResult x = import.run(file, recogniseHeader(file.rows.first()), {});
  const ImportResult c = import.run(csv, recogniseHeader(csv.rows.first()), {});
  // Of the CSV rows, only the leading-zero one goes in.
  EXPECT_EQ(c.added, 1);
  // A CSV text in scientific form has lost digits and is refused; a barcode with a fraction is
  // refused with its own reason.
  EXPECT_EQ(reasonOf(c, 2), importmsg::kBarcodeScientific.arg("6.93E+12"));
  EXPECT_EQ(reasonOf(c, 3), importmsg::kBarcodeFraction.arg("6901234567890.5"));
  // An empty cell in a present 进价 column is refused, while files without that column were accepted
  // above.
  EXPECT_EQ(reasonOf(c, 5), importmsg::kNoPurchasePrice);

  // Every barcode taken is found at the till, as the goods of its row.
  db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('02', '门店')");
  // The till sells from warehouse 02 and needs a login date and the online flag set.
  session.TillWarehouseId = "02";
  session.LoginDate = QDate(2026, 12, 12);
  session.IsOnline = true;
  SaleLogic till(session, prompt);
  int row = 2;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (!k.stored) {
      // row advances in sheet order, 2 to 7, matching cases in order.
      EXPECT_EQ(reasonOf(x, row++), k.reason);
      continue;
    }
    EXPECT_EQ(reasonOf(x, row++), QString());
    auto g = db().first("SELECT bm, sj, hyj FROM spzl WHERE pm = :pm", {{"pm", QString::fromUtf8(k.name)}});
    ASSERT_TRUE(g);
    EXPECT_EQ(db().scalar("SELECT tm FROM spzl WHERE pm = :pm", {{"pm", QString::fromUtf8(k.name)}}).toString(),
              k.stored);
    EXPECT_EQ(Money::fromVariant(g->value(1)), *Money::parse("3.46"));
    EXPECT_EQ(Money::fromVariant(g->value(2)), *Money::parse("3.2"));
    // Only the full-width row had a code column value, and it became the goods code.
    if (*k.code) EXPECT_EQ(g->value(0).toString(), "200001");
    // Entering each stored barcode at the till adds a line for the goods of its row.
    EXPECT_EQ(till.enter(QString::fromLatin1(k.stored)), SaleLogic::EntryResult::Added);
    EXPECT_EQ(till.lineValue("bm").toString(), g->value(0).toString());
  }
  // Four rows of the sheet went in: every case with a stored barcode.
  EXPECT_EQ(x.added, 4);
  EXPECT_EQ(till.enter("00000027"), SaleLogic::EntryResult::Added);
  EXPECT_EQ(till.lineValue("pm").toString(), QStringLiteral("前导零"));
  // The open sale the entries built is discarded.
  till.discardOpenSale();
}

KELVO_DB_TEST(GoodsImportTest);
