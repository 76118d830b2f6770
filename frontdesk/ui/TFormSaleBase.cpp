#include "frontdesk/ui/TFormSaleBase.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QScreen>
#include <QWindow>
#include <QDialog>
#include <tuple>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/ReportPrint.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "foundation/ui/Printing.h"
#include "frontdesk/TillShell.h"
#include "frontdesk/ui/CheckoutDialogs.h"
#include "frontdesk/ui/TillActions.h"
#include "frontdesk/ui/TillDialogs.h"
#include "masterdata/ui/Pickers.h"
#include "members/ui/TFormFindVIP.h"
#include "foundation/ui/WindowKeys.h"
#include "foundation/ui/WindowMemory.h"

namespace kelvo::frontdesk {

namespace {
void setPoints(QWidget* w, int points, bool bold = false) {
  QFont f = w->font();
  f.setPointSize(points);
  f.setBold(bold);
  w->setFont(f);
}

QLabel* caption(QWidget* parent, const QString& text, int points = 12) {
  auto* l = new QLabel(text, parent);
  setPoints(l, points);
  return l;
}

QLineEdit* field(QWidget* parent, const char* name, bool readOnly, int points) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(readOnly);
  if (readOnly) e->setFocusPolicy(Qt::NoFocus);
  setPoints(e, points, !readOnly);
  return e;
}

// The sale grid's columns in their order.
const QStringList kGridFields{"saleid", "tm", "pm", "dw", "sl", "spsj", "ysxj", "sjsj", "sjxj", "tj", "yyyid"};
constexpr int kNameLeast = 72;

QLabel* value(QWidget* parent, const char* name, const QString& text = {}, int points = 12, bool bold = false) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  setPoints(l, points, bold);
  return l;
}
}  // namespace

TFormSaleBase::TFormSaleBase(Session& session, Prompt& prompt, bool touch, QWidget* parent)
    : QWidget(parent, Qt::Window),
      session_(session),
      prompt_(prompt),
      touch_(touch),
      display_(session.CustomerDisplayOn),
      logic_(session, prompt, &display_) {
  setAttribute(Qt::WA_DeleteOnClose);
  logic_.setLineDisplay(!touch);
  ui::keepOwnKeys(this);  // Enter and the F-keys are the sale's (help: Shift+F1)
  ui::keepPlace(this);     // always the whole screen

  edt_tm = field(this, "edt_tm", false, 22);
  edt_tm->setMinimumHeight(48);
  edt_sl = field(this, "edt_sl", false, 18);
  edt_sl->setAlignment(Qt::AlignRight);
  edt_dh = field(this, "edt_dh", true, 12);
  edt_yyyid = field(this, "edt_yyyid", true, 12);
  edt_yyyname = field(this, "edt_yyyname", true, 12);
  edt_vipid = field(this, "edt_vipid", true, 12);
  edt_vipid->setEchoMode(QLineEdit::Password);
  edt_vipid->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  edt_VipName = field(this, "edt_VipName", true, 12);

  grp1 = new QGroupBox(QStringLiteral("会员卡信息"), this);
  grp1->setObjectName(QStringLiteral("grp1"));
  grp1->setEnabled(false);  // display only
  rb_hyk = new QRadioButton(QStringLiteral("会员卡"), grp1);
  rb_hyk->setObjectName(QStringLiteral("rb_hyk"));
  rb_zkk = new QRadioButton(QStringLiteral("折扣卡"), grp1);
  rb_zkk->setObjectName(QStringLiteral("rb_zkk"));
  rb_jfk = new QRadioButton(QStringLiteral("积分卡"), grp1);
  rb_jfk->setObjectName(QStringLiteral("rb_jfk"));
  chk_jf = new QCheckBox(QStringLiteral("可积分"), grp1);
  chk_jf->setObjectName(QStringLiteral("chk_jf"));
  edt_zkl = field(grp1, "edt_zkl", true, 11);
  edt_zkl->setMaximumWidth(70);
  // Two columns: the box stays narrow enough for the sale fields on a 1024 screen.
  cardGrid_ = new QGridLayout(grp1);
  cardGrid_->setVerticalSpacing(2);
  zklCaption_ = new QLabel(QStringLiteral("折扣率"), grp1);
  zklCaption_->setBuddy(edt_zkl);
  arrangeCardBox(2);

  dbedtsaleid = field(this, "dbedtsaleid", true, 9);
  dbedtbm = field(this, "dbedtbm", true, 9);
  dbedtsjxj = field(this, "dbedtsjxj", true, 9);
  for (QLineEdit* e : {dbedtsaleid, dbedtbm, dbedtsjxj}) e->hide();

  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  DBGridEh1->setColumns({
      {"saleid", QString(), F::Integer, Foot::None, 0, false},
      {"tm", QStringLiteral("条码"), F::Text, Foot::Count, 150},
      // The name takes what the other columns leave (fitNameColumn), never more: a long name
      // does not push the amount out of view.
      {"pm", QStringLiteral("商品名称"), F::Text, Foot::None, 120},
      {"dw", QStringLiteral("单位"), F::Text, Foot::None, 50},
      {"sl", QStringLiteral("数量"), F::Quantity, Foot::Sum, 80},
      {"spsj", QStringLiteral("商品售价"), F::Money, Foot::None, 90},
      {"ysxj", QStringLiteral("应收小计"), F::Money, Foot::Sum, 90, false},
      {"sjsj", QStringLiteral("实际售价"), F::Money, Foot::None, 90},
      {"sjxj", QStringLiteral("小计"), F::Money, Foot::Sum, 100},
      {"tj", QStringLiteral("特价"), F::Flag, Foot::None, 50},
      {"yyyid", QStringLiteral("营业员"), F::Text, Foot::None, 70},
  });
  DBGridEh1->setCountField(QStringLiteral("tm"));
  setPoints(DBGridEh1, 13);
  DBGridEh1->view()->setFocusPolicy(Qt::ClickFocus);
  DBGridEh1->view()->horizontalHeader()->setStretchLastSection(false);
  DBGridEh1->view()->viewport()->installEventFilter(this);
  connect(DBGridEh1, &DataGrid::currentRowChanged, this, [this](int row) {
    if (syncing_) return;
    logic_.setCurrentLine(row);
    lineChanged();
  });

  lbl_held = value(this, "lbl_held", {}, 12, true);
  lbl_held->setStyleSheet(QStringLiteral("color:#c00000;"));
  lbl_total = value(this, "lbl_total", QStringLiteral("0.00"), 34, true);
  lbl_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lbl_total->setStyleSheet(QStringLiteral("color:#c00000;"));
}

