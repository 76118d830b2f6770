/*
 * Drives the stock bill windows on the demo database as a user would, with clicks, keys and
 * pickers, then checks stock and the movement log in the database. The windows covered are
 * transfer, scrap, stock change and their query. Picker and line dialogs are modal, so a scripted
 * answer is queued with a zero-delay timer before the click that opens the dialog. That click
 * blocks until the dialog closes, and the queued lambda runs inside the dialog's event loop.
 * Printing goes through a replaceable preview runner that captures the document's texts and writes
 * it as PDF and image. The till form and the main window's menu and navigation entries are checked
 * on SQLite only.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "backoffice/ui/TFormDAOHANG.h"
#include "backoffice/ui/TFormMain.h"
#include "bills/ui/TFormBFGL.h"
#include "bills/ui/TFormDBGL.h"
#include "bills/ui/TFormKCBG.h"
#include "bills/ui/TFormZYBFCX.h"
#include "foundation/AppConfig.h"
#include "foundation/Db.h"
#include "foundation/ReportRender.h"
#include "foundation/schema/Schema.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Printing.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// Call this before the action that opens the dialog, since that action blocks. A failed ASSERT
// only leaves the lambda, and the dialog is still closed below so the blocked call returns.
void inModal(std::function<void(QWidget*)> play) {
  QTimer::singleShot(0, [play] {
    QWidget* m = QApplication::activeModalWidget();
    ASSERT_NE(m, nullptr);
    play(m);
    // Closing a dialog the script left open unblocks the caller even when play stopped midway.
    if (m->isVisible()) m->close();
  });
}
// Records a failure for a missing child but still returns null to the caller.
template <class T>
T* child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}
// Return is sent as a real key event so the widget's own key handling runs.
void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
// Chooses the warehouse with this code in the picker.
void pickCode(QWidget* picker, const QString& code) {
  // Makes the matching row current and confirms it with Return on the view. A missing code records
  // a failure and leaves the dialog for inModal to close.
  auto* grid = child<DataGrid>(picker, "DBGridEh1");
  for (int r = 0; r < grid->data().rowCount(); ++r)
    if (grid->data().value(r, "ckid").toString() == code) {
      grid->setCurrentRow(r);
      enter(grid->view());
      return;
    }
  ADD_FAILURE() << "no warehouse " << code.toStdString();
}
void typeQuantity(QWidget* dialog, const char* sl) {
  auto* e = child<QLineEdit>(dialog, "edt_sl");
  // Select-all makes the typed quantity replace the box's content instead of appending to it.
  e->selectAll();
  QTest::keyClicks(e, sl);
  enter(e);
  // Return in the box is followed by an explicit OK click to confirm the line.
  QTest::mouseClick(child<QPushButton>(dialog, "btn_ok"), Qt::LeftButton);
}
Money sum(Db& db, const QString& sql, const Params& p = {}) { return Money::fromVariant(db.scalar(sql, p)); }
// Output goes to KELVO_SCREENSHOT_DIR, or to the system temp folder when it is unset.
QString out(const char* file) { return QDir(qEnvironmentVariable("KELVO_SCREENSHOT_DIR", QDir::tempPath())).filePath(file); }
QStringList printTo(QPushButton* print, const char* name) {
  QStringList texts;
  // The runner replaces the preview: it keeps the document's texts and writes name.pdf and
  // name.png under out().
  setPreviewRunner([&](const report::Document& doc, const QString&, QWidget*) {
    texts = doc.texts();
    report::writePdf(doc, out((QString::fromLatin1(name) + ".pdf").toUtf8().constData()));
    report::writeImage(doc, out((QString::fromLatin1(name) + ".png").toUtf8().constData()));
  });
  QTest::mouseClick(print, Qt::LeftButton);
  // Cleared right after the click because the runner holds texts by reference, and later prints
  // must not reach this frame.
  setPreviewRunner(nullptr);
  return texts;
}
}  // namespace

class StockBillWindowsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    // The tests rely on the demo data for warehouses "01" to "03" and goods 100000 and 100001.
    schema::addDemoData(db(), clock, adminHash());
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.MachineNo = "01";
    session.LoginDate = QDate(2026, 12, 12);
  }
  Money qty(const QString& bm, const QString& ck) {
    // COALESCE turns a missing stock row into 0 rather than null.
    return sum(db(), "SELECT COALESCE(SUM(kcsl), 0) FROM stock WHERE bm = :bm AND ckid = :ck", {{"bm", bm}, {"ck", ck}});
  }
};

// On the demo shop: 4 of a goods moved from the main store to the shop by keyboard, the
// same goods entered again (its quantity replaced by 5), posted, printed, copied to a third
// warehouse through the picker.
TEST_P(StockBillWindowsTest, TransferBetweenTwoDemoWarehouses) {
  // Starting quantities are kept so the posted move is checked as a difference, whatever the demo
  // data holds.
  const Money from0 = qty("100000", "01"), to0 = qty("100000", "02");
  TFormDBGL w(session, prompt);
  w.resize(1000, 640);
  w.show();
  EXPECT_EQ(w.windowTitle(), "调拨管理");
  QTest::mouseClick(w.btn_add, Qt::LeftButton);
  // Queued before the click it answers: the picker opened by btn_selectck chooses "01".
  inModal([](QWidget* d) { pickCode(d, "01"); });
  QTest::mouseClick(w.btn_selectck, Qt::LeftButton);
  // Choosing "01" again as the second warehouse is refused and leaves the field empty.
  inModal([](QWidget* d) { pickCode(d, "01"); });
  QTest::mouseClick(w.btn_selectdjck, Qt::LeftButton);
  EXPECT_EQ(prompt.last(), "进出仓库不可一样");
  EXPECT_TRUE(w.edt_djckid->text().isEmpty());
  inModal([](QWidget* d) { pickCode(d, "02"); });
  QTest::mouseClick(w.btn_selectdjck, Qt::LeftButton);
  EXPECT_EQ(w.edt_djckid->text(), "02");
  // Answers the line dialog that Return in the search box opens: the cost box must be disabled,
  // then 4 is entered.
  inModal([](QWidget* d) {
    EXPECT_FALSE(child<QLineEdit>(d, "edt_jj")->isEnabled());
    typeQuantity(d, "4");
  });
  w.edt_mohu->setText("100000");
  enter(w.edt_mohu);
  // The same goods again: the dialog opens once more and 5 replaces the 4, leaving one row.
  inModal([](QWidget* d) { typeQuantity(d, "5"); });
  w.edt_mohu->setText("100000");
  enter(w.edt_mohu);
  ASSERT_EQ(w.grid()->data().rowCount(), 1);
  EXPECT_TRUE(prompt.messages.contains("此商品已存在,回车确定将弹出窗口,请累加数量"));
  w.edt_bz->setText("门店补货");
  // setText does not emit editingFinished, so it is emitted by hand to store the remark.
  emit w.edt_bz->editingFinished();

  prompt.answers = {true};
  QTest::mouseClick(w.btn_inure, Qt::LeftButton);
  ASSERT_EQ(prompt.last(), "生效成功");
  EXPECT_TRUE(w.chk_inure->isChecked());
  // Stock moves by 5, not 4 + 5, because the second entry replaced the quantity.
  EXPECT_EQ(qty("100000", "01"), from0 - Money::fromDouble(5));
  EXPECT_EQ(qty("100000", "02"), to0 + Money::fromDouble(5));
  EXPECT_EQ(db().scalar("SELECT bz FROM dbzd").toString(), "门店补货");

  // printTo captures the printed texts, so the title and both warehouse names can be searched.
  const QStringList texts = printTo(w.btn_print, "transfer");
  EXPECT_TRUE(texts.join(' ').contains("仓库调拨单"));
  EXPECT_TRUE(texts.join(' ').contains("总仓")) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.join(' ').contains("门店"));

  ASSERT_TRUE(w.btn_copyDj);
  // The picker opened by the copy button takes "03"; the copy is a new bill with inure = 0 for
  // that warehouse.
  inModal([](QWidget* d) { pickCode(d, "03"); });
  QTest::mouseClick(w.btn_copyDj, Qt::LeftButton);
  EXPECT_TRUE(prompt.last().startsWith("复制成功")) << prompt.last().toStdString();
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM dbzd WHERE djckid = '03' AND inure = 0").toInt(), 1);
  EXPECT_TRUE(w.grab().save(out("transfer_window.png")));
}

// Scrap one goods, then correct another's stock by a stock change; the notice opens it.
TEST_P(StockBillWindowsTest, ScrapOneAndCorrectOneByAStockChange) {
  // Quantity of 100001 in "02" before scrapping, the base for the checks that follow.
  const Money before = qty("100001", "02");
  {
    TFormBFGL w(session, prompt);
    w.show();
    QTest::mouseClick(w.btn_add, Qt::LeftButton);
    inModal([](QWidget* d) { pickCode(d, "02"); });
    QTest::mouseClick(w.btn_selectck, Qt::LeftButton);
    inModal([](QWidget* d) { typeQuantity(d, "1"); });
    w.edt_mohu->setText("100001");
    enter(w.edt_mohu);
    prompt.answers = {true};
    QTest::mouseClick(w.btn_inure, Qt::LeftButton);
    // Posting the scrap lowers stock by the 1 entered.
    ASSERT_EQ(prompt.last(), "单据生效成功");
    EXPECT_EQ(qty("100001", "02"), before - Money::fromDouble(1));
    EXPECT_TRUE(printTo(w.btn_print, "scrap").join(' ').contains("报废单"));
  }
  {
    TFormZYBFCX q(session, prompt);
    q.show();
    // rb_bf lists the one scrapped line; rb_zy lists nothing, as no bill of that kind exists.
    q.rb_bf->setChecked(true);
    q.refresh();
    ASSERT_EQ(q.grid()->data().rowCount(), 1);
    EXPECT_EQ(q.grid()->data().value(0, "bm").toString(), "100001");
    q.rb_zy->setChecked(true);
    q.refresh();
    EXPECT_EQ(q.grid()->data().rowCount(), 0);
  }
  // Cleared so the notice shown when the window opens is the only message.
  prompt.clear();
  TFormKCBG w(session, prompt);
  w.show();
  // The short wait lets queued events run before the messages are checked.
  QTest::qWait(20);
  EXPECT_EQ(prompt.messages, QStringList{TFormKCBG::kNotice});
  QTest::mouseClick(w.btn_add, Qt::LeftButton);
  inModal([](QWidget* d) { pickCode(d, "02"); });
  QTest::mouseClick(w.btn_selectck, Qt::LeftButton);
  inModal([](QWidget* d) { typeQuantity(d, "7"); });
  w.edt_mohu->setText("100001");
  enter(w.edt_mohu);
  ASSERT_EQ(w.grid()->data().rowCount(), 1);
  QTest::mouseClick(w.btn_inure, Qt::LeftButton);
  ASSERT_EQ(prompt.last(), "生效成功");
  EXPECT_EQ(qty("100001", "02"), Money::fromDouble(7));
  // The 7 entered is the new level, and the log holds the change: with 10 in stock, the scrap
  // leaves 9 and the log records 7 − 9 = −2.
  EXPECT_EQ(sum(db(), "SELECT sl FROM spjcjl WHERE bz = '库存变更'"), Money::fromDouble(7) - (before - Money::fromDouble(1)));
  EXPECT_TRUE(w.grab().save(out("stock_change_window.png")));
}

// The till's transfer: a dialog without copy, cost and retail columns hidden, the line
// dialog without price and amount boxes.
TEST_P(StockBillWindowsTest, TransferAtTheTill) {
  // Only layout is checked, so other engines are skipped.
  if (GetParam() != Engine::SQLite) GTEST_SKIP() << "window layout only";
  session.MachineNo = "07";  // the till's machine number
  QStringList shown;
  bool copy = true, priceShown = true;
  // The outer script runs inside the dialog that execAtTill opens below. The line-dialog script is
  // nested and queued before the Return that opens it.
  inModal([&](QWidget* d) {
    auto* form = d->findChild<TFormDBGL*>();
    ASSERT_TRUE(form);
    // Copy counts as present if either the member pointer or a child named btn_copyDj exists.
    copy = form->btn_copyDj != nullptr || d->findChild<QPushButton*>("btn_copyDj");
    for (const GridColumn& c : form->grid()->columns())
      if (c.visible) shown << c.field;
    form->btn_add->click();
    // Warehouses are set through the bill's logic instead of pickers.
    form->logic().setWarehouse({"02", "门店"});
    form->logic().setSecondWarehouse({"01", "总仓"});
    inModal([&](QWidget* line) {
      priceShown = child<QLineEdit>(line, "edt_jj")->isVisible();
      typeQuantity(line, "2");
    });
    form->edt_mohu->setText("100000");
    enter(form->edt_mohu);
    EXPECT_EQ(form->grid()->data().rowCount(), 1);
    // Closing the form ends the modal with Rejected, which execAtTill returns.
    form->btn_close->click();
  });
  EXPECT_EQ(TFormBill::execAtTill(new TFormDBGL(session, prompt, true), prompt, false, nullptr), QDialog::Rejected);
  EXPECT_FALSE(copy);
  EXPECT_FALSE(priceShown);
  EXPECT_EQ(shown, (QStringList{"bm", "tm", "pm", "guige", "dw", "sl"}));
  // Characters 8–9 of the bill number carry the session's machine number, "07" here.
  EXPECT_EQ(db().scalar("SELECT dh FROM dbzd").toString().mid(8, 2), "07");
}

// The menu items, the navigation button and the rights.
TEST_P(StockBillWindowsTest, MenuItemsAndNavigationOpenTheWindows) {
  if (GetParam() != Engine::SQLite) GTEST_SKIP() << "the menu does not depend on the engine";
  QTemporaryDir dir;
  // AppConfig points at a file inside a temporary folder that is deleted after the test.
  AppConfig config(dir.filePath("KVconfig.ini"));
  backoffice::TFormMain main(session, prompt, config);
  main.resize(1000, 700);
  main.show();
  // prepare runs after show and before any action is run.
  main.prepare();
  const std::pair<const char*, const char*> items[] = {{"actDBGL", "TFormDBGL"},   {"actKCBG", "TFormKCBG"},
                                                       {"actBFGL", "TFormBFGL"},   {"actZIYONG", "TFormZYGL"},
                                                       {"actZYBFCX", "TFormZYBFCX"}};
  // Each action must exist, open a child window under the same name, and host a form with the
  // expected object name.
  for (auto [action, form] : items) {
    SCOPED_TRACE(action);
    ASSERT_TRUE(main.action(action));
    main.run(action);
    ASSERT_TRUE(main.childWindow(action));
    EXPECT_EQ(main.childWindow(action)->widget()->objectName(), form);
  }
  // N73 opens the navigation page, whose transfer button must be present and enabled.
  main.run("N73");
  auto* nav = qobject_cast<backoffice::TFormDAOHANG*>(main.childWindow("N73")->widget());
  ASSERT_TRUE(nav);
  ASSERT_TRUE(nav->button("btn_ckdb"));
  EXPECT_TRUE(nav->button("btn_ckdb")->isEnabled());
}

KELVO_DB_TEST(StockBillWindowsTest);
