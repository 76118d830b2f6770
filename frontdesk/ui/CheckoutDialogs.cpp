/*
 * Runs the checkout window and the per-tender amount dialog it opens. TFormJieZhang keeps one
 * payment record, pay_, holding the amount due, the amount to take, cash, the other tenders (from
 * others_) and the member-card share. Changes go through setShishou or setOther into recompute,
 * which rebuilds pay_.lines and refreshes the read-only boxes, the payments label and the
 * quick-cash keys. Discounts, the reduced total and holding go through SaleLogic and then reload
 * the amounts. pressOk hands pay_ to logic_.acceptPayment and closes only if it agrees. On a
 * return, as refund() reports, cash is derived rather than read from the box.
 */
#include "frontdesk/ui/CheckoutDialogs.h"

#include <QRegularExpression>

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Keys.h"
#include "frontdesk/CustomerDisplay.h"
#include "frontdesk/ui/TillDialogKit.h"
#include "foundation/ui/WindowKeys.h"

namespace kelvo::frontdesk {

using namespace dialogkit;

// ---- TFormTenderPay ---------------------------------------------------------------------

TFormTenderPay::TFormTenderPay(const Tender& tender, Money preset, bool refund, Prompt& prompt, QWidget* parent)
    : QDialog(parent), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormTenderPay"));
  setWindowTitle(tender.name);
  auto* label = new QLabel(refund ? QStringLiteral("退款金额(&J)：") : QStringLiteral("收款金额(&J)："), this);
  enlarge(label, 14);
  edt_je = makeEdit(this, "edt_je", false, 20);
  edt_je->setText(plainNumber(preset));
  label->setBuddy(edt_je);
  auto* refLabel = new QLabel(QStringLiteral("凭证号(&R)："), this);
  edt_ref = makeEdit(this, "edt_ref", false, 14);
  edt_ref->setMaxLength(40);
  edt_ref->setPlaceholderText(QStringLiteral("如付款单尾号，可不填"));
  refLabel->setBuddy(edt_ref);
  // The spoken name drops the "(&J)" mnemonic from the caption.
  edt_je->setAccessibleName(label->text().remove(QStringLiteral("(&J)")));
  edt_ref->setAccessibleName(QStringLiteral("凭证号"));
  auto* ok = makeButton(this, "btn_ok", QStringLiteral("确定&O"));
  auto* cancel = makeButton(this, "btn_cancel", QStringLiteral("取消&C"));
  connect(ok, &QPushButton::clicked, this, &TFormTenderPay::pressOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Enter in the amount moves on to the reference, and Enter there confirms.
  connect(edt_je, &QLineEdit::returnPressed, this, [this] { selectAll(edt_ref); });
  connect(edt_ref, &QLineEdit::returnPressed, this, &TFormTenderPay::pressOk);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edt_je);
  layout->addWidget(refLabel);
  layout->addWidget(edt_ref);
  layout->addLayout(buttons);
  selectAll(edt_je);
}

// The reference is trimmed and may be empty.
QString TFormTenderPay::ref() const { return edt_ref->text().trimmed(); }

// Empty means zero and is accepted, so a tender can be cleared. A negative value gets the
// not-a-number message, so the stored amount is never negative; the caller applies the return
// sign.
void TFormTenderPay::pressOk() {
  const auto v = parseAmount(edt_je->text(), true);
  if (!v || *v < Money()) {
    prompt_.inform(notANumber(edt_je->text()));
    selectAll(edt_je);
    return;
  }
  amount_ = *v;
  accept();
}

// ---- TFormJieZhang ----------------------------------------------------------------------

