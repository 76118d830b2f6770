#pragma once
// From a bill or a goods to the journal's records about it. The back office's main window
// provides the journal; windows below it only ask, so they need not know it (the till has none).
#include <QString>
#include <functional>

class QObject;

namespace kelvo::ui {

// `open` serves while `owner` lives (the last owner set wins).
void setJournalOpener(QObject* owner, std::function<void(const QString& object)> open);
bool hasJournalOpener();
// Opens the journal on the records whose object is `object`; nothing without an opener.
void openJournal(const QString& object);

}  // namespace kelvo::ui