TFormSaleBase::~TFormSaleBase() {
  // A sale still open when the keyboard screen goes is not kept.
  if (!touch_) logic_.discardOpenSale();
}

QPushButton* TFormSaleBase::makeButton(const char* name, const QString& text, void (TFormSaleBase::*slot)()) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(QString::fromLatin1(name));
  b->setFocusPolicy(Qt::NoFocus);  // the entry box keeps the focus
  b->setAutoDefault(false);
  b->setMinimumHeight(touch_ ? 42 : 34);
  setPoints(b, touch_ ? 10 : 11);
  if (slot) connect(b, &QPushButton::clicked, this, [this, slot] { guarded([&] { (this->*slot)(); }); });
  buttons_ << b;
  return b;
}

QWidget* TFormSaleBase::makeSaleFields() {
  auto* w = new QWidget(this);
  auto* g = new QGridLayout(w);
  g->setContentsMargins(0, 0, 0, 0);
  g->addWidget(caption(w, QStringLiteral("输入F1"), 14), 0, 0);
  g->addWidget(edt_tm, 0, 1, 1, 3);
  g->addWidget(caption(w, QStringLiteral("数量F2"), 14), 0, 4);
  g->addWidget(edt_sl, 0, 5);
  edt_sl->setMinimumHeight(48);
  edt_sl->setMaximumWidth(140);
  // A quantity such as 1.00 shows whole in the box's large figures.
  edt_sl->setMinimumWidth(edt_sl->fontMetrics().horizontalAdvance(QStringLiteral("0.00")) + 10);
  // The whole sale number (date, machine, time) always shows.
  edt_dh->setMinimumWidth(edt_dh->fontMetrics().horizontalAdvance(QStringLiteral("20261212010930150")) + 12);
  g->addWidget(caption(w, QStringLiteral("单  号")), 1, 0);
  g->addWidget(edt_dh, 1, 1);
  g->addWidget(caption(w, QStringLiteral("营业员")), 1, 2);
  auto* yyy = new QHBoxLayout;
  edt_yyyid->setMaximumWidth(80);
  yyy->addWidget(edt_yyyid);
  yyy->addWidget(edt_yyyname);
  g->addLayout(yyy, 1, 3);
  fieldsGrid_ = g;
  salespersonRow_ = yyy;
  g->addWidget(lbl_held, 1, 4, 1, 2);
  g->addWidget(caption(w, QStringLiteral("会员卡")), 2, 0);
  g->addWidget(edt_vipid, 2, 1);
  g->addWidget(caption(w, QStringLiteral("姓  名")), 2, 2);
  g->addWidget(edt_VipName, 2, 3);
  g->setColumnStretch(1, 2);
  g->setColumnStretch(3, 2);
  return w;
}

