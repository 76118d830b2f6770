/*
 * Exercises the sales analysis windows on sales made through SaleLogic exactly as the till posts
 * them. It covers the sales stream in the back office and at the till, receipt reprint, the daily
 * closing and its records, discount card queries, the points conversion log, and Alt+R on the sale
 * screen. Every test starts on 2026-12-12 from two cashiers, one warehouse and two goods. A last
 * test, run only on request, saves every window and printout as images and PDFs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "analysis/DailyClosing.h"
#include "foundation/Audit.h"
#include "analysis/ui/CardWindows.h"
#include "members/ui/TFormjfzjejl.h"
#include "analysis/ui/ClosingWindows.h"
#include "analysis/ui/SalesWindows.h"
#include "foundation/ReportPrint.h"
#include "foundation/ReportRender.h"
#include "foundation/ui/Printing.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "foundation/ui/OperatorBox.h"
#include "frontdesk/SaleLogic.h"
#include "frontdesk/ui/TFormSale.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {

// One field of every row as text, in row order, so whole columns compare against a QStringList; an
// empty RowSet gives an empty list.
QStringList column(const RowSet& rows, const char* field) {
  QStringList out;
  for (int r = 0; r < rows.rowCount(); ++r) out << rows.value(r, field).toString();
  return out;
}

// The whole file, or empty bytes when it cannot be opened, so a missing file compares as empty
// instead of stopping the test.
QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class AnalysisWindowsTest : public DbTest {
protected:
  // The login date is fixed so closings and month ranges below have known dates; goods 100001
  // sells at 3 and 100002 at 4.
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "1001";
    session.LoginDate = QDate(2026, 12, 12);
    session.TillWarehouseId = "01";
    session.IsOnline = true;
    db().exec("INSERT INTO usertable (userid, username) VALUES ('1001', '张三'), ('1002', '李四')");
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('01', '门店')");
    db().exec("INSERT INTO spzl (bm, tm, pm, dw, jj, sj, hyj) VALUES ('100001', '6901', '可乐', '瓶', 2, 3, 3), "
              "('100002', '6902', '雪碧', '瓶', 2, 4, 4)");
  }

  // A sale paid at the till, as checkout writes it.
  QString sell(const QString& cashier, const QStringList& codes) {
    // The sale is made as the given cashier, and the session is set back to 1001 afterwards, so
    // later steps act as the first cashier.
    session.CurrentUserId = cashier;
    SaleLogic s(session, prompt);
    for (const QString& c : codes) EXPECT_EQ(s.enter(c), SaleLogic::EntryResult::Added);
    Payment p;
    p.yingshou = s.sumYsxj();
    p.shishou = s.sumSjxj();
    // One more is handed over than is due, so the sale posts with change.
    p.shoukuan = s.sumSjxj() + Money::fromDouble(1);
    const QString dh = s.dh();
    EXPECT_TRUE(s.post(p)) << prompt.messages.join(u'|').toStdString();
    session.CurrentUserId = "1001";
    return dh;
  }
};

// The lines follow the tables the headers were read from, not the buttons as they are now.
TEST_P(AnalysisWindowsTest, StreamLinesStayOnTheHeadersDataType) {
  // The daily closing takes the first sale; the second, made after it, stays among the current
  // sales.
  const QString closed = sell("1001", {"100001", "100002"});
  DailyClosing rj(session, prompt);
  ASSERT_EQ(rj.close(QDate(2026, 12, 12)), 1);
  const QString open = sell("1001", {"100002"});

  TFormSaleStreamy w(session, prompt);
  w.show();
  w.findChild<QPushButton*>("btn_refresh")->click();
  ASSERT_EQ(column(w.grid()->data(), "dh"), QStringList{open});
  w.grid()->setCurrentRow(0);
  EXPECT_EQ(column(w.lineGrid()->data(), "bm"), QStringList{"100002"});

  // Switching to history without refreshing: selecting row 0 again must still read lines from the
  // tables the headers came from, so 100002 again.
  w.historyButton()->setChecked(true);
  w.grid()->setCurrentRow(-1);
  w.grid()->setCurrentRow(0);
  EXPECT_EQ(column(w.lineGrid()->data(), "bm"), QStringList{"100002"});

  // Only after a refresh do the headers, and then their lines, come from the closed sale.
  w.findChild<QPushButton*>("btn_refresh")->click();
  ASSERT_EQ(column(w.grid()->data(), "dh"), QStringList{closed});
  w.grid()->setCurrentRow(0);
  EXPECT_EQ(column(w.lineGrid()->data(), "bm"), QStringList({"100001", "100002"}));
}

// At the till with seeme on, the cashier box shows the cashier and the query keeps to them
// even when the box is changed behind its back.
TEST_P(AnalysisWindowsTest, TillStreamKeepsToTheCashierAndReprintsTheCheckoutReceipt) {
  // Cashier 1002 also sells, so a list holding only 1001's sale shows the query keeps to the
  // session's cashier, though the box now says 1002.
  const QString mine = sell("1001", {"100001"});
  sell("1002", {"100002"});
  session.SeeMe = true;
  QTemporaryDir dir;
  const QString reprinted = dir.filePath("reprint.bin");
  TFormSaleStreamy w(session, prompt, SalesPlace::Till, reprinted);
  w.show();
  ASSERT_TRUE(w.cashierBox()->isReadOnly());
  EXPECT_EQ(w.cashierBox()->text(), "1001");
  EXPECT_EQ(w.historyButton(), nullptr);
  w.cashierBox()->setText("1002");
  w.findChild<QPushButton*>("btn_refresh")->click();
  ASSERT_EQ(column(w.grid()->data(), "dh"), QStringList{mine});
  w.grid()->setCurrentRow(0);
  // The line carries 100001's price, 3.
  EXPECT_EQ(column(w.lineGrid()->data(), "spsj"), QStringList{"3"});

  // "重打小票": the bytes checkout sends for that sale.
  w.findChild<QPushButton*>("btn_Rprint")->click();
  // The same template gets the till's own receipt data through printRaw into a second file; the
  // reprint must match it byte for byte and carry the sale number.
  const auto t = loadTemplateFile(programFile(QStringLiteral("report/QTSALEREPORT.FRF")));
  ASSERT_TRUE(t.has_value());
  SaleLogic till(session, prompt);
  const QString atCheckout = dir.filePath("checkout.bin");
  ASSERT_TRUE(printRaw(*t, till.receiptData(mine), atCheckout));
  EXPECT_FALSE(fileBytes(reprinted).isEmpty());
  EXPECT_EQ(fileBytes(reprinted), fileBytes(atCheckout));
  EXPECT_TRUE(fileBytes(reprinted).contains(mine.toLatin1()));
  // The reprint is in the journal, under the sale, as one printed at the till is.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM audit WHERE action = :a AND object = :dh",
                        {{"a", audit::action::ReceiptReprinted}, {"dh", mine}})
                .toInt(),
            1);

  // Nothing current: nothing printed.
  QFile::remove(reprinted);
  // With an empty grid there is no current sale, so reprint returns false and writes no file.
  w.grid()->setData(RowSet());
  EXPECT_FALSE(w.reprint());
  EXPECT_FALSE(QFile::exists(reprinted));
}

TEST_P(AnalysisWindowsTest, ClosingWindowClosesTheChosenDateAndSaysWhatStays) {
  {
    // On an empty database the closing window lists nothing and refuses with kNothingToClose.
    TFormRJCL empty(session, prompt);
    EXPECT_EQ(empty.grid()->data().rowCount(), 0);
    empty.findChild<QPushButton*>("btn_rj")->click();
    EXPECT_EQ(prompt.messages, QStringList{DailyClosing::kNothingToClose});
  }
  prompt.clear();
  sell("1001", {"100001"});
  {
    // A held sale: entered but never paid, and left out of SaleMaster's count below.
    SaleLogic held(session, prompt);
    held.enter("100002");
    ASSERT_TRUE(held.hold());
  }
  TFormRJCL w(session, prompt);
  ASSERT_EQ(w.grid()->data().rowCount(), 1);
  EXPECT_EQ(w.dateBox()->text(), "2026-12-12");
  // The reason label is kStillOpen filled with 1 and 0.
  EXPECT_EQ(w.reasonLabel()->text(), DailyClosing::kStillOpen.arg(1).arg(0));
  // The till's shift is still open: the closing asks first, and nothing else is said.
  prompt.answers = {true};
  w.findChild<QPushButton*>("btn_rj")->click();
  ASSERT_EQ(prompt.questions.size(), 1);
  EXPECT_TRUE(prompt.questions[0].startsWith(QStringLiteral("2026-12-12还有1个班次未交班")));
  EXPECT_EQ(prompt.messages, prompt.questions);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleMaster").toInt(), 1);
  // The held sale keeps its date in the list.
  ASSERT_EQ(w.grid()->data().rowCount(), 1);
  // The row left is the held sale, marked unpaid.
  EXPECT_EQ(column(w.grid()->data(), "paid"), QStringList{"0"});

  TFormRJJL records(session, prompt);
  // The records window opens on the login date's month, the 1st to the 31st.
  EXPECT_EQ(records.fromPicker()->date(), QDate(2026, 12, 1));
  EXPECT_EQ(records.toPicker()->date(), QDate(2026, 12, 31));
  records.refresh();
  // The closing made above is listed under cashier 张三 (1001).
  EXPECT_EQ(column(records.grid()->data(), "username"), QStringList{"张三"});
}

TEST_P(AnalysisWindowsTest, CardConditionAlwaysAppliesAndConversionLogFinds) {
  TFormYHKXFLSCX w(session, prompt);
  // Whatever condition is chosen, the content box stays enabled and the operator defaults to "=".
  EXPECT_EQ(w.conditionBox()->currentText(), "优惠卡编号");
  EXPECT_TRUE(w.contentBox()->isEnabled());
  w.conditionBox()->setCurrentIndex(2);
  EXPECT_TRUE(w.contentBox()->isEnabled());
  EXPECT_EQ(ui::chosenOperator(w.operatorBox()), "=");

  db().exec("INSERT INTO vip (bh, vipid, vipname) VALUES ('1', 'C001', '王五')");
  // A conversion dated 2026-12-01 is found by the log's search with nothing changed.
  db().exec("INSERT INTO jfzjejl (vipid, zhdate, userid, zhjf, zhje, yuanjf) VALUES ('C001', :d, '1001', 100, 1, 100)",
            {{"d", QDateTime(QDate(2026, 12, 1), QTime(8, 0))}});
  TFormjfzjejl log(session, prompt);
  log.findChild<QPushButton*>("btn_find")->click();
  EXPECT_EQ(column(log.list()->grid()->data(), "vipname"), QStringList{"王五"});
}

// Alt+R on the sale screen opens the till's sales stream.
TEST_P(AnalysisWindowsTest, AltROpensTheStreamFromTheSaleScreen) {
  frontdesk::TFormSale screen(session, prompt);
  // Kept after closing, because the screen is a stack object the test itself destroys.
  screen.setAttribute(Qt::WA_DeleteOnClose, false);
  screen.show();
  QString opened;
  // Alt+R opens a modal dialog whose own event loop blocks keyClick. A 10 ms timer running inside
  // that loop records the dialog's object name and closes it.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&opened] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      opened = w->objectName();
      w->close();
    }
  });
  poll.start();
  auto* tm = screen.findChild<QLineEdit*>("edt_tm");
  ASSERT_NE(tm, nullptr);
  tm->setFocus();
  QTest::keyClick(tm, Qt::Key_R, Qt::AltModifier);
  EXPECT_EQ(opened, "TFormSaleStreamyDialog");
}

// With KELVO_SCREENSHOTS set: every window after a day's sales, and each printout as PDF.
TEST_P(AnalysisWindowsTest, ScreensAndPrintoutsOfADay) {
  const QString shots = qEnvironmentVariable("KELVO_SCREENSHOTS");
  // Runs only when KELVO_SCREENSHOTS names a folder, and only on SQLite.
  if (shots.isEmpty() || GetParam() != Engine::SQLite) GTEST_SKIP() << "screenshots on demand";
  QDir().mkpath(shots);
  db().exec("INSERT INTO vip (bh, vipid, vipname, mobile) VALUES ('1', 'C001', '王五', '13800000000')");
  sell("1001", {"100001", "100002", "100002"});
  sell("1002", {"100001"});
  QString printed;
  // Each print goes to a PDF and a PNG named by printed, which look sets just before clicking
  // print.
  setPreviewRunner([&printed, shots](const report::Document& doc, const QString&, QWidget*) {
    report::writePdf(doc, QDir(shots).filePath(printed + ".pdf"));
    report::writeImage(doc, QDir(shots).filePath(printed + ".png"), 100);
  });
  // Sizes, shows and refreshes a window, selects its first row, lets pending events run, saves it,
  // then prints it when it has a print button.
  auto look = [&](QueryWindow& w, const QString& name) {
    w.resize(1000, 600);
    w.show();
    w.findChild<QPushButton*>("btn_refresh")->click();
    w.grid()->setCurrentRow(0);
    QApplication::processEvents();
    w.grab().save(QDir(shots).filePath(name + ".png"));
    printed = name + "-print";
    if (auto* print = w.findChild<QPushButton*>("btn_print")) print->click();
  };
  {
    TFormSaleStreamy w(session, prompt);
    look(w, "stream");
  }
  {
    TFormSaleCollect w(session, prompt);
    look(w, "cashier-summary");
  }
  {
    TFormSPCollect w(session, prompt);
    look(w, "goods-summary");
  }
  {
    TFormSPSaleDEtail w(session, prompt);
    look(w, "goods-detail");
  }
  {
    TFormSaleStreamy w(session, prompt, SalesPlace::Till);
    look(w, "till-stream");
  }
  {
    TFormSPCollect w(session, prompt, SalesPlace::Till);
    look(w, "till-goods-summary");
  }
  {
    TFormRJCL w(session, prompt);
    w.show();
    w.grab().save(QDir(shots).filePath("closing.png"));
    w.findChild<QPushButton*>("btn_rj")->click();
  }
  {
    TFormRJJL w(session, prompt);
    look(w, "closing-records");
  }
  // Every sale gets card C001 so the card windows have rows to show.
  db().exec("UPDATE SaleMaster SET vipid = 'C001'");
  {
    TFormYHKXFLSCX w(session, prompt);
    w.conditionBox()->setCurrentIndex(1);
    w.contentBox()->setText("C001");
    look(w, "card-detail");
  }
  {
    TFormYHKXFHZ w(session, prompt);
    w.conditionBox()->setCurrentIndex(1);
    w.contentBox()->setText("C001");
    look(w, "card-summary");
  }
  {
    TFormYHKXFPH w(session, prompt);
    look(w, "card-ranking");
  }
  setPreviewRunner(nullptr);
  // No window may have shown any message during the whole tour.
  EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(u'|').toStdString();
}

KELVO_DB_TEST(AnalysisWindowsTest);
