#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "backoffice/ui/ActionTable.h"
#include "backoffice/ui/TFormMain.h"
#include "backoffice/ui/WindowStrip.h"
#include "foundation/AppConfig.h"
#include "foundation/Report.h"
#include "foundation/ReportDefaults.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/ReportDesigner.h"
#include "frontdesk/ui/TFormMain.h"
#include "frontdesk/ui/TFormSALETOUCH.h"
#include "frontdesk/ui/TFormSale.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;
using kelvo::frontdesk::TFormSALETOUCH;
using kelvo::frontdesk::TFormSale;

namespace {
// The test program's offscreen screens: "small" 1024x768, "wide" 1366x768 and "old" 800x600.
QScreen* screenNamed(const QString& name) {
  for (QScreen* s : QGuiApplication::screens())
    if (s->name() == name) return s;
  return nullptr;
}

void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Shows a top-level window maximised on a screen, as the programs open their screens.
void maximiseOn(QWidget* w, QScreen* s) {
  w->setScreen(s);
  w->setGeometry(s->availableGeometry());
  w->showMaximized();
  settle();
}

void saveShot(QWidget* w, const QString& file) {
  const QString out = qEnvironmentVariable("KELVO_SCREENSHOT_DIR", QDir::tempPath());
  EXPECT_TRUE(w->grab().save(QDir(out).filePath(file))) << file.toStdString();
}

// The window on the screen, laid out at no less than its minimum, and every visible button
// wholly inside it.
void expectFits(QWidget* w, QScreen* s) {
  const QRect avail = s->availableGeometry();
  EXPECT_TRUE(avail.contains(w->frameGeometry())) << w->objectName().toStdString() << " is "
                                                   << w->frameGeometry().width() << "x" << w->frameGeometry().height();
  const QSize least = w->minimumSizeHint();
  EXPECT_LE(least.width(), avail.width()) << w->objectName().toStdString();
  EXPECT_LE(least.height(), avail.height()) << w->objectName().toStdString();
  for (QPushButton* b : w->findChildren<QPushButton*>()) {
    if (!b->isVisibleTo(w)) continue;
    const QRect r(b->mapTo(w, QPoint(0, 0)), b->size());
    EXPECT_TRUE(w->rect().contains(r)) << b->objectName().toStdString() << " outside the window";
    EXPECT_GE(b->height(), b->minimumHeight()) << b->objectName().toStdString();
  }
}
}  // namespace

class ScreenFitTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    small = screenNamed("small");
    wide = screenNamed("wide");
    ASSERT_TRUE(small && wide) << "the UI test program provides two offscreen screens";
    session.CurrentUserId = "1001";
    session.CurrentUserName = "收银员甲";
    session.TillWarehouseId = "02";
    session.MachineNo = "01";
    session.LoginDate = QDate(2026, 12, 12);
    session.IsOnline = true;
    session.WorkMode = Session::kOnline;
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('02', '门店')");
    db().exec("INSERT INTO lbzl (lbid, lbname) VALUES ('01', '饮料'), ('02', '进口休闲食品与礼盒装坚果炒货')");
    goods("100001", "6901", "可乐", "01");
    goods("100002", "6902", "雪碧", "01");
    // A long name: the panels and the goods box cut it, the screen does not move.
    goods("100003", "6903", "特级五常稻花香大米真空包装家庭实惠装十公斤", "02");
  }
  void goods(const char* bm, const char* tm, const char* pm, const char* lbid) {
    db().exec("INSERT INTO spzl (bm, tm, pm, sj, hyj, jj, tj, db, lbid, stoped) "
              "VALUES (:bm, :tm, :pm, :sj, :sj, 1, 0, 0, :lbid, 0)",
              {{"bm", bm}, {"tm", tm}, {"pm", pm}, {"sj", db().money(*Money::parse("9.99"))}, {"lbid", lbid}});
  }
  QScreen* small = nullptr;
  QScreen* wide = nullptr;
};

