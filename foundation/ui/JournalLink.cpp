/*
 * Holds one journal opener for the whole process behind a QPointer, so it stops serving once its
 * owner is destroyed. Each set replaces the previous one.
 */
#include "foundation/ui/JournalLink.h"

#include <QObject>
#include <QPointer>

namespace kelvo::ui {
namespace {
struct Opener {
  QPointer<QObject> owner;
  std::function<void(const QString&)> open;
};
Opener& current() {
  static Opener o;
  return o;
}
}  // namespace

void setJournalOpener(QObject* owner, std::function<void(const QString& object)> open) {
  current() = Opener{owner, std::move(open)};
}

bool hasJournalOpener() {
  return current().owner && current().open;
}

void openJournal(const QString& object) {
  if (hasJournalOpener()) current().open(object);
}

}  // namespace kelvo::ui