void TFormSaleBase::spreadSaleFields() {
  // Two pairs of columns, the entry, the number and the salesperson on the left, the
  // quantity and the card on the right: no column is shared by three fields, so the form
  // fits a narrow half of the screen. The held count follows the number.
  QGridLayout* g = fieldsGrid_;
  const auto captionAt = [g](int r, int c) { return g->itemAtPosition(r, c)->widget(); };
  QWidget *entry = captionAt(0, 0), *quantity = captionAt(0, 4), *number = captionAt(1, 0),
          *salesperson = captionAt(1, 2), *card = captionAt(2, 0), *holder = captionAt(2, 2);
  g->removeItem(salespersonRow_);
  for (QWidget* w : {entry, quantity, number, salesperson, card, holder, static_cast<QWidget*>(edt_tm),
                     static_cast<QWidget*>(edt_sl), static_cast<QWidget*>(edt_dh), static_cast<QWidget*>(lbl_held),
                     static_cast<QWidget*>(edt_vipid), static_cast<QWidget*>(edt_VipName)})
    g->removeWidget(w);
  for (int c = 0; c < g->columnCount(); ++c) g->setColumnStretch(c, 0);
  g->addWidget(entry, 0, 0);
  g->addWidget(edt_tm, 0, 1);
  g->addWidget(quantity, 0, 2);
  g->addWidget(edt_sl, 0, 3);
  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(edt_dh);
  numberRow->addWidget(lbl_held, 1);
  g->addWidget(number, 1, 0);
  g->addLayout(numberRow, 1, 1);
  g->addWidget(card, 1, 2);
  g->addWidget(edt_vipid, 1, 3);
  g->addWidget(salesperson, 2, 0);
  g->addLayout(salespersonRow_, 2, 1);
  g->addWidget(holder, 2, 2);
  g->addWidget(edt_VipName, 2, 3);
  g->setColumnStretch(1, 2);
  g->setColumnStretch(3, 1);
  // The quantity, a salesperson's number and a name of four characters show whole.
  edt_sl->setMinimumWidth(edt_sl->fontMetrics().horizontalAdvance(QStringLiteral("-99.00")) + 14);
  edt_yyyid->setMinimumWidth(edt_yyyid->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
  edt_yyyname->setMinimumWidth(edt_yyyname->fontMetrics().horizontalAdvance(QStringLiteral("收银员甲")) + 12);
  edt_VipName->setMinimumWidth(edt_VipName->fontMetrics().horizontalAdvance(QStringLiteral("会员姓名")) + 12);
}

QWidget* TFormSaleBase::makeInfoPanel() {
  auto* w = new QGroupBox(this);
  w->setObjectName(QStringLiteral("pnl_info"));
  auto* g = new QGridLayout(w);
  g->setVerticalSpacing(0);
  lbl_dm = value(w, "lbl_dm", QStringLiteral("Kelvo超市"), 13, true);
  lbl_today = value(w, "lbl_today");
  RxClock1 = value(w, "RxClock1", {}, 13, true);
  lbl_mode = value(w, "lbl_mode");
  lbl_machineID = value(w, "lbl_machineID");
  lbl_tj = value(w, "lbl_tj", {}, 11);
  lbl_tj->setWordWrap(true);
  lbl_tj->setStyleSheet(QStringLiteral("color:#c00000;"));
  lbl_SyyName = value(w, "lbl_SyyName", {}, 13, true);
  // Texts of any length are cut or wrapped inside the panel: the screen never reflows.
  for (QLabel* l : {lbl_dm, lbl_tj, lbl_SyyName}) l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Two lines of hint, whatever it says: the panel keeps its height.
  lbl_tj->setText(QStringLiteral("提示\n提示"));
  lbl_tj->setFixedHeight(lbl_tj->sizeHint().height());
  lbl_tj->clear();
  // Caption and value at (row, column pair); the touch screen sets short pairs side by side.
  auto put = [&](const QString& text, QWidget* v, int r, int pair, int span = 1) {
    g->addWidget(caption(w, text), r, pair * 2, Qt::AlignRight);
    g->addWidget(v, r, pair * 2 + 1, 1, span);
  };
  if (touch_) {
    infoGrid_ = g;
    for (auto [text, v] : {std::pair{QStringLiteral("店名："), lbl_dm}, std::pair{QStringLiteral("收银员"), lbl_SyyName},
                           std::pair{QStringLiteral("机号："), lbl_machineID}, std::pair{QStringLiteral("日期："), lbl_today},
                           std::pair{QStringLiteral("时间："), RxClock1}, std::pair{QStringLiteral("销售模式："), lbl_mode},
                           std::pair{QStringLiteral("提示："), lbl_tj}})
      infoFields_ << std::pair{caption(w, text), v};
    placeInfoFields(false);
  } else {
    int r = 0;
    put(QStringLiteral("店名："), lbl_dm, r++, 0);
    put(QStringLiteral("收银员"), lbl_SyyName, r++, 0);
    put(QStringLiteral("日期："), lbl_today, r++, 0);
    put(QStringLiteral("时间："), RxClock1, r++, 0);
    put(QStringLiteral("销售模式："), lbl_mode, r++, 0);
    put(QStringLiteral("机号："), lbl_machineID, r++, 0);
    put(QStringLiteral("提示："), lbl_tj, r++, 0);
  }
  if (!touch_) g->setColumnStretch(1, 1);
  for (QLabel* l : {lbl_today, RxClock1, lbl_mode, lbl_machineID})
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The date and a cashier's name of four characters are never cut.
  lbl_today->setMinimumWidth(lbl_today->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-12")) + 2);
  lbl_SyyName->setMinimumWidth(lbl_SyyName->fontMetrics().horizontalAdvance(QStringLiteral("收银员甲")) + 2);
  return w;
}

void TFormSaleBase::placeInfoFields(bool oneRow) {
  for (QHBoxLayout* row : std::as_const(infoRows_)) {
    while (QLayoutItem* item = row->takeAt(0)) delete item;
    infoGrid_->removeItem(row);
    delete row;
  }
  infoRows_.clear();
  for (auto [c, v] : std::as_const(infoFields_)) {
    infoGrid_->removeWidget(c);
    infoGrid_->removeWidget(v);
  }
  for (int c = 0; c < infoGrid_->columnCount(); ++c) infoGrid_->setColumnStretch(c, 0);
  const auto put = [&](int field, int r, int pair, int span = 1) {
    infoGrid_->addWidget(infoFields_[field].first, r, pair * 2, Qt::AlignRight);
    infoGrid_->addWidget(infoFields_[field].second, r, pair * 2 + 1, 1, span);
  };
  // Smaller type in the strip, the panel's own otherwise.
  if (infoFonts_.isEmpty())
    for (auto [c, v] : std::as_const(infoFields_)) infoFonts_ << c->font() << v->font();
  for (int i = 0; i < infoFields_.size(); ++i) {
    QFont caption = infoFonts_[2 * i], value = infoFonts_[2 * i + 1];
    if (oneRow) {
      caption.setPointSize(10);
      value.setPointSize(10);
    }
    infoFields_[i].first->setFont(caption);
    infoFields_[i].second->setFont(value);
  }
  // The short fields always show whole: sized by their text, never less than a sample's. (A
  // label whose size is ignored gets no more than its column's share, whatever its minimum.)
  const auto least = [](QLabel* l, const QString& sample) {
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(sample) + 2);
  };
  least(lbl_today, QStringLiteral("2026-12-12"));
  least(lbl_SyyName, QStringLiteral("收银员甲"));
  least(RxClock1, QStringLiteral("00:00"));
  least(lbl_machineID, QStringLiteral("000"));
  least(lbl_mode, Session::kOffline);
  // The shop's name shows whole up to ten characters (then in its tooltip).
  const int name = lbl_dm->fontMetrics().horizontalAdvance(lbl_dm->text()) + 4;
  lbl_dm->setSizePolicy(oneRow ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Preferred);
  lbl_dm->setMinimumWidth(oneRow ? std::min(name, lbl_dm->fontMetrics().horizontalAdvance(QStringLiteral("超市名称超市名称超市"))) : 0);
  lbl_dm->setToolTip(lbl_dm->text());
  // The cashier's name shares the panel's width; in the strip it stands whole.
  lbl_SyyName->setSizePolicy(oneRow ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The hint takes one line in a strip, two in the panel; the strip's tooltip shows it whole.
  lbl_tj->setWordWrap(!oneRow);
  lbl_tj->setText(oneRow ? QStringLiteral("提示") : QStringLiteral("提示\n提示"));
  lbl_tj->setFixedHeight(lbl_tj->sizeHint().height());
  lbl_tj->setText(lbl_tj->toolTip());
  if (oneRow) {
    // A strip along the window's foot: the short fields keep their width, the shop's name
    // and the hint share the rest.
    for (int i = 0; i < infoFields_.size(); ++i) put(i, 0, i);
    infoGrid_->setColumnStretch(13, 1);
    infoGrid_->setHorizontalSpacing(4);
    infoGrid_->setContentsMargins(6, 2, 6, 2);
  } else {
    // The shop, the mode and the hint each on a row of its own across the panel: their
    // captions do not widen the first column, the date and the time fit beside each other.
    const auto putRow = [&](int field, int r) {
      auto* row = new QHBoxLayout;
      row->addWidget(infoFields_[field].first);
      row->addWidget(infoFields_[field].second, 1);
      infoGrid_->addLayout(row, r, 0, 1, 4);
      infoRows_ << row;
    };
    putRow(0, 0);
    put(1, 1, 0);
    put(2, 1, 1);
    put(3, 2, 0);
    put(4, 2, 1);
    putRow(5, 3);
    putRow(6, 4);
    infoGrid_->setColumnStretch(1, 1);
    infoGrid_->setColumnStretch(3, 1);
    infoGrid_->setHorizontalSpacing(-1);
    infoGrid_->unsetContentsMargins();
  }
}

QWidget* TFormSaleBase::makePreviousSalePanel() {
  auto* w = new QGroupBox(QStringLiteral("上单信息："), this);
  w->setObjectName(QStringLiteral("pnl_last"));
  setPoints(w, 12);
  lbl_yingshou = value(w, "lbl_yingshou", QStringLiteral("0.00"), 18, true);
  lbl_shoukuan = value(w, "lbl_shoukuan", QStringLiteral("0.00"), 18, true);
  lbl_zhaohui = value(w, "lbl_zhaohui", QStringLiteral("0.00"), 22, true);
  lbl_zhaohui->setStyleSheet(QStringLiteral("color:#006400;"));
  auto* g = new QGridLayout(w);
  lastGrid_ = g;
  int r = 0;
  for (auto [text, v] : {std::pair{QStringLiteral("应收："), lbl_yingshou},
                         std::pair{QStringLiteral("收款："), lbl_shoukuan},
                         std::pair{QStringLiteral("找回："), lbl_zhaohui}}) {
    auto* c = caption(w, text, 14);
    g->addWidget(c, r, 0, Qt::AlignRight);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(v, r++, 1);
    lastFields_ << std::pair{c, v};
  }
  return w;
}

void TFormSaleBase::sizePreviousSaleFields(bool small) {
  // Small: the figures in two columns and smaller type, no taller than the sale's total.
  const int values[] = {18, 18, 22}, smallValues[] = {12, 12, 15};
  for (int i = 0; i < lastFields_.size(); ++i) {
    auto [c, v] = lastFields_[i];
    setPoints(c, small ? 11 : 14);
    setPoints(v, small ? smallValues[i] : values[i], true);
    lastGrid_->removeWidget(c);
    lastGrid_->removeWidget(v);
    const int r = small ? i / 2 : i, col = small ? i % 2 * 2 : 0;
    lastGrid_->addWidget(c, r, col, Qt::AlignRight);
    lastGrid_->addWidget(v, r, col + 1);
  }
  lastGrid_->setVerticalSpacing(small ? 0 : -1);
  lastGrid_->setHorizontalSpacing(small ? 4 : -1);
  if (small) lastGrid_->setContentsMargins(6, 2, 6, 2);
  else lastGrid_->unsetContentsMargins();
}

QWidget* TFormSaleBase::makeButtonPanel(int columns) {
  auto* w = new QWidget(this);
  w->setObjectName(QStringLiteral("pnl_buttons"));
  auto* g = new QGridLayout(w);
  g->setContentsMargins(0, 0, 0, 0);
  g->setSpacing(4);
  auto* shoukuan = makeButton("btn_shoukuan", QStringLiteral("收款Enter"), &TFormSaleBase::checkout);
  shoukuan->setToolTip(QStringLiteral("Enter或PAGE DOWN"));
  setPoints(shoukuan, 14, true);
  makeButton("btn_DEL", QStringLiteral("删除单个F3"), &TFormSaleBase::deleteLine);
  makeButton("btn_DelAll", QStringLiteral("整单删除CTRL+DEL"), &TFormSaleBase::deleteSale);
  auto* closeButton = makeButton("btn_close", QStringLiteral("退出F4"), nullptr);
  connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
  makeButton("btn_OpenCashBox", QStringLiteral("钱箱F5"), &TFormSaleBase::openCashBox);
  makeButton("btn_findgoods", QStringLiteral("查找商品F6"), &TFormSaleBase::findGoods);
  makeButton("btn_GUADAN", QStringLiteral("挂单F7"), &TFormSaleBase::holdSale);
  makeButton("btn_DiaoDan", QStringLiteral("调单F8"), &TFormSaleBase::recallSale);
  makeButton("btn_TuiHuo", QStringLiteral("退货F9"), &TFormSaleBase::returnGoods);
  makeButton("btn_SelectVIP", QStringLiteral("会员卡F10"), &TFormSaleBase::chooseCard);
  makeButton("btn_lock", QStringLiteral("锁定F11"), &TFormSaleBase::lockTill);
  makeButton("btn_selectyyy", QStringLiteral("营业员F12"), &TFormSaleBase::chooseSalesperson);
  makeButton("btn_1", QStringLiteral("单品打折(&D)"), &TFormSaleBase::singleItemDiscount);
  auto* rprint = makeButton("btn_Rprint", QStringLiteral("重打小票(&R)"), &TFormSaleBase::reprint);
  rprint->setToolTip(QStringLiteral("按ALT+R键"));
  btn_con = makeButton("btn_con", QStringLiteral("重新连接数据库"), &TFormSaleBase::reconnect);
  buttonGrid_ = g;
  shoukuan_ = shoukuan;
  shoukuan->setMinimumHeight(touch_ ? 52 : 46);
  arrangeButtons(columns);
  return w;
}

void TFormSaleBase::arrangeButtons(int columns, bool shoukuanInLastRow) {
  for (QPushButton* b : buttons_) buttonGrid_->removeWidget(b);
  int i = 0;
  for (QPushButton* b : buttons_) {
    if (b == shoukuan_) continue;
    buttonGrid_->addWidget(b, i / columns, i % columns);
    ++i;
  }
  if (shoukuanInLastRow && i % columns != 0)
    buttonGrid_->addWidget(shoukuan_, i / columns, i % columns, 1, columns - i % columns);
  else
    buttonGrid_->addWidget(shoukuan_, (i + columns - 1) / columns, 0, 1, columns);
}

void TFormSaleBase::splitButtonTexts(bool twoLines) {
  for (QPushButton* b : std::as_const(buttons_)) {
    QString text = b->property("oneLine").toString();
    if (text.isEmpty()) {
      text = b->text();
      b->setProperty("oneLine", text);
    }
    if (twoLines) {
      // The name over its key ("删除单个" over "F3"); a long name alone is halved.
      qsizetype at = 0;
      while (at < text.size() && text[at].unicode() >= 0x80) ++at;
      if (at == 0 || at == text.size()) at = text.size() > 5 ? (text.size() + 1) / 2 : 0;
      if (at > 0) text.insert(at, QLatin1Char('\n'));
    }
    b->setText(text);
  }
}

void TFormSaleBase::arrangeCardBox(int columns) {
  // Two columns keep the box narrow beside the sale fields; three keep it low in a narrow column.
  const QList<QWidget*> items{rb_hyk, rb_zkk, rb_jfk, chk_jf, zklCaption_, edt_zkl};
  for (QWidget* w : items) cardGrid_->removeWidget(w);
  for (int i = 0; i < items.size(); ++i)
    cardGrid_->addWidget(items[i], i / columns, i % columns, items[i] == zklCaption_ ? Qt::AlignRight : Qt::Alignment());
}

void TFormSaleBase::showEvent(QShowEvent* e) {
  followScreen();
  if (QWindow* h = windowHandle(); h && !property("followsScreen").toBool()) {
    setProperty("followsScreen", true);
    connect(h, &QWindow::screenChanged, this, [this] { followScreen(); });
  }
  QWidget::showEvent(e);
}

void TFormSaleBase::followScreen() {
  QScreen* s = screen();
  const bool compact = s && s->availableGeometry().height() < 700;
  if (arranged_ && compact == compact_) return;
  arranged_ = true;
  compact_ = compact;
  arrange(compact);
}

void TFormSaleBase::arrange(bool compact) { setGridWidths(compact); }

void TFormSaleBase::setGridWidths(bool narrow) {
  // Narrower columns on a small screen: the amount (小计) stays in view without scrolling.
  const QList<std::pair<const char*, std::pair<int, int>>> widths{
      {"tm", {150, 118}}, {"dw", {50, 40}}, {"sl", {80, 58}}, {"spsj", {90, 66}},
      {"sjsj", {90, 66}}, {"sjxj", {100, 78}}, {"tj", {50, 36}}, {"yyyid", {70, 50}}};
  for (const auto& [field, w] : widths)
    DBGridEh1->view()->setColumnWidth(int(kGridFields.indexOf(QString::fromLatin1(field))), narrow ? w.second : w.first);
  fitNameColumn();
}

void TFormSaleBase::fitNameColumn() {
  QTableView* v = DBGridEh1->view();
  const int pm = int(kGridFields.indexOf(QStringLiteral("pm"))), amount = int(kGridFields.indexOf(QStringLiteral("sjxj")));
  int others = 0, throughAmount = 0;
  for (int c = 0; c < kGridFields.size(); ++c) {
    if (c == pm || v->isColumnHidden(c)) continue;
    others += v->columnWidth(c);
    if (c <= amount) throughAmount += v->columnWidth(c);
  }
  // The name takes the room left; when there is little, the columns after the amount (小计)
  // go past the edge, never the amount, and the name keeps a few characters.
  const int room = v->viewport()->width();
  int width = room - others;
  if (width < kNameLeast) width = std::max(room - throughAmount, kNameLeast);
  if (v->columnWidth(pm) != width) v->setColumnWidth(pm, width);
}

void TFormSaleBase::start() {
  // Opening: reconnect online only, the offline hint, the customer display.
  btn_con->setVisible(session_.IsOnline);
  if (!session_.IsOnline) {
    lbl_tj->setText(QStringLiteral("请在下班前回传数据"));
    lbl_tj->setToolTip(lbl_tj->text());
  }
  const QString opened = display_.open();
  if (!opened.isEmpty()) prompt_.inform(opened);

  lbl_SyyName->setText(session_.CurrentUserName);
  lbl_today->setText(session_.workDate().toString(QStringLiteral("yyyy-MM-dd")));
  lbl_mode->setText(session_.WorkMode.isEmpty() ? (session_.IsOnline ? Session::kOnline : Session::kOffline)
                                                : session_.WorkMode);
  lbl_machineID->setText(session_.MachineNo);
  if (logic_.settings().dm) lbl_dm->setText(*logic_.settings().dm);
  auto tick = [this] { RxClock1->setText(session_.clock().now().toString(QStringLiteral("HH:mm"))); };
  tick();
  auto* clock = new QTimer(this);
  connect(clock, &QTimer::timeout, this, tick);
  clock->start(1000);

  // The form sees keys before its controls.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  // Sales of this till a crash left open: continue one or void them.
  logic_.offerLeftOpenSales();
  syncFromLogic();
  showHeldCount();
  edt_tm->setFocus();
}

void TFormSaleBase::syncFromLogic() {
  syncing_ = true;
  const SaleCard& card = logic_.card();
  edt_dh->setText(logic_.dh());
  edt_yyyid->setText(logic_.salespersonId());
  edt_yyyname->setText(logic_.salespersonName());
  edt_vipid->setText(card.vipid);
  edt_VipName->setText(card.vipname);
  // Radio buttons of one group: uncheck all by lifting exclusivity for a moment.
  for (QRadioButton* rb : {rb_hyk, rb_zkk, rb_jfk}) {
    rb->setAutoExclusive(false);
    rb->setChecked(false);
    rb->setAutoExclusive(true);
  }
  if (card.kind == SaleCard::MemberPrice) rb_hyk->setChecked(true);
  else if (card.kind == SaleCard::Discount) rb_zkk->setChecked(true);
  else if (card.kind == SaleCard::Points) rb_jfk->setChecked(true);
  chk_jf->setChecked(card.earnsPoints);
  edt_zkl->setText(plainNumber(card.zkl));
  if (!edt_sl->hasFocus()) edt_sl->setText(logic_.quantity().toString(2));
  showLines();
  DBGridEh1->setCurrentRow(logic_.currentLine());
  if (logic_.currentLine() >= 0) DBGridEh1->view()->scrollTo(DBGridEh1->view()->currentIndex());
  lbl_total->setText(logic_.sumSjxj().toString(2));
  syncing_ = false;
  lineChanged();
}

void TFormSaleBase::showHeldCount() {
  int n = 0;
  try {
    n = int(logic_.heldSales().size());
  } catch (const DbError&) {
    // The count is a cue only: without the database it is left out.
  }
  lbl_held->setText(n > 0 ? QStringLiteral("挂单：%1").arg(n) : QString());
}

void TFormSaleBase::showLines() {
  // After a scan or a change of one line only that row of the grid is told, not the whole
  // list: the cost of an entry stays flat however long the sale grows.
  using K = SaleLogic::LinesChange;
  using R = DataGrid::RowsChange;
  const K change = logic_.takeLinesChange();
  const RowSet& lines = logic_.lines();
  switch (change.kind) {
    case K::Added: DBGridEh1->changeData(lines, R::Inserted, change.row, change.count); break;
    case K::Changed: DBGridEh1->changeData(lines, R::Changed, change.row, change.count); break;
    case K::Removed: DBGridEh1->changeData(lines, R::Removed, change.row, change.count); break;
    case K::All: DBGridEh1->setData(lines); break;
    case K::None:
      // Nothing told: the grid already holds these very rows, unless they were never shown.
      if (DBGridEh1->data().rows().constData() != lines.rows().constData() ||
          DBGridEh1->data().rowCount() != lines.rowCount())
        DBGridEh1->setData(lines);
      break;
  }
}

void TFormSaleBase::guarded(const std::function<void()>& action) {
  // Nothing thrown may leave an event handler: the till would end with the sale on it.
  try {
    action();
  } catch (const DbError& e) {
    logic_.reportDbError(e);
    try {
      syncFromLogic();
    } catch (...) {
    }
  } catch (const std::exception& e) {
    prompt_.inform(QString::fromUtf8(e.what()));
  }
}

bool TFormSaleBase::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == DBGridEh1->view()->viewport()) fitNameColumn();
  if (event->type() == QEvent::KeyPress) {
    bool handled = false;
    guarded([&] { handled = handleKey(static_cast<QKeyEvent*>(event), watched); });
    if (handled) return true;
  }
  if (event->type() == QEvent::FocusIn && watched == edt_sl) {
    QTimer::singleShot(0, edt_sl, &QLineEdit::selectAll);
  }
  if (event->type() == QEvent::FocusOut && watched == edt_sl) guarded([this] { commitQuantity(); });
  return QWidget::eventFilter(watched, event);
}

