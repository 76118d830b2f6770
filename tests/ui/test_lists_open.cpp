/*
 * Opens each goods and vendor list or picker on a database seeded with more goods than one read
 * holds. It checks that the first rows come in code order, that the cursor sits on row 0, that
 * only the first block was read, and that the footer count and the empty text are right. Further
 * tests scroll the goods picker to its end so it reads the rest, run searches that find nothing,
 * and compare a chart view drawn with and without data.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

#include "analysis/ui/ChartView.h"
#include "foundation/ui/DataGrid.h"
#include "masterdata/ui/TFormSPZL.h"
#include "masterdata/ui/TFormSelectSP.h"
#include "masterdata/ui/TFormVendor.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

// 250 goods written from the highest code down, so that code order is not the order they
// were written in; three vendors likewise, one of them stopped.
class ListsOpenTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.LoginDate = clock.today();
    // With i running from 1 to 250, i = 1 writes code 100249 and barcode 6900249, and i = 250
    // writes code 100000 and barcode 6900000, under the names G1 to G250.
    db().exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
        "INSERT INTO spzl (bm, tm, pm, py, sj, db, stoped) "
        "SELECT CAST(100250 - i AS TEXT), CAST(6900250 - i AS TEXT), 'G' || CAST(i AS TEXT), 'G', 3, 0, 0 FROM n");
    // V2 is stopped, and the vendor picker's case below expects only V1 and V3.
    db().exec("INSERT INTO vendor (vid, vname, stoped) VALUES ('V3', '丙', 0), ('V2', '乙', 1), ('V1', '甲', 0)");
  }
  // Returns an empty string when the grid has no label named footer1, so a missing footer fails
  // the startsWith checks instead of dereferencing null.
  static QString footer(DataGrid* grid) {
    auto* l = grid->findChild<QLabel*>(QStringLiteral("footer1"));
    return l ? l->text() : QString();
  }
};

TEST_P(ListsOpenTest, ListsAndPickersOpenOnTheirFirstRowsInCodeOrder) {
  const QStringList goods{"100000", "100001", "100002", "100003"};
  // The goods list holds 200 rows at open yet counts all 250 in its footer. Both goods pickers
  // hold one block of 100 and count those 100. The vendor picker reads its two active vendors
  // outright.
  const struct {
    const char* name;
    std::function<std::unique_ptr<QWidget>(Session&, Prompt&)> open;
    QString field;
    QStringList first;  // the first rows, in order
    int held;           // rows read at the open (the grid's own rows, or the goods list's block)
    int count;          // what the footer counts
  } cases[] = {
      {"商品资料", [](Session& s, Prompt& p) { return std::make_unique<TFormSPZL>(s, p); }, "bm", goods, 200, 250},
      {"选择商品", [](Session& s, Prompt& p) { return std::make_unique<TFormSelectSP>(s, p, "jh", false); }, "bm",
       goods, 100, 100},
      {"选择商品 (前台)", [](Session& s, Prompt& p) { return std::make_unique<TFormSelectSP>(s, p, "xs", true); },
       "bm", goods, 100, 100},
      {"选择供应商", [](Session& s, Prompt& p) { return std::make_unique<TFormSelectVid>(s, p, "jh"); }, "vid",
       {"V1", "V3"}, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QWidget> w = c.open(session, prompt);
    w->resize(900, 500);
    w->show();
    QApplication::processEvents();  // nothing more is read while the person only looks
    auto* grid = w->findChild<DataGrid*>("DBGridEh1");
    ASSERT_NE(grid, nullptr);
    QStringList first;
    for (int r = 0; r < c.first.size(); ++r) first << grid->value(r, c.field).toString();
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(grid->currentRow(), 0);
    // A grid fed by a paged list reports the rows it has read and the statements it ran. A grid
    // filled in one go is checked by its row count instead.
    if (auto* list = grid->list()) {
      EXPECT_EQ(list->heldRows(), c.held);
      EXPECT_EQ(list->statements(), 2);  // the first block by code, the count
    } else {
      EXPECT_EQ(grid->rowCount(), c.held);
    }
    EXPECT_TRUE(footer(grid).startsWith(QStringLiteral("记录：%1").arg(c.count)));
    EXPECT_TRUE(grid->emptyText().isEmpty());
  }
  EXPECT_TRUE(prompt.dbErrors.isEmpty());
}

TEST_P(ListsOpenTest, ThePickerReadsOnAsTheViewReachesTheEnd) {
  TFormSelectSP sp(session, prompt, "jh", false);
  sp.resize(860, 480);
  sp.show();
  DataGrid* grid = sp.grid();
  ASSERT_EQ(grid->rowCount(), 100);
  EXPECT_FALSE(sp.loading());
  EXPECT_EQ(footer(grid), QStringLiteral("记录：100…"));  // more may follow
  grid->view()->scrollToBottom();
  // qWaitFor keeps the event loop running until all 250 rows are in and loading has ended; only
  // then does the footer lose its trailing ellipsis.
  ASSERT_TRUE(QTest::qWaitFor([&] { return grid->rowCount() == 250 && !sp.loading(); }));
  EXPECT_EQ(grid->value(249, "bm").toString(), "100249");
  EXPECT_EQ(footer(grid), QStringLiteral("记录：250"));
  // A search that finds nothing says so.
  auto* search = sp.findChild<QLineEdit*>("edt_tiaojian");
  search->setText("zzz");
  sp.search();
  EXPECT_EQ(grid->rowCount(), 0);
  EXPECT_EQ(grid->emptyText(), QStringLiteral("没有记录"));
  EXPECT_TRUE(prompt.dbErrors.isEmpty());
}

TEST_P(ListsOpenTest, AGoodsSearchThatFindsNothingSaysSo) {
  TFormSPZL w(session, prompt);
  w.show();
  EXPECT_TRUE(w.grid()->emptyText().isEmpty());
  // Every goods row is deleted after the window has opened on its rows, so the empty text can
  // appear only as the result of the next find.
  db().exec("DELETE FROM spzl");
  w.find();
  EXPECT_EQ(w.grid()->rowCount(), 0);
  EXPECT_EQ(w.grid()->emptyText(), QStringLiteral("没有记录"));
}

KELVO_DB_TEST(ListsOpenTest);

TEST(ChartView, AnEmptyChartSaysSo) {
  ChartView v(new QChart);
  v.resize(400, 300);
  v.show();
  EXPECT_EQ(v.emptyText(), QStringLiteral("没有记录"));
  // The viewport is grabbed before and after data is marked present. The two images differ only if
  // the empty text was painted and then taken away.
  const QImage empty = v.viewport()->grab().toImage();
  v.setHasData(true);
  EXPECT_TRUE(v.emptyText().isEmpty());
  EXPECT_NE(v.viewport()->grab().toImage(), empty);
}
