#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "backoffice/ui/ActionTable.h"
#include "backoffice/ui/TFormMain.h"
#include "bills/ui/TFormBill.h"
#include "foundation/AppConfig.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Help.h"
#include "foundation/ui/WindowKeys.h"
#include "frontdesk/ui/TFormSale.h"
#include "masterdata/ui/TFormEditSPZL.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
void settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
void activate(QWidget* w) {
  w->show();
  QApplication::setActiveWindow(w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}
// Presses a key in a window as the keyboard does: on the control that has the focus there
// (the window made active again first, as after a message closes).
void press(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  if (QApplication::activeWindow() != window) activate(window);
  QWidget* to = QApplication::focusWidget();
  ASSERT_NE(to, nullptr);
  QTest::keyClick(to, Qt::Key(key), mods);
}
// A key pressed in a window that opens a modal window: what that window is (its object name,
// its page when it is the help, its size); it is closed again.
struct ModalSeen {
  QString name;
  QString page;
  QString text;
  QSize size;
};
ModalSeen pressForModal(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  if (QApplication::activeWindow() != window) activate(window);
  ModalSeen seen;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&seen] {
    QWidget* m = QApplication::activeModalWidget();
    if (!m || !seen.name.isEmpty()) return;
    seen.name = m->objectName();
    seen.size = m->size();
    if (auto* help = qobject_cast<ui::HelpDialog*>(m)) {
      seen.page = QFileInfo(help->page()).fileName();
      seen.text = help->browser()->toPlainText();
    }
    m->close();
  });
  poll.start(10);
  press(window, key, mods);
  return seen;
}
}  // namespace

class WindowKeysTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    filter_ = ui::installWindowKeys(*qApp);  // as both programs do at start
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.LoginDate = clock.today();
    session.TillWarehouseId = "02";
    session.MachineNo = "01";
    session.IsOnline = true;
    session.WorkMode = Session::kOnline;
    config = std::make_unique<AppConfig>(dir.filePath("KVconfig.ini"));
  }
  void TearDown() override {
    delete filter_;  // other tests of this program run without it
    DbTest::TearDown();
  }
  std::unique_ptr<backoffice::TFormMain> makeMain(QSize size = {1024, 768}) {
    auto w = std::make_unique<backoffice::TFormMain>(session, prompt, *config);
    w->resize(size);
    activate(w.get());
    w->prepare();
    settle();
    return w;
  }
  // The window of a menu item, opened in the main window, with the focus on `control`.
  QWidget* openChild(backoffice::TFormMain& main, const QString& action, const char* control = nullptr) {
    activate(&main);
    main.run(action);
    settle();
    QMdiSubWindow* sub = main.childWindow(action);
    if (!sub) return nullptr;
    QWidget* w = sub->widget();
    if (control) {
      auto* c = w->findChild<QWidget*>(QString::fromLatin1(control));
      EXPECT_NE(c, nullptr) << control;
      if (c) c->setFocus();
    } else {
      for (QWidget* c : w->findChildren<QWidget*>())
        if (c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus)) {
          c->setFocus();
          break;
        }
    }
    settle();
    return w;
  }
  QTemporaryDir dir;
  std::unique_ptr<AppConfig> config;
  QPointer<QObject> filter_;
};

// Enter on a focused button of a child window presses it (as Space does), at both screen sizes.
TEST_P(WindowKeysTest, EnterPressesTheFocusedButtonOfAChildWindow) {
  if (GetParam() != Engine::SQLite) GTEST_SKIP() << "keys do not depend on the engine";
  for (const QSize size : {QSize(1024, 768), QSize(800, 600)}) {
    SCOPED_TRACE(size.width());
    auto main = makeMain(size);
    // 仓库资料: "新增" opens the warehouse editor; "退出" closes the window.
    openChild(*main, "actCKZL", "btn_add");
    EXPECT_EQ(pressForModal(main.get(), Qt::Key_Return).name, "TFormEditCKZL");
    openChild(*main, "actCKZL", "btn_close");
    press(main.get(), Qt::Key_Enter, Qt::KeypadModifier);
    settle();
    EXPECT_EQ(main->childWindow("actCKZL"), nullptr);
  }
}