void TFormSaleBase::commitQuantity() {
  if (!edt_sl->isModified()) return;
  edt_sl->setModified(false);
  const auto q = parseAmount(edt_sl->text());
  logic_.setQuantity(q ? *q : Money());
  // The keyboard screen wants a positive quantity when the box is left; the touch screen
  // takes what is typed, a negative one only with the return password.
  if (!touch_) logic_.checkQuantity();
  else if (!q) logic_.setQuantity(Money::fromUnits(Money::kScale));
  else if (*q < Money() && !logic_.returnUnlocked() && !askReturnPassword())
    logic_.setQuantity(Money::fromUnits(Money::kScale));
  edt_sl->setText(logic_.quantity().toString(2));
}

void TFormSaleBase::keyPressEvent(QKeyEvent* e) {
  bool handled = false;
  guarded([&] { handled = handleKey(e, this); });
  if (!handled) QWidget::keyPressEvent(e);
}

bool TFormSaleBase::handleKey(QKeyEvent* e, QObject* watched) {
  const int key = e->key();
  const auto mods = e->modifiers() & ~Qt::KeypadModifier;
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (enter && watched == edt_tm) {
    // A scanner types the code and Enter on either screen; the touch screen is paid by its button.
    if (!edt_tm->text().trimmed().isEmpty()) entry();
    else if (!touch_ && logic_.hasSale() && !logic_.lines().isEmpty()) checkout();
    return true;
  }
  if (enter && watched == edt_sl) {
    commitQuantity();
    edt_tm->setFocus();
    return true;
  }
  if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
    deleteSale();
    return true;
  }
  if (key == Qt::Key_Delete && mods == Qt::NoModifier &&
      (watched == DBGridEh1->view() || watched == DBGridEh1->view()->viewport())) {
    deleteLine();
    return true;
  }
  if ((key == Qt::Key_Up || key == Qt::Key_Down) && watched == edt_tm) {
    const int row = logic_.currentLine() + (key == Qt::Key_Up ? -1 : 1);
    if (row >= 0 && row < logic_.lines().rowCount()) {
      DBGridEh1->setCurrentRow(row);  // the grid tells the logic
    }
    return true;
  }
  // The buttons' mnemonics serve an active window; the keys themselves serve always.
  if (mods == Qt::AltModifier && key == Qt::Key_D) {
    singleItemDiscount();
    return true;
  }
  if (mods == Qt::AltModifier && key == Qt::Key_R) {
    reprint();
    return true;
  }
  if (mods != Qt::NoModifier) return false;
  switch (key) {
    case Qt::Key_PageDown: checkout(); return true;
    case Qt::Key_F1: edt_tm->setFocus(); edt_tm->selectAll(); return true;
    case Qt::Key_F2: edt_sl->setFocus(); return true;
    case Qt::Key_F3: deleteLine(); return true;
    case Qt::Key_F4: close(); return true;
    case Qt::Key_F5: openCashBox(); return true;
    case Qt::Key_F6: findGoods(); return true;
    case Qt::Key_F7: holdSale(); return true;
    case Qt::Key_F8: recallSale(); return true;
    case Qt::Key_F9: returnGoods(); return true;
    case Qt::Key_F10: chooseCard(); return true;
    case Qt::Key_F11: lockTill(); return true;
    case Qt::Key_F12: chooseSalesperson(); return true;
    default: return false;
  }
}

