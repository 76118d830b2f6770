/*
 * Holds the back office's administration windows. One dialog backs up the database and, for an
 * embedded database only, restores it. Another runs pending schema upgrades and logs each step,
 * and a query window passes SQL to its logic object and shows the resulting rows. The last dialog
 * shows the program and schema versions. Each button handler that changes data rechecks the user's
 * right through stillAllowed at click time and journals a successful result through audit::record.
 * Every handler catches remaining exceptions and shows them with prompt.dbError.
 */
#include "backoffice/ui/AdminWindows.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "backoffice/Backup.h"
#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Log.h"
#include "foundation/Product.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/schema/Schema.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "users/Permissions.h"

namespace kelvo {

// Asks Access::backOffice for the current user's rights every time, so a right withdrawn while a
// window is open is refused at the next click with the kNoRight message.
bool stillAllowed(Session& session, Prompt& prompt, const QString& flag) {
  if (Access::backOffice(session.db(), session.CurrentUserId).allows(flag)) return true;
  prompt.inform(kNoRight);
  return false;
}

namespace {

// The icon comes from programFile(picture), and the object name is set from the given Latin-1
// name.
QPushButton* pictureButton(QWidget* parent, const char* name, const QString& text, const QString& picture) {
  auto* b = new QPushButton(QIcon(programFile(picture)), text, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

}  // namespace

// ---- backup ----

TFormDataBackup::TFormDataBackup(Session& session, Prompt& prompt, QWidget* parent)
    : QDialog(parent), session_(session), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormDataBackup"));
  setWindowTitle(QStringLiteral("数据库备份与恢复"));
  // Decided once when the dialog is built: this picks the restore hint text and whether the
  // restore button is shown.
  const bool embedded = backup::isEmbedded(session.db());
  // The file-choice and exit steps are std::function members that the handlers call through; an
  // empty one counts as a cancel. The suggested name carries the session clock's date in yyyyMMdd
  // form.
  askBackupFile = [this] {
    const QString name = QStringLiteral("kelvo-%1.bak").arg(session_.clock().today().toString(QStringLiteral("yyyyMMdd")));
    return files::saveFileName(this, QStringLiteral("数据库备份"), name, QStringLiteral("备份文件 (*.bak)"));
  };
  askRestoreFile = [this] {
    return files::openFileName(this, QStringLiteral("选择要恢复的备份"), QStringLiteral("备份文件 (*.bak);;所有文件 (*)"));
  };
  // Ends the application's event loop with exit code 0 once a restore is done.
  endProgram = [] { QApplication::exit(0); };

  auto* layout = new QVBoxLayout(this);
  const QStringList lines{
      QStringLiteral("提示："),
      QStringLiteral("\u3000\u3000经常备份能减低因系统崩溃或硬件发生故障时带来的数据丢失而造成的不必要的损失．"),
      QStringLiteral("备份不要只放在数据库所在的磁盘上．尽量放在另一个分区、U盘或移动硬盘上，如果有条件，"),
      QStringLiteral("可以放在其他物理硬盘或另一台电脑上．"),
      QStringLiteral("备份文件写在本机（运行本程序的这台电脑）上您选择的位置，只有您本人的账户能读取．"),
      embedded ? QStringLiteral("恢复会用备份替换当前数据库，原数据库改名保存在它旁边；恢复前必须关闭所有前台和其他后台程序．")
               : QStringLiteral("服务器数据库请用 pg_restore 恢复到新数据库，恢复前必须关闭所有连接．"),
      QStringLiteral("注意：如果您的服务器是网上租用的空间，请使用服务提供商的网站进来备份与恢复！")};
  for (const QString& t : lines) {
    auto* l = new QLabel(t, this);
    l->setWordWrap(true);
    layout->addWidget(l);
  }
  lbl_status = new QLabel(this);
  lbl_status->setObjectName(QStringLiteral("lbl_status"));
  lbl_status->setWordWrap(true);
  layout->addWidget(lbl_status);
  btn_OK = pictureButton(this, "btn_OK", QStringLiteral("备份"), QStringLiteral("pic/dh_backup.png"));
  btn_restore = pictureButton(this, "btn_restore", QStringLiteral("恢复"), QStringLiteral("pic/refresh.png"));
  btn_restore->setVisible(embedded);
  btn_CANCEL = pictureButton(this, "btn_CANCEL", QStringLiteral("取消"), QStringLiteral("pic/cancel.png"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_OK);
  buttons->addWidget(btn_restore);
  buttons->addWidget(btn_CANCEL);
  layout->addLayout(buttons);
  connect(btn_OK, &QPushButton::clicked, this, &TFormDataBackup::backUp);
  connect(btn_restore, &QPushButton::clicked, this, &TFormDataBackup::restore);
  connect(btn_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
  setMaximumWidth(900);
}

// Empty text leaves the last status in place. Events are processed without user input so the label
// repaints during long work while clicks cannot start a second run.
void TFormDataBackup::progress(const QString& text) {
  if (!text.isEmpty()) lbl_status->setText(text);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFormDataBackup::backUp() {
  try {
    // The right is checked before the file dialog, so a refused user is never asked for a file.
    if (!stillAllowed(session_, prompt_, QStringLiteral("sjkbf"))) return;
    const QString chosen = askBackupFile ? askBackupFile() : QString();
    if (chosen.isEmpty()) return;
    // The name from backup::backupFileName is the one written, journaled and shown, not the raw
    // choice.
    const QString file = backup::backupFileName(chosen);
    // The button stays disabled while the backup runs and is enabled again on both success and
    // failure.
    btn_OK->setEnabled(false);
    try {
      backup::backUp(session_.db(), file, [this](const QString& t) { progress(t); });
    } catch (const DbError& e) {
      btn_OK->setEnabled(true);
      lbl_status->setText(QStringLiteral("备份失败"));
      prompt_.inform(QStringLiteral("备份失败\n%1").arg(e.text()));
      return;
    }
    btn_OK->setEnabled(true);
    // Journaled only after backUp returns without throwing; if journaling throws, the outer catch
    // reports it even though the file exists.
    audit::record(session_, session_.db(), {audit::action::Backup, file});
    lbl_status->setText(QStringLiteral("备份成功: %1").arg(QDir::toNativeSeparators(file)));
    prompt_.inform(QStringLiteral("备份成功\n%1").arg(QDir::toNativeSeparators(file)));
  } catch (const std::exception& e) {
    prompt_.dbError(QString::fromUtf8(e.what()));
  }
}

void TFormDataBackup::restore() {
  try {
    // For a non-embedded database this returns silently, whatever triggered it.
    if (!backup::isEmbedded(session_.db()) || !stillAllowed(session_, prompt_, QStringLiteral("sjkbf"))) return;
    const QString file = askRestoreFile ? askRestoreFile() : QString();
    if (file.isEmpty()) return;
    if (!prompt_.confirm(QStringLiteral("用备份“%1”替换当前数据库吗？\n备份之后的单据和销售都会不见，原数据库改名保存在它旁边。\n"
                                        "恢复之后本程序会退出，请重新启动。")
                             .arg(QDir::toNativeSeparators(file))))
      return;
    Db& db = session_.db();
    // The live file's path comes from the connection settings before the connection is closed.
    const QString live = db.settings().database;
    // This program's own connection lets go of the file while it is replaced.
    db.database().close();
    QString kept;
    try {
      kept = backup::restoreSqlite(live, file, session_.clock(), [this](const QString& t) { progress(t); });
    } catch (const DbError& e) {
      // On failure the original connection is reopened and the program keeps running.
      db.reopen();
      lbl_status->setText(QStringLiteral("恢复失败"));
      prompt_.inform(QStringLiteral("恢复失败\n%1").arg(e.text()));
      return;
    }
    // The restored database's journal tells who put it back, and where the replaced one is.
    try {
      // The reopened connection now points at the restored file, so the journal entry lands there.
      // A failure is only logged because the restore itself has already happened.
      db.reopen();
      audit::record(session_, db, {audit::action::Restore, file, kept});
    } catch (const DbError& e) {
      qCWarning(logDb).noquote() << "restore not written to the journal:" << e.text();
    }
    prompt_.inform(QStringLiteral("恢复成功。原数据库保存为\n%1\n本程序现在退出，请重新启动。").arg(QDir::toNativeSeparators(kept)));
    // The dialog closes first, then the program ends, so the user restarts with the restored data.
    accept();
    if (endProgram) endProgram();
  } catch (const std::exception& e) {
    prompt_.dbError(QString::fromUtf8(e.what()));
  }
}

// ---- upgrade ----

TFormUPGRADE::TFormUPGRADE(Session& session, Prompt& prompt, QWidget* parent)
    : QDialog(parent), session_(session), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormUPGRADE"));
  setWindowTitle(QStringLiteral("数据库升级"));
  mmo1 = new QPlainTextEdit(this);
  mmo1->setObjectName(QStringLiteral("mmo1"));
  mmo1->setReadOnly(true);
  mmo1->setAccessibleName(QStringLiteral("升级记录"));
  btn_UPGRADE = new QPushButton(QStringLiteral("升级"), this);
  btn_UPGRADE->setObjectName(QStringLiteral("btn_UPGRADE"));
  btn_CLOSE = new QPushButton(QStringLiteral("关闭"), this);
  btn_CLOSE->setObjectName(QStringLiteral("btn_CLOSE"));
  connect(btn_UPGRADE, &QPushButton::clicked, this, &TFormUPGRADE::upgrade);
  connect(btn_CLOSE, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_UPGRADE);
  buttons->addWidget(btn_CLOSE);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(mmo1);
  layout->addLayout(buttons);
  resize(560, 360);
}

void TFormUPGRADE::upgrade() {
  try {
    if (!stillAllowed(session_, prompt_, QStringLiteral("upgrade"))) return;
    Db& db = session_.db();
    const schema::Inspection found = schema::inspect(db);
    // A database newer than this program is refused with both version numbers.
    if (found.state == schema::Inspection::State::Newer) {
      prompt_.inform(QStringLiteral("数据库版本 %1 比本程序 (%2) 新，请先升级程序").arg(found.version).arg(schema::kSchemaVersion));
      return;
    }
    // An up-to-date database: nothing to log, nothing to say.
    if (found.state != schema::Inspection::State::Older) return;
    try {
      // Each progress line is appended and repainted at once; user input stays blocked during the
      // upgrade.
      schema::upgrade(db, schema::upgradeSteps(), [this](const QString& line) {
        mmo1->appendPlainText(line);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      });
      // The journal records the version found before the upgrade and the version stored after it.
      audit::record(session_, db,
                    {audit::action::DatabaseUpgraded, {}, QString::number(found.version),
                     QString::number(schema::storedVersion(db))});
    } catch (const DbError& e) {
      qCWarning(logDb).noquote() << "upgrade failed:" << e.text();
      mmo1->appendPlainText(e.text());
      // Steps that already ran are not undone here, so the message asks the user to try again.
      prompt_.inform(QStringLiteral("升级失败,可能有部份数据表未升级成功,请重新尝试"));
    }
  } catch (const std::exception& e) {
    prompt_.dbError(QString::fromUtf8(e.what()));
  }
}

// ---- query analyser ----

TFormCXFXQ::TFormCXFXQ(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent), prompt_(prompt), logic_(session, prompt) {
  setObjectName(QStringLiteral("TFormCXFXQ"));
  setWindowTitle(QStringLiteral("查询分析器"));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setAccessibleName(QStringLiteral("SQL 语句"));
  Memo1->setPlaceholderText(QStringLiteral("输入一条 SQL 语句；选中一部分时只运行选中的部分"));
  Memo1->setMaximumHeight(160);
  btn_exec = new QPushButton(QStringLiteral("执行(&E)"), this);
  btn_exec->setObjectName(QStringLiteral("btn_exec"));
  btn_open = new QPushButton(QStringLiteral("打开(&O)"), this);
  btn_open->setObjectName(QStringLiteral("btn_open"));
  btn_excel = new QPushButton(QStringLiteral("导出Excel(&X)"), this);
  btn_excel->setObjectName(QStringLiteral("btn_excel"));
  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  lbl_note = new QLabel(this);
  lbl_note->setObjectName(QStringLiteral("lbl_note"));
  lbl_note->setMinimumWidth(260);
  lbl_note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(btn_exec, &QPushButton::clicked, this, &TFormCXFXQ::execute);
  connect(btn_open, &QPushButton::clicked, this, &TFormCXFXQ::open);
  connect(btn_excel, &QPushButton::clicked, this, &TFormCXFXQ::exportExcel);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btn_exec);
  buttons->addWidget(btn_open);
  buttons->addWidget(btn_excel);
  buttons->addStretch();
  buttons->addWidget(lbl_note);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo1);
  layout->addLayout(buttons);
  layout->addWidget(DBGridEh1, 1);
}

// Closes whatever query the logic still holds open before the widget goes away.
TFormCXFXQ::~TFormCXFXQ() { logic_.close(); }

void TFormCXFXQ::open() {
  try {
    // The logic receives both the full text and the selection and decides which one to run. A
    // false result leaves the grid and note unchanged.
    if (!logic_.open(Memo1->toPlainText(), Memo1->textCursor().selectedText())) return;
    // The previous query's column setup is cleared before the new rows are set.
    DBGridEh1->setColumns({});
    DBGridEh1->setData(logic_.rows());
    lbl_note->setText(logic_.note());
  } catch (const std::exception& e) {
    prompt_.dbError(QString::fromUtf8(e.what()));
  }
}

void TFormCXFXQ::execute() {
  try {
    logic_.execute(Memo1->toPlainText(), Memo1->textCursor().selectedText());
  } catch (const std::exception& e) {
    prompt_.dbError(QString::fromUtf8(e.what()));
  }
}

void TFormCXFXQ::exportExcel() {
  try {
    // Exports whatever the grid currently shows.
    DBGridEh1->exportWithDialog(prompt_);
  } catch (const std::exception& e) {
    prompt_.dbError(QString::fromUtf8(e.what()));
  }
}

// ---- about ----

TFormABOUT::TFormABOUT(Session& session, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormABOUT"));
  setWindowTitle(QStringLiteral("关于"));
  auto* layout = new QVBoxLayout(this);
  auto* lbl_version = new QLabel(QStringLiteral("%1 版本 %2").arg(product::kName, product::version()), this);
  lbl_version->setObjectName(QStringLiteral("lbl_version"));
  layout->addWidget(lbl_version);
  QString database;
  try {
    Db& db = session.db();
    // The engine name follows backup::isEmbedded, the same test the backup dialog uses.
    const QString engine = backup::isEmbedded(db) ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
    database = QStringLiteral("数据库: %1，结构版本 %2（本程序 %3）")
                   .arg(engine)
                   .arg(schema::storedVersion(db))
                   .arg(schema::kSchemaVersion);
  } catch (const DbError& e) {
    // A database that cannot be read still lets the dialog open, showing the error text in place
    // of the version line.
    database = QStringLiteral("数据库: %1").arg(e.text());
  }
  lbl_database = new QLabel(database, this);
  lbl_database->setObjectName(QStringLiteral("lbl_database"));
  layout->addWidget(lbl_database);
  btn_OK = new QPushButton(QIcon(programFile(QStringLiteral("pic/ok.png"))), QStringLiteral("OK"), this);
  btn_OK->setObjectName(QStringLiteral("btn_OK"));
  connect(btn_OK, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_OK);
  layout->addLayout(buttons);
}

}  // namespace kelvo
