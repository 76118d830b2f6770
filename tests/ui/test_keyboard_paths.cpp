/*
 * Walks keyboard-only paths through the goods line dialog, the goods and vendor pickers, the goods
 * editor and the back office's menus, with three goods, two vendors and one category seeded for
 * each test. activate() shows a window and waits until it is the active window so key events reach
 * its focused widget. child() finds a named widget and records a failure, still returning null,
 * when none is found.
 */
#include <gtest/gtest.h>

#include <QSet>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "backoffice/ui/TFormMain.h"
#include "foundation/AppConfig.h"
#include "foundation/ui/DataGrid.h"
#include "bills/ui/TFormAddGoods.h"
#include "masterdata/ui/TFormEditSPZL.h"
#include "masterdata/ui/TFormSelectSP.h"
#include "masterdata/ui/TFormVendor.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
template <class T>
T* child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}
void activate(QWidget* w) {
  w->show();
  QApplication::setActiveWindow(w);
  // The ASSERT only returns from this helper, so the test goes on after a failure.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}
}  // namespace

class KeyboardPathsTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.LoginDate = clock.today();
    db().exec(
        "INSERT INTO spzl (bm, tm, pm, py, dw, jj, sj, db, stoped) VALUES "
        "('100001', '6901', '可口可乐', 'KKKL', '瓶', 2, 3.5, 0, 0), "
        "('100002', '6902', '百事可乐', 'BSKL', '瓶', 2, 3, 0, 0), "
        "('100003', '6903', '矿泉水', 'KQS', '瓶', 1, 2, 0, 0)");
    db().exec("INSERT INTO vendor (vid, vname, stoped) VALUES ('12', '东方食品', 0), ('34', '南方饮料', 0)");
    db().exec("INSERT INTO lbzl (lbid, lbname) VALUES ('01', '饮料')");
  }
};

