/*
 * Builds the price adjustment window and the promotion window derived from it. Both replace the
 * base line dialog with TFormEDITsjtz, converting its input with priceLineInput and its result
 * back with priceLine. The promotion window adds first and last day boxes stored as the header
 * extras begindate and enddate, a stop button and a red status label. Each base action it
 * overrides is followed by showPromotion, which reloads those boxes from the header.
 */
#include "bills/ui/TFormSJTZ.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "bills/Pricing.h"
#include "bills/ui/TFormEDITsjtz.h"
#include "foundation/Db.h"
#include "foundation/Session.h"

namespace kelvo {

TFormSJTZ::TFormSJTZ(Session& session, Prompt& prompt, QWidget* parent)
    : TFormSJTZ(priceAdjustment(), session, prompt, parent) {
  setObjectName(QStringLiteral("TFormSJTZ"));
}

// The protected constructor takes the bill type, so the promotion window can reuse this line
// dialog on its own type.
TFormSJTZ::TFormSJTZ(const BillType& type, Session& session, Prompt& prompt, QWidget* parent)
    : TFormBill(type, session, prompt, parent) {
  btn_add->setText(QStringLiteral("新增单"));
  btn_del->setText(QStringLiteral("删除单"));
}

std::optional<GoodsLine> TFormSJTZ::lineDialog(const GoodsLineInput& in) {
  TFormEDITsjtz dlg(priceLineInput(logic(), in), this);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return priceLine(logic(), dlg.result());
}

TFormCXTJ::TFormCXTJ(Session& session, Prompt& prompt, QWidget* parent)
    : TFormSJTZ(promotion(), session, prompt, parent) {
  setObjectName(QStringLiteral("TFormCXTJ"));
  // Posting still shows the promotion state through lbl_stop even though printing is hidden.
  btn_print->hide();  // no template: print does nothing
  btn_stop = addToolButton(QStringLiteral("终止"), "btn_stop", QStringLiteral("STOP.png"));
  connect(btn_stop, &QPushButton::clicked, this, [this] { guarded([this] { stop(); }); });

  // Both day boxes start at the session's today and pop up a calendar.
  auto picker = [this](const char* name) {
    auto* d = new QDateEdit(session_.clock().today(), this);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
  };
  dtp_begin = picker("dtp_begin");
  dtp_end = picker("dtp_end");
  lbl_stop = new QLabel(this);
  lbl_stop->setObjectName(QStringLiteral("lbl_stop"));
  QFont bold = lbl_stop->font();
  bold.setBold(true);
  lbl_stop->setFont(bold);
  lbl_stop->setStyleSheet(QStringLiteral("color: red"));
  auto* begin = new QLabel(QStringLiteral("开始日期"), this);
  begin->setBuddy(dtp_begin);
  auto* end = new QLabel(QStringLiteral("结束日期"), this);
  end->setBuddy(dtp_end);
  auto* days = new QHBoxLayout;
  days->addWidget(begin);
  days->addWidget(dtp_begin);
  days->addSpacing(20);
  days->addWidget(end);
  days->addWidget(dtp_end);
  days->addSpacing(20);
  days->addWidget(lbl_stop);
  days->addStretch();
  // Under the header boxes, above the lines.
  if (auto* v = qobject_cast<QVBoxLayout*>(layout())) v->insertLayout(3, days);
  connect(dtp_begin, &QDateEdit::dateChanged, this,
          [this](const QDate& d) { guarded([this, d] { dayChanged("begindate", d); }); });
  connect(dtp_end, &QDateEdit::dateChanged, this,
          [this](const QDate& d) { guarded([this, d] { dayChanged("enddate", d); }); });
  showPromotion();
}

// Days are written only while the bill is unposted. A false return from setHeaderExtra redraws
// both the bill and the day boxes.
void TFormCXTJ::dayChanged(const char* column, const QDate& day) {
  if (logic().state() != BillLogic::State::Unposted) return;
  if (logic().setHeaderExtra(QString::fromLatin1(column), day)) return;
  // Posted meanwhile elsewhere: the bill as the database holds it.
  showState();
  showPromotion();
}

void TFormCXTJ::showPromotion() {
  const BillHeader& h = logic().header();
  const bool open = logic().state() == BillLogic::State::Unposted;
  {
    // The blockers keep setDate from firing dateChanged, which would call dayChanged and write the
    // shown date back into the header.
    const QSignalBlocker b1(dtp_begin), b2(dtp_end);
    const QDate today = session_.clock().today();
    const QDate begin = Db::toDateTime(h.extras.value(QStringLiteral("begindate"))).date();
    const QDate end = Db::toDateTime(h.extras.value(QStringLiteral("enddate"))).date();
    // A missing or unreadable day is shown as today.
    dtp_begin->setDate(begin.isValid() ? begin : today);
    dtp_end->setDate(end.isValid() ? end : today);
  }
  dtp_begin->setEnabled(open);
  dtp_end->setEnabled(open);
  // Status text is looked up only for posted bills; for others it is empty and the label hidden.
  const QString state =
      h.posted ? promotionStateText(promotionState(session_.db(), h.dh)) : QString();
  lbl_stop->setText(state);
  lbl_stop->setVisible(!state.isEmpty());
}

// A new unposted promotion is set to start and end today, after the base has created the bill.
void TFormCXTJ::addBill() {
  TFormBill::addBill();
  if (logic().state() == BillLogic::State::Unposted) {
    const QDate today = session_.clock().today();
    logic().setHeaderExtra(QStringLiteral("begindate"), today);
    logic().setHeaderExtra(QStringLiteral("enddate"), today);
  }
  showPromotion();
}

void TFormCXTJ::deleteBill() {
  TFormBill::deleteBill();
  showPromotion();
}

void TFormCXTJ::browse() {
  TFormBill::browse();
  showPromotion();
}

void TFormCXTJ::post() {
  // Posted is compared before and after, so prices are applied only when this call posted the
  // bill, not after a refused post or on a bill that was already posted.
  const bool wasPosted = logic().header().posted;
  TFormBill::post();
  // Due today: its prices go on now, not at the next periodic check.
  if (!wasPosted && logic().header().posted)
    applyDuePromotionsQuietly(session_.db(), session_.clock().today());
  showPromotion();
}

void TFormCXTJ::stop() {
  stopPromotion(logic(), session_, prompt_);
  showPromotion();
}

}  // namespace kelvo
