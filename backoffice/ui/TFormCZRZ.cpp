/*
 * Builds two query windows over the audit records: the journal of single operations and a
 * per-cashier summary of override counts. Each hands QueryWindow its query, object name, caption
 * and column list, and QueryWindow does the querying and display. Both start on the current month,
 * taken from the session clock. The journal window also adds a "校验" button that runs audit::verify
 * over the database, and showObject rewrites the query conditions to list every record about one
 * object across all dates before refreshing.
 */
#include "backoffice/ui/TFormCZRZ.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "backoffice/AuditLog.h"
#include "foundation/Audit.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/Busy.h"
#include "foundation/ui/PicButton.h"
#include "foundation/ui/OperatorBox.h"

namespace kelvo {
namespace {

// The range runs from the first of the clock's current month to the clock's today. For example, a
// today of 15 March gives 1 March to 15 March.
void thisMonth(Session& session, QueryWindow& w) {
  const QDate today = session.clock().today();
  w.fromPicker()->setDate(QDate(today.year(), today.month(), 1));
  w.toPicker()->setDate(today);
}

}  // namespace

// The action column's footer counts the rows shown. The column list, the window name, the caption
// and the trailing "CZRZ" are handed whole to QueryWindow together with the journal query.
TFormCZRZ::TFormCZRZ(Session& session, Prompt& prompt, QWidget* parent)
    : QueryWindow(session, prompt, auditlog::journal(),
                  {QStringLiteral("TFormCZRZ"),
                   QStringLiteral("操作日志"),
                   {{QStringLiteral("ts"), QStringLiteral("时间"), GridColumn::Format::DateTime},
                    {QStringLiteral("machine"), QStringLiteral("机器")},
                    {QStringLiteral("program"), QStringLiteral("程序")},
                    {QStringLiteral("userid"), QStringLiteral("用户编号")},
                    {QStringLiteral("username"), QStringLiteral("用户名")},
                    {QStringLiteral("action"), QStringLiteral("操作"), GridColumn::Format::Text,
                     GridColumn::Footer::Count},
                    {QStringLiteral("object"), QStringLiteral("对象")},
                    {QStringLiteral("oldvalue"), QStringLiteral("原值")},
                    {QStringLiteral("newvalue"), QStringLiteral("新值")},
                    {QStringLiteral("reason"), QStringLiteral("原因")},
                    {QStringLiteral("chain"), QStringLiteral("校验链"), GridColumn::Format::Text,
                     GridColumn::Footer::None, 0, false},
                    {QStringLiteral("seq"), QStringLiteral("序号"), GridColumn::Format::Integer,
                     GridColumn::Footer::None, 0, false}},
                   QStringLiteral("CZRZ")},
                  parent),
      session_(session),
      prompt_(prompt) {
  // The pickers belong to QueryWindow, so the date range can only be set here, after the base
  // constructor has run.
  thisMonth(session, *this);
  btn_verify =
      ui::picButton(this, QStringLiteral("校验"), "btn_verify", QStringLiteral("inure.png"));
  btn_verify->setToolTip(QStringLiteral("检查每台机器的操作日志是否被修改、删除或调换顺序"));
  // Index 2 puts the button third in the bar, ahead of whatever QueryWindow placed from that
  // position on.
  buttonBar()->insertWidget(2, btn_verify);
  connect(btn_verify, &QPushButton::clicked, this, &TFormCZRZ::verifyJournal);
}

// The busy cursor lives only inside the try block, so it is gone before either message appears. On
// a DbError only the database text is shown and no verification outcome.
void TFormCZRZ::verifyJournal() {
  audit::Verification v;
  try {
    ui::BusyCursor busy;
    v = audit::verify(session_.db());
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return;
  }
  prompt_.inform(v.text(), QStringLiteral("操作日志校验"));
}

void TFormCZRZ::showObject(const QString& object) {
  // The condition is chosen by its visible text. If findText finds nothing, it returns -1 and the
  // combo box is left with no selection.
  conditionBox()->setCurrentIndex(conditionBox()->findText(QStringLiteral("对象")));
  ui::chooseOperator(operatorBox(), QStringLiteral("="));
  contentBox()->setText(object);
  // The picker's minimum date opens the range as far back as the picker allows, so the records of
  // every date are included.
  fromPicker()->setDate(fromPicker()->minimumDate());
  // Records take the server's time, which may run ahead of this machine's.
  toPicker()->setDate(std::max(session_.clock().today(), QDate::currentDate()).addDays(1));
  refresh();
}

// The summary window passes an empty string where the journal window passes "CZRZ". Every count
// column sums in its footer.
TFormCZRZHZ::TFormCZRZHZ(Session& session, Prompt& prompt, QWidget* parent)
    : QueryWindow(session, prompt, auditlog::overrideSummary(),
                  {QStringLiteral("TFormCZRZHZ"),
                   QStringLiteral("收银员操作汇总"),
                   {{QStringLiteral("userid"), QStringLiteral("用户编号")},
                    {QStringLiteral("username"), QStringLiteral("用户名")},
                    {QStringLiteral("returns"), QStringLiteral("退货"), GridColumn::Format::Integer,
                     GridColumn::Footer::Sum},
                    {QStringLiteral("voids"), QStringLiteral("作废删除"),
                     GridColumn::Format::Integer, GridColumn::Footer::Sum},
                    {QStringLiteral("drawer"), QStringLiteral("无销售开钱箱"),
                     GridColumn::Format::Integer, GridColumn::Footer::Sum},
                    {QStringLiteral("discounts"), QStringLiteral("折扣"),
                     GridColumn::Format::Integer, GridColumn::Footer::Sum},
                    {QStringLiteral("reprints"), QStringLiteral("重打小票"),
                     GridColumn::Format::Integer, GridColumn::Footer::Sum},
                    {QStringLiteral("total"), QStringLiteral("合计"), GridColumn::Format::Integer,
                     GridColumn::Footer::Sum}},
                   QString()},
                  parent) {
  thisMonth(session, *this);
}

}  // namespace kelvo
