// A cashier's morning on the demo shop, by keyboard only: ten items, cash with change, a held
// sale recalled and paid, a return. With KELVO_SCREENSHOTS=DIR it also leaves pictures of the
// screens, the checkout dialog and the receipt there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QPointer>
#include <QTimer>

#include "foundation/ReportPrint.h"
#include "foundation/ReportRender.h"
#include "foundation/schema/Schema.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "frontdesk/ui/CheckoutDialogs.h"
#include "frontdesk/ui/TFormSALETOUCH.h"
#include "frontdesk/OfflineSync.h"
#include "frontdesk/ui/TFormDownLoad.h"
#include "frontdesk/ui/TFormSale.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
QString shots() { return qEnvironmentVariable("KELVO_SCREENSHOTS"); }
void shoot(QWidget* w, const QString& name) {
  if (shots().isEmpty()) return;
  QDir().mkpath(shots());
  w->grab().save(QDir(shots()).filePath(name + QStringLiteral(".png")));
}
// Runs f on the next modal window, once it shows.
// The window before is watched through a QPointer: once it is gone, a new window may sit at
// its old address and must not be mistaken for it.
void whenModal(std::function<void(QWidget*)> f, QPointer<QWidget> before = nullptr, int tries = 0) {
  QTimer::singleShot(20, [f, before, tries] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || (before && w == before.data())) {
      // A window that never comes (or never goes) would block the test for ever.
      if (tries > 1000) {
        ADD_FAILURE() << "expected modal window did not show";
        if (w) w->close();
        return;
      }
      whenModal(f, before, tries + 1);
      return;
    }
    f(w);
  });
}
void key(QWidget* w, Qt::Key k) { QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, k); }
}  // namespace

class SaleWalkthrough : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    schema::addDemoData(db(), clock, adminHash());
    session.CurrentUserId = "1001";
    session.CurrentUserName = "收银员小刘";
    session.TillWarehouseId = "02";
    session.MachineNo = "01";
    session.LoginDate = QDate(2026, 12, 12);
    session.IsOnline = true;
    session.WorkMode = Session::kOnline;
  }
  // The demo goods' barcodes, as a scanner reads them off the packs.
  QStringList barcodes() {
    QStringList out;
    auto q = db().exec("SELECT tm FROM spzl WHERE tm IS NOT NULL AND tm <> '' ORDER BY bm");
    while (q.next()) out << q.value(0).toString();
    return out;
  }
  void scan(QLineEdit* tm, const QString& code) {
    QTest::keyClicks(tm, code);
    QTest::keyClick(tm, Qt::Key_Return);
  }
};