void TFormSaleBase::entry() { enterCode(edt_tm->text()); }

void TFormSaleBase::enterCode(const QString& code) {
  commitQuantity();
  const bool scale = logic_.isScaleCode(code);
  const auto r = logic_.enter(code);
  syncFromLogic();
  edt_tm->setFocus();
  if (r == SaleLogic::EntryResult::NotFound && scale) {
    edt_tm->setText(code);
    edt_tm->selectAll();  // a scale code not found stays to be corrected
    return;
  }
  edt_tm->clear();
}

void TFormSaleBase::checkout() {
  if (!logic_.mayCheckout()) {
    edt_tm->setFocus();
    return;
  }
  QString typed;
  {
    TFormTeXian amount(logic_.sumSjxj(), this);
    amount.exec();
    typed = amount.typed();
  }
  TFormJieZhang dlg(logic_, session_, prompt_, &display_, this);
  if (touch_) dlg.addKeypad();
  dlg.startCash(typed);
  dlg.onLinesChanged = [this] { syncFromLogic(); };
  dlg.askReturnPassword = [this] { return askReturnPassword(); };
  const int r = dlg.exec();
  if (r == QDialog::Accepted) {
    const Payment p = dlg.payment();
    const QString dh = logic_.dh();
    if (logic_.post(p)) {
      // The drawer opens for a tender that goes into it (cash), not for a card or a code. A
      // drawer that stays shut is seen at once; the sale is paid either way.
      if (!logic_.foundPaid() && logic_.opensDrawer(p)) kickDrawer();
      afterPosted(dh);
    }
  }
  syncFromLogic();
  if (r == TFormJieZhang::kHeld) {
    edt_tm->clear();
    showHeldCount();
  }
  edt_tm->setFocus();
}

