#include "foundation/ui/FileDialogs.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>

namespace kelvo::files {
namespace {

// Icons and type names from the file's name and kind alone (what stat() tells): the
// standard provider asks the MIME database, which opens files to look at their contents.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
 public:
  QIcon icon(IconType type) const override {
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
  QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QStringLiteral("文件夹");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
  }
};

NameOnlyIconProvider& provider() {
  static NameOnlyIconProvider p;
  return p;
}

QString existingFolderOr(const QString& folder) {
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  return startFolder();
}

}  // namespace

QString startFolder() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!docs.isEmpty() && QFileInfo(docs).isDir()) return docs;
  return QDir::homePath();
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
  dialog->setDirectory(existingFolderOr(folder));
  return dialog;
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& suggestedName,
                     const QString& filter, const QString& folder) {
  auto dialog = create(parent, caption, folder, filter);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  if (!suggestedName.isEmpty()) dialog->selectFile(QFileInfo(suggestedName).fileName());
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return dialog->selectedFiles().first();
}

QString openFileName(QWidget* parent, const QString& caption, const QString& filter,
                     const QString& folder) {
  auto dialog = create(parent, caption, folder, filter);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return dialog->selectedFiles().first();
}

}  // namespace kelvo::files
