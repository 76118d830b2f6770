/*
 * Goods edit dialog that gathers a GoodsForm and hands it to GoodsEditor. In Add mode the code box
 * shows goodsmsg::kGenerated and the stop box is hidden. In Edit mode the loaded form is kept in
 * loaded_, so any field the dialog does not show passes through form() unchanged, and the retail,
 * member and wholesale prices become read-only. Enter walks the boxes in a fixed order, Space on
 * the category or vendor box opens a picker, and leaving the barcode box checks it. OK checks
 * typed codes before calling save. A second tab shows the goods picture, with zoom.
 */
#include "masterdata/ui/TFormEditSPZL.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/ui/NumberBoxes.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "foundation/ui/PicButton.h"
#include "masterdata/ui/Pickers.h"

namespace kelvo {
namespace {

// Read-only boxes that show derived values (pinyin, the category and vendor names, the margin) get
// this colour and never take focus.
const char* kYellow = "background-color: #ffff80;";

QLineEdit* lineEdit(QWidget* parent, const char* name, bool readOnly = false, bool yellow = false) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(readOnly);
  if (yellow) {
    e->setStyleSheet(QString::fromLatin1(kYellow));
    e->setFocusPolicy(Qt::NoFocus);
  }
  return e;
}

}  // namespace

TFormEditSPZL::TFormEditSPZL(Session& session, Prompt& prompt, GoodsEditor::Mode mode, const QString& bm,
                             QWidget* parent)
    : QDialog(parent), session_(session), prompt_(prompt), editor_(session, prompt, mode) {
  setObjectName(QStringLiteral("TFormEditSPZL"));
  setWindowTitle(QStringLiteral("编辑商品资料"));

  pages_ = new QTabWidget(this);
  pages_->addTab(buildBasicPage(), QStringLiteral("基本信息"));
  pages_->addTab(buildPicturePage(), QStringLiteral("图片"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addLayout(buildButtons());
  connectInputs();

  if (mode == GoodsEditor::Mode::Add) {
    // kGenerated means there is no code yet. The nokc check turns it into an empty code before
    // asking.
    edt_bm->setText(goodsmsg::kGenerated);
    chk_stoped->hide();
  } else {
    try {
      // If load finds nothing, the boxes stay at their defaults with no message.
      if (auto f = editor_.load(bm)) fill(*f);
    } catch (const DbError& e) {
      prompt_.dbError(e.text());
    }
    // In Edit mode the prices other than the purchase price cannot be changed in this dialog.
    for (QDoubleSpinBox* b : {edt_sj, edt_hyj, edt_pfj}) b->setReadOnly(true);
    loadPicture();
  }
  // The margin is computed once from the loaded or default prices, and again on each edit of jj or
  // sj.
  updateMargin();
  edt_tm->setFocus();
}

QWidget* TFormEditSPZL::buildBasicPage() {
  auto* basic = new QWidget(pages_);
  auto* grid = new QGridLayout(basic);
  auto label = [basic](const QString& t) { return new QLabel(t, basic); };

  edt_bm = lineEdit(basic, "edt_bm");
  // The code is shown but never typed. form() takes bm from loaded_, which is empty when adding.
  edt_bm->setEnabled(false);
  edt_tm = lineEdit(basic, "edt_tm");
  edt_pm = lineEdit(basic, "edt_pm");
  edt_py = lineEdit(basic, "edt_py", true, true);
  edt_dw = lineEdit(basic, "edt_dw");
  edt_guige = lineEdit(basic, "edt_guige");
  // A code typed and Enter, or Space for the picker: the hint says both.
  edt_lbid = lineEdit(basic, "edt_lbid");
  edt_lbid->setToolTip(QStringLiteral("输入类别编号后回车，或按空格键选择"));
  edt_lbid->setPlaceholderText(QStringLiteral("编号回车/空格选择"));
  edt_lbname = lineEdit(basic, "edt_lbname", true, true);
  btn_selectlb = new QPushButton(QStringLiteral("..."), basic);
  btn_selectlb->setObjectName(QStringLiteral("btn_selectlb"));
  btn_selectlb->setFocusPolicy(Qt::NoFocus);
  btn_selectlb->setMaximumWidth(28);
  edt_vid = lineEdit(basic, "edt_vid");
  edt_vid->setToolTip(QStringLiteral("输入供应商编号后回车，或按空格键选择"));
  edt_vid->setPlaceholderText(QStringLiteral("编号回车/空格选择"));
  edt_vname = lineEdit(basic, "edt_vname", true, true);
  btn_selectvid = new QPushButton(QStringLiteral("..."), basic);
  btn_selectvid->setObjectName(QStringLiteral("btn_selectvid"));
  btn_selectvid->setFocusPolicy(Qt::NoFocus);
  btn_selectvid->setMaximumWidth(28);
  chk_stoped = new QCheckBox(QStringLiteral("停用"), basic);
  chk_stoped->setObjectName(QStringLiteral("chk_stoped"));
  edt_jj = ui::moneyBox(basic, "edt_jj");
  edt_sj = ui::moneyBox(basic, "edt_sj");
  edt_MLL = lineEdit(basic, "edt_MLL", true, true);
  edt_hyj = ui::moneyBox(basic, "edt_hyj");
  edt_pfj = ui::moneyBox(basic, "edt_pfj");
  edt_sx = ui::wholeBox(basic, "edt_sx");
  // New goods start with an upper limit of 100 and a lower limit of 10; in Edit mode fill
  // overwrites both.
  edt_sx->setValue(100);
  edt_xx = ui::wholeBox(basic, "edt_xx");
  edt_xx->setValue(10);
  edt_CG = lineEdit(basic, "edt_CG");
  chk_tj = new QCheckBox(QStringLiteral("特价"), basic);
  chk_tj->setObjectName(QStringLiteral("chk_tj"));
  chk_nokc = new QCheckBox(QStringLiteral("不计库存商品"), basic);
  chk_nokc->setObjectName(QStringLiteral("chk_nokc"));
  chk_sz = new QCheckBox(QStringLiteral("散装  方式"), basic);
  chk_sz->setObjectName(QStringLiteral("chk_sz"));
  cbb_sztype = new QComboBox(basic);
  cbb_sztype->setObjectName(QStringLiteral("cbb_sztype"));
  cbb_sztype->addItems({QStringLiteral("计件"), QStringLiteral("计量")});
  // The default is "计量". The box is enabled only while chk_sz is ticked, through the toggled
  // connection.
  cbb_sztype->setCurrentIndex(1);
  cbb_sztype->setEnabled(false);

  int r = 0;
  grid->addWidget(label(QStringLiteral("编码")), r, 0);
  grid->addWidget(edt_bm, r, 1);
  grid->addWidget(label(QStringLiteral("条码")), r, 2);
  grid->addWidget(edt_tm, r, 3, 1, 2);
  ++r;
  grid->addWidget(label(QStringLiteral("名称")), r, 0);
  grid->addWidget(edt_pm, r, 1);
  grid->addWidget(label(QStringLiteral("拼音")), r, 2);
  grid->addWidget(edt_py, r, 3, 1, 2);
  ++r;
  grid->addWidget(label(QStringLiteral("单位")), r, 0);
  grid->addWidget(edt_dw, r, 1);
  grid->addWidget(label(QStringLiteral("规格")), r, 2);
  grid->addWidget(edt_guige, r, 3, 1, 2);
  ++r;
  grid->addWidget(label(QStringLiteral("类别")), r, 0);
  grid->addWidget(edt_lbid, r, 1);
  grid->addWidget(edt_lbname, r, 2, 1, 2);
  grid->addWidget(btn_selectlb, r, 4);
  ++r;
  grid->addWidget(label(QStringLiteral("供应商")), r, 0);
  grid->addWidget(edt_vid, r, 1);
  grid->addWidget(edt_vname, r, 2, 1, 2);
  grid->addWidget(btn_selectvid, r, 4);
  ++r;
  grid->addWidget(chk_stoped, r, 1);
  ++r;
  grid->addWidget(label(QStringLiteral("进价")), r, 0);
  grid->addWidget(edt_jj, r, 1);
  grid->addWidget(label(QStringLiteral("售价")), r, 2);
  grid->addWidget(edt_sj, r, 3, 1, 2);
  ++r;
  grid->addWidget(label(QStringLiteral("毛利率")), r, 0);
  grid->addWidget(edt_MLL, r, 1);
  grid->addWidget(label(QStringLiteral("会员价")), r, 2);
  grid->addWidget(edt_hyj, r, 3, 1, 2);
  ++r;
  grid->addWidget(label(QStringLiteral("批发价")), r, 0);
  grid->addWidget(edt_pfj, r, 1);
  grid->addWidget(label(QStringLiteral("采购")), r, 2);
  grid->addWidget(edt_CG, r, 3, 1, 2);
  ++r;
  grid->addWidget(label(QStringLiteral("库存上限")), r, 0);
  grid->addWidget(edt_sx, r, 1);
  grid->addWidget(label(QStringLiteral("库存下限")), r, 2);
  grid->addWidget(edt_xx, r, 3, 1, 2);
  ++r;
  auto* flags = new QHBoxLayout;
  flags->addWidget(chk_tj);
  flags->addWidget(chk_nokc);
  flags->addWidget(chk_sz);
  flags->addWidget(cbb_sztype);
  flags->addStretch();
  grid->addLayout(flags, r, 0, 1, 5);
  return basic;

}

QWidget* TFormEditSPZL::buildPicturePage() {
  auto* picPage = new QWidget(pages_);
  auto* picLayout = new QVBoxLayout(picPage);
  imgArea_ = new QScrollArea(picPage);
  img_ = new QLabel(imgArea_);
  img_->setObjectName(QStringLiteral("img_picture"));
  img_->setScaledContents(true);
  // The picture stays at 240 by 240 until loadPicture sets a height that keeps the picture's
  // aspect.
  img_->resize(240, 240);
  imgArea_->setWidget(img_);
  picLayout->addWidget(imgArea_, 1);
  auto* picButtons = new QHBoxLayout;
  auto picButton = [picPage, picButtons](const QString& t, const char* name) {
    auto* b = new QPushButton(t, picPage);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    picButtons->addWidget(b);
    return b;
  };
  auto* btn_da = picButton(QStringLiteral("放大"), "btn_da");
  auto* btn_xiao = picButton(QStringLiteral("缩小"), "btn_xiao");
  auto* btn_open = picButton(QStringLiteral("打开文件"), "btn_open");
  picButtons->addStretch();
  picLayout->addLayout(picButtons);
  connect(btn_da, &QPushButton::clicked, this, [this] { zoom(2.0); });
  connect(btn_xiao, &QPushButton::clicked, this, [this] { zoom(0.5); });
  connect(btn_open, &QPushButton::clicked, this, [this] {
    // Add mode has no code yet, so there is no file to open.
    if (editor_.mode() == GoodsEditor::Mode::Edit)
      QDesktopServices::openUrl(QUrl::fromLocalFile(editor_.picturePath(loaded_.bm)));
  });
  return picPage;

}

QLayout* TFormEditSPZL::buildButtons() {
  btn_ok = ui::picButton(this, QStringLiteral("确定"), "btn_ok", QStringLiteral("ok.png"));
  btn_ok->setToolTip(QStringLiteral("ALT+O"));
  btn_CANCEL = ui::picButton(this, QStringLiteral("取消"), "btn_CANCEL", QStringLiteral("cancel.png"));
  btn_CANCEL->setToolTip(QStringLiteral("ALT+C"));
  // No button acts as the default, so Enter is handled only by eventFilter and never clicks OK by
  // accident.
  for (QPushButton* b : {btn_ok, btn_CANCEL, btn_selectlb, btn_selectvid}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  // The shortcuts click the buttons, so they take the same path as a mouse click.
  new QShortcut(QKeySequence(QStringLiteral("Alt+O")), this, [this] { btn_ok->click(); });
  new QShortcut(QKeySequence(QStringLiteral("Alt+C")), this, [this] { btn_CANCEL->click(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_CANCEL);
  return buttons;

}

void TFormEditSPZL::connectInputs() {
  // Enter walks the boxes in this order; edt_xx jumps to edt_CG, edt_CG presses "确定".
  const QList<QWidget*> order{edt_tm, edt_pm, edt_dw, edt_guige, edt_lbid, edt_vid, chk_stoped, edt_jj, edt_sj,
                              edt_hyj, edt_pfj, edt_sx, edt_xx, edt_CG, chk_tj, chk_nokc, chk_sz, cbb_sztype,
                              btn_ok, btn_CANCEL};
  // focusNextChild in eventFilter follows this tab order, so Enter and Tab move the same way.
  for (int i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
  // Every widget in the list is filtered. edt_tm also gets its FocusOut handled there.
  for (QWidget* w : order) w->installEventFilter(this);

  // The pinyin is recomputed on every name change. fill sets the stored pinyin after the name, so
  // the stored value wins on load.
  connect(edt_pm, &QLineEdit::textChanged, this, [this](const QString& t) { edt_py->setText(editor_.pinyinOf(t)); });
  connect(edt_jj, &QDoubleSpinBox::editingFinished, this, &TFormEditSPZL::updateMargin);
  connect(edt_sj, &QDoubleSpinBox::editingFinished, this, &TFormEditSPZL::updateMargin);
  connect(chk_sz, &QCheckBox::toggled, cbb_sztype, &QWidget::setEnabled);
  // This uses clicked, not toggled, so only the user's click starts the stock check; fill's
  // setChecked does not.
  connect(chk_nokc, &QCheckBox::clicked, this, [this](bool on) {
    if (!on) return;
    try {
      // When checkNotInStock returns false, the tick is removed again.
      if (!editor_.checkNotInStock(edt_bm->text() == goodsmsg::kGenerated ? QString() : edt_bm->text()))
        chk_nokc->setChecked(false);
    } catch (const DbError& e) {
      prompt_.dbError(e.text());
    }
  });
  connect(btn_selectlb, &QPushButton::clicked, this, &TFormEditSPZL::selectCategory);
  connect(btn_selectvid, &QPushButton::clicked, this, &TFormEditSPZL::selectVendor);
  connect(btn_ok, &QPushButton::clicked, this, &TFormEditSPZL::ok);
  connect(btn_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormEditSPZL::fill(const GoodsForm& f) {
  loaded_ = f;
  edt_bm->setText(f.bm);
  edt_tm->setText(f.tm);
  edt_pm->setText(f.pm);
  edt_py->setText(f.py);  // as stored: the person may have corrected it
  edt_dw->setText(f.dw);
  edt_guige->setText(f.guige);
  edt_jj->setValue(f.jj);
  edt_sj->setValue(f.sj);
  edt_hyj->setValue(f.hyj);
  edt_pfj->setValue(f.pfj);
  edt_lbid->setText(f.lbid);
  edt_lbname->setText(f.lbname);
  edt_vid->setText(f.vid);
  edt_vname->setText(f.vname);
  chk_stoped->setChecked(f.stoped);
  chk_nokc->setChecked(f.nokc);
  chk_tj->setChecked(f.tj);
  chk_sz->setChecked(f.sz);
  // A stored sztype of 0 selects 计件; any other value selects 计量.
  cbb_sztype->setCurrentIndex(f.sztype == 0 ? 0 : 1);
  // The limits are rounded to fit the whole-number boxes: 12.6 becomes 13.
  edt_sx->setValue(qRound(f.sx));
  edt_xx->setValue(qRound(f.xx));
  edt_CG->setText(f.CG);
}

GoodsForm TFormEditSPZL::form() const {
  // Starting from loaded_ keeps bm and any field this dialog does not show.
  GoodsForm f = loaded_;
  f.tm = edt_tm->text();
  f.pm = edt_pm->text();
  f.py = edt_py->text();
  f.dw = edt_dw->text();
  f.guige = edt_guige->text();
  f.jj = edt_jj->value();
  f.sj = edt_sj->value();
  f.hyj = edt_hyj->value();
  f.pfj = edt_pfj->value();
  f.lbid = edt_lbid->text();
  f.lbname = edt_lbname->text();
  f.vid = edt_vid->text();
  f.vname = edt_vname->text();
  f.stoped = chk_stoped->isChecked();
  f.nokc = chk_nokc->isChecked();
  f.tj = chk_tj->isChecked();
  f.sz = chk_sz->isChecked();
  // The combo index is stored as sztype: 0 for 计件, 1 for 计量.
  f.sztype = cbb_sztype->currentIndex();
  f.sx = edt_sx->value();
  f.xx = edt_xx->value();
  f.CG = edt_CG->text();
  return f;
}

void TFormEditSPZL::ok() {
  // A code typed and left without Enter is checked here: no goods with an unknown category.
  for (QLineEdit* box : {edt_lbid, edt_vid})
    if (!typedCodeKnown(box)) {
      pages_->setCurrentIndex(0);
      box->setFocus();
      return;
    }
  // interpretText commits text that was typed but not yet parsed, so form() reads the values the
  // user sees.
  edt_jj->interpretText();
  edt_sj->interpretText();
  edt_hyj->interpretText();
  edt_pfj->interpretText();
  edt_sx->interpretText();
  edt_xx->interpretText();
  // save returns the code on success. nullopt keeps the dialog open, with save responsible for any
  // message.
  const std::optional<QString> bm = editor_.save(form());
  if (!bm) return;
  // saved_ keeps the returned code, which may be a newly generated one.
  saved_ = *bm;
  accept();
}

void TFormEditSPZL::selectCategory() {
  if (auto c = pickCategory(this, session_, prompt_)) {
    edt_lbid->setText(c->code);
    edt_lbname->setText(c->name);
    edt_vid->setFocus();
  }
}

void TFormEditSPZL::selectVendor() {
  // The "jh" kind makes the picker list vendors.
  if (auto v = pickPartner(this, session_, prompt_, QStringLiteral("jh"))) {
    edt_vid->setText(v->code);
    edt_vname->setText(v->name);
    edt_jj->setFocus();
  }
}

bool TFormEditSPZL::typedCodeKnown(QLineEdit* box) {
  // One routine serves both code boxes; which name box it fills depends on the box passed in.
  const bool category = box == edt_lbid;
  QLineEdit* name = category ? edt_lbname : edt_vname;
  const QString code = box->text().trimmed();
  // An empty code clears the name and is accepted, so goods may have no category or vendor.
  if (code.isEmpty()) {
    name->clear();
    return true;
  }
  QString found;
  try {
    found = category ? editor_.categoryName(code) : editor_.vendorName(code);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  // An empty name means the code was not found. selectAll lets the next keystrokes replace the bad
  // code.
  if (found.isEmpty()) {
    prompt_.inform(category ? QStringLiteral("没有编号为 %1 的类别，请重新输入或按空格键选择").arg(code)
                            : QStringLiteral("没有编号为 %1 的供应商，请重新输入或按空格键选择").arg(code));
    box->selectAll();
    return false;
  }
  // The trimmed code is written back, so surrounding spaces are not saved.
  box->setText(code);
  name->setText(found);
  return true;
}

void TFormEditSPZL::checkBarcode() {
  // checking_ blocks a nested call while a check is running, for example from focus events raised
  // by its messages.
  if (checking_) return;
  checking_ = true;
  bool free = true;
  try {
    // The current goods code goes along with the barcode text; it is empty when adding.
    free = editor_.checkBarcode(edt_tm->text(), loaded_.bm);
    // The check-digit warning runs only for a barcode that is free.
    if (free) editor_.warnCheckDigit(edt_tm->text());
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
  // After a DbError, free is still true, so the typed barcode stays in the box.
  if (!free) {
    edt_tm->clear();
    edt_tm->setFocus();
  }
  checking_ = false;
}

void TFormEditSPZL::updateMargin() { edt_MLL->setText(marginText(edt_jj->value(), edt_sj->value())); }

bool TFormEditSPZL::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusOut && o == edt_tm) {
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    // A message box or menu taking the focus is not the person leaving the box.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()) checkBarcode();
    // Returning false lets the focus change proceed normally.
    return false;
  }
  if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
  auto* k = static_cast<QKeyEvent*>(e);
  // Only a bare Space opens a picker. Space with a modifier, or Space in any other box, is typed
  // as usual.
  if (k->key() == Qt::Key_Space && k->modifiers() == Qt::NoModifier) {
    if (o == edt_lbid) {
      selectCategory();
      return true;
    }
    if (o == edt_vid) {
      selectVendor();
      return true;
    }
  }
  if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return QDialog::eventFilter(o, e);
  // Enter on OK or Cancel is left to the button itself.
  if (o == btn_ok || o == btn_CANCEL) return QDialog::eventFilter(o, e);
  // An unknown code keeps the focus in its box. A known one falls through and moves on like any
  // other box.
  if ((o == edt_lbid || o == edt_vid) && !typedCodeKnown(static_cast<QLineEdit*>(o))) return true;
  if (o == edt_CG) {
    btn_ok->click();
    return true;
  }
  if (o == edt_xx) edt_CG->setFocus(Qt::TabFocusReason);
  else focusNextChild();
  // The next box starts selected so that typing replaces it, as Tab does.
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(focusWidget())) spin->selectAll();
  else if (auto* line = qobject_cast<QLineEdit*>(focusWidget())) line->selectAll();
  // Returning true consumes the Enter, so no default handling runs after the focus has moved.
  return true;
}

void TFormEditSPZL::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The margin is refreshed on each show, so it matches the current prices.
  updateMargin();
  // The dialog always opens on the first page with the barcode box focused.
  pages_->setCurrentIndex(0);
  edt_tm->setFocus();
}

void TFormEditSPZL::loadPicture() {
  QImageReader reader(editor_.picturePath(loaded_.bm));
  const QImage image = reader.read();
  if (image.isNull()) return;  // a missing or broken picture leaves the page empty
  img_->setPixmap(QPixmap::fromImage(image));
  // The width is fixed at 240 and the height keeps the aspect: an 800×600 picture becomes 240×180.
  // qMax guards against a zero width.
  img_->resize(240, 240 * image.height() / qMax(1, image.width()));
}

void TFormEditSPZL::zoom(double factor) {
  const QSize s = img_->size() * factor;
  // The two buttons pass 2.0 and 0.5. Shrinking below 8 pixels on either side is refused, so
  // halving 10×10 to 5×5 leaves the size unchanged.
  if (s.width() < 8 || s.height() < 8) return;
  img_->resize(s);
}

}  // namespace kelvo