void TFormSaleBase::afterPosted(const QString& dh) {
  // What the customer was asked for (after discounts), in money's two decimals.
  lbl_yingshou->setText(logic_.lastShishou().toString(2));
  lbl_shoukuan->setText(logic_.lastShoukuan().toString(2));
  lbl_zhaohui->setText(logic_.lastZhaohui().toString(2));
  syncFromLogic();
  edt_tm->clear();
  // A sale found already paid had its receipt never printed: the cashier decides.
  const bool print = logic_.foundPaid() ? prompt_.confirm(QStringLiteral("是否打印此单小票？")) : session_.PrintReceipt;
  if (print) printReceipt(dh);
}

bool TFormSaleBase::askReturnPassword() {
  TFormInputPWD pwd([this](const QString& typed) { return logic_.unlockReturn(typed); }, this);
  return pwd.exec() == QDialog::Accepted;
}

void TFormSaleBase::printReceipt(const QString& dh) {
  // The sale is paid whatever happens here: a failure is only reported.
  QString error;
  const auto t = loadTemplateFile(programFile(QStringLiteral("report/QTSALEREPORT.FRF")), &error);
  bool ok = t.has_value();
  if (ok) {
    try {
      ok = PrintWithoutPreview(*t, logic_.receiptData(dh), receiptPrinter_, &error);
    } catch (const DbError& e) {
      ok = false;
      error = e.text();
    }
  }
  if (!ok) prompt_.inform(QStringLiteral("此单已结帐，但小票打印失败：%1").arg(error));
}

