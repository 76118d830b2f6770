/*
 * Drives the bundle window, the wholesale shipment window and the wholesale return window through
 * their widgets against a test database, then checks the rows and stock they leave behind. The
 * helpers work as a pair: inModal queues a callback for the next modal dialog, and typeQuantity
 * fills in and confirms the quantity dialog inside that callback. The first test chains one
 * scenario: define a bundle, sell it at the till, ship, return, print, then compare stock and log
 * totals with those read at the start. The second test only checks that menu actions and
 * navigation buttons open the expected windows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "backoffice/ui/TFormDAOHANG.h"
#include "backoffice/ui/TFormMain.h"
#include "bills/ui/TFormPFCH.h"
#include "bills/ui/TFormSPDaBao.h"
#include "foundation/AppConfig.h"
#include "foundation/Db.h"
#include "foundation/NumberText.h"
#include "foundation/ReportRender.h"
#include "foundation/Transaction.h"
#include "foundation/schema/RetailStock.h"
#include "foundation/schema/Schema.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Printing.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// A zero-delay single shot runs only once an event loop turns, which here is the loop of the modal
// dialog opened next, so this must be called before the key that opens the dialog. If the dialog
// is still visible after play, it is closed so the blocking call that opened it returns.
void inModal(std::function<void(QWidget*)> play) {
  QTimer::singleShot(0, [play] {
    QWidget* m = QApplication::activeModalWidget();
    ASSERT_NE(m, nullptr);
    play(m);
    if (m->isVisible()) m->close();
  });
}
// Uses EXPECT rather than ASSERT because gtest's fatal assertions cannot be used in a function
// returning a value; the name of the missing object is attached to the failure.
template <class T>
T* child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}
void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
// selectAll makes the typed text replace the dialog's preset quantity instead of being appended to
// it.
void typeQuantity(QWidget* dialog, const char* sl) {
  auto* e = child<QLineEdit>(dialog, "edt_sl");
  e->selectAll();
  QTest::keyClicks(e, sl);
  enter(e);
  QTest::mouseClick(child<QPushButton>(dialog, "btn_ok"), Qt::LeftButton);
}
// Most callers wrap their SQL in COALESCE so that a goods with no rows sums to zero.
Money sum(Db& db, const QString& sql, const Params& p = {}) { return Money::fromVariant(db.scalar(sql, p)); }
}  // namespace

class WholesaleWindowTest : public DbTest {};

// On the demo shop: a bundle of three goods defined in its window, sold once at the till,
// two bundles and five loose goods shipped wholesale, one goods returned; both shipment
// formats and the return printed (PDF in KELVO_SCREENSHOT_DIR); every component's stock
// and log follow.
TEST_P(WholesaleWindowTest, BundleTillShipmentReturnAndPrint) {
  schema::addDemoData(db(), clock, adminHash());
  session.CurrentUserId = "ADMIN";
  session.CurrentUserName = "管理员";
  session.LoginDate = QDate(2026, 12, 12);
  // The lowest warehouse, client and category ids of the demo data serve as fixed choices for the
  // whole scenario.
  const QString ck = db().scalar("SELECT MIN(ckid) FROM ckzl").toString();
  const QString cid = db().scalar("SELECT MIN(cid) FROM client").toString();
  const QString lbid = db().scalar("SELECT MIN(lbid) FROM lbzl").toString();
  const QStringList parts{"100000", "100001", "100002"};
  auto qty = [&](const QString& bm) {
    return sum(db(), "SELECT COALESCE(SUM(kcsl), 0) FROM stock WHERE bm = :bm AND ckid = :ck", {{"bm", bm}, {"ck", ck}});
  };
  auto logged = [&](const QString& bm) {
    return sum(db(), "SELECT COALESCE(SUM(sl), 0) FROM spjcjl WHERE bm = :bm", {{"bm", bm}});
  };
  // Starting quantities are recorded so the final checks compare differences, whatever the demo
  // data holds.
  QList<Money> before, logBefore;
  for (const QString& bm : parts) {
    before << qty(bm);
    logBefore << logged(bm);
  }
  // Images and PDFs go to the system temp folder unless the variable names another.
  const QString out = qEnvironmentVariable("KELVO_SCREENSHOT_DIR", QDir::tempPath());

  // The bundle: 1 of each goods, the second by its barcode.
  QString bundle;
  {
    TFormSPDaBao w(session, prompt);
    w.resize(1000, 700);
    w.show();
    QTest::mouseClick(w.btn_add, Qt::LeftButton);
    ASSERT_FALSE(w.edt_dh->text().isEmpty());
    EXPECT_EQ(w.edt_dbbm->text(), "自动生成");
    QTest::keyClicks(w.edt_dbtm, "2199999999990");
    w.edt_dbmc->setText("三件礼包");
    w.edt_dbdw->setText("包");
    w.logic().setCategory({lbid, QString()});
    // Each code entered opens a quantity dialog, so the answer is queued before Return; the second
    // goods is entered by its barcode, looked up in spzl, instead of its code.
    for (const QString& code : {parts[0], db().scalar("SELECT tm FROM spzl WHERE bm = '100001'").toString(), parts[2]}) {
      inModal([](QWidget* d) { typeQuantity(d, "1"); });
      w.edt_addtm->setText(code);
      enter(w.edt_addtm);
    }
    ASSERT_EQ(w.grid()->data().rowCount(), 3) << prompt.messages.join('|').toStdString();
    // With one of each component, the bundle's retail price is expected to be the plain sum of
    // their three sj prices.
    const Money lsj = sum(db(), "SELECT SUM(sj) FROM spzl WHERE bm IN ('100000', '100001', '100002')");
    EXPECT_EQ(Money::parse(w.edt_lsj->text()).value_or(Money()), lsj);
    QTest::mouseClick(w.btn_inure, Qt::LeftButton);
    ASSERT_EQ(prompt.last(), "保存成功") << prompt.messages.join('|').toStdString();
    bundle = w.edt_dbbm->text();
    EXPECT_TRUE(w.chk_inure->isChecked());
    EXPECT_FALSE(w.edt_dbtm->isEnabled());
    EXPECT_TRUE(w.grab().save(QDir(out).filePath("bundle_window.png")));
  }
  ASSERT_FALSE(bundle.isEmpty());
  // The saved bundle is expected to carry db = 1 in spzl.
  EXPECT_EQ(db().scalar("SELECT db FROM spzl WHERE bm = :bm", {{"bm", bundle}}).toInt(), 1);

  // Sold once at the till.
  db().exec("INSERT INTO SaleMaster_temp (dh, xstime, ckid, js, upload) VALUES ('T1', :t, :ck, 1, 1)",
            {{"t", clock.now()}, {"ck", ck}});
  db().exec("INSERT INTO SaleDetail_temp (dh, bm, sl, upload) VALUES ('T1', :bm, 1, 1)", {{"bm", bundle}});
  {
    Transaction t(db());
    // Reads the temporary till sale T1 and reduces stock for it; the transaction is committed so
    // the later windows see the change.
    reduceStockForRetailSale(db(), "T1");
    t.commit();
  }

  // Shipped: two bundles by barcode and five of the first goods.
  clock.advance(60 * 1000);
  // Clearing the prompt leaves only the shipment's messages for the checks below.
  prompt.clear();
  TFormPFCH ship(session, prompt);
  ship.resize(1000, 700);
  ship.show();
  EXPECT_EQ(ship.btn_add->text(), "新增单");
  QTest::mouseClick(ship.btn_add, Qt::LeftButton);
  ship.logic().setWarehouse({ck, QString()});
  ship.logic().setPartner({cid, QString()});
  inModal([](QWidget* d) { typeQuantity(d, "2"); });
  ship.edt_mohu->setText("2199999999990");
  enter(ship.edt_mohu);
  // Quantity 0 is refused with a message and the same dialog stays open, so the second
  // typeQuantity answers it again with 5.
  inModal([](QWidget* d) {
    typeQuantity(d, "0");  // refused: the dialog stays
    typeQuantity(d, "5");
  });
  ship.edt_mohu->setText(parts[0]);
  enter(ship.edt_mohu);
  ASSERT_EQ(ship.grid()->data().rowCount(), 2) << prompt.messages.join('|').toStdString();
  EXPECT_TRUE(prompt.messages.contains("批发数量只能大于0"));
  // The single queued answer accepts the confirmation asked when posting.
  prompt.answers = {true};
  QTest::mouseClick(ship.btn_inure, Qt::LeftButton);
  ASSERT_EQ(prompt.last(), "单据生效成功") << prompt.messages.join('|').toStdString();
  EXPECT_TRUE(ship.chk_inure->isChecked());

  // The shipment header row with identify 'ch' must total the xj amounts of its detail lines.
  const Money sjzj = sum(db(), "SELECT sjzj FROM pfchzd WHERE identify = 'ch'");
  EXPECT_EQ(sjzj, sum(db(), "SELECT SUM(xj) FROM pfchdetail WHERE dh = :dh", {{"dh", ship.edt_dh->text()}}));
  ASSERT_TRUE(ship.btn_print->menu());
  EXPECT_TRUE(ship.btn_print->menu()->findChild<QAction*>("N5") || ship.findChild<QAction*>("N5"));
  // Both print formats are rendered through a replacement preview runner that captures the
  // document's texts and writes the files; the runner is reset after each print so later code
  // shows previews normally.
  for (int format : {0, 1}) {
    QStringList texts;
    setPreviewRunner([&](const report::Document& doc, const QString&, QWidget*) {
      texts = doc.texts();
      report::writePdf(doc, QDir(out).filePath(QStringLiteral("wholesale_shipment_%1.pdf").arg(format + 1)));
      report::writeImage(doc, QDir(out).filePath(QStringLiteral("wholesale_shipment_%1.png").arg(format + 1)));
    });
    ship.print(format);
    setPreviewRunner(nullptr);
    // The total, written in words from its two-decimal text, must appear on the printed page.
    EXPECT_TRUE(texts.join(' ').contains(AmountInWords(sjzj.toString(2)))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.join(' ').contains("批发出货单"));
  }

  // One of the first goods back.
  clock.advance(60 * 1000);
  prompt.clear();
  TFormPFTH back(session, prompt);
  back.resize(1000, 700);
  back.show();
  QTest::mouseClick(back.btn_add, Qt::LeftButton);
  back.logic().setWarehouse({ck, QString()});
  back.logic().setPartner({cid, QString()});
  back.edt_mohu->setText(bundle);
  enter(back.edt_mohu);
  // Entering the bundle's code in the return window is refused with a message.
  EXPECT_EQ(prompt.last(), "打包商品不能批发操作");
  // A positive quantity is refused in a return ("请输入负数"); -1 is then accepted.
  inModal([](QWidget* d) {
    typeQuantity(d, "1");
    typeQuantity(d, "-1");
  });
  back.edt_mohu->setText(parts[0]);
  enter(back.edt_mohu);
  ASSERT_EQ(back.grid()->data().rowCount(), 1);
  EXPECT_TRUE(prompt.messages.contains("请输入负数"));
  prompt.answers = {true};
  QTest::mouseClick(back.btn_inure, Qt::LeftButton);
  ASSERT_EQ(prompt.last(), "单据生效成功");
  QStringList texts;
  setPreviewRunner([&](const report::Document& doc, const QString&, QWidget*) {
    texts = doc.texts();
    report::writePdf(doc, QDir(out).filePath("wholesale_return.pdf"));
  });
  QTest::mouseClick(back.btn_print, Qt::LeftButton);
  setPreviewRunner(nullptr);
  EXPECT_TRUE(texts.join(' ').contains("批发退货单"));

  // Stock: the till's bundle, two shipped bundles, five shipped and one returned.
  const int moved[] = {1 + 2 + 5 - 1, 1 + 2, 1 + 2};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(parts[i].toStdString());
    EXPECT_EQ(qty(parts[i]), before[i] - Money::fromDouble(moved[i]));
    // The movement log must fall by exactly the same amount as the stock.
    EXPECT_EQ(logged(parts[i]) - logBefore[i], -Money::fromDouble(moved[i]));
  }
  // No stock row may exist for the bundle code itself; only its components are counted.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM stock WHERE bm = :bm", {{"bm", bundle}}).toInt(), 0);
  EXPECT_TRUE(ship.grab().save(QDir(out).filePath("wholesale_window.png")));
}

// The menu items and navigation buttons open both windows.
TEST_P(WholesaleWindowTest, MenuAndNavigationOpenTheWindows) {
  // The menu does not depend on the engine, so it is checked once.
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
  for (const char* name : {"actSPDABAO", "actDABAOSEE"}) {
    ASSERT_TRUE(main.action(name)) << name;
    main.run(name);
    EXPECT_TRUE(main.childWindow(name)) << name;
  }
  main.run("N73");
  // N73 opens a navigation form, whose buttons must open the shipment and return windows, each
  // identified by its widget's object name.
  auto* form = qobject_cast<backoffice::TFormDAOHANG*>(main.childWindow("N73")->widget());
  ASSERT_TRUE(form);
  for (const auto& [button, action, window] : {std::tuple{"btn_pfch", "actPFCH", "TFormPFCH"},
                                                std::tuple{"btn_pfth", "actPFTH", "TFormPFTH"}}) {
    QToolButton* nav = form->button(button);
    ASSERT_TRUE(nav) << button;
    ASSERT_TRUE(nav->isEnabled()) << button;
    nav->click();
    QMdiSubWindow* sub = main.childWindow(action);
    ASSERT_TRUE(sub) << action;
    EXPECT_EQ(sub->widget()->objectName(), window);
  }
}

KELVO_DB_TEST(WholesaleWindowTest);