TFormJieZhang::TFormJieZhang(SaleLogic& logic, Session& session, Prompt& prompt, CustomerDisplay* display,
                             QWidget* parent)
    : QDialog(parent), logic_(logic), session_(session), prompt_(prompt), display_(display) {
  setObjectName(QStringLiteral("TFormJieZhang"));
  ui::keepOwnKeys(this);  // F1 is its discount key
  setWindowTitle(QStringLiteral("结帐"));

  auto* left = new QWidget(this);
  left->setObjectName(QStringLiteral("pnl_left"));
  left->setFixedWidth(kNarrow - 24);
  auto* form = new QGridLayout;
  form->setVerticalSpacing(6);
  auto addRow = [&](int row, const QString& caption, QLineEdit* edit) {
    auto* l = new QLabel(caption, left);
    enlarge(l, 13);
    edit->setAlignment(Qt::AlignRight);
    edit->setMinimumHeight(36);
    form->addWidget(l, row, 0);
    form->addWidget(edit, row, 1);
  };
  edt_yingshou = makeEdit(left, "edt_yingshou", true, 16);
  edt_shishou = makeEdit(left, "edt_shishou", true, 16);
  edt_youhui = makeEdit(left, "edt_youhui", true, 16);
  edt_shoukuan = makeEdit(left, "edt_shoukuan", false, 18);
  edt_shuaka = makeEdit(left, "edt_shuaka", true, 16);
  edt_vip = makeEdit(left, "edt_vip", true, 16);
  edt_zhaohui = makeEdit(left, "edt_zhaohui", true, 18);
  edt_shishou->setStyleSheet(QStringLiteral("color:#c00000;"));
  edt_zhaohui->setStyleSheet(QStringLiteral("color:#006400;"));
  addRow(0, QStringLiteral("应收款"), edt_yingshou);
  addRow(1, QStringLiteral("实收款"), edt_shishou);
  addRow(2, QStringLiteral("优  惠"), edt_youhui);
  addRow(3, QStringLiteral("收  款"), edt_shoukuan);
  addRow(4, QStringLiteral("刷卡等"), edt_shuaka);
  addRow(5, QStringLiteral("会员卡"), edt_vip);
  addRow(6, QStringLiteral("找  回"), edt_zhaohui);
  // What is still to pay, beside the change: one of the two is zero.
  edt_left = makeEdit(left, "edt_left", true, 16);
  edt_left->setAlignment(Qt::AlignRight);
  edt_left->setMinimumHeight(36);
  edt_left->setStyleSheet(QStringLiteral("color:#c00000;"));
  edt_left->setAccessibleName(QStringLiteral("尚欠"));
  // addRow put the change box in row 6; it is taken out and put back beside the amount-owed box,
  // while its caption stays in column 0.
  form->removeWidget(edt_zhaohui);
  auto* changeRow = new QHBoxLayout;
  changeRow->setSpacing(4);
  changeRow->addWidget(edt_zhaohui, 1);
  auto* leftCaption = new QLabel(QStringLiteral("尚欠"), left);
  enlarge(leftCaption, 11);
  changeRow->addWidget(leftCaption);
  changeRow->addWidget(edt_left, 1);
  form->addLayout(changeRow, 6, 1);
  // Stays hidden until recompute has at least one payment line to show.
  lbl_pays = new QLabel(this);
  lbl_pays->setObjectName(QStringLiteral("lbl_pays"));
  lbl_pays->setWordWrap(true);
  lbl_pays->hide();

  auto* btn_ZDDZ = makeButton(left, "btn_ZDDZ", QStringLiteral("整单打折F1"));
  btn_ZDDZ->setToolTip(QStringLiteral("整单打折，特价商品除外"));
  auto* btn_YINLIAN = makeButton(left, "btn_YINLIAN", QStringLiteral("银联F2"));
  btn_zlTOvip = makeButton(left, "btn_zlTOvip", QStringLiteral("找零转进会员卡F3"));
  btn_vipXF = makeButton(left, "btn_vipXF", QStringLiteral("会员卡消费F4"));
  auto* btn_ZSYH = makeButton(left, "btn_ZSYH", QStringLiteral("整数优惠F5"));
  auto* btn_guadan = makeButton(left, "btn_guadan", QStringLiteral("挂单F7"));
  auto* btn_OK = makeButton(left, "btn_OK", QStringLiteral("结帐&O"));
  auto* btn_cancel = makeButton(left, "btn_cancel", QStringLiteral("取消Esc"));
  enlarge(btn_OK, 12, true);
  connect(btn_ZDDZ, &QPushButton::clicked, this, &TFormJieZhang::wholeSaleDiscount);
  connect(btn_YINLIAN, &QPushButton::clicked, this, &TFormJieZhang::bankCard);
  connect(btn_zlTOvip, &QPushButton::clicked, this, &TFormJieZhang::changeToCard);
  connect(btn_vipXF, &QPushButton::clicked, this, &TFormJieZhang::payFromCard);
  connect(btn_ZSYH, &QPushButton::clicked, this, &TFormJieZhang::finalAmount);
  connect(btn_guadan, &QPushButton::clicked, this, &TFormJieZhang::hold);
  connect(btn_OK, &QPushButton::clicked, this, &TFormJieZhang::pressOk);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QGridLayout;
  buttons->addWidget(btn_ZDDZ, 0, 0);
  buttons->addWidget(btn_YINLIAN, 0, 1);
  buttons->addWidget(btn_zlTOvip, 1, 0);
  buttons->addWidget(btn_vipXF, 1, 1);
  buttons->addWidget(btn_ZSYH, 2, 0);
  buttons->addWidget(btn_guadan, 2, 1);
  buttons->addWidget(btn_OK, 3, 0);
  buttons->addWidget(btn_cancel, 3, 1);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout_ = leftLayout;
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addLayout(form);
  leftLayout->addSpacing(8);
  leftLayout->addLayout(buttons);
  leftLayout->addWidget(lbl_pays);
  // The shop's tenders, one key each in their order, after the fixed keys.
  tenders_.clear();
  try {
    // Inactive tenders get no key. If the lookup fails, tenders_ stays empty and the window still
    // opens without tender keys.
    for (const Tender& t : logic_.tenders())
      if (t.active) tenders_ << t;
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
  pnl_tenders = new QWidget(left);
  pnl_tenders->setObjectName(QStringLiteral("pnl_tenders"));
  // Four keys per row until addKeypad rebuilds them as one column.
  addTenderKeys(4);
  leftLayout->addSpacing(6);
  leftLayout->addWidget(pnl_tenders);

  grp_card = new QGroupBox(QStringLiteral("会员卡信息"), this);
  grp_card->setObjectName(QStringLiteral("grp1"));
  edt_vipid = makeEdit(grp_card, "edt_vipid", true);
  edt_vipname = makeEdit(grp_card, "edt_vipname", true);
  edt_balance = makeEdit(grp_card, "edt_balance", true);
  auto* card = new QFormLayout(grp_card);
  card->addRow(QStringLiteral("卡号"), edt_vipid);
  card->addRow(QStringLiteral("姓名"), edt_vipname);
  card->addRow(QStringLiteral("余额"), edt_balance);

  auto* layout = new QHBoxLayout(this);
  mainLayout_ = layout;
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(left);
  layout->addWidget(grp_card, 0, Qt::AlignTop);

  connect(edt_shoukuan, &QLineEdit::textChanged, this, &TFormJieZhang::recompute);
  connect(edt_shoukuan, &QLineEdit::returnPressed, this, &TFormJieZhang::pressOk);

  // Offline the stored-value functions are off; their keys only say so.
  const bool online = session_.IsOnline;
  btn_zlTOvip->setEnabled(online);
  btn_vipXF->setEnabled(online);
  // The buttons are found by the "btn_tender" + code names set in addTenderKeys, so this has to
  // run after it.
  for (const Tender& t : std::as_const(tenders_))
    if (t.kind == Tender::CardBalance)
      if (auto* b = findChild<QPushButton*>(QStringLiteral("btn_tender") + t.code)) b->setEnabled(online);

  // setShishou also feeds the customer display and runs the first recompute.
  pay_.yingshou = logic_.sumYsxj();
  edt_yingshou->setText(amountText(pay_.yingshou));
  setShishou(logic_.sumSjxj());
  setWide(false);
}

// extraWidth_ is the tender column's width plus spacing once addKeypad has built that column.
void TFormJieZhang::setWide(bool wide) {
  grp_card->setVisible(wide);
  setFixedWidth((wide ? kWide : kNarrow) + extraWidth_);
}

// The old layout and the direct-child buttons are deleted first, so the keys can be rebuilt with
// another row width. Key i goes to row i/perRow, column i%perRow: with four per row the sixth
// tender (i=5) sits at row 1, column 1.
void TFormJieZhang::addTenderKeys(int perRow) {
  delete pnl_tenders->layout();
  qDeleteAll(pnl_tenders->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly));
  auto* keys = new QGridLayout(pnl_tenders);
  keys->setContentsMargins(0, 0, 0, 0);
  keys->setSpacing(4);
  for (int i = 0; i < tenders_.size(); ++i) {
    const Tender& t = tenders_[i];
    // Ctrl and the key's number (the first nine).
    const QString number = i < 9 ? QString::number(i + 1) + u' ' : QString();
    // The object name built from the code lets the constructor find card-balance keys. The lambda
    // captures its own copy of the code.
    auto* b = makeButton(pnl_tenders, "", number + t.name);
    b->setObjectName(QStringLiteral("btn_tender") + t.code);
    b->setMinimumHeight(30);
    if (i < 9) b->setToolTip(QStringLiteral("Ctrl+%1").arg(i + 1));
    const QString code = t.code;
    connect(b, &QPushButton::clicked, this, [this, code] { payBy(code); });
    keys->addWidget(b, i / perRow, i % perRow);
  }
  // With one key per row, a stretching row below pushes the keys to the top.
  if (perRow == 1) keys->setRowStretch(tenders_.size(), 1);
}

