/*
 * Builds the tender maintenance window and the dialog that edits one tender. TFormSKFS loads the
 * tenders from TenderLogic into a DataGrid and adds a display column with each kind's name. Add
 * and edit open TFormEditSKFS with an OkHandler that calls logic_.add or logic_.edit; the dialog
 * accepts only when that handler returns true, and the list is then refreshed. fields and
 * setFields convert between the dialog's widgets and a Tender, and kindChanged allows change to be
 * given only when the kind is cash. Database errors while listing are shown through Prompt instead
 * of being propagated.
 */
#include "masterdata/ui/TFormSKFS.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "masterdata/ui/FormKit.h"

namespace kelvo {

TFormEditSKFS::TFormEditSKFS(OkHandler onOk, QWidget* parent)
    : QDialog(parent), onOk_(std::move(onOk)) {
  setObjectName(QStringLiteral("TFormEditSKFS"));
  setWindowTitle(QStringLiteral("编辑收款方式"));
  edt_code = new QLineEdit(this);
  edt_code->setObjectName(QStringLiteral("edt_code"));
  edt_code->setMaxLength(10);
  edt_name = new QLineEdit(this);
  edt_name->setObjectName(QStringLiteral("edt_name"));
  edt_name->setMaxLength(20);
  cbb_kind = new QComboBox(this);
  cbb_kind->setObjectName(QStringLiteral("cbb_kind"));
  // Each item's data holds the numeric kind, so fields() and setFields() work through currentData
  // and findData and do not depend on the item order Cash, Other, CardBalance.
  for (int k : {Tender::Cash, Tender::Other, Tender::CardBalance})
    cbb_kind->addItem(TenderLogic::kindName(k), k);
  // Index 1 is Tender::Other, so a new tender starts as non-cash and the kindChanged call below
  // leaves the change box cleared and disabled.
  cbb_kind->setCurrentIndex(1);
  edt_sortno = new QSpinBox(this);
  edt_sortno->setObjectName(QStringLiteral("edt_sortno"));
  edt_sortno->setRange(0, 999);
  auto check = [this](const char* name, const QString& text) {
    auto* c = new QCheckBox(text, this);
    c->setObjectName(QString::fromLatin1(name));
    // The regular expression removes a mnemonic suffix of the form "(&" plus one character plus
    // ")", so "可以找零(&G)" gets the accessible name "可以找零".
    c->setAccessibleName(QString(text).remove(QRegularExpression(QStringLiteral("\\(&.\\)"))));
    return c;
  };
  chk_givechange = check("chk_givechange", QStringLiteral("可以找零(&G)"));
  chk_opendrawer = check("chk_opendrawer", QStringLiteral("收款时打开钱箱(&D)"));
  chk_refund = check("chk_refund", QStringLiteral("可用于退款(&R)"));
  chk_counted = check("chk_counted", QStringLiteral("交班时清点(&C)"));
  chk_active = check("chk_active", QStringLiteral("启用(&A)"));
  chk_active->setChecked(true);

  auto* form = new QFormLayout;
  auto row = [&](const QString& caption, QWidget* field) {
    auto* l = new QLabel(caption, this);
    // The buddy lets the label's mnemonic, such as the B in "编号(&B)", move focus to the field.
    l->setBuddy(field);
    field->setAccessibleName(
        QString(caption).remove(QRegularExpression(QStringLiteral("\\(&.\\)"))));
    form->addRow(l, field);
  };
  row(QStringLiteral("编号(&B)"), edt_code);
  row(QStringLiteral("名称(&N)"), edt_name);
  row(QStringLiteral("类型(&T)"), cbb_kind);
  row(QStringLiteral("顺序(&S)"), edt_sortno);
  form->addRow(QString(), chk_givechange);
  form->addRow(QString(), chk_opendrawer);
  form->addRow(QString(), chk_refund);
  form->addRow(QString(), chk_counted);
  form->addRow(QString(), chk_active);
  auto* note = new QLabel(
      QStringLiteral("类型“银行卡及其他”包括微信、支付宝等本机不处理的收款；只有现金可以找零。"),
      this);
  note->setWordWrap(true);

  auto* ok = ui::picButton(this, QStringLiteral("确定"), "btn_ok", QStringLiteral("ok.png"));
  auto* cancel =
      ui::picButton(this, QStringLiteral("取消"), "btn_CANCEL", QStringLiteral("cancel.png"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &TFormEditSKFS::pressOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cbb_kind, &QComboBox::currentIndexChanged, this, &TFormEditSKFS::kindChanged);
  // Called once by hand because the signal fires only on later changes, and the default kind must
  // already set the change box's state.
  kindChanged();
  setMaximumWidth(480);
}

// Leaving cash clears and disables the box. Returning to cash enables it again but does not check
// it.
void TFormEditSKFS::kindChanged() {
  // Change comes only out of cash.
  const bool cash = cbb_kind->currentData().toInt() == Tender::Cash;
  if (!cash) chk_givechange->setChecked(false);
  chk_givechange->setEnabled(cash);
}

Tender TFormEditSKFS::fields() const {
  Tender t;
  t.code = edt_code->text().trimmed();
  t.name = edt_name->text().trimmed();
  t.kind = cbb_kind->currentData().toInt();
  t.givechange = chk_givechange->isChecked();
  t.opendrawer = chk_opendrawer->isChecked();
  t.refund = chk_refund->isChecked();
  t.counted = chk_counted->isChecked();
  t.sortno = edt_sortno->value();
  t.active = chk_active->isChecked();
  return t;
}

void TFormEditSKFS::setFields(const Tender& t) {
  edt_code->setText(t.code);
  edt_name->setText(t.name);
  // findData returns -1 for a kind that is not in the list, and qMax turns that into index 0,
  // which is Cash.
  cbb_kind->setCurrentIndex(qMax(0, cbb_kind->findData(t.kind)));
  edt_sortno->setValue(t.sortno);
  chk_givechange->setChecked(t.givechange);
  chk_opendrawer->setChecked(t.opendrawer);
  chk_refund->setChecked(t.refund);
  chk_counted->setChecked(t.counted);
  chk_active->setChecked(t.active);
  // Runs after the checkboxes are set. Changing the index above may already have called
  // kindChanged before givechange was restored, so a stored non-cash tender with givechange true
  // would otherwise end up checked.
  kindChanged();
}

// When the handler returns false, the dialog stays open with what was entered, so the user can
// correct it and press OK again.
void TFormEditSKFS::pressOk() {
  if (onOk_(fields())) accept();
}

TFormSKFS::TFormSKFS(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent), prompt_(prompt), logic_(session.db(), prompt) {
  setObjectName(QStringLiteral("TFormSKFS"));
  setWindowTitle(QStringLiteral("收款方式"));
  auto* bar = new QHBoxLayout;
  // Each toolbar button is wired straight to a member slot and appended to the bar in the order of
  // the calls.
  auto button = [&](const QString& text, const char* name, const QString& pic,
                    void (TFormSKFS::*slot)()) {
    auto* b = ui::picButton(this, text, name, pic);
    connect(b, &QPushButton::clicked, this, slot);
    bar->addWidget(b);
  };
  button(QStringLiteral("新增"), "btn_add", QStringLiteral("add.png"), &TFormSKFS::add);
  button(QStringLiteral("修改"), "btn_edit", QStringLiteral("edit.png"), &TFormSKFS::edit);
  button(QStringLiteral("停用"), "btn_stop", QStringLiteral("del.png"), &TFormSKFS::deactivate);
  button(QStringLiteral("刷新"), "btn_refresh", QStringLiteral("refresh.png"), &TFormSKFS::refresh);
  bar->addStretch();
  auto* close =
      ui::picButton(this, QStringLiteral("退出"), "btn_close", QStringLiteral("close.png"));
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  bar->addWidget(close);

  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns({{"code", QStringLiteral("编号"), F::Text, Foot::None, 60},
                         {"name", QStringLiteral("名称"), F::Text, Foot::None, 110},
                         {"kindname", QStringLiteral("类型"), F::Text, Foot::None, 110},
                         {"givechange", QStringLiteral("找零"), F::Flag, Foot::None, 50},
                         {"opendrawer", QStringLiteral("开钱箱"), F::Flag, Foot::None, 60},
                         {"refund", QStringLiteral("可退款"), F::Flag, Foot::None, 60},
                         {"counted", QStringLiteral("交班清点"), F::Flag, Foot::None, 70},
                         {"sortno", QStringLiteral("顺序"), F::Integer, Foot::None, 50},
                         {"active", QStringLiteral("启用"), F::Flag, Foot::None, 50}});
  // Activating a row, for example by double-clicking it, opens it for editing just as the edit
  // button does.
  connect(DBGridEh1, &DataGrid::activated, this, &TFormSKFS::edit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(DBGridEh1, 1);
  resize(760, 420);
  refresh();
}

// The grid is replaced only when the read succeeds. After a DbError it keeps its old rows.
void TFormSKFS::refresh() {
  try {
    RowSet rows = logic_.list();
    // The kind by its name beside the stored number.
    QStringList cols = rows.columns();
    cols << QStringLiteral("kindname");
    QList<QVariantList> out;
    const int kind = rows.columnIndex(QStringLiteral("kind"));
    // takeRows moves the rows out of rows. Each row gets its kind name appended, so it lines up
    // with "kindname" at the end of cols.
    for (QVariantList r : rows.takeRows()) {
      r << TenderLogic::kindName(r.value(kind).toInt());
      out << r;
    }
    DBGridEh1->setData(RowSet(cols, out));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

// Reads the grid's current row. Flags are stored as integers and any nonzero value counts as true.
// The braces fill Tender in its member order, so the field list must follow that order.
Tender TFormSKFS::current() const {
  auto v = [this](const char* f) { return DBGridEh1->currentValue(QString::fromLatin1(f)); };
  return Tender{
      v("code").toString(),         v("name").toString(),         v("kind").toInt(),
      v("givechange").toInt() != 0, v("opendrawer").toInt() != 0, v("refund").toInt() != 0,
      v("counted").toInt() != 0,    v("sortno").toInt(),          v("active").toInt() != 0};
}

void TFormSKFS::add() {
  TFormEditSKFS dlg([this](const Tender& t) { return logic_.add(t); }, this);
  // The suggested order number puts the new tender last, for example 5 when the grid shows 4
  // tenders.
  dlg.edt_sortno->setValue(DBGridEh1->data().rowCount() + 1);
  if (dlg.exec() == QDialog::Accepted) refresh();
}

void TFormSKFS::edit() {
  // With no current row there is nothing to edit, so nothing opens.
  if (!DBGridEh1->hasCurrent()) return;
  TFormEditSKFS dlg([this](const Tender& t) { return logic_.edit(t); }, this);
  dlg.setFields(current());
  dlg.edt_code->setReadOnly(true);  // sales name the tender by its code
  if (dlg.exec() == QDialog::Accepted) refresh();
}

void TFormSKFS::deactivate() {
  if (!DBGridEh1->hasCurrent()) return;
  // The grid is refreshed only when the logic reports that the deactivation took effect.
  if (logic_.deactivate(current().code)) refresh();
}

TFormEditSKFS::~TFormEditSKFS() {
  ui::detachChildren(this);
}

TFormSKFS::~TFormSKFS() {
  ui::detachChildren(this);
}

}  // namespace kelvo
