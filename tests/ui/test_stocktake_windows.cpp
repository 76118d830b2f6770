/*
 * Walks one stocktake through its windows on the demo database. Warehouse "02" is registered, then
 * counted at the till and from a handheld file in the back office. A retail sale comes in between,
 * then the review that applies the counts. Modal pickers, line dialogs and questions are answered
 * by lambdas queued with a zero-delay timer before the click that opens them. The fixture's qty,
 * value and cost read warehouse "02" by default, and stock and the movement log are compared with
 * snapshots taken before registration.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <tuple>

#include "bills/ui/TFormPDDJ.h"
#include "bills/ui/TFormPDSJCX.h"
#include "bills/ui/TFormPDSJSR.h"
#include "foundation/Db.h"
#include "foundation/schema/RetailStock.h"
#include "foundation/schema/Schema.h"
#include "foundation/ui/DataGrid.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// Queue this before the opening call. The lambda runs inside the modal loop and closes a dialog
// left open, so the blocked call returns even after a failed assertion.
void inModal(std::function<void(QWidget*)> play) {
  QTimer::singleShot(0, [play] {
    QWidget* m = QApplication::activeModalWidget();
    ASSERT_NE(m, nullptr);
    play(m);
    if (m->isVisible()) m->close();
  });
}
// Records a failure for a missing child yet returns null.
template <class T>
T* child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}
void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
// Confirms the first row whose field equals value with Return. No match records a failure and
// leaves the dialog for inModal to close.
void pickRow(QWidget* picker, const char* field, const QString& value) {
  auto* grid = child<DataGrid>(picker, "DBGridEh1");
  for (int r = 0; r < grid->data().rowCount(); ++r)
    if (grid->data().value(r, field).toString() == value) {
      grid->setCurrentRow(r);
      enter(grid->view());
      return;
    }
  ADD_FAILURE() << "no row " << value.toStdString();
}
void typeQuantity(QWidget* dialog, const char* sl) {
  auto* e = child<QLineEdit>(dialog, "edt_sl");
  // Select-all makes the typed quantity replace the default; Return and OK then confirm the line.
  e->selectAll();
  QTest::keyClicks(e, sl);
  enter(e);
  QTest::mouseClick(child<QPushButton>(dialog, "btn_ok"), Qt::LeftButton);
}
// Pictures go to KELVO_SCREENSHOT_DIR, or to the temp folder when it is unset.
QString out(const char* file) { return QDir(qEnvironmentVariable("KELVO_SCREENSHOT_DIR", QDir::tempPath())).filePath(file); }
}  // namespace

class StocktakeWindowsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    schema::addDemoData(db(), clock, adminHash());
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.MachineNo = "01";
    session.LoginDate = QDate(2026, 12, 12);
  }
  // Sums kcsl with COALESCE, so a missing stock row reads 0.
  Money qty(const QString& bm, const QString& ck = "02") {
    return Money::fromVariant(db().scalar("SELECT COALESCE(SUM(kcsl), 0) FROM stock WHERE bm = :bm AND ckid = :ck",
                                          {{"bm", bm}, {"ck", ck}}));
  }
  Money value(const QString& bm, const QString& ck = "02") {
    return Money::fromVariant(db().scalar("SELECT xj FROM stock WHERE bm = :bm AND ckid = :ck", {{"bm", bm}, {"ck", ck}}));
  }
  Money cost(const QString& bm, const QString& ck = "02") {
    return Money::fromVariant(db().scalar("SELECT cbj FROM stock WHERE bm = :bm AND ckid = :ck", {{"bm", bm}, {"ck", ck}}));
  }
};

// The shop counts its store "02": registered, two goods counted at the till, a third from
// a handheld file, one of them sold meanwhile, then reviewed without the uncounted goods.
TEST_P(StocktakeWindowsTest, RegisterCountAtTheTillAndFromAFileSellAndReview) {
  // The file's goods has a barcode; the last goods is counted by nobody.
  const QString fileBm =
      db().scalar("SELECT MIN(bm) FROM spzl WHERE COALESCE(tm, '') <> '' AND bm NOT IN ('100000', '100001')").toString();
  // This barcode is what the import file below carries.
  const QString tm = db().scalar("SELECT tm FROM spzl WHERE bm = :bm", {{"bm", fileBm}}).toString();
  // The highest code is counted by nobody, so the review must leave its stock as it was.
  const QString last = db().scalar("SELECT MAX(bm) FROM spzl").toString();
  // The count bounds the first screen of the review's lower grid.
  const int goods = db().scalar("SELECT COUNT(*) FROM spzl WHERE COALESCE(db, 0) = 0").toInt();
  // Snapshots taken before registration; the movement log is checked against them, not against
  // later stock.
  const Money a0 = qty("100000"), b0 = qty("100001"), c0 = qty(fileBm), d0 = qty(last);
  {
    TFormPDDJ reg(session, prompt);
    reg.show();
    EXPECT_TRUE(reg.lbl1->text().contains("不同的仓库要分开盘点"));
    // OK before a warehouse is chosen is refused.
    QTest::mouseClick(reg.btn_ok, Qt::LeftButton);
    EXPECT_EQ(prompt.last(), "请选择仓库");
    inModal([](QWidget* d) { pickRow(d, "ckid", "02"); });
    QTest::mouseClick(reg.btn_SELECTCK, Qt::LeftButton);
    EXPECT_EQ(reg.edt_ckid->text(), "02");
    // After the pick, the number box holds the value reused as reg below.
    EXPECT_EQ(reg.edt_dh->text(), "2026121201093015");
    EXPECT_TRUE(reg.grab().save(out("stocktake_registration.png")));
    QTest::mouseClick(reg.btn_ok, Qt::LeftButton);
    EXPECT_EQ(prompt.last(), "盘点登记成功，可以开始盘点了");
    EXPECT_EQ(reg.result(), QDialog::Accepted);
  }
  const QString reg = "2026121201093015";

  // At the till: a modal window, no import, no cost column; the picker says "选定".
  clock.advance(1000);
  // Machine "07" gives the till form of the entry window.
  session.MachineNo = "07";
  bool importer = true;
  QStringList shown;
  QString ok;
  inModal([&](QWidget* dlg) {
    auto* w = dlg->findChild<TFormPDSJSR*>();
    ASSERT_TRUE(w);
    importer = w->btn_pdj != nullptr;
    for (const GridColumn& c : w->grid()->columns())
      if (c.visible) shown << c.field;
    // The registration picker is queued before btn_add, which opens it; its OK text is kept for
    // the check.
    inModal([&](QWidget* picker) {
      ok = child<QPushButton>(picker, "btn_ok")->text();
      pickRow(picker, "dh", reg);
    });
    w->btn_add->click();
    EXPECT_EQ(w->edt_pddjdh->text(), reg);
    EXPECT_EQ(w->edt_ckid->text(), "02");
    // Each line dialog is queued before the Return that opens it.
    inModal([](QWidget* line) { typeQuantity(line, "4"); });
    w->edt_mohu->setText("100000");
    enter(w->edt_mohu);
    inModal([](QWidget* line) { typeQuantity(line, "7"); });
    w->edt_mohu->setText("100001");
    enter(w->edt_mohu);
    // No line dialog is queued for the repeat; it is refused with a message, leaving two rows.
    w->edt_mohu->setText("100001");  // again: refused
    enter(w->edt_mohu);
    EXPECT_EQ(w->grid()->data().rowCount(), 2);
    w->btn_inure->click();
    EXPECT_TRUE(w->chk_inure->isChecked());
    w->btn_close->click();
  });
  // execAtTill blocks while the outer script runs and returns Rejected after btn_close.
  EXPECT_EQ(TFormBill::execAtTill(new TFormPDSJSR(session, prompt, true), prompt, false, nullptr), QDialog::Rejected);
  EXPECT_FALSE(importer);
  EXPECT_EQ(ok, "选定");
  EXPECT_EQ(shown, (QStringList{"bm", "tm", "pm", "guige", "dw", "sj", "factsl"}));
  EXPECT_TRUE(prompt.messages.contains("此商品已存在，不允许在同一张单中出现重复的商品"));
  EXPECT_EQ(prompt.last(), "生效成功");
  // Posting a count leaves stock unchanged; only the review applies it.
  EXPECT_EQ(qty("100000"), a0);  // posting a count moves nothing

  // Back office: a handheld file for the third goods, by barcode, twice.
  clock.advance(1000);
  session.MachineNo = "01";
  TFormPDSJSR entry(session, prompt);
  entry.resize(1000, 700);
  entry.show();
  inModal([&](QWidget* picker) { pickRow(picker, "dh", reg); });
  QTest::mouseClick(entry.btn_add, Qt::LeftButton);
  ASSERT_TRUE(entry.btn_pdj);
  // Two lines with one barcode add up: 3 + 2 gives one row of 5, while the label counts two
  // imported lines.
  ASSERT_TRUE(entry.importBytes((tm + ",3\r\n" + tm + ",2\r\n").toUtf8()));
  EXPECT_EQ(prompt.last(), "导入成功");
  EXPECT_TRUE(entry.lbl_tot->isVisible());
  EXPECT_EQ(entry.lbl_tot->text(), "从文件导入的数据共有:2");
  ASSERT_EQ(entry.grid()->data().rowCount(), 1);
  EXPECT_EQ(Money::fromVariant(entry.grid()->data().value(0, "factsl")), Money::fromDouble(5));
  QTest::mouseClick(entry.btn_inure, Qt::LeftButton);
  EXPECT_EQ(prompt.last(), "生效成功");
  EXPECT_TRUE(entry.grab().save(out("stocktake_entry.png")));

  // Sold at the till meanwhile: 1 of the first goods.
  db().exec("INSERT INTO SaleMaster_temp (dh, xstime, ckid, js, upload) VALUES ('S1', :t, '02', 1, 1)", {{"t", clock.now()}});
  db().exec("INSERT INTO SaleDetail_temp (dh, bm, sl, jj, upload) VALUES ('S1', '100000', 1, 1, 1)");
  reduceStockForRetailSale(db(), "S1");

  TFormPDSJCX q(session, prompt);
  q.resize(1024, 700);
  q.show();
  // Unchecked, the list holds only registrations not yet reviewed, here one.
  q.chk_ysh->setChecked(false);
  QTest::mouseClick(q.btn_refresh, Qt::LeftButton);
  ASSERT_EQ(q.DBGridEh1->data().rowCount(), 1);
  EXPECT_EQ(q.currentRegistration(), reg);
  // Unfiltered, the lower grid shows every goods up to 200 rows; btn_YPD narrows it to the three
  // counted.
  EXPECT_EQ(q.DBGridEh2->data().rowCount(), std::min(goods, 200));  // the first screen of every goods
  QTest::mouseClick(q.btn_YPD, Qt::LeftButton);
  EXPECT_EQ(q.DBGridEh2->data().rowCount(), 3);
  EXPECT_TRUE(q.grab().save(out("stocktake_query.png")));

  // The question raised by btn_INURE is answered with its btn_hl button, queued before the click.
  inModal([](QWidget* ask) { QTest::mouseClick(child<QPushButton>(ask, "btn_hl"), Qt::LeftButton); });
  QTest::mouseClick(q.btn_INURE, Qt::LeftButton);
  EXPECT_EQ(prompt.last(), "审核成功") << prompt.messages.join('|').toStdString();
  EXPECT_EQ(q.DBGridEh1->data().rowCount(), 0);  // reviewed: out of the open list

  // Counted minus snapshot, on top of the sale.
  EXPECT_EQ(qty("100000"), Money::fromDouble(4) - Money::fromDouble(1));
  EXPECT_EQ(qty("100001"), Money::fromDouble(7));
  EXPECT_EQ(qty(fileBm), Money::fromDouble(5));
  // The uncounted goods keeps its stock.
  EXPECT_EQ(qty(last), d0);
  // Stock value is recomputed as quantity × cost.
  EXPECT_EQ(value("100000"), qty("100000") * cost("100000"));
  EXPECT_EQ(value(fileBm), qty(fileBm) * cost(fileBm));
  QSqlQuery log = db().exec("SELECT bm, sl FROM spjcjl WHERE bz = '盘点输入' AND dh = :dh ORDER BY bm", {{"dh", reg}});
  QStringList moves;
  while (log.next()) moves << log.value(0).toString() + ":" + Money::fromVariant(log.value(1)).toString(0);
  QStringList expected;
  // Each expected log entry is counted minus the snapshot taken before the sale; with a0 = 10 and
  // 4 counted it reads "100000:-6". Goods whose count equals the snapshot get no entry.
  for (const auto& [bm, before, counted] :
       {std::tuple{QStringLiteral("100000"), a0, 4}, {QStringLiteral("100001"), b0, 7}, {fileBm, c0, 5}})
    if (Money::fromDouble(counted) != before) expected << bm + ":" + (Money::fromDouble(counted) - before).toString(0);
  // The query orders by bm, so the expected list is sorted the same way.
  expected.sort();
  EXPECT_EQ(moves, expected);

  // A second review from the same list is refused by the database's state.
  q.chk_ysh->setChecked(true);
  QTest::mouseClick(q.btn_refresh, Qt::LeftButton);
  ASSERT_EQ(q.DBGridEh1->data().rowCount(), 1);
  QTest::mouseClick(q.btn_INURE, Qt::LeftButton);
  EXPECT_EQ(prompt.last(), "此单已审核，不能操作");
}

KELVO_DB_TEST(StocktakeWindowsTest);
