#include "foundation/ui/MessageBoxPrompt.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include "foundation/Log.h"

namespace kelvo {

namespace {
QString title(const QString& caption) {
  return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}
}  // namespace

void MessageBoxPrompt::inform(const QString& text, const QString& caption) {
  // What the person was told, so a shop's log shows what went wrong on screen.
  qCInfo(logUi).noquote() << "told:" << text;
  QMessageBox::information(parent_, title(caption), text);
}

bool MessageBoxPrompt::confirm(const QString& text) {
  return QMessageBox::question(parent_, title({}), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

void MessageBoxPrompt::dbError(const QString& text) {
  qCWarning(logUi).noquote() << "database error shown:" << text;
  QMessageBox::critical(parent_, title({}), text);
}

QString programFile(const QString& relative) {
  return QDir(QCoreApplication::applicationDirPath()).filePath(relative);
}

}  // namespace kelvo