// Once startCash has seeded the box, the cursor goes to the end rather than focusCash selecting
// the text.
void TFormJieZhang::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!edt_shoukuan->text().isEmpty() && edt_shoukuan->property("started").toBool()) {
    // The amount screen's key began the amount: typing goes on after it.
    edt_shoukuan->setFocus();
    edt_shoukuan->end(false);
    return;
  }
  focusCash();
}

// Ignored for empty text and on a return. The "started" property and the event filter keep the
// seeded digit from being overwritten by the selection that focus brings.
void TFormJieZhang::startCash(const QString& typed) {
  if (typed.isEmpty() || refund()) return;
  edt_shoukuan->setText(typed);
  edt_shoukuan->setProperty("started", true);
  // The box is focused when the window comes up, which selects its text: the typing goes on
  // after the first key instead.
  edt_shoukuan->installEventFilter(this);
  edt_shoukuan->setFocus();
  edt_shoukuan->end(false);
}

// On focus-in while started, the cursor moves to the end on the next event-loop turn, after the
// focus handling has selected the text. The first key press clears the flag.
bool TFormJieZhang::eventFilter(QObject* watched, QEvent* e) {
  if (watched == edt_shoukuan && e->type() == QEvent::FocusIn && edt_shoukuan->property("started").toBool()) {
    QTimer::singleShot(0, edt_shoukuan, [e = edt_shoukuan] { e->end(false); });
  } else if (watched == edt_shoukuan && e->type() == QEvent::KeyPress) {
    edt_shoukuan->setProperty("started", false);  // typed on: focus is ordinary again
  }
  return QDialog::eventFilter(watched, e);
}

