/*
 * Plays a purchase receipt through TFormCGJH the way a clerk would, by mouse and keyboard, against
 * the test database, and checks the stock it posts. Dialogs the window opens modally are answered
 * through inModal, which must be armed before the click that opens them, with pickFirstRow
 * choosing a picker's first row. The second test drives the window's logic directly on the demo
 * data, captures the printed report and checks the average cost price the stock query then shows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "bills/ui/TFormCGJH.h"
#include "bills/ui/TFormStock.h"
#include "foundation/Db.h"
#include "foundation/NumberText.h"
#include "foundation/ReportRender.h"
#include "foundation/schema/Schema.h"
#include "foundation/ui/Printing.h"
#include "foundation/ui/DataGrid.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// Queues play to run once the event loop turns, which is inside the modal's own loop after the
// next click opens it. If play leaves the dialog open it is closed, so the blocking call returns
// and the test goes on; a failed ASSERT inside only leaves the lambda.
void inModal(std::function<void(QWidget*)> play) {
  QTimer::singleShot(0, [play] {
    QWidget* m = QApplication::activeModalWidget();
    ASSERT_NE(m, nullptr);
    play(m);
    if (m->isVisible()) m->close();
  });
}
template <class T>
T* child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  // A missing child is recorded as a failure, and the null is still returned.
  EXPECT_NE(c, nullptr) << name;
  return c;
}
void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
// Chooses the first row of a picker's grid with Enter.
void pickFirstRow(QWidget* picker) {
  auto* grid = child<DataGrid>(picker, "DBGridEh1");
  // An empty grid fails here and returns before Enter is sent.
  ASSERT_GT(grid->data().rowCount(), 0);
  grid->setCurrentRow(0);
  // Enter on the grid's view confirms the current row.
  enter(grid->view());
}
}  // namespace

class BillWindowTest : public DbTest {};

// A clerk receives two goods by keyboard and posts the receipt.
TEST_P(BillWindowTest, ReceiveTwoGoodsAndPost) {
  session.CurrentUserId = "ADMIN";
  session.CurrentUserName = "管理员";
  session.LoginDate = QDate(2026, 12, 12);
  db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('1', '一号库')");
  db().exec("INSERT INTO vendor (vid, vname) VALUES ('V1', '甲')");
  // 100001 has jj 5 and sj 9, 100002 jj 2 and sj 3; the margin check below uses the first pair.
  db().exec("INSERT INTO spzl (bm, tm, pm, jj, sj) VALUES ('100001', '6901', 'A', 5, 9), ('100002', '6902', 'B', 2, 3)");

  TFormCGJH w(session, prompt);
  w.show();
  // No bill: entry and pickers disabled, no pop-up menu.
  EXPECT_FALSE(w.edt_mohu->isEnabled());
  EXPECT_FALSE(w.btn_selectck->isEnabled());
  EXPECT_FALSE(w.popupAllowed());
  // Posting with no bill only prompts.
  QTest::mouseClick(w.btn_inure, Qt::LeftButton);
  EXPECT_EQ(prompt.last(), "没有单据可生效");

  QTest::mouseClick(w.btn_add, Qt::LeftButton);
  EXPECT_FALSE(w.edt_dh->text().isEmpty());
  EXPECT_TRUE(w.edt_mohu->isEnabled());
  EXPECT_TRUE(w.popupAllowed());
  EXPECT_EQ(w.edt_CreateName->text(), "管理员");

  // Armed before the click: the warehouse picker opens modally and its first row, warehouse 1, is
  // taken.
  inModal([](QWidget* d) { pickFirstRow(d); });
  QTest::mouseClick(w.btn_selectck, Qt::LeftButton);
  EXPECT_EQ(w.edt_ckname->text(), "一号库");
  // Enter in the partner picker's search box runs the search, then the first row, V1, is chosen.
  inModal([](QWidget* d) {
    auto* search = child<QLineEdit>(d, "edt_tiaojian");
    enter(search);
    pickFirstRow(d);
  });
  QTest::mouseClick(w.btn_partner, Qt::LeftButton);
  EXPECT_EQ(w.edt_partnerId->text(), "V1");

  // The entry box takes a goods code or a barcode: 100001 is a bm, 6902 the tm of 100002.
  for (const char* code : {"100001", "6902"}) {
    // Each entry opens a quantity dialog; 4 is typed over its text, confirmed with Enter, then OK.
    inModal([](QWidget* d) {
      auto* sl = child<QLineEdit>(d, "edt_sl");
      sl->selectAll();
      QTest::keyClicks(sl, "4");
      enter(sl);
      QTest::mouseClick(child<QPushButton>(d, "btn_ok"), Qt::LeftButton);
    });
    w.edt_mohu->setText(QString::fromLatin1(code));
    enter(w.edt_mohu);
  }
  ASSERT_EQ(w.grid()->data().rowCount(), 2);
  EXPECT_EQ(w.grid()->currentRow(), 1);  // stands on the newest line
  // bfb is the margin on sj for the first line: (9 - 5) / 9 = 44.44%.
  EXPECT_EQ(w.grid()->data().value(0, "bfb").toString(), "44.44%");

  w.edt_bz->setText("  到货  ");
  emit w.edt_bz->editingFinished();  // leaving the box
  // Leaving the box trims the remark and writes it to cgjhzd at once, before any posting.
  EXPECT_EQ(db().scalar("SELECT bz FROM cgjhzd").toString(), "到货");

  // The confirmation asked on posting is answered yes.
  prompt.answers = {true};
  QTest::mouseClick(w.btn_inure, Qt::LeftButton);
  EXPECT_EQ(prompt.last(), "单据生效成功");
  EXPECT_TRUE(w.chk_inure->isChecked());
  EXPECT_FALSE(w.edt_mohu->isEnabled());
  EXPECT_FALSE(w.btn_partner->isEnabled());
  EXPECT_FALSE(w.popupAllowed());
  EXPECT_EQ(w.edt_inureman->text(), "管理员");
  // Two lines of 4 each put 8 into stock.
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT SUM(kcsl) FROM stock")), Money::fromDouble(8));
}

// On the demo shop: three goods received, posted, the bill printed (a PDF and a picture of
// it are left in KELVO_SCREENSHOT_DIR).
TEST_P(BillWindowTest, DemoReceiptPrintsWithItsTotalInWords) {
  if (GetParam() != Engine::SQLite) GTEST_SKIP() << "one engine is enough for pictures";
  schema::addDemoData(db(), clock, adminHash());
  session.CurrentUserId = "ADMIN";
  session.CurrentUserName = "管理员";
  session.LoginDate = QDate(2026, 12, 12);
  TFormCGJH w(session, prompt);
  w.resize(1200, 640);
  w.show();
  w.btn_add->click();
  const QString ck = db().scalar("SELECT MIN(ckid) FROM ckzl").toString();
  const QString vid = db().scalar("SELECT MIN(vid) FROM vendor").toString();
  // Warehouse and partner, the lowest ids, are set through the logic instead of the pickers.
  w.logic().setWarehouse({ck, db().scalar("SELECT ckname FROM ckzl WHERE ckid = :c", {{"c", ck}}).toString()});
  w.logic().setPartner({vid, db().scalar("SELECT vname FROM vendor WHERE vid = :v", {{"v", vid}}).toString()});
  // The stock of 100002 before this receipt feeds the expected average below.
  const Money before = Money::fromVariant(db().scalar("SELECT SUM(kcsl) FROM stock WHERE bm = '100000'"));
  const Money qty2 = Money::fromVariant(db().scalar("SELECT SUM(kcsl) FROM stock WHERE bm = '100002'"));
  const Money value2 = Money::fromVariant(db().scalar("SELECT SUM(xj) FROM stock WHERE bm = '100002'"));
  Money price2;
  for (const char* bm : {"100000", "100001", "100002"}) {
    auto in = w.logic().prepareAdd(QString::fromLatin1(bm));
    ASSERT_TRUE(in) << bm;
    // The third goods comes dearer this time: its cost price moves.
    const Money price = QByteArray(bm) == "100002" ? in->jj + Money::fromDouble(1) : in->jj;
    if (QByteArray(bm) == "100002") price2 = price;
    // Each line: goods, quantity 12, price, amount price × 12, and sj.
    w.logic().addLine({in->bm, Money::fromDouble(12), price, price * Money::fromDouble(12), in->sj});
  }
  prompt.answers = {true};
  w.post();
  ASSERT_EQ(prompt.last(), "单据生效成功");
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT SUM(kcsl) FROM stock WHERE bm = '100000'")), before + Money::fromDouble(12));

  // The bill's jjzj, written out in words, must appear among the printed texts.
  const QString total = AmountInWords(Money::fromVariant(db().scalar("SELECT jjzj FROM cgjhzd")).toString(2));
  QStringList texts;
  const QString out = qEnvironmentVariable("KELVO_SCREENSHOT_DIR", QDir::tempPath());
  // Printing goes to this runner, which captures the document and writes the PDF and picture
  // instead of showing a preview; it is reset to nullptr right after the print.
  setPreviewRunner([&](const report::Document& doc, const QString&, QWidget*) {
    texts = doc.texts();
    report::writePdf(doc, QDir(out).filePath("purchase_receipt.pdf"));
    report::writeImage(doc, QDir(out).filePath("purchase_receipt.png"));
  });
  w.print();
  setPreviewRunner(nullptr);
  EXPECT_TRUE(texts.join(' ').contains(total)) << total.toStdString();

  // The stock query shows the goods' new average cost price over both warehouses.
  TFormStock stock(session, prompt);
  stock.show();
  stock.findChild<QComboBox*>("cbb_tiaojian")->setCurrentIndex(1);  // 编码
  stock.findChild<QLineEdit*>("edt_neirong")->setText("100002");
  stock.find();
  ASSERT_EQ(stock.grid()->data().rowCount(), 1);
  // Moving average over old and new stock: e.g. 10 on hand worth 50 plus 12 at 6 gives (50 + 72) /
  // (10 + 12) ≈ 5.55.
  const Money average = (value2 + price2 * Money::fromDouble(12)).dividedBy(qty2 + Money::fromDouble(12));
  // The query shows a single row for the goods, so its cbj covers both warehouses.
  EXPECT_EQ(Money::fromVariant(stock.grid()->data().value(0, "cbj")), average);
  EXPECT_EQ(Money::fromVariant(stock.grid()->data().value(0, "kcsl")), qty2 + Money::fromDouble(12));
  EXPECT_TRUE(w.grab().save(QDir(out).filePath("purchase_receipt_window.png")));
}

KELVO_DB_TEST(BillWindowTest);
