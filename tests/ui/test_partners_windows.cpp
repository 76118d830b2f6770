/*
 * Drives the master-data windows by keyboard as a person would. It adds a category, a warehouse
 * and a vendor through their modal add dialogs, and picks goods and a vendor by search and Enter.
 * It also fills a goods line whose quantity, cost and subtotal recompute one another, checks the
 * shading of stopped clients and chooses a purchase bill from the browser. Helpers queue the moves
 * for a modal dialog before the click that opens it and send Chinese text as an input-method
 * commit.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "foundation/Db.h"
#include "foundation/ui/DataGrid.h"
#include "bills/ui/TFormAddGoods.h"
#include "masterdata/ui/TFormCKZL.h"
#include "masterdata/ui/TFormLBZL.h"
#include "masterdata/ui/TFormSelectSP.h"
#include "masterdata/ui/TFormVendor.h"
#include "bills/ui/TFormViewJHD.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// Plays the person in the next modal dialog; closes it if the play left it open.
void inModal(std::function<void(QWidget*)> play) {
  // The zero-delay timer fires once the event loop runs inside the modal dialog, so inModal must
  // be called before the click that opens it. ASSERT_NE in this lambda returns only from the
  // lambda, not from the test.
  QTimer::singleShot(0, [play] {
    QWidget* m = QApplication::activeModalWidget();
    ASSERT_NE(m, nullptr);
    play(m);
    // Closing a dialog that the play left open lets the blocked click return, so the test goes on.
    if (m->isVisible()) m->close();
  });
}
template <class T>
T* child(QWidget* w, const char* name) {
  // When the child is missing, a failure naming it is recorded, and the pointer is returned either
  // way.
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}
// Chinese arrives from the input method as a committed string.
void type(QWidget* w, const QString& text) {
  // Text made only of ASCII characters is typed key by key. Anything else, such as 饮料, is sent as
  // one committed input-method string, as an input method would deliver it.
  bool ascii = true;
  for (QChar c : text) ascii = ascii && c.unicode() < 128;
  if (ascii) {
    QTest::keyClicks(w, text);
    return;
  }
  QInputMethodEvent e;
  e.setCommitString(text);
  QApplication::sendEvent(w, &e);
}
void enter(QWidget* w) {
  QTest::keyClick(w, Qt::Key_Return);
}
}  // namespace

class MasterDataKeyboardTest : public DbTest {};

TEST_P(MasterDataKeyboardTest, AddCategoryWarehouseAndVendorByKeyboard) {
  TFormLBZL lb(session, prompt);
  inModal([](QWidget* d) {
    auto* id = child<QLineEdit>(d, "edt_lbid");
    auto* name = child<QLineEdit>(d, "edt_lbname");
    // isVisibleTo asks whether the stop box would show along with the dialog; the add dialog keeps
    // it hidden.
    EXPECT_FALSE(child<QCheckBox>(d, "chk_stoped")->isVisibleTo(d));
    type(id, "01");
    enter(id);
    EXPECT_EQ(d->focusWidget(), name);
    type(name, QStringLiteral("饮料"));
    enter(name);
  });
  // The play queued above runs once this click opens the add dialog; Enter on the name confirms
  // it.
  QTest::mouseClick(child<QPushButton>(&lb, "btn_add"), Qt::LeftButton);
  EXPECT_EQ(prompt.last(), CategoryLogic::kMajorAdded);
  auto* tree = child<QTreeWidget>(&lb, "tv1");
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  // The category tree shows the id and the name run together, here 01 and 饮料.
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("01饮料"));

  TFormCKZL ck(session, prompt);
  inModal([](QWidget* d) {
    type(child<QLineEdit>(d, "edt_ckid"), "01");
    auto* name = child<QLineEdit>(d, "edt_ckname");
    type(name, QStringLiteral("主仓"));
    enter(name);
  });
  QTest::mouseClick(child<QPushButton>(&ck, "btn_add"), Qt::LeftButton);
  EXPECT_EQ(prompt.last(), WarehouseLogic::kAdded);
  ASSERT_EQ(ck.grid()->data().rowCount(), 1);
  EXPECT_EQ(ck.grid()->currentValue("ckname").toString(), QStringLiteral("主仓"));

  TFormVendor v(session, prompt);
  inModal([](QWidget* d) {
    EXPECT_EQ(d->objectName(), "TFormEditVendor");
    auto* id = child<QLineEdit>(d, "edt_id");
    type(id, "12");
    enter(id);
    EXPECT_EQ(d->focusWidget(), child<QLineEdit>(d, "edt_name"));
    type(d->focusWidget(), QStringLiteral("东方食品"));
    // Five Enters carry the focus from the name through the following boxes to the remark, and the
    // Enter after them, on the remark, confirms the dialog.
    for (int i = 0; i < 5; ++i) enter(d->focusWidget());  // address .. remark
    EXPECT_EQ(d->focusWidget(), child<QLineEdit>(d, "edt_remark"));
    enter(d->focusWidget());
  });
  QTest::mouseClick(child<QPushButton>(&v, "btn_ADD"), Qt::LeftButton);
  EXPECT_EQ(prompt.last(), QStringLiteral("增加供应商资料成功"));
  ASSERT_EQ(v.grid()->data().rowCount(), 1);
  EXPECT_EQ(v.grid()->currentValue("vname").toString(), QStringLiteral("东方食品"));
}

TEST_P(MasterDataKeyboardTest, GoodsPickerAndLineDialogByKeyboard) {
  db().exec(
      "INSERT INTO spzl (bm, tm, pm, py, dw, jj, sj, db, stoped) VALUES "
      "('100001', '6901', '可口可乐', 'KKKL', '瓶', 2, 3.5, 0, 0), "
      "('100002', '6902', '百事可乐', 'BSKL', '瓶', 2, 3, 0, 0)");
  TFormSelectSP sp(session, prompt, "jh", false);
  sp.show();
  QApplication::setActiveWindow(&sp);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&sp));
  auto* search = child<QLineEdit>(&sp, "edt_tiaojian");
  // The lower-case bskl matches the py code BSKL of 百事可乐 alone, leaving one row.
  type(search, "bskl");
  enter(search);
  ASSERT_EQ(sp.grid()->data().rowCount(), 1);
  // Down in the search box moves the focus into the grid, where Enter chooses the current row.
  QTest::keyClick(search, Qt::Key_Down);
  EXPECT_EQ(sp.focusWidget(), sp.grid()->view());
  QTest::keyClick(sp.grid()->view(), Qt::Key_Return);
  EXPECT_EQ(sp.result(), QDialog::Accepted);
  ASSERT_TRUE(sp.chosen());
  EXPECT_EQ(sp.chosen()->bm, "100002");

  // The line dialog opens in th mode for goods 100002, and its retail label shows that goods'
  // stored price 3 as 3.00.
  GoodsLineInput in{"100002", "6902",  QStringLiteral("百事可乐"), QStringLiteral("瓶"),
                    "",       Money(), *Money::parse("2")};
  TFormAddGoods dlg(session, prompt, "th", in);
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  EXPECT_EQ(child<QLabel>(&dlg, "lbl_sj")->text(), "3.00");
  auto* sl = child<QLineEdit>(&dlg, "edt_sl");
  auto* jj = child<QLineEdit>(&dlg, "edt_jj");
  auto* xj = child<QLineEdit>(&dlg, "edt_xj");
  sl->clear();
  type(sl, "3");
  enter(sl);
  jj->clear();
  type(jj, "2.5");
  enter(jj);
  // Quantity 3 at cost 2.5 gives a subtotal of 7.50. Typing the subtotal 9 back-computes the cost
  // as 9 / 3 = 3, shown as ￥3.0000.
  EXPECT_EQ(xj->text(), "7.50");
  xj->clear();
  type(xj, "9");
  EXPECT_EQ(jj->text(), QStringLiteral("￥3.0000"));
  // A purchase return takes a negative quantity only.
  dlg.pressOk();
  EXPECT_EQ(prompt.last(), QStringLiteral("退货数量只能是负数"));
  EXPECT_TRUE(dlg.isVisible());
  sl->setFocus();
  sl->selectAll();
  type(sl, "-3");
  enter(sl);
  // With the quantity now -3 and the cost 3, the accepted line holds a subtotal of -3 × 3 = -9.
  QTest::mouseClick(child<QPushButton>(&dlg, "btn_ok"), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.line().sl, *Money::parse("-3"));
  EXPECT_EQ(dlg.line().xj, *Money::parse("-9"));
  EXPECT_EQ(dlg.line().jj, *Money::parse("3"));
}

TEST_P(MasterDataKeyboardTest, StoppedPartnersAreShadedAndLeaveTheShortList) {
  db().exec(
      "INSERT INTO client (cid, cname, stoped) VALUES ('C1', '客户甲', 0), ('C2', '客户乙', 1)");
  TFormClient c(session, prompt);
  QAbstractItemModel* model = c.grid()->view()->model();
  ASSERT_EQ(model->rowCount(), 2);
  // The stopped client C2 has a background on its name column, and C1 has none. Searching again
  // with the stopped box cleared leaves C1 alone.
  for (int r = 0; r < 2; ++r) {
    const bool stopped = model->index(r, 0).data().toString() == "C2";
    EXPECT_EQ(model->index(r, 1).data(Qt::BackgroundRole).isValid(), stopped) << r;
  }
  child<QCheckBox>(&c, "chk_stoped")->setChecked(false);
  QTest::mouseClick(child<QPushButton>(&c, "btn_find"), Qt::LeftButton);
  ASSERT_EQ(c.grid()->data().rowCount(), 1);
  EXPECT_EQ(c.grid()->currentValue("cid").toString(), "C1");
  // The client list has no footer count and its buttons keep their own names.
  EXPECT_NE(c.findChild<QPushButton*>("btn_add"), nullptr);
  EXPECT_EQ(c.findChild<QPushButton*>("btn_ADD"), nullptr);
}

TEST_P(MasterDataKeyboardTest, PartnerPickerAndBillBrowserByKeyboard) {
  db().exec(
      "INSERT INTO vendor (vid, vname, stoped) VALUES ('12', '东方食品', 0), ('123', '南方饮料', "
      "0)");
  TFormSelectVid pick(session, prompt, "jh");
  pick.show();
  QApplication::setActiveWindow(&pick);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&pick));
  auto* search = child<QLineEdit>(&pick, "edt_tiaojian");
  // Searching 12 finds vendor 12 but not 123, so the search does not match codes by prefix.
  type(search, "12");
  enter(search);
  auto* grid = child<DataGrid>(&pick, "DBGridEh1");
  ASSERT_EQ(grid->data().rowCount(), 1);
  QTest::keyClick(search, Qt::Key_Down);
  EXPECT_EQ(pick.focusWidget(), grid->view());
  enter(grid->view());
  EXPECT_EQ(pick.result(), QDialog::Accepted);
  ASSERT_TRUE(pick.chosen());
  EXPECT_EQ(pick.chosen()->code, "12");
  EXPECT_EQ(pick.chosen()->name, QStringLiteral("东方食品"));

  TFormViewJHD browse(session, prompt, "jh");
  // OK pressed before any bill is listed only reports that the data set is not open.
  QTest::mouseClick(child<QPushButton>(&browse, "btn_OK"), Qt::LeftButton);
  EXPECT_EQ(prompt.last(), QStringLiteral("数据集尚未打开"));
  // The bill is written after the browser opened, so it shows only after a refresh; its identify
  // jh is the same as the browser's jh mode.
  db().exec("INSERT INTO cgjhzd (dh, ctime, inure, identify) VALUES ('JH1', :t, 0, 'jh')",
            {{"t", QDateTime(QDate(2026, 12, 31), QTime(23, 30))}});
  QTest::mouseClick(child<QPushButton>(&browse, "btn_refresh"), Qt::LeftButton);
  ASSERT_EQ(browse.grid()->data().rowCount(), 1);
  QTest::keyClick(browse.grid()->view(), Qt::Key_Return);
  EXPECT_EQ(browse.result(), QDialog::Accepted);
  EXPECT_EQ(browse.chosen()->dh, "JH1");
}

KELVO_DB_TEST(MasterDataKeyboardTest);