// On a return the lines are negative, so the sum is too.
Money TFormJieZhang::othersTotal() const {
  Money sum;
  for (const TenderLine& l : others_) sum += l.amount;
  return sum;
}

// Keeps at most one line per tender code: the old line is dropped, and a zero amount leaves none.
void TFormJieZhang::setOther(const QString& code, Money amount, const QString& ref) {
  others_.removeIf([&](const TenderLine& l) { return l.tender == code; });
  if (!amount.isZero()) others_ << TenderLine{code, amount, ref};
  recompute();
}

// Cash only focuses the cash box, and a card balance goes to payFromCard. For a sale the preset is
// due minus the other tenders minus the card share: due 100, others 30 of which this tender is 10,
// card 20 gives 100 - 20 - 20 = 60. For a return, due -50 with others -20 of which mine is -5
// gives -(-50 + 15) = 35. The preset is clamped at zero, and the dialog's non-negative amount is
// negated on a return.
void TFormJieZhang::payBy(const QString& code) {
  const Tender* t = findTender(tenders_, code);
  if (!t) return;
  if (t->kind == Tender::Cash) {
    focusCash();
    return;
  }
  if (t->kind == Tender::CardBalance) {
    payFromCard();
    return;
  }
  if (refund() && !t->refund) {
    prompt_.inform(SaleLogic::kNoRefundTender.arg(t->name));
    focusCash();
    return;
  }
  // Preset: what is still due (to pay back on a return) besides this tender's own payment.
  Money mine;
  for (const TenderLine& l : std::as_const(others_))
    if (l.tender == code) mine = l.amount;
  Money preset;
  if (refund()) {
    preset = -(pay_.shishou - (othersTotal() - mine));
  } else {
    preset = pay_.shishou - (othersTotal() - mine) - pay_.vipxf;
  }
  if (preset < Money()) preset = Money();
  TFormTenderPay dlg(*t, preset, refund(), prompt_, this);
  if (dlg.exec() == QDialog::Accepted) setOther(code, refund() ? -dlg.amount() : dlg.amount(), dlg.ref());
  focusCash();
}