// Esc closes the child window that has the focus; a bill changed here and not yet posted asks
// first, and No keeps it open.
TEST_P(WindowKeysTest, EscClosesAChildWindowAskingFirstForAChangedBill) {
  db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('1', '一号库')");
  auto main = makeMain();
  struct Case {
    const char* action;
    bool newBill;         // "新增" pressed before Esc
    QList<bool> answers;  // to the question, in order
    int escapes;
    bool asked;
    bool closed;
  };
  const QList<Case> cases = {
      {"actCKZL", false, {}, 1, false, true},       // a list: closes at once
      {"actCGJH", false, {}, 1, false, true},       // a bill window showing nothing
      {"actCGJH", true, {false}, 1, true, false},   // a new bill, No: stays
      {"actCGJH", true, {false, true}, 2, true, true},  // asked again, Yes: closes (the bill kept)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + (c.newBill ? " new" : "") + " answers " + std::to_string(c.answers.size()));
    prompt.clear();
    prompt.answers = c.answers;
    QWidget* w = openChild(*main, c.action, c.newBill ? "btn_add" : nullptr);
    ASSERT_NE(w, nullptr);
    if (c.newBill) {
      qobject_cast<QAbstractButton*>(QApplication::focusWidget())->click();
      settle();
    }
    for (int i = 0; i < c.escapes; ++i) {
      press(main.get(), Qt::Key_Escape);
      settle();
    }
    EXPECT_EQ(prompt.questions.contains(TFormBill::kCloseUnposted), c.asked) << prompt.questions.join(u'|').toStdString();
    EXPECT_EQ(main->childWindow(c.action) == nullptr, c.closed);
    if (QMdiSubWindow* left = main->childWindow(c.action)) {
      prompt.answers = {true};
      left->close();
      settle();
    }
  }
  // The bill closed with Yes is still there, unposted, to be found with "浏览".
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM cgjhzd WHERE inure = 0").toInt(), 2);
}

// Esc in a dialog a child window opened (a file dialog over a list, say) is the dialog's: the
// child window beneath stays open, and the dialog is not taken along with it.
TEST_P(WindowKeysTest, EscInADialogOverAChildWindowLeavesTheWindowOpen) {
  auto main = makeMain();
  QWidget* w = openChild(*main, "actCKZL");
  ASSERT_NE(w, nullptr);
  QDialog* dialog = new QDialog(w);
  auto* edit = new QLineEdit(dialog);
  new QVBoxLayout(dialog);
  dialog->layout()->addWidget(edit);
  QPointer<QDialog> alive(dialog);
  bool rejected = false;
  QObject::connect(dialog, &QDialog::rejected, [&] { rejected = true; });
  dialog->show();
  activate(dialog);
  edit->setFocus();
  settle();
  press(dialog, Qt::Key_Escape);
  settle();
  EXPECT_TRUE(rejected);
  EXPECT_NE(main->childWindow("actCKZL"), nullptr);
  EXPECT_TRUE(alive);
  delete alive.data();
}

