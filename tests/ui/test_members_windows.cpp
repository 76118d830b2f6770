/*
 * Checks the member windows against two seeded members, one of them stopped. The data grid's row
 * shading must follow its rows through sorting, and the member list must open empty with search
 * boxes that unlock only for a chosen field. Points are added through an injected asker, and the
 * member editor moves focus on Enter only in the back office. The card-type editor enables its
 * rate only for one kind, and the till's member finder refuses a stopped card.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "foundation/Db.h"
#include "foundation/ui/DataGrid.h"
#include "members/CardTypes.h"
#include "members/Members.h"
#include "members/ui/TFormEditVip.h"
#include "members/ui/TFormEditYHKType.h"
#include "members/ui/TFormFindVIP.h"
#include "members/ui/TFormVIP.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

using namespace kelvo;
using namespace kelvo::test;

TEST(DataGridRowBackground, FollowsTheRowThroughSorting) {
  DataGrid g;
  g.setColumns({{"bh", "编号"}, {"stoped", "停用"}});
  g.setData(RowSet({"bh", "stoped"}, {{"3", 0}, {"1", 1}, {"2", 0}}));
  const QColor shade(160, 160, 160);
  // The predicate receives the grid's RowSet and a data row index, so the shade belongs to the
  // data row. Rows 0 to 2 hold codes 3, 1 and 2, and only code 1 is stopped.
  g.setRowBackground([](const RowSet& rows, int row) { return rows.value(row, "stoped").toInt() != 0; }, shade);
  auto background = [&](int viewRow) {
    return g.view()->model()->data(g.view()->model()->index(viewRow, 0), Qt::BackgroundRole);
  };
  EXPECT_FALSE(background(0).isValid());
  EXPECT_EQ(background(1).value<QBrush>().color(), shade);
  // After sorting, the stopped row moves from view row 1 to view row 0, and the shade must move
  // with it.
  g.view()->sortByColumn(0, Qt::AscendingOrder);  // "1" comes first
  EXPECT_EQ(background(0).value<QBrush>().color(), shade);
  EXPECT_FALSE(background(1).isValid());
  // A null predicate removes the shading altogether.
  g.setRowBackground(nullptr, {});
  EXPECT_FALSE(background(0).isValid());
}

class MemberWindowsTest : public DbTest {
protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.LoginDate = clock.today();
    // Card type 01 is kind 3 with points on. Member 101 holds 10 points, and member 102 is
    // stopped.
    db().exec("INSERT INTO yhktype (yhktypeid, yhktypename, type, zkl, jf, jfzje, qzjf, zhje) VALUES "
              "('01', '积分卡', 3, 1, 1, 1, 100, 10)");
    db().exec("INSERT INTO vip (bh, vipid, vipname, yhktypeid, stoped, jf) VALUES "
              "('101', 'A101', '张三', '01', 0, 10), ('102', 'A102', '李四', '01', 1, 20)");
  }
};

TEST_P(MemberWindowsTest, ListSearchBarAndStoppedRows) {
  TFormVIP w(session, prompt);
  w.show();
  auto* cond = w.findChild<QComboBox*>("cbb_tiaojian");
  auto* op = w.findChild<QComboBox*>("cbb_gjz");
  auto* value = w.findChild<QLineEdit*>("edt_neirong");
  ASSERT_TRUE(cond && op && value);
  // The list opens with stopped members included and the condition on 所有. Its operator and value
  // boxes stay disabled until a field such as 姓名 is picked.
  EXPECT_TRUE(w.findChild<QCheckBox*>("chk_stoped")->isChecked());
  EXPECT_TRUE(w.findChild<QPushButton*>("btn_jfzjejl")->isVisible());
  EXPECT_EQ(cond->currentText(), "所有");
  EXPECT_FALSE(op->isEnabled());
  EXPECT_FALSE(value->isEnabled());
  EXPECT_FALSE(w.grid()->data().isOpen());  // empty until the first search
  cond->setCurrentIndex(cond->findText("姓名"));
  EXPECT_TRUE(op->isEnabled());
  EXPECT_TRUE(value->isEnabled());
  cond->setCurrentIndex(0);

  w.findChild<QPushButton*>("btn_find")->click();
  ASSERT_EQ(w.grid()->data().rowCount(), 2);
  auto* model = w.grid()->view()->model();
  // Both members are listed because the stopped box is checked, and only the stopped member's row
  // carries a background.
  EXPECT_FALSE(model->data(model->index(0, 0), Qt::BackgroundRole).isValid());
  EXPECT_TRUE(model->data(model->index(1, 0), Qt::BackgroundRole).isValid());

  // Points on the current row through the input box.
  w.setPointsAsker([](QWidget*) { return std::optional<QString>("5"); });
  w.grid()->setCurrentRow(0);
  w.findChild<QPushButton*>("btn_AddJf")->click();
  EXPECT_EQ(prompt.last(), MemberLogic::kPointsAdded);
  EXPECT_DOUBLE_EQ(db().scalar("SELECT jf FROM vip WHERE bh = '101'").toDouble(), 15);
}

TEST_P(MemberWindowsTest, EnterInTheCardNumberMovesOnOnlyInTheBackOffice) {
  MemberLogic logic(session, prompt);
  // The same Add dialog is opened once per variant. Only the back office moves focus from card
  // number to name on Enter, and in neither variant does Enter accept the dialog.
  for (auto variant : {TFormEditVip::Variant::BackOffice, TFormEditVip::Variant::Till}) {
    TFormEditVip dlg(logic, db(), prompt, EditorMode::Add, variant);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    auto* vipid = dlg.findChild<QLineEdit*>("edt_vipid");
    vipid->setFocus();
    QTest::keyClick(vipid, Qt::Key_Return);
    const bool movedOn = dlg.findChild<QLineEdit*>("edt_vipname")->hasFocus();
    EXPECT_EQ(movedOn, variant == TFormEditVip::Variant::BackOffice);
    // Adding hides the stop box and leaves the member code editable; editing shows the box and
    // locks the code.
    EXPECT_FALSE(dlg.findChild<QCheckBox*>("chk_stop")->isVisible());
    EXPECT_TRUE(dlg.findChild<QLineEdit*>("edt_bh")->isEnabled());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }
  TFormEditVip edit(logic, db(), prompt, EditorMode::Edit, TFormEditVip::Variant::BackOffice);
  edit.show();
  EXPECT_TRUE(edit.findChild<QCheckBox*>("chk_stop")->isVisible());
  EXPECT_FALSE(edit.findChild<QLineEdit*>("edt_bh")->isEnabled());
}

TEST_P(MemberWindowsTest, TypeEditorKindButtons) {
  CardTypeLogic logic(db(), prompt);
  TFormEditYHKType dlg(logic, false);
  dlg.show();
  auto* zkl = dlg.findChild<QDoubleSpinBox*>("edt_zkl");
  auto* jf = dlg.findChild<QCheckBox*>("chk_JF");
  // The editor opens on the rb_HYJ kind with the rate disabled at 1.0. Choosing rb_ZKJ enables the
  // rate. Switching to rb_JFK disables it again, puts the typed 0.9 back to 1.0 and checks the
  // points box.
  EXPECT_TRUE(dlg.findChild<QRadioButton*>("rb_HYJ")->isChecked());
  EXPECT_FALSE(zkl->isEnabled());
  EXPECT_DOUBLE_EQ(zkl->value(), 1.0);
  dlg.findChild<QRadioButton*>("rb_ZKJ")->click();
  EXPECT_TRUE(zkl->isEnabled());
  zkl->setValue(0.9);
  dlg.findChild<QRadioButton*>("rb_JFK")->click();
  EXPECT_FALSE(zkl->isEnabled());
  EXPECT_DOUBLE_EQ(zkl->value(), 1.0);
  EXPECT_TRUE(jf->isChecked());
  jf->setChecked(false);  // may be unchecked again
  EXPECT_FALSE(dlg.type().jf);

  // Editing: the stored rate and points flag win over the kind's rule.
  TFormEditYHKType edit(logic, true);
  CardType stored;
  stored.id = "05";
  stored.name = "x";
  stored.type = kPointsCard;
  stored.jf = false;
  edit.setType(stored);
  // In edit mode the id is read-only, and the stored false points flag survives even though the
  // kind is the points card.
  EXPECT_TRUE(edit.findChild<QLineEdit*>("edt_id")->isReadOnly());
  EXPECT_FALSE(edit.type().jf);
  EXPECT_EQ(edit.type().type, kPointsCard);
}

TEST_P(MemberWindowsTest, TillChoosesWithAnyKeyButNotAStoppedCard) {
  TFormFindVIP dlg(session, prompt);
  dlg.show();
  dlg.find();
  ASSERT_EQ(dlg.grid()->data().rowCount(), 2);
  dlg.grid()->setCurrentRow(1);  // A102, stopped
  // Any key on the grid tries to choose the current row. On the stopped A102 it only reports the
  // stop, and the dialog is not accepted.
  QTest::keyClick(dlg.grid()->view(), Qt::Key_A);
  EXPECT_EQ(prompt.last(), MemberLogic::kCardStopped);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  dlg.grid()->setCurrentRow(0);
  QTest::keyClick(dlg.grid()->view(), Qt::Key_Return);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  ASSERT_TRUE(dlg.chosen());
  // The chosen member carries its card type's kind 3 and the member's own 10 points.
  EXPECT_EQ(dlg.chosen()->vipid, "A101");
  EXPECT_EQ(dlg.chosen()->type, 3);
  EXPECT_DOUBLE_EQ(dlg.chosen()->points, 10);
}

KELVO_DB_TEST(MemberWindowsTest);
