/*
 * This dialog edits one goods line: its quantity, price and amount. The amounts_ object keeps the
 * three values consistent, the line edits parse into it, and showAmounts writes its values back
 * into the boxes. pressOk first takes in any text the user has not yet left, then checks the
 * quantity against the kind's rule through AddGoodsLogic, and only then accepts. After that,
 * line() reports the goods code, the three amounts and the retail price. A "more" button toggles a
 * history grid that is loaded on demand, and an event filter on the boxes selects their text on
 * focus and moves Enter through the open boxes to OK.
 */
#include "bills/ui/TFormAddGoods.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Keys.h"
#include "masterdata/ui/FormKit.h"

namespace kelvo {

TFormAddGoods::TFormAddGoods(Session& session, Prompt& prompt, const QString& billKind,
                             const GoodsLineInput& in, bool frontDesk, QWidget* parent)
    : QDialog(parent),
      session_(session),
      prompt_(prompt),
      kind_(billKind),
      frontDesk_(frontDesk),
      bm_(in.bm),
      sj_(in.sj) {
  setObjectName(QStringLiteral("TFormAddGoods"));
  setWindowTitle(QStringLiteral("增加商品"));
  auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setAlignment(Qt::AlignRight);
    e->installEventFilter(this);
    return e;
  };
  // Outside the front desk the retail price is read again from the database. On a DbError the
  // error is shown and the caller's sj_ stays, so the dialog still opens.
  if (!frontDesk) {
    // The current retail price, whatever the caller showed.
    try {
      sj_ = AddGoodsLogic::retailPrice(session.db(), in.bm);
    } catch (const DbError& e) {
      prompt.dbError(e.text());
    }
  }
  // A zero price shows as "0"; any other price shows with two decimals.
  lbl_sj = label("lbl_sj", sj_.isZero() ? QStringLiteral("0") : sj_.toString(2));
  edt_sl = edit("edt_sl");
  edt_jj = edit("edt_jj");
  edt_xj = edit("edt_xj");
  // A missing quantity counts as zero, and a missing amount is price times quantity. For example,
  // a price of 2.50 with no quantity gives an amount of 0. Only the price box is filled in that
  // case, so the quantity and amount boxes start empty.
  amounts_.jj = in.jj;
  amounts_.sl = in.sl.value_or(Money());
  amounts_.xj = in.xj.value_or(amounts_.jj * amounts_.sl);
  showAmounts(in.sl.has_value(), true, in.sl.has_value());

  auto* info = new QGridLayout;
  auto row = [&](int r, int c, const QString& caption, QWidget* w) {
    auto* l = new QLabel(caption, this);
    if (qobject_cast<QLineEdit*>(w)) l->setBuddy(w);  // the box is known by its label
    info->addWidget(l, r, c * 2);
    info->addWidget(w, r, c * 2 + 1);
    return l;
  };
  row(0, 0, QStringLiteral("编码："), label("lbl_bm", in.bm));
  row(0, 1, QStringLiteral("条码："), label("lbl_tm", in.tm));
  row(1, 0, QStringLiteral("名称："), label("lbl_pm", in.pm));
  row(1, 1, QStringLiteral("单位："), label("lbl_dw", in.dw));
  row(2, 0, QStringLiteral("规格："), label("lbl_guige", in.guige));
  row(2, 1, QStringLiteral("零售价："), lbl_sj);
  row(3, 0, QStringLiteral("数量："), edt_sl);
  // The kind's options: which boxes show, and their captions.
  const GoodsLineDialog& o = in.options;
  // When the kind gives no caption, the price box is labelled "进货价".
  QLabel* priceCaption = row(3, 1, o.priceCaption.isEmpty() ? QStringLiteral("进货价") : o.priceCaption, edt_jj);
  QLabel* amountCaption = row(4, 0, QStringLiteral("小计："), edt_xj);
  // The read-only purchase price row appears only when the kind names a caption for it.
  if (!o.purchaseCaption.isEmpty())
    row(4, 1, o.purchaseCaption, label("lbl_jj", in.purchasePrice.toString(2)));
  // Disabled leaves the price box visible but not editable, while Hidden removes both the box and
  // its caption.
  if (o.price == GoodsLineDialog::Price::Disabled) edt_jj->setEnabled(false);
  if (o.price == GoodsLineDialog::Price::Hidden) {
    edt_jj->hide();
    priceCaption->hide();
  }
  if (o.amountHidden) {
    edt_xj->hide();
    amountCaption->hide();
  }

