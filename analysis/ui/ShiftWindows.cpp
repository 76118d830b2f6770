/*
 * Two shift windows over QueryWindow: the list of shifts and the per-cashier shortage and overage
 * summary, both opening on the current month. The shift list highlights shifts whose difference is
 * not zero and adds buttons to reprint or export the chosen shift's Z report. Both buttons go
 * through chosenReport, which prefers the report text stored with the shift and otherwise has
 * shift::zReport compute it.
 */
#include "analysis/ui/ShiftWindows.h"

#include <QBrush>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>

#include "analysis/ShiftQueries.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/PicButton.h"
#include "foundation/ShiftRecords.h"
#include "foundation/ui/ShiftReportPrint.h"

namespace kelvo {
namespace {

// Spans the whole month of today: any day of a 31-day month gives the 1st to the 31st as the
// dates.
void monthOf(QueryWindow* w, const QDate& today) {
  w->fromPicker()->setDate(QDate(today.year(), today.month(), 1));
  w->toPicker()->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
}

}  // namespace

TFormBCCX::TFormBCCX(Session& session, Prompt& prompt, QWidget* parent)
    : QueryWindow(
          session, prompt, shiftquery::shifts(),
          {QStringLiteral("TFormBCCX"),
           QStringLiteral("班次查询"),
           {{QStringLiteral("shiftid"), QStringLiteral("班次号")},
            {QStringLiteral("statusname"), QStringLiteral("状态")},
            {QStringLiteral("machineno"), QStringLiteral("机号")},
            {QStringLiteral("syyid"), QStringLiteral("收银员编号")},
            {QStringLiteral("username"), QStringLiteral("收银员")},
            {QStringLiteral("opened"), QStringLiteral("开班时间"), GridColumn::Format::DateTime},
            {QStringLiteral("closed"), QStringLiteral("交班时间"), GridColumn::Format::DateTime},
            {QStringLiteral("openfloat"), QStringLiteral("备用金"), GridColumn::Format::Money},
            {QStringLiteral("diff"), QStringLiteral("差额"), GridColumn::Format::Money,
             GridColumn::Footer::Sum},
            {QStringLiteral("status"), QString(), GridColumn::Format::Integer,
             GridColumn::Footer::None, 0, false}},
           QString()},
          parent),
      session_(session),
      prompt_(prompt) {
  monthOf(this, session.clock().today());
  // A shift whose count differed from what was expected stands out; open ones come first.
  grid()->setRowBackground(
      [](const RowSet& rows, int row) {
        // A null difference is not highlighted; only a non-zero amount is.
        const QVariant d = rows.value(row, QStringLiteral("diff"));
        return !d.isNull() && !Money::fromVariant(d).isZero();
      },
      QColor(255, 214, 214));
  auto* reprintButton = ui::picButton(this, QStringLiteral("重打报表"), "btn_reprint", QStringLiteral("print.png"));
  auto* exportButton = ui::picButton(this, QStringLiteral("导出报表"), "btn_exportz", QStringLiteral("excel.png"));
  // The two buttons take the third and fourth places of the button bar.
  buttonBar()->insertWidget(2, reprintButton);
  buttonBar()->insertWidget(3, exportButton);
  connect(reprintButton, &QPushButton::clicked, this, &TFormBCCX::reprint);
  connect(exportButton, &QPushButton::clicked, this, [this] { exportReport(); });
}

// Empty when no row is current, and also after a database error, which is told first; callers then
// ask for a shift as well.
QString TFormBCCX::chosenReport() {
  const int row = grid()->currentRow();
  if (row < 0) return {};
  const QString id = grid()->value(row, QStringLiteral("shiftid")).toString();
  try {
    const QVariant stored = session_.db().scalar(
        QStringLiteral("SELECT zreport FROM shift WHERE shiftid = :id"), {{"id", id}});
    // A stored text that is null or empty counts as absent, so the report is computed instead.
    if (!stored.isNull() && !stored.toString().isEmpty()) return stored.toString();
    return shift::zReport(session_.db(), id);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return {};
  }
}

void TFormBCCX::reprint() {
  const QString text = chosenReport();
  if (text.isEmpty()) {
    prompt_.inform(QStringLiteral("请先选择班次"));
    return;
  }
  QString error;
  // An empty printer name is passed to printShiftReport.
  if (!printShiftReport(text, QString(), &error))
    prompt_.inform(QStringLiteral("打印失败：%1").arg(error));
}

bool TFormBCCX::exportReport(const QString& file) {
  const QString text = chosenReport();
  if (text.isEmpty()) {
    prompt_.inform(QStringLiteral("请先选择班次"));
    return false;
  }
  // The file name offered is "Z" followed by the shift id with a .txt suffix; cancelling the
  // dialog returns false without a message.
  QString target = file;
  if (target.isEmpty()) {
    const int row = grid()->currentRow();
    target =
        files::saveFileName(this, QStringLiteral("导出交班报表"),
                            QStringLiteral("Z%1.txt").arg(
                                grid()->value(row, QStringLiteral("shiftid")).toString()),
                            QStringLiteral("文本文件 (*.txt);;PDF 文件 (*.pdf)"));
    if (target.isEmpty()) return false;
  }
  // Only a name ending in .pdf, in any case, is exported as PDF; every other name gets the text
  // written as UTF-8.
  if (target.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
    QString error;
    if (shiftReportPdf(text, target, &error)) return true;
    prompt_.inform(QStringLiteral("导出失败：%1").arg(error));
    return false;
  }
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
  // export leaves any existing file untouched.
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
    prompt_.inform(QStringLiteral("导出失败：%1").arg(out.errorString()));
    return false;
  }
  return true;
}

// Counts and amounts of shortages and overages per cashier, each with a footer sum, opening on the
// current month.
TFormBCHZ::TFormBCHZ(Session& session, Prompt& prompt, QWidget* parent)
    : QueryWindow(session, prompt, shiftquery::cashierSummary(),
                  {QStringLiteral("TFormBCHZ"),
                   QStringLiteral("收银员长短款汇总"),
                   {{QStringLiteral("syyid"), QStringLiteral("收银员编号")},
                    {QStringLiteral("username"), QStringLiteral("收银员")},
                    {QStringLiteral("shifts"), QStringLiteral("班次数"),
                     GridColumn::Format::Integer, GridColumn::Footer::Sum},
                    {QStringLiteral("shorts"), QStringLiteral("短款次数"),
                     GridColumn::Format::Integer, GridColumn::Footer::Sum},
                    {QStringLiteral("shortamount"), QStringLiteral("短款金额"),
                     GridColumn::Format::Money, GridColumn::Footer::Sum},
                    {QStringLiteral("overs"), QStringLiteral("长款次数"),
                     GridColumn::Format::Integer, GridColumn::Footer::Sum},
                    {QStringLiteral("overamount"), QStringLiteral("长款金额"),
                     GridColumn::Format::Money, GridColumn::Footer::Sum}},
                   QString()},
                  parent) {
  monthOf(this, session.clock().today());
}

}  // namespace kelvo
