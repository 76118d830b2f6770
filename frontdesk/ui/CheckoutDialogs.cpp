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
#include "frontdesk/CustomerDisplay.h"

namespace kelvo::frontdesk {

namespace {
const QString kOffline = QStringLiteral("你现在是脱机模式，不能使用此功能");

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  b->setFocusPolicy(Qt::NoFocus);  // the typed amount keeps the focus
  b->setMinimumHeight(36);
  return b;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, bool readOnly = false, int points = 0) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(readOnly);
  if (readOnly) e->setFocusPolicy(Qt::NoFocus);
  if (points > 0) {
    QFont f = e->font();
    f.setPointSize(points);
    f.setBold(true);
    e->setFont(f);
  }
  return e;
}

void enlarge(QWidget* w, int points, bool bold = false) {
  QFont f = w->font();
  f.setPointSize(points);
  f.setBold(bold);
  w->setFont(f);
}

QString amountText(Money m) { return m.toString(2); }

void selectAll(QLineEdit* e) {
  e->setFocus();
  e->selectAll();
}
}  // namespace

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

QString plainNumber(Money m) {
  QString s = m.toString(4);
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
  if (QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen()) setGeometry(s->geometry());
  setWindowState(Qt::WindowFullScreen);
}

void TFormTeXian::keyPressEvent(QKeyEvent* e) {
  e->accept();
  accept();
}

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
    connect(b, &QPushButton::clicked, this, [this, d] { edt_ZK->setText(edt_ZK->text() + QString::number(d)); });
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

void TFormZDDZ::pressPoint() {
  const QString t = edt_ZK->text();
  if (t.isEmpty() || t == u"0") {
    edt_ZK->setText(QStringLiteral("0."));
    return;
  }
  const auto v = parseAmount(t);
  if (!t.endsWith(QLatin1Char('.')) && v && *v >= Money::fromUnits(Money::kScale)) edt_ZK->setText(t + QLatin1Char('.'));
}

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

// ---- TFormSelectVIP ---------------------------------------------------------------------

TFormSelectVIP::TFormSelectVIP(SaleLogic& logic, Prompt& prompt, bool changeToCard, QWidget* parent)
    : QDialog(parent), logic_(logic), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormSelectVIP"));
  setWindowTitle(QStringLiteral("请输入会员卡号"));
  auto* note = new QLabel(QStringLiteral("找零转进会员卡"), this);
  note->setObjectName(QStringLiteral("lbl_note"));
  enlarge(note, 14, true);
  note->setVisible(changeToCard);
  auto* lbl1 = new QLabel(QStringLiteral("请输入会员卡号"), this);
  lbl1->setObjectName(QStringLiteral("lbl1"));
  enlarge(lbl1, 14);
  edt_vipid = makeEdit(this, "edt_vipid", false, 18);
  edt_vipid->setEchoMode(QLineEdit::Password);
  edt_vipid->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  connect(edt_vipid, &QLineEdit::returnPressed, this, &TFormSelectVIP::search);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addWidget(lbl1);
  layout->addWidget(edt_vipid);
  resize(320, sizeHint().height());
  edt_vipid->setFocus();
}

void TFormSelectVIP::search() {
  const QString id = edt_vipid->text().trimmed();
  if (id.isEmpty()) return;
  std::optional<SaleLogic::CardBalance> card;
  try {
    card = logic_.findActiveCard(id);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return;
  }
  if (!card) {
    prompt_.inform(QStringLiteral("没查到相关资料，请重新输入"));
    edt_vipid->clear();
    return;
  }
  found_ = card;
  accept();
}

// ---- TFormDiaoDan -----------------------------------------------------------------------

TFormDiaoDan::TFormDiaoDan(SaleLogic& logic, QList<HeldSale> held, QWidget* parent)
    : QDialog(parent), logic_(logic), held_(std::move(held)) {
  setObjectName(QStringLiteral("TFormDiaoDan"));
  setWindowTitle(QStringLiteral("调单"));
  grid_sales = new DataGrid(this);
  grid_sales->setObjectName(QStringLiteral("DBGridEh1"));
  grid_sales->setColumns({{"dh", QStringLiteral("单号")}, {"vipname", QStringLiteral("会员姓名")}});
  RowSet rows({QStringLiteral("dh"), QStringLiteral("vipname")}, {});
  for (const HeldSale& h : held_) rows.append({h.dh, h.vipname});
  grid_sales->setData(rows);
  grid_lines = new DataGrid(this);
  grid_lines->setObjectName(QStringLiteral("DBGridEh2"));
  grid_lines->setColumns({{"tm", QStringLiteral("条码")},
                          {"pm", QStringLiteral("名称")},
                          {"dw", QStringLiteral("单位")},
                          {"sl", QStringLiteral("数量"), GridColumn::Format::Quantity},
                          {"sjsj", QStringLiteral("售价"), GridColumn::Format::Money}});
  dbedtdh = new QLineEdit(this);
  dbedtdh->setObjectName(QStringLiteral("dbedtdh"));
  dbedtdh->hide();
  auto* ok = makeButton(this, "btn_ok", QStringLiteral("确定&O"));
  auto* cancel = makeButton(this, "btn_cancel", QStringLiteral("取消&C"));
  connect(ok, &QPushButton::clicked, this, &TFormDiaoDan::pressOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(grid_sales, &DataGrid::currentRowChanged, this, &TFormDiaoDan::showLines);
  connect(grid_sales, &DataGrid::activated, this, &TFormDiaoDan::pressOk);
  grid_sales->view()->installEventFilter(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* grids = new QHBoxLayout;
  grids->addWidget(grid_sales, 2);
  grids->addWidget(grid_lines, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grids);
  layout->addWidget(dbedtdh);
  layout->addLayout(buttons);
  resize(760, 420);
  if (!held_.isEmpty()) grid_sales->setCurrentRow(0);
  showLines();
  grid_sales->view()->setFocus();
}

bool TFormDiaoDan::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      pressOk();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TFormDiaoDan::showLines() {
  const int row = grid_sales->currentRow();
  if (row < 0 || row >= held_.size()) {
    dbedtdh->clear();
    grid_lines->setData(RowSet());
    return;
  }
  dbedtdh->setText(held_[row].dh);
  try {
    grid_lines->setData(logic_.heldLines(held_[row].dh));
  } catch (const DbError&) {
    grid_lines->setData(RowSet());
  }
}

std::optional<HeldSale> TFormDiaoDan::chosen() const {
  const int row = grid_sales->currentRow();
  if (row < 0 || row >= held_.size()) return std::nullopt;
  return held_[row];
}

void TFormDiaoDan::pressOk() {
  if (chosen()) accept();
}

// ---- TFormTuiHuoSL ----------------------------------------------------------------------

TFormTuiHuoSL::TFormTuiHuoSL(Prompt& prompt, QWidget* parent) : QDialog(parent), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormTuiHuoSL"));
  setWindowTitle(QStringLiteral("请输入退货数量"));
  edt_sl = makeEdit(this, "edt_sl", false, 20);
  edt_sl->setText(QStringLiteral("-1.00"));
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
  if (*v >= Money()) {
    prompt_.inform(QStringLiteral("请输入负数"));
    selectAll(edt_sl);
    return;
  }
  quantity_ = *v;
  accept();
}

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
