#include "frontdesk/ui/TFormSale.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"

namespace kelvo::frontdesk {

TFormSale::TFormSale(Session& session, Prompt& prompt, QWidget* parent)
    : TFormSaleBase(session, prompt, false, parent) {
  setObjectName(QStringLiteral("TFormSale"));
  setWindowTitle(QStringLiteral("前台收银"));

  // The current line's goods, large enough to read from the customer's side of the till.
  auto* goods = new QGroupBox(this);
  goods->setObjectName(QStringLiteral("pnl_goods"));
  goodsGrid_ = new QGridLayout(goods);
  auto label = [&](const char* name, const QString& caption) {
    auto* c = new QLabel(caption, goods);
    QFont f = c->font();
    f.setPointSize(12);
    c->setFont(f);
    auto* v = new QLabel(goods);
    v->setObjectName(QString::fromLatin1(name));
    f.setBold(true);
    f.setPointSize(14);
    v->setFont(f);
    // A long name is cut, never widens the screen.
    v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->setMinimumWidth(60);
    // Its height as a Chinese text has it, before any is shown.
    v->setText(QStringLiteral("名称Ag"));
    v->setFixedHeight(v->sizeHint().height());
    v->clear();
    goodsFields_ << std::pair{c, v};
    return v;
  };
  // In this order, three to a row (two on a small screen) after the name's own row.
  lbl_pm = label("lbl_pm", QStringLiteral("名称："));
  lbl_bm = label("lbl_bm", QStringLiteral("编码："));
  // A goods code of six characters shows whole.
  lbl_bm->setMinimumWidth(lbl_bm->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
  lbl_tm = label("lbl_tm", QStringLiteral("条码："));
  // A barcode of 13 digits always shows whole.
  lbl_tm->setMinimumWidth(lbl_tm->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 4);
  lbl_guige = label("lbl_guige", QStringLiteral("规格："));
  lbl_dw = label("lbl_dw", QStringLiteral("单位："));
  lbl_sj = label("lbl_sj", QStringLiteral("售价："));
  lbl_hyj = label("lbl_hyj", QStringLiteral("会员价："));
  placeGoodsFields(3);

  auto* totalBox = new QGroupBox(QStringLiteral("合计"), this);
  auto* tl = new QVBoxLayout(totalBox);
  tl->addWidget(lbl_total);

  top_ = new QHBoxLayout;
  top_->addWidget(makeSaleFields(), 3);
  top_->addWidget(grp1, 1);

  auto* left = new QVBoxLayout;
  left->addLayout(top_);
  left->addWidget(DBGridEh1, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(goods, 3);
  bottom->addWidget(totalBox, 1);
  left->addLayout(bottom);

  right_ = new QVBoxLayout;
  right_->setContentsMargins(0, 0, 0, 0);
  right_->addWidget(makeInfoPanel());
  right_->addWidget(makePreviousSalePanel());
  buttonPanel_ = makeButtonPanel(2);
  right_->addWidget(buttonPanel_);
  right_->addStretch();

  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  rightWidget_ = new QWidget(this);
  rightWidget_->setLayout(right_);
  rightWidget_->setFixedWidth(300);
  columns->addWidget(rightWidget_);
  layout->addLayout(columns, 1);
  // On a small screen the buttons leave the right column for a row under the sale.
  bottom_ = new QVBoxLayout;
  bottom_->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(bottom_);

  if (QScreen* s = screen()) setGeometry(s->availableGeometry());
  setWindowState(Qt::WindowMaximized);
  start();
}

bool TFormSale::eventFilter(QObject* watched, QEvent* event) {
  // The multiply key leaves no "*" in the box: its release is swallowed as well.
  if (event->type() == QEvent::KeyRelease && watched == edt_tm) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Asterisk && (k->modifiers() & Qt::KeypadModifier)) return true;
  }
  return TFormSaleBase::eventFilter(watched, event);
}

bool TFormSale::handleKey(QKeyEvent* e, QObject* watched) {
  if (watched == edt_tm && e->key() == Qt::Key_Asterisk && (e->modifiers() & Qt::KeypadModifier)) {
    logic_.multiply(edt_tm->text());
    syncFromLogic();
    edt_tm->clear();
    edt_tm->setFocus();
    return true;
  }
  return TFormSaleBase::handleKey(e, watched);
}

void TFormSale::lineChanged() {
  const bool has = logic_.currentLine() >= 0;
  auto text = [&](const char* f) { return has ? logic_.lineValue(QString::fromLatin1(f)).toString() : QString(); };
  auto money = [&](const char* f) {
    return has ? Money::fromVariant(logic_.lineValue(QString::fromLatin1(f))).toString(2) : QString();
  };
  dbedtsaleid->setText(text("saleid"));
  dbedtbm->setText(text("bm"));
  dbedtsjxj->setText(money("sjxj"));
  lbl_bm->setText(text("bm"));
  lbl_tm->setText(text("tm"));
  lbl_pm->setText(text("pm"));
  lbl_dw->setText(text("dw"));
  lbl_guige->setText(text("guige"));
  lbl_sj->setText(money("sj"));
  lbl_hyj->setText(money("hyj"));
}

void TFormSale::placeGoodsFields(int perRow) {
  for (auto [caption, value] : std::as_const(goodsFields_)) {
    goodsGrid_->removeWidget(caption);
    goodsGrid_->removeWidget(value);
  }
  for (int i = 0; i < goodsFields_.size(); ++i) {
    // The name alone on the first row, across the panel.
    const int row = i == 0 ? 0 : 1 + (i - 1) / perRow, col = i == 0 ? 0 : (i - 1) % perRow;
    goodsGrid_->addWidget(goodsFields_[i].first, row, col * 2, Qt::AlignRight);
    goodsGrid_->addWidget(goodsFields_[i].second, row, col * 2 + 1, 1, i == 0 ? perRow * 2 - 1 : 1);
  }
  for (int c : {1, 3, 5}) goodsGrid_->setColumnStretch(c, c < perRow * 2 ? 1 : 0);
}

void TFormSale::arrange(bool compact) {
  TFormSaleBase::arrange(compact);
  // On a small screen the top row wraps (the card box goes to the right column), the goods
  // panel takes two fields a row, and the buttons leave the right column for a row under the sale.
  if (compact) {
    right_->removeWidget(buttonPanel_);
    bottom_->addWidget(buttonPanel_);
    arrangeButtons(5, true);
    for (QPushButton* b : std::as_const(buttons_)) b->setMinimumHeight(32);
    arrangeCardBox(3);
    top_->removeWidget(grp1);
    right_->insertWidget(1, grp1);
    placeGoodsFields(2);
    rightWidget_->setFixedWidth(230);
    layout()->setContentsMargins(6, 6, 6, 6);
  } else {
    bottom_->removeWidget(buttonPanel_);
    right_->removeWidget(grp1);
    top_->addWidget(grp1, 1);
    right_->insertWidget(2, buttonPanel_);
    arrangeButtons(2);
    for (QPushButton* b : std::as_const(buttons_)) b->setMinimumHeight(b == shoukuan_ ? 46 : 34);
    arrangeCardBox(2);
    placeGoodsFields(3);
    rightWidget_->setFixedWidth(300);
    layout()->setContentsMargins(11, 11, 11, 11);
  }
}

void TFormSale::closing() { display_.close(); }

}  // namespace kelvo::frontdesk
