#include "foundation/ui/FileDialogs.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHash>
#include <QPointer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>

#include "foundation/AppConfig.h"
#include "foundation/EmbeddedFiles.h"
#include "foundation/ui/WindowMemory.h"

namespace kelvo::files {
namespace {

// Icons and type names from the file's name and kind alone (what stat() tells): the
// standard provider asks the MIME database, which opens files to look at their contents.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
 public:
  // Made once: a standard icon is a new set of pixmaps each time it is asked for, and a
  // folder of thousands of files asked for thousands (300 MB for 4,666 files).
  NameOnlyIconProvider() {
    for (IconType t : {Computer, Desktop, Trashcan, Network, Drive, Folder, File}) icons_[t] = made(t);
  }
  QIcon icon(IconType type) const override { return icons_.value(type, icons_.value(File)); }
  QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QStringLiteral("文件夹");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
  }

 private:
  static QIcon made(IconType type) {
    QStyle* style = QApplication::style();
    switch (type) {
      case Folder:
        return style->standardIcon(QStyle::SP_DirIcon);
      case Computer:
        return style->standardIcon(QStyle::SP_ComputerIcon);
      case Drive:
        return style->standardIcon(QStyle::SP_DriveHDIcon);
      case Trashcan:
        return style->standardIcon(QStyle::SP_TrashIcon);
      case Network:
        return style->standardIcon(QStyle::SP_DriveNetIcon);
      case Desktop:
        return style->standardIcon(QStyle::SP_DesktopIcon);
      case File:
        break;
    }
    return style->standardIcon(QStyle::SP_FileIcon);
  }
  QHash<int, QIcon> icons_;
};

NameOnlyIconProvider& provider() {
  static NameOnlyIconProvider p;
  return p;
}

QString samePath(const QString& path) {
  const QFileInfo info(path);
  const QString real = info.canonicalFilePath();
  return real.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : real;
}

// Where the embedded databases are: the folders of those this program opened and the
// folders new ones go to.
bool databaseFolder(const QString& folder) {
  QStringList folders{AppConfig::dataFolder(), AppConfig::userDataFolder()};
  for (const QString& file : embeddedFiles()) folders << QFileInfo(file).absolutePath();
  const QString here = samePath(folder);
  for (const QString& f : folders)
    if (samePath(f) == here) return true;
  return false;
}

bool usableFolder(const QString& folder) {
  return !folder.isEmpty() && QFileInfo(folder).isDir() && !databaseFolder(folder);
}

QString folderKey(const QString& purpose) { return QStringLiteral("folder.") + purpose; }

// A dialog is known by its caption (by what it lists when it has none).
QString purposeOf(const QString& caption, const QString& filter) { return caption.isEmpty() ? filter : caption; }

}  // namespace

QString startFolder() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!docs.isEmpty() && QFileInfo(docs).isDir()) return docs;
  return QDir::homePath();
}

QString firstFolder(const QString& purpose, const QString& folder) {
  const QString remembered = ui::WindowMemory::shared().value(folderKey(purpose));
  if (usableFolder(remembered)) return remembered;
  if (usableFolder(folder)) return folder;
  return startFolder();
}

std::unique_ptr<QFileDialog> create(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter) {
  // The dialog lists the folder it is built on at once, with the standard provider. Built on
  // an empty folder, it has listed nothing when the provider is replaced.
  QTemporaryDir empty;
  auto dialog = std::make_unique<QFileDialog>(parent, caption,
                                              empty.isValid() ? empty.path() : QString(), filter);
  // The platform's own dialog may run in this process with its own look-ups.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setOption(QFileDialog::DontUseCustomDirectoryIcons);
  dialog->setIconProvider(&provider());
  const QString purpose = purposeOf(caption, filter);
  dialog->setDirectory(firstFolder(purpose, folder));
  // The folder of what the person chose is where this dialog starts next time.
  QObject::connect(dialog.get(), &QFileDialog::filesSelected, dialog.get(), [purpose](const QStringList& chosen) {
    if (chosen.isEmpty()) return;
    const QFileInfo first(chosen.first());
    const QString folder = first.isDir() ? first.absoluteFilePath() : first.absolutePath();
    if (usableFolder(folder)) ui::WindowMemory::shared().setValue(folderKey(purpose), folder);
  });
  return dialog;
}

// Runs the dialog: the files chosen, none when cancelled. The dialog is its parent's child,
// and a parent closed while it runs takes it along: it is then not deleted a second time.
QStringList run(std::unique_ptr<QFileDialog>& dialog) {
  const QPointer<QFileDialog> alive(dialog.get());
  const int result = dialog->exec();
  if (!alive) {
    (void)dialog.release();
    return {};
  }
  return result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& suggestedName,
                     const QString& filter, const QString& folder) {
  auto dialog = create(parent, caption, folder, filter);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  if (!suggestedName.isEmpty()) dialog->selectFile(QFileInfo(suggestedName).fileName());
  const QStringList chosen = run(dialog);
  return chosen.isEmpty() ? QString() : chosen.first();
}

QString openFileName(QWidget* parent, const QString& caption, const QString& filter,
                     const QString& folder) {
  auto dialog = create(parent, caption, folder, filter);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  const QStringList chosen = run(dialog);
  if (chosen.isEmpty()) return {};
  return chosen.first();
}

}  // namespace kelvo::files