void TFormJieZhang::focusCash() { selectAll(edt_shoukuan); }

// A card already chosen is re-capped against the new amount: with balance 80 and others 0, an
// amount of 50 takes 50 from the card, and 120 takes 80.
void TFormJieZhang::setShishou(Money m) {
  pay_.shishou = m;
  // A card balance already chosen pays no more than the new amount leaves.
  if (!pay_.payCard.isEmpty()) {
    Money rest = m - othersTotal();
    if (rest < Money()) rest = Money();
    pay_.vipxf = pay_.payCardBalance < rest ? pay_.payCardBalance : rest;
  }
  edt_shishou->setText(amountText(m));
  edt_youhui->setText(amountText(pay_.youhui()));
  // The customer display shows the total only when one exists and the session turns it on.
  if (display_ && session_.CustomerDisplayOn) display_->show(CustomerDisplay::Total, amountText(m));
  recompute();
}

// On a return, cash is due minus the others, never above zero: due -50 with others -20 gives -30,
// and others -60 would give +10, clamped to 0. For a sale, unreadable text counts as zero cash and
// returns false, while empty is a valid zero.
bool TFormJieZhang::readCash() {
  if (refund()) {
    // A return pays back in cash whatever the other tenders do not.
    pay_.shoukuan = pay_.shishou - othersTotal();
    if (pay_.shoukuan > Money()) pay_.shoukuan = Money();
    return true;
  }
  const auto v = parseAmount(edt_shoukuan->text(), true);
  pay_.shoukuan = v ? *v : Money();
  return v.has_value();
}

void TFormJieZhang::recompute() {
  readCash();
  pay_.shuaka = othersTotal();
  pay_.lines.clear();
  // Line order: cash first (only when non-zero), then the other tenders, then the card share.
  if (!pay_.shoukuan.isZero()) pay_.lines << TenderLine{logic_.cashTender(), pay_.shoukuan, {}};
  pay_.lines << others_;
  if (!pay_.vipxf.isZero()) {
    // Fallback code for the card line when no card-balance tender is configured.
    QString balance = QStringLiteral("03");
    for (const Tender& t : std::as_const(tenders_))
      if (t.kind == Tender::CardBalance) {
        balance = t.code;
        break;
      }
    pay_.lines << TenderLine{balance, pay_.vipxf, pay_.payCard};
  }
  edt_shuaka->setText(amountText(pay_.shuaka));
  edt_vip->setText(amountText(pay_.vipxf));
  // Change exists only for a sale. A negative change is shown as owed instead: change -20 shows 0
  // returned and 20 owed.
  const Money change = refund() ? Money() : pay_.change();
  edt_zhaohui->setText(amountText(change < Money() ? Money() : change));
  edt_left->setText(amountText(change < Money() ? -change : Money()));
  QStringList shown;
  for (const TenderLine& l : std::as_const(pay_.lines)) {
    const Tender* t = findTender(tenders_, l.tender);
    shown << (t ? t->name : l.tender) + u' ' + amountText(l.amount) + (l.ref.isEmpty() ? QString() : u'(' + l.ref + u')');
  }
  lbl_pays->setText(shown.join(QStringLiteral("  ")));
  lbl_pays->setVisible(!shown.isEmpty());
  // The quick-cash captions follow the amount still due.
  for (const auto& [button, step] : quick_) button->setText(amountText(quickCash(step)));
}

