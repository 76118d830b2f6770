/*
 * Checks the stock report, stock alarm, stock detail and start-up reminder windows against a small
 * fixed data set: two warehouses, two goods and three stock rows. The back-office and till copies
 * of the report differ in controls, columns, sorting and footer. Modal versions are scripted by a
 * zero-delay timer queued before the call that blocks on them. Row counts and footer sums follow
 * from the fixture's numbers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include "backoffice/ui/TFormMain.h"
#include "bills/ui/TFormKCJB.h"
#include "bills/ui/TFormKctx.h"
#include "bills/ui/TFormStock.h"
#include "bills/ui/TFormStockDetail.h"
#include "foundation/AppConfig.h"
#include "foundation/SysPara.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/OperatorBox.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

class StockWindowsTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.LoginDate = clock.today();
    db().exec("INSERT INTO ckzl (ckid, ckname, upsl, downsl, upje, downje) VALUES "
              "('01', '一号仓', 100, 1, 1000, 10), ('02', '二号仓', 100, 1, 1000, 10)");
    db().exec("INSERT INTO spzl (bm, tm, pm, sj, nokc, sx, xx) VALUES "
              "('100001', '6901', '可乐', 3, 0, 12, 5), ('100002', '6902', '雪碧', 2, 0, 100, 10)");
    // 100001 holds 10 + 6 = 16 across both warehouses and 100002 holds 3; the xj column adds up to
    // 20 + 12 + 3 = 35.
    db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES "
              "('100001', '01', 10, 2, 20), ('100001', '02', 6, 2, 12), ('100002', '01', 3, 1, 3)");
  }
  // Records a failure for a missing child but still returns null.
  template <class T>
  static T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
  }
  // Footer labels are named from footer1, so the zero-based column is shifted by one.
  static QString footer(DataGrid* grid, int column) {
    return grid->findChild<QLabel*>(QStringLiteral("footer%1").arg(column + 1))->text();
  }
};

TEST_P(StockWindowsTest, BackOfficeReportEnablesTheSearchOnlyForACondition) {
  TFormStock w(session, prompt);
  w.show();
  EXPECT_EQ(w.windowTitle(), "库存报表");
  auto* ckid = child<QComboBox>(&w, "cbb_ckid");
  auto* condition = child<QComboBox>(&w, "cbb_tiaojian");
  auto* op = child<QComboBox>(&w, "cbb_gjz");
  auto* content = child<QLineEdit>(&w, "edt_neirong");
  EXPECT_EQ(ckid->count(), 2);
  // An empty current text stands for all warehouses.
  EXPECT_TRUE(ckid->currentText().isEmpty());  // all warehouses
  EXPECT_EQ(ui::chosenOperator(op), "=");
  EXPECT_EQ(op->currentText(), QStringLiteral("等于"));
  EXPECT_TRUE(child<QPushButton>(&w, "btn_print"));
  // The list ends on 0 again to check that the boxes are disabled once more after being enabled.
  for (int i : {0, 3, 4, 0}) {
    condition->setCurrentIndex(i);
    EXPECT_EQ(op->isEnabled(), i != 0) << i;
    EXPECT_EQ(content->isEnabled(), i != 0) << i;
  }

  child<QPushButton>(&w, "btn_find")->click();
  DataGrid* grid = w.grid();
  // Three stock rows show as two, and the footers add all three: quantity 10 + 6 + 3 = 19, cost
  // 35.
  EXPECT_EQ(grid->data().rowCount(), 2);
  EXPECT_EQ(footer(grid, 4), "19.00");  // quantity
  EXPECT_EQ(footer(grid, 8), "35.00");  // cost subtotal

  // Enter in the content box runs the find.
  condition->setCurrentIndex(3);
  // With condition 3 and the like operator, the pattern keeps only 100002, which the bound edit
  // box then shows.
  content->setText(QStringLiteral("雪%"));
  ASSERT_TRUE(ui::chooseOperator(op, "like"));
  // invokeMethod emits returnPressed directly, as pressing Return would.
  QMetaObject::invokeMethod(content, "returnPressed");
  EXPECT_EQ(grid->data().rowCount(), 1);
  EXPECT_EQ(child<QLineEdit>(&w, "dbedtbm")->text(), "100002");
  EXPECT_TRUE(prompt.dbErrors.isEmpty());
}

TEST_P(StockWindowsTest, TillCopyIsReducedAndClosesWithItsButton) {
  // Queued before runFrontDesk, which blocks in the dialog; the lambda runs inside it.
  QTimer::singleShot(0, [this] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dlg);
    auto* w = dlg->findChild<TFormStock*>("TFormStock");
    ASSERT_TRUE(w);
    EXPECT_EQ(dlg->windowTitle(), "库存报表");
    EXPECT_FALSE(w->findChild<QPushButton*>("btn_print"));
    // The till copy starts with no operator chosen and has five conditions.
    EXPECT_EQ(w->findChild<QComboBox*>("cbb_gjz")->currentIndex(), -1);
    EXPECT_EQ(w->findChild<QComboBox*>("cbb_tiaojian")->count(), 5);
    w->findChild<QPushButton*>("btn_find")->click();
    DataGrid* grid = w->grid();
    EXPECT_EQ(grid->data().rowCount(), 2);
    // In the till copy sorting is off, the footer is hidden and six columns show.
    EXPECT_FALSE(grid->view()->isSortingEnabled());
    EXPECT_FALSE(grid->findChild<QWidget*>("footer")->isVisible());
    QStringList shown;
    for (const GridColumn& c : grid->columns())
      if (c.visible) shown << c.field;
    EXPECT_EQ(shown, QStringList({"bm", "tm", "pm", "dw", "kcsl", "sj"}));
    w->findChild<QPushButton*>("btn_close")->click();
  });
  TFormStock::runFrontDesk(session, prompt, nullptr);  // returns once the dialog closed
  // Once runFrontDesk has returned, no modal widget is left open.
  EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_P(StockWindowsTest, AlarmRadioSwitchesTheLimitColumnWithoutRunningAgain) {
  TFormKCJB w(session, prompt);
  w.show();
  EXPECT_EQ(w.windowTitle(), "库存警报");
  EXPECT_EQ(child<QComboBox>(&w, "cbb_ckid")->count(), 2);
  EXPECT_TRUE(child<QRadioButton>(&w, "rb_sx")->isChecked());
  // With rb_sx, only 100001 is listed: its 16 is above 12, while 100002's 3 is not above 100.
  child<QPushButton>(&w, "btn_refresh")->click();
  DataGrid* grid = w.grid();
  ASSERT_EQ(grid->data().rowCount(), 1);  // 可乐: 16 over all warehouses, above 12
  EXPECT_EQ(grid->columns()[6].field, "sx");
  EXPECT_EQ(grid->columns()[6].title, "上限");

  // The radio swaps column 6 at once but keeps the rows of the previous refresh.
  child<QRadioButton>(&w, "rb_xx")->click();
  EXPECT_EQ(grid->columns()[6].field, "xx");
  EXPECT_EQ(grid->columns()[6].title, "下限");
  EXPECT_EQ(grid->data().rowCount(), 1);
  EXPECT_EQ(grid->data().value(0, "bm").toString(), "100001");  // still the last refresh
  child<QPushButton>(&w, "btn_refresh")->click();
  ASSERT_EQ(grid->data().rowCount(), 1);
  // After refreshing under rb_xx, 100002 is listed: its 3 is below 10, while 100001's 16 is not
  // below 5.
  EXPECT_EQ(grid->data().value(0, "bm").toString(), "100002");  // 3 below 10
  child<QRadioButton>(&w, "rb_sx")->click();
  EXPECT_EQ(grid->columns()[6].field, "sx");
}

TEST_P(StockWindowsTest, DetailDialogListsTheWarehouses) {
  // Queued before showDetail, which blocks in the detail dialog until reject closes it.
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<TFormStockDetail*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle(), "详细库存");
    EXPECT_EQ(dlg->grid()->data().rowCount(), 2);
    dlg->reject();
  });
  // The window is never shown; find and selection work on it hidden.
  TFormStock w(session, prompt);
  w.findChild<QPushButton*>("btn_find")->click();
  const RowSet& rows = w.grid()->data();
  for (int r = 0; r < rows.rowCount(); ++r)
    if (rows.value(r, "bm").toString() == "100001") w.grid()->setCurrentRow(r);
  w.showDetail();
}

TEST_P(StockWindowsTest, ReminderAtStartOnlyWhenTheParameterIsOn) {
  QTemporaryDir dir;
  AppConfig config(dir.filePath("KVconfig.ini"));
  // "0" must open no reminder and "-1" must; each value gets a fresh main window on the same
  // config.
  for (const char* value : {"0", "-1"}) {
    SCOPED_TRACE(value);
    SetSysPara(db(), "kctx", value, QStringLiteral("库存提醒"));
    backoffice::TFormMain main(session, prompt, config);
    main.show();
    main.prepare();
    auto* kctx = main.findChild<TFormKctx*>("TFormKctx");
    if (QString::fromLatin1(value) == u"0") {
      EXPECT_FALSE(kctx);
      continue;
    }
    ASSERT_TRUE(kctx);
    EXPECT_TRUE(kctx->isVisible());
    EXPECT_EQ(kctx->windowTitle(), "库存提醒");
    EXPECT_EQ(kctx->grid()->data().rowCount(), 2);
    // The reminder's footers carry the report's totals: quantity 19 and value 35.
    EXPECT_EQ(footer(kctx->grid(), 4), "19.00");  // stock quantity
    EXPECT_EQ(footer(kctx->grid(), 7), "35.00");  // stock value
  }
}

KELVO_DB_TEST(StockWindowsTest);
