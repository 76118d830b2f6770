// The till's money safety as the cashier meets it on the screens: typed amounts, the touch
// screen's negative quantity, the receipt printer's bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "foundation/Report.h"
#include "foundation/ReportDefaults.h"
#include "foundation/ReportRender.h"
#include "frontdesk/SaleLogic.h"
#include "frontdesk/ui/CheckoutDialogs.h"
#include "frontdesk/ui/TFormSALETOUCH.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// Dereferences the parse result directly; used only with the test's own literal amounts.
Money m(const char* s) { return *Money::parse(s); }

// Answers the next modal window when it shows.
void whenModal(std::function<void(QWidget*)> act) {
  // Polls every 10 ms instead of one zero-delay shot, so it waits for a modal window that may show
  // only after several events. The timer lives on the heap and removes itself with deleteLater
  // once it has acted.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      // Stopped before act, so act runs once even if it spins a nested event loop that would let
      // the timer fire again.
      timer->stop();
      timer->deleteLater();
      act(w);
    }
  });
  timer->start();
}
}  // namespace

TEST(TillAmounts, TypedAmountsAreReadAsTyped) {
  struct Case {
    const char* typed;
    const char* value;  // nullptr: refused
  };
  // Commas pass only as thousands separators in groups of three: "1,234.50" reads 1234.5, while
  // "1,23" and ",5" are refused. Full-width digits are accepted, digits of other scripts are not,
  // and twenty digits are refused as too large.
  const Case cases[] = {
      {"1,234.50", "1234.5"},
      {"12,345", "12345"},
      {"1,5", nullptr},      // a decimal comma is not fifteen
      {"1,23", nullptr},
      {",5", nullptr},
      {"\xef\xbc\x95\xef\xbc\x8e\xef\xbc\x95", "5.5"},  // ５．５
      {"\xd9\xa5", nullptr},                              // Arabic-Indic five
      {"99999999999999999999", nullptr},
  };
  for (const Case& c : cases) {
    const auto v = frontdesk::parseAmount(QString::fromUtf8(c.typed));
    // A null value marks a case that parseAmount must refuse.
    if (c.value) {
      ASSERT_TRUE(v.has_value()) << c.typed;
      EXPECT_EQ(*v, m(c.value)) << c.typed;
    } else {
      EXPECT_FALSE(v.has_value()) << c.typed;
    }
  }
}

class TillSafetyScreenTest : public DbTest {
protected:
  // Seeds warehouse 02 as the till's warehouse, one category, and one goods 100001 whose name
  // embeds control bytes, with the session logged in online.
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "1001";
    session.CurrentUserName = "收银员甲";
    session.TillWarehouseId = "02";
    session.MachineNo = "01";
    session.LoginDate = QDate(2026, 12, 12);
    session.IsOnline = true;
    session.WorkMode = Session::kOnline;
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('02', '门店')");
    db().exec("INSERT INTO lbzl (lbid, lbname) VALUES ('01', '饮料')");
    // A goods name carrying the drawer-kick command ESC p 0 25 50.
    db().exec("INSERT INTO spzl (bm, tm, pm, sj, hyj, jj, tj, db, lbid, stoped) VALUES "
              "('100001', '6901', :pm, 10, 9, 6, 0, 0, '01', 0)",
              {{"pm", QStringLiteral("可乐") + QChar(0x1b) + QStringLiteral("p0") + QChar(0x19) + QStringLiteral("2")}});
  }
  // Quantity of the newest line of bill dh, taken as the highest saleid.
  Money sl(const QString& dh) {
    return Money::fromVariant(
        db().scalar("SELECT sl FROM SaleDetail_temp WHERE dh = :dh ORDER BY saleid DESC LIMIT 1", {{"dh", dh}}));
  }
};

TEST_P(TillSafetyScreenTest, TouchScreenNegativeQuantityNeedsThePassword) {
  auto s = std::make_unique<frontdesk::TFormSALETOUCH>(session, prompt);
  // Stops close from deleting the window, since the unique_ptr owns it.
  s->setAttribute(Qt::WA_DeleteOnClose, false);
  s->show();
  auto* qty = s->findChild<QLineEdit*>("edt_sl");
  auto* panel = s->findChild<QPushButton*>("pnl_goods0");
  ASSERT_TRUE(qty && panel);
  // Types -1 into the quantity, confirms it with Return, then taps the first goods panel. The
  // password window that should appear is answered by whenModal.
  auto negative = [&](const char* password) {
    whenModal([password](QWidget* w) {
      ASSERT_EQ(w->objectName(), "TFormInputPWD");
      // A null password means the cashier cancels the password window.
      if (!password) {
        w->close();
        return;
      }
      auto* e = w->findChild<QLineEdit*>("edt_pwd");
      e->setText(QString::fromLatin1(password));
      QTest::keyClick(e, Qt::Key_Return);
      if (w->isVisible()) w->close();  // refused: the cashier gives up
    });
    qty->setFocus();
    qty->selectAll();
    QTest::keyClicks(qty, "-1");
    QTest::keyClick(qty, Qt::Key_Return);
    QTest::mouseClick(panel, Qt::LeftButton);
  };
  negative(nullptr);  // cancelled: the touch sells one, not a return
  // The first tap has started a bill, so its number is known from here on.
  const QString dh = s->logic().dh();
  ASSERT_FALSE(dh.isEmpty());
  EXPECT_EQ(sl(dh), m("1"));
  prompt.clear();
  negative("");  // wrong (a new shop's default is in force): no return line
  EXPECT_TRUE(prompt.messages.contains(QStringLiteral("密码错误")));
  EXPECT_EQ(sl(dh), m("1"));
  // The right password lets the tap record a line of -1.
  negative("888888");
  EXPECT_EQ(sl(dh), m("-1"));
  // Three taps give three lines: the cancelled and the refused tap each sold one, and only the
  // last is -1.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = :dh", {{"dh", dh}}).toInt(), 3);
}

TEST_P(TillSafetyScreenTest, ControlCharactersNeverReachTheReceiptPrinter) {
  // Sells the goods with control bytes in its name and posts the bill, so the receipt data carries
  // that name.
  SaleLogic sale(session, prompt);
  ASSERT_EQ(sale.enter("100001"), SaleLogic::EntryResult::Added);
  const QString dh = sale.dh();
  Payment p;
  // Pays exactly the bill's total, so nothing is owed and no change is due.
  p.yingshou = p.shishou = p.shoukuan = sale.sumSjxj();
  ASSERT_TRUE(sale.post(p));
  auto t = report::parse(report::defaultReport("QTSALEREPORT"));
  ASSERT_TRUE(t);
  // The default receipt template is laid out over the posted bill and rendered to ESC/POS bytes.
  const QByteArray bytes = report::escposBytes(*t, report::layout(*t, sale.receiptData(dh)));
  // The body between the template's own commands: text and line ends only.
  const QByteArray head = QByteArray("\x1b\x40", 2) + t->rawPrefix;
  const QByteArray tail = QByteArray("\x1b\x64\x03", 3) + t->rawSuffix;
  ASSERT_TRUE(bytes.startsWith(head));
  ASSERT_TRUE(bytes.endsWith(tail));
  const QByteArray body = bytes.mid(head.size(), bytes.size() - head.size() - tail.size());
  // The unsigned cast keeps UTF-8 bytes of the Chinese text above 0x20. Only the ESC and 0x19 from
  // the name should fail this.
  for (char c : body) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);
  EXPECT_TRUE(QString::fromLatin1(body).contains(QStringLiteral("p0")));  // the rest of the name stays
}

KELVO_DB_TEST(TillSafetyScreenTest);