  auto* ok = ui::picButton(this, QStringLiteral("确定&O"), "btn_ok", QStringLiteral("ok.png"));
  btn_ok_ = ok;
  ok->setAutoDefault(true);  // Enter on the focused button confirms
  auto* cancel =
      ui::picButton(this, QStringLiteral("取消&C"), "btn_CANCEL", QStringLiteral("cancel.png"));
  btn_MORE = ui::picButton(this, QStringLiteral("更多&M"), "btn_MORE");
  btn_MORE->setToolTip(in.moreHint);
  connect(ok, &QPushButton::clicked, this, &TFormAddGoods::pressOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_MORE, &QPushButton::clicked, this, &TFormAddGoods::toggleHistory);
  // Quantity and price are recomputed when editing finishes (on leaving the box or pressing
  // Enter). The amount is recomputed on each keystroke through textEdited, which setText does not
  // emit, so showAmounts never triggers it again.
  connect(edt_sl, &QLineEdit::editingFinished, this, &TFormAddGoods::quantityOrPriceEntered);
  connect(edt_jj, &QLineEdit::editingFinished, this, &TFormAddGoods::quantityOrPriceEntered);
  connect(edt_xj, &QLineEdit::textEdited, this, &TFormAddGoods::amountEdited);

  using F = GridColumn::Format;
  pnl3 = new QWidget(this);
  pnl3->setObjectName(QStringLiteral("pnl3"));
  // The history grid sits in pnl3, which stays hidden until toggled. The caption of its last
  // column depends on the kind and on the front-desk flag.
  DBGridEh1 = new DataGrid(pnl3);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns({
      {"bm", QStringLiteral("编码"), F::Text, GridColumn::Footer::None, 70},
      {"tm", QStringLiteral("条码"), F::Text, GridColumn::Footer::None, 110},
      {"pm", QStringLiteral("名称"), F::Text, GridColumn::Footer::None, 140},
      {"sl", QStringLiteral("数量"), F::Quantity, GridColumn::Footer::None, 60},
      {"jj", QStringLiteral("进价"), F::Money, GridColumn::Footer::None, 70},
      {"ctime", QStringLiteral("日期"), F::DateTime, GridColumn::Footer::None, 140},
      {"vname", AddGoodsLogic::partnerTitle(billKind, frontDesk), F::Text, GridColumn::Footer::None,
       120},
  });
  auto* pl = new QVBoxLayout(pnl3);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(DBGridEh1);
  pnl3->hide();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btn_MORE);
  btn_MORE->setVisible(!o.moreHidden);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(info);
  layout->addLayout(buttons);
  layout->addWidget(pnl3, 1);
  // The dialog is 520 wide and only as tall as the layout needs without the history panel.
  resize(520, sizeHint().height());
  edt_sl->setFocus();
}

// Each flag rewrites one box from amounts_. The quantity and amount boxes both use formatQuantity,
// and only the price box uses formatPrice.
void TFormAddGoods::showAmounts(bool quantity, bool price, bool amount) {
  if (quantity) edt_sl->setText(formatQuantity(amounts_.sl));
  if (price) edt_jj->setText(formatPrice(amounts_.jj));
  if (amount) edt_xj->setText(formatQuantity(amounts_.xj));
}

