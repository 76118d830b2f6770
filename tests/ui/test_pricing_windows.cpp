/*
 * Runs the pricing windows on the demo shop data. A retail price change is typed in through the
 * edit dialog, posted and printed. A two-day promotion is posted, takes effect today and is
 * reverted when stopped. The back-office main window's price menu must show its four actions
 * enabled. A modal helper queues the dialog play before the step that opens the dialog, and
 * printing goes through a preview runner that keeps the texts and writes PDF and PNG files.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "backoffice/ui/TFormMain.h"
#include "bills/ui/TFormEDITsjtz.h"
#include "bills/ui/TFormSJTZ.h"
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
void inModal(std::function<void(QWidget*)> play) {
  QTimer::singleShot(0, [play] {
    QWidget* m = QApplication::activeModalWidget();
    ASSERT_NE(m, nullptr);
    play(m);
    if (m->isVisible()) m->close();
  });
}
void enter(QWidget* w) {
  QTest::keyClick(w, Qt::Key_Return);
}
// In "编辑售价调整": a new retail price typed over the current one, Enter through the
// boxes, then "确定".
void typeRetailPrice(QWidget* d, const char* price) {
  // Works only on the price-change editor. It selects the current price so the typed one replaces
  // it, and Enter on the new price must move to the member price box before OK is clicked.
  auto* dlg = qobject_cast<TFormEDITsjtz*>(d);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->windowTitle(), "编辑售价调整");
  dlg->edt_newsj->selectAll();
  QTest::keyClicks(dlg->edt_newsj, price);
  enter(dlg->edt_newsj);
  EXPECT_EQ(dlg->focusWidget(), dlg->edt_newhyj);
  QTest::mouseClick(dlg->btn_OK, Qt::LeftButton);
}
QString out(const char* file) {
  // Output files go to KELVO_SCREENSHOT_DIR when that is set, otherwise to the system temp folder.
  return QDir(qEnvironmentVariable("KELVO_SCREENSHOT_DIR", QDir::tempPath())).filePath(file);
}
}  // namespace

class PricingWindowsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    // Promotions switch by a shop server's date: the machine's clock agrees with it.
    if (GetParam() == Engine::PostgreSQL)
      clock.set(QDateTime(db().scalar("SELECT CURRENT_DATE").toDate(), clock.now().time()));
    schema::addDemoData(db(), clock, adminHash());
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.MachineNo = "01";
    session.LoginDate = clock.today();
  }
  Money price(const char* bm) {
    return Money::fromVariant(
        db().scalar("SELECT sj FROM spzl WHERE bm = :bm", {{"bm", QString::fromLatin1(bm)}}));
  }
};

// On the demo shop: a new retail price posted and printed, then a two-day promotion from
// today switched on at posting and back when stopped.
TEST_P(PricingWindowsTest, PriceChangeAndPromotionOnDemoGoods) {
  // The member price is read first, so the check after posting shows that a retail change leaves
  // it untouched.
  const Money hyj = Money::fromVariant(db().scalar("SELECT hyj FROM spzl WHERE bm = '100001'"));
  {
    TFormSJTZ w(session, prompt);
    w.resize(1000, 640);
    w.show();
    QTest::mouseClick(w.btn_add, Qt::LeftButton);
    // The play runs when Enter on the goods code below opens the edit dialog for the goods found.
    inModal([](QWidget* d) { typeRetailPrice(d, "12.5"); });
    w.edt_mohu->setText("100001");
    enter(w.edt_mohu);
    ASSERT_EQ(w.grid()->data().rowCount(), 1);
    // The answer list replies yes to the confirmation that posting asks for.
    prompt.answers = {true};
    QTest::mouseClick(w.btn_inure, Qt::LeftButton);
    EXPECT_EQ(prompt.last(), "生效成功");
    EXPECT_TRUE(w.chk_inure->isChecked());
    EXPECT_FALSE(w.edt_mohu->isEnabled());
    EXPECT_EQ(price("100001"), *Money::parse("12.5"));
    EXPECT_EQ(Money::fromVariant(db().scalar("SELECT hyj FROM spzl WHERE bm = '100001'")), hyj);
    QStringList texts;
    // The runner takes the place of the print preview: it keeps the document's texts and writes
    // files instead of showing a window. It is reset right after the click.
    setPreviewRunner([&](const report::Document& doc, const QString&, QWidget*) {
      texts = doc.texts();
      report::writePdf(doc, out("sjtz.pdf"));
      report::writeImage(doc, out("sjtz.png"));
    });
    QTest::mouseClick(w.btn_print, Qt::LeftButton);
    setPreviewRunner(nullptr);
    EXPECT_TRUE(texts.contains("售价调整单")) << texts.join('|').toStdString();
  }
  const Money before = price("100002");
  TFormCXTJ w(session, prompt);
  w.resize(1000, 640);
  w.show();
  EXPECT_FALSE(w.dtp_begin->isEnabled());
  QTest::mouseClick(w.btn_add, Qt::LeftButton);
  ASSERT_TRUE(w.dtp_end->isEnabled());
  // The end date is set to tomorrow, so the promotion spans today and tomorrow.
  w.dtp_end->setDate(clock.today().addDays(1));
  inModal([](QWidget* d) { typeRetailPrice(d, "0.5"); });
  w.edt_mohu->setText("100002");
  enter(w.edt_mohu);
  prompt.answers = {true};
  QTest::mouseClick(w.btn_inure, Qt::LeftButton);
  EXPECT_TRUE(w.lbl_stop->isVisible());
  EXPECT_EQ(w.lbl_stop->text(), "正在运行");
  EXPECT_FALSE(w.dtp_end->isEnabled());
  EXPECT_EQ(price("100002"), *Money::parse("0.5"));  // its first day: on at once
  prompt.answers = {true};
  QTest::mouseClick(w.btn_stop, Qt::LeftButton);
  EXPECT_EQ(prompt.last(), "终止成功");
  EXPECT_EQ(w.lbl_stop->text(), "手动终止");
  // Stopping the promotion restores the retail price read before it began.
  EXPECT_EQ(price("100002"), before);
}

TEST_P(PricingWindowsTest, PriceMenuHoldsItsFourFunctionsUnderTheirRights) {
  QTemporaryDir dir;
  AppConfig config(dir.filePath("KVconfig.ini"));
  backoffice::TFormMain w(session, prompt, config);
  w.resize(1000, 700);
  w.show();
  w.prepare();
  QStringList items;
  // Only the menu whose title starts with 价格管理 is walked, and each of its actions must be visible
  // and enabled for ADMIN.
  for (QAction* m : w.menuBar()->actions())
    if (m->text().startsWith("价格管理"))
      for (QAction* a : m->menu()->actions()) {
        items << a->objectName();
        EXPECT_TRUE(a->isVisible() && a->isEnabled()) << a->objectName().toStdString();
      }
  EXPECT_EQ(items, QStringList({"actSJTZ", "actCXTJ", "actSJTZJL", "actCXTJCX"}));
}

KELVO_DB_TEST(PricingWindowsTest);
