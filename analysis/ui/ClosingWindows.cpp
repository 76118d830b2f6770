/*
 * Implements the daily closing dialog and the closing records window. The dialog's refresh loads
 * the open dates into the grid and makes sure a row is current. rowChanged then fills the date box
 * and the reason label from that row. closeChosen reads the day back from the box, lets
 * DailyClosing check and close it, and reloads. The records window is a QueryWindow over
 * DailyClosing::records() that opens on the current month.
 */
#include "analysis/ui/ClosingWindows.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "foundation/ui/PicButton.h"

namespace kelvo {

TFormRJCL::TFormRJCL(Session& session, Prompt& prompt, QWidget* parent)
    : QDialog(parent), logic_(session, prompt) {
  setObjectName(QStringLiteral("TFormRJCL"));
  setWindowTitle(QStringLiteral("日结处理"));
  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  using F = GridColumn::Format;
  // One row per open day, with that day's counts of paid, held and unfinished sales.
  DBGridEh1->setColumns({{QStringLiteral("xsdate"), QStringLiteral("请选择日结日期"), F::Date},
                         {QStringLiteral("paid"), QStringLiteral("已结帐"), F::Integer},
                         {QStringLiteral("held"), QStringLiteral("挂单"), F::Integer},
                         {QStringLiteral("unfinished"), QStringLiteral("未结帐"), F::Integer}});
  dbedt_xsdata = new QLineEdit(this);
  dbedt_xsdata->setObjectName(QStringLiteral("dbedt_xsdata"));
  // The box is read-only because the day comes only from the current grid row, and closeChosen
  // reads it back from this box.
  dbedt_xsdata->setReadOnly(true);
  auto* label = new QLabel(QStringLiteral("日结日期"), this);
  label->setBuddy(dbedt_xsdata);
  dbedt_xsdata->setAccessibleName(label->text());
  lbl_reason = new QLabel(this);
  lbl_reason->setObjectName(QStringLiteral("lbl_reason"));
  lbl_reason->setWordWrap(true);

  btn_rj = ui::picButton(this, QStringLiteral("日结"), "btn_rj", "ok.png");
  auto* btn_refresh = ui::picButton(this, QStringLiteral("刷新"), "btn_refresh", "refresh.png");
  auto* btn_close = ui::picButton(this, QStringLiteral("取消"), "btn_close", "close.png");

  auto* dateRow = new QHBoxLayout;
  dateRow->addWidget(label);
  dateRow->addWidget(dbedt_xsdata, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btn_rj);
  buttons->addWidget(btn_refresh);
  buttons->addStretch();
  buttons->addWidget(btn_close);
  auto* l = new QVBoxLayout(this);
  l->addWidget(DBGridEh1, 1);
  l->addLayout(dateRow);
  l->addWidget(lbl_reason);
  l->addLayout(buttons);
  resize(460, 420);

  connect(DBGridEh1, &DataGrid::currentRowChanged, this, &TFormRJCL::rowChanged);
  connect(btn_rj, &QPushButton::clicked, this, &TFormRJCL::closeChosen);
  connect(btn_refresh, &QPushButton::clicked, this, &TFormRJCL::refresh);
  connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
  // Runs at construction, so the dialog opens with the dates already listed.
  refresh();
}

void TFormRJCL::refresh() {
  try {
    DBGridEh1->setData(logic_.openDates());
  } catch (const DbError& e) {
    // On a failed load the grid is emptied, so no stale day can still be chosen.
    DBGridEh1->setData(RowSet());
    logic_.prompt().dbError(e.text());
  }
  // When there are rows but no current row, the first row is made current, so a day is shown at
  // once.
  if (DBGridEh1->data().rowCount() > 0 && !DBGridEh1->hasCurrent()) DBGridEh1->setCurrentRow(0);
  // Called in every case, even with no rows, so the date box and the reason label always match the
  // new data.
  rowChanged();
}

void TFormRJCL::rowChanged() {
  const int row = DBGridEh1->currentRow();
  // With no current row (-1) the QDateTime is invalid, and the box is set to empty text.
  const QDateTime day = row < 0 ? QDateTime() : Db::toDateTime(DBGridEh1->data().value(row, "xsdate"));
  dbedt_xsdata->setText(day.isValid() ? day.date().toString(QStringLiteral("yyyy-MM-dd")) : QString());
  // The whole row set and the row index go to stillOpenReason, which decides the text, including
  // for row -1.
  lbl_reason->setText(DailyClosing::stillOpenReason(DBGridEh1->data(), row));
}

void TFormRJCL::closeChosen() {
  // An empty box gives an invalid QDate, which is passed on as it is.
  const QDate day = QDate::fromString(dbedt_xsdata->text(), QStringLiteral("yyyy-MM-dd"));
  // The grid and the button stay disabled while mayClose asks its questions and close runs. This
  // way the chosen day cannot change and a second close cannot start.
  DBGridEh1->setEnabled(false);
  btn_rj->setEnabled(false);
  // Shifts still open on the day are listed and the person asked first.
  if (logic_.mayClose(day)) logic_.close(day);  // tells its own outcome
  DBGridEh1->setEnabled(true);
  btn_rj->setEnabled(true);
  refresh();
}

TFormRJJL::TFormRJJL(Session& session, Prompt& prompt, QWidget* parent)
    : QueryWindow(session, prompt, DailyClosing::records(),
                  {QStringLiteral("TFormRJJL"), QStringLiteral("日结记录查询"),
                   {{QStringLiteral("sale_date"), QStringLiteral("销售日期"), GridColumn::Format::Date},
                    {QStringLiteral("rj_time"), QStringLiteral("日结时间"), GridColumn::Format::DateTime},
                    {QStringLiteral("rj_id"), QStringLiteral("用户编号")},
                    {QStringLiteral("username"), QStringLiteral("用户名")}},
                   QString()},
                  parent) {
  // The current month.
  const QDate today = session.clock().today();
  // The range runs from the 1st to daysInMonth(), so a 30-day month covers days 1 to 30.
  fromPicker()->setDate(QDate(today.year(), today.month(), 1));
  toPicker()->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
}

}  // namespace kelvo
