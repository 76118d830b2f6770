/*
 * Tests QueryWindow, the generic list with a date range, a search condition, footer sums, printing
 * and export, using a small purchase summary defined here. The fixture adds two goods and two
 * posted bills on consecutive days. summary() supplies the SQL pieces that the window's logic
 * joins with the chosen days and condition. spec() gives the caption, the columns with their
 * formats and footers, and the report name. The tests cover the starting state and refresh,
 * operator words against SQL operators, accessible names and size, and a long list loaded in
 * blocks that still sorts, prints and exports every row.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "foundation/ReportRender.h"
#include "foundation/ui/Printing.h"
#include "foundation/ui/OperatorBox.h"
#include "foundation/ui/QueryWindow.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

class QueryWindowTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    // Two goods for the name column; bill A is dated 12-11 08:00 and bill B 12-12 15:00, both
    // posted.
    db().exec("INSERT INTO spzl (bm, pm) VALUES ('100000', '可乐'), ('100001', '雪碧')");
    db().exec("INSERT INTO cgjhzd (dh, ctime, inure) VALUES ('A', :a, 1), ('B', :b, 1)",
              {{"a", QDateTime(QDate(2026, 12, 11), QTime(8, 0))}, {"b", QDateTime(QDate(2026, 12, 12), QTime(15, 0))}});
    // On 12-12 the summary is 100000 with 3 and 9.00, and 100001 with 1 and 2.50. Totals: 4.00 and
    // 11.50.
    db().exec("INSERT INTO cgjhdetail (dh, bm, sl, xj) VALUES ('A', '100000', 2, 6), ('B', '100000', 3, 9), "
              "('B', '100001', 1, 2.5)");
  }
  // A purchase summary made the way every query window is made.
  static QueryDefinition summary() {
    QueryDefinition d;
    d.select = "SELECT cd.bm, spzl.pm, SUM(cd.sl) AS sl, SUM(cd.xj) AS xj FROM cgjhdetail cd "
               "LEFT OUTER JOIN cgjhzd cz ON cd.dh = cz.dh LEFT OUTER JOIN spzl ON cd.bm = spzl.bm";
    // Only posted bills count. The date range applies to cz.ctime, and the tail is added after the
    // conditions.
    d.where = {"cz.inure = 1"};
    d.dateColumn = "cz.ctime";
    d.tail = "GROUP BY cd.bm, spzl.pm ORDER BY cd.bm";
    // Condition 0 searches nothing. Condition 1 searches the code, and condition 2 the quantity,
    // which only accepts numeric text.
    d.bar = SearchBar({{"所有", {}}, {"编码", "cd.bm"}, {"数量", "cd.sl", SearchField::Kind::Number}});
    return d;
  }
  static QueryWindowSpec spec() {
    using F = GridColumn::Format;
    using Foot = GridColumn::Footer;
    // Code, name, quantity and subtotal columns. The code column's footer counts rows; quantity
    // and subtotal are summed, under the TESTREPORT report name.
    return {"TFormTEST", "测试汇总",
            {{"bm", "编码", F::Text, Foot::Count}, {"pm", "名称"}, {"sl", "数量", F::Quantity, Foot::Sum},
             {"xj", "小计", F::Money, Foot::Sum}},
            "TESTREPORT", -1};
  }
  // Footer labels are named by column number counted from 1: footer1 lies under bm and footer3
  // under sl. A missing label gives an empty string, so the comparison fails with a visible value.
  static QString footer(QueryWindow& w, int column) {
    auto* l = w.grid()->findChild<QLabel*>(QStringLiteral("footer%1").arg(column));
    return l ? l->text() : QString();
  }
};

TEST_P(QueryWindowTest, TodaysBillsWithSumsUnderTheColumns) {
  QueryWindow w(session, prompt, summary(), spec());
  w.resize(1000, 600);
  w.show();
  EXPECT_EQ(w.windowTitle(), "测试汇总");
  // Both days start at today (the session's clock: 2026-12-12 09:30); the condition box
  // starts empty, and operator and content wait for a condition.
  EXPECT_EQ(w.fromPicker()->date(), QDate(2026, 12, 12));
  EXPECT_EQ(w.toPicker()->date(), QDate(2026, 12, 12));
  // An index of -1 means no condition is chosen.
  EXPECT_EQ(w.conditionBox()->currentIndex(), -1);
  EXPECT_FALSE(w.operatorBox()->isEnabled());
  EXPECT_FALSE(w.contentBox()->isEnabled());

  QTest::mouseClick(w.findChild<QPushButton*>("btn_refresh"), Qt::LeftButton);
  // Today's bill of 15:00 counts although the window opened at 09:30.
  ASSERT_EQ(w.grid()->data().rowCount(), 2);
  EXPECT_EQ(footer(w, 1), "记录：2");
  EXPECT_EQ(footer(w, 3), "4.00");
  EXPECT_EQ(footer(w, 4), "11.50");

  // From 12-11, with the code equal to 100000: 2 + 3 gives the quantity 5.00.
  w.fromPicker()->setDate(QDate(2026, 12, 11));
  w.conditionBox()->setCurrentIndex(1);
  EXPECT_TRUE(w.operatorBox()->isEnabled());
  w.contentBox()->setText("100000");
  w.refresh();
  ASSERT_EQ(w.grid()->data().rowCount(), 1);
  EXPECT_EQ(footer(w, 3), "5.00");

  // A refused search says why and keeps the list.
  w.conditionBox()->setCurrentIndex(2);
  w.contentBox()->setText("viel");
  w.refresh();
  // "viel" is not a number, so the quantity condition is refused with this message.
  EXPECT_EQ(prompt.last(), "数量必须是数字");
  EXPECT_EQ(w.grid()->data().rowCount(), 1);
  // The refusal happens before any query, so there is no database error.
  EXPECT_TRUE(prompt.dbErrors.isEmpty());
}

TEST_P(QueryWindowTest, OperatorsReadAsWordsAndSearchAsBefore) {
  QueryWindow w(session, prompt, summary(), spec());
  QComboBox* op = w.operatorBox();
  QStringList words, ops;
  // The comma operator appends to both lists in one statement.
  for (int i = 0; i < op->count(); ++i) words << op->itemText(i), ops << op->itemData(i).toString();
  EXPECT_EQ(words, QStringList({"等于", "不等于", "大于", "小于", "大于等于", "小于等于", "包含"}));
  // Each word's item data is its SQL operator, in the order searchOperators() gives.
  EXPECT_EQ(ops, searchOperators());
  // 包含 is like, the wildcards typed: the statement is the one "like" always made.
  op->setCurrentText(QStringLiteral("包含"));
  EXPECT_EQ(ui::chosenOperator(op), "like");
  const DateRange days(QDate(2026, 12, 11), QDate(2026, 12, 12));
  // Builds the statement for the code condition (index 1) without running it. The word 包含 must
  // give the same SQL and parameters as a plain like.
  const auto made = w.logic().statement(days, 1, ui::chosenOperator(op), "10000%");
  const auto before = w.logic().statement(days, 1, "like", "10000%");
  ASSERT_TRUE(made && before);
  EXPECT_EQ(made->sql, before->sql);
  EXPECT_EQ(made->params, before->params);
  w.fromPicker()->setDate(days.from);
  w.conditionBox()->setCurrentIndex(1);
  w.contentBox()->setText("10000%");
  w.refresh();
  // "10000%" matches both 100000 and 100001.
  EXPECT_EQ(w.grid()->data().rowCount(), 2);
  // With "=", the literal text "10000%" matches no code, so the grid is empty and shows its empty
  // text.
  ui::chooseOperator(op, "=");
  EXPECT_EQ(op->currentText(), QStringLiteral("等于"));
  w.refresh();
  EXPECT_EQ(w.grid()->data().rowCount(), 0);
  EXPECT_EQ(w.grid()->emptyText(), QStringLiteral("没有记录"));
}

TEST_P(QueryWindowTest, EveryBoxIsNamedAndTheWindowFits) {
  QueryWindow w(session, prompt, summary(), spec());
  for (QWidget* box : std::initializer_list<QWidget*>{w.fromPicker(), w.toPicker(), w.conditionBox(),
                                                       w.operatorBox(), w.contentBox()})
    EXPECT_FALSE(box->accessibleName().isEmpty()) << box->objectName().toStdString();
  // The window must fit a 1024 × 768 screen.
  EXPECT_LE(w.minimumSizeHint().width(), 1024);
  EXPECT_LE(w.minimumSizeHint().height(), 768);
  // Printing an unopened list is refused before any template is looked for.
  w.printList();
  EXPECT_EQ(prompt.last(), "数据集尚未打开或为空，不能打印");
}

// 40 goods bought on 12-11, shown on demand 5 rows a block: the count and the sums are
// those of the whole list at once; the rows, wherever the person looks, in either order of a
// column, and print and export take every row.
TEST_P(QueryWindowTest, ALongListShowsItsSumsAtOnceAndEveryRowOnDemand) {
  // Adds codes 300000 to 300039 to bill A of 12-11. The quantity is (i×7)%11+1, from 1 to 11, and
  // the subtotal is (i+1)×1.25. For example, i = 3 gives 300003 with quantity 1 and 5.00.
  for (int i = 0; i < 40; ++i)
    db().exec("INSERT INTO cgjhdetail (dh, bm, sl, xj) VALUES ('A', :bm, :sl, :xj)",
              {{"bm", QStringLiteral("3%1").arg(i, 5, 10, QChar(u'0'))}, {"sl", (i * 7) % 11 + 1}, {"xj", (i + 1) * 1.25}});
  QueryDefinition def = summary();
  // Blocks are keyed on the code column, under its name bm in the result.
  def.pageKey = {{"cd.bm", "bm"}};
  QueryWindowSpec sp = spec();
  sp.reportName = "JHHZ";
  QueryWindow w(session, prompt, def, sp);
  w.setPaging(5, 6);
  w.resize(1000, 600);
  w.show();
  w.fromPicker()->setDate(QDate(2026, 12, 11));
  w.toPicker()->setDate(QDate(2026, 12, 12));
  // The whole list as the database sums it: 41 goods (100000 and 100001 besides these).
  const auto whole = db().first("SELECT COUNT(DISTINCT cd.bm), SUM(cd.sl), SUM(cd.xj) FROM cgjhdetail cd "
                                "JOIN cgjhzd cz ON cd.dh = cz.dh WHERE cz.inure = 1");
  ASSERT_TRUE(whole);
  const int n = whole->value(0).toInt();
  const QString count = QStringLiteral("记录：%1").arg(n);
  const QString sl = QString::number(whole->value(1).toDouble(), 'f', 2);
  const QString xj = QString::number(whole->value(2).toDouble(), 'f', 2);
  // The same list read whole, for comparing.
  QueryLogic all(db(), prompt, summary());
  ASSERT_TRUE(all.refresh(DateRange(QDate(2026, 12, 11), QDate(2026, 12, 12)), 0, "=", ""));
  ASSERT_EQ(all.rows().rowCount(), n);

  w.refresh();
  EXPECT_FALSE(w.loading());
  EXPECT_EQ(w.grid()->rowCount(), n);
  EXPECT_EQ(footer(w, 1), count);
  EXPECT_EQ(footer(w, 3), sl);
  EXPECT_EQ(footer(w, 4), xj);
  // Only a bounded number of rows, at most 80, is held at once, although the grid reports all n
  // rows.
  EXPECT_LE(w.logic().shown().heldRows(), 5 * 16);
  // The end, then the start, then the middle.
  for (int r : {n - 1, 0, n / 2, n - 2, 1})
    EXPECT_EQ(w.grid()->value(r, "bm").toString(), all.rows().value(r, "bm").toString()) << r;

  // Ordered by quantity (a sum of the group) both ways, ties by code.
  auto byQuantity = [&](bool descending) {
    QList<QPair<double, QString>> keyed;
    for (int r = 0; r < n; ++r)
      keyed << qMakePair(all.rows().value(r, "sl").toDouble(), all.rows().value(r, "bm").toString());
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
      // Descending: the ascending order backwards, ties included.
      if (a.first != b.first) return descending ? a.first > b.first : a.first < b.first;
      return descending ? a.second > b.second : a.second < b.second;
    });
    QStringList out;
    for (const auto& k : keyed) out << k.second;
    return out;
  };
  for (bool descending : {false, true}) {
    // Setting the sort indicator on column 2, the quantity, re-sorts the list. The footer sum must
    // not change.
    w.grid()->view()->horizontalHeader()->setSortIndicator(2, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QStringList shown;
    // Reading from the last row backwards loads the far end first, then every earlier row.
    for (int r = n - 1; r >= 0; --r) shown.prepend(w.grid()->value(r, "bm").toString());
    EXPECT_EQ(shown, byQuantity(descending));
    EXPECT_EQ(footer(w, 3), sl);
  }

  QStringList printed;
  setPreviewRunner([&](const report::Document& doc, const QString&, QWidget*) { printed = doc.texts(); });
  w.printList();
  setPreviewRunner(nullptr);
  // 300039 is the last code, so the print took every row, not only the blocks loaded.
  EXPECT_TRUE(printed.join(' ').contains("300039")) << printed.join('|').toStdString();

  QTemporaryDir dir;
  const QString file = dir.filePath("list.xlsx");
  // Answers the save dialog that exportList opens, with a file in the temporary folder.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    dialog->selectFile(file);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  w.exportList();
  // After export every row is loaded into the grid.
  EXPECT_EQ(w.grid()->visibleRows().size(), n);
  EXPECT_TRUE(QFileInfo(file).size() > 0);
  EXPECT_EQ(prompt.dbErrors, QStringList());
}

KELVO_DB_TEST(QueryWindowTest);
