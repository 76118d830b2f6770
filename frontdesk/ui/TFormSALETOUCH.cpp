/*
 * A touch-driven sale screen built on TFormSaleBase. On the left are a paged grid of category
 * panels and a paged grid of goods panels; on the right are the shared sale fields, the sale grid,
 * the total and the buttons. The panels are made once at the largest count and reused.
 * showCategories and showGoods fill the first page's worth of them from the categories_ and goods_
 * row sets at the current page and hide the rest. Choosing a category reloads goods_ and goes back
 * to its first page, and touching a goods panel hands that panel's stored code to the sale logic.
 */
#include "frontdesk/ui/TFormSALETOUCH.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "frontdesk/ui/CheckoutDialogs.h"

namespace kelvo::frontdesk {

namespace {
// Stylesheets for the chosen category, for the other categories, and for goods panels, whose
// colour changes while pressed.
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

// A touch panel's lines, centred: the first (a name) is cut to the panel's width with "…"
// and then shows whole in the tooltip; the others (code, price) are short.
class TouchPanel : public QPushButton {
public:
  using QPushButton::QPushButton;
  // The full lines are kept so that fit can cut the name again whenever the width or font changes.
  void setLines(const QStringList& lines) {
    lines_ = lines;
    fit();
  }

protected:
  void resizeEvent(QResizeEvent* e) override {
    QPushButton::resizeEvent(e);
    fit();
  }
  void changeEvent(QEvent* e) override {
    QPushButton::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) fit();
  }

private:
  void fit() {
    QStringList shown = lines_;
    QString whole;
    if (!shown.isEmpty()) {
      // 8 pixels are left for the panel's frame, and a panel not yet laid out (width 0) gets width
      // 0 instead of a negative one.
      shown[0] = fontMetrics().elidedText(lines_[0], Qt::ElideRight, std::max(0, width() - 8));
      // The tooltip stays empty when the name fits, so only a cut name shows one.
      if (shown[0] != lines_[0]) whole = lines_[0];
    }
    const QString text = shown.join(QLatin1Char('\n'));
    if (text != this->text()) setText(text);
    if (whole != toolTip()) setToolTip(whole);
  }
  QStringList lines_;
};
}  // namespace