// What is left after the other tenders and the card. Step 1 or less gives it exactly; a larger
// step rounds up to a multiple of that many whole units. Left 37.5 with step 10 gives 40, with
// step 50 gives 50, and left 100 with step 100 stays 100. Nothing left gives zero.
Money TFormJieZhang::quickCash(int step) const {
  const Money left = pay_.shishou - pay_.shuaka - pay_.vipxf;
  if (left <= Money()) return Money();
  if (step <= 1) return left;
  const int64_t unit = int64_t(step) * Money::kScale;
  return Money::fromUnits((left.units() + unit - 1) / unit * unit);
}

void TFormJieZhang::addKeypad() {
  // A non-empty quick_ means the keypad already exists, so it is built only once.
  if (!quick_.isEmpty()) return;
  auto* pad = new QWidget(this);
  pad->setObjectName(QStringLiteral("pnl_keypad"));
  auto* g = new QGridLayout(pad);
  g->setContentsMargins(0, 0, 0, 0);
  g->setSpacing(4);
  auto key = [&](const char* name, const QString& text, int row, int col) {
    auto* b = makeButton(pad, name, text);
    b->setMinimumHeight(40);
    enlarge(b, 16, true);
    g->addWidget(b, row, col);
    return b;
  };
  // Quick cash in the top row: what is due, and the next 10, 50 and 100.
  const std::pair<const char*, int> quick[] = {{"btn_cashExact", 1}, {"btn_cash10", 10}, {"btn_cash50", 50}, {"btn_cash100", 100}};
  for (int i = 0; i < 4; ++i) {
    auto* b = key(quick[i].first, QString(), 0, i);
    enlarge(b, 13, true);
    b->setStyleSheet(QStringLiteral("QPushButton{background:#e6f4ea;}"));
    b->setToolTip(i == 0 ? QStringLiteral("收款等于应付金额") : QStringLiteral("收款凑整到%1元").arg(quick[i].second));
    const int step = quick[i].second;
    connect(b, &QPushButton::clicked, this, [this, step] {
      edt_shoukuan->setText(plainNumber(quickCash(step)));
      focusCash();
    });
    quick_ << qMakePair(b, step);
  }
  const char* digits[] = {"btn_key0", "btn_key1", "btn_key2", "btn_key3", "btn_key4",
                          "btn_key5", "btn_key6", "btn_key7", "btn_key8", "btn_key9"};
  // Focus comes first so insert() works on the cash box and replaces any selected text.
  auto typeText = [this](const QString& t) {
    edt_shoukuan->setFocus();
    edt_shoukuan->insert(t);  // replaces the selected amount, as typing does
  };
  for (int d = 1; d <= 9; ++d) {
    // 7 to 9 take row 1 and 1 to 3 row 3, so the pad reads like a calculator below the quick-cash
    // row.
    auto* b = key(digits[d], QString::number(d), 1 + (9 - d) / 3, (d - 1) % 3);
    connect(b, &QPushButton::clicked, this, [typeText, d] { typeText(QString::number(d)); });
  }
  auto* zero = key(digits[0], QStringLiteral("0"), 4, 0);
  connect(zero, &QPushButton::clicked, this, [typeText] { typeText(QStringLiteral("0")); });
  auto* dzero = key("btn_key00", QStringLiteral("00"), 4, 1);
  connect(dzero, &QPushButton::clicked, this, [typeText] { typeText(QStringLiteral("00")); });
  auto* dot = key("btn_keyDot", QStringLiteral("."), 4, 2);
  // A second point is allowed only when the selected text it replaces would remove the first.
  connect(dot, &QPushButton::clicked, this, [this, typeText] {
    if (!edt_shoukuan->text().contains(QLatin1Char('.')) || edt_shoukuan->hasSelectedText()) typeText(QStringLiteral("."));
  });
  auto* back = key("btn_keyBack", QStringLiteral("退格"), 1, 3);
  connect(back, &QPushButton::clicked, this, [this] {
    edt_shoukuan->setFocus();
    edt_shoukuan->backspace();
  });
  auto* clear = key("btn_keyClear", QStringLiteral("清零"), 2, 3);
  connect(clear, &QPushButton::clicked, this, [this] {
    edt_shoukuan->clear();
    edt_shoukuan->setFocus();
  });
  auto* ok = makeButton(pad, "btn_keyOk", QStringLiteral("结帐"));
  enlarge(ok, 16, true);
  g->addWidget(ok, 3, 3, 2, 1);
  ok->setStyleSheet(QStringLiteral("QPushButton{background:#d62828;color:white;}"));
  connect(ok, &QPushButton::clicked, this, &TFormJieZhang::pressOk);
  leftLayout_->addSpacing(8);
  leftLayout_->addWidget(pad);
  // The keypad takes the height: the tender keys and the payments go to a column of their own.
  auto* column = new QWidget(this);
  column->setObjectName(QStringLiteral("pnl_tendercolumn"));
  column->setFixedWidth(kTenderColumn);
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  // The existing panel is moved into the new column and its keys are rebuilt one per row.
  pnl_tenders->setParent(column);
  addTenderKeys(1);
  for (QPushButton* b : pnl_tenders->findChildren<QPushButton*>()) b->setMinimumHeight(40);
  columnLayout->addWidget(pnl_tenders);
  lbl_pays->setParent(column);
  columnLayout->addWidget(lbl_pays);
  columnLayout->addStretch();
  mainLayout_->insertWidget(1, column, 0, Qt::AlignTop);
  extraWidth_ = kTenderColumn + mainLayout_->spacing();
  // The card group's current visibility is kept while the width grows by the new column.
  setWide(!grp_card->isHidden());
  recompute();
}

