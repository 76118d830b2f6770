/*
 * A modal dialog that shows one goods line read-only, with its current prices as currency, and
 * three boxes for the new sale, member and wholesale prices. The constructor fills everything from
 * the input. result() copies the input and overwrites each new price that parses from its box. An
 * event filter on the three boxes turns Enter into a move to the next box and then to OK.
 */
#include "bills/ui/TFormEDITsjtz.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "bills/AddGoods.h"

namespace kelvo {

namespace {

// The yuan sign comes before the amount, which is written to two places.
QString currencyText(Money m) {
  return QStringLiteral("￥") + m.toString(2);
}

}  // namespace

TFormEDITsjtz::TFormEDITsjtz(const PriceLineInput& in, QWidget* parent) : QDialog(parent), in_(in) {
  setObjectName(QStringLiteral("TFormEDITsjtz"));
  setWindowTitle(QStringLiteral("编辑售价调整"));
  setModal(true);

  auto* goods = new QGroupBox(QStringLiteral("商品信息"), this);
  auto* g = new QGridLayout(goods);
  int row = 0;
  // Places caption/value pairs two to a grid row: item n goes to row n/2, in columns 0-1 when n is
  // even and 2-3 when odd, so the fifth item (n=4, 规格) sits at row 2, columns 0 and 1.
  auto info = [&](const char* name, const QString& caption, const QString& value) {
    auto* l = new QLabel(caption, goods);
    auto* v = new QLabel(value, goods);
    v->setObjectName(QString::fromLatin1(name));
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    g->addWidget(l, row / 2, (row % 2) * 2);
    g->addWidget(v, row / 2, (row % 2) * 2 + 1);
    ++row;
  };
  info("lbl_bm", QStringLiteral("编码："), in.bm);
  info("lbl_tm", QStringLiteral("条码："), in.tm);
  info("lbl_pm", QStringLiteral("名称："), in.pm);
  info("lbl_dw", QStringLiteral("单位："), in.dw);
  info("lbl_guige", QStringLiteral("规格："), in.guige);
  info("lbl_jj", QStringLiteral("进价："), currencyText(in.jj));
  info("lbl_sj", QStringLiteral("售价："), currencyText(in.sj));
  info("lbl_hyj", QStringLiteral("会员价："), currencyText(in.hyj));
  info("lbl_pfj", QStringLiteral("批发价："), currencyText(in.pfj));

  auto* prices = new QGroupBox(QStringLiteral("新价格"), this);
  auto* p = new QGridLayout(prices);
  // One validator is shared by all three boxes. It allows up to nine integer digits and at most
  // two decimals, so "123.45" and "7." pass but "1.234" cannot be typed. The pattern also matches
  // an empty box.
  auto* validator = new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("\\d{0,9}(\\.\\d{0,2})?")), this);
  auto box = [&](const char* name, const QString& caption, Money value, int r) {
    auto* l = new QLabel(caption, prices);
    auto* e = new QLineEdit(value.toString(2), prices);
    e->setObjectName(QString::fromLatin1(name));
    e->setValidator(validator);
    e->setAlignment(Qt::AlignRight);
    l->setBuddy(e);
    // Each box's keys pass through eventFilter first, which is where Enter is handled.
    e->installEventFilter(this);
    p->addWidget(l, r, 0);
    p->addWidget(e, r, 1);
    return e;
  };
  edt_newsj = box("edt_newsj", QStringLiteral("售价："), in.newsj, 0);
  edt_newhyj = box("edt_newhyj", QStringLiteral("会员价："), in.newhyj, 1);
  edt_newpfj = box("edt_newpfj", QStringLiteral("批发价："), in.newpfj, 2);

  btn_OK = new QPushButton(QStringLiteral("确定&O"), this);
  btn_OK->setObjectName(QStringLiteral("btn_OK"));
  btn_CANCEL = new QPushButton(QStringLiteral("取消&C"), this);
  btn_CANCEL->setObjectName(QStringLiteral("btn_CANCEL"));
  // Neither button takes Enter as an auto-default; Enter in a price box is left to eventFilter
  // instead of accepting the dialog.
  btn_OK->setAutoDefault(false);
  btn_CANCEL->setAutoDefault(false);
  connect(btn_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btn_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_OK);
  buttons->addWidget(btn_CANCEL);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(goods);
  layout->addWidget(prices);
  layout->addLayout(buttons);
  // Focus starts in the sale price box with its text selected, so typing replaces the old value.
  edt_newsj->setFocus();
  edt_newsj->selectAll();
}

PriceLineInput TFormEDITsjtz::result() const {
  PriceLineInput out = in_;
  // Every field other than the three new prices is copied from in_ unchanged.
  if (const auto v = parseAmountText(edt_newsj->text())) out.newsj = *v;
  if (const auto v = parseAmountText(edt_newhyj->text())) out.newhyj = *v;
  if (const auto v = parseAmountText(edt_newpfj->text())) out.newpfj = *v;
  return out;
}

bool TFormEDITsjtz::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(event)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      // Enter moves on, as Tab does; from the last box to "确定".
      if (watched == edt_newsj)
        edt_newhyj->setFocus();
      else if (watched == edt_newhyj)
        edt_newpfj->setFocus();
      else
        btn_OK->setFocus();
      // Returning true consumes the key, so neither the box nor the dialog sees it.
      return true;
    }
  }
  // Every other event goes on to the base handling.
  return QDialog::eventFilter(watched, event);
}

}  // namespace kelvo
