// A cashier's morning on the demo shop, by keyboard only: ten items, cash with change, a held
// sale recalled and paid, a return. With KELVO_SCREENSHOTS=DIR it also leaves pictures of the
// screens, the checkout dialog and the receipt there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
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
  EXPECT_EQ(s.findChild<QLabel*>("lbl_zhaohui")->text(), frontdesk::plainNumber(cash - due));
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
    key(pwd, Qt::Key_Return);  // no return password in the demo shop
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
  EXPECT_EQ(s.findChild<QLabel*>("lbl_zhaohui")->text(), "1");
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

KELVO_DB_TEST(SaleWalkthrough);
