/*
 * Builds the till's three shift dialogs on ShiftLogic: opening a shift with a float, a cash pay-in
 * or pay-out with a reason, and closing a shift with a counted amount per tender. Each dialog owns
 * its own ShiftLogic and reports to the user through Prompt. Its accept() checks the typed amounts
 * with amountOf before calling the logic, and it closes the dialog only when the logic reports
 * success. The close dialog reads the current shift, the blind-count flag and the per-tender
 * figures once, when it is built. Its denomination spin boxes feed the first cash tender's count
 * box, every count edit refreshes the differences, and accept() gathers counts() in figure order,
 * closes the shift and prints the report.
 */
#include "frontdesk/ui/ShiftDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/Prompt.h"
#include "foundation/ReportPrint.h"
#include "foundation/Session.h"

namespace kelvo::frontdesk {
namespace {

QLineEdit* amountEdit(QWidget* parent, const char* name, const QString& accessible) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setAccessibleName(accessible);
  e->setAlignment(Qt::AlignRight);
  return e;
}

// A blank box reads as zero rather than as an error; any other text goes to Money::parse, and
// callers treat an empty result as a bad amount and ask for a correct one.
std::optional<Money> amountOf(const QLineEdit* e) {
  const QString t = e->text().trimmed();
  if (t.isEmpty()) return Money();
  return Money::parse(t);
}

// The OK button takes the caller's label, and both buttons get fixed object names so they can be
// looked up later; TFormJB uses this to disable OK when there is no open shift.
QDialogButtonBox* okCancel(QDialog* d, const QString& ok) {
  auto* box = new QDialogButtonBox(d);
  auto* b = box->addButton(ok, QDialogButtonBox::AcceptRole);
  b->setObjectName(QStringLiteral("btn_ok"));
  auto* c = box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  c->setObjectName(QStringLiteral("btn_cancel"));
  QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return box;
}

}  // namespace

TFormKB::TFormKB(Session& session, Prompt& prompt, QWidget* parent)
    : QDialog(parent), logic_(session, prompt), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormKB"));
  setWindowTitle(QStringLiteral("开班"));
  auto* grid = new QGridLayout;
  auto* lbl = new QLabel(QStringLiteral("备用金"), this);
  edt_float = amountEdit(this, "edt_float", QStringLiteral("备用金"));
  lbl->setBuddy(edt_float);
  grid->addWidget(lbl, 0, 0);
  grid->addWidget(edt_float, 0, 1);
  auto* hint = new QLabel(QStringLiteral("默认为上一班次的备用金，可按实点金额修改"), this);
  grid->addWidget(hint, 1, 0, 1, 2);
  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addWidget(okCancel(this, QStringLiteral("开班")));
  // If the previous shift's float cannot be read, the box starts at 0.00 rather than failing the
  // dialog; selecting the text lets the first keystroke replace it.
  try {
    edt_float->setText(logic_.carriedFloat().toString(2));
  } catch (const DbError&) {
    edt_float->setText(QStringLiteral("0.00"));
  }
  edt_float->selectAll();
}

// logic_.open returns the new shift's id; an empty id keeps the dialog open, and openedShift()
// later tells the caller which shift was opened.
void TFormKB::accept() {
  const auto f = amountOf(edt_float);
  if (!f) {
    prompt_.inform(QStringLiteral("请输入正确的金额"));
    return;
  }
  opened_ = logic_.open(*f);
  if (!opened_.isEmpty()) QDialog::accept();
}

TFormSFK::TFormSFK(Session& session, Prompt& prompt, QWidget* parent)
    : QDialog(parent), logic_(session, prompt), prompt_(prompt) {
  setObjectName(QStringLiteral("TFormSFK"));
  setWindowTitle(QStringLiteral("收付款"));
  rb_in = new QRadioButton(QStringLiteral("收款(放入钱箱)"), this);
  rb_in->setObjectName(QStringLiteral("rb_in"));
  rb_out = new QRadioButton(QStringLiteral("付款(从钱箱取出)"), this);
  rb_out->setObjectName(QStringLiteral("rb_out"));
  rb_out->setChecked(true);
  auto* grid = new QGridLayout;
  grid->addWidget(rb_in, 0, 0);
  grid->addWidget(rb_out, 0, 1);
  auto* la = new QLabel(QStringLiteral("金额"), this);
  edt_amount = amountEdit(this, "edt_amount", QStringLiteral("金额"));
  la->setBuddy(edt_amount);
  grid->addWidget(la, 1, 0);
  grid->addWidget(edt_amount, 1, 1);
  auto* lr = new QLabel(QStringLiteral("原因"), this);
  cbb_reason = new QComboBox(this);
  cbb_reason->setObjectName(QStringLiteral("cbb_reason"));
  cbb_reason->setAccessibleName(QStringLiteral("原因"));
  lr->setBuddy(cbb_reason);
  // A database error leaves the reason list empty instead of stopping the dialog.
  try {
    cbb_reason->addItems(logic_.reasons());
  } catch (const DbError&) {
  }
  // No reason is preselected, so currentText() stays empty until one is picked.
  cbb_reason->setCurrentIndex(-1);
  grid->addWidget(lr, 2, 0);
  grid->addWidget(cbb_reason, 2, 1);
  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addWidget(okCancel(this, QStringLiteral("确定")));
  edt_amount->setFocus();
}