TEST_P(ScreenFitTest, KeyboardSaleScreenFitsAndItsGridGrowsOnAWiderScreen) {
  QSize gridOn[2];
  int i = 0;
  for (QScreen* s : {small, wide}) {
    SCOPED_TRACE(s->name().toStdString());
    TFormSale w(session, prompt);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    maximiseOn(&w, s);
    expectFits(&w, s);
    for (const char* name : {"lbl_total", "lbl_yingshou", "lbl_shoukuan", "lbl_zhaohui"}) {
      auto* l = w.findChild<QLabel*>(QString::fromLatin1(name));
      ASSERT_TRUE(l) << name;
      EXPECT_TRUE(w.rect().contains(QRect(l->mapTo(&w, QPoint(0, 0)), l->size()))) << name;
    }
    // A long name on the current line leaves the layout as it was.
    auto* grid = w.findChild<DataGrid*>("DBGridEh1");
    const QRect before = grid->geometry();
    auto* tm = w.findChild<QLineEdit*>("edt_tm");
    tm->setFocus();
    QTest::keyClicks(tm, "6903");
    QTest::keyClick(tm, Qt::Key_Return);
    settle();
    EXPECT_EQ(grid->geometry(), before);
    gridOn[i++] = grid->size();
    saveShot(&w, QStringLiteral("sale_keyboard_%1.png").arg(s->geometry().width()));
    w.logic().discardOpenSale();
  }
  EXPECT_GT(gridOn[1].width(), gridOn[0].width() + 200);
}

TEST_P(ScreenFitTest, TouchSaleScreenFitsAndNothingMovesWhenPanelsFill) {
  QSize gridOn[3];
  int i = 0;
  for (QScreen* s : {screenNamed("old"), small, wide}) {
    ASSERT_TRUE(s);
    SCOPED_TRACE(s->name().toStdString());
    TFormSALETOUCH w(session, prompt);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    maximiseOn(&w, s);
    expectFits(&w, s);
    auto* grid = w.findChild<DataGrid*>("DBGridEh1");
    auto* total = w.findChild<QLabel*>("lbl_total");
    auto* goods0 = w.findChild<QPushButton*>("pnl_goods0");
    const QRect gridBefore = grid->geometry(), totalBefore = total->geometry(), goodsBefore = goods0->geometry();
    // The second category holds one goods with a long name: fewer panels, longer texts.
    QTest::mouseClick(w.findChild<QPushButton*>("pnl_type1"), Qt::LeftButton);
    QTest::mouseClick(goods0, Qt::LeftButton);
    settle();
    EXPECT_EQ(grid->geometry(), gridBefore);
    EXPECT_EQ(total->geometry(), totalBefore);
    EXPECT_EQ(goods0->geometry(), goodsBefore);
    expectFits(&w, s);
    // Room for more than a handful of lines.
    EXPECT_GE(grid->height(), 200);
    // Big enough to touch; the long name cut with "…" and whole in the tooltip, the code and
    // price whole; the shop panel's short fields whole.
    for (QPushButton* b : w.findChildren<QPushButton*>())
      if (b->isVisibleTo(&w)) EXPECT_GE(b->height(), 40) << b->objectName().toStdString();
    const QString name = QStringLiteral("特级五常稻花香大米真空包装家庭实惠装十公斤");
    EXPECT_EQ(goods0->toolTip(), name);
    const QStringList lines = goods0->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QChar(0x2026)) && name.startsWith(lines[0].chopped(1))) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), QStringList({"100003", QStringLiteral("售价:9.99")}));
    for (QPushButton* b : {goods0, w.findChild<QPushButton*>("pnl_type0")})
      for (const QString& line : b->text().split(QLatin1Char('\n')))
        EXPECT_LE(b->fontMetrics().horizontalAdvance(line), b->width()) << line.toStdString();
    for (const char* field : {"lbl_dm", "lbl_SyyName", "lbl_machineID", "lbl_today", "RxClock1", "lbl_mode"}) {
      auto* l = w.findChild<QLabel*>(QString::fromLatin1(field));
      EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << field;
      EXPECT_TRUE(w.rect().contains(QRect(l->mapTo(&w, QPoint(0, 0)), l->size()))) << field;
    }
    gridOn[i++] = grid->size();
    saveShot(&w, QStringLiteral("sale_touch_%1.png").arg(s->geometry().width()));
    w.logic().discardOpenSale();
  }
  // A wider screen gives the sale more room.
  EXPECT_GT(gridOn[1].width(), gridOn[0].width());
  EXPECT_GT(gridOn[2].width(), gridOn[1].width());
  // Moved from the old screen to the larger one, the screen lays itself out as if opened there.
  TFormSALETOUCH w(session, prompt);
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  maximiseOn(&w, screenNamed("old"));
  maximiseOn(&w, small);
  expectFits(&w, small);
  EXPECT_EQ(w.findChild<DataGrid*>("DBGridEh1")->size(), gridOn[1]);
}