TEST_P(SaleWalkthrough, TenItemsHoldRecallAndReturn) {
  frontdesk::TFormSale s(session, prompt);
  s.setAttribute(Qt::WA_DeleteOnClose, false);
  s.resize(1366, 768);
  s.show();
  auto* tm = s.findChild<QLineEdit*>("edt_tm");
  auto* dh = s.findChild<QLineEdit*>("edt_dh");
  auto* grid = s.findChild<DataGrid*>("DBGridEh1");
  const QStringList codes = barcodes();
  ASSERT_GT(codes.size(), 30);
  auto barcode = [&](int n) { return codes[n]; };

  // Ten items: eight barcodes, one code typed, one quantity by the multiply key.
  for (int n = 0; n < 8; ++n) scan(tm, barcode(n));
  scan(tm, "100010");
  scan(tm, barcode(11));
  QTest::keyClicks(tm, "2");
  QTest::keyClick(tm, Qt::Key_Asterisk, Qt::KeypadModifier);
  EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.last().toStdString();
  ASSERT_EQ(grid->data().rowCount(), 10);
  const QString first = dh->text();
  const Money due = s.logic().sumSjxj();
  shoot(&s, "sale_screen");

  // Cash: the next whole ten above the amount, with change.
  const Money cash = Money::fromUnits(((due.units() / Money::kScale) / 10 + 1) * 10 * Money::kScale);
  whenModal([&](QWidget* amount) {
    shoot(amount, "amount_display");
    key(amount, Qt::Key_Space);
    whenModal(
        [&](QWidget* w) {
          auto* e = w->findChild<QLineEdit*>("edt_shoukuan");
          QTest::keyClicks(e, cash.toString(0));
          shoot(w, "checkout_dialog");
          QTest::keyClick(e, Qt::Key_Return);
        },
        amount);
  });
  QTest::keyClick(tm, Qt::Key_PageDown);
  EXPECT_EQ(db().scalar("SELECT js FROM SaleMaster_temp WHERE dh = :dh", {{"dh", first}}).toInt(), 1);
  EXPECT_EQ(s.findChild<QLabel*>("lbl_zhaohui")->text(), (cash - due).toString(2));
  if (!shots().isEmpty()) {
    // The receipt of that sale as the till prints it, as a PDF and a picture.
    const auto t = loadTemplateFile(programFile(QStringLiteral("report/QTSALEREPORT.FRF")));
    ASSERT_TRUE(t);
    const report::Document doc = report::layout(*t, s.logic().receiptData(first));
    report::writePdf(doc, QDir(shots()).filePath("receipt.pdf"));
    report::writeImage(doc, QDir(shots()).filePath("receipt.png"), 200);
  }

  // Hold a sale, serve the next customer, recall and pay the held one.
  scan(tm, barcode(20));
  scan(tm, barcode(21));
  const QString held = dh->text();
  QTest::keyClick(tm, Qt::Key_F7);
  EXPECT_TRUE(dh->text().isEmpty());
  scan(tm, barcode(22));
  whenModal([&](QWidget* amount) {
    key(amount, Qt::Key_Space);
    whenModal([&](QWidget* w) { key(w, Qt::Key_F7); }, amount);  // held again from checkout
  });
  QTest::keyClick(tm, Qt::Key_PageDown);
  whenModal([&](QWidget* w) {
    shoot(w, "recall_dialog");
    key(w, Qt::Key_Return);  // the first held sale
  });
  QTest::keyClick(tm, Qt::Key_F8);
  EXPECT_EQ(dh->text(), held);
  EXPECT_EQ(grid->data().rowCount(), 2);

  // Return one item onto the recalled sale, then pay it.
  whenModal([&](QWidget* pwd) {
    // No return password set in the demo shop: the configured default is in force.
    QTest::keyClicks(pwd->findChild<QLineEdit*>("edt_pwd"), "888888");
    key(pwd, Qt::Key_Return);
    whenModal(
        [&](QWidget* w) {
          auto* e = w->findChild<QLineEdit*>("edt_sl");
          e->selectAll();
          QTest::keyClicks(e, "-1");
          QTest::keyClick(e, Qt::Key_Return);
        },
        pwd);
  });
  QTest::keyClick(tm, Qt::Key_F9);
  scan(tm, barcode(3));
  EXPECT_EQ(grid->data().rowCount(), 3);
  EXPECT_EQ(Money::fromVariant(grid->data().value(2, "sl")), Money::fromUnits(-Money::kScale));
  shoot(&s, "sale_screen_return");
  const Money due2 = s.logic().sumSjxj();
  whenModal([&](QWidget* amount) {
    key(amount, Qt::Key_Space);
    whenModal(
        [&](QWidget* w) {
          auto* e = w->findChild<QLineEdit*>("edt_shoukuan");
          QTest::keyClicks(e, (due2 + Money::fromUnits(Money::kScale)).toString(2));
          QTest::keyClick(e, Qt::Key_Return);
        },
        amount);
  });
  QTest::keyClick(tm, Qt::Key_PageDown);
  EXPECT_EQ(db().scalar("SELECT js FROM SaleMaster_temp WHERE dh = :dh", {{"dh", held}}).toInt(), 1);
  EXPECT_EQ(s.findChild<QLabel*>("lbl_zhaohui")->text(), "1.00");
  EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(" | ").toStdString();

  if (!shots().isEmpty()) {
    frontdesk::TFormSALETOUCH touch(session, prompt);
    touch.setAttribute(Qt::WA_DeleteOnClose, false);
    touch.resize(1366, 768);
    touch.show();
    QTest::mouseClick(touch.findChild<QWidget*>("pnl_type1"), Qt::LeftButton);
    QTest::mouseClick(touch.findChild<QWidget*>("pnl_goods0"), Qt::LeftButton);
    QTest::mouseClick(touch.findChild<QWidget*>("pnl_goods3"), Qt::LeftButton);
    shoot(&touch, "touch_screen");
  }
}