bool TFormSaleBase::kickDrawer(QString* error) {
  // Only a receipt printer named as a raw device has a drawer behind it.
  if (receiptPrinter_.isEmpty()) return false;
  QString why;
  const auto t = loadTemplateFile(programFile(QStringLiteral("report/OPENCASHBOX.FRF")), &why);
  const bool ok = t && PrintWithoutPreview(*t, report::ReportData(), receiptPrinter_, &why);
  if (error) *error = why;
  return ok;
}

void TFormSaleBase::openCashBox() {
  logic_.openDrawer([this] {
    QString error;
    const auto t = loadTemplateFile(programFile(QStringLiteral("report/OPENCASHBOX.FRF")), &error);
    if (t && PrintWithoutPreview(*t, report::ReportData(), receiptPrinter_, &error)) return true;
    prompt_.inform(QStringLiteral("打开钱箱失败：%1").arg(error));
    return false;
  });
  edt_tm->setFocus();
}

void TFormSaleBase::deleteLine() {
  logic_.deleteCurrentLine();
  syncFromLogic();
  edt_tm->setFocus();
}

void TFormSaleBase::deleteSale() {
  const bool paidBefore = logic_.foundPaid();
  const QString dh = logic_.dh();
  if (logic_.deleteSale()) edt_tm->clear();
  else if (!paidBefore && logic_.foundPaid() && logic_.lastPaidDh() == dh) afterPosted(dh);
  syncFromLogic();
  edt_tm->setFocus();
}

