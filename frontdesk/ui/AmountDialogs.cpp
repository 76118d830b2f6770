/*
 * Parses and formats typed amounts, and builds the till's small modal dialogs: a full-screen
 * amount-to-pay banner, a discount-rate pad, a bank-card amount, a reduced total and a return
 * quantity. Each entry dialog checks its line edit in pressOk through parseAmount. A bad value is
 * reported through the shared Prompt, the text is reselected and the dialog stays open. Only a
 * good value is stored, followed by accept(), so rate(), amount() and quantity() mean something
 * only after exec() returns Accepted. The banner instead closes on any key or click and keeps a
 * typed digit or point for the caller.
 */
#include "frontdesk/ui/AmountDialogs.h"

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
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Keys.h"
#include "frontdesk/CustomerDisplay.h"
#include "frontdesk/ui/TillDialogKit.h"

namespace kelvo::frontdesk {

using namespace dialogkit;


// The comma test runs before the empty test, so a text of only commas fails the pattern and yields
// nullopt rather than zero. "1,234.5" matches and becomes "1234.5"; "12,34" has no full group of
// three and yields nullopt.
std::optional<Money> parseAmount(const QString& text, bool emptyIsZero) {
  QString t = Money::narrowed(text).trimmed();
  if (t.contains(QLatin1Char(','))) {
    // Only true thousands groups: "1,5" is a decimal comma and is not read as 15.
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    if (!grouped.match(t).hasMatch()) return std::nullopt;
    t.remove(QLatin1Char(','));
  }
  if (t.isEmpty()) return emptyIsZero ? std::optional<Money>(Money()) : std::nullopt;
  return Money::parse(t);
}

// Formats to four decimals, then trims: "25.5000" becomes "25.5" and "100.0000" becomes "100". Any
// text that trims down to "-0" is shown as "0".
QString plainNumber(Money m) {
  QString s = m.toString(4);
  // Zeros are stripped only after a point, so "100" keeps its own zeros.
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  if (s == u"-0") s = QStringLiteral("0");
  return s;
}

QString notANumber(const QString& text) { return QStringLiteral("'%1'不是有效的数值").arg(text); }

// ---- TFormTeXian ------------------------------------------------------------------------

TFormTeXian::TFormTeXian(Money amount, QWidget* parent) : QDialog(parent) {
  // A negative amount shows its absolute value under the refund caption. Zero counts as a payment.
  const bool refund = amount < Money();
  setObjectName(QStringLiteral("TFormTeXian"));
  setWindowTitle(QStringLiteral("特显"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setStyleSheet(QStringLiteral("background:#10233f; color:#ffffff;"));
  auto* please = new QLabel(refund ? QStringLiteral("请退款") : QStringLiteral("请付款"), this);
  please->setObjectName(QStringLiteral("lbl1"));
  enlarge(please, 48, true);
  auto* lbl_fukuan = new QLabel((refund ? -amount : amount).toString(2), this);
  lbl_fukuan->setObjectName(QStringLiteral("lbl_fukuan"));
  lbl_fukuan->setStyleSheet(QStringLiteral("color:#ffd84a;"));
  enlarge(lbl_fukuan, 140, true);
  lbl_fukuan->setAlignment(Qt::AlignCenter);
  auto* yuan = new QLabel(QStringLiteral("元 "), this);
  yuan->setObjectName(QStringLiteral("lbl2"));
  enlarge(yuan, 48, true);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(please, 0, Qt::AlignVCenter);
  row->addSpacing(30);
  row->addWidget(lbl_fukuan, 0, Qt::AlignVCenter);
  row->addSpacing(30);
  row->addWidget(yuan, 0, Qt::AlignVCenter);
  row->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addLayout(row);
  layout->addStretch();
  // Takes the parent's screen, or the primary screen without a parent. If neither gives a screen,
  // the geometry is left alone and only the full-screen state applies.
  if (QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen()) setGeometry(s->geometry());
  setWindowState(Qt::WindowFullScreen);
}

// Every key closes the banner with Accepted. Only a single digit or point, after narrowing, is
// kept in typed_, so Enter or a letter leaves typed() empty.
void TFormTeXian::keyPressEvent(QKeyEvent* e) {
  const QString t = Money::narrowed(e->text());
  if (t.size() == 1 && (t[0].isDigit() || t[0] == u'.')) typed_ = t;
  e->accept();
  accept();
}

// A click also closes with Accepted, leaving typed() empty.
void TFormTeXian::mousePressEvent(QMouseEvent*) { accept(); }

// ---- TFormZDDZ --------------------------------------------------------------------------

TFormZDDZ::TFormZDDZ(Money lowest, Prompt& prompt, QWidget* parent)
    : QDialog(parent), lowest_(lowest), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormZDDZ"));
  setWindowTitle(QStringLiteral("整单打折"));
  auto* label = new QLabel(QStringLiteral("请输入折扣"), this);
  label->setObjectName(QStringLiteral("lbl1"));
  enlarge(label, 14);
  edt_ZK = makeEdit(this, "edt_ZK", false, 22);
  edt_ZK->setAlignment(Qt::AlignRight);
  auto* pad = new QGridLayout;
  const char* names[] = {"btn_0", "btn_1", "btn_2", "btn_3", "btn_4", "btn_5", "btn_6", "btn_7", "btn_8", "btn_9"};
  for (int d = 0; d <= 9; ++d) {
    auto* b = makeButton(this, names[d], QString::number(d));
    enlarge(b, 16, true);
    b->setMinimumSize(64, 52);
    // Appends at the end of the text whatever the cursor or selection.
    connect(b, &QPushButton::clicked, this, [this, d] { edt_ZK->setText(edt_ZK->text() + QString::number(d)); });
    // Digits 1 to 9 go bottom-up, like a calculator: row 2 - (d-1)/3, column (d-1)%3, so 1 lands
    // at row 2 column 0 and 9 at row 0 column 2. Zero shares row 3 with the point and clear keys.
    if (d == 0) pad->addWidget(b, 3, 0);
    else pad->addWidget(b, 2 - (d - 1) / 3, (d - 1) % 3);
  }
  auto* dot = makeButton(this, "btn_DO", QStringLiteral("."));
  enlarge(dot, 16, true);
  dot->setMinimumSize(64, 52);
  connect(dot, &QPushButton::clicked, this, &TFormZDDZ::pressPoint);
  pad->addWidget(dot, 3, 1);
  auto* clear = makeButton(this, "btn_clear", QStringLiteral("清零"));
  clear->setMinimumSize(64, 52);
  connect(clear, &QPushButton::clicked, edt_ZK, &QLineEdit::clear);
  pad->addWidget(clear, 3, 2);
  auto* ok = makeButton(this, "btn_ok", QStringLiteral("确定"));
  auto* cancel = makeButton(this, "btn_cancel", QStringLiteral("取消"));
  connect(ok, &QPushButton::clicked, this, &TFormZDDZ::pressOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(edt_ZK, &QLineEdit::returnPressed, this, &TFormZDDZ::pressOk);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edt_ZK);
  layout->addLayout(pad);
  layout->addLayout(buttons);
  edt_ZK->setFocus();
}

// An empty or "0" entry becomes "0.". Otherwise a point is appended only when the text has none at
// its end and parses to one whole unit or more, so "0.8" is left as it is and "1" becomes "1.".
void TFormZDDZ::pressPoint() {
  const QString t = edt_ZK->text();
  if (t.isEmpty() || t == u"0") {
    edt_ZK->setText(QStringLiteral("0."));
    return;
  }
  const auto v = parseAmount(t);
  if (!t.endsWith(QLatin1Char('.')) && v && *v >= Money::fromUnits(Money::kScale)) edt_ZK->setText(t + QLatin1Char('.'));
}

// Checks run in order: the text parses (empty is an error here), then 0 < rate ≤ 1 (kScale units
// make one whole), then the rate is not below lowest_. With lowest_ 0.8, "0.75" passes the range
// check but gets the out-of-range message, while "0.9" is stored.
void TFormZDDZ::pressOk() {
  const auto v = parseAmount(edt_ZK->text());
  if (!v) {
    prompt_.inform(notANumber(edt_ZK->text()));
    selectAll(edt_ZK);
    return;
  }
  if (*v <= Money() || *v > Money::fromUnits(Money::kScale)) {
    prompt_.inform(QStringLiteral("无效的折扣"));
    selectAll(edt_ZK);
    return;
  }
  if (*v < lowest_) {
    prompt_.inform(QStringLiteral("打折超出范围"));
    selectAll(edt_ZK);
    return;
  }
  rate_ = *v;
  accept();
}

// ---- TFormYINLIAN -----------------------------------------------------------------------

TFormYINLIAN::TFormYINLIAN(Prompt& prompt, QWidget* parent) : QDialog(parent), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormYINLIAN"));
  setWindowTitle(QStringLiteral("银联"));
  auto* label = new QLabel(QStringLiteral("请输入刷卡金额："), this);
  label->setObjectName(QStringLiteral("lbl1"));
  enlarge(label, 14);
  edt_je = makeEdit(this, "edt_je", false, 20);
  auto* ok = makeButton(this, "btn_ok", QStringLiteral("确定&O"));
  auto* cancel = makeButton(this, "btn_cancel", QStringLiteral("取消&C"));
  connect(ok, &QPushButton::clicked, this, &TFormYINLIAN::pressOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(edt_je, &QLineEdit::returnPressed, this, &TFormYINLIAN::pressOk);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edt_je);
  layout->addLayout(buttons);
  edt_je->setFocus();
}

// Empty counts as zero and then fails the zero check, so the cashier sees the zero message, not
// the number error. A negative amount passes and is stored as typed.
void TFormYINLIAN::pressOk() {
  const auto v = parseAmount(edt_je->text(), true);
  if (!v) {
    prompt_.inform(notANumber(edt_je->text()));
    selectAll(edt_je);
    return;
  }
  if (v->isZero()) {
    prompt_.inform(QStringLiteral("刷卡金额不能为零!"));
    selectAll(edt_je);
    return;
  }
  amount_ = *v;
  accept();
}

// ---- TFormZSYH --------------------------------------------------------------------------

TFormZSYH::TFormZSYH(Money preset, Prompt& prompt, QWidget* parent) : QDialog(parent), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormZSYH"));
  setWindowTitle(QStringLiteral("整数优惠"));
  auto* label = new QLabel(QStringLiteral("请输入优惠后的金额"), this);
  label->setObjectName(QStringLiteral("lbl1"));
  enlarge(label, 14);
  edt_JE = makeEdit(this, "edt_JE", false, 20);
  // Selecting the preset lets the first keystroke replace it.
  edt_JE->setText(plainNumber(preset));
  edt_JE->selectAll();
  auto* ok = makeButton(this, "btn_ok", QStringLiteral("确定&O"));
  auto* cancel = makeButton(this, "btn_cancel", QStringLiteral("取消&C"));
  connect(ok, &QPushButton::clicked, this, &TFormZSYH::pressOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(edt_JE, &QLineEdit::returnPressed, this, &TFormZSYH::pressOk);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edt_JE);
  layout->addLayout(buttons);
  edt_JE->setFocus();
}

