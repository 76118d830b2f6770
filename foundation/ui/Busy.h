#pragma once
// Feedback while work runs in the window's own thread: a wait cursor, and a progress dialog
// with cancel where the work can take seconds.
#include <QString>
#include <memory>

#include "foundation/Export.h"

class QProgressDialog;
class QWidget;

namespace kelvo::ui {

// The wait cursor for the life of the object (or until restore()). Message boxes shown meanwhile
// get the arrow back while they ask (MessageBoxPrompt).
class BusyCursor {
public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
  void restore();

private:
  bool on_ = true;
};

// A modal progress dialog that appears only when the work is long enough to need it
// (`total` at least `from`, shown after half a second). Feed it through step(); it answers
// false once the person pressed "取消".
class Progress {
public:
  Progress(QWidget* parent, const QString& label, int total, int from = 2000);
  ~Progress();
  bool step(int done);
  bool cancelled() const;
  // For an export: the callback that moves this dialog.
  ExportProgress forExport();

private:
  std::unique_ptr<QProgressDialog> dlg_;
};

}  // namespace kelvo::ui
