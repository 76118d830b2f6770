/*
 * Drives the back office's administration windows against a test database on each engine: system
 * settings, the query analyser, backup and restore, schema upgrade, the about box, the settings
 * menu and the operation journal. Each test builds a window on the fixture's session and
 * ScriptedPrompt, clicks its buttons, and checks both the widgets and the rows left in the
 * database. File dialogs and program exit are replaced by lambdas or answered from a timer. The
 * windows are saved as images on the way.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QComboBox>
#include <QFileInfo>
#include <QTimer>
#include <QFileDialog>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>

#include "backoffice/ui/AdminWindows.h"
#include "backoffice/ui/TFormCZRZ.h"
#include "foundation/Audit.h"
#include "foundation/ReportRender.h"
#include "foundation/ui/Printing.h"
#include "backoffice/ui/TFormMain.h"
#include "backoffice/ui/TFormSysSet.h"
#include "bills/PurchaseReceipt.h"
#include "bills/ui/TFormBill.h"
#include "foundation/AppConfig.h"
#include "foundation/schema/Schema.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/JournalLink.h"
#include "support/DbFixture.h"
#include "support/XlsxRead.h"

using namespace kelvo;
using namespace kelvo::test;

namespace {

// Saves the widget as rendered to a PNG under KELVO_SCREENSHOT_DIR, or the system temporary folder
// when that is unset; the result of the save is not checked.
void screenshot(QWidget& w, const QString& name) {
  const QString out = qEnvironmentVariable("KELVO_SCREENSHOT_DIR", QDir::tempPath());
  w.grab().save(QDir(out).filePath(name));
}

class AdminWindowsTest : public DbTest {
 protected:
  // Stops after the base SetUp when that skipped the test, since there is then no database to
  // fill. The ini file lives in the per-test temporary folder.
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.LoginDate = clock.today();
    config = std::make_unique<AppConfig>(dir.filePath("KVconfig.ini"));
  }
  // Reads what the settings dialog stored under a name, as text, so flags compare as the "-1" and
  // "0" kept in syspara.
  QString parameter(const QString& name) {
    return db().scalar("SELECT parameter FROM syspara WHERE paraname = :n", {{"n", name}}).toString();
  }
  // A bare sale header with only a number and an amount, enough to count SaleMaster rows before
  // and after a restore.
  void sell(const QString& dh) { db().exec("INSERT INTO SaleMaster (dh, yingshou) VALUES (:dh, 9.5)", {{"dh", dh}}); }
  QTemporaryDir dir;
  std::unique_ptr<AppConfig> config;
};

TEST_P(AdminWindowsTest, SettingsOnAFreshDatabaseConfirmedUnchangedKeepOwnSalesOnly) {
  TFormSysSet w(session, *config, prompt);
  w.show();
  EXPECT_TRUE(w.chk_SeeMe->isChecked());
  EXPECT_FALSE(w.chk_daohang->isChecked());
  EXPECT_FALSE(w.chk_TJZSYH->isChecked());
  EXPECT_EQ(w.edt_machine->text(), "01");
  // The dialog must fit the smallest screen the tests set up, 1024x768.
  EXPECT_LE(w.sizeHint().width(), 1024);
  EXPECT_LE(w.sizeHint().height(), 768);
  screenshot(w, "admin-sysset.png");

  // A maximum discount of 1 is refused: the dialog stays open and writes no syspara row at all.
  w.edt_zdzk->setText("1");
  w.btn_ok->click();
  EXPECT_EQ(prompt.messages, QStringList{kDiscountRefused});
  EXPECT_NE(w.result(), QDialog::Accepted);
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM syspara").toInt(), 0);

  // With 0.70 the dialog accepts, and even unchanged defaults are stored: the checked seeme
  // becomes "-1", the unchecked daohang "0".
  w.edt_zdzk->setText("0.70");
  w.btn_ok->click();
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(parameter("seeme"), "-1");
  EXPECT_EQ(parameter("daohang"), "0");
}

TEST_P(AdminWindowsTest, AnalyserRunsTheSelectedLineAndExports) {
  db().exec("INSERT INTO syspara (paraname, parameter) VALUES ('sztm', '22'), ('jfbl', '10')");
  TFormCXFXQ w(session, prompt);
  w.resize(900, 600);
  w.show();
  w.Memo1->setPlainText("SELECT paraname, parameter FROM syspara ORDER BY paraname\nDELETE FROM syspara");
  // Only the first line is selected, so only the SELECT runs; the DELETE on the second line is
  // left alone, as the unchanged count of 2 at the end shows.
  QTextCursor c = w.Memo1->textCursor();
  c.movePosition(QTextCursor::Start);
  c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
  w.Memo1->setTextCursor(c);
  w.btn_open->click();
  ASSERT_EQ(w.DBGridEh1->data().rowCount(), 2);
  EXPECT_EQ(w.lbl_note->text(), "共 2 行");
  screenshot(w, "admin-cxfxq.png");
  const QString file = dir.filePath("query.xlsx");
  w.DBGridEh1->exportTo(file, prompt);
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM syspara").toInt(), 2);
}

TEST_P(AdminWindowsTest, BackupThenSellThenRestoreBringsBackTheOldDatabase) {
  sell("S1");
  TFormDataBackup w(session, prompt);
  w.show();
  screenshot(w, "admin-backup.png");
  // A server's backup takes the whole test server here: the logic's tests take it on a
  // database of their own.
  if (GetParam() != Engine::SQLite) {
    EXPECT_FALSE(w.btn_restore->isVisible());
    return;
  }
  // The file dialog is replaced: the window is given "shop", and the backup appears as shop.bak
  // beside it.
  w.askBackupFile = [&] { return dir.filePath("shop"); };
  w.btn_OK->click();
  ASSERT_TRUE(QFile::exists(dir.filePath("shop.bak")));
  EXPECT_TRUE(prompt.last().startsWith("备份成功")) << prompt.last().toStdString();
  sell("S2");
  bool ended = false;
  w.endProgram = [&] { ended = true; };
  w.askRestoreFile = [&] { return dir.filePath("shop.bak"); };
  // The restore asks once; Yes is queued. endProgram is replaced so the test process goes on after
  // the restore asks to end it.
  prompt.answers = {true};
  w.btn_restore->click();
  ASSERT_TRUE(ended) << prompt.last().toStdString();
  EXPECT_TRUE(prompt.last().startsWith("恢复成功")) << prompt.last().toStdString();
  // Reopened so the test reads the restored file; only S1, sold before the backup, is there.
  db().reopen();
  EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SaleMaster").toInt(), 1);
  // Exactly one file whose name starts with kelvo.db.2 is left in the database's folder after the
  // restore.
  const QStringList kept = QFileInfo(db().settings().database).dir().entryList({"kelvo.db.2*"});
  EXPECT_EQ(kept.size(), 1);
}

TEST_P(AdminWindowsTest, UpgradeLogsOnlyWhatItDoes) {
  TFormUPGRADE w(session, prompt);
  w.show();
  // On a database already at the current version, the upgrade writes nothing to its log and says
  // nothing.
  w.btn_UPGRADE->click();
  EXPECT_TRUE(w.mmo1->toPlainText().isEmpty());
  EXPECT_TRUE(prompt.messages.isEmpty());
  // With only version 1 left recorded, the next click runs the later steps, logs them, and ends at
  // kSchemaVersion.
  db().exec("DELETE FROM schema_version WHERE version > 1");
  w.btn_UPGRADE->click();
  EXPECT_FALSE(w.mmo1->toPlainText().isEmpty());
  EXPECT_EQ(schema::storedVersion(db()), schema::kSchemaVersion);
  screenshot(w, "admin-upgrade.png");
}

TEST_P(AdminWindowsTest, AboutNamesTheDatabaseInUse) {
  TFormABOUT w(session);
  w.show();
  // The label names the fixture's engine and the schema version the program expects.
  EXPECT_TRUE(w.lbl_database->text().contains(GetParam() == Engine::SQLite ? "SQLite" : "PostgreSQL"));
  EXPECT_TRUE(w.lbl_database->text().contains(QString::number(schema::kSchemaVersion)));
  screenshot(w, "admin-about.png");
}

TEST_P(AdminWindowsTest, MenuHoldsTheAdministrationItemsAndASetWithoutFlagsCannotOpenThem) {
  auto w = std::make_unique<backoffice::TFormMain>(session, prompt, *config);
  w->resize(1000, 700);
  w->show();
  w->prepare();
  // Collects the visible, non-separator items of the 系统设置 menu by caption less mnemonic. The check
  // then requires the analyser, upgrade, backup and settings items to come in that order.
  QStringList items;
  for (QAction* m : w->menuBar()->actions())
    if (m->text().section(QStringLiteral("(&"), 0, 0) == "系统设置" && m->menu())  // less its mnemonic
      for (QAction* a : m->menu()->actions())
        if (a->isVisible() && !a->isSeparator()) items << a->text().section(QStringLiteral("(&"), 0, 0);
  EXPECT_TRUE(items.indexOf("查询分析器") >= 0 && items.indexOf("查询分析器") < items.indexOf("数据库升级") &&
              items.indexOf("数据库升级") < items.indexOf("数据库备份") &&
              items.indexOf("数据库备份") < items.indexOf("系统设置"))
      << items.join(",").toStdString();
  ASSERT_TRUE(w->action("E1"));

  // A purview set with no flags and a user in it. The session switches to that user after the
  // menus were built, so the refusal shows the right is checked when the action runs.
  db().exec("INSERT INTO purview (purviewid, p_name) VALUES ('50', 'no flags')");
  db().exec("INSERT INTO usertable (userid, username, purviewid) VALUES ('1009', 'x', '50')");
  session.CurrentUserId = "1009";
  prompt.clear();
  w->run("actCXFXQ");
  EXPECT_FALSE(w->childWindow("actCXFXQ"));
  // Refused with exactly the kNoRight message, and no child window opened.
  EXPECT_EQ(prompt.messages, QStringList{kNoRight});
}

}  // namespace

// The owner finds a cashier's void, drawer opening and return in "操作日志", checks the
// A bill's "日志" button and the goods list's "操作日志" open the journal on that bill or
// goods only, of every date; the same windows outside the back office have neither.
TEST_P(AdminWindowsTest, ABillAndAGoodsLeadToTheirOwnJournalRecords) {
  {
    // Made outside the back office, the bill window has no journal button at all.
    TFormBill alone(purchaseReceipt(), session, prompt);
    EXPECT_EQ(alone.btn_journal, nullptr);
  }
  backoffice::TFormMain main(session, prompt, *config);
  main.resize(1000, 700);
  main.show();
  main.prepare();
  main.run("actCGJH");
  ASSERT_TRUE(main.childWindow("actCGJH"));
  // The bill may sit inside the subwindow's widget or be that widget itself, so both are tried.
  auto* bill = main.childWindow("actCGJH")->widget()->findChild<TFormBill*>();
  if (!bill) bill = qobject_cast<TFormBill*>(main.childWindow("actCGJH")->widget());
  ASSERT_TRUE(bill);
  ASSERT_TRUE(bill->btn_journal);
  EXPECT_FALSE(bill->btn_journal->icon().isNull());
  // Adding a bill gives it a number. Records are then made for it, for a number that only adds a
  // "9" to it, and for a goods, so the single row found shows the filter matches the number
  // exactly.
  bill->btn_add->click();
  const QString dh = bill->logic().header().dh;
  ASSERT_FALSE(dh.isEmpty());
  audit::record(session, db(), {audit::action::BillPosted, dh, {}, {}, {}});
  audit::record(session, db(), {audit::action::BillPosted, dh + "9", {}, {}, {}});
  audit::record(session, db(), {audit::action::GoodsPriceChanged, "100001", "3.50", "3.80", {}});
  bill->btn_journal->click();
  ASSERT_TRUE(main.childWindow("actCZRZ"));
  auto* journal = main.childWindow("actCZRZ")->widget()->findChild<TFormCZRZ*>();
  if (!journal) journal = qobject_cast<TFormCZRZ*>(main.childWindow("actCZRZ")->widget());
  ASSERT_TRUE(journal);
  journal->finishLoading();
  ASSERT_EQ(journal->grid()->visibleRows().size(), 1);
  EXPECT_EQ(journal->grid()->currentValue("object").toString(), dh);

  // The test goes on with the same journal pointer, so the window opened for the bill is the one
  // now filtered to goods 100001; its one row is the price change.
  ui::openJournal("100001");  // as the goods list's pop-up item does
  journal->finishLoading();
  ASSERT_EQ(journal->grid()->visibleRows().size(), 1);
  EXPECT_EQ(journal->grid()->currentValue("newvalue").toString(), "3.80");
  EXPECT_EQ(prompt.dbErrors, QStringList());
}

// journal, prints and exports it.
TEST_P(AdminWindowsTest, TheOwnerFindsTheOverridesChecksAndExportsTheJournal) {
  // The records come from a second connection as machine 02 and cashier 1001, as a till writes
  // them, so the owner's window must find records another session wrote.
  Session till(clock);
  till.con1 = scratch->connectAgain("till");
  till.MachineNo = "02";
  till.CurrentUserId = "1001";
  till.CurrentUserName = "收银员甲";
  audit::record(till, till.db(), {audit::action::SaleVoided, "0200001", "12.50", {}, "顾客取消"});
  audit::record(till, till.db(), {audit::action::DrawerOpened, {}, {}, {}, "换零钱"});
  audit::record(till, till.db(), {audit::action::ReturnPassword, "100001", {}, "-1 × 3.50", "店长批准"});

  TFormCZRZ w(session, prompt);
  w.resize(1000, 600);
  w.show();
  // The end date is the later of the test clock's today and the real today, so records stamped by
  // either clock fall in range.
  w.toPicker()->setDate(std::max(clock.today(), QDate::currentDate()));
  w.refresh();
  w.finishLoading();
  ASSERT_EQ(w.grid()->visibleRows().size(), 3);
  screenshot(w, "czrz.png");

  auto* verify = w.findChild<QPushButton*>("btn_verify");
  ASSERT_TRUE(verify);
  // Verifying reports through the prompt; on these untouched records its message starts with
  // "操作日志完整".
  verify->click();
  ASSERT_FALSE(prompt.messages.isEmpty());
  EXPECT_TRUE(prompt.last().startsWith("操作日志完整")) << prompt.last().toStdString();

  QStringList printed;
  // The preview is replaced to capture the document's texts, and reset right after so later tests
  // get the normal runner.
  setPreviewRunner([&](const report::Document& doc, const QString&, QWidget*) { printed = doc.texts(); });
  w.printList();
  setPreviewRunner(nullptr);
  EXPECT_TRUE(printed.join(' ').contains("无销售开钱箱")) << printed.join('|').toStdString();

  const QString file = dir.filePath("czrz.xlsx");
  // The export waits in a modal file dialog; a zero-delay timer fires inside that wait, picks the
  // path and accepts.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    dialog->selectFile(file);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  w.exportList();
  const QList<QStringList> sheet = test::readXlsxCells(file);
  // One title row and the three records; the last is the return, holding its reason.
  ASSERT_EQ(sheet.size(), 4);  // titles and three records
  EXPECT_TRUE(sheet.at(3).contains("店长批准"));
  EXPECT_EQ(prompt.dbErrors, QStringList());
}

KELVO_DB_TEST(AdminWindowsTest);