// Any parseable amount is kept, including zero or a negative one, and empty is a number error. The
// checkout's finalAmount weighs it against the floor afterwards.
void TFormZSYH::pressOk() {
  const auto v = parseAmount(edt_JE->text());
  if (!v) {
    prompt_.inform(notANumber(edt_JE->text()));
    selectAll(edt_JE);
    return;
  }
  amount_ = *v;
  accept();
}

// ---- TFormTuiHuoSL ----------------------------------------------------------------------

TFormTuiHuoSL::TFormTuiHuoSL(Prompt& prompt, QWidget* parent) : QDialog(parent), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormTuiHuoSL"));
  setWindowTitle(QStringLiteral("请输入退货数量"));
  // The count of items coming back: the return makes it negative, the cashier need not.
  auto* hint = new QLabel(QStringLiteral("退回几件？输入件数，如 1"), this);
  hint->setObjectName(QStringLiteral("lbl_hint"));
  edt_sl = makeEdit(this, "edt_sl", false, 20);
  edt_sl->setPlaceholderText(QStringLiteral("退回件数"));
  edt_sl->setText(QStringLiteral("1"));
  edt_sl->selectAll();
  auto* ok = makeButton(this, "btn_ok", QStringLiteral("确定&O"));
  auto* cancel = makeButton(this, "btn_cancel", QStringLiteral("取消&C"));
  connect(ok, &QPushButton::clicked, this, &TFormTuiHuoSL::pressOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(edt_sl, &QLineEdit::returnPressed, this, &TFormTuiHuoSL::pressOk);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hint);
  layout->addWidget(edt_sl);
  layout->addLayout(buttons);
  resize(320, sizeHint().height());
  edt_sl->setFocus();
}

void TFormTuiHuoSL::pressOk() {
  const auto v = parseAmount(edt_sl->text(), true);
  if (!v) {
    prompt_.inform(notANumber(edt_sl->text()));
    selectAll(edt_sl);
    return;
  }
  if (v->isZero()) {
    prompt_.inform(kZeroReturn);
    selectAll(edt_sl);
    return;
  }
  // The sign is forced negative however it is typed: "1" and "-1" both give -1. An empty box
  // counts as zero and is refused with kZeroReturn.
  quantity_ = *v < Money() ? *v : -*v;
  accept();
}

}  // namespace kelvo::frontdesk
