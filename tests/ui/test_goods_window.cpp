/*
 * Drives the goods list, the goods editor, the goods picker and the two label windows by keyboard
 * and mouse against a seeded database, once for each engine the fixture is parameterised over.
 * Dialogs opened modally by a button are worked from a zero-delay timer queued just before the
 * click, so the callback runs inside the dialog's own event loop, fills it in, and rejects it if
 * it is still open so the click can return. setPaging narrows the list to a few small blocks, so
 * the tests can check that the grid shows every row while holding only a few blocks. They also
 * check that its sorting, colouring, edits and export agree with a whole read of the list.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

#include "foundation/SheetRead.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/schema/Schema.h"
#include "masterdata/ui/TFormEditSPZL.h"
#include "masterdata/ui/TFormSPZL.h"
#include "masterdata/ui/TFormSelectSP.h"
#include "masterdata/ui/TFormTMDY.h"
#include "foundation/ui/Printing.h"
#include "foundation/ui/OperatorBox.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// Typing as an input method delivers it: Chinese characters arrive as key events with text.
void typeText(QWidget* w, const QString& text) {
  // ASCII characters go through keyClicks, which maps them to keys; any other character is sent as
  // one key event with Qt::Key_unknown and the character as its text. For example "%可乐" sends '%'
  // as a click and 可 and 乐 as two text events.
  for (const QChar c : text) {
    if (c.unicode() < 128) QTest::keyClicks(w, QString(c));
    else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}
}  // namespace

class GoodsWindowTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the base fixture has skipped the test, nothing else is set up.
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.LoginDate = clock.today();
  }
  // Types into whatever has the dialog's focus, then presses Enter.
  static void typeEnter(QWidget* dlg, const QString& text) {
    // The ASSERT only returns from this helper, so the caller goes on after a failure; Enter is
    // sent to the focus read anew after typing, so the editor's own Enter handling decides which
    // box gets focus next.
    QWidget* w = dlg->focusWidget();
    ASSERT_NE(w, nullptr);
    if (!text.isEmpty()) typeText(w, text);
    QTest::keyClick(dlg->focusWidget(), Qt::Key_Return);
  }
  // Adds one goods through "增加&A" with the keyboard only.
  void addByKeyboard(TFormSPZL& w, const QString& tm, const QString& pm, const QString& jj, const QString& sj) {
    // The callback runs from within the editor's modal loop started by the click below, and
    // asserts that the active modal widget is that editor.
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<TFormEditSPZL*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      // The editor must open on the barcode box; each typeEnter fills the focused box, and Enter
      // moves on, so the calls follow the editor's order: barcode, name, unit, spec, category,
      // vendor, cost, retail, member, wholesale, upper limit, lower limit.
      ASSERT_EQ(dlg->focusWidget()->objectName(), "edt_tm");
      typeEnter(dlg, tm);
      typeEnter(dlg, pm);
      typeEnter(dlg, QStringLiteral("瓶"));  // unit
      typeEnter(dlg, QStringLiteral("500ml"));
      typeEnter(dlg, {});  // category: later
      typeEnter(dlg, {});  // vendor: later
      typeEnter(dlg, jj);
      typeEnter(dlg, sj);
      typeEnter(dlg, {});  // member price
      typeEnter(dlg, {});  // wholesale price
      typeEnter(dlg, {});  // upper limit
      typeEnter(dlg, {});  // lower limit: Enter goes to the buyer
      ASSERT_EQ(dlg->focusWidget()->objectName(), "edt_CG");
      typeEnter(dlg, QStringLiteral("老王"));  // Enter in the buyer box presses "确定"
      // If Enter in the buyer box did not close the editor, rejecting it lets the click return, so
      // the test fails on its checks instead of waiting forever.
      if (dlg->isVisible()) dlg->reject();
    });
    w.findChild<QPushButton*>("btn_add")->click();
  }
};

TEST_P(GoodsWindowTest, AddThreeGoodsByKeyboardAndFindThem) {
  TFormSPZL w(session, prompt);
  w.resize(1000, 600);
  w.show();
  addByKeyboard(w, "6901001", QStringLiteral("可口可乐"), "2.5", "3.5");
  addByKeyboard(w, "6901002", QStringLiteral("百事可乐"), "2.4", "3.4");
  addByKeyboard(w, "6901003", QStringLiteral("雪碧"), "2.3", "3.3");
  // One success message for each of the three adds.
  EXPECT_EQ(prompt.messages, QStringList(3, QStringLiteral("增加商品资料成功")));
  // After each add the list shows the new goods alone.
  ASSERT_EQ(w.grid()->rowCount(), 1);
  // Codes are given from 100000 upwards, so the third add gets 100002 and the list shows only that
  // row.
  EXPECT_EQ(w.grid()->value(0, "bm").toString(), "100002");

  // The first goods, code 100000, keeps the typed barcode and prices. Its initials KKKL come from
  // the name 可口可乐, and its upper limit is 100 although Enter left that box empty.
  auto r = db().first("SELECT * FROM spzl WHERE bm = '100000'");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->value("tm").toString(), "6901001");
  EXPECT_EQ(r->value("py").toString(), "KKKL");
  EXPECT_DOUBLE_EQ(r->value("jj").toDouble(), 2.5);
  EXPECT_DOUBLE_EQ(r->value("sj").toDouble(), 3.5);
  EXPECT_DOUBLE_EQ(r->value("sx").toDouble(), 100);
  EXPECT_EQ(r->value("cg").toString(), QStringLiteral("老王"));

  // Found by name with the search bar, by keyboard.
  auto* cond = w.findChild<QComboBox*>("cbb_tiaojian");
  cond->setCurrentIndex(cond->findText(QStringLiteral("名称")));
  ASSERT_TRUE(ui::chooseOperator(w.findChild<QComboBox*>("cbb_gjz"), "like"));
  auto* content = w.findChild<QLineEdit*>("edt_neirong");
  // With "like", "%可乐" matches names ending in 可乐: 可口可乐 and 百事可乐 but not 雪碧, so two rows.
  typeText(content, QStringLiteral("%可乐"));
  QTest::keyClick(content, Qt::Key_Return);
  ASSERT_EQ(w.grid()->data().rowCount(), 2);
  // Their initials are what the pickers search.
  QStringList py;
  for (int i = 0; i < 2; ++i) py << w.grid()->data().value(i, "py").toString();
  py.sort();
  EXPECT_EQ(py, QStringList({"BSKL", "KKKL"}));
  // 雪碧's initials start with XB, which finds the third goods, code 100002.
  EXPECT_EQ(db().scalar("SELECT bm FROM spzl WHERE py LIKE 'XB%'").toString(), "100002");
}

TEST_P(GoodsWindowTest, ScreenshotsOnDemoData) {
  // Pictures are taken on SQLite alone; they go to KELVO_SCREENSHOT_DIR, or to the temporary
  // folder when it is unset.
  if (GetParam() != Engine::SQLite) GTEST_SKIP() << "one engine is enough for pictures";
  schema::addDemoData(db(), clock, adminHash());
  // Rows in each colour: special price, stopped, special price on promotion.
  db().exec("UPDATE spzl SET tj = 1 WHERE bm = '100001'");
  db().exec("UPDATE spzl SET stoped = 1 WHERE bm = '100002'");
  db().exec("UPDATE spzl SET tj = 1, cx = 1 WHERE bm = '100003'");
  const QString out = qEnvironmentVariable("KELVO_SCREENSHOT_DIR", QDir::tempPath());
  TFormSPZL w(session, prompt);
  w.resize(1200, 640);
  w.show();
  w.findChild<QPushButton*>("btn_find")->click();
  // The demo data holds more than a hundred goods, so the picture shows a full list.
  EXPECT_GT(w.grid()->rowCount(), 100);
  QApplication::processEvents();
  EXPECT_TRUE(w.grab().save(QDir(out).filePath("goods_list.png")));

  // The editor is opened in Edit mode on code 100000 and must fill the initials and the vendor's
  // name from the stored goods.
  TFormEditSPZL dlg(session, prompt, GoodsEditor::Mode::Edit, "100000", &w);
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.findChild<QLineEdit*>("edt_py")->text(), "KKKL");
  EXPECT_FALSE(dlg.findChild<QLineEdit*>("edt_vname")->text().isEmpty());
  EXPECT_TRUE(dlg.grab().save(QDir(out).filePath("goods_dialog.png")));
}

TEST_P(GoodsWindowTest, LongListShowsWhatTheWholeReadShowsWhileHoldingOnlyWhatIsOnScreen) {
  // Seven goods 100000 to 100006 named 可乐6 down to 可乐0, so name order is the reverse of code
  // order; only the last, 100006 (可乐0), has a special price.
  for (int i = 0; i < 7; ++i)
    db().exec("INSERT INTO spzl (bm, tm, pm, sj, tj, stoped, cx) VALUES (:bm, :tm, :pm, 3, :tj, 0, 0)",
              {{"bm", QString::number(100000 + i)}, {"tm", QString::number(6901000 + i)},
               {"pm", QStringLiteral("可乐%1").arg(6 - i)}, {"tj", i == 6 ? 1 : 0}});
  TFormSPZL w(session, prompt);
  w.setPaging(2, 2);  // two rows a block, two blocks held
  w.resize(1000, 600);
  w.show();
  QTest::mouseClick(w.findChild<QPushButton*>("btn_find"), Qt::LeftButton);
  auto* count = w.grid()->findChild<QLabel*>("footer1");
  ASSERT_NE(count, nullptr);
  // The count of the whole list shows at once, from the database.
  EXPECT_EQ(count->text(), QStringLiteral("记录：7"));
  ASSERT_EQ(w.grid()->rowCount(), 7);
  // However far the grid has been read, it may hold at most 2 × 2 × 2 = 8 rows.
  EXPECT_LE(w.list().shown().heldRows(), 2 * 2 * 2);
  // After deleting 100003, a new search must show 6, so the footer counts the new search; the row
  // is put back below so seven rows remain.
  db().exec("DELETE FROM spzl WHERE bm = '100003'");
  QTest::mouseClick(w.findChild<QPushButton*>("btn_find"), Qt::LeftButton);
  EXPECT_EQ(count->text(), QStringLiteral("记录：6"));  // the count of the new search
  db().exec("INSERT INTO spzl (bm, tm, pm, sj, tj, stoped, cx) VALUES ('100003', '6901003', :pm, 3, 0, 0, 0)",
            {{"pm", QStringLiteral("可乐3")}});
  QTest::mouseClick(w.findChild<QPushButton*>("btn_find"), Qt::LeftButton);

  // Jumping to the end: the last goods, on special price, has its colour.
  w.grid()->setCurrentRow(6);
  EXPECT_EQ(w.grid()->value(6, "bm").toString(), "100006");
  EXPECT_EQ(w.findChild<QLineEdit*>("dbedt_bm")->text(), "100006");
  // The cell of row 6 is painted with the view's own delegate into a white 50×20 image; the pixel
  // at its centre, (25, 10), must be pure red.
  const QModelIndex last = w.grid()->view()->model()->index(6, 0);
  QStyleOptionViewItem option;
  option.initFrom(w.grid()->view());
  auto* delegate = static_cast<QStyledItemDelegate*>(w.grid()->view()->itemDelegate());
  QImage img(50, 20, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  option.rect = QRect(0, 0, 50, 20);
  delegate->paint(&painter, option, last);
  painter.end();
  EXPECT_EQ(img.pixelColor(25, 10), QColor(Qt::red));

  // A click on the name's title orders the list by name in the database, then the other way.
  auto* header = w.grid()->view()->horizontalHeader();
  // Column 2 is the name. Ascending puts 可乐0, code 100006, first; descending puts 100000 (可乐6)
  // first and 100006 last.
  header->setSortIndicator(2, Qt::AscendingOrder);
  QStringList names;
  for (int r = 0; r < 7; ++r) names << w.grid()->value(r, "pm").toString();
  QStringList sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(names, sorted);
  EXPECT_EQ(w.grid()->value(0, "bm").toString(), "100006");
  header->setSortIndicator(2, Qt::DescendingOrder);
  EXPECT_EQ(w.grid()->value(0, "bm").toString(), "100000");
  EXPECT_EQ(w.grid()->value(6, "bm").toString(), "100006");

  // The rows the grid shows are those the list reads in one go, value for value.
  auto texts = [](const RowSet& rows) {
    QStringList out;
    for (const QVariantList& r : rows.rows()) {
      QStringList cells;
      for (const QVariant& v : r) cells << v.toString();
      out << cells.join(u'|');
    }
    out.sort();
    return out;
  };
  GoodsList whole(session, prompt);
  // An empty condition reads every goods in one go, the reference for the grid.
  ASSERT_TRUE(whole.find({}));
  EXPECT_EQ(w.grid()->data().columns(), whole.rows().columns());
  EXPECT_EQ(texts(w.grid()->data()), texts(whole.rows()));

  // Export writes every row in the order shown, read from the database as it writes.
  QTemporaryDir dir;
  const QString file = dir.filePath("goods.xlsx");
  QString error;
  ASSERT_TRUE(w.grid()->exportXlsx(file, &error)) << error.toStdString();
  QList<SheetRow> sheet;
  ASSERT_TRUE(readXlsxRows(file, &sheet, &error)) << error.toStdString();
  // A title row plus seven goods makes 8 sheet rows. The list is still in descending name order,
  // which is code order, so rows 1 to 7 start with 100000 to 100006.
  ASSERT_EQ(sheet.size(), 8);
  for (int r = 0; r < 7; ++r) EXPECT_EQ(sheet[r + 1].cells().value(0), QString::number(100000 + r));
  // Exporting every row must not make the grid hold more than its blocks.
  EXPECT_LE(w.list().shown().heldRows(), 2 * 2 * 2);
}

TEST_P(GoodsWindowTest, AnEditedGoodsShowsItsNewValuesInItsRow) {
  db().exec("INSERT INTO lbzl (lbid, lbname) VALUES ('01', :n)", {{"n", QStringLiteral("饮料")}});
  db().exec("INSERT INTO vendor (vid, vname) VALUES ('V1', :n)", {{"n", QStringLiteral("饮料公司")}});
  // Five goods 100000 to 100004 named 可乐0 to 可乐4, each with category 01 and vendor V1.
  for (int i = 0; i < 5; ++i)
    db().exec("INSERT INTO spzl (bm, tm, pm, sj, tj, stoped, cx, lbid, vid) VALUES (:bm, :tm, :pm, 3, 0, 0, 0, '01', 'V1')",
              {{"bm", QString::number(100000 + i)}, {"tm", QString::number(6901000 + i)},
               {"pm", QStringLiteral("可乐%1").arg(i)}});
  TFormSPZL w(session, prompt);
  w.setPaging(2, 2);
  w.resize(1000, 600);
  w.show();
  w.find();
  w.grid()->setCurrentRow(3);
  // The callback renames the current goods to 雪碧 and presses OK, rejecting the editor if it stays
  // open.
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<TFormEditSPZL*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    auto* name = dlg->findChild<QLineEdit*>("edt_pm");
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("雪碧"));
    auto* ok = dlg->findChild<QPushButton*>("btn_ok");
    ASSERT_NE(ok, nullptr);
    ok->click();
    if (dlg->isVisible()) dlg->reject();
  });
  w.findChild<QPushButton*>("btn_edit")->click();
  EXPECT_EQ(prompt.last(), QStringLiteral("修改商品资料成功"));
  // The new name must reach both the grid's data and the view's model in column 2, while row 2
  // keeps 可乐2.
  EXPECT_EQ(w.grid()->value(3, "pm").toString(), QStringLiteral("雪碧"));
  EXPECT_EQ(w.grid()->view()->model()->index(3, 2).data().toString(), QStringLiteral("雪碧"));
  EXPECT_EQ(w.grid()->value(2, "pm").toString(), QStringLiteral("可乐2"));
}

TEST_P(GoodsWindowTest, GoodsPickerShowsEveryGoodsFound) {
  // Five goods whose initials are all KL, so "kl" finds them all.
  for (int i = 0; i < 5; ++i)
    db().exec("INSERT INTO spzl (bm, tm, pm, py, sj, db) VALUES (:bm, :tm, :pm, 'KL', 3, 0)",
              {{"bm", QString::number(100000 + i)}, {"tm", QString::number(6901000 + i)},
               {"pm", QStringLiteral("可乐%1").arg(i)}});
  TFormSelectSP sp(session, prompt, "jh", false);
  sp.setPaging(2, 1);
  sp.show();
  auto* search = sp.findChild<QLineEdit*>("edt_tiaojian");
  typeText(search, "kl");
  QTest::keyClick(search, Qt::Key_Return);
  // Right after Enter only the first block of two rows is in; the rest loads while loading() is
  // true, and then all five must be listed.
  EXPECT_EQ(sp.grid()->data().rowCount(), 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sp.loading(); }));
  ASSERT_EQ(sp.grid()->data().rowCount(), 5);
  // Making the last row current makes it the chosen goods, code 100004.
  sp.grid()->setCurrentRow(4);
  ASSERT_TRUE(sp.chosen());
  EXPECT_EQ(sp.chosen()->bm, "100004");
}

TEST_P(GoodsWindowTest, LabelWindowsPrintByKeyboard) {
  db().exec("INSERT INTO spzl (bm, tm, pm, sj, hyj) VALUES ('100000', '6901001', :pm, 3.5, 3.2)",
            {{"pm", QStringLiteral("可口可乐")}});
  QStringList previews;
  int labels = 0;
  // Printing goes to this runner in place of a preview window; it records each title and counts
  // the texts naming 可口可乐.
  setPreviewRunner([&](const report::Document& doc, const QString& title, QWidget*) {
    previews << title;
    labels += doc.texts().filter(QStringLiteral("可口可乐")).size();
  });
  {
    TFormTMDY w(session, prompt);
    w.show();
    auto* code = w.findChild<QLineEdit*>("edt_CODE");
    QTest::keyClicks(code, "6901001");
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(w.findChild<DataGrid*>("DBGridEh1")->data().rowCount(), 1);
    auto* count = w.findChild<QLineEdit*>("edt_GS");
    // The count box is cleared before typing, so 3 replaces its value: three barcode labels.
    count->clear();
    QTest::keyClicks(count, "3");
    w.findChild<QPushButton*>("btn_PRINT")->click();
  }
  {
    TFormBQDY w(session, prompt);
    w.show();
    auto* code = w.findChild<QLineEdit*>("edt_CODE");
    QTest::keyClicks(code, "100000");
    QTest::keyClick(code, Qt::Key_Return);
    QTest::keyClick(code, Qt::Key_Return);  // the same goods twice: two shelf labels
    EXPECT_EQ(w.findChild<DataGrid*>("DBGridEh1")->data().rowCount(), 2);
    w.findChild<QPushButton*>("btn_PRINT")->click();
  }
  // The default preview runner is put back before the checks.
  setPreviewRunner(nullptr);
  EXPECT_EQ(previews.size(), 2);
  EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.last().toStdString();
  EXPECT_GE(labels, 5);  // three barcode labels and two shelf labels name the goods
}

KELVO_DB_TEST(GoodsWindowTest);
