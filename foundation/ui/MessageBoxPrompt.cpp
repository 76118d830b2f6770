#include "foundation/ui/MessageBoxPrompt.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

namespace kelvo {

namespace {
QString title(const QString& caption) {
  return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}
}  // namespace

void MessageBoxPrompt::inform(const QString& text, const QString& caption) {
  QMessageBox::information(parent_, title(caption), text);
}

bool MessageBoxPrompt::confirm(const QString& text) {
  return QMessageBox::question(parent_, title({}), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

void MessageBoxPrompt::dbError(const QString& text) {
  QMessageBox::critical(parent_, title({}), text);
}

QString programFile(const QString& relative) {
  return QDir(QCoreApplication::applicationDirPath()).filePath(relative);
}

}  // namespace kelvo
