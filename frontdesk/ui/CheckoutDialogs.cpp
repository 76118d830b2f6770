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

// ---- TFormJieZhang ----------------------------------------------------------------------

TFormJieZhang::TFormJieZhang(SaleLogic& logic, Session& session, Prompt& prompt, CustomerDisplay* display,
                             QWidget* parent)
    : QDialog(parent), logic_(logic), session_(session), prompt_(prompt), display_(display) {
  setObjectName(QStringLiteral("TFormJieZhang"));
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
  addRow(4, QStringLiteral("银联卡"), edt_shuaka);
  addRow(5, QStringLiteral("会员卡"), edt_vip);
  addRow(6, QStringLiteral("找  回"), edt_zhaohui);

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
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(left);
  layout->addWidget(grp_card, 0, Qt::AlignTop);

  connect(edt_shoukuan, &QLineEdit::textChanged, this, &TFormJieZhang::recompute);
  connect(edt_shoukuan, &QLineEdit::returnPressed, this, &TFormJieZhang::pressOk);

  // Offline the stored-value functions are off; their keys only say so.
  const bool online = session_.IsOnline;
  btn_zlTOvip->setEnabled(online);
  btn_vipXF->setEnabled(online);

  pay_.yingshou = logic_.sumYsxj();
  edt_yingshou->setText(amountText(pay_.yingshou));
  setShishou(logic_.sumSjxj());
  setWide(false);
}

void TFormJieZhang::setWide(bool wide) {
  grp_card->setVisible(wide);
  setFixedWidth(wide ? kWide : kNarrow);
}

void TFormJieZhang::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  focusCash();
}

void TFormJieZhang::focusCash() { selectAll(edt_shoukuan); }

void TFormJieZhang::setShishou(Money m) {
  pay_.shishou = m;
  edt_shishou->setText(amountText(m));
  edt_youhui->setText(amountText(pay_.youhui()));
  if (display_ && session_.CustomerDisplayOn) display_->show(CustomerDisplay::Total, amountText(m));
  recompute();
}

bool TFormJieZhang::readCash() {
  const auto v = parseAmount(edt_shoukuan->text(), true);
  pay_.shoukuan = v ? *v : Money();
  return v.has_value();
}

void TFormJieZhang::recompute() {
  readCash();
  edt_shuaka->setText(amountText(pay_.shuaka));
  edt_vip->setText(amountText(pay_.vipxf));
  edt_zhaohui->setText(amountText(pay_.change()));
  for (const auto& [button, step] : quick_) button->setText(amountText(quickCash(step)));
}

Money TFormJieZhang::quickCash(int step) const {
  const Money left = pay_.shishou - pay_.shuaka - pay_.vipxf;
  if (left <= Money()) return Money();
  if (step <= 1) return left;
  const int64_t unit = int64_t(step) * Money::kScale;
  return Money::fromUnits((left.units() + unit - 1) / unit * unit);
}

void TFormJieZhang::addKeypad() {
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
  auto typeText = [this](const QString& t) {
    edt_shoukuan->setFocus();
    edt_shoukuan->insert(t);  // replaces the selected amount, as typing does
  };
  for (int d = 1; d <= 9; ++d) {
    auto* b = key(digits[d], QString::number(d), 1 + (9 - d) / 3, (d - 1) % 3);
    connect(b, &QPushButton::clicked, this, [typeText, d] { typeText(QString::number(d)); });
  }
  auto* zero = key(digits[0], QStringLiteral("0"), 4, 0);
  connect(zero, &QPushButton::clicked, this, [typeText] { typeText(QStringLiteral("0")); });
  auto* dzero = key("btn_key00", QStringLiteral("00"), 4, 1);
  connect(dzero, &QPushButton::clicked, this, [typeText] { typeText(QStringLiteral("00")); });
  auto* dot = key("btn_keyDot", QStringLiteral("."), 4, 2);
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
  recompute();
}

void TFormJieZhang::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_F1: wholeSaleDiscount(); return;
    case Qt::Key_F2: bankCard(); return;
    case Qt::Key_F3: changeToCard(); return;
    case Qt::Key_F4: payFromCard(); return;
    case Qt::Key_F5: finalAmount(); return;
    case Qt::Key_F7: hold(); return;
    default: QDialog::keyPressEvent(e);
  }
}

void TFormJieZhang::pressOk() {
  if (!readCash()) {
    prompt_.inform(notANumber(edt_shoukuan->text()));
    focusCash();
    return;
  }
  if (!logic_.acceptPayment(pay_)) {
    focusCash();
    return;
  }
  accept();
}

void TFormJieZhang::wholeSaleDiscount() {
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
  TFormYINLIAN dlg(prompt_, this);
  if (dlg.exec() == QDialog::Accepted) {
    pay_.shuaka = dlg.amount();
    recompute();
  }
  focusCash();
}

void TFormJieZhang::payFromCard() {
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
    if (c.balance > Money()) {
      pay_.payCard = c.vipid;
      pay_.payCardBalance = c.balance;
      pay_.vipxf = c.balance < pay_.shishou ? c.balance : pay_.shishou;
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
  readCash();
  if (pay_.change() <= Money()) {
    prompt_.inform(QStringLiteral("找回金额需为正数才能转存"));
    focusCash();
    return;
  }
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
  if (logic_.hold()) done(kHeld);
}

}  // namespace kelvo::frontdesk