void TFormJieZhang::keyPressEvent(QKeyEvent* e) {
  // Ctrl+1 to Ctrl+9 pick the tender whose key shows that number. A digit past the end of the list
  // does nothing.
  if (e->modifiers().testFlag(Qt::ControlModifier) && e->key() >= Qt::Key_1 && e->key() <= Qt::Key_9) {
    const int i = e->key() - Qt::Key_1;
    if (i < tenders_.size()) payBy(tenders_[i].code);
    return;
  }
  switch (e->key()) {
    case Qt::Key_F1: wholeSaleDiscount(); return;
    case Qt::Key_F2: bankCard(); return;
    case Qt::Key_F3: changeToCard(); return;
    case Qt::Key_F4: payFromCard(); return;
    case Qt::Key_F5: finalAmount(); return;
    case Qt::Key_F7: hold(); return;
    // Keys not handled here, such as Escape, get QDialog's usual handling.
    default: QDialog::keyPressEvent(e);
  }
}

// Unreadable cash keeps the window open. With the setting on, an empty box in a sale is filled
// with the exact rest: due 100, others 30 and card 20 give "50". recompute then reads it, and
// acceptPayment has the final word.
void TFormJieZhang::pressOk() {
  if (!readCash()) {
    prompt_.inform(notANumber(edt_shoukuan->text()));
    focusCash();
    return;
  }
  // Enter on an empty cash box: the rest in cash, exactly (the shop may keep the refusal).
  if (!refund() && edt_shoukuan->text().trimmed().isEmpty() && logic_.settings().exactCashOnEmpty) {
    const Money rest = pay_.shishou - othersTotal() - pay_.vipxf;
    if (rest > Money()) edt_shoukuan->setText(plainNumber(rest));
  }
  recompute();
  if (!logic_.acceptPayment(pay_)) {
    focusCash();
    return;
  }
  accept();
}

void TFormJieZhang::wholeSaleDiscount() {
  // The shop's lowest rate bounds the pad. After the discount the due amount and the amount to
  // take are both reloaded from the lines.
  TFormZDDZ pad(logic_.settings().zdzk, prompt_, this);
  if (pad.exec() == QDialog::Accepted) {
    logic_.wholeSaleDiscount(pad.rate());
    if (onLinesChanged) onLinesChanged();
    pay_.yingshou = logic_.sumYsxj();
    edt_yingshou->setText(amountText(pay_.yingshou));
    setShishou(logic_.sumSjxj());
  }
  focusCash();
}

void TFormJieZhang::bankCard() {
  // The bank card is the first of the tenders the till does not process itself.
  QString code;
  for (const Tender& t : std::as_const(tenders_))
    if (t.kind == Tender::Other) {
      code = t.code;
      break;
    }
  if (code.isEmpty()) {
    prompt_.inform(SaleLogic::kTenderInactive.arg(QStringLiteral("银行卡")));
    focusCash();
    return;
  }
  TFormYINLIAN dlg(prompt_, this);
  // The dialog's amount is never zero, and it is negated on a return.
  if (dlg.exec() == QDialog::Accepted) setOther(code, refund() ? -dlg.amount() : dlg.amount(), {});
  focusCash();
}

