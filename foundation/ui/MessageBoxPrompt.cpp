#include "foundation/ui/MessageBoxPrompt.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QInputDialog>
#include <QMessageBox>

#include "foundation/Log.h"

namespace kelvo {

namespace {
QString title(const QString& caption) {
  return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}

// Work shows the wait cursor; a question or message in the middle of it gets the arrow back.
class ArrowWhileAsking {
public:
  ArrowWhileAsking() : busy_(QApplication::overrideCursor() != nullptr) {
    if (busy_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~ArrowWhileAsking() {
    if (busy_) QApplication::restoreOverrideCursor();
  }
  ArrowWhileAsking(const ArrowWhileAsking&) = delete;
  ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

private:
  bool busy_;
};
}  // namespace

void MessageBoxPrompt::inform(const QString& text, const QString& caption) {
  // What the person was told, so a shop's log shows what went wrong on screen.
  qCInfo(logUi).noquote() << "told:" << text;
  ArrowWhileAsking arrow;
  QMessageBox::information(parent_, title(caption), text);
}

bool MessageBoxPrompt::confirm(const QString& text) {
  ArrowWhileAsking arrow;
  return QMessageBox::question(parent_, title({}), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

void MessageBoxPrompt::dbError(const QString& text) {
  qCWarning(logUi).noquote() << "database error shown:" << text;
  ArrowWhileAsking arrow;
  QMessageBox::critical(parent_, title({}), text);
}

std::optional<QString> MessageBoxPrompt::askReason(const QString& question, const QStringList& reasons) {
  ArrowWhileAsking arrow;
  for (;;) {
    bool ok = false;
    // The shop's reasons to choose from, or a reason of one's own typed into the box.
    const QString text = QInputDialog::getItem(parent_, title({}), question, reasons, 0, true, &ok).trimmed();
    if (!ok) return std::nullopt;
    if (!text.isEmpty()) return text;
    QMessageBox::information(parent_, title({}), QStringLiteral("请选择或输入原因"));
  }
}

QString programFile(const QString& relative) {
  const QDir here(QCoreApplication::applicationDirPath());
  const QString beside = here.filePath(relative);
  if (QDir::isAbsolutePath(relative) || QFileInfo::exists(beside)) return beside;
  // Installed: the data folder of the prefix the program is in (bin/ and share/kelvo/ side
  // by side), then the XDG data folders.
  QStringList roots{here.filePath(QStringLiteral("../share/kelvo"))};
  for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    roots << QDir(d).filePath(QStringLiteral("kelvo"));
  for (const QString& root : roots) {
    const QString path = QDir::cleanPath(QDir(root).filePath(relative));
    if (QFileInfo::exists(path)) return path;
  }
  return beside;
}

}  // namespace kelvo
