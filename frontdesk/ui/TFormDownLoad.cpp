/*
 * Moves the till's offline data: the download dialog copies data from the main database into the
 * local connection, and the upload dialog sends offline sales back. Each run happens synchronously
 * inside start(). Callbacks update the label, the progress bar or a row counter and call breathe()
 * so the window keeps repainting. The start button is disabled for the run and enabled again on
 * each of its returns.
 */
#include "frontdesk/ui/TFormDownLoad.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "bills/Pricing.h"
#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/Busy.h"
#include "frontdesk/OfflineSync.h"

namespace kelvo::frontdesk {

namespace {
// Keeps the window painting and responsive while rows are copied (the start button is
// disabled, so no second run can begin).
void breathe() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// A missing or invalid time gives an empty string, so the message ends without a time.
QString timeText(const std::optional<QDateTime>& t) {
  return t && t->isValid() ? t->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}
}  // namespace

TFormDownLoad::TFormDownLoad(Session& session, Prompt& prompt, QWidget* parent)
    : QDialog(parent), session_(session), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormDownLoad"));
  setWindowTitle(QStringLiteral("下载数据"));
  lbl1 = new QLabel(offline::kDownloadReady, this);
  lbl1->setObjectName(QStringLiteral("lbl1"));
  auto* lbl2 = new QLabel(QStringLiteral("总进度："), this);
  lbl2->setObjectName(QStringLiteral("lbl2"));
  pb1 = new QProgressBar(this);
  pb1->setObjectName(QStringLiteral("pb1"));
  // stepDone(step) sets the bar to step + 1, so the bar is full after the last step, index n − 1.
  pb1->setRange(0, offline::downloadSteps().size());
  pb1->setValue(0);
  btn1 = new QPushButton(QStringLiteral("开始下载&D"), this);
  btn1->setObjectName(QStringLiteral("btn1"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbl1);
  layout->addWidget(btn1, 0, Qt::AlignRight);
  layout->addWidget(lbl2);
  layout->addWidget(pb1);
  setMinimumWidth(420);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(btn1, &QPushButton::clicked, this, &TFormDownLoad::start);
}

void TFormDownLoad::start() {
  pb1->setValue(0);
  btn1->setEnabled(false);
  offline::DownloadProgress progress;
  progress.stepStarted = [this](int, const QString& text) {
    lbl1->setText(text);
    breathe();
  };
  progress.stepDone = [this](int step) {
    pb1->setValue(step + 1);
    breathe();
  };
  // Each copied row gives the event loop a turn.
  progress.rowCopied = breathe;
  try {
    // A missing local connection is raised as DbError so it follows the same failure path, which
    // reports the last update time.
    if (!session_.con_local) throw DbError(QStringLiteral("local database not open"));
    // A till whose machine number another till holds gets nothing to sell offline with.
    QString reason;
    if (!offline::registerTill(session_.db(), *session_.con_local, session_.MachineNo, &reason)) {
      btn1->setEnabled(true);
      prompt_.inform(reason);
      return;
    }
    // Prices as today's promotions set them, before they are copied.
    applyDuePromotionsQuietly(session_.db(), session_.clock().today());
    offline::download(session_.db(), *session_.con_local, session_.stamp(), progress);
  } catch (const DbError&) {
    // The last update time is read on a best-effort basis; an error here only drops the time from
    // the message.
    std::optional<QDateTime> last;
    try {
      if (session_.con_local) last = offline::lastUpdate(*session_.con_local);
    } catch (const DbError&) {
    }
    btn1->setEnabled(true);
    prompt_.inform(offline::kDownloadFailed + timeText(last));
    return;
  }
  lbl1->setText(offline::kDownloadDone);
  btn1->setEnabled(true);
  std::optional<QDateTime> last;
  try {
    last = offline::lastUpdate(*session_.con_local);
  } catch (const DbError&) {
  }
  // The success message appears only when the time can be read, but the dialog is accepted either
  // way.
  if (last) prompt_.inform(offline::kDownloadSucceeded + timeText(last));
  accept();
}

TFormUpLoad::TFormUpLoad(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
  setObjectName(QStringLiteral("TFormUpLoad"));
  setWindowTitle(QStringLiteral("上传数据"));
  lbl1 = new QLabel(offline::kUploadReady, this);
  lbl1->setObjectName(QStringLiteral("lbl1"));
  btn1 = new QPushButton(QStringLiteral("开始上传&U"), this);
  btn1->setObjectName(QStringLiteral("btn1"));
  pb1 = new QProgressBar(this);
  pb1->setObjectName(QStringLiteral("pb1"));
  pb1->setRange(0, 1);
  pb1->setValue(0);
  pb1->setTextVisible(false);
  lblCount = new QLabel(this);
  lblCount->setObjectName(QStringLiteral("lblCount"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbl1);
  layout->addWidget(btn1, 0, Qt::AlignRight);
  layout->addWidget(pb1);
  layout->addWidget(lblCount);
  setMinimumWidth(420);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(btn1, &QPushButton::clicked, this, &TFormUpLoad::start);
}

void TFormUpLoad::start() {
  btn1->setEnabled(false);
  pb1->setRange(0, 0);  // moving: the number of rows is not known ahead
  int copied = 0;
  auto status = [this](const QString& text) {
    lbl1->setText(text);
    breathe();
  };
  // copied is captured by reference and is only used during start(). The label changes every 50th
  // row: 120 rows show 50 and 100, then the final total of 120.
  auto rowCopied = [this, &copied] {
    // A label per row would cost more than the copy.
    if (++copied % 50 == 0) {
      lblCount->setText(QStringLiteral("已上传 %1 行").arg(copied));
      breathe();
    }
  };
  {
    ui::BusyCursor busy;
    // With no local connection, only the failure text is shown and copied stays 0, so the total
    // line is not written.
    if (!session_.con_local) status(offline::kUploadFailed);
    else offline::uploadOfflineSales(session_.db(), *session_.con_local, status, rowCopied);
  }
  // The bar returns to a fixed, full range after the run, whatever the outcome.
  pb1->setRange(0, 1);
  pb1->setValue(1);
  if (copied > 0) lblCount->setText(QStringLiteral("共上传 %1 行").arg(copied));
  btn1->setEnabled(true);
}

}  // namespace kelvo::frontdesk