// Tab leaves a grid for the next control; Ctrl+Tab moves between its cells.
TEST_P(WindowKeysTest, TabLeavesAGridCtrlTabMovesInside) {
  if (GetParam() != Engine::SQLite) GTEST_SKIP() << "keys do not depend on the engine";
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  auto* before = new QLineEdit(&host);
  auto* grid = new DataGrid(&host);
  auto* after = new QLineEdit(&host);
  after->setObjectName("after");
  layout->addWidget(before);
  layout->addWidget(grid);
  layout->addWidget(after);
  grid->setColumns({GridColumn{"bm", "编码"}, GridColumn{"pm", "品名"}, GridColumn{"sl", "数量"}});
  RowSet rows({"bm", "pm", "sl"}, {});
  rows.append({"1", "甲", 1});
  rows.append({"2", "乙", 2});
  grid->setData(rows);
  activate(&host);
  grid->view()->setFocus();
  grid->view()->setCurrentIndex(grid->view()->model()->index(0, 0));
  const auto cell = [&] { return std::pair(grid->view()->currentIndex().row(), grid->view()->currentIndex().column()); };
  struct Step {
    int key;
    Qt::KeyboardModifiers mods;
    std::pair<int, int> cell;  // the current cell after the key
  };
  const QList<Step> inside = {
      {Qt::Key_Tab, Qt::ControlModifier, {0, 1}},
      {Qt::Key_Tab, Qt::ControlModifier, {0, 2}},
      {Qt::Key_Tab, Qt::ControlModifier, {1, 0}},  // wraps to the next row
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, {0, 2}},
  };
  for (const Step& s : inside) {
    press(&host, s.key, s.mods);
    EXPECT_EQ(cell(), s.cell);
    EXPECT_EQ(QApplication::focusWidget(), grid->view());
  }
  press(&host, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after);
}

// In a child window of the main window too (where Ctrl+Tab otherwise switches windows).
TEST_P(WindowKeysTest, CtrlTabStaysInAGridOfAChildWindow) {
  if (GetParam() != Engine::SQLite) GTEST_SKIP() << "keys do not depend on the engine";
  db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('1', '一号库'), ('2', '二号库')");
  auto main = makeMain();
  openChild(*main, "actUSER");
  QWidget* w = openChild(*main, "actCKZL");
  auto* grid = w->findChild<DataGrid*>();
  ASSERT_NE(grid, nullptr);
  ASSERT_GT(grid->data().rowCount(), 0);
  grid->view()->setFocus();
  grid->view()->setCurrentIndex(grid->view()->model()->index(0, 0));
  const int column = grid->view()->currentIndex().column();
  press(main.get(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(main->mdiArea()->activeSubWindow(), main->childWindow("actCKZL"));
  EXPECT_EQ(QApplication::focusWidget(), grid->view());
  EXPECT_NE(grid->view()->currentIndex().column(), column);
}

// Alt and a letter opens a menu of the main window: no button of a child window takes one.
TEST_P(WindowKeysTest, NoButtonOfAChildWindowTakesAMenuLetter) {
  if (GetParam() != Engine::SQLite) GTEST_SKIP() << "the windows are the same on both engines";
  auto main = makeMain();
  QString menuLetters;
  for (QAction* a : main->menuBar()->actions())
    if (const QKeySequence m = QKeySequence::mnemonic(a->text()); !m.isEmpty()) menuLetters += m.toString().right(1);
  ASSERT_FALSE(menuLetters.isEmpty());
  QTimer closer;  // a message a window shows while opening is answered at once
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* m = QApplication::activeModalWidget()) m->close();
  });
  closer.start(50);
  QStringList taken;
  int windows = 0;
  for (const ActionDef& d : backoffice::actionTable()) {
    if (d.open.opens != Opens::Child || !main->action(d.name) || !main->action(d.name)->isEnabled()) continue;
    main->run(d.name);
    settle();
    QMdiSubWindow* sub = main->childWindow(d.name);
    if (!sub) continue;
    ++windows;
    QList<QPair<QWidget*, QString>> captions;  // buttons, and labels that lead to a box
    for (QAbstractButton* b : sub->widget()->findChildren<QAbstractButton*>()) captions.append({b, b->text()});
    for (QLabel* l : sub->widget()->findChildren<QLabel*>())
      if (l->buddy()) captions.append({l, l->text()});
    for (const auto& [w, text] : captions) {
      const QKeySequence m = QKeySequence::mnemonic(text);
      if (!m.isEmpty() && menuLetters.contains(m.toString().right(1), Qt::CaseInsensitive))
        taken << QStringLiteral("%1 %2 \"%3\"").arg(sub->widget()->objectName(), w->objectName(), text);
    }
    prompt.answers = {true, true};
    sub->close();
    settle();
  }
  EXPECT_GT(windows, 30);
  EXPECT_TRUE(taken.isEmpty()) << "menu letters " << menuLetters.toStdString() << ":\n"
                               << taken.join(u'\n').toStdString();
}