// On an old till's 800x600 and on 1024x768 the sale screens show every button inside the
// window and the amount column (小计) of the sale whole, a long name on the line included.
TEST_P(ScreenFitTest, SaleScreensShowEveryButtonAndTheAmountColumnOnSmallScreens) {
  const auto enterLongName = [](QWidget& w) {
    if (auto* touch = qobject_cast<TFormSALETOUCH*>(&w)) {
      touch->chooseCategory(1);
      touch->touchGoods("100003");
      return;
    }
    auto* tm = w.findChild<QLineEdit*>("edt_tm");
    tm->setFocus();
    QTest::keyClicks(tm, "6903");
    QTest::keyClick(tm, Qt::Key_Return);
  };
  const struct {
    const char* screen;
    bool touch;
  } cases[] = {{"old", false}, {"small", false}, {"old", true}, {"small", true}};
  for (const auto& [screenName, touch] : cases) {
    QScreen* s = screenNamed(QString::fromLatin1(screenName));
    ASSERT_TRUE(s) << screenName;
    {
      SCOPED_TRACE(std::string(screenName) + (touch ? " touch" : " keyboard"));
      std::unique_ptr<frontdesk::TFormSaleBase> w;
      if (touch) w = std::make_unique<TFormSALETOUCH>(session, prompt);
      else w = std::make_unique<TFormSale>(session, prompt);
      w->setAttribute(Qt::WA_DeleteOnClose, false);
      maximiseOn(w.get(), s);
      enterLongName(*w);
      settle();
      expectFits(w.get(), s);
      for (const char* name : {"btn_shoukuan", "btn_DEL", "btn_DelAll", "btn_close", "btn_OpenCashBox",
                               "btn_findgoods", "btn_GUADAN", "btn_DiaoDan", "btn_TuiHuo", "btn_SelectVIP",
                               "btn_lock", "btn_selectyyy", "btn_1", "btn_Rprint", "btn_con"}) {
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(b) << name;
        EXPECT_TRUE(b->isVisibleTo(w.get())) << name;
        EXPECT_TRUE(w->rect().contains(QRect(b->mapTo(w.get(), QPoint(0, 0)), b->size()))) << name;
      }
      // The amount's column lies wholly in the grid's view, not scrolled away.
      QTableView* view = w->findChild<DataGrid*>("DBGridEh1")->view();
      const int amount = 8;
      ASSERT_EQ(view->model()->headerData(amount, Qt::Horizontal).toString(), QStringLiteral("小计"));
      const int left = view->columnViewportPosition(amount);
      EXPECT_GE(left, 0);
      EXPECT_LE(left + view->columnWidth(amount), view->viewport()->width())
          << "小计 ends at " << left + view->columnWidth(amount) << " of " << view->viewport()->width();
      EXPECT_EQ(view->horizontalScrollBar()->value(), 0);
      saveShot(w.get(), QStringLiteral("sale_%1_%2.png").arg(touch ? "touch" : "keyboard").arg(s->geometry().width()));
      w->logic().discardOpenSale();
    }
  }
}