TEST_P(KeyboardPathsTest, LineDialogEnterChainEndsOnOk) {
  // The same Enter chain is checked for both bill kinds.
  for (const char* kind : {"jh", "pfch"}) {
    SCOPED_TRACE(kind);
    GoodsLineInput in{"100001", "6901", QStringLiteral("可口可乐"), QStringLiteral("瓶"), "", Money(),
                      *Money::parse("2")};
    TFormAddGoods dlg(session, prompt, kind, in);
    activate(&dlg);
    auto* ok = child<QPushButton>(&dlg, "btn_ok");
    auto* sl = child<QLineEdit>(&dlg, "edt_sl");
    sl->setFocus();
    // Selecting the quantity first makes the typed 2 replace it.
    sl->selectAll();
    QTest::keyClicks(sl, "2");
    // Enter is pressed at most five times until OK has focus; the bound ends the loop if the chain
    // never gets there, and the check below names where focus stopped.
    for (int i = 0; i < 5 && dlg.focusWidget() != ok; ++i) QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
    ASSERT_EQ(dlg.focusWidget(), ok) << (dlg.focusWidget() ? dlg.focusWidget()->objectName().toStdString() : "none");
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
}

TEST_P(KeyboardPathsTest, PickersShowTheFirstRowCurrentAndFollowTheTyping) {
  TFormSelectSP sp(session, prompt, "jh", false);
  activate(&sp);
  auto* search = child<QLineEdit>(&sp, "edt_tiaojian");
  search->setFocus();
  QTest::keyClicks(search, "kl");
  // No Enter: the list follows once the typing pauses.
  QTRY_COMPARE_WITH_TIMEOUT(sp.grid()->data().rowCount(), 2, 3000);
  EXPECT_EQ(sp.grid()->currentRow(), 0);
  QTest::keyClick(search, Qt::Key_Return);  // picks the current row
  EXPECT_EQ(sp.result(), QDialog::Accepted);
  ASSERT_TRUE(sp.chosen());
  EXPECT_EQ(sp.chosen()->bm, sp.grid()->data().value(0, "bm").toString());

  TFormSelectVid vid(session, prompt, "jh");
  activate(&vid);
  auto* vsearch = child<QLineEdit>(&vid, "edt_tiaojian");
  vsearch->setFocus();
  QTest::keyClicks(vsearch, "34");
  // Vendor code 34 gives one row; the first Enter only searches, so the result is still 0, and the
  // second Enter picks.
  QTest::keyClick(vsearch, Qt::Key_Return);  // before the pause: searches
  ASSERT_EQ(child<DataGrid>(&vid, "DBGridEh1")->data().rowCount(), 1);
  EXPECT_EQ(vid.result(), 0);
  QTest::keyClick(vsearch, Qt::Key_Return);
  EXPECT_EQ(vid.result(), QDialog::Accepted);
  ASSERT_TRUE(vid.chosen());
  EXPECT_EQ(vid.chosen()->code, "34");
}

TEST_P(KeyboardPathsTest, GoodsEditorTakesTypedCategoryAndVendorCodes) {
  TFormEditSPZL d(session, prompt, GoodsEditor::Mode::Add);
  activate(&d);
  auto* lbid = child<QLineEdit>(&d, "edt_lbid");
  auto* vid = child<QLineEdit>(&d, "edt_vid");
  EXPECT_FALSE(lbid->placeholderText().isEmpty());  // the hint says a code may be typed
  lbid->setFocus();
  QTest::keyClicks(lbid, "99");
  QTest::keyClick(lbid, Qt::Key_Return);
  // An unknown category code gives this message and focus stays in the code box.
  EXPECT_EQ(prompt.last(), QStringLiteral("没有编号为 99 的类别，请重新输入或按空格键选择"));
  EXPECT_EQ(d.focusWidget(), lbid);
  lbid->clear();
  QTest::keyClicks(lbid, "01");
  QTest::keyClick(lbid, Qt::Key_Return);
  // Code 01 fills the category name 饮料 and moves focus to the vendor code.
  EXPECT_EQ(child<QLineEdit>(&d, "edt_lbname")->text(), QStringLiteral("饮料"));
  EXPECT_EQ(d.focusWidget(), vid);
  QTest::keyClicks(vid, "12");
  QTest::keyClick(vid, Qt::Key_Return);
  EXPECT_EQ(child<QLineEdit>(&d, "edt_vname")->text(), QStringLiteral("东方食品"));
  // Enter after a known vendor code moves focus on.
  EXPECT_NE(d.focusWidget(), vid);
}

TEST_P(KeyboardPathsTest, MenusHaveMnemonicsAndTheWindowMenuListsOpenWindows) {
  QTemporaryDir dir;
  AppConfig config(dir.filePath("KVconfig.ini"));
  backoffice::TFormMain w(session, prompt, config);
  w.resize(1024, 768);
  w.show();
  w.prepare();
  // Each visible top-level menu title needs an '&' mnemonic. Each item's letter, taken after "(&",
  // must be unique within its menu; for example "增加(&A)" gives A.
  for (QAction* m : w.menuBar()->actions()) {
    if (!m->isVisible()) continue;
    EXPECT_TRUE(m->text().contains(u'&')) << m->text().toStdString();
    // Within a menu each item has its own letter.
    QSet<QString> letters;
    for (QAction* a : m->menu()->actions()) {
      if (a->isSeparator()) continue;
      const QString letter = a->text().section(QStringLiteral("(&"), 1).left(1);
      EXPECT_FALSE(letter.isEmpty()) << a->text().toStdString();
      EXPECT_FALSE(letters.contains(letter)) << a->text().toStdString();
      letters.insert(letter);
    }
  }
  // Two child windows are opened, the vendor list last, so it is in front.
  w.run("actUSER");
  w.run("actVENDOR");
  auto* windows = w.menuBar()->findChild<QMenu*>(QStringLiteral("menu_窗口"));
  ASSERT_TRUE(windows);
  // Emitting aboutToShow rebuilds the window menu as opening it would; open windows are the items
  // whose openWindow property is true.
  emit windows->aboutToShow();
  QStringList listed;
  QAction* userItem = nullptr;
  for (QAction* a : windows->actions())
    if (a->property("openWindow").toBool() && !a->isSeparator()) {
      listed << a->text();
      if (a->text().contains(w.childWindow("actUSER")->widget()->windowTitle())) userItem = a;
    }
  ASSERT_EQ(listed.size(), 2) << listed.join(u", ").toStdString();
  // The first open window is numbered "&1 ".
  EXPECT_TRUE(listed[0].startsWith("&1 "));
  ASSERT_TRUE(userItem);
  EXPECT_FALSE(userItem->isChecked());  // the vendor list is in front
  userItem->trigger();
  EXPECT_EQ(w.mdiArea()->activeSubWindow(), w.childWindow("actUSER"));
  // A second rebuild must replace the items rather than add to them, so there are still two.
  emit windows->aboutToShow();  // listed again, not twice
  int again = 0;
  for (QAction* a : windows->actions()) again += a->property("openWindow").toBool() && !a->isSeparator();
  EXPECT_EQ(again, 2);
  w.mdiArea()->closeAllSubWindows();
}

KELVO_DB_TEST(KeyboardPathsTest);
