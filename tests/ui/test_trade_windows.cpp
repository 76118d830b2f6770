/*
 * Tests back-office trade windows over the demo shop on SQLite only. The fixture posts one
 * purchase receipt through BillLogic and inserts one unpaid wholesale shipment directly. The tests
 * pay the receipt and collect the shipment through the person-choosing dialog, with runDialog
 * hooks playing the person. They also check that menu actions open their query windows as MDI
 * children, and that the goods list and stock report open the movement log. Last come the sales
 * groups with their detail dialog and the hourly chart. Printing is captured by swapping the
 * preview runner, and screenshots go to KELVO_SCREENSHOT_DIR or the temp directory.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "analysis/ui/ChartView.h"
#include "analysis/ui/SalesGroupWindows.h"
#include "backoffice/ui/TFormDAOHANG.h"
#include "backoffice/ui/TFormMain.h"
#include "bills/BillLogic.h"
#include "bills/PurchaseReceipt.h"
#include "bills/ui/TFormCGFK.h"
#include "bills/ui/TFormStock.h"
#include "bills/ui/TradeQueryWindows.h"
#include "foundation/AppConfig.h"
#include "foundation/Db.h"
#include "foundation/ReportRender.h"
#include "foundation/schema/Schema.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Printing.h"
#include "masterdata/ui/TFormSPZL.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
QString out(const char* file) { return QDir(qEnvironmentVariable("KELVO_SCREENSHOT_DIR", QDir::tempPath())).filePath(file); }
// Installs a preview runner that keeps the document's texts and writes a PDF, clicks print, then
// removes the runner. This matters because the runner captures texts by reference. If no preview
// ran, the list comes back empty.
QStringList printTo(QPushButton* print, const char* name) {
  QStringList texts;
  setPreviewRunner([&](const report::Document& doc, const QString&, QWidget*) {
    texts = doc.texts();
    report::writePdf(doc, out((QString::fromLatin1(name) + ".pdf").toUtf8().constData()));
  });
  QTest::mouseClick(print, Qt::LeftButton);
  setPreviewRunner(nullptr);
  return texts;
}
// Linear scan comparing the field's string form, giving -1 when no row matches.
int rowOf(DataGrid* g, const QString& field, const QString& value) {
  for (int r = 0; r < g->data().rowCount(); ++r)
    if (g->data().value(r, field).toString() == value) return r;
  return -1;
}
}  // namespace

// The demo shop with one posted receipt of 10 x 100000 from V001 and one posted wholesale
// shipment to C001, both of today.
class TradeWindowsTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    if (GetParam() != Engine::SQLite) GTEST_SKIP() << "windows over the logic tested on both engines";
    // Demo data supplies the warehouses, partners V001 and C001, goods 100000 and salespeople used
    // below.
    schema::addDemoData(db(), clock, adminHash());
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.LoginDate = QDate(2026, 12, 12);
    BillLogic b(purchaseReceipt(), session, prompt);
    ASSERT_TRUE(b.newBill());
    b.setWarehouse({"01", QString()});
    b.setPartner({"V001", QString()});
    auto in = b.prepareAdd("100000");
    ASSERT_TRUE(in);
    b.addLine({in->bm, Money::fromDouble(10), Money::fromDouble(2), Money::fromDouble(20), in->sj});
    // Answers yes to the confirmation asked when posting.
    prompt.answers = {true};
    ASSERT_TRUE(b.post()) << prompt.messages.join('|').toStdString();
    // Kept so the tests can find the receipt by its number.
    receipt = b.header().dh;
    // Inserted with shoukuan 0, so the collection window's unpaid filter lists it.
    db().exec("INSERT INTO pfchzd (dh, identify, ckid, cid, createid, ctime, inure, jjzj, sjzj, shoukuan) "
              "VALUES ('PF1', 'ch', '01', 'C001', 'ADMIN', :t, 1, 10, 30, 0)",
              {{"t", clock.now()}});
    db().exec("INSERT INTO pfchdetail (dh, bm, jj, sl, sj, xj, ckid) VALUES ('PF1', '100000', 2, 5, 6, 30, '01')");
    // Drops the messages from setting up, so each test sees only its own.
    prompt.clear();
  }
  QString receipt;
};

TEST_P(TradeWindowsTest, PayAReceiptAndCollectAWholesaleBill) {
  TFormCGFK w(session, prompt);
  w.resize(1000, 640);
  w.show();
  QTest::mouseClick(w.findChild<QPushButton*>("btn_refresh"), Qt::LeftButton);
  ASSERT_EQ(w.grid()->data().rowCount(), 1);
  EXPECT_EQ(w.grid()->data().value(0, "dh").toString(), receipt);
  w.grid()->setCurrentRow(0);
  QString title;
  // Replaces running the person dialog. The hook plays the person and reports acceptance through
  // the dialog's result.
  w.runDialog = [&](TFormFuKuanMan& d) {
    title = d.windowTitle();
    d.choose();  // nobody chosen yet
    d.edt_username->setText("小王");
    // Return in the name field looks the person up, which is why the confirmation names 营业员小王.
    QTest::keyClick(d.edt_username, Qt::Key_Return);
    d.edt_FuKuanRemark->setText("现金付清");
    // Answers yes to the confirmation that choose asks.
    prompt.answers = {true};
    d.choose();
    return d.result() == QDialog::Accepted;
  };
  QTest::mouseClick(w.findChild<QPushButton*>("btn_fukuan"), Qt::LeftButton);
  EXPECT_EQ(title, "选择付款人员");
  EXPECT_EQ(prompt.messages, (QStringList{"请选择付款人", "你确定要把单号" + receipt + "登记为已付款吗？\n\r付款人为:营业员小王",
                                          "付款成功"}));
  EXPECT_EQ(w.grid()->data().value(0, "fukuanman").toString(), "营业员小王");
  EXPECT_EQ(w.grid()->data().value(0, "fukuanremark").toString(), "现金付清");
  prompt.clear();
  // A paid bill is refused with a message and no dialog.
  QTest::mouseClick(w.findChild<QPushButton*>("btn_fukuan"), Qt::LeftButton);
  EXPECT_EQ(prompt.messages, QStringList{"此单已经付款，不能操作"});
  const QStringList texts = printTo(w.findChild<QPushButton*>("btn_print"), "payment");
  EXPECT_TRUE(texts.join(' ').contains("采购付款"));
  EXPECT_TRUE(texts.join(' ').contains("华北饮料批发公司")) << texts.join('|').toStdString();
  EXPECT_TRUE(w.grab().save(out("payment_window.png")));

  TFormPFSK s(session, prompt);
  s.resize(1000, 640);
  s.show();
  // Only unpaid shipments are listed, so PF1 shows before collection and is gone after it.
  s.rb_unpaid->setChecked(true);
  s.refresh();
  ASSERT_EQ(s.grid()->data().rowCount(), 1);
  s.grid()->setCurrentRow(0);
  s.runDialog = [&](TFormFuKuanMan& d) {
    title = d.windowTitle();
    d.edt_username->setText("小李");
    // Here the lookup is run by find instead of Return.
    d.find();
    prompt.answers = {true};
    d.choose();
    return d.result() == QDialog::Accepted;
  };
  prompt.clear();
  QTest::mouseClick(s.findChild<QPushButton*>("btn_shoukuan"), Qt::LeftButton);
  EXPECT_EQ(title, "请选择收款人员");
  EXPECT_EQ(prompt.last(), "收款成功");
  EXPECT_EQ(s.grid()->data().rowCount(), 0);  // no longer unpaid
  // The chosen salesperson's id is stored on the shipment.
  EXPECT_EQ(db().scalar("SELECT shoukuanid FROM pfchzd WHERE dh = 'PF1'").toString(), "2002");
}

TEST_P(TradeWindowsTest, MenusOpenTheQueriesAndBothPopUpsTheMovementLog) {
  QTemporaryDir dir;
  AppConfig config(dir.filePath("KVconfig.ini"));
  backoffice::TFormMain main(session, prompt, config);
  main.resize(1024, 740);
  main.show();
  main.prepare();
  // Each pair maps a menu action to the object name of the window it must open.
  const std::pair<const char*, const char*> items[] = {
      {"actJHHZ", "TFormJHHZ"},       {"actCGFK", "TFormCGFK"},     {"actCGJCKLS", "TFormCGJCKLS"},
      {"actPFHZ", "TFormPFHZ"},       {"actPFSK", "TFormPFSK"},     {"actPFJCKLS", "TFormPFJCKLS"},
      {"actSPDBCX", "TFormSPDBCX"},   {"actQTXSFZ", "TFormQTXSFZ"}, {"actSDXST", "TFormSDXST"},
      {"actQTXSRBB", "TFormQTXSRBB"}};
  for (auto [action, form] : items) {
    SCOPED_TRACE(action);
    ASSERT_TRUE(main.action(action));
    main.run(action);
    // childWindow is looked up by the action name that opened it.
    ASSERT_TRUE(main.childWindow(action));
    QWidget* w = main.childWindow(action)->widget();
    EXPECT_EQ(w->objectName(), form);
    if (auto* q = qobject_cast<QueryWindow*>(w)) {
      q->refresh();
      q->finishLoading();
      // Checked after refresh and finishLoading, so query errors of every window are caught.
      EXPECT_EQ(prompt.dbErrors, QStringList());
    }
    EXPECT_TRUE(w->grab().save(out((QString::fromLatin1(form) + ".png").toUtf8().constData())));
  }
  {
    auto* jhhz = qobject_cast<QueryWindow*>(main.childWindow("actJHHZ")->widget());
    // The one posted receipt gives the purchase summary one row.
    ASSERT_EQ(jhhz->grid()->data().rowCount(), 1);
    EXPECT_TRUE(printTo(jhhz->findChild<QPushButton*>("btn_print"), "purchase_summary").join(' ').contains("进货汇总"));
  }
  {
    // The transfer list has no print-out: its print button is shown greyed; the rows are
    // sorted by the destination's name, last first, and the title says so.
    auto* spdbcx = qobject_cast<TFormSPDBCX*>(main.childWindow("actSPDBCX")->widget());
    ASSERT_TRUE(spdbcx);
    auto* print = spdbcx->findChild<QPushButton*>("btn_print");
    ASSERT_TRUE(print);
    EXPECT_FALSE(print->isEnabled());
    QHeaderView* header = spdbcx->grid()->view()->horizontalHeader();
    EXPECT_TRUE(header->isSortIndicatorShown());
    // The sort indicator's section is mapped to its field through the grid's column list.
    EXPECT_EQ(spdbcx->grid()->columns()[header->sortIndicatorSection()].field, "ckname2");
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  }
  main.run("N73");
  auto* nav = qobject_cast<backoffice::TFormDAOHANG*>(main.childWindow("N73")->widget());
  ASSERT_TRUE(nav);
  for (const char* b : {"btn_cgfk", "btn_pfsk"}) {
    ASSERT_TRUE(nav->button(b)) << b;
    EXPECT_TRUE(nav->button(b)->isEnabled()) << b;
  }

  // The goods list: a new movement log with the goods filled in.
  main.run("actSPZL");
  auto* spzl = qobject_cast<TFormSPZL*>(main.childWindow("actSPZL")->widget());
  ASSERT_TRUE(spzl);
  spzl->find();
  spzl->finishLoading();
  const int r = rowOf(spzl->grid(), "bm", "100000");
  ASSERT_GE(r, 0);
  spzl->grid()->setCurrentRow(r);
  ASSERT_TRUE(spzl->pm_goods);
  // The named action is used when present, otherwise the menu's first action.
  spzl->pm_goods->findChild<QAction*>("N_spjcjl") ? spzl->pm_goods->findChild<QAction*>("N_spjcjl")->trigger()
                                                  : spzl->pm_goods->actions().first()->trigger();
  ASSERT_TRUE(main.childWindow("actSPJCJL"));
  auto* log = qobject_cast<TFormSPJCJL*>(main.childWindow("actSPJCJL")->widget());
  ASSERT_TRUE(log);
  EXPECT_EQ(log->edt_content->text(), "100000");
  // Return runs the log query for the filled code, giving the receipt's one movement.
  QTest::keyClick(log->edt_content, Qt::Key_Return);
  ASSERT_EQ(log->grid()->data().rowCount(), 1);
  EXPECT_EQ(log->grid()->data().value(0, "bz").toString(), "采购进货");
  EXPECT_TRUE(log->grab().save(out("movement_log.png")));
  // Already open: brought forward as it is.
  log->edt_content->setText("x");
  // The log is already open, so this trigger must leave its typed text alone.
  spzl->pm_goods->actions().first()->trigger();
  EXPECT_EQ(log->edt_content->text(), "x");

  // The stock report's N1: a modal copy with the goods filled in.
  main.run("actSTOCK");
  auto* stock = qobject_cast<TFormStock*>(main.childWindow("actSTOCK")->widget());
  ASSERT_TRUE(stock);
  stock->find();
  stock->finishLoading();
  const int s = rowOf(stock->grid(), "bm", "100000");
  ASSERT_GE(s, 0);
  stock->grid()->setCurrentRow(s);
  QString filled;
  int rows = -1;
  // Queued before the trigger, it runs inside the modal copy's loop. It reads the filled code,
  // refreshes, and presses btn_close so the trigger returns.
  QTimer::singleShot(0, [&] {
    QWidget* m = QApplication::activeModalWidget();
    ASSERT_NE(m, nullptr);
    auto* w = m->findChild<TFormSPJCJL*>();
    ASSERT_NE(w, nullptr);
    filled = w->edt_content->text();
    w->refresh();
    rows = w->grid()->data().rowCount();
    QTest::mouseClick(w->findChild<QPushButton*>("btn_close"), Qt::LeftButton);
  });
  stock->pm_stock->findChild<QAction*>("N1") ? stock->pm_stock->findChild<QAction*>("N1")->trigger()
                                             : stock->pm_stock->actions().first()->trigger();
  EXPECT_EQ(filled, "100000");
  EXPECT_EQ(rows, 1);
}

TEST_P(TradeWindowsTest, GroupsAndTheHourlyChart) {
  // Inserts one current sale in warehouse 02 with one detail line of goods 100000 and the given
  // salesperson id, where empty means none.
  auto sale = [&](const QString& dh, QTime t, const char* yyy, double amount) {
    db().exec("INSERT INTO SaleMaster_temp (dh, xsdate, xstime, ckid, js, yingshou, shishou, youhui, shoukuan, zhaohui) "
              "VALUES (:dh, :d, :t, '02', 1, :a, :a2, 0, :a3, 0)",
              {{"dh", dh}, {"d", QDateTime(QDate(2026, 12, 12), QTime(0, 0))}, {"t", QDateTime(QDate(2026, 12, 12), t)},
               {"a", amount}, {"a2", amount}, {"a3", amount}});
    db().exec("INSERT INTO SaleDetail_temp (dh, bm, sl, jj, sjxj, yyyid) VALUES (:dh, '100000', 1, 2, :a, :y)",
              {{"dh", dh}, {"a", amount}, {"y", QString::fromLatin1(yyy)}});
  };
  // Two sales are by 2001 and one has no salesperson. Two fall at hour 9 and one at hour 14.
  sale("S1", QTime(9, 15), "2001", 3);
  sale("S2", QTime(9, 50), "", 3);
  sale("S3", QTime(14, 2), "2001", 3);

  TFormQTXSFZ g(session, prompt);
  g.resize(1000, 640);
  g.show();  // groups today's current sales by salesperson at once
  EXPECT_TRUE(g.currentButton()->isChecked());
  // Two groups: salesperson 2001 and the empty id.
  ASSERT_EQ(g.grid()->data().rowCount(), 2);
  // The empty-id group holds only S2, so its detail shows one line.
  g.grid()->setCurrentRow(rowOf(g.grid(), "id", ""));
  int detailRows = -1;
  g.showDetail = [&](QDialog& d) { detailRows = static_cast<TFormXSFZMX&>(d).grid->data().rowCount(); };
  QTest::mouseClick(g.findChild<QPushButton*>("btn_detail"), Qt::LeftButton);
  EXPECT_EQ(detailRows, 1);

  // The detail sorts by any title but "仓库".
  RowSet lines({"bm", "ckid"}, {{"100002", "01"}, {"100001", "02"}});
  TFormXSFZMX detail(lines, nullptr);
  detail.show();
  QHeaderView* header = detail.grid->view()->horizontalHeader();
  // Clicks the middle of the header section of the given column.
  auto clickTitle = [&](int column) {
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  };
  auto shownCodes = [&] {
    QStringList codes;
    // Reads the first column in the view's order, which is the shown order after sorting.
    for (int r = 0; r < 2; ++r) codes << detail.grid->view()->model()->index(r, 0).data().toString();
    return codes;
  };
  const int warehouse = int(detail.grid->columns().size()) - 1;
  ASSERT_EQ(detail.grid->columns()[warehouse].field, "ckid");
  // Clicking the warehouse title leaves the order and the indicator as they were.
  clickTitle(warehouse);
  EXPECT_EQ(shownCodes(), (QStringList{"100002", "100001"}));
  EXPECT_NE(header->sortIndicatorSection(), warehouse);
  // The first click on the code title sorts ascending, so 100001 comes first.
  clickTitle(0);
  EXPECT_EQ(shownCodes(), (QStringList{"100001", "100002"}));
  EXPECT_TRUE(g.grab().save(out("sales_groups.png")));

  TFormSDXST c(session, prompt);
  c.resize(1000, 640);
  c.show();
  EXPECT_EQ(c.cht1->emptyText(), QStringLiteral("没有记录"));
  QTest::mouseClick(c.findChild<QPushButton*>("btn_refresh"), Qt::LeftButton);
  QTest::qWait(100);  // the chart lays out its axes and labels on the next events
  // Hour 9 counts S1 and S2, giving 2, and hour 14 counts S3, giving 1.
  ASSERT_EQ(c.bars().size(), 2);
  EXPECT_EQ(c.bars()[0].hour, 9);
  EXPECT_EQ(c.bars()[0].count, 2);
  EXPECT_EQ(c.bars()[1].hour, 14);
  EXPECT_EQ(c.bars()[1].count, 1);
  EXPECT_TRUE(c.cht1->emptyText().isEmpty());
  QTemporaryDir dir;
  ASSERT_TRUE(c.saveTo(dir.filePath("chart.png")));
  EXPECT_GT(QFileInfo(dir.filePath("chart.png")).size(), 0);
  // Given no extension, saveTo writes chart.bmp.
  ASSERT_TRUE(c.saveTo(dir.filePath("chart")));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("chart.bmp")));
  EXPECT_TRUE(c.grab().save(out("hourly_chart.png")));
}

KELVO_DB_TEST(TradeWindowsTest);
