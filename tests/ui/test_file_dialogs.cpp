/*
 * Checks that the file dialog from files::create can list the folder of an open SQLite database
 * without disturbing its lock or its -wal journal, and which folder the dialog starts in.
 * sqliteShell runs the sqlite3 command-line shell as a second program on the same file. showOn
 * keeps the dialog open until its file model has loaded the folder and fetched each file's icon
 * and type.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "foundation/Db.h"
#include "foundation/ui/FileDialogs.h"

using namespace kelvo;

namespace {

// Another program on the same database file: the sqlite3 shell, without waiting for locks.
struct Shell {
  // Stays -1 when the shell crashed or did not finish.
  int exitCode = -1;
  QString output;
};

Shell sqliteShell(const QString& file, const QString& sql) {
  QProcess p;
  // ".timeout 0" makes the shell fail at once on a lock instead of waiting. Standard output and
  // standard error are joined and trimmed into one string.
  p.start(QStringLiteral("sqlite3"),
          {QStringLiteral("-cmd"), QStringLiteral(".timeout 0"), file, sql});
  p.waitForFinished(10000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed()};
}

// Shows the dialog on the folder until its list, with types and icons, is complete.
void showOn(QFileDialog& dialog, const QString& folder) {
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_TRUE(model);
  bool loaded = false;
  // Other folders can report loaded too; comparing as QDir ignores differences in how the path is
  // spelled.
  QObject::connect(model, &QFileSystemModel::directoryLoaded, [&](const QString& path) {
    if (QDir(path) == QDir(folder)) loaded = true;
  });
  dialog.setDirectory(folder);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 10000));
  // The type and icon of each file are gathered after the names.
  const QModelIndex root = model->index(folder);
  // The fixed waits give the model's background gathering time to finish. Reading the icon and the
  // type column asks for them for every row.
  QTest::qWait(500);
  for (int r = 0; r < model->rowCount(root); ++r) {
    const QModelIndex i = model->index(r, 0, root);
    (void)model->data(i, Qt::DecorationRole);
    (void)model->data(model->index(r, 2, root), Qt::DisplayRole);  // the type column
  }
  QTest::qWait(1000);
}

}  // namespace

TEST(FileDialogs, ListingTheDatabaseFolderKeepsTheDatabaseWhole) {
  if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
    GTEST_SKIP() << "the sqlite3 shell is not installed";
  QTemporaryDir dir;
  ConnectionSettings s;
  s.database = dir.filePath(QStringLiteral("kelvo.db"));
  auto db = Db::open(s, QStringLiteral("dialogs"));
  db->exec(QStringLiteral("CREATE TABLE t (n INTEGER)"));
  db->exec(QStringLiteral("INSERT INTO t VALUES (1)"));
  // The open transaction with an uncommitted insert holds the write lock and keeps the -wal file
  // present while the dialog lists the folder.
  db->begin();  // holds the write lock
  db->exec(QStringLiteral("INSERT INTO t VALUES (2)"));
  ASSERT_TRUE(QFile::exists(s.database + QStringLiteral("-wal")));

  {
    auto dialog = files::create(nullptr, QStringLiteral("导出"), dir.path());
    showOn(*dialog, dir.path());
    // A failed ASSERT inside showOn only returns from showOn, so the test stops here instead.
    ASSERT_FALSE(HasFatalFailure());

    // Another program cannot write while this one holds the lock.
    const Shell writer = sqliteShell(
        s.database, QStringLiteral("BEGIN IMMEDIATE; INSERT INTO t VALUES (9); COMMIT;"));
    EXPECT_NE(writer.exitCode, 0) << writer.output.toStdString();
    EXPECT_TRUE(writer.output.contains(QStringLiteral("locked"))) << writer.output.toStdString();
    // Committed after the refused writer, so the reader below sees both rows.
    db->commit();

    // Another program's close leaves the journal of the open connection alone.
    const Shell reader = sqliteShell(s.database, QStringLiteral("SELECT count(*) FROM t;"));
    EXPECT_EQ(reader.exitCode, 0) << reader.output.toStdString();
    EXPECT_EQ(reader.output, QStringLiteral("2"));
    EXPECT_TRUE(QFile::exists(s.database + QStringLiteral("-wal")));
    dialog->close();
  }
  // The connection still writes after the dialog closes. The integrity check must then report ok
  // with all three rows present.
  db->exec(QStringLiteral("INSERT INTO t VALUES (3)"));
  const Shell after = sqliteShell(
      s.database, QStringLiteral("SELECT group_concat(n) FROM t; PRAGMA integrity_check;"));
  EXPECT_EQ(after.output, QStringLiteral("1,2,3\nok"));
}

TEST(FileDialogs, StartInTheDocumentsFolderOrTheGivenOne) {
  QTemporaryDir dir;
  auto plain = files::create(nullptr, QStringLiteral("导出"));
  // Without a folder, the dialog starts at startFolder.
  EXPECT_EQ(QDir(plain->directory()), QDir(files::startFolder()));
  auto skins = files::create(nullptr, QStringLiteral("更改皮肤"), dir.path());
  EXPECT_EQ(QDir(skins->directory()), QDir(dir.path()));
  auto missing =
      files::create(nullptr, QStringLiteral("更改皮肤"), dir.filePath(QStringLiteral("none")));
  // A folder that does not exist falls back to startFolder, and the dialog is not the platform's
  // native one.
  EXPECT_EQ(QDir(missing->directory()), QDir(files::startFolder()));
  EXPECT_TRUE(missing->testOption(QFileDialog::DontUseNativeDialog));
}