TEST_P(ScreenFitTest, BackOfficeFrameStaysOnTheScreenAndItsStripScrolls) {
  QTemporaryDir dir;
  AppConfig config(dir.filePath("KVconfig.ini"));
  session.CurrentUserId = "ADMIN";
  backoffice::TFormMain w(session, prompt, config);
  maximiseOn(&w, small);
  w.prepare();
  // Any message a window shows while opening is answered at once.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* m = QApplication::activeModalWidget()) m->close();
  });
  closer.start(50);
  int opened = 0;
  for (const ActionDef& d : backoffice::actionTable()) {
    if (d.open.opens != Opens::Child || !w.action(d.name) || !w.action(d.name)->isEnabled()) continue;
    w.run(d.name);
    if (w.childWindow(d.name) && ++opened == 16) break;
  }
  settle();
  ASSERT_GE(w.strip()->tabs().size(), 13);
  expectFits(&w, small);
  EXPECT_TRUE(w.strip()->scrollRight()->isVisible());
  // The tab of the window in front is in view; the first ones scrolled out.
  EXPECT_TRUE(w.strip()->isInView(w.strip()->tabOf(w.mdiArea()->activeSubWindow())));
  EXPECT_FALSE(w.strip()->isInView(w.strip()->tabs().first()));
  saveShot(&w, QStringLiteral("backoffice_1024.png"));
  // Back to the first window: the strip scrolls back to its tab.
  QMdiSubWindow* first = w.strip()->tabs().first()->window();
  w.mdiArea()->setActiveSubWindow(first);
  settle();
  EXPECT_TRUE(w.strip()->isInView(w.strip()->tabOf(first)));
  w.mdiArea()->closeAllSubWindows();
  settle();
}

TEST_P(ScreenFitTest, TillLauncherFitsEveryScreenWithItsStatusBar) {
  QTemporaryDir dir;
  AppConfig config(dir.filePath("KVconfig.ini"));
  session.CurrentUserId = "ADMIN";
  session.LocalSettings = ConnectionSettings{Engine::SQLite, {}, 0, dir.filePath("local.db")};
  for (const char* name : {"small", "old"}) {
    SCOPED_TRACE(name);
    QScreen* s = screenNamed(name);
    ASSERT_TRUE(s);
    frontdesk::TFormMain w(session, prompt, config);
    ASSERT_TRUE(w.prepare());
    maximiseOn(&w, s);
    expectFits(&w, s);
    // Every button of the launcher's table shows: the fourth column is there to press.
    int shown = 0;
    for (const TillButton& b : tillButtons()) shown += w.button(b.name)->isVisibleTo(&w);
    EXPECT_EQ(shown, tillButtons().size());
    for (const char* shownToo : {"stat1", "lbl_mode", "img1"}) {
      auto* x = w.findChild<QWidget*>(QString::fromLatin1(shownToo));
      ASSERT_TRUE(x) << shownToo;
      EXPECT_TRUE(x->isVisibleTo(&w)) << shownToo;
      EXPECT_TRUE(w.rect().contains(QRect(x->mapTo(&w, QPoint(0, 0)), x->size()))) << shownToo;
    }
    // The background picture covers the window, not its own size.
    EXPECT_EQ(w.findChild<QWidget*>("img1")->size(), w.centralWidget()->size());
    saveShot(&w, QStringLiteral("till_launcher_%1.png").arg(s->geometry().width()));
    session.con_local.reset();
  }
}

TEST_P(ScreenFitTest, ReportDesignerFitsTheSmallScreen) {
  if (GetParam() != Engine::SQLite) GTEST_SKIP() << "no database in the designer";
  ReportDesigner d(*report::parse(report::defaultReport("SPZL")), "SPZL", [](const QByteArray&) { return true; });
  d.show();
  settle();
  EXPECT_TRUE(small->availableGeometry().contains(d.frameGeometry()))
      << d.frameGeometry().width() << "x" << d.frameGeometry().height();
  EXPECT_LE(d.minimumSizeHint().width(), small->availableGeometry().width());
  EXPECT_LE(d.minimumSizeHint().height(), small->availableGeometry().height());
  saveShot(&d, QStringLiteral("report_designer_1024.png"));
}

KELVO_DB_TEST(ScreenFitTest);
