/*
 * BusyCursor sets the wait cursor on construction and restores it once, in restore() or the
 * destructor, whichever comes first. Progress builds a dialog only when total reaches from;
 * otherwise step() answers true and cancelled() false, so callers need no check.
 */
#include "foundation/ui/Busy.h"

#include <QApplication>
#include <QProgressDialog>

namespace kelvo::ui {

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

BusyCursor::~BusyCursor() { restore(); }

void BusyCursor::restore() {
  if (on_) QApplication::restoreOverrideCursor();
  on_ = false;
}

Progress::Progress(QWidget* parent, const QString& label, int total, int from) {
  if (total < from) return;
  dlg_ = std::make_unique<QProgressDialog>(label, QStringLiteral("取消"), 0, total, parent);
  dlg_->setObjectName(QStringLiteral("progress"));
  dlg_->setWindowTitle(label);
  dlg_->setWindowModality(Qt::WindowModal);
  dlg_->setMinimumDuration(500);
  dlg_->setMinimumWidth(360);
  dlg_->setAutoClose(false);
  dlg_->setAutoReset(false);
  dlg_->setValue(0);
}

Progress::~Progress() = default;

bool Progress::step(int done) {
  if (!dlg_) return true;
  dlg_->setValue(done);
  // With title "正在导出" and a maximum of 2000, step(500) shows "正在导出  500 / 2000". processEvents
  // lets the dialog paint and take a press of cancel while the work holds the thread.
  dlg_->setLabelText(QStringLiteral("%1  %2 / %3").arg(dlg_->windowTitle()).arg(done).arg(dlg_->maximum()));
  QApplication::processEvents();
  return !dlg_->wasCanceled();
}

bool Progress::cancelled() const { return dlg_ && dlg_->wasCanceled(); }

ExportProgress Progress::forExport() {
  return [this](int done, int) { return step(done); };
}

}  // namespace kelvo::ui