// F1 opens the page of the window that has the focus: a child window, a dialog; the till's
// sale screen keeps F1 for its barcode box and opens its page with Shift+F1.
TEST_P(WindowKeysTest, F1OpensThePageOfTheWindow) {
  if (GetParam() != Engine::SQLite) GTEST_SKIP() << "keys do not depend on the engine";
  for (const QSize size : {QSize(1024, 768), QSize(800, 600)}) {
    SCOPED_TRACE(size.width());
    {
      auto main = makeMain(size);
      openChild(*main, "actCKZL", "btn_add");
      ModalSeen seen = pressForModal(main.get(), Qt::Key_F1);
      EXPECT_EQ(seen.name, "dlg_help");
      EXPECT_EQ(seen.page, "TFormCKZL.html");
      EXPECT_TRUE(seen.text.contains("仓库资料")) << seen.text.toStdString();
      EXPECT_TRUE(seen.text.contains("Esc")) << seen.text.toStdString();
      const QSize screen = main->screen()->availableGeometry().size();
      EXPECT_LE(seen.size.width(), screen.width());
      EXPECT_LE(seen.size.height(), screen.height());
      // The main window's own part (its toolbar) has the main window's page.
      main->childWindow("actCKZL")->close();
      settle();
      QToolButton* tool = nullptr;
      for (QToolButton* t : main->findChildren<QToolButton*>())
        if (t->isVisible() && t->isEnabled() && !main->mdiArea()->isAncestorOf(t) && !tool) tool = t;
      ASSERT_NE(tool, nullptr);
      tool->setFocus();
      EXPECT_EQ(pressForModal(main.get(), Qt::Key_F1).page, "TFormMain.html");
    }
    {
      TFormEditSPZL dialog(session, prompt, GoodsEditor::Mode::Add, QString());
      dialog.resize(dialog.size().boundedTo(size));
      activate(&dialog);
      EXPECT_EQ(pressForModal(&dialog, Qt::Key_F1).page, "TFormEditSPZL.html");
      EXPECT_TRUE(dialog.isVisible());  // F1 leaves the dialog open
    }
  }
  db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('02', '门店')");
  db().exec("INSERT INTO lbzl (lbid, lbname) VALUES ('01', '饮料')");
  db().exec("INSERT INTO spzl (bm, tm, pm, sj, hyj, jj, tj, db, lbid, stoped) "
            "VALUES ('100001', '6901', '可乐', 3.5, 3, 1, 0, 0, '01', 0)");
  db().exec("INSERT INTO stock (bm, ckid, kcsl, cbj, xj) VALUES ('100001', '02', 100, 1, 100)");
  frontdesk::TFormSale sale(session, prompt);
  sale.setAttribute(Qt::WA_DeleteOnClose, false);
  activate(&sale);
  auto* tm = sale.findChild<QLineEdit*>("edt_tm");
  auto* sl = sale.findChild<QLineEdit*>("edt_sl");
  ASSERT_TRUE(tm && sl);
  sl->setFocus();
  press(&sale, Qt::Key_F1);  // the sale's own key: back to the barcode box
  EXPECT_EQ(QApplication::focusWidget(), tm);
  const ModalSeen seen = pressForModal(&sale, Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_EQ(seen.page, "TFormSale.html");
  EXPECT_TRUE(seen.text.contains("F7")) << seen.text.toStdString();
  // Enter on the barcode box still enters the goods.
  tm->setFocus();
  QTest::keyClicks(tm, "6901");
  press(&sale, Qt::Key_Return);
  EXPECT_EQ(sale.findChild<DataGrid*>("DBGridEh1")->data().rowCount(), 1);
}

KELVO_DB_TEST(WindowKeysTest);