void TFormSFK::accept() {
  const auto a = amountOf(edt_amount);
  if (!a) {
    prompt_.inform(QStringLiteral("请输入正确的金额"));
    return;
  }
  // A checked rb_in means money goes into the drawer. Direction, amount and reason go to payInOut,
  // and the dialog closes only when it returns true.
  if (logic_.payInOut(rb_in->isChecked(), *a, cbb_reason->currentText())) QDialog::accept();
}

TFormJB::TFormJB(Session& session, Prompt& prompt, const QString& receiptPrinter, QWidget* parent)
    : QDialog(parent), logic_(session, prompt), prompt_(prompt), receiptPrinter_(receiptPrinter) {
  setObjectName(QStringLiteral("TFormJB"));
  setWindowTitle(QStringLiteral("交班"));
  // A read failure is shown but the dialog still opens, with no shift id, which keeps OK disabled.
  try {
    shiftId_ = logic_.current();
    if (!shiftId_.isEmpty()) {
      // The blind flag and the figures are read only for an open shift; otherwise figures_ stays
      // empty and no tender rows are built.
      blind_ = logic_.blindCount();
      figures_ = logic_.figures();
    }
  } catch (const DbError& e) {
    prompt.dbError(e.text());
  }
  auto* v = new QVBoxLayout(this);
  auto* title = new QLabel(
      shiftId_.isEmpty() ? shift::kNoShift : QStringLiteral("班次：%1").arg(shiftId_), this);
  v->addWidget(title);

  // Cash by denomination; typing a total instead is as good.
  auto* cashBox = new QGroupBox(QStringLiteral("现金清点(张数)"), this);
  auto* cg = new QGridLayout(cashBox);
  const auto& d = shift::denominations();
  for (int i = 0; i < d.size(); ++i) {
    // Denominations below Money::fromUnits(10000) are labelled with one decimal and the others
    // with none.
    auto* l = new QLabel(d[i].toString(d[i] < Money::fromUnits(10000) ? 1 : 0), cashBox);
    auto* s = new QSpinBox(cashBox);
    s->setObjectName(QStringLiteral("spn_%1").arg(i));
    s->setRange(0, 99999);
    s->setAccessibleName(QStringLiteral("面额%1张数").arg(l->text()));
    l->setBuddy(s);
    // Four denominations share a row, each as a label and spin box pair, so denomination i sits in
    // row i/4, columns 2*(i%4) and 2*(i%4)+1; for example, i = 5 lands in row 1, columns 2 and 3.
    cg->addWidget(l, i / 4, (i % 4) * 2);
    cg->addWidget(s, i / 4, (i % 4) * 2 + 1);
    connect(s, &QSpinBox::valueChanged, this, &TFormJB::piecesChanged);
    pieces_ << s;
  }
  v->addWidget(cashBox);

  auto* tg = new QGridLayout;
  tg->addWidget(new QLabel(QStringLiteral("付款方式"), this), 0, 0);
  tg->addWidget(new QLabel(QStringLiteral("应有"), this), 0, 1);
  tg->addWidget(new QLabel(QStringLiteral("实点"), this), 0, 2);
  tg->addWidget(new QLabel(QStringLiteral("差额"), this), 0, 3);
  int row = 1;
  for (const shift::TenderFigure& f : figures_) {
    auto* name = new QLabel(f.name, this);
    // In a blind count the expected figure is masked until reveal() succeeds.
    auto* exp = new QLabel(blind_ ? QStringLiteral("****") : f.expected.toString(2), this);
    exp->setObjectName(QStringLiteral("lbl_expected_") + f.tender);
    auto* edit = amountEdit(this, "", f.name + QStringLiteral("实点金额"));
    edit->setObjectName(QStringLiteral("edt_counted_") + f.tender);
    // A tender that is not counted is locked at its expected amount, so it closes with no
    // difference; counted_, expected_ and diffs_ stay index-parallel to figures_.
    edit->setEnabled(f.counted);
    if (!f.counted) edit->setText(f.expected.toString(2));
    name->setBuddy(edit);
    auto* diff = new QLabel(this);
    diff->setObjectName(QStringLiteral("lbl_diff_") + f.tender);
    // Room for the largest figures, so none is cut when the count box takes the rest.
    exp->setMinimumWidth(exp->fontMetrics().horizontalAdvance(QStringLiteral("99999.99")) + 8);
    exp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    diff->setMinimumWidth(diff->fontMetrics().horizontalAdvance(QStringLiteral("短款 -99999.99")) + 8);
    diff->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(edit, &QLineEdit::textChanged, this, &TFormJB::showDifferences);
    tg->addWidget(name, row, 0);
    tg->addWidget(exp, row, 1);
    tg->addWidget(edit, row, 2);
    tg->addWidget(diff, row, 3);
    counted_ << edit;
    expected_ << exp;
    diffs_ << diff;
    ++row;
  }
  v->addLayout(tg);
  auto* buttons = new QHBoxLayout;
  if (blind_) {
    auto* show = new QPushButton(QStringLiteral("显示应有"), this);
    show->setObjectName(QStringLiteral("btn_reveal"));
    show->setAutoDefault(false);
    connect(show, &QPushButton::clicked, this, &TFormJB::reveal);
    buttons->addWidget(show);
  }
  buttons->addStretch();
  auto* box = okCancel(this, QStringLiteral("交班"));
  buttons->addWidget(box);
  for (QAbstractButton* b : box->buttons())
    if (b->objectName() == u"btn_ok") b->setEnabled(!shiftId_.isEmpty());
  v->addLayout(buttons);
}

