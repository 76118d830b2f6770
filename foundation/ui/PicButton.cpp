/*
 * Creates a push button owned by the parent, with its object name and an icon looked up under pic/
 * through programFile.
 */
#include "foundation/ui/PicButton.h"

#include <QFileInfo>
#include <QIcon>
#include <QPushButton>

#include "foundation/ui/MessageBoxPrompt.h"

namespace kelvo::ui {

QPushButton* picButton(QWidget* parent, const QString& text, const char* name, const QString& pic) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  // With auto-default off, focusing the button in a dialog does not make it the one that Enter
  // presses.
  b->setAutoDefault(false);
  if (!pic.isEmpty()) {
    const QString path = programFile(QStringLiteral("pic/") + pic);
    // programFile falls back to the path beside the executable even when no file is there, so
    // existence is checked before the icon is set.
    if (QFileInfo::exists(path)) b->setIcon(QIcon(path));
  }
  return b;
}

}  // namespace kelvo::ui
