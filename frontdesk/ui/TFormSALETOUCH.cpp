#include "frontdesk/ui/TFormSALETOUCH.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "frontdesk/ui/CheckoutDialogs.h"

namespace kelvo::frontdesk {

namespace {
const char* kSelected = "QPushButton{background:#d62828;color:white;font-weight:bold;border-radius:6px;}";
const char* kCategory = "QPushButton{background:#e8eef7;border:1px solid #8aa2c8;border-radius:6px;}";
const char* kGoods = "QPushButton{background:#fffbe6;border:1px solid #c8b46e;border-radius:6px;text-align:center;}"
                     "QPushButton:pressed{background:#ffe08a;}";

// A panel's size comes from the grid, never from its text, and an empty panel keeps its
// place: filling or emptying panels moves nothing else on the screen.
void fixedCell(QPushButton* b) {
  QSizePolicy p(QSizePolicy::Ignored, QSizePolicy::Ignored);
  p.setRetainSizeWhenHidden(true);
  b->setSizePolicy(p);
}
}  // namespace

TFormSALETOUCH::TFormSALETOUCH(Session& session, Prompt& prompt, QWidget* parent)
    : TFormSaleBase(session, prompt, true, parent) {
  setObjectName(QStringLiteral("TFormSALETOUCH"));
  setWindowTitle(QStringLiteral("前台销售-触摸模式"));

  DBCtrlGrid_type = new QWidget(this);
  DBCtrlGrid_type->setObjectName(QStringLiteral("DBCtrlGrid_type"));
  auto* tg = new QGridLayout(DBCtrlGrid_type);
  tg->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < kTypeColumns * kTypeRows; ++i) {
    auto* b = new QPushButton(DBCtrlGrid_type);
    b->setObjectName(QStringLiteral("pnl_type%1").arg(i));
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(48);
    b->setMinimumWidth(60);
    fixedCell(b);
    QFont f = b->font();
    f.setPointSize(14);
    b->setFont(f);
    connect(b, &QPushButton::clicked, this, [this, i] { chooseCategory(categoryPage_ * kTypeColumns * kTypeRows + i); });
    tg->addWidget(b, i / kTypeColumns, i % kTypeColumns);
    typePanels_ << b;
  }
  dbedtlbid = new QLineEdit(this);
  dbedtlbid->setObjectName(QStringLiteral("dbedtlbid"));
  dbedtlbid->hide();