QLineEdit* TFormJB::countedBox(const QString& tender) const {
  return findChild<QLineEdit*>(QStringLiteral("edt_counted_") + tender);
}

QLabel* TFormJB::expectedLabel(const QString& tender) const {
  return findChild<QLabel*>(QStringLiteral("lbl_expected_") + tender);
}

// Every spin box change recomputes the total from all piece counts. Writing it into the count box
// fires textChanged, which refreshes the differences. If no figure has kind 0, the spin boxes
// change nothing.
void TFormJB::piecesChanged() {
  QList<int> n;
  for (QSpinBox* s : pieces_) n << s->value();
  // The first cash tender takes the denominations' total.
  for (int i = 0; i < figures_.size(); ++i)
    if (figures_[i].kind == 0) {
      counted_[i]->setText(shift::denominationTotal(n).toString(2));
      break;
    }
}

// A blank or unreadable box shows no difference rather than a full shortage. The difference is
// counted minus expected: 95.00 counted against 100.00 expected shows "短款 -5.00", and 102.50 shows
// "长款 2.50".
void TFormJB::showDifferences() {
  for (int i = 0; i < figures_.size(); ++i) {
    const auto c = amountOf(counted_[i]);
    if (blind_ || !c || counted_[i]->text().trimmed().isEmpty()) {
      diffs_[i]->clear();
      continue;
    }
    const Money diff = *c - figures_[i].expected;
    diffs_[i]->setText(diff > Money()   ? QStringLiteral("长款 %1").arg(diff.toString(2))
                       : diff < Money() ? QStringLiteral("短款 %1").arg(diff.toString(2))
                                        : QStringLiteral("0.00"));
  }
}

// The expected figures are revealed only after every counted tender has an entry, so the count is
// made before the expected amounts are seen; clearing blind_ lets showDifferences fill the
// difference labels.
void TFormJB::reveal() {
  for (int i = 0; i < figures_.size(); ++i)
    if (figures_[i].counted && counted_[i]->text().trimmed().isEmpty()) {
      prompt_.inform(shift::kCountFirst);
      return;
    }
  blind_ = false;
  for (int i = 0; i < figures_.size(); ++i) expected_[i]->setText(figures_[i].expected.toString(2));
  showDifferences();
}

// One Count per figure, in figure order. Unreadable text becomes zero here, but accept() rejects
// it first. Only the first cash tender carries the denomination detail, matching piecesChanged.
QList<ShiftLogic::Count> TFormJB::counts() const {
  QList<ShiftLogic::Count> out;
  QList<int> n;
  for (QSpinBox* s : pieces_) n << s->value();
  bool cashSeen = false;
  for (int i = 0; i < figures_.size(); ++i) {
    ShiftLogic::Count c;
    c.tender = figures_[i].tender;
    c.counted = amountOf(counted_[i]).value_or(Money());
    if (figures_[i].kind == 0 && !cashSeen) {
      cashSeen = true;
      c.detail = shift::denominationDetail(n);
    }
    out << c;
  }
  return out;
}

// The order is: every count must parse, then the user confirms, then the shift is closed; a failed
// close keeps the dialog open. A print failure after a successful close is only reported, and the
// dialog still accepts because the shift is already closed.
void TFormJB::accept() {
  if (shiftId_.isEmpty()) return;
  for (QLineEdit* e : counted_)
    if (!amountOf(e)) {
      prompt_.inform(QStringLiteral("请输入正确的金额"));
      return;
    }
  if (!prompt_.confirm(QStringLiteral("确定要交班吗？交班后本班次不能再修改。"))) return;
  if (!logic_.close(shiftId_, counts())) return;
  QString error;
  if (!printShiftReport(logic_.lastReport(), receiptPrinter_, &error))
    prompt_.inform(QStringLiteral("已交班，但交班报表打印失败：%1").arg(error));
  QDialog::accept();
}

}  // namespace kelvo::frontdesk
