/*
 * The "系统设置" dialog shows the SystemSettings values held by logic_ as line edits, two combo boxes,
 * check boxes and two reason lists with one entry per line. display() fills the widgets from a
 * SystemSettingsValues and values() reads them back field by field, so a new setting needs a
 * widget, a line in each of the two and a place in the layout. The constructor loads the values
 * last, once every widget exists. 确定 saves through logic_ and, only on success, applies the skin
 * choice and closes. The discount is checked when its field loses focus and again on save.
 */
#include "backoffice/ui/TFormSysSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/AppConfig.h"
#include "foundation/Prompt.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "foundation/ui/Skin.h"

namespace kelvo {

TFormSysSet::TFormSysSet(Session& session, AppConfig& config, Prompt& prompt, QWidget* parent)
    : QDialog(parent), config_(config), prompt_(prompt), logic_(session, config, prompt) {
  setObjectName(QStringLiteral("TFormSysSet"));
  setWindowTitle(QStringLiteral("系统设置"));
  auto* tabs = new QTabWidget(this);
  auto* page = new QWidget(tabs);
  tabs->addTab(page, QStringLiteral("基本设置"));
  auto* form = new QFormLayout;
  // Each edit's label is its buddy, and the label text doubles as the edit's accessible name.
  auto edit = [this, form](const char* name, const QString& label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    auto* l = new QLabel(label, this);
    l->setBuddy(e);
    e->setAccessibleName(label);
    form->addRow(l, e);
    return e;
  };
  // The item order is the stored value: the current index is saved and restored as a number, so
  // reordering the items changes what each stored value means.
  auto combo = [this, form](const char* name, const QString& label, const QStringList& items) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    auto* l = new QLabel(label, this);
    l->setBuddy(c);
    c->setAccessibleName(label);
    form->addRow(l, c);
    return c;
  };
  edt_machine = edit("edt_machine", QStringLiteral("机器号"));
  edt_sztm = edit("edt_sztm", QStringLiteral("散装条码前缀"));
  edt_jfbl = edit("edt_jfbl", QStringLiteral("每分金额"));
  // Index 0 is no decimals, index 1 is one decimal place.
  cbb_xsws = combo("cbb_xsws", QStringLiteral("前台小数位数"), {QStringLiteral("没有小数"), QStringLiteral("保留一位")});
  edt_zdzk = edit("edt_zdzk", QStringLiteral("前台最低折扣"));
  edt_DM = edit("edt_DM", QStringLiteral("店名"));
  edt_PicPath = edit("edt_PicPath", QStringLiteral("本地图片路径"));
  // Index 0 is cost price, index 1 is latest purchase price.
  cbb_cbhs = combo("cbb_cbhs", QStringLiteral("成本核算方式"), {QStringLiteral("成本价"), QStringLiteral("最新进价")});
  edt_DM->setPlaceholderText(QStringLiteral("空: 前台用程序自带的标题"));
  auto check = [this](const char* name, const QString& text) {
    auto* c = new QCheckBox(text, this);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  chk_skin = check("chk_skin", QStringLiteral("是否启用皮肤"));
  chk_daohang = check("chk_daohang", QStringLiteral("启用导航"));
  chk_SeeMe = check("chk_SeeMe", QStringLiteral("前台只能看自己的收银记录"));
  chk_BXSYYY = check("chk_BXSYYY", QStringLiteral("前台必须输入营业员"));
  chk_TJZSYH = check("chk_TJZSYH", QStringLiteral("特价产品是否允许可以整数优惠"));
  chk_kctx = check("chk_kctx", QStringLiteral("库存提醒"));
  chk_czyy = check("chk_czyy", QStringLiteral("收银特殊操作须填原因（退货密码、低于折扣底线、作废、无销售开钱箱）"));
  mmo_czyylb = new QPlainTextEdit(this);
  mmo_czyylb->setObjectName(QStringLiteral("mmo_czyylb"));
  mmo_czyylb->setAccessibleName(QStringLiteral("可选的原因"));
  mmo_czyylb->setMaximumHeight(80);
  auto* reasonsLabel = new QLabel(QStringLiteral("可选的原因（每行一个）"), this);
  reasonsLabel->setBuddy(mmo_czyylb);
  chk_zdkb = check("chk_zdkb", QStringLiteral("收银时没有开班则自动开班"));
  chk_mdjb = check("chk_mdjb", QStringLiteral("交班盲点（清点后才显示应有金额）"));
  mmo_sfkyy = new QPlainTextEdit(this);
  mmo_sfkyy->setObjectName(QStringLiteral("mmo_sfkyy"));
  mmo_sfkyy->setAccessibleName(QStringLiteral("收付款的原因"));
  mmo_sfkyy->setMaximumHeight(50);
  auto* payReasonsLabel = new QLabel(QStringLiteral("收付款的原因（每行一个）"), this);
  payReasonsLabel->setBuddy(mmo_sfkyy);
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addLayout(form);
  // The check boxes appear in this order; the two shift settings go on a row of their own below.
  for (QCheckBox* c : {chk_skin, chk_daohang, chk_SeeMe, chk_BXSYYY, chk_TJZSYH, chk_kctx, chk_czyy})
    pageLayout->addWidget(c);
  pageLayout->addWidget(reasonsLabel);
  pageLayout->addWidget(mmo_czyylb);
  // Shifts: the two settings on one row, the reasons beside their label (the window fits 1024x768).
  auto* shiftRow = new QHBoxLayout;
  shiftRow->addWidget(chk_zdkb);
  shiftRow->addWidget(chk_mdjb);
  pageLayout->addLayout(shiftRow);
  auto* payReasonsRow = new QHBoxLayout;
  payReasonsRow->addWidget(payReasonsLabel);
  payReasonsRow->addWidget(mmo_sfkyy, 1);
  pageLayout->addLayout(payReasonsRow);
  pageLayout->addStretch();

  btn_ok = new QPushButton(QIcon(programFile(QStringLiteral("pic/ok.png"))), QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_ok->setDefault(true);
  btn_cancel = new QPushButton(QIcon(programFile(QStringLiteral("pic/cancel.png"))), QStringLiteral("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  connect(btn_ok, &QPushButton::clicked, this, &TFormSysSet::confirm);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Leaving the field checks the discount right away instead of waiting for 确定.
  connect(edt_zdzk, &QLineEdit::editingFinished, this, &TFormSysSet::checkDiscount);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addLayout(buttons);

  // Values are loaded only after every widget exists, since display() touches each of them.
  display(logic_.load());
}

void TFormSysSet::display(const SystemSettingsValues& v) {
  edt_machine->setText(v.machine);
  edt_sztm->setText(v.sztm);
  edt_jfbl->setText(v.jfbl);
  cbb_xsws->setCurrentIndex(v.xsws);
  edt_zdzk->setText(v.zdzk);
  edt_DM->setText(v.dm);
  edt_PicPath->setText(v.picpath);
  cbb_cbhs->setCurrentIndex(v.cbhs);
  chk_skin->setChecked(v.skin);
  chk_daohang->setChecked(v.daohang);
  chk_SeeMe->setChecked(v.seeme);
  chk_BXSYYY->setChecked(v.bxsyyy);
  chk_TJZSYH->setChecked(v.tjzsyh);
  chk_kctx->setChecked(v.kctx);
  chk_czyy->setChecked(v.czyy);
  // The lists are shown one entry per line; values() splits the text at newlines again.
  mmo_czyylb->setPlainText(v.czyylb.join(u'\n'));
  chk_zdkb->setChecked(v.zdkb);
  chk_mdjb->setChecked(v.mdjb);
  mmo_sfkyy->setPlainText(v.sfkyy.join(u'\n'));
}

SystemSettingsValues TFormSysSet::values() const {
  SystemSettingsValues v;
  v.machine = edt_machine->text();
  v.sztm = edt_sztm->text();
  v.jfbl = edt_jfbl->text();
  v.xsws = cbb_xsws->currentIndex();
  v.zdzk = edt_zdzk->text();
  v.dm = edt_DM->text();
  v.picpath = edt_PicPath->text();
  v.cbhs = cbb_cbhs->currentIndex();
  v.skin = chk_skin->isChecked();
  v.daohang = chk_daohang->isChecked();
  v.seeme = chk_SeeMe->isChecked();
  v.bxsyyy = chk_BXSYYY->isChecked();
  v.tjzsyh = chk_TJZSYH->isChecked();
  v.kctx = chk_kctx->isChecked();
  v.czyy = chk_czyy->isChecked();
  // QString::split keeps empty parts. An empty box gives a list with one empty string, and a
  // trailing newline adds an empty last entry.
  v.czyylb = mmo_czyylb->toPlainText().split(u'\n');
  v.zdkb = chk_zdkb->isChecked();
  v.mdjb = chk_mdjb->isChecked();
  v.sfkyy = mmo_sfkyy->toPlainText().split(u'\n');
  return v;
}

void TFormSysSet::checkDiscount() {
  // A valid discount returns at once.
  if (SystemSettings::discountValid(edt_zdzk->text())) return;
  prompt_.inform(kDiscountRefused);
  // Focus and selection are set on a later pass of the event loop, so the focus change that ended
  // editing and the message box are both done first.
  QTimer::singleShot(0, edt_zdzk, [e = edt_zdzk] {
    e->setFocus();
    e->selectAll();
  });
}

void TFormSysSet::confirm() {
  // A refused save keeps the dialog open.
  if (!logic_.save(values())) {
    // The discount field is selected only when it is what made the save fail.
    if (!SystemSettings::discountValid(edt_zdzk->text())) {
      edt_zdzk->setFocus();
      edt_zdzk->selectAll();
    }
    return;
  }
  // The look follows at once; a skin that cannot be read leaves the program unskinned.
  if (chk_skin->isChecked())
    skin::apply(skin::fileOf(config_));
  else
    skin::off();
  // The dialog closes only after a successful save.
  accept();
}

}  // namespace kelvo
