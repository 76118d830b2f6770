#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Files the person chooses: only foundation/ui/FileDialogs shows a file dialog, and no code
// lists a folder or looks into its files on its own. A dialog or a look-up that opens and
// closes the embedded database's file drops every lock SQLite holds on it.

const QStringList kProgramFolders = {"apps",    "foundation", "users",    "masterdata", "bills",
                                     "members", "frontdesk",  "analysis", "backoffice"};
const QString kHome = QStringLiteral("foundation/ui/FileDialogs.");

// What a caller may say of the shared dialog: the header, and the modes it sets on a dialog
// FileDialogs made (files::create).
const QRegularExpression kDialogMention(QStringLiteral(R"(QFileDialog(::(\w+))?)"));
const QStringList kDialogModes = {"AnyFile",    "ExistingFile", "ExistingFiles", "Directory",
                                  "AcceptOpen", "AcceptSave",   "Detail",        "List",
                                  "ShowDirsOnly", "DontConfirmOverwrite", "ReadOnly", "HideNameFilterDetails"};

// Listing a folder or reading a file's type from its contents.
const QRegularExpression kProbe(QStringLiteral(
    R"(\b(QDirIterator|entryList|entryInfoList|QFileSystemModel|QFileSystemWatcher|QMimeDatabase|\w*IconProvider|setIconProvider)\b)"));
// Folders of the program's own or of the system, never one the person chose.
const QStringList kOwnFolders = {
    "backoffice/Backup.cpp: QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);",
};

// "file:line: text" for every line against the rules, in the sources under `root`.
QStringList breaches(const QString& root) {
  QStringList out;
  for (const QString& folder : kProgramFolders) {
    QDirIterator it(QDir(root).filePath(folder), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QString name = QDir(root).relativeFilePath(path);
      if (name.startsWith(kHome)) continue;
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
      for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        bool bad = false;
        for (auto m = kDialogMention.globalMatch(line); m.hasNext();) {
          const auto hit = m.next();
          const bool header = line == QStringLiteral("#include <QFileDialog>");
          if (!header && !kDialogModes.contains(hit.captured(2))) bad = true;
        }
        if (kProbe.match(line).hasMatch() && !kOwnFolders.contains(name + QStringLiteral(": ") + line)) bad = true;
        if (bad) out << QStringLiteral("%1:%2: %3").arg(name).arg(i + 1).arg(line);
      }
    }
  }
  return out;
}

}  // namespace

TEST(FileRules, OnlyTheSharedDialogsShowAFileDialogOrLookIntoAFolder) {
  const QStringList found = breaches(QStringLiteral(KELVO_SOURCE_DIR));
  EXPECT_TRUE(found.isEmpty()) << "Use foundation/ui/FileDialogs:\n" << found.join(u'\n').toStdString();
}

TEST(FileRules, TheScanFindsEachWayAroundTheSharedDialogs) {
  struct Case {
    const char* code;
    bool breach;
  } const cases[] = {
      {"QString p = QFileDialog::getOpenFileName(this, t, start, filter);", true},
      {"const QString p = QFileDialog::getSaveFileName(this);", true},
      {"QFileDialog dialog(this);", true},
      {"auto* d = new QFileDialog(this);", true},
      {"dlg->setOption(QFileDialog::DontUseNativeDialog, false);", true},
      {"dlg->setIconProvider(&icons);", true},
      {"for (const QString& f : QDir(chosen).entryList()) {}", true},
      {"QDirIterator it(folder);", true},
      {"QMimeDatabase().mimeTypeForFile(path);", true},
      {"#include <QFileDialog>", false},
      {"dlg->setFileMode(QFileDialog::ExistingFile);", false},
      {"const QString p = files::openFileName(this, t, filter);", false},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("masterdata/ui");
    QDir(dir.path()).mkpath("foundation/ui");
    QFile src(dir.filePath("masterdata/ui/TFormX.cpp"));
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write(QByteArray("// a window\n") + c.code + "\n");
    src.close();
    // Its one home may do all of it.
    QFile home(dir.filePath("foundation/ui/FileDialogs.cpp"));
    ASSERT_TRUE(home.open(QIODevice::WriteOnly));
    home.write(QByteArray(c.code) + "\n");
    home.close();
    const QStringList found = breaches(dir.path());
    EXPECT_EQ(found.size(), c.breach ? 1 : 0) << c.code << "\n" << found.join(u'\n').toStdString();
    if (c.breach && !found.isEmpty()) EXPECT_TRUE(found[0].startsWith("masterdata/ui/TFormX.cpp:2: "));
  }
}
