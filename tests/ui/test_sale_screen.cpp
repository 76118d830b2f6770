/*
 * Drives the keyboard and touch sale screens with simulated scans, keys and clicks, and checks
 * both what their widgets show and the rows they write to the sale tables. SetUp seeds a session,
 * a warehouse, two categories, three goods and two members. A ModalScript answers the windows a
 * screen opens. Its steps must be queued before the key or call that opens the first window,
 * because that call stays inside the window's modal loop and only returns once the script has
 * closed every window. Afterwards each test checks done() so that a step that never matched is
 * reported by name.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

#include "foundation/SysPara.h"
#include "foundation/ui/DataGrid.h"
#include "frontdesk/ui/AmountDialogs.h"
#include "frontdesk/ui/TFormSALETOUCH.h"
#include "frontdesk/ui/TFormSale.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;
using kelvo::frontdesk::TFormSALETOUCH;
using kelvo::frontdesk::TFormSale;

namespace {
// Parses a decimal literal into Money and dereferences the result unchecked, so it is only fed
// literals the tests know to be valid.
Money m(const char* s) { return *Money::parse(s); }

// Answers the modal windows the screen opens, in order: each step waits for a modal window
// of its name and acts on it (fills fields, presses keys).
class ModalScript {
public:
  using Step = std::function<void(QWidget*)>;
  // Steps are matched strictly in queue order: only the first queued name is compared against the
  // active modal window, so a window with another name waits until the timeout below fails it.
  ModalScript& on(const QString& name, Step step) {
    steps_.append({name, std::move(step)});
    return *this;
  }
  // The 10 ms poll starts at construction, so the script is live as soon as it exists; windows
  // opened before any step is queued simply wait.
  ModalScript() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
  }
  // Runs at the end of the test's scope, after the assertions, so a window still up at that point
  // is closed without failing anything by itself.
  ~ModalScript() {
    timer_.stop();
    // A window left open would hang the test: close whatever is still modal.
    while (QWidget* w = QApplication::activeModalWidget()) w->close();
  }
  // True once every queued step has been taken; a step counts as taken when it starts, not when
  // its body finishes.
  bool done() const { return steps_.isEmpty(); }
  // Name of the first step still waiting, used in failure messages; empty once all steps have run.
  QString pending() const { return steps_.isEmpty() ? QString() : steps_.first().first; }

private:
  // Called by the 10 ms timer; at most one step is started per tick.
  void poll() {
    // A step runs from its own single-shot timer: a timer does not fire again while its
    // handler runs, and a step may open a nested window that the next step answers.
    QWidget* w = QApplication::activeModalWidget();
    // The progress clock starts on the first poll and restarts whenever a step starts or a stuck
    // window is failed. The 20 s limit therefore measures time without any progress.
    if (!progress_.isValid()) progress_.start();
    // A window the script does not expect would block the test for ever: fail and close it.
    if (w && running_.isEmpty() && progress_.elapsed() > 20000) {
      // The timeout is only checked while no step is running, so a step that waits inside a nested
      // window of its own is never cut short by it.
      ADD_FAILURE() << "modal window not answered: " << w->objectName().toStdString() << ", waiting for "
                    << pending().toStdString();
      progress_.restart();
      w->close();
      return;
    }
    // running_ keeps a window whose step is still executing from being matched again. When the
    // step ends its window becomes matchable again, which is how two consecutive TFormOpenSale
    // steps act on the same window: the first only checks the label, the second answers.
    if (!w || steps_.isEmpty() || running_.contains(w) || w->objectName() != steps_.first().first) return;
    progress_.restart();
    auto step = steps_.takeFirst();
    running_.append(w);
    // The QPointer turns null if the window is deleted before the deferred step runs, so the step
    // is skipped instead of touching a dead widget.
    QPointer<QWidget> alive(w);
    QTimer::singleShot(0, [this, step, alive, w] {
      if (alive) step.second(alive);
      // Removal uses the raw pointer captured by value; it is only compared, never dereferenced,
      // so it stays valid to use after the window is gone.
      running_.removeOne(w);
    });
  }
  // Pending steps, each a window object name paired with the action to run on that window.
  QList<QPair<QString, Step>> steps_;
  // Windows whose step has been scheduled but has not returned yet.
  QList<QWidget*> running_;
  QTimer timer_;
  QElapsedTimer progress_;
};

// Keys go to the dialog's focused child when it has one, since the dialogs' fields react to keys
// sent to them; otherwise to the dialog itself.
QWidget* focusOf(QWidget* w) { return w->focusWidget() ? w->focusWidget() : w; }
void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::keyClick(focusOf(w), key, mods);
}
// ASSERT_TRUE inside a void helper only leaves this helper, so the calling step carries on after
// recording the failure.
void click(QWidget* dialog, const char* button) {
  auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
  ASSERT_TRUE(b) << button;
  b->click();
}
// Sets the text in one go rather than typing it key by key, so handlers on individual keystrokes
// are bypassed; only the optional Return is a real key event.
void type(QWidget* dialog, const char* field, const QString& text, bool enter = true) {
  auto* e = dialog->findChild<QLineEdit*>(QString::fromLatin1(field));
  ASSERT_TRUE(e) << field;
  e->setFocus();
  e->setText(text);
  if (enter) QTest::keyClick(e, Qt::Key_Return);
}
}  // namespace

// Every test runs for each database parameter of the fixture; SetUp fills the reference data the
// screens read.
class SaleScreenTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the fixture has skipped this parameter no database is there to seed, so the rest of
    // setup must not run.
    if (IsSkipped()) return;
    session.CurrentUserId = "1001";
    session.CurrentUserName = "收银员甲";
    session.TillWarehouseId = "02";
    session.MachineNo = "01";
    session.LoginDate = QDate(2026, 12, 12);
    session.IsOnline = true;
    session.WorkMode = Session::kOnline;
    // A single warehouse whose id matches the till's warehouse, so stock and sales resolve against
    // it.
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('02', '门店')");
    db().exec("INSERT INTO lbzl (lbid, lbname) VALUES ('01', '饮料'), ('02', '粮油')");
    // Three goods: two in category 01 (9.99 and 3.50 retail) and one in 02 (45.00). The member
    // prices are the second price column.
    goods("100001", "6901", "可乐", "9.99", "9.00", "01");
    goods("100002", "6902", "雪碧", "3.50", "3.20", "01");
    goods("100003", "6903", "大米", "45.00", "42.00", "02");
    // Only 100001 has a stock row; the other goods are sold without one.
    db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '02', 100, 5.5, 550)");
    // V1 is active with a balance of 20; V2 is stopped, and the tests expect searching for it to
    // find nothing.
    db().exec("INSERT INTO vip (bh, vipid, vipname, stoped, balance) VALUES ('1', 'V1', '张三', 0, 20), ('2', 'V2', '李四', 1, 50)");
  }
  void goods(const char* bm, const char* tm, const char* pm, const char* sj, const char* hyj, const char* lbid) {
    // Cost, special-price and stopped columns are fixed, so each test only varies code, barcode,
    // name, the two prices and category. Prices go through db().money so the stored form matches
    // the backend.
    db().exec("INSERT INTO spzl (bm, tm, pm, sj, hyj, jj, tj, db, lbid, stoped) "
              "VALUES (:bm, :tm, :pm, :sj, :hyj, 1, 0, 0, :lbid, 0)",
              {{"bm", bm}, {"tm", tm}, {"pm", pm}, {"sj", db().money(m(sj))}, {"hyj", db().money(m(hyj))},
               {"lbid", lbid}});
  }
  template <class W>
  W* edit(QWidget* w, const char* name) {
    auto* c = w->findChild<W*>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
  }
  // Types a code into edt_tm as a scanner does, then Enter.
  void scan(TFormSale& s, const QString& code) {
    // Typing key by key (rather than setText) exercises the same per-key path a barcode scanner
    // would.
    auto* tm = edit<QLineEdit>(&s, "edt_tm");
    tm->setFocus();
    QTest::keyClicks(tm, code);
    QTest::keyClick(tm, Qt::Key_Return);
  }
  // Counts the detail rows of one sale number in the temporary detail table.
  int lines(const QString& dh) {
    return db().scalar("SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = :dh", {{"dh", dh}}).toInt();
  }
  // The column name is spliced into the SQL text, so only literal column names from the tests are
  // passed; the sale number stays a bound value.
  QVariant head(const QString& dh, const char* col) {
    return db().scalar(QStringLiteral("SELECT %1 FROM SaleMaster_temp WHERE dh = :dh").arg(QLatin1String(col)),
                       {{"dh", dh}});
  }
  // With delete-on-close off, closing the screen (F4) only hides it; the unique_ptr stays the
  // owner, which lets DeletingAndClosing check visibility after closing and then destroy it
  // itself.
  std::unique_ptr<TFormSale> keyboardScreen() {
    auto s = std::make_unique<TFormSale>(session, prompt);
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    s->show();
    return s;
  }
};

// Expected total: 3 x 9.99 + 3.50 = 33.47; 50 in cash gives 50 - 33.47 = 16.53 change.
TEST_P(SaleScreenTest, ScanMultiplyAndPayCashWithChange) {
  auto s = keyboardScreen();
  auto* tm = edit<QLineEdit>(s.get(), "edt_tm");
  auto* dh = edit<QLineEdit>(s.get(), "edt_dh");
  scan(*s, "6901");
  // An internal code works in the same entry box as a barcode; both end up as lines of the same
  // sale.
  scan(*s, "100002");
  // An unknown code adds no line, shows a prompt and empties the entry box.
  scan(*s, "nothing");
  EXPECT_EQ(prompt.last(), QStringLiteral("没有找到相关的资料，请确定输入无误"));
  EXPECT_TRUE(tm->text().isEmpty());
  // The sale number appears only once a first line exists, so it is read after the scans.
  const QString sale = dh->text();
  ASSERT_FALSE(sale.isEmpty());
  EXPECT_EQ(lines(sale), 2);
  EXPECT_EQ(edit<QLabel>(s.get(), "lbl_pm")->text(), QStringLiteral("雪碧"));  // the newest line

  // Up to the first line, then 3 and the keypad's multiply key: that line becomes 3 units.
  QTest::keyClick(tm, Qt::Key_Up);
  // Up moves the current line from the newest (雪碧) back to the first one (可乐); the name label
  // follows the current line.
  EXPECT_EQ(edit<QLabel>(s.get(), "lbl_pm")->text(), QStringLiteral("可乐"));
  QTest::keyClicks(tm, "3");
  QTest::keyClick(tm, Qt::Key_Asterisk, Qt::KeypadModifier);
  EXPECT_TRUE(tm->text().isEmpty());
  // Quantity becomes exactly 3 rather than 1 + 3, and the line amount follows: 3 x 9.99 = 29.97.
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT sl FROM SaleDetail_temp WHERE bm = '100001'")), m("3"));
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT sjxj FROM SaleDetail_temp WHERE bm = '100001'")), m("29.97"));
  // 0 before the key only clears the box.
  QTest::keyClicks(tm, "0");
  QTest::keyClick(tm, Qt::Key_Asterisk, Qt::KeypadModifier);
  // A zero multiplier changes nothing; the line keeps 3 units.
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT sl FROM SaleDetail_temp WHERE bm = '100001'")), m("3"));

  // Page Down: the amount display (any key), then the checkout: too little, then 50.
  ModalScript script;
  script
      .on("TFormTeXian",
          [](QWidget* w) {
            // The amount screen shows the due total 29.97 + 3.50 = 33.47.
            EXPECT_EQ(w->findChild<QLabel*>("lbl_fukuan")->text(), "33.47");
            press(w, Qt::Key_Space);
          })
      .on("TFormJieZhang",
          [this](QWidget* w) {
            // Without a member chosen the checkout window has its narrow width; CheckoutKeys
            // expects 590 once a member is added.
            EXPECT_EQ(w->width(), 368);
            EXPECT_EQ(w->findChild<QLineEdit*>("edt_yingshou")->text(), "33.47");
            // 20 is below the 33.47 due, so the window refuses it with a prompt and stays open.
            type(w, "edt_shoukuan", "20");
            EXPECT_EQ(prompt.last(), QStringLiteral("收款不足"));
            // Too large an amount is refused as well; the test only fixes that 150 is over the
            // limit, not where the limit lies.
            type(w, "edt_shoukuan", "150");
            EXPECT_EQ(prompt.last(), QStringLiteral("收款金额太大"));
            // No Enter: the change field updates while the cash is entered, 50 - 33.47 = 16.53,
            // and Return below confirms.
            type(w, "edt_shoukuan", "50", false);
            EXPECT_EQ(w->findChild<QLineEdit*>("edt_zhaohui")->text(), "16.53");
            press(w, Qt::Key_Return);
          });
  // Blocks until the script has answered both windows and the checkout has finished.
  QTest::keyClick(tm, Qt::Key_PageDown);
  EXPECT_TRUE(script.done()) << script.pending().toStdString();

  // Status 1 marks the sale as paid; HoldRecallAndReturn expects 2 for a held sale.
  EXPECT_EQ(head(sale, "js").toInt(), 1);
  EXPECT_EQ(Money::fromVariant(head(sale, "shoukuan")), m("50"));
  EXPECT_EQ(Money::fromVariant(head(sale, "zhaohui")), m("16.53"));
  // One stock-movement row per sale line, two lines here.
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl WHERE dh = :dh AND bz = '零售'", {{"dh", sale}}).toInt(), 2);
  EXPECT_TRUE(dh->text().isEmpty());
  // After payment the screen clears the sale number and grid but keeps the last sale's due, cash
  // and change in its labels.
  EXPECT_EQ(edit<QLabel>(s.get(), "lbl_yingshou")->text(), "33.47");
  EXPECT_EQ(edit<QLabel>(s.get(), "lbl_shoukuan")->text(), "50.00");
  EXPECT_EQ(edit<QLabel>(s.get(), "lbl_zhaohui")->text(), "16.53");
  EXPECT_TRUE(edit<DataGrid>(s.get(), "DBGridEh1")->data().isEmpty());

  // Enter on an empty box with nothing on screen does not start a checkout.
  prompt.clear();
  QTest::keyClick(tm, Qt::Key_Return);
  // Return on an empty box with no open sale shows no prompt at all.
  EXPECT_TRUE(prompt.messages.isEmpty());
  QTest::keyClick(tm, Qt::Key_PageDown);
  // Page Down with no lines does not open the amount screen; it prompts instead.
  EXPECT_EQ(prompt.last(), QStringLiteral("没有销售商品，无需结帐"));
}

// Expected money: 3 x 9.99 = 29.97. The 0.8 discount rounds each unit to one decimal, 9.99 x 0.8 =
// 7.992 -> 8.0, so 24.00 is due and 5.97 is off. The cashier then sets the due to 21: 10 by card
// and 11 from V1's balance of 20, leaving 9.
TEST_P(SaleScreenTest, CheckoutKeys) {
  auto s = keyboardScreen();
  auto* tm = edit<QLineEdit>(s.get(), "edt_tm");
  auto* sl = edit<QLineEdit>(s.get(), "edt_sl");
  // F2 and a quantity of 3, Enter back to the entry.
  QTest::keyClick(tm, Qt::Key_F2);
  sl->selectAll();
  QTest::keyClicks(sl, "3");
  QTest::keyClick(sl, Qt::Key_Return);
  scan(*s, "6901");  // 3 x 9.99
  const QString sale = edit<QLineEdit>(s.get(), "edt_dh")->text();
  // The quantity box goes back to 1.00 once the line has been taken.
  EXPECT_EQ(sl->text(), "1.00");

  ModalScript script;
  // A mouse click closes the amount screen as a key does.
  script.on("TFormTeXian", [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); })
      .on("TFormJieZhang", [](QWidget* w) { press(w, Qt::Key_F1); })
      .on("TFormZDDZ",
          [this](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("整单打折"));
            // The discount keypad builds the text from its buttons: 0, point, 5 gives 0.5.
            QTest::mouseClick(w->findChild<QPushButton*>("btn_0"), Qt::LeftButton);
            QTest::mouseClick(w->findChild<QPushButton*>("btn_DO"), Qt::LeftButton);
            QTest::mouseClick(w->findChild<QPushButton*>("btn_5"), Qt::LeftButton);
            EXPECT_EQ(w->findChild<QLineEdit*>("edt_ZK")->text(), "0.5");
            press(w, Qt::Key_Return);
            // 0.5 is rejected as out of range and 1.2 as invalid; both keep the window open until
            // 0.8 is accepted.
            EXPECT_EQ(prompt.last(), QStringLiteral("打折超出范围"));
            type(w, "edt_ZK", "1.2");
            EXPECT_EQ(prompt.last(), QStringLiteral("无效的折扣"));
            type(w, "edt_ZK", "0.8");
          })
      .on("TFormJieZhang",
          [](QWidget* w) {
            // 3 x 9.99 x 0.8, one decimal in SQL: 8.0 each, 24.0 in all.
            EXPECT_EQ(w->findChild<QLineEdit*>("edt_shishou")->text(), "24.00");
            EXPECT_EQ(w->findChild<QLineEdit*>("edt_youhui")->text(), "5.97");
            press(w, Qt::Key_F2);
          })
      .on("TFormYINLIAN",
          [this](QWidget* w) {
            // A zero card amount is refused; 10 is then accepted and shown in the checkout.
            type(w, "edt_je", "0");
            EXPECT_EQ(prompt.last(), QStringLiteral("刷卡金额不能为零!"));
            type(w, "edt_je", "10");
          })
      .on("TFormJieZhang",
          [](QWidget* w) {
            EXPECT_EQ(w->findChild<QLineEdit*>("edt_shuaka")->text(), "10.00");
            press(w, Qt::Key_F4);
          })
      .on("TFormSelectVIP",
          [this](QWidget* w) {
            // V2 has stoped = 1, so the lookup treats it as not found.
            type(w, "edt_vipid", "V2");  // stopped: never found
            EXPECT_EQ(prompt.last(), QStringLiteral("没查到相关资料，请重新输入"));
            type(w, "edt_vipid", "V1");
          })
      .on("TFormJieZhang",
          [](QWidget* w) {
            // Choosing a member widens the checkout window from 368 to 590.
            EXPECT_EQ(w->width(), 590);
            // The balance pays what the bank card leaves of 24.00: change comes only from cash.
            EXPECT_EQ(w->findChild<QLineEdit*>("edt_vip")->text(), "14.00");
            EXPECT_EQ(w->findChild<QLineEdit*>("edt_zhaohui")->text(), "0.00");
            press(w, Qt::Key_F5);
          })
      .on("TFormZSYH",
          [](QWidget* w) {
            // The due-amount window starts from the current due 24, written without decimals.
            EXPECT_EQ(w->findChild<QLineEdit*>("edt_JE")->text(), "24");
            type(w, "edt_JE", "21");
          })
      .on("TFormJieZhang", [](QWidget* w) {
        // 3 units due 29.97 brought to 21: each unit 2.99 cheaper than retail.
        EXPECT_EQ(w->findChild<QLineEdit*>("edt_shishou")->text(), "21.00");
        // 21 due - 10 by card = 11 from the balance.
        EXPECT_EQ(w->findChild<QLineEdit*>("edt_vip")->text(), "11.00");  // the balance follows the new amount
        // Cash 0 is accepted because card and balance cover all 21.
        type(w, "edt_shoukuan", "0");  // 10 by card and 11 from the balance cover it
      });
  QTest::keyClick(tm, Qt::Key_PageDown);
  EXPECT_TRUE(script.done()) << script.pending().toStdString();
  EXPECT_EQ(head(sale, "js").toInt(), 1);
  EXPECT_EQ(Money::fromVariant(head(sale, "shuaka")), m("10"));
  EXPECT_EQ(Money::fromVariant(head(sale, "vipxf")), m("11"));
  EXPECT_EQ(Money::fromVariant(head(sale, "shishou")), m("21"));
  EXPECT_EQ(Money::fromVariant(head(sale, "zhaohui")), m("0"));
  // The member balance is charged at posting: 20 - 11 = 9.
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT balance FROM vip WHERE vipid = 'V1'")), m("9"));
  // The last sale as the cashier asked for it: due after the discounts, not at retail (29.97).
  EXPECT_EQ(edit<QLabel>(s.get(), "lbl_yingshou")->text(), "21.00");
  EXPECT_EQ(edit<QLabel>(s.get(), "lbl_shoukuan")->text(), "0.00");
  EXPECT_EQ(edit<QLabel>(s.get(), "lbl_zhaohui")->text(), "0.00");
}

TEST_P(SaleScreenTest, ARefundShowsTheAmountToPayBack) {
  auto s = keyboardScreen();
  auto* tm = edit<QLineEdit>(s.get(), "edt_tm");
  ModalScript script;
  // F9 asks for a password and then a return quantity; -2 is entered as a negative count directly.
  script.on("TFormInputPWD", [](QWidget* w) { type(w, "edt_pwd", "888888"); })
      .on("TFormTuiHuoSL", [](QWidget* w) { type(w, "edt_sl", "-2"); });
  QTest::keyClick(tm, Qt::Key_F9);
  EXPECT_TRUE(script.done()) << script.pending().toStdString();
  // The scanned line is therefore 2 units of 3.50 going back.
  scan(*s, "6902");  // 2 x 3.50 back
  script.on("TFormTeXian",
            [](QWidget* w) {
              // For a negative total the amount screen switches to its refund caption and shows
              // the amount to pay back as a positive 7.00.
              EXPECT_EQ(w->findChild<QLabel*>("lbl1")->text(), QStringLiteral("请退款"));
              EXPECT_EQ(w->findChild<QLabel*>("lbl_fukuan")->text(), "7.00");
              press(w, Qt::Key_Space);
            })
      .on("TFormJieZhang", [](QWidget* w) { press(w, Qt::Key_Escape); });
  QTest::keyClick(tm, Qt::Key_PageDown);
  EXPECT_TRUE(script.done()) << script.pending().toStdString();
}

TEST_P(SaleScreenTest, OfflineCardFunctionsEscAndHoldFromCheckout) {
  // Both the online flag and the work mode are set to offline, matching how SetUp sets both for
  // online.
  session.IsOnline = false;
  session.WorkMode = Session::kOffline;
  auto s = keyboardScreen();
  // Offline, the screen hides btn_con and shows an upload reminder in lbl_tj.
  EXPECT_FALSE(edit<QPushButton>(s.get(), "btn_con")->isVisible());
  EXPECT_EQ(edit<QLabel>(s.get(), "lbl_tj")->text(), QStringLiteral("请在下班前回传数据"));
  auto* tm = edit<QLineEdit>(s.get(), "edt_tm");
  scan(*s, "6902");
  const QString sale = edit<QLineEdit>(s.get(), "edt_dh")->text();
  ModalScript script;
  // Any key, here A, closes the amount screen.
  script.on("TFormTeXian", [](QWidget* w) { press(w, Qt::Key_A); })
      .on("TFormJieZhang",
          [this](QWidget* w) {
            // Member payment and change-to-member are disabled offline, and their keys F4 and F3
            // only show the offline prompt.
            EXPECT_FALSE(w->findChild<QPushButton*>("btn_vipXF")->isEnabled());
            EXPECT_FALSE(w->findChild<QPushButton*>("btn_zlTOvip")->isEnabled());
            press(w, Qt::Key_F4);
            EXPECT_EQ(prompt.last(), QStringLiteral("你现在是脱机模式，不能使用此功能"));
            press(w, Qt::Key_F3);
            EXPECT_EQ(prompt.last(), QStringLiteral("你现在是脱机模式，不能使用此功能"));
            // Escape returns to the screen with the sale still open.
            press(w, Qt::Key_Escape);
          })
      .on("TFormTeXian", [](QWidget* w) { press(w, Qt::Key_A); })
      .on("TFormJieZhang", [](QWidget* w) { press(w, Qt::Key_F7); });
  QTest::keyClick(tm, Qt::Key_PageDown);  // cancelled: nothing written
  // The sale is left at status 0 and keeps its number on screen.
  EXPECT_EQ(head(sale, "js").toInt(), 0);
  EXPECT_EQ(edit<QLineEdit>(s.get(), "edt_dh")->text(), sale);
  // The second run of the script answers this checkout with F7, which holds the sale from inside
  // the checkout window.
  QTest::keyClick(tm, Qt::Key_PageDown);  // held from the checkout
  EXPECT_TRUE(script.done()) << script.pending().toStdString();
  // Held from the checkout: status 2, and the screen is ready for a new sale.
  EXPECT_EQ(head(sale, "js").toInt(), 2);
  EXPECT_TRUE(edit<QLineEdit>(s.get(), "edt_dh")->text().isEmpty());
}

TEST_P(SaleScreenTest, HoldRecallAndReturn) {
  auto s = keyboardScreen();
  auto* tm = edit<QLineEdit>(s.get(), "edt_tm");
  auto* dh = edit<QLineEdit>(s.get(), "edt_dh");
  // F7 and F8 with nothing on screen and nothing held only prompt.
  QTest::keyClick(tm, Qt::Key_F7);
  EXPECT_EQ(prompt.last(), QStringLiteral("没有商品，无须挂单"));
  QTest::keyClick(tm, Qt::Key_F8);
  EXPECT_EQ(prompt.last(), QStringLiteral("没有挂起任何单据"));

  scan(*s, "6901");
  scan(*s, "6902");
  const QString held = dh->text();
  QTest::keyClick(tm, Qt::Key_F7);
  // Holding writes status 2 to the sale's header and clears the sale number.
  EXPECT_EQ(head(held, "js").toInt(), 2);
  EXPECT_TRUE(dh->text().isEmpty());

  // Another sale, then the held one back: the open one is held when the cashier says so.
  scan(*s, "6903");
  const QString other = dh->text();
  ModalScript script;
  script.on("TFormDiaoDan", [](QWidget* w) {
    auto* lines = w->findChild<DataGrid*>("DBGridEh2");
    // The recall window's lower grid lists the held sale's two lines.
    EXPECT_EQ(lines->data().rowCount(), 2);
    press(w, Qt::Key_Return);
  }).on("TFormOpenSale", [](QWidget* w) { click(w, "btn_hold"); });
  QTest::keyClick(tm, Qt::Key_F8);
  EXPECT_EQ(dh->text(), held);
  EXPECT_EQ(edit<DataGrid>(s.get(), "DBGridEh1")->data().rowCount(), 2);
  EXPECT_EQ(lines(other), 1);  // the replaced sale stays as it was, held
  EXPECT_EQ(head(other, "js").toInt(), 2);

  // Return: password (none stored: empty passes), then the count of items returned.
  script.on("TFormInputPWD", [](QWidget* w) { type(w, "edt_pwd", "888888"); })
      .on("TFormTuiHuoSL", [this](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("请输入退货数量"));
        type(w, "edt_sl", "0");
        // A zero quantity is refused with the window's own constant message.
        EXPECT_EQ(prompt.last(), frontdesk::TFormTuiHuoSL::kZeroReturn);
        type(w, "edt_sl", "1");
      });
  QTest::keyClick(tm, Qt::Key_F9);
  EXPECT_TRUE(script.done()) << script.pending().toStdString();
  // The return quantity is stored negated, so the next line goes in as -1 unit.
  EXPECT_EQ(edit<QLineEdit>(s.get(), "edt_sl")->text(), "-1.00");
  scan(*s, "6902");
  EXPECT_EQ(Money::fromVariant(db().scalar(
                "SELECT sl FROM SaleDetail_temp WHERE dh = :dh ORDER BY saleid DESC LIMIT 1", {{"dh", held}})),
            m("-1"));
  // The quantity box goes back to 1.00 after the return line.
  EXPECT_EQ(edit<QLineEdit>(s.get(), "edt_sl")->text(), "1.00");
  // The recalled sale had 2 lines; the return adds a third.
  EXPECT_EQ(lines(held), 3);
}

TEST_P(SaleScreenTest, DeletingAndClosing) {
  auto s = keyboardScreen();
  auto* tm = edit<QLineEdit>(s.get(), "edt_tm");
  auto* grid = edit<DataGrid>(s.get(), "DBGridEh1");
  QTest::keyClick(tm, Qt::Key_F3);
  EXPECT_EQ(prompt.last(), QStringLiteral("没有商品可删除"));
  scan(*s, "6901");
  scan(*s, "6902");
  scan(*s, "6903");
  const QString sale = edit<QLineEdit>(s.get(), "edt_dh")->text();
  // F3 removes the current line, which after a scan is the newest, 100003.
  QTest::keyClick(tm, Qt::Key_F3);  // the current (newest) line
  EXPECT_EQ(lines(sale), 2);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleDetail_temp WHERE bm = '100003'").toInt(), 0);
  grid->setCurrentRow(0);
  // Delete in the grid removes the selected row 0, which is 100001, leaving only 100002.
  QTest::keyClick(grid->view(), Qt::Key_Delete);  // Delete in the grid
  EXPECT_EQ(lines(sale), 1);
  EXPECT_EQ(db().scalar("SELECT bm FROM SaleDetail_temp WHERE dh = :dh", {{"dh", sale}}).toString(), "100002");

  // The prompt answers No first: the whole-sale deletion is asked for and refused, and nothing
  // changes.
  prompt.answers = {false};
  QTest::keyClick(tm, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(prompt.last(), QStringLiteral("你确定要删除整张单吗？"));
  EXPECT_EQ(lines(sale), 1);
  prompt.answers = {true};
  QTest::keyClick(tm, Qt::Key_Delete, Qt::ControlModifier);
  // With Yes the sale's header row is gone, so the query yields a null QVariant.
  EXPECT_EQ(head(sale, "dh"), QVariant());
  EXPECT_TRUE(edit<QLineEdit>(s.get(), "edt_dh")->text().isEmpty());

  // F4: No keeps the screen; Yes closes it, and the open sale goes with it.
  scan(*s, "6901");
  const QString open = edit<QLineEdit>(s.get(), "edt_dh")->text();
  prompt.answers = {false};
  QTest::keyClick(tm, Qt::Key_F4);
  EXPECT_EQ(prompt.last(), QStringLiteral("你确定要退出前台收银程序吗？"));
  EXPECT_TRUE(s->isVisible());
  prompt.answers = {true};
  // Closing with an open sale removes that sale's rows, as checked after the screen is destroyed.
  QTest::keyClick(tm, Qt::Key_F4);
  EXPECT_FALSE(s->isVisible());
  s.reset();
  EXPECT_EQ(head(open, "dh"), QVariant());
}

TEST_P(SaleScreenTest, TouchPanelsPagingAndCheckout) {
  // 40 extra goods in category 02 with empty barcodes; together with 100003 that makes 41 goods
  // there.
  for (int i = 0; i < 40; ++i)
    goods(qPrintable(QString::number(200000 + i)), "", qPrintable(QStringLiteral("水果%1").arg(i)), "2.00", "2.00",
          "02");
  auto s = std::make_unique<TFormSALETOUCH>(session, prompt);
  s->setAttribute(Qt::WA_DeleteOnClose, false);
  s->show();
  // Only two categories exist, so only pnl_type0 and pnl_type1 are shown.
  auto* type0 = edit<QPushButton>(s.get(), "pnl_type0");
  auto* type1 = edit<QPushButton>(s.get(), "pnl_type1");
  EXPECT_EQ(type0->text(), QStringLiteral("饮料"));
  EXPECT_FALSE(edit<QPushButton>(s.get(), "pnl_type2")->isVisible());
  auto* goods0 = edit<QPushButton>(s.get(), "pnl_goods0");
  EXPECT_TRUE(goods0->text().contains(QStringLiteral("可乐")));
  EXPECT_TRUE(goods0->text().contains(QStringLiteral("售价:9.99")));

  QTest::mouseClick(type1, Qt::LeftButton);
  // Category 02 lists 100003 first, before the 2000xx goods.
  EXPECT_EQ(goods0->property("bm").toString(), "100003");
  auto* down = edit<QPushButton>(s.get(), "btn_PAGEDOWN");
  EXPECT_TRUE(down->isEnabled());
  // 35 goods to a page: page 1 holds goods 36 to 41, so buttons 0 to 5 are shown and Page Down is
  // disabled.
  QTest::mouseClick(down, Qt::LeftButton);  // 41 goods, 35 a page
  EXPECT_EQ(s->goodsPage(), 1);
  EXPECT_FALSE(down->isEnabled());
  EXPECT_FALSE(edit<QPushButton>(s.get(), "pnl_goods6")->isVisible());
  // Button 5 on page 1 is the 41st good, 200039; then back to page 0 for 100003, and to category
  // 01 for 可乐.
  QTest::mouseClick(edit<QPushButton>(s.get(), "pnl_goods5"), Qt::LeftButton);
  QTest::mouseClick(edit<QPushButton>(s.get(), "btn_PAGEUP"), Qt::LeftButton);
  QTest::mouseClick(goods0, Qt::LeftButton);
  QTest::mouseClick(type0, Qt::LeftButton);
  QTest::mouseClick(goods0, Qt::LeftButton);
  const QString sale = edit<QLineEdit>(s.get(), "edt_dh")->text();
  ASSERT_FALSE(sale.isEmpty());
  EXPECT_EQ(lines(sale), 3);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = :dh AND bm = '200039'", {{"dh", sale}}).toInt(),
            1);

  // Enter in the empty entry box does nothing here; Page Down checks out.
  auto* tm = edit<QLineEdit>(s.get(), "edt_tm");
  // An empty box plus Return must not add a line or start a checkout on the touch screen.
  tm->clear();
  QTest::keyClick(tm, Qt::Key_Return);
  EXPECT_EQ(lines(sale), 3);
  ModalScript script;
  script.on("TFormTeXian", [](QWidget* w) { press(w, Qt::Key_Space); })
      .on("TFormJieZhang", [](QWidget* w) { type(w, "edt_shoukuan", "60"); });
  QTest::keyClick(tm, Qt::Key_PageDown);
  EXPECT_TRUE(script.done()) << script.pending().toStdString();
  EXPECT_EQ(head(sale, "js").toInt(), 1);
  EXPECT_EQ(Money::fromVariant(head(sale, "zhaohui")), m("3.01"));  // 2 + 45 + 9.99 = 56.99
}

// A scanner types the code and Enter into the touch screen's box as into the keyboard screen's.
TEST_P(SaleScreenTest, TouchScreenTakesAScannedCode) {
  auto s = std::make_unique<TFormSALETOUCH>(session, prompt);
  s->setAttribute(Qt::WA_DeleteOnClose, false);
  s->show();
  auto* tm = edit<QLineEdit>(s.get(), "edt_tm");
  // Both a barcode and an internal code are taken, and the box empties after each one.
  for (const char* code : {"6902", "100003"}) {
    tm->setFocus();
    QTest::keyClicks(tm, code);
    QTest::keyClick(tm, Qt::Key_Return);
    EXPECT_TRUE(tm->text().isEmpty()) << code;
  }
  const QString sale = edit<QLineEdit>(s.get(), "edt_dh")->text();
  ASSERT_FALSE(sale.isEmpty());
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleDetail_temp WHERE dh = :dh AND bm IN ('100002', '100003')",
                        {{"dh", sale}})
                .toInt(),
            2);
  prompt.clear();
  // An unknown code gives exactly one message and adds no line.
  QTest::keyClicks(tm, "0000");
  QTest::keyClick(tm, Qt::Key_Return);
  EXPECT_EQ(prompt.messages, QStringList{SaleLogic::kNotFound});
  EXPECT_EQ(lines(sale), 2);
  // Discards the open sale directly through the logic so no sale is left behind for the next test.
  s->logic().discardOpenSale();
}

// The held sales are counted on both screens, and a recall while a sale is open asks what
// becomes of it: kept on the screen, held, or voided.
TEST_P(SaleScreenTest, HeldSalesCountedAndARecallAsksAboutTheOpenSale) {
  // The same checks run on both screens; the tables are emptied first so the keyboard pass leaves
  // nothing for the touch pass.
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "touch" : "keyboard");
    db().exec("DELETE FROM SaleDetail_temp");
    db().exec("DELETE FROM SaleMaster_temp");
    db().exec("DELETE FROM salepay");
    std::unique_ptr<frontdesk::TFormSaleBase> s;
    if (touch) s = std::make_unique<TFormSALETOUCH>(session, prompt);
    else s = std::make_unique<TFormSale>(session, prompt);
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    s->show();
    auto* held = edit<QLabel>(s.get(), "lbl_held");
    auto* dh = edit<QLineEdit>(s.get(), "edt_dh");
    EXPECT_TRUE(held->text().isEmpty());
    s->logic().enter("6901");
    const QString first = s->logic().dh();
    // Holding the first sale sets the held counter label; with none held it is empty.
    s->holdSale();
    EXPECT_EQ(held->text(), QStringLiteral("挂单：1"));
    s->logic().enter("6902");
    const QString open = s->logic().dh();

    struct Case {
      const char* name;
      std::function<void(QWidget*)> answer;
      QList<bool> confirms;
      bool recalled;
      // openJs reads COALESCE(js, 0), so 0 means the open sale still exists unpaid, and a missing
      // row gives a null value, mapped to -1.
      int openJs;  // the open sale's state after; -1: gone
      const char* count;
    };
    // Esc and Return both keep the open sale on screen without recalling; voiding asks for
    // confirmation, then recalls the held sale, leaving none held, so the label empties.
    const Case cases[] = {
        {"Esc", [](QWidget* w) { press(w, Qt::Key_Escape); }, {}, false, 0, "挂单：1"},
        {"keep ringing", [](QWidget* w) { press(w, Qt::Key_Return); }, {}, false, 0, "挂单：1"},
        {"voided, asked first", [](QWidget* w) { click(w, "btn_void"); }, {true}, true, -1, ""},
    };
    // The cases run in order on the same open sale, so the voiding case must come last.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      prompt.clear();
      prompt.answers = c.confirms;
      ModalScript script;
      script.on("TFormDiaoDan", [](QWidget* w) { press(w, Qt::Key_Return); })
          .on("TFormOpenSale", [](QWidget* w) {
            // The first step only checks the question text; the window stays open for the next
            // step, which answers it.
            EXPECT_EQ(w->findChild<QLabel*>()->text(), frontdesk::TFormSaleBase::kOpenSaleOnRecall);
          })
          .on("TFormOpenSale", c.answer);
      s->recallSale();
      EXPECT_TRUE(script.done()) << script.pending().toStdString();
      // Only the voiding case raises a confirmation.
      EXPECT_EQ(prompt.questions, c.confirms.isEmpty() ? QStringList() : QStringList{QStringLiteral("你确定要删除整张单吗？")});
      EXPECT_EQ(dh->text(), c.recalled ? first : open);
      const QVariant js =
          db().scalar("SELECT COALESCE(js, 0) FROM SaleMaster_temp WHERE dh = :dh", {{"dh", open}});
      EXPECT_EQ(js.isNull() ? -1 : js.toInt(), c.openJs);
      EXPECT_EQ(held->text(), QString::fromUtf8(c.count));
    }
    // The recalled sale held again; a new one open; held: the count follows.
    s->holdSale();
    s->logic().enter("6903");
    ModalScript script;
    script.on("TFormDiaoDan", [](QWidget* w) { press(w, Qt::Key_Return); })
        .on("TFormOpenSale", [](QWidget* w) { click(w, "btn_hold"); });
    s->recallSale();
    EXPECT_EQ(dh->text(), first);
    EXPECT_EQ(held->text(), QStringLiteral("挂单：1"));
    s->logic().discardOpenSale();
  }
}

TEST_P(SaleScreenTest, CardAndSalespersonKeys) {
  // A card type with type 2, rate 0.9 and a 1 in jf; every member gets it.
  db().exec("INSERT INTO yhktype (yhktypeid, yhktypename, type, zkl, jf) VALUES ('02', '九折卡', 2, 0.9, 1)");
  db().exec("UPDATE vip SET yhktypeid = '02'");
  // A salesperson the F12 list offers; pressing Return in its grid takes this row.
  db().exec("INSERT INTO usertable (userid, username, purviewid) VALUES ('2001', '营业员小王', '04')");
  auto s = keyboardScreen();
  auto* tm = edit<QLineEdit>(s.get(), "edt_tm");
  scan(*s, "6901");
  const QString sale = edit<QLineEdit>(s.get(), "edt_dh")->text();
  ModalScript script;
  script.on("TFormFindVIP", [](QWidget* w) {
    // The member is found by typing the id into the search field and confirming in the result
    // grid.
    type(w, "edt1", "V1");
    QTest::keyClick(w->findChild<DataGrid*>("DBGridEh1")->view(), Qt::Key_Return);
  });
  QTest::keyClick(tm, Qt::Key_F10);
  // The line already entered is repriced by the discount card, as if entered under it.
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT sjsj FROM SaleDetail_temp WHERE dh = :dh", {{"dh", sale}})),
            m("8.991"));
  EXPECT_EQ(head(sale, "vipid").toString(), "V1");
  EXPECT_EQ(edit<QLineEdit>(s.get(), "edt_vipid")->text(), "V1");
  // The member id is shown masked on the screen.
  EXPECT_EQ(edit<QLineEdit>(s.get(), "edt_vipid")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(edit<QLineEdit>(s.get(), "edt_VipName")->text(), QStringLiteral("张三"));
  EXPECT_TRUE(edit<QRadioButton>(s.get(), "rb_zkk")->isChecked());
  EXPECT_TRUE(edit<QCheckBox>(s.get(), "chk_jf")->isChecked());
  EXPECT_EQ(edit<QLineEdit>(s.get(), "edt_zkl")->text(), "0.9");

  script.on("TFormSelectUser", [](QWidget* w) {
    QTest::keyClick(w->findChild<DataGrid*>("DBGridEh1")->view(), Qt::Key_Return);
  });
  QTest::keyClick(tm, Qt::Key_F12);
  EXPECT_TRUE(script.done()) << script.pending().toStdString();
  EXPECT_EQ(edit<QLineEdit>(s.get(), "edt_yyyid")->text(), "2001");
  scan(*s, "6902");
  // Lines entered after F12 carry the chosen salesperson id.
  EXPECT_EQ(db().scalar("SELECT yyyid FROM SaleDetail_temp WHERE bm = '100002'").toString(), "2001");
  // Discount card on a new line: 3.50 x 0.9 = 3.15, one decimal for the amount.
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT sjxj FROM SaleDetail_temp WHERE bm = '100002'")), m("3.2"));

  // Alt+D: the single-item discount on the current line, keypad captioned "单品打折".
  script.on("TFormZDDZ", [](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("单品打折"));
    type(w, "edt_ZK", "0.8");
  });
  QTest::keyClick(tm, Qt::Key_D, Qt::AltModifier);
  EXPECT_TRUE(script.done()) << script.pending().toStdString();
  // 2.8 equals 3.50 x 0.8, not the card price 3.15 x 0.8 = 2.52, so the single-item discount is
  // taken from retail.
  EXPECT_EQ(Money::fromVariant(db().scalar("SELECT sjsj FROM SaleDetail_temp WHERE bm = '100002'")), m("2.8"));
}

TEST_P(SaleScreenTest, ReceiptAfterThePostingAndItsFailure) {
  // The receipt goes raw to the configured printer after the commit; when it cannot be
  // printed the cashier is told, and the sale stays paid once.
  QTemporaryDir dir;
  session.PrintReceipt = true;
  const struct {
    const char* name;
    QString printer;
    bool printed;
  } cases[] = {{"printed", dir.filePath("receipt.bin"), true}, {"printer missing", dir.filePath("no/such/lp0"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompt.clear();
    auto s = keyboardScreen();
    // Each case gets its own screen and printer path.
    s->setReceiptPrinter(c.printer);
    scan(*s, "6902");
    const QString sale = edit<QLineEdit>(s.get(), "edt_dh")->text();
    ModalScript script;
    script.on("TFormTeXian", [](QWidget* w) { press(w, Qt::Key_Space); })
        .on("TFormJieZhang", [](QWidget* w) { type(w, "edt_shoukuan", "5"); });
    QTest::keyClick(edit<QLineEdit>(s.get(), "edt_tm"), Qt::Key_PageDown);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(head(sale, "js").toInt(), 1);
    EXPECT_TRUE(edit<QLineEdit>(s.get(), "edt_dh")->text().isEmpty());
    QFile out(c.printer);
    // A receipt counts as printed when the file exists and holds the sale number.
    EXPECT_EQ(out.open(QIODevice::ReadOnly) && out.readAll().contains(sale.toLatin1()), c.printed);
    EXPECT_EQ(prompt.last().startsWith(QStringLiteral("此单已结帐，但小票打印失败")), !c.printed) << prompt.last().toStdString();
    // Exactly one stock-movement row, so a failed print does not post the sale twice.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM spjcjl WHERE dh = :dh", {{"dh", sale}}).toInt(), 1);
  }
}

TEST_P(SaleScreenTest, TouchCheckoutByKeypadAndQuickCash) {
  auto s = std::make_unique<TFormSALETOUCH>(session, prompt);
  s->setAttribute(Qt::WA_DeleteOnClose, false);
  s->show();
  // Category 01 is shown first, so buttons 0 and 1 are 9.99 and 3.50: 13.49 due.
  QTest::mouseClick(edit<QPushButton>(s.get(), "pnl_goods0"), Qt::LeftButton);  // 可乐 9.99
  QTest::mouseClick(edit<QPushButton>(s.get(), "pnl_goods1"), Qt::LeftButton);  // 雪碧 3.50
  const QString sale = edit<QLineEdit>(s.get(), "edt_dh")->text();
  ASSERT_FALSE(sale.isEmpty());
  auto tap = [](QWidget* w, const char* name) {
    auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(b) << name;
    QTest::mouseClick(b, Qt::LeftButton);
  };
  ModalScript script;
  script.on("TFormTeXian", [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); })
      .on("TFormJieZhang", [&](QWidget* w) {
        auto* cash = w->findChild<QLineEdit*>("edt_shoukuan");
        auto* change = w->findChild<QLineEdit*>("edt_zhaohui");
        ASSERT_TRUE(w->findChild<QWidget*>("pnl_keypad"));
        // 768 minus 40 for the title bar is the height the window must fit in.
        EXPECT_LE(w->sizeHint().height(), 768 - 40);  // fits a 1024x768 till with its title bar
        // The quick-cash buttons name what they put in: due 13.49.
        EXPECT_EQ(w->findChild<QPushButton*>("btn_cashExact")->text(), "13.49");
        // The quick-cash buttons show fixed amounts of 20, 50 and 100 here for the 13.49 due.
        EXPECT_EQ(w->findChild<QPushButton*>("btn_cash10")->text(), "20.00");
        EXPECT_EQ(w->findChild<QPushButton*>("btn_cash50")->text(), "50.00");
        EXPECT_EQ(w->findChild<QPushButton*>("btn_cash100")->text(), "100.00");
        // Digits replace the preselected amount, then add to it; back and clear correct.
        tap(w, "btn_key2");
        tap(w, "btn_key5");
        tap(w, "btn_keyDot");
        tap(w, "btn_key5");
        // The first digit replaces the preselected cash, later digits append: 25.5 gives 25.5 -
        // 13.49 = 12.01 change.
        EXPECT_EQ(cash->text(), "25.5");
        EXPECT_EQ(change->text(), "12.01");
        tap(w, "btn_keyBack");
        tap(w, "btn_keyDot");  // one point only
        // Back removes the 5, leaving 25., and a second point is ignored.
        EXPECT_EQ(cash->text(), "25.");
        tap(w, "btn_keyClear");
        EXPECT_TRUE(cash->text().isEmpty());
        // Exact cash gives zero change; btn_cash50 then sets 50, and the change is 50 - 13.49 =
        // 36.51.
        tap(w, "btn_cashExact");
        EXPECT_EQ(change->text(), "0.00");
        tap(w, "btn_cash50");
        EXPECT_EQ(cash->text(), "50");
        EXPECT_EQ(change->text(), "36.51");
        tap(w, "btn_keyOk");
      });
  QTest::keyClick(edit<QLineEdit>(s.get(), "edt_tm"), Qt::Key_PageDown);
  EXPECT_TRUE(script.done()) << script.pending().toStdString();
  EXPECT_EQ(head(sale, "js").toInt(), 1);
  EXPECT_EQ(Money::fromVariant(head(sale, "shoukuan")), m("50"));
  EXPECT_EQ(Money::fromVariant(head(sale, "zhaohui")), m("36.51"));
}

namespace {
// Every row of a grid as the screen shows it: each cell's text, raw value, alignment and
// colour, then the footer's cells.
QStringList shownRows(DataGrid* g) {
  QStringList out;
  // Reads through the view's model, so rows are compared in the order and form the view shows.
  const QAbstractItemModel* model = g->view()->model();
  for (int r = 0; r < model->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c) {
      const QModelIndex i = model->index(r, c);
      // Each cell is written as display text, raw value, alignment, and 1 or 0 for whether a
      // background is set, so colour is compared only by whether it is present.
      cells << QStringLiteral("%1|%2|%3|%4")
                   .arg(i.data(Qt::DisplayRole).toString(), i.data(Qt::UserRole).toString())
                   .arg(i.data(Qt::TextAlignmentRole).toInt())
                   .arg(i.data(Qt::BackgroundRole).isValid() ? 1 : 0);
    }
    // Each row starts with its vertical header text.
    out << model->headerData(r, Qt::Vertical).toString() + u' ' + cells.join(u' ');
  }
  // Footer labels are looked up from footer0 to footer<column count> inclusive, and absent ones
  // are skipped.
  for (int c = 0; c <= g->columns().size(); ++c)
    if (auto* cell = g->findChild<QLabel*>(QStringLiteral("footer%1").arg(c)))
      out << QStringLiteral("footer%1 %2").arg(c).arg(cell->text());
  return out;
}
}  // namespace

// After every kind of edit on either screen, the grid told only of the changed row shows
// exactly what it shows when it is filled anew from the whole sale read again.
TEST_P(SaleScreenTest, GridFollowsEditsAsAFullRefreshShowsThem) {
  // A member card with type 1, rate 1 and a 0 in jf is given to every member; the card step below
  // still counts as a full refresh.
  db().exec("INSERT INTO yhktype (yhktypeid, yhktypename, type, zkl, jf) VALUES ('01', '会员卡', 1, 1, 0)");
  db().exec("UPDATE vip SET yhktypeid = '01'");
  for (const bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "touch" : "keyboard");
    std::unique_ptr<frontdesk::TFormSaleBase> s;
    if (touch) s = std::make_unique<TFormSALETOUCH>(session, prompt);
    else s = std::make_unique<TFormSale>(session, prompt);
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    s->show();
    auto* tm = edit<QLineEdit>(s.get(), "edt_tm");
    auto* grid = edit<DataGrid>(s.get(), "DBGridEh1");
    // The grid's view sits on a proxy; resets are counted on the source model that the screen
    // fills.
    auto* source = static_cast<QSortFilterProxyModel*>(grid->view()->model())->sourceModel();
    int resets = 0;
    QObject::connect(source, &QAbstractItemModel::modelAboutToBeReset, [&] { ++resets; });
    // The touch screen takes goods through touchGoods and the keyboard screen through a scan, so
    // both screens run the same edits.
    auto add = [&](const char* bm) {
      if (touch) static_cast<TFormSALETOUCH*>(s.get())->touchGoods(bm);
      else scan(static_cast<TFormSale&>(*s), bm);
    };
    ModalScript script;
    struct Edit {
      const char* name;
      bool rowOnly;  // told row by row, never by filling the grid anew
      std::function<void()> act;
    };
    // Edits run in order and build on each other: adds, a repeat of the same goods, edits on
    // lines, a card, a whole-sale discount left with Escape, hold, recall, and deletions.
    const QList<Edit> edits = {
        {"add", true, [&] { add("100001"); }},
        {"add another", true, [&] { add("100002"); }},
        {"add the same goods again", true, [&] { add("100001"); }},
        {"add a third goods", true, [&] { add("100003"); }},
        {"quantity", true,
         [&] {
           // The step still runs on the touch screen as a no-op, and the grid is still compared
           // afterwards.
           if (touch) return;  // the touch screen takes quantities before the goods only
           QTest::keyClicks(tm, "3");
           QTest::keyClick(tm, Qt::Key_Asterisk, Qt::KeypadModifier);
         }},
        {"single discount", true,
         [&] {
           script.on("TFormZDDZ", [](QWidget* w) { type(w, "edt_ZK", "0.8"); });
           s->singleItemDiscount();
         }},
        {"delete the middle", true,
         [&] {
           // Row 1 is the middle line among the three goods.
           grid->setCurrentRow(1);
           s->deleteLine();
         }},
        {"card repricing", false,
         [&] {
           script.on("TFormFindVIP", [](QWidget* w) {
             type(w, "edt1", "V1");
             QTest::keyClick(w->findChild<DataGrid*>("DBGridEh1")->view(), Qt::Key_Return);
           });
           s->chooseCard();
         }},
        {"add under the card", true, [&] { add("100002"); }},
        {"whole-sale discount", false,
         [&] {
           // The whole-sale discount is set inside the checkout, which is then left with Escape,
           // so the sale stays open.
           script.on("TFormTeXian", [](QWidget* w) { press(w, Qt::Key_Space); })
               .on("TFormJieZhang", [](QWidget* w) { press(w, Qt::Key_F1); })
               .on("TFormZDDZ", [](QWidget* w) { type(w, "edt_ZK", "0.9"); })
               .on("TFormJieZhang", [](QWidget* w) { press(w, Qt::Key_Escape); });
           s->checkout();
         }},
        {"hold", false, [&] { s->holdSale(); }},
        {"add to the next sale", true, [&] { add("100003"); }},
        {"held sale recalled", false,
         [&] {
           script.on("TFormDiaoDan", [](QWidget* w) { press(w, Qt::Key_Return); })
               .on("TFormOpenSale", [](QWidget* w) { click(w, "btn_hold"); });  // the open sale held
           // The recall brings back the held sale and holds the one-line sale opened after it.
           s->recallSale();
         }},
        {"delete the last", true, [&] { s->deleteLine(); }},
        {"delete the first", true,
         [&] {
           grid->setCurrentRow(0);
           s->deleteLine();
         }},
    };
    for (const Edit& e : edits) {
      SCOPED_TRACE(e.name);
      const int resetsBefore = resets;
      e.act();
      EXPECT_TRUE(script.done()) << script.pending().toStdString();
      // Row-only edits must update the grid without a model reset; the other edits may reset it.
      if (e.rowOnly) EXPECT_EQ(resets, resetsBefore);
      const QString dh = s->logic().dh();
      // A fresh grid with the same columns and count field, filled from the sale as read again, is
      // the reference view.
      DataGrid full;
      full.setColumns(grid->columns());
      full.setCountField(QStringLiteral("tm"));
      const RowSet all = s->logic().receiptData(dh).detail;
      full.setData(all);
      EXPECT_EQ(shownRows(grid), shownRows(&full));
      Money total;
      // The total label must equal the sum of the line amounts, shown with two decimals.
      for (int r = 0; r < all.rowCount(); ++r) total += Money::fromVariant(all.value(r, "sjxj"));
      EXPECT_EQ(edit<QLabel>(s.get(), "lbl_total")->text(), total.toString(2));
    }
    // Two lines remain after the last two deletions on the recalled sale.
    EXPECT_EQ(grid->data().rowCount(), 2);
    // A Yes answer is queued for any confirmation the discard asks for.
    prompt.answers = {true};
    s->logic().discardOpenSale();
    s.reset();
    // Emptying the tables keeps the held sale of the keyboard pass out of the touch pass.
    db().exec("DELETE FROM SaleDetail_temp");
    db().exec("DELETE FROM SaleMaster_temp");
    db().exec("DELETE FROM salepay");
  }
}

KELVO_DB_TEST(SaleScreenTest);

TEST_P(SaleScreenTest, AmountScreenKeyStartsTheCashAndTendersSplitTheSale) {
  auto s = keyboardScreen();
  scan(*s, "6901");
  // 9.99 + 3.50 = 13.49 due.
  scan(*s, "6902");  // 13.49 due
  const QString sale = edit<QLineEdit>(s.get(), "edt_dh")->text();
  ModalScript script;
  // A digit key closes the amount screen and is carried into the cash box as its first digit.
  script.on("TFormTeXian", [](QWidget* w) { QTest::keyClick(w, Qt::Key_2); })
      .on("TFormJieZhang",
          [](QWidget* w) {
            auto* cash = w->findChild<QLineEdit*>("edt_shoukuan");
            // The key that closed the amount screen is the first digit of the cash.
            EXPECT_EQ(cash->text(), "2");
            QTest::keyClicks(focusOf(w), "0");
            EXPECT_EQ(cash->text(), "20");
            // One key per active tender in their order; Ctrl and its number presses it.
            QStringList keys;
            for (const char* code : {"01", "02", "03", "04", "05", "06", "07"})
              if (auto* key = w->findChild<QPushButton*>(QStringLiteral("btn_tender") + code)) keys << key->text();
            // Tenders 01 to 07 each have a button captioned with its Ctrl digit and name; 08 has
            // none.
            EXPECT_EQ(keys, (QStringList{"1 现金", "2 银行卡", "3 储值卡", "4 微信", "5 支付宝", "6 云闪付", "7 代金券"}));
            EXPECT_FALSE(w->findChild<QPushButton*>("btn_tender08"));  // 赊账单 is not taken
            press(w, Qt::Key_5, Qt::ControlModifier);
          })
      .on("TFormTenderPay",
          [](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("支付宝"));
            // The tender amount starts at the whole 13.49, as cash is not yet counted against it.
            EXPECT_EQ(w->findChild<QLineEdit*>("edt_je")->text(), "13.49");  // what is left to pay
            // The reference field carries an accessible name.
            EXPECT_FALSE(w->findChild<QLineEdit*>("edt_ref")->accessibleName().isEmpty());
            type(w, "edt_je", "5");
            type(w, "edt_ref", "1234");
          })
      .on("TFormJieZhang", [](QWidget* w) {
        EXPECT_EQ(w->findChild<QLineEdit*>("edt_shuaka")->text(), "5.00");
        // Cash 20 plus 5 by this tender against 13.49 leaves 25 - 13.49 = 11.51 change.
        EXPECT_EQ(w->findChild<QLineEdit*>("edt_zhaohui")->text(), "11.51");
        EXPECT_TRUE(w->findChild<QLabel*>("lbl_pays")->text().contains(QStringLiteral("支付宝 5.00(1234)")));
        press(w, Qt::Key_Return);
      });
  QTest::keyClick(edit<QLineEdit>(s.get(), "edt_tm"), Qt::Key_PageDown);
  EXPECT_TRUE(script.done()) << script.pending().toStdString();
  EXPECT_EQ(head(sale, "js").toInt(), 1);
  // The cash column holds the cash handed over, 20, not 20 minus the change.
  EXPECT_EQ(Money::fromVariant(head(sale, "shoukuan")), m("20"));
  EXPECT_EQ(Money::fromVariant(head(sale, "shuaka")), m("5"));
  EXPECT_EQ(Money::fromVariant(head(sale, "zhaohui")), m("11.51"));
  QStringList rows;
  auto q = db().exec("SELECT tender, amount, ref FROM salepay WHERE dh = :dh ORDER BY seq", {{"dh", sale}});
  while (q.next()) rows << q.value(0).toString() + ' ' + Money::fromVariant(q.value(1)).toString(2) + ' ' + q.value(2).toString();
  // One payment row per tender in entry order; cash has an empty reference, so its row ends in a
  // space.
  EXPECT_EQ(rows, (QStringList{"01 20.00 ", "05 5.00 1234"}));
}

TEST_P(SaleScreenTest, EnterOnAnEmptyCashBoxPaysExactlyUnlessTheShopRefusesIt) {
  for (const bool exact : {true, false}) {
    SCOPED_TRACE(exact);
    // The system parameter kxsk is written as 1 or 0 before each pass; with 1, Return on an empty
    // cash box pays the due exactly.
    SetSysPara(db(), "kxsk", exact ? "1" : "0", "");
    auto s = keyboardScreen();
    scan(*s, "6901");  // 9.99
    const QString sale = edit<QLineEdit>(s.get(), "edt_dh")->text();
    prompt.clear();
    ModalScript script;
    script.on("TFormTeXian", [](QWidget* w) { press(w, Qt::Key_Space); })
        .on("TFormJieZhang", [this, exact](QWidget* w) {
          // The cash box starts empty, so Return acts on an empty box.
          EXPECT_TRUE(w->findChild<QLineEdit*>("edt_shoukuan")->text().isEmpty());
          press(w, Qt::Key_Return);
          if (!exact) {
            EXPECT_EQ(prompt.last(), QStringLiteral("收款不足"));
            // With 0 the empty box is refused as short, and 10 on 9.99 then leaves 0.01 change.
            type(w, "edt_shoukuan", "10");
          }
        });
    QTest::keyClick(edit<QLineEdit>(s.get(), "edt_tm"), Qt::Key_PageDown);
    EXPECT_TRUE(script.done()) << script.pending().toStdString();
    EXPECT_EQ(head(sale, "js").toInt(), 1);
    // Exact payment stores the due itself as cash received, with no change.
    EXPECT_EQ(Money::fromVariant(head(sale, "shoukuan")), exact ? m("9.99") : m("10"));
    EXPECT_EQ(Money::fromVariant(head(sale, "zhaohui")), exact ? m("0") : m("0.01"));
  }
}
