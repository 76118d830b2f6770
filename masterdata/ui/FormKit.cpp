#include "masterdata/ui/FormKit.h"

#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/ui/MessageBoxPrompt.h"

namespace kelvo::ui {

QPushButton* picButton(QWidget* parent, const QString& text, const char* name, const QString& pic) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  if (!pic.isEmpty()) {
    const QString path = programFile(QStringLiteral("pic/") + pic);
    if (QFileInfo::exists(path)) b->setIcon(QIcon(path));
  }
  return b;
}

QLineEdit* keyEdit(QWidget* parent, const char* name, bool visible) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(true);
  e->setVisible(visible);
  return e;
}

void detachChildren(QObject* self) {
  for (QObject* c : self->findChildren<QObject*>()) c->disconnect(self);
}

}  // namespace kelvo::ui