void TFormJieZhang::payFromCard() {
  // The disabled button stands for offline here.
  if (!btn_vipXF->isEnabled()) {
    prompt_.inform(kOffline);
    return;
  }
  TFormSelectVIP dlg(logic_, prompt_, false, this);
  if (dlg.exec() == QDialog::Accepted && dlg.found()) {
    const auto& c = *dlg.found();
    setWide(true);
    edt_vipid->setText(c.vipid);
    edt_vipname->setText(c.vipname);
    edt_balance->setText(amountText(c.balance));
    // A positive balance pays at most what the others leave: balance 80, due 100 and others 30
    // take 70 from the card, while balance 50 takes 50. A zero or negative balance clears any
    // earlier card choice.
    if (c.balance > Money()) {
      pay_.payCard = c.vipid;
      pay_.payCardBalance = c.balance;
      // The balance pays at most what the other tenders leave.
      Money rest = pay_.shishou - othersTotal();
      if (rest < Money()) rest = Money();
      pay_.vipxf = c.balance < rest ? c.balance : rest;
    } else {
      prompt_.inform(QStringLiteral("余额不足，不能消费"));
      edt_vipid->clear();
      edt_vipname->clear();
      edt_balance->setText(amountText(Money()));
      pay_.payCard.clear();
      pay_.payCardBalance = Money();
      pay_.vipxf = Money();
      setWide(false);
    }
    recompute();
  }
  focusCash();
}

void TFormJieZhang::changeToCard() {
  if (!btn_zlTOvip->isEnabled()) {
    prompt_.inform(kOffline);
    return;
  }
  // Reads the current cash first so that change() reflects what was typed.
  readCash();
  if (pay_.change() <= Money()) {
    prompt_.inform(QStringLiteral("找回金额需为正数才能转存"));
    focusCash();
    return;
  }
  // The earlier change card is cleared before the lookup, so a cancelled lookup leaves none. A
  // card that is found closes the checkout through pressOk straight away.
  pay_.changeCard.clear();
  pay_.changeCardBalance = Money();
  TFormSelectVIP dlg(logic_, prompt_, true, this);
  if (dlg.exec() != QDialog::Accepted || !dlg.found()) {
    focusCash();
    return;
  }
  pay_.changeCard = dlg.found()->vipid;
  pay_.changeCardBalance = dlg.found()->balance;
  pressOk();
}

void TFormJieZhang::finalAmount() {
  // Refused when every line is at special price and the setting does not allow a further
  // reduction.
  if (!logic_.settings().tjzsyh && logic_.allLinesSpecialPrice()) {
    prompt_.inform(QStringLiteral("全部都是特价商品,不可以再优惠"));
    return;
  }
  TFormZSYH dlg(pay_.shishou, prompt_, this);
  if (dlg.exec() == QDialog::Accepted) {
    // Below zero or below the discount floor the return password decides.
    if (logic_.finalAmountNeedsPassword(dlg.amount(), pay_.yingshou) && !logic_.returnUnlocked()) {
      prompt_.inform(SaleLogic::kBelowFloor);
      if (!askReturnPassword || !askReturnPassword()) {
        focusCash();
        return;
      }
    }
    // onLinesChanged runs either way, but the amounts are reloaded only when finalAmount returns a
    // value.
    const auto typed = logic_.finalAmount(dlg.amount(), pay_.yingshou);
    if (onLinesChanged) onLinesChanged();
    if (typed) {
      pay_.yingshou = logic_.sumYsxj();
      edt_yingshou->setText(amountText(pay_.yingshou));
      setShishou(*typed);
    }
  }
  focusCash();
}

void TFormJieZhang::hold() {
  // Closes with the kHeld result, which differs from the usual accept and reject, only when
  // logic_.hold() succeeds.
  if (logic_.hold()) done(kHeld);
}

}  // namespace kelvo::frontdesk
