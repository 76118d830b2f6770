/*
 * Two helpers for the master-data windows. One builds a read-only key box, shown or hidden. The
 * other, called from destructors, cuts every descendant's signal connections to the window, since
 * findChildren searches recursively.
 */
#include "masterdata/ui/FormKit.h"

#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/ui/MessageBoxPrompt.h"

namespace kelvo::ui {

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