void TFormSaleBase::findGoods() {
  const auto picked = pickGoods(this, session_, prompt_, QStringLiteral("xs"), true);
  if (picked) {
    edt_tm->setText(picked->bm);
    enterCode(picked->bm);
  }
  edt_tm->setFocus();
}

void TFormSaleBase::holdSale() {
  if (logic_.hold()) edt_tm->clear();
  syncFromLogic();
  showHeldCount();
  edt_tm->setFocus();
}

void TFormSaleBase::recallSale() {
  QList<HeldSale> held;
  try {
    held = logic_.heldSales();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return;
  }
  if (held.isEmpty()) {
    prompt_.inform(QStringLiteral("没有挂起任何单据"));
    edt_tm->setFocus();
    return;
  }
  TFormDiaoDan dlg(logic_, held, this);
  if (dlg.exec() == QDialog::Accepted && dlg.chosen() && setOpenSaleAside()) {
    logic_.recall(*dlg.chosen());
    syncFromLogic();
  }
  showHeldCount();
  edt_tm->setFocus();
}

bool TFormSaleBase::setOpenSaleAside() {
  if (!logic_.hasSale() || logic_.lines().isEmpty()) return true;
  // The sale on the screen is never dropped unseen: the cashier says where it goes.
  QDialog ask(this);
  ask.setObjectName(QStringLiteral("TFormOpenSale"));
  ask.setWindowTitle(QStringLiteral("调单"));
  auto* text = new QLabel(kOpenSaleOnRecall, &ask);
  text->setWordWrap(true);
  setPoints(text, 12);
  auto* row = new QHBoxLayout;
  enum { Hold = 1, Keep, Void };
  for (auto [name, caption, answer] : {std::tuple{"btn_hold", QStringLiteral("挂起当前单(&G)"), int(Hold)},
                                       std::tuple{"btn_keep", QStringLiteral("继续收银(&J)"), int(Keep)},
                                       std::tuple{"btn_void", QStringLiteral("作废当前单(&Z)"), int(Void)}}) {
    auto* b = new QPushButton(caption, &ask);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(40);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, &ask, [&ask, a = answer] { ask.done(a); });
    row->addWidget(b);
    if (answer == Keep) b->setDefault(true);  // Enter and Esc leave the sale as it is
  }
  auto* layout = new QVBoxLayout(&ask);
  layout->addWidget(text);
  layout->addLayout(row);
  const int choice = ask.exec();
  bool aside = false;
  if (choice == Hold) aside = logic_.hold();
  else if (choice == Void) aside = logic_.deleteSale();
  if (aside) edt_tm->clear();
  syncFromLogic();
  return aside;
}

void TFormSaleBase::returnGoods() {
  if (!askReturnPassword()) {
    edt_tm->setFocus();
    return;
  }
  TFormTuiHuoSL qty(prompt_, this);
  if (qty.exec() == QDialog::Accepted) {
    logic_.setQuantity(qty.quantity());
    edt_sl->setText(logic_.quantity().toString(2));
  }
  edt_tm->setFocus();
}

void TFormSaleBase::chooseCard() {
  TFormFindVIP dlg(session_, prompt_, this);
  if (dlg.exec() == QDialog::Accepted && dlg.chosen()) {
    const ChosenCard& c = *dlg.chosen();
    SaleCard card;
    card.vipid = c.vipid;
    card.vipname = c.vipname;
    card.kind = c.type >= 1 && c.type <= 3 ? SaleCard::Kind(c.type) : SaleCard::None;
    card.zkl = Money::fromDouble(c.zkl);
    card.earnsPoints = c.jf;
    logic_.chooseCard(card);
    syncFromLogic();
  }
  edt_tm->setFocus();
}

void TFormSaleBase::lockTill() {
  lockTillNow(session_, prompt_);  // the screen locks even when the journal cannot be written
  TFormLock dlg(session_, prompt_, this);
  dlg.exec();
  edt_tm->setFocus();
}

void TFormSaleBase::chooseSalesperson() {
  TFormSelectUser dlg(session_.db(), prompt_, this);
  if (dlg.exec() == QDialog::Accepted) {
    logic_.setSalesperson(dlg.userId(), dlg.userName());
    syncFromLogic();
  }
  edt_tm->setFocus();
  edt_tm->selectAll();
}

void TFormSaleBase::singleItemDiscount() {
  if (logic_.currentLine() < 0) return;
  if (logic_.isSpecialPriceLine()) {
    prompt_.inform(QStringLiteral("特价商品不能打折"));
    return;
  }
  TFormZDDZ pad(logic_.settings().zdzk, prompt_, this);
  pad.setWindowTitle(QStringLiteral("单品打折"));
  if (pad.exec() == QDialog::Accepted) {
    logic_.singleItemDiscount(pad.rate());
    syncFromLogic();
  }
  edt_tm->setFocus();
}

void TFormSaleBase::reprint() {
  if (const auto& open = tillNeighbours().salesStream) open(session_, prompt_, this, receiptPrinter_);
  edt_tm->setFocus();
}

void TFormSaleBase::reconnect() {
  logic_.reconnect();
  syncFromLogic();
  edt_tm->setFocus();
}

void TFormSaleBase::closeEvent(QCloseEvent* e) {
  if (!prompt_.confirm(TillShell::kQuit)) {
    e->ignore();
    return;
  }
  closing();
  e->accept();
}

}  // namespace kelvo::frontdesk
