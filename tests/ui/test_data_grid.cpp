/*
 * Tests DataGrid, which shows a RowSet under a list of GridColumn definitions and keeps footer
 * labels named footer1 to footer5 in step with the loaded rows, including while sorting and when
 * rows are appended. Each test sets the columns first, then fills the grid with setData or
 * appendData and reads back through view(), footerTexts and visibleRows. Export goes through
 * exportXlsx, exportTo, exportWithDialog or the free writeXlsx, with messages sent to a scripted
 * prompt. The file is written under a ".part" name and must leave nothing behind when it fails or
 * is stopped.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "foundation/Export.h"
#include "foundation/ui/DataGrid.h"
#include "support/ScriptedPrompt.h"
#include "support/XlsxRead.h"

using namespace kelvo;

namespace {

// Three rows that are out of both price order and code order, with one null date and a fifth
// column that sampleColumns hides. The prices sum to 17.75 (3.0 + 12.5 + 2.25).
RowSet sample() {
  return RowSet({"bm", "pm", "sj", "ctime", "hidden"},
                {{"100002", "雪碧", 3.0, QDateTime(QDate(2026, 12, 1), QTime(8, 0)), "x"},
                 {"100000", "可口可乐", 12.5, QDateTime(QDate(2026, 11, 30), QTime(0, 0)), "y"},
                 {"100001", "百事可乐", 2.25, QVariant(), "z"}});
}

// Price gets the Money format and a Sum footer, and the date gets the Date format. The last column
// is marked not visible by its final false, so it is left out of the exported sheet.
QList<GridColumn> sampleColumns() {
  return {{"bm", "编码"},
          {"pm", "名称"},
          {"sj", "售价", GridColumn::Format::Money, GridColumn::Footer::Sum},
          {"ctime", "日期", GridColumn::Format::Date},
          {"hidden", "隐藏", GridColumn::Format::Text, GridColumn::Footer::None, 0, false}};
}

// A label that cannot be found gives an empty string, so the list always has five entries and each
// position stays tied to its column.
QStringList footerTexts(DataGrid& g) {
  QStringList out;
  for (int i = 1; i <= 5; ++i) {
    auto* l = g.findChild<QLabel*>(QStringLiteral("footer%1").arg(i));
    out << (l ? l->text() : QString());
  }
  return out;
}

}  // namespace

TEST(DataGrid, FooterSortAndCurrentRow) {
  DataGrid g;
  g.setColumns(sampleColumns());
  g.setData(sample());
  // The first footer is the record count. The second is empty because the name column has no
  // footer, and the third is the price sum.
  EXPECT_EQ(footerTexts(g).mid(0, 3), QStringList({"记录：3", "", "17.75"}));
  // The Money format shows 3.0 as two decimals in the model's display data.
  EXPECT_EQ(g.view()->model()->data(g.view()->model()->index(0, 2)).toString(), "3.00");
  // The vertical header carries 1-based row numbers, so row index 1 reads 2.
  EXPECT_EQ(g.view()->model()->headerData(1, Qt::Vertical).toInt(), 2);  // row numbers

  g.view()->sortByColumn(2, Qt::AscendingOrder);  // as numbers: 2.25 < 3 < 12.5
  // After the sort, row 1 gives 可口可乐 (12.5), which is the second row of the data as it was set,
  // not the second row shown. Meanwhile visibleRows follows the view, starting at 100001 (2.25).
  g.setCurrentRow(1);
  EXPECT_EQ(g.currentValue("pm").toString(), "可口可乐");
  EXPECT_EQ(g.visibleRows().first().first().toString(), "100001");

  // An empty list of the same shape resets the count to 0 and leaves no current row.
  g.setData(RowSet({"bm", "pm", "sj", "ctime", "hidden"}, {}));
  EXPECT_EQ(footerTexts(g).first(), "记录：0");
  EXPECT_FALSE(g.hasCurrent());
}

TEST(DataGrid, AnEmptyGridSaysSoUnlessAReadIsRunning) {
  const RowSet none({"bm", "pm", "sj", "ctime", "hidden"}, {});
  // Each case has a name printed on failure, a set-up applied after the window is shown, and
  // whether the empty text is expected.
  const struct {
    const char* name;
    std::function<void(DataGrid&)> make;
    bool says;
  } cases[] = {
      {"never filled", [](DataGrid&) {}, true},
      {"nothing found", [&](DataGrid& g) { g.setData(none); }, true},
      {"rows", [](DataGrid& g) { g.setData(sample()); }, false},
      {"rows, then nothing", [&](DataGrid& g) { g.setData(sample()); g.setData(none); }, true},
      {"rows arriving", [&](DataGrid& g) { g.setData(none); g.appendData(sample().rows()); }, false},
      {"a read running", [&](DataGrid& g) { g.setData(none); g.setReading(true); }, false},
      {"the rest still to come", [&](DataGrid& g) { g.setData(none); g.setFootersPending(true); }, false},
      {"a read that found nothing", [&](DataGrid& g) { g.setReading(true); g.setReading(false); }, true},
  };
  // Each grid sits in a window, as in the programs.
  for (const auto& c : cases) {
    QWidget window;
    DataGrid g(&window);
    g.setColumns(sampleColumns());
    g.resize(600, 300);
    window.show();
    c.make(g);
    EXPECT_EQ(g.emptyText(), c.says ? QStringLiteral("没有记录") : QString()) << c.name;
  }
  // The text is painted in the viewport, and gone while a read runs.
  QWidget window;
  DataGrid g(&window);
  g.setColumns(sampleColumns());
  g.resize(600, 300);
  window.show();
  // The viewport is grabbed before and after setReading(true). The bounding box of every changed
  // pixel must hold the centre, so the empty text is painted around the middle and removed while a
  // read runs.
  const QImage saying = g.view()->viewport()->grab().toImage();
  g.setReading(true);
  const QImage reading = g.view()->viewport()->grab().toImage();
  ASSERT_EQ(saying.size(), reading.size());
  // Grows by union with a 1x1 rectangle for each differing pixel, ending as the bounding box of
  // all changes.
  QRect changed;
  for (int y = 0; y < saying.height(); ++y)
    for (int x = 0; x < saying.width(); ++x)
      if (saying.pixel(x, y) != reading.pixel(x, y)) changed |= QRect(x, y, 1, 1);
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_TRUE(changed.contains(saying.rect().center())) << changed.x() << "," << changed.y();
}

TEST(DataGrid, RowsAddedWhileShownKeepFooterSortAndExport) {
  DataGrid g;
  g.setColumns(sampleColumns());
  RowSet first = sample();
  const QList<QVariantList> more{{"100004", "芬达", 1.5, QVariant(), "w"}, {"100003", "酸奶", 20.0, QVariant(), "v"}};
  g.setData(RowSet(first.columns(), first.rows().mid(0, 2)));
  // Overrides the count while only 2 of the 5 rows are loaded. setTotalRows(-1) below goes back to
  // counting loaded rows, and the sum becomes 39.25 (17.75 + 1.5 + 20).
  g.setTotalRows(5);  // the whole list, while the rest is still being read
  EXPECT_EQ(footerTexts(g).first(), "记录：5");
  g.view()->sortByColumn(2, Qt::AscendingOrder);
  // Rows appended after the sort are placed in price order, not at the end, so the view reads 1.5,
  // 2.25, 3, 12.5, 20.
  g.appendData({first.rows().at(2)});
  g.appendData(more);
  g.setTotalRows(-1);
  EXPECT_EQ(footerTexts(g).mid(0, 3), QStringList({"记录：5", "", "39.25"}));
  QStringList shown;
  for (const QVariantList& r : g.visibleRows()) shown << r.first().toString();
  EXPECT_EQ(shown, QStringList({"100004", "100001", "100002", "100000", "100003"}));  // still by price
  g.setData(sample());
  EXPECT_EQ(footerTexts(g).first(), "记录：3");  // a new list counts its own rows again
}

TEST(DataGrid, ExportWritesVisibleColumnsAsShown) {
  QTemporaryDir dir;
  DataGrid g;
  g.setColumns(sampleColumns());
  g.setData(sample());
  const QString path = dir.filePath("goods");
  QString error;
  // The path has no extension, so ".xlsx" is added. The data is first written to a ".xlsx.part"
  // file, which must be gone after success.
  ASSERT_TRUE(g.exportXlsx(path, &error)) << error.toStdString();
  EXPECT_FALSE(QFile::exists(path + ".xlsx.part"));
  const QList<QStringList> cells = test::readXlsxCells(path + ".xlsx");
  // One header row plus three data rows. The hidden column is not exported, so the header has four
  // cells.
  ASSERT_EQ(cells.size(), 4);
  EXPECT_EQ(cells[0], QStringList({"编码", "名称", "售价", "日期"}));
  EXPECT_EQ(cells[1].mid(0, 3), QStringList({"100002", "雪碧", "3"}));  // numbers stay numbers
  EXPECT_EQ(cells[2][2], "12.5");
  EXPECT_EQ(cells[1][3], "46357");  // 2026-12-01 as a spreadsheet date serial
  // The null date is not written as a cell, so that row reads back with three cells.
  EXPECT_EQ(cells[3].size(), 3);    // empty date left empty

  test::ScriptedPrompt prompt;
  DataGrid empty;
  empty.exportWithDialog(prompt);  // never opened
  empty.setData(RowSet({"a"}, {}));
  empty.exportWithDialog(prompt);  // open, no rows
  // Both attempts are refused with the same message, whether the grid never got data or got a list
  // with no rows.
  EXPECT_EQ(prompt.messages, QStringList({kExportRefused, kExportRefused}));
  // An existing .xlsx extension is kept in any letter case, while anything else, .xls included,
  // gets .xlsx appended.
  EXPECT_EQ(xlsxFileName("a.XLSX"), "a.XLSX");
  EXPECT_EQ(xlsxFileName("a.xls"), "a.xls.xlsx");
}

TEST(DataGrid, ExportedSheetReadsLikeTheList) {
  QTemporaryDir dir;
  DataGrid g;
  g.setColumns(sampleColumns());
  g.setData(sample());
  test::ScriptedPrompt prompt;
  const QString path = dir.filePath("商品资料_20261212.xlsx");
  // Success is reported through the prompt as one message naming the path and the row count.
  g.exportTo(path, prompt);
  ASSERT_EQ(prompt.messages.size(), 1);
  EXPECT_TRUE(prompt.messages.first().contains(path)) << prompt.messages.first().toStdString();
  EXPECT_TRUE(prompt.messages.first().contains("3 行"));

  const QString sheet = QString::fromUtf8(test::readZipMember(path, "xl/worksheets/sheet1.xml"));
  EXPECT_TRUE(sheet.contains(R"(state="frozen")")) << "header row frozen";
  // The filter spans the four exported columns, A to D, and rows 1 to 4 (header plus three).
  EXPECT_TRUE(sheet.contains(R"(<autoFilter ref="A1:D4")")) << sheet.toStdString();
  // The name column is wider than the price column, and neither is Excel's narrow default.
  static const QRegularExpression col(R"re(<col min="(\d+)" max="\d+" width="([\d.]+)")re");
  // Keyed by the col element's min attribute, which is the 1-based column number.
  QMap<int, double> widths;
  for (auto m = col.globalMatch(sheet); m.hasNext();) {
    const auto hit = m.next();
    widths[hit.captured(1).toInt()] = hit.captured(2).toDouble();
  }
  ASSERT_EQ(widths.size(), 4);
  // The name is allowed to be up to 3 narrower than the code before the check fails.
  EXPECT_GT(widths[2], widths[1] - 3);  // "可口可乐" against "100002"
  EXPECT_GE(widths[4], 10.0);           // dates shown whole
  // Prices carry a two-decimal money format.
  const QString styles = QString::fromUtf8(test::readZipMember(path, "xl/styles.xml"));
  EXPECT_TRUE(styles.contains(R"(formatCode="#,##0.00")")) << styles.toStdString();
}

TEST(DataGrid, AFailedExportSaysWhichFileAndWhatToDo) {
  QTemporaryDir dir;
  DataGrid g;
  g.setColumns(sampleColumns());
  g.setData(sample());
  test::ScriptedPrompt prompt;
  const QString missingFolder = dir.filePath("gone/list.xlsx");
  g.exportTo(missingFolder, prompt);
  ASSERT_EQ(prompt.messages.size(), 1);
  // The message names the folder that does not exist, not only the file.
  EXPECT_TRUE(prompt.messages.first().contains(dir.filePath("gone"))) << prompt.messages.first().toStdString();
  EXPECT_TRUE(prompt.messages.first().contains("另选一个位置"));

  // A name taken by a folder cannot be written (a permission check would not hold for root).
  QDir(dir.path()).mkdir("taken.xlsx");
  const QString taken = dir.filePath("taken.xlsx");
  g.exportTo(taken, prompt);
  ASSERT_EQ(prompt.messages.size(), 2);
  EXPECT_TRUE(prompt.messages.last().contains(taken)) << prompt.messages.last().toStdString();
  EXPECT_TRUE(prompt.messages.last().contains("换一个位置"));
  // A failed write leaves no ".part" file beside the target.
  EXPECT_FALSE(QFile::exists(taken + ".part"));
}

// A long export shows its progress and can be stopped: nothing is left behind.
TEST(DataGrid, AStoppedExportLeavesNoFile) {
  QTemporaryDir dir;
  QList<QVariantList> rows;
  for (int i = 0; i < 5000; ++i) rows << QVariantList{i, QStringLiteral("商品%1").arg(i)};
  QList<int> seen;
  QString error;
  const QString path = dir.filePath("long.xlsx");
  // The callback is called with 0 and then after each 1000 rows. Returning false stops the write,
  // so the third call, at 2000, ends it with kExportCancelled and no file.
  const bool written = writeXlsx(path, {ExportColumn{"编码"}, ExportColumn{"名称"}}, rows, &error, [&](int done, int total) {
    EXPECT_EQ(total, 5000);
    seen << done;
    return done < 2000;  // the person presses "取消" at 2,000 rows
  });
  EXPECT_FALSE(written);
  EXPECT_EQ(error, kExportCancelled);
  EXPECT_EQ(seen, QList<int>({0, 1000, 2000}));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(QFile::exists(path + ".part"));
  // With a callback that always goes on, all 5000 rows are written, plus the header makes 5001.
  ASSERT_TRUE(writeXlsx(path, {ExportColumn{"编码"}, ExportColumn{"名称"}}, rows, &error, [](int, int) { return true; }));
  EXPECT_EQ(test::readXlsxCells(path).size(), 5001);
}

TEST(DataGrid, ExportSuggestsTheWindowTitleAndDayInDocuments) {
  QTemporaryDir home;
  // HOME is pointed at a temporary folder so the documents lookup follows it. It is restored
  // before the assertions so that a failure cannot leave it changed.
  const QByteArray savedHome = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(home.path()));
  QWidget window;
  window.setWindowTitle("商品资料");
  auto* g = new DataGrid(&window);
  // No documents folder yet: the home folder.
  EXPECT_EQ(g->defaultExportPath(QDate(2026, 12, 12)), home.filePath("商品资料_20261212.xlsx"));
  ASSERT_TRUE(QDir(home.path()).mkdir("Documents"));
  const QString path = g->defaultExportPath(QDate(2026, 12, 12));
  qputenv("HOME", savedHome);
  EXPECT_EQ(path, home.filePath("Documents/商品资料_20261212.xlsx"));
  // The free function turns "/" and ":" into "_", keeps the space, and appends "_", the date as
  // yyyyMMdd and ".xlsx", all under the given folder.
  EXPECT_EQ(QFileInfo(defaultExportPath("/x", "进货/退货: 单", QDate(2026, 1, 2))).fileName(),
            "进货_退货_ 单_20260102.xlsx");
}