TFormSALETOUCH::TFormSALETOUCH(Session& session, Prompt& prompt, QWidget* parent)
    : TFormSaleBase(session, prompt, true, parent) {
  setObjectName(QStringLiteral("TFormSALETOUCH"));
  setWindowTitle(QStringLiteral("前台销售-触摸模式"));

  DBCtrlGrid_type = new QWidget(this);
  DBCtrlGrid_type->setObjectName(QStringLiteral("DBCtrlGrid_type"));
  auto* tg = new QGridLayout(DBCtrlGrid_type);
  tg->setContentsMargins(0, 0, 0, 0);
  // Ten panels are made for the full 5x2 grid; the compact 3x2 grid uses the first six of them.
  for (int i = 0; i < kTypeColumns * kTypeRows; ++i) {
    auto* b = new TouchPanel(DBCtrlGrid_type);
    b->setObjectName(QStringLiteral("pnl_type%1").arg(i));
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(48);
    b->setMinimumWidth(60);
    fixedCell(b);
    QFont f = b->font();
    f.setPointSize(14);
    b->setFont(f);
    // The panel's index is turned into a category row through the current page: panel 3 on page 1
    // with 10 a page is row 13.
    connect(b, &QPushButton::clicked, this, [this, i] { chooseCategory(categoryPage_ * categoriesPerPage() + i); });
    tg->addWidget(b, i / kTypeColumns, i % kTypeColumns);
    typePanels_ << b;
  }
  dbedtlbid = new QLineEdit(this);
  dbedtlbid->setObjectName(QStringLiteral("dbedtlbid"));
  // The hidden box holds the chosen category's lbid.
  dbedtlbid->hide();

  DBCtrlGrid_goods = new QWidget(this);
  DBCtrlGrid_goods->setObjectName(QStringLiteral("DBCtrlGrid_goods"));
  auto* gg = new QGridLayout(DBCtrlGrid_goods);
  gg->setContentsMargins(0, 0, 0, 0);
  gg->setSpacing(4);
  // Thirty-five panels for the full 5x7 grid; the compact 3x5 grid uses fifteen.
  for (int i = 0; i < kGoodsColumns * kGoodsRows; ++i) {
    auto* b = new TouchPanel(DBCtrlGrid_goods);
    b->setObjectName(QStringLiteral("pnl_goods%1").arg(i));
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(50);
    b->setMinimumWidth(60);
    fixedCell(b);
    b->setStyleSheet(QString::fromLatin1(kGoods));
    QFont f = b->font();
    f.setPointSize(11);
    b->setFont(f);
    // The code is read from the panel when it is clicked, so a panel reused on another page adds
    // the goods it shows now; an empty code does nothing.
    connect(b, &QPushButton::clicked, this, [this, b] { guarded([&] { touchGoods(b->property("bm").toString()); }); });
    gg->addWidget(b, i / kGoodsColumns, i % kGoodsColumns);
    goodsPanels_ << b;
  }
  // A null slot connects nothing, so the caller can connect its own handler.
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
    // The arrow stops at page 0 but redraws either way.
    if (categoryPage_ > 0) --categoryPage_;
    showCategories();
  });
  connect(btn_typeDown, &QPushButton::clicked, this, [this] {
    // With 23 categories and 10 a page, page 2 (rows 20 to 22) is the last, because 3 x 10 = 30 is
    // not below 23.
    if ((categoryPage_ + 1) * categoriesPerPage() < categories_.rowCount()) ++categoryPage_;
    showCategories();
  });
  for (auto* b : {btn_typeUp, btn_typeDown}) {
    // The arrows keep their room while hidden, so the category grid does not shift when paging
    // starts or stops.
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
  goodsSide_ = new QWidget(this);
  left_ = new QVBoxLayout(goodsSide_);
  left_->setContentsMargins(0, 0, 0, 0);
  // The category row and the goods grid share the height 2 to 7.
  left_->addLayout(typeRow, 2);
  left_->addWidget(DBCtrlGrid_goods, 7);
  left_->addLayout(pages);
  // The shop and last-sale panels under the goods: the sale grid keeps the height.
  infoRow_ = new QHBoxLayout;
  infoPanel_ = makeInfoPanel();
  lastPanel_ = makePreviousSalePanel();
  infoRow_->addWidget(infoPanel_, 3);
  infoRow_->addWidget(lastPanel_, 2);
  left_->addLayout(infoRow_);

  grp1->hide();  // the card kind is not shown on this screen
  totalRow_ = new QHBoxLayout;
  auto* totalCaption = new QLabel(QStringLiteral("合计"), this);
  QFont tf = totalCaption->font();
  tf.setPointSize(18);
  totalCaption->setFont(tf);
  totalRow_->addWidget(totalCaption);
  totalRow_->addWidget(lbl_total, 1);
  right_ = new QVBoxLayout;
  right_->addWidget(makeSaleFields());
  spreadSaleFields();
  DBGridEh1->setMinimumHeight(200);
  right_->addWidget(DBGridEh1, 1);
  right_->addLayout(totalRow_);
  buttonPanel_ = makeButtonPanel(5);
  right_->addWidget(buttonPanel_);

  auto* layout = new QVBoxLayout(this);
  columns_ = new QHBoxLayout;
  // The goods panels give up width to the sale: the amount (小计) stays in view.
  columns_->addWidget(goodsSide_, 2);
  columns_->addLayout(right_, 3);
  layout->addLayout(columns_, 1);
  // On a small screen the buttons and the shop's fields leave for rows along the foot.
  foot_ = new QVBoxLayout;
  foot_->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(foot_);

  // The window takes the screen's usable area before it is maximised, so it has that size even
  // where the maximised state is not applied.
  if (QScreen* s = screen()) setGeometry(s->availableGeometry());
  setWindowState(Qt::WindowMaximized);
  try {
    // If the load fails, categories_ stays empty and the screen still opens, with no panels.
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
  // A small screen: three panels across, the buttons in two rows along the foot with the
  // shop's fields under them, the last sale's figures beside the total. Every target stays
  // at least 40 pixels high.
  const int firstGoods = goodsPage_ * goodsPerPage();
  typeColumns_ = compact ? kSmallTypeColumns : kTypeColumns;
  goodsColumns_ = compact ? kSmallGoodsColumns : kGoodsColumns;
  goodsRows_ = compact ? kSmallGoodsRows : kGoodsRows;
  placePanels(static_cast<QGridLayout*>(DBCtrlGrid_type->layout()), typePanels_, typeColumns_, typeRows_);
  placePanels(static_cast<QGridLayout*>(DBCtrlGrid_goods->layout()), goodsPanels_, goodsColumns_, goodsRows_);
  // The chosen category and the first goods shown stay in view.
  categoryPage_ = std::max(category_, 0) / categoriesPerPage();
  goodsPage_ = firstGoods / goodsPerPage();

  // Each movable widget is taken out of every place it could be before it is added again, so
  // switching back and forth never places it twice.
  for (QWidget* w : {infoPanel_, lastPanel_}) infoRow_->removeWidget(w);
  for (QWidget* w : {infoPanel_, buttonPanel_}) foot_->removeWidget(w);
  right_->removeWidget(buttonPanel_);
  totalRow_->removeWidget(lastPanel_);
  if (compact) {
    foot_->addWidget(buttonPanel_);
    foot_->addWidget(infoPanel_);
    totalRow_->insertWidget(0, lastPanel_);
    // Two rows of seven, 收款 at their end across both and wider.
    for (QPushButton* b : std::as_const(buttons_)) buttonGrid_->removeWidget(b);
    int i = 0;
    for (QPushButton* b : std::as_const(buttons_))
      if (b != shoukuan_) buttonGrid_->addWidget(b, i / 7, i % 7), ++i;
    buttonGrid_->addWidget(shoukuan_, 0, 7, 2, 1);
    // The seven ordinary columns get stretch 2 and the 收款 column 3, so it is half as wide again.
    for (int c = 0; c < 8; ++c) buttonGrid_->setColumnStretch(c, c < 7 ? 2 : 3);
    columns_->setStretch(0, 0);
    columns_->setStretch(1, 1);
    // A fixed width sets both the minimum and the maximum, so the wide branch resets both.
    goodsSide_->setFixedWidth(kSmallGoodsSide);
    layout()->setContentsMargins(4, 4, 4, 4);
  } else {
    infoRow_->addWidget(infoPanel_, 3);
    infoRow_->addWidget(lastPanel_, 2);
    right_->addWidget(buttonPanel_);
    for (int c = 0; c < buttonGrid_->columnCount(); ++c) buttonGrid_->setColumnStretch(c, 0);
    arrangeButtons(5);
    columns_->setStretch(0, 2);
    columns_->setStretch(1, 3);
    goodsSide_->setMinimumWidth(0);
    goodsSide_->setMaximumWidth(QWIDGETSIZE_MAX);
    // The wide screen returns to the style's default margins.
    layout()->unsetContentsMargins();
  }
  splitButtonTexts(compact);
  placeInfoFields(compact);
  sizePreviousSaleFields(compact);
  for (QPushButton* b : typePanels_) {
    b->setMinimumHeight(compact ? 40 : 48);
    QFont f = b->font();
    f.setPointSize(compact ? 12 : 13);
    b->setFont(f);
  }
  for (QPushButton* b : goodsPanels_) {
    b->setMinimumHeight(compact ? 48 : 50);
    QFont f = b->font();
    f.setPointSize(10);  // three lines in a panel of the least height
    b->setFont(f);
  }
  for (QPushButton* b : {btn_typeUp, btn_typeDown}) b->setMaximumWidth(compact ? 28 : 36);
  // A negative spacing gives the style's default.
  DBCtrlGrid_type->layout()->setSpacing(compact ? 4 : -1);
  for (QPushButton* b : {btn_PAGEUP, btn_PAGEDOWN, btn_typeUp, btn_typeDown}) b->setMinimumHeight(compact ? 40 : 48);
  for (QPushButton* b : std::as_const(buttons_)) b->setMinimumHeight(b == shoukuan_ ? (compact ? 44 : 52) : (compact ? 44 : 42));
  DBGridEh1->setMinimumHeight(compact ? 120 : 200);
  // The page sizes have changed, so both grids are filled again.
  showCategories();
  showGoods();
}

void TFormSALETOUCH::placePanels(QGridLayout* grid, const QList<QPushButton*>& panels, int columns, int rows) {
  // Panels past columns x rows are hidden. The ones kept are only placed, and showCategories or
  // showGoods decide whether they show.
  for (QPushButton* b : panels) grid->removeWidget(b);
  for (int i = 0; i < panels.size(); ++i) {
    if (i < columns * rows) grid->addWidget(panels[i], i / columns, i % columns);
    else panels[i]->hide();
  }
  // Rows and columns left empty by a smaller grid take no room.
  for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnStretch(c, c < columns ? 1 : 0);
  for (int r = 0; r < grid->rowCount(); ++r) grid->setRowStretch(r, r < rows ? 1 : 0);
}

void TFormSALETOUCH::showCategories() {
  const int per = categoriesPerPage();
  for (int i = 0; i < typePanels_.size(); ++i) {
    const int row = categoryPage_ * per + i;
    auto* b = static_cast<TouchPanel*>(typePanels_[i]);
    // Panels past the page size are in the list but not in the grid, so they stay hidden whatever
    // rows remain.
    const bool has = i < per && row < categories_.rowCount();
    b->setVisible(has);
    if (!has) continue;
    b->setLines({categories_.value(row, QStringLiteral("lbname")).toString()});
    b->setStyleSheet(QString::fromLatin1(row == category_ ? kSelected : kCategory));
  }
  // The arrows show only when the categories do not fit on one page.
  const bool paged = categories_.rowCount() > per;
  btn_typeUp->setVisible(paged);
  btn_typeDown->setVisible(paged);
}

void TFormSALETOUCH::chooseCategory(int row) {
  // A row outside the categories, such as one from an empty list, changes nothing.
  if (row < 0 || row >= categories_.rowCount()) return;
  category_ = row;
  const QString lbid = categories_.value(row, QStringLiteral("lbid")).toString();
  dbedtlbid->setText(lbid);
  try {
    goods_ = logic_.categoryGoods(lbid);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    // After a failure the goods are emptied, so the previous category's goods are not shown under
    // the new choice.
    goods_ = RowSet();
  }
  // A new category always starts at its first page of goods.
  goodsPage_ = 0;
  showCategories();
  showGoods();
}

void TFormSALETOUCH::showGoods() {
  const int per = goodsPerPage();
  for (int i = 0; i < goodsPanels_.size(); ++i) {
    const int row = goodsPage_ * per + i;
    auto* b = static_cast<TouchPanel*>(goodsPanels_[i]);
    if (i >= per || row >= goods_.rowCount()) {
      b->setVisible(false);
      // A hidden panel's code is cleared, so it stops pointing at goods from another page.
      b->setProperty("bm", QString());
      continue;
    }
    const QString bm = goods_.value(row, QStringLiteral("bm")).toString();
    b->setProperty("bm", bm);
    // Three lines: the name, the code, and the selling price to two decimals.
    b->setLines({goods_.value(row, QStringLiteral("pm")).toString(), bm,
                 QStringLiteral("售价:%1").arg(Money::fromVariant(goods_.value(row, QStringLiteral("sj"))).toString(2))});
    b->setVisible(true);
  }
  btn_PAGEUP->setEnabled(goodsPage_ > 0);
  // For example, with 40 goods and 35 a page, page 0 enables 下页 (35 < 40) and page 1 disables it
  // (70 is not below 40).
  btn_PAGEDOWN->setEnabled((goodsPage_ + 1) * per < goods_.rowCount());
}

void TFormSALETOUCH::pageUp() {
  if (goodsPage_ > 0) --goodsPage_;
  showGoods();
}

void TFormSALETOUCH::pageDown() {
  if ((goodsPage_ + 1) * goodsPerPage() < goods_.rowCount()) ++goodsPage_;
  showGoods();
}

void TFormSALETOUCH::touchGoods(const QString& bm) {
  // An empty code, as on a cleared panel, adds nothing.
  if (bm.isEmpty()) return;
  logic_.enterPanel(bm);
  syncFromLogic();
  // After the goods is added, edt_tm is emptied and given the focus, so the next keyed entry
  // starts there.
  edt_tm->clear();
  edt_tm->setFocus();
}

}  // namespace kelvo::frontdesk
