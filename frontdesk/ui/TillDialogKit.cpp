/*
 * Builders for the till's dialogs; each widget is parented to the given widget and named from a
 * Latin-1 name so it can be found by name.
 */
#include "frontdesk/ui/TillDialogKit.h"

#include <QFont>
#include <QLineEdit>
#include <QPushButton>

namespace kelvo::frontdesk::dialogkit {

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  b->setFocusPolicy(Qt::NoFocus);  // the typed amount keeps the focus
  b->setMinimumHeight(36);
  return b;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, bool readOnly, int points) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(readOnly);
  // A read-only box takes no focus, so Tab and typing skip it.
  if (readOnly) e->setFocusPolicy(Qt::NoFocus);
  // A size of zero or less keeps the default font; any other size also makes the text bold.
  if (points > 0) {
    QFont f = e->font();
    f.setPointSize(points);
    f.setBold(true);
    e->setFont(f);
  }
  return e;
}

void enlarge(QWidget* w, int points, bool bold) {
  QFont f = w->font();
  f.setPointSize(points);
  f.setBold(bold);
  w->setFont(f);
}

QString amountText(Money m) { return m.toString(2); }

void selectAll(QLineEdit* e) {
  e->setFocus();
  e->selectAll();
}
}  // namespace kelvo::frontdesk::dialogkit
