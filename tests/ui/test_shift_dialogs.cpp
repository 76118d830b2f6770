/*
 * Runs the till's shift dialogs end to end against a test database, then the back-office shift
 * query. Each dialog is built on the same session and prompt, so each step relies on the state the
 * one before it left. The opening float creates the shift that the paid-out and the handover act
 * on. The handover stores the Z report that the query later exports. The prompt records messages
 * and supplies scripted answers, which is why it is cleared before each expected refusal.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "analysis/ui/ShiftWindows.h"
#include "foundation/SysPara.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/InputNames.h"
#include "frontdesk/ShiftLogic.h"
#include "frontdesk/ui/ShiftDialogs.h"
#include "support/DbFixture.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {
// With KELVO_SCREENSHOTS=DIR the dialogs are left there as pictures.
void shoot(QWidget& w, const QString& name) {
  // The variable names a folder; when it is unset or empty nothing is written.
  const QString dir = qEnvironmentVariable("KELVO_SCREENSHOTS");
  if (dir.isEmpty()) return;
  // mkpath also creates missing parent folders, so save does not fail on a fresh path.
  QDir().mkpath(dir);
  w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}
}  // namespace

class ShiftDialogsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // When the fixture skipped this engine, the session is left untouched.
    if (IsSkipped()) return;
    // User 1001 is the one the test inserts into usertable with role '09'.
    session.CurrentUserId = "1001";
    session.MachineNo = "01";
    session.TillWarehouseId = "02";
    session.LoginDate = clock.today();
  }
  QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives an empty array, which then fails the byte comparisons
    // below.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // QTemporaryDir deletes the receipt and exported files when the fixture is destroyed.
  QTemporaryDir dir;
};

// A cashier's shift at the till: float, a paid-out with a reason, a blind count by
// denomination that comes out short, the Z report on the receipt printer; then the back
// office finds the shift and exports the same report.
TEST_P(ShiftDialogsTest, OpenPayOutHandOverAndFindTheShift) {
  SetSysPara(db(), "mdjb", "1", {});
  db().exec("INSERT INTO purview (purviewid, p_name) VALUES ('09', '收银')");
  db().exec("INSERT INTO qtqx (purviewid, dlsy, qtkb, qtsfk, qtyjs) VALUES ('09', 1, 1, 1, 0)");
  db().exec("INSERT INTO usertable (userid, username, purviewid) VALUES ('1001', '小李', '09')");

  frontdesk::TFormKB kb(session, prompt);
  kb.show();
  // The float starts at zero; the 100 typed here is the base the handover expects.
  EXPECT_EQ(kb.floatBox()->text(), "0.00");
  kb.floatBox()->setText("100");
  shoot(kb, "shift_open");
  kb.accept();
  // A fresh ShiftLogic on the same session finds the shift that accepting the dialog opened; its
  // id later locates the stored report.
  const QString id = ShiftLogic(session, prompt).current();
  ASSERT_FALSE(id.isEmpty());
  EXPECT_TRUE(ui::unnamedInputs(&kb).isEmpty());

  frontdesk::TFormSFK sfk(session, prompt);
  sfk.show();
  EXPECT_TRUE(ui::unnamedInputs(&sfk).isEmpty());
  sfk.amountBox()->setText("20");
  // Cleared so the assertion sees only the refusal for the missing reason.
  prompt.clear();
  sfk.accept();  // no reason chosen
  EXPECT_EQ(prompt.messages, QStringList{shift::kChooseReason});
  sfk.reasonBox()->setCurrentText(QStringLiteral("存入银行"));
  shoot(sfk, "shift_paidout");
  sfk.accept();
  // The paid-out is stored negative: 20 typed becomes -20.
  EXPECT_EQ(db().scalar("SELECT amount FROM shiftevent WHERE kind = 'paidout'").toDouble(), -20.0);

  const QString printer = dir.filePath("receipt.bin");
  frontdesk::TFormJB jb(session, prompt, printer);
  jb.resize(jb.sizeHint());
  jb.show();
  EXPECT_LE(jb.width(), 1024);
  EXPECT_LE(jb.height(), 740);
  EXPECT_TRUE(ui::unnamedInputs(&jb).isEmpty());
  // Blind: expected hidden, and shown only once counted.
  EXPECT_EQ(jb.expectedLabel("01")->text(), "****");
  // Cleared so the refusal to reveal before counting is the only message.
  prompt.clear();
  jb.reveal();
  EXPECT_EQ(prompt.messages, QStringList{shift::kCountFirst});
  EXPECT_EQ(jb.expectedLabel("01")->text(), "****");
  // Piece boxes are indexed by denomination: 7 × 10 + 5 × 1 gives 75.00 for tender "01".
  jb.pieceBoxes()[3]->setValue(7);  // 7 x 10
  jb.pieceBoxes()[5]->setValue(5);  // 5 x 1
  EXPECT_EQ(jb.countedBox("01")->text(), "75.00");
  // countedBox returns null for a tender the dialog has no box for, hence the guard.
  for (const char* t : {"02", "04", "05", "06", "07"})
    if (jb.countedBox(t)) jb.countedBox(t)->setText("0");
  jb.reveal();
  // Expected is the 100 float less the 20 paid out, 80.00, and the difference is 75 − 80 = −5.00.
  EXPECT_EQ(jb.expectedLabel("01")->text(), "80.00");
  EXPECT_EQ(jb.findChild<QLabel*>("lbl_diff_01")->text(), QStringLiteral("短款 -5.00"));
  shoot(jb, "shift_handover");
  // The single true answers the confirmation that accept asks for.
  prompt.answers = {true};
  jb.accept();
  // Filtering by shift id and status 1 ties the stored report to the handed-over shift.
  const QString stored =
      db().scalar("SELECT zreport FROM shift WHERE shiftid = :id AND status = 1", {{"id", id}})
          .toString();
  ASSERT_FALSE(stored.isEmpty());
  // The printer file must hold exactly the receipt bytes made from the stored report text.
  EXPECT_EQ(fileBytes(printer), shift::receiptBytes(stored));
  // Detail lists face value × pieces for each denomination counted.
  EXPECT_EQ(db().scalar("SELECT detail FROM shiftcount WHERE shiftid = :id AND tender = '01'",
                        {{"id", id}})
                .toString(),
            QStringLiteral("10×7 1×5"));

  // Another shift still open lists first; the short one stands out; its report exports as stored.
  ShiftLogic(session, prompt).open(Money());
  TFormBCCX w(session, prompt);
  // The wide date range takes in both shifts whatever the fixture's clock says.
  w.fromPicker()->setDate(QDate(2000, 1, 1));
  w.toPicker()->setDate(QDate(2100, 1, 1));
  w.show();
  w.refresh();
  ASSERT_EQ(w.grid()->data().rowCount(), 2);
  EXPECT_EQ(w.grid()->data().value(0, "status").toInt(), 0);
  EXPECT_EQ(w.grid()->data().value(1, "shiftid").toString(), id);
  // Export works on the current row, here the handed-over shift.
  w.grid()->setCurrentRow(1);
  shoot(w, "shift_query");
  const QString exported = dir.filePath("z.txt");
  // The .txt export equals the stored report in UTF-8; the same call with a .pdf name must write a
  // file with the %PDF header.
  ASSERT_TRUE(w.exportReport(exported));
  EXPECT_EQ(fileBytes(exported), stored.toUtf8());
  const QString pdf = dir.filePath("z.pdf");
  ASSERT_TRUE(w.exportReport(pdf));
  EXPECT_TRUE(fileBytes(pdf).startsWith("%PDF"));
  // Old copies are removed first because QFile::copy does not overwrite an existing target.
  if (const QString shots = qEnvironmentVariable("KELVO_SCREENSHOTS"); !shots.isEmpty()) {
    QFile::remove(QDir(shots).filePath("z.pdf"));
    QFile::copy(pdf, QDir(shots).filePath("z.pdf"));
    QFile::remove(QDir(shots).filePath("z.txt"));
    QFile::copy(exported, QDir(shots).filePath("z.txt"));
  }
}

KELVO_DB_TEST(ShiftDialogsTest);