void TFormAddGoods::quantityOrPriceEntered() {
  // An unreadable entry falls back to the value it replaced.
  if (const auto sl = parseAmountText(edt_sl->text())) amounts_.sl = *sl;
  if (const auto jj = parseAmountText(edt_jj->text())) amounts_.jj = *jj;
  // amounts_ recomputes from the newly read quantity and price, and then all three boxes show the
  // result.
  amounts_.quantityOrPriceEntered();
  showAmounts(true, true, true);
}

// Text that cannot be read yet is ignored while typing. Only the price box is rewritten, so the
// amount box keeps exactly what is being typed.
void TFormAddGoods::amountEdited(const QString& text) {
  const auto xj = parseAmountText(text);
  if (!xj) return;
  amounts_.amountTyped(*xj);
  showAmounts(false, true, false);
}

void TFormAddGoods::pressOk() {
  // Texts typed but not yet left (an accelerator keeps the focus where it is).
  if (edt_sl->text() != formatQuantity(amounts_.sl) || edt_jj->text() != formatPrice(amounts_.jj))
    quantityOrPriceEntered();
  // An Ignored verdict returns silently and leaves the dialog open. A Refused verdict shows its
  // message and also stays open.
  const auto check = AddGoodsLogic::checkQuantity(kind_, amounts_.sl, frontDesk_);
  if (check.verdict == AddGoodsLogic::Verdict::Ignored) return;
  if (check.verdict == AddGoodsLogic::Verdict::Refused) {
    prompt_.inform(check.message);
    return;
  }
  accept();
}

// sj_ is either the retail price read again from the database or the one the caller passed in for
// the front desk.
GoodsLine TFormAddGoods::line() const {
  return {bm_, amounts_.sl, amounts_.jj, amounts_.xj, sj_};
}

// A second press hides the grid, clears its rows and shrinks the dialog. Each time the grid is
// opened, its rows are loaded again.
void TFormAddGoods::toggleHistory() {
  if (pnl3->isVisible()) {
    pnl3->hide();
    DBGridEh1->setData(RowSet());
    resize(width(), minimumSizeHint().height());
    return;
  }
  // For kinds without a history, the button does nothing.
  if (!AddGoodsLogic::hasHistory(kind_, frontDesk_)) return;
  try {
    DBGridEh1->setData(AddGoodsLogic::history(session_.db(), kind_, bm_, frontDesk_));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return;
  }
  pnl3->show();
  // The dialog grows to at least 760 wide and 200 taller to make room for the grid.
  resize(qMax(width(), 760), height() + 200);
}

// Only the line edits have this filter installed, by the edit lambda; every other object goes to
// the base class.
bool TFormAddGoods::eventFilter(QObject* watched, QEvent* event) {
  auto* e = qobject_cast<QLineEdit*>(watched);
  if (!e) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::FocusIn ||
      (e == edt_xj && event->type() == QEvent::MouseButtonRelease)) {
    // The singleShot with a zero delay runs selectAll after the focus or click has been handled,
    // since that handling would otherwise place the cursor and drop the selection. The amount box
    // also selects its text on a mouse release.
    QTimer::singleShot(0, e, &QLineEdit::selectAll);
  } else if (event->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(event)->key();
    if (ui::isEnterKey(k)) {
      // Enter in the quantity or price box commits the value as editingFinished would. The amount
      // box has already committed on each keystroke.
      if (e != edt_xj) quantityOrPriceEntered();
      // Quantity, price, amount as far as they are there to type in; then the OK button,
      // where the next Enter confirms.
      auto open = [](QLineEdit* box) { return box->isVisibleTo(box->window()) && box->isEnabled(); };
      QWidget* next = btn_ok_;
      // For example, from quantity with the price box hidden and the amount box shown, focus goes
      // to the amount box; from the amount box it goes to OK.
      if (e == edt_sl && open(edt_jj)) next = edt_jj;
      else if ((e == edt_sl || e == edt_jj) && open(edt_xj)) next = edt_xj;
      next->setFocus();
      // Returning true keeps the Enter from reaching the dialog's default button handling.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

TFormAddGoods::~TFormAddGoods() {
  ui::detachChildren(this);
}

}  // namespace kelvo