// The network goes: the till downloads, works offline (three sales, one with a return, and
// one held), comes back online and uploads. The main database gets the three paid sales
// once, with their lines, and their stock.
TEST_P(SaleWalkthrough, OfflineDayThenUpload) {
  ScratchDatabase localFile(Engine::SQLite);
  session.con_local = localFile.take();
  schema::createSchema(*session.con_local, adminHash());
  {
    frontdesk::TFormDownLoad dl(session, prompt);
    dl.show();
    QTest::mouseClick(dl.findChild<QPushButton*>("btn1"), Qt::LeftButton);
  }
  ASSERT_TRUE(prompt.last().startsWith(offline::kDownloadSucceeded)) << prompt.last().toStdString();
  prompt.clear();

  // Restarted offline: the till's connection is the local file.
  Session till(clock);
  till.con1 = localFile.connectAgain("offline_till");
  till.CurrentUserId = session.CurrentUserId;
  till.CurrentUserName = session.CurrentUserName;
  till.TillWarehouseId = session.TillWarehouseId;
  till.MachineNo = session.MachineNo;
  till.LoginDate = session.LoginDate;
  till.IsOnline = false;
  till.WorkMode = Session::kOffline;
  const QStringList codes = barcodes();
  const Money before = Money::fromVariant(db().scalar("SELECT SUM(kcsl) FROM stock WHERE ckid = '02'"));
  QStringList sold;
  {
    frontdesk::TFormSale s(till, prompt);
    s.setAttribute(Qt::WA_DeleteOnClose, false);
    s.show();
    auto* tm = s.findChild<QLineEdit*>("edt_tm");
    auto* dh = s.findChild<QLineEdit*>("edt_dh");
    auto pay = [&] {
      const Money due = s.logic().sumSjxj();
      whenModal([&, due](QWidget* amount) {
        key(amount, Qt::Key_Space);
        whenModal(
            [&, due](QWidget* w) {
              auto* e = w->findChild<QLineEdit*>("edt_shoukuan");
              QTest::keyClicks(e, (due + Money::fromUnits(10 * Money::kScale)).toString(2));
              QTest::keyClick(e, Qt::Key_Return);
            },
            amount);
      });
      QTest::keyClick(tm, Qt::Key_PageDown);
      clock.advance(1000);
    };
    for (int n = 0; n < 3; ++n) {
      scan(tm, codes[n]);
      scan(tm, codes[n + 5]);
      if (n == 1) {  // a return on the second sale
        whenModal([&](QWidget* pwd) {
          QTest::keyClicks(pwd->findChild<QLineEdit*>("edt_pwd"), "888888");
          key(pwd, Qt::Key_Return);
          whenModal(
              [&](QWidget* w) {
                auto* e = w->findChild<QLineEdit*>("edt_sl");
                e->selectAll();
                QTest::keyClicks(e, "-1");
                QTest::keyClick(e, Qt::Key_Return);
              },
              pwd);
        });
        QTest::keyClick(tm, Qt::Key_F9);
        scan(tm, codes[9]);
      }
      sold << dh->text();
      pay();
    }
    scan(tm, codes[12]);
    const QString held = dh->text();
    QTest::keyClick(tm, Qt::Key_F7);
    sold << held;
  }
  EXPECT_EQ(prompt.dbErrors, QStringList());
  EXPECT_EQ(till.db().scalar("SELECT COUNT(*) FROM SaleMaster_temp WHERE js = 1 AND upload = 0").toInt(), 3);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleMaster_temp").toInt(), 0);

  // Back online: upload twice; the second finds nothing new.
  for (int round = 0; round < 2; ++round) {
    frontdesk::TFormUpLoad up(session);
    up.show();
    QTest::mouseClick(up.findChild<QPushButton*>("btn1"), Qt::LeftButton);
    EXPECT_EQ(up.findChild<QLabel*>("lbl1")->text(), round == 0 ? offline::kUploadSucceeded : offline::kNothingToUpload);
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = :dh", {{"dh", sold[i]}}).toInt(), i == 1 ? 3 : 2);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleMaster_temp WHERE dh = :dh", {{"dh", sold[3]}}).toInt(), 0);
  // Six items out, one back.
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT SUM(kcsl) FROM stock WHERE ckid = '02'")),
            before - Money::fromUnits(5 * Money::kScale));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl WHERE bz = '零售'").toInt(), 7);
}

KELVO_DB_TEST(SaleWalkthrough);
