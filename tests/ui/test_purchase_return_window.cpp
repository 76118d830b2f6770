/*
 * Drives the purchase-return bill window and the shared bill window behind it through real widgets
 * against the fixture's database, once per engine the fixture offers. Small helpers script the
 * modal dialogs: inModal queues a callback that runs inside the next modal loop, and pickRow and
 * typeQuantity press the keys and buttons a person would. The first test receives goods through
 * the purchase window's logic, then returns part of them by keyboard, posts the return, checks
 * stock, cost and the movement log, and prints through a captured preview. The other tests open
 * the window from the menu and the navigation page, and check the till's transfer kind.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "backoffice/ui/TFormDAOHANG.h"
#include "backoffice/ui/TFormMain.h"
#include "bills/ui/TFormCGJH.h"
#include "bills/Transfer.h"
#include "bills/ui/TFormCGTH.h"
#include "foundation/AppConfig.h"
#include "foundation/Db.h"
#include "foundation/NumberText.h"
#include "foundation/ReportRender.h"
#include "foundation/schema/Schema.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Printing.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// A zero-delay single shot fires only once an event loop runs, which here is the modal loop
// started by the next blocking click or key. So inModal must be called just before the action that
// opens its dialog. If play leaves the dialog open it is closed, so the blocking call still
// returns. The ASSERT inside only leaves this lambda, not the test.
void inModal(std::function<void(QWidget*)> play) {
  QTimer::singleShot(0, [play] {
    QWidget* m = QApplication::activeModalWidget();
    ASSERT_NE(m, nullptr);
    play(m);
    if (m->isVisible()) m->close();
  });
}
// Looks a child up by object name. A missing child records a failure that names it, and the caller
// gets the null result.
template <class T>
T* child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}
void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
// Makes the row current in the picker's grid, then presses Return on the grid's view to accept
// that row. With too few rows the ASSERT leaves only this helper.
void pickRow(QWidget* picker, int row) {
  auto* grid = child<DataGrid>(picker, "DBGridEh1");
  ASSERT_GT(grid->data().rowCount(), row);
  grid->setCurrentRow(row);
  enter(grid->view());
}
// Types a quantity into the line dialog and presses OK.
void typeQuantity(QWidget* dialog, const char* sl) {
  auto* e = child<QLineEdit>(dialog, "edt_sl");
  // Selecting first makes the typed text replace what the edit holds instead of being appended to
  // it.
  e->selectAll();
  QTest::keyClicks(e, sl);
  enter(e);
  QTest::mouseClick(child<QPushButton>(dialog, "btn_ok"), Qt::LeftButton);
}
// Quantities and amounts alike are read as Money, so they compare with the Money values the test
// builds with Money::fromDouble.
Money sum(Db& db, const QString& sql) { return Money::fromVariant(db.scalar(sql)); }
}  // namespace

class PurchaseReturnWindowTest : public DbTest {};

// On the demo shop: three goods received, two of them sent back to the vendor through the
// return window by keyboard, posted and printed (PDF and picture in KELVO_SCREENSHOT_DIR).
TEST_P(PurchaseReturnWindowTest, ReceiveThreeReturnTwoAndPrint) {
  // The demo data supplies goods 100000 to 100002, warehouses and vendors. MIN picks the same
  // warehouse and vendor on every run.
  schema::addDemoData(db(), clock, adminHash());
  session.CurrentUserId = "ADMIN";
  session.CurrentUserName = "管理员";
  session.LoginDate = QDate(2026, 12, 12);
  const QString ck = db().scalar("SELECT MIN(ckid) FROM ckzl").toString();
  const QString vid = db().scalar("SELECT MIN(vid) FROM vendor").toString();
  {
    // Receives 12 of each of the three goods at their purchase price, each line's total being jj ×
    // 12, so the warehouse has stock to send back.
    TFormCGJH in(session, prompt);
    in.btn_add->click();
    in.logic().setWarehouse({ck, QString()});
    in.logic().setPartner({vid, QString()});
    for (const char* bm : {"100000", "100001", "100002"}) {
      auto line = in.logic().prepareAdd(QString::fromLatin1(bm));
      ASSERT_TRUE(line) << bm;
      in.logic().addLine({line->bm, Money::fromDouble(12), line->jj, line->jj * Money::fromDouble(12), line->sj});
    }
    // Supplies the yes to the posting confirmation that post() asks for.
    prompt.answers = {true};
    in.post();
    ASSERT_EQ(prompt.last(), "单据生效成功");
  }
  // Total stock of one code in the chosen warehouse, summed over all of its stock rows.
  const auto qty = [&](const char* bm) {
    return sum(db(), QStringLiteral("SELECT SUM(kcsl) FROM stock WHERE bm = '%1' AND ckid = '%2'").arg(bm, ck));
  };
  // Baselines are taken after the receipt, so each later check compares against the stock the
  // return starts from.
  const Money before0 = qty("100000"), before1 = qty("100001"), before2 = qty("100002");
  const Money cost0 = sum(db(), "SELECT MAX(cbj) FROM stock WHERE bm = '100000'");
  const Money jj0 = sum(db(), "SELECT jj FROM spzl WHERE bm = '100000'");
  const QString vendorOf0 = db().scalar("SELECT vid FROM spzl WHERE bm = '100000'").toString();

  // One minute later on the test clock, so the return is stamped after the receipt.
  clock.advance(60 * 1000);
  prompt.clear();
  TFormCGTH w(session, prompt);
  w.resize(1000, 640);
  w.show();
  EXPECT_EQ(w.windowTitle(), "采购退货");
  EXPECT_FALSE(w.findChild<QPushButton*>("btn_barcode"));  // no label buttons on a return
  // Starting a new bill fills in its number, which the movement-log check further down relies on.
  QTest::mouseClick(w.btn_add, Qt::LeftButton);
  ASSERT_FALSE(w.edt_dh->text().isEmpty());
  // The goods before the warehouse: they still leave the warehouse chosen afterwards.
  inModal([](QWidget* d) {
    // A positive quantity is refused; the dialog stays for a negative one.
    typeQuantity(d, "3");
    typeQuantity(d, "-3");
  });
  // An exact code opens the quantity dialog queued above directly, with no goods picker in
  // between. Each later inModal is queued just before the click or key that opens its own dialog.
  w.edt_mohu->setText("100000");
  enter(w.edt_mohu);
  // Runs in the warehouse picker that the click on the next line opens, and takes its first row.
  inModal([](QWidget* d) { pickRow(d, 0); });
  QTest::mouseClick(w.btn_selectck, Qt::LeftButton);
  EXPECT_EQ(w.edt_ckid->text(), ck);
  inModal([](QWidget* d) {
    // Return in the picker's search box runs the search; the first vendor found is then picked.
    enter(child<QLineEdit>(d, "edt_tiaojian"));
    pickRow(d, 0);
  });
  QTest::mouseClick(w.btn_partner, Qt::LeftButton);
  EXPECT_FALSE(w.edt_partnerId->text().isEmpty());
  inModal([](QWidget* d) { typeQuantity(d, "-2"); });
  // The third goods, 100002, is entered by its barcode rather than its code. Its quantity dialog
  // receives the -2 queued above.
  w.edt_mohu->setText(db().scalar("SELECT tm FROM spzl WHERE bm = '100002'").toString());
  enter(w.edt_mohu);
  // Two lines: 100000 at -3 and 100002 at -2.
  ASSERT_EQ(w.grid()->data().rowCount(), 2);
  // The refused "3" left this message behind.
  EXPECT_TRUE(prompt.messages.contains("退货数量只能是负数"));

  prompt.answers = {true};
  QTest::mouseClick(w.btn_inure, Qt::LeftButton);
  ASSERT_EQ(prompt.last(), "单据生效成功");
  // After posting, the bill shows as effective and goods entry is locked.
  EXPECT_TRUE(w.chk_inure->isChecked());
  EXPECT_FALSE(w.edt_mohu->isEnabled());

  // Stock: 3 and 2 fewer, the third goods untouched; value = quantity x unchanged cost.
  EXPECT_EQ(qty("100000"), before0 - Money::fromDouble(3));
  EXPECT_EQ(qty("100001"), before1);
  EXPECT_EQ(qty("100002"), before2 - Money::fromDouble(2));
  EXPECT_EQ(sum(db(), "SELECT MAX(cbj) FROM stock WHERE bm = '100000'"), cost0);
  // The stock value is rebuilt from the cost. For example, a remaining 9 at a cost of 2.50 gives
  // 22.50.
  EXPECT_EQ(sum(db(), QStringLiteral("SELECT xj FROM stock WHERE bm = '100000' AND ckid = '%1'").arg(ck)),
            (before0 - Money::fromDouble(3)) * cost0);
  // Posting the return leaves the goods record alone: its purchase price and its vendor stay as
  // they were.
  EXPECT_EQ(sum(db(), "SELECT jj FROM spzl WHERE bm = '100000'"), jj0);
  EXPECT_EQ(db().scalar("SELECT vid FROM spzl WHERE bm = '100000'").toString(), vendorOf0);
  // The movement log: the two returned lines, negative, with the return's number.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl WHERE bz = '采购退货' AND dh = :dh", {{"dh", w.edt_dh->text()}}).toInt(), 2);
  // -3 + -2 = -5. This is the only bill tagged 采购退货 in the database.
  EXPECT_EQ(sum(db(), "SELECT SUM(sl) FROM spjcjl WHERE bz = '采购退货'"), Money::fromDouble(-5));

  // Returns share the purchase header table and are marked with identify 'th'. Their total is
  // negative.
  const Money total = sum(db(), "SELECT jjzj FROM cgjhzd WHERE identify = 'th'");
  EXPECT_TRUE(total < Money());
  QStringList texts;
  // Output goes to the temporary folder when KELVO_SCREENSHOT_DIR is unset.
  const QString out = qEnvironmentVariable("KELVO_SCREENSHOT_DIR", QDir::tempPath());
  // Replacing the preview runner keeps printing from opening a window. It captures the page texts
  // and writes the PDF and the picture instead.
  setPreviewRunner([&](const report::Document& doc, const QString&, QWidget*) {
    texts = doc.texts();
    report::writePdf(doc, QDir(out).filePath("purchase_return.pdf"));
    report::writeImage(doc, QDir(out).filePath("purchase_return.png"));
  });
  QTest::mouseClick(w.btn_print, Qt::LeftButton);
  // Resetting the runner leaves later tests with the default preview.
  setPreviewRunner(nullptr);
  // The total, written with two decimals, is turned into words that must appear on the printed
  // bill.
  const QString words = AmountInWords(total.toString(2));
  EXPECT_TRUE(texts.join(' ').contains(words)) << words.toStdString() << " in " << texts.join('|').toStdString();
  EXPECT_TRUE(texts.join(' ').contains("采购退货单"));
  EXPECT_TRUE(w.grab().save(QDir(out).filePath("purchase_return_window.png")));
}

// The menu item and the navigation button open the return window.
TEST_P(PurchaseReturnWindowTest, MenuAndNavigationOpenTheReturn) {
  // The menu is checked once, on SQLite only.
  if (GetParam() != Engine::SQLite) GTEST_SKIP() << "the menu does not depend on the engine";
  session.CurrentUserId = "ADMIN";
  session.CurrentUserName = "管理员";
  session.LoginDate = clock.today();
  QTemporaryDir dir;
  AppConfig config(dir.filePath("KVconfig.ini"));
  backoffice::TFormMain main(session, prompt, config);
  main.resize(1000, 700);
  main.show();
  main.prepare();
  ASSERT_TRUE(main.action("actCGTH"));
  // The text before "(&" is the caption without its keyboard mnemonic suffix.
  EXPECT_EQ(main.action("actCGTH")->text().section("(&", 0, 0), "采购退货");  // less its mnemonic
  main.run("N73");  // the navigation page
  ASSERT_TRUE(main.childWindow("N73"));
  auto* form = qobject_cast<backoffice::TFormDAOHANG*>(main.childWindow("N73")->widget());
  ASSERT_TRUE(form);
  QToolButton* nav = form->button("btn_cgth");
  ASSERT_TRUE(nav);
  ASSERT_TRUE(nav->isEnabled());
  nav->click();
  // The navigation button opens the child window keyed by the same action name as the menu item.
  QMdiSubWindow* sub = main.childWindow("actCGTH");
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->widget()->objectName(), "TFormCGTH");
}

// Instantiates the suite over the engines. TEST_P cases written after this line still join it,
// because gtest collects them before the tests run.
KELVO_DB_TEST(PurchaseReturnWindowTest);

// The shared window on a kind with two warehouses, shown the till's way: inside a dialog,
// the till's hidden columns, refused offline.
TEST_P(PurchaseReturnWindowTest, TransferKindAtTheTill) {
  if (GetParam() != Engine::SQLite) GTEST_SKIP() << "window layout only";
  session.CurrentUserId = "ADMIN";
  session.CurrentUserName = "管理员";
  // Two warehouses, so the transfer kind has one for each side.
  db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('1', '一号库'), ('2', '二号库')");
  // With the third argument true, the window is refused with the offline message below, and no
  // dialog is shown.
  EXPECT_EQ(TFormBill::execAtTill(new TFormBill(warehouseTransfer(), session, prompt), prompt, true, nullptr),
            QDialog::Rejected);
  EXPECT_EQ(prompt.last(), "你现在是脱机模式，不能调拨");

  auto* w = new TFormBill(warehouseTransfer(), session, prompt);
  QStringList shown;
  // Runs inside the till dialog. It records the visible columns, starts a bill and tries the same
  // warehouse on both sides before closing.
  inModal([&](QWidget* d) {
    auto* form = d->findChild<TFormBill*>();
    ASSERT_TRUE(form);
    for (const GridColumn& c : form->grid()->columns())
      if (c.visible) shown << c.field;
    ASSERT_TRUE(form->edt_djckid);
    form->btn_add->click();
    // The same warehouse on both sides is refused and clears that side.
    form->logic().setWarehouse({"1", "一号库"});
    EXPECT_FALSE(form->logic().setSecondWarehouse({"1", "一号库"}));
    form->btn_close->click();
  });
  // With false the dialog opens; closing it yields Rejected.
  EXPECT_EQ(TFormBill::execAtTill(w, prompt, false, nullptr), QDialog::Rejected);
  // At the till only code, barcode, name, spec, unit and quantity stay visible; the price columns
  // are hidden.
  EXPECT_EQ(shown, (QStringList{"bm", "tm", "pm", "guige", "dw", "sl"}));
  EXPECT_EQ(prompt.last(), "进出仓库不可一样");
}