  DBCtrlGrid_goods = new QWidget(this);
  DBCtrlGrid_goods->setObjectName(QStringLiteral("DBCtrlGrid_goods"));
  auto* gg = new QGridLayout(DBCtrlGrid_goods);
  gg->setContentsMargins(0, 0, 0, 0);
  gg->setSpacing(4);
  for (int i = 0; i < kGoodsColumns * kGoodsRows; ++i) {
    auto* b = new QPushButton(DBCtrlGrid_goods);
    b->setObjectName(QStringLiteral("pnl_goods%1").arg(i));
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(50);
    b->setMinimumWidth(60);
    fixedCell(b);
    b->setStyleSheet(QString::fromLatin1(kGoods));
    QFont f = b->font();
    f.setPointSize(11);
    b->setFont(f);
    connect(b, &QPushButton::clicked, this, [this, b] { guarded([&] { touchGoods(b->property("bm").toString()); }); });
    gg->addWidget(b, i / kGoodsColumns, i % kGoodsColumns);
    goodsPanels_ << b;
  }
  auto pageButton = [this](const char* name, const QString& text, void (TFormSALETOUCH::*slot)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(48);
    QFont f = b->font();
    f.setPointSize(14);
    f.setBold(true);
    b->setFont(f);
    if (slot) connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  btn_PAGEUP = pageButton("btn_PAGEUP", QStringLiteral("上页"), &TFormSALETOUCH::pageUp);
  btn_PAGEDOWN = pageButton("btn_PAGEDOWN", QStringLiteral("下页"), &TFormSALETOUCH::pageDown);
  // More categories than panels: the category panels page too (the grid has no scroll bar).
  btn_typeUp = pageButton("btn_typeUp", QStringLiteral("◀"), nullptr);
  btn_typeDown = pageButton("btn_typeDown", QStringLiteral("▶"), nullptr);
  connect(btn_typeUp, &QPushButton::clicked, this, [this] {
    if (categoryPage_ > 0) --categoryPage_;
    showCategories();
  });
  connect(btn_typeDown, &QPushButton::clicked, this, [this] {
    if ((categoryPage_ + 1) * kTypeColumns * kTypeRows < categories_.rowCount()) ++categoryPage_;
    showCategories();
  });
  for (auto* b : {btn_typeUp, btn_typeDown}) {
    b->setMaximumWidth(48);
    QSizePolicy p = b->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    b->setSizePolicy(p);
  }

  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(btn_typeUp);
  typeRow->addWidget(DBCtrlGrid_type, 1);
  typeRow->addWidget(btn_typeDown);
  auto* pages = new QHBoxLayout;
  pages->addWidget(btn_PAGEUP);
  pages->addWidget(btn_PAGEDOWN);
  auto* left = new QVBoxLayout;
  left->addLayout(typeRow, 2);
  left->addWidget(DBCtrlGrid_goods, 7);
  left->addLayout(pages);
  // The shop and last-sale panels under the goods: the sale grid keeps the height.
  auto* info = new QHBoxLayout;
  info->addWidget(makeInfoPanel(), 3);
  info->addWidget(makePreviousSalePanel(), 2);
  left->addLayout(info);

  grp1->hide();  // the card kind is not shown on this screen
  auto* totalRow = new QHBoxLayout;
  auto* totalCaption = new QLabel(QStringLiteral("合计"), this);
  QFont tf = totalCaption->font();
  tf.setPointSize(18);
  totalCaption->setFont(tf);
  totalRow->addWidget(totalCaption);
  totalRow->addWidget(lbl_total, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(makeSaleFields());
  DBGridEh1->setMinimumHeight(200);
  right->addWidget(DBGridEh1, 1);
  right->addLayout(totalRow);
  right->addWidget(makeButtonPanel(5));

  auto* layout = new QHBoxLayout(this);
  // The goods panels give up width to the sale: the amount (小计) stays in view.
  layout->addLayout(left, 2);
  layout->addLayout(right, 3);

  if (QScreen* s = screen()) setGeometry(s->availableGeometry());
  setWindowState(Qt::WindowMaximized);
  try {
    categories_ = logic_.categories();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
  showCategories();
  if (!categories_.isEmpty()) chooseCategory(0);
  else showGoods();
  start();
}

void TFormSALETOUCH::arrange(bool compact) {
  TFormSaleBase::arrange(compact);
  setGridWidths(true);  // the sale grid has the narrower half of the screen
  // Lower panels on a small screen: the goods, the shop's panels and every button fit its height.
  for (QPushButton* b : typePanels_) b->setMinimumHeight(compact ? 34 : 48);
  for (QPushButton* b : goodsPanels_) b->setMinimumHeight(compact ? 34 : 50);
  for (QPushButton* b : {btn_PAGEUP, btn_PAGEDOWN, btn_typeUp, btn_typeDown}) b->setMinimumHeight(compact ? 34 : 48);
  for (QPushButton* b : std::as_const(buttons_)) b->setMinimumHeight(b == shoukuan_ ? (compact ? 40 : 52) : (compact ? 32 : 42));
  DBGridEh1->setMinimumHeight(compact ? 120 : 200);
}

void TFormSALETOUCH::showCategories() {
  const int per = kTypeColumns * kTypeRows;
  for (int i = 0; i < typePanels_.size(); ++i) {
    const int row = categoryPage_ * per + i;
    QPushButton* b = typePanels_[i];
    const bool has = row < categories_.rowCount();
    b->setVisible(has);
    if (!has) continue;
    b->setText(categories_.value(row, QStringLiteral("lbname")).toString());
    b->setStyleSheet(QString::fromLatin1(row == category_ ? kSelected : kCategory));
  }
  const bool paged = categories_.rowCount() > per;
  btn_typeUp->setVisible(paged);
  btn_typeDown->setVisible(paged);
}

void TFormSALETOUCH::chooseCategory(int row) {
  if (row < 0 || row >= categories_.rowCount()) return;
  category_ = row;
  const QString lbid = categories_.value(row, QStringLiteral("lbid")).toString();
  dbedtlbid->setText(lbid);
  try {
    goods_ = logic_.categoryGoods(lbid);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    goods_ = RowSet();
  }
  goodsPage_ = 0;
  showCategories();
  showGoods();
}

void TFormSALETOUCH::showGoods() {
  const int per = kGoodsColumns * kGoodsRows;
  for (int i = 0; i < goodsPanels_.size(); ++i) {
    const int row = goodsPage_ * per + i;
    QPushButton* b = goodsPanels_[i];
    if (row >= goods_.rowCount()) {
      b->setVisible(false);
      b->setProperty("bm", QString());
      continue;
    }
    const QString bm = goods_.value(row, QStringLiteral("bm")).toString();
    b->setProperty("bm", bm);
    b->setText(QStringLiteral("%1\n%2\n售价:%3")
                   .arg(goods_.value(row, QStringLiteral("pm")).toString(), bm,
                        Money::fromVariant(goods_.value(row, QStringLiteral("sj"))).toString(2)));
    b->setVisible(true);
  }
  btn_PAGEUP->setEnabled(goodsPage_ > 0);
  btn_PAGEDOWN->setEnabled((goodsPage_ + 1) * per < goods_.rowCount());
}

void TFormSALETOUCH::pageUp() {
  if (goodsPage_ > 0) --goodsPage_;
  showGoods();
}

void TFormSALETOUCH::pageDown() {
  if ((goodsPage_ + 1) * kGoodsColumns * kGoodsRows < goods_.rowCount()) ++goodsPage_;
  showGoods();
}

void TFormSALETOUCH::touchGoods(const QString& bm) {
  if (bm.isEmpty()) return;
  logic_.enterPanel(bm);
  syncFromLogic();
  edt_tm->clear();
  edt_tm->setFocus();
}

}  // namespace kelvo::frontdesk
