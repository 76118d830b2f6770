/*
 * Tests the payment-code window over the shop's seeded data. It adds a new code through the modal
 * edit dialog, checks the saved row in the tender table, then stops that code after a
 * confirmation. inModal must be called before the click that opens a dialog. Its zero-delay timer
 * only fires once the dialog's own event loop is running, so at that point the dialog is the
 * active modal widget. Answers to confirmations come from prompt.answers, queued before the click
 * that asks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "foundation/Db.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/InputNames.h"
#include "masterdata/ui/TFormSKFS.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// Plays the person in the next modal dialog; closes it if the play left it open.
void inModal(std::function<void(QWidget*)> play) {
  // The shot is queued now but runs inside the modal exec started by the next click, which is why
  // the caller arms it first.
  QTimer::singleShot(0, [play] {
    QWidget* m = QApplication::activeModalWidget();
    // An ASSERT inside the lambda only returns from the lambda, so the test itself carries on.
    ASSERT_NE(m, nullptr);
    play(m);
    // Closing ends the dialog's exec, so the click that opened it returns to the test instead of
    // blocking.
    if (m->isVisible()) m->close();
  });
}
template <class T>
T* child(QWidget* w, const char* name) {
  auto* c = w->findChild<T*>(QString::fromLatin1(name));
  // Reports the missing name but still returns null to the caller.
  EXPECT_TRUE(c) << name;
  return c;
}
}  // namespace

class TenderWindowTest : public DbTest {};

TEST_P(TenderWindowTest, AddsEditsAndStopsATender) {
  TFormSKFS w(session, prompt);
  w.show();
  ASSERT_EQ(w.grid()->data().rowCount(), 8);  // the shop's defaults
  EXPECT_LE(w.sizeHint().width(), 1024);
  EXPECT_LE(w.sizeHint().height(), 768);

  // A new payment code: change cannot be given by it, and the window saves it.
  inModal([](QWidget* d) {
    EXPECT_EQ(d->objectName(), "TFormEditSKFS");
    EXPECT_TRUE(ui::unnamedInputs(d).isEmpty());
    EXPECT_LE(d->sizeHint().height(), 768);
    child<QLineEdit>(d, "edt_code")->setText("11");
    child<QLineEdit>(d, "edt_name")->setText(QStringLiteral("银联扫码"));
    auto* kind = child<QComboBox>(d, "cbb_kind");
    auto* change = child<QCheckBox>(d, "chk_givechange");
    kind->setCurrentIndex(0);  // cash may give change
    EXPECT_TRUE(change->isEnabled());
    // The box is checked while the kind is cash, so the next step shows that changing the kind
    // clears it as well as disabling it. This is why givechange is saved as 0.
    change->setChecked(true);
    kind->setCurrentIndex(1);  // any other kind may not
    EXPECT_FALSE(change->isEnabled());
    EXPECT_FALSE(change->isChecked());
    child<QCheckBox>(d, "chk_refund")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(d, "btn_ok"), Qt::LeftButton);
  });
  // Opening the dialog runs the script queued by inModal above, and btn_ok inside it saves the
  // code.
  QTest::mouseClick(child<QPushButton>(&w, "btn_add"), Qt::LeftButton);
  EXPECT_EQ(prompt.last(), TenderLogic::kAdded);
  EXPECT_EQ(w.grid()->data().rowCount(), 9);
  // The column order here fixes the indexes read below: 0 name, 1 kind, 2 givechange, 3 refund, 4
  // active, 5 sortno.
  auto row = db().first(
      "SELECT name, kind, givechange, refund, active, sortno FROM tender WHERE code = '11'");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->value(0).toString(), QStringLiteral("银联扫码"));
  EXPECT_EQ(row->value(1).toInt(), 1);
  EXPECT_EQ(row->value(2).toInt(), 0);
  EXPECT_EQ(row->value(3).toInt(), 1);
  EXPECT_EQ(row->value(4).toInt(), 1);
  EXPECT_EQ(row->value(5).toInt(), 9);  // after the eight there are

  // Stopping it asks first.
  const int last = w.grid()->data().rowCount() - 1;
  w.grid()->setCurrentRow(last);
  ASSERT_EQ(w.grid()->currentValue("code").toString(), "11");
  // Answers yes to the deactivation question asked by the stop button.
  prompt.answers = {true};
  QTest::mouseClick(child<QPushButton>(&w, "btn_stop"), Qt::LeftButton);
  EXPECT_EQ(prompt.last(), TenderLogic::kConfirmDeactivate);
  // Stopping keeps the row and only sets active to 0.
  EXPECT_EQ(db().scalar("SELECT active FROM tender WHERE code = '11'").toInt(), 0);
}

KELVO_DB_TEST(TenderWindowTest);
