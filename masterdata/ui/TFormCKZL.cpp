/*
 * Three Qt windows over WarehouseLogic: the list TFormCKZL, its edit dialog TFormEditCKZL, and the
 * picker TFormSelectCK. The list builds a grid with the four limit columns and keeps a hidden key
 * box in step with the current row. Add and edit open the dialog with a callback into the logic,
 * and the dialog closes only when that callback returns true. The picker shows number and name
 * only and keeps the chosen ckid in a visible box. It accepts through OK, row activation or Enter,
 * but only when chosen() has a value.
 */
#include "masterdata/ui/TFormCKZL.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/ui/NumberBoxes.h"
#include "foundation/ui/Keys.h"
#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "masterdata/ui/FormKit.h"

namespace kelvo {

namespace {
// limits is false for the picker, which shows just number and name.
QList<GridColumn> warehouseColumns(bool limits) {
  using F = GridColumn::Format;
  QList<GridColumn> c{
      {"ckid", QStringLiteral("仓库编号"), F::Text, GridColumn::Footer::None, 100},
      {"ckname", QStringLiteral("仓库名称"), F::Text, GridColumn::Footer::None, 160}};
  if (limits)
    c << GridColumn{"upsl", QStringLiteral("最高提醒库存数量"), F::Quantity,
                    GridColumn::Footer::None, 130}
      << GridColumn{"downsl", QStringLiteral("最低提醒库存数量"), F::Quantity,
                    GridColumn::Footer::None, 130}
      << GridColumn{"upje", QStringLiteral("最高提醒库存金额"), F::Money, GridColumn::Footer::None,
                    130}
      << GridColumn{"downje", QStringLiteral("最低提醒库存金额"), F::Money,
                    GridColumn::Footer::None, 130};
  return c;
}
}  // namespace

TFormEditCKZL::TFormEditCKZL(OkHandler onOk, QWidget* parent)
    : QDialog(parent), onOk_(std::move(onOk)) {
  setObjectName(QStringLiteral("TFormEditCKZL"));
  setWindowTitle(QStringLiteral("编辑仓库资料"));
  edt_ckid = new QLineEdit(this);
  edt_ckid->setObjectName(QStringLiteral("edt_ckid"));
  edt_ckname = new QLineEdit(this);
  edt_ckname->setObjectName(QStringLiteral("edt_ckname"));
  // All four limits use ui::moneyBox, the quantity limits included.
  edt_upsl = ui::moneyBox(this, "edt_upsl");
  edt_downsl = ui::moneyBox(this, "edt_downsl");
  edt_upje = ui::moneyBox(this, "edt_upje");
  edt_downje = ui::moneyBox(this, "edt_downje");
  auto* ok = ui::picButton(this, QStringLiteral("确定"), "btn_ok", QStringLiteral("ok.png"));
  auto* cancel =
      ui::picButton(this, QStringLiteral("取消"), "btn_CANCEL", QStringLiteral("cancel.png"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("编号"), edt_ckid);
  form->addRow(QStringLiteral("名称"), edt_ckname);
  form->addRow(QStringLiteral("最高提醒库存数量"), edt_upsl);
  form->addRow(QStringLiteral("最低提醒库存数量"), edt_downsl);
  form->addRow(QStringLiteral("最高提醒库存金额"), edt_upje);
  form->addRow(QStringLiteral("最低提醒库存金额"), edt_downje);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // Only the name box is filtered: Enter there runs pressOk, just like the OK button.
  edt_ckname->installEventFilter(this);
  connect(ok, &QPushButton::clicked, this, &TFormEditCKZL::pressOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

WarehouseFields TFormEditCKZL::fields() const {
  return {edt_ckid->text(),    edt_ckname->text(), edt_upsl->value(),
          edt_downsl->value(), edt_upje->value(),  edt_downje->value()};
}

void TFormEditCKZL::setFields(const WarehouseFields& f) {
  edt_ckid->setText(f.ckid);
  edt_ckname->setText(f.ckname);
  edt_upsl->setValue(f.upsl);
  edt_downsl->setValue(f.downsl);
  edt_upje->setValue(f.upje);
  edt_downje->setValue(f.downje);
}

void TFormEditCKZL::pressOk() {
  // onOk_ shows its own messages. On false the dialog stays open with everything typed still in
  // place.
  if (onOk_(fields())) accept();
}

bool TFormEditCKZL::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edt_ckname && ui::isEnter(event)) {
    // The Enter is consumed, so it does not also reach the line edit or the dialog's default
    // handling.
    pressOk();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

TFormCKZL::TFormCKZL(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt), logic_(session.db(), prompt) {
  setObjectName(QStringLiteral("TFormCKZL"));
  setWindowTitle(QStringLiteral("仓库资料"));
  auto* bar = new QHBoxLayout;
  auto button = [&](const QString& text, const char* name, const QString& pic,
                    void (TFormCKZL::*slot)()) {
    auto* b = ui::picButton(this, text, name, pic);
    connect(b, &QPushButton::clicked, this, slot);
    bar->addWidget(b);
  };
  button(QStringLiteral("新增"), "btn_add", QStringLiteral("add.png"), &TFormCKZL::add);
  button(QStringLiteral("修改"), "btn_edit", QStringLiteral("edit.png"), &TFormCKZL::edit);
  button(QStringLiteral("删除"), "btn_del", QStringLiteral("del.png"), &TFormCKZL::remove);
  button(QStringLiteral("刷新"), "btn_refresh", QStringLiteral("refresh.png"), &TFormCKZL::refresh);
  bar->addStretch();
  auto* close =
      ui::picButton(this, QStringLiteral("退出"), "btn_close", QStringLiteral("close.png"));
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  bar->addWidget(close);

  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns(warehouseColumns(true));
  dbedtckid = ui::keyEdit(this, "dbedtckid", false);
  // dbedtckid follows the current row, but remove and edit read the grid directly.
  connect(DBGridEh1, &DataGrid::currentRowChanged, this, [this] {
    dbedtckid->setText(DBGridEh1->currentValue(QStringLiteral("ckid")).toString());
  });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(DBGridEh1, 1);
  layout->addWidget(dbedtckid);
  // The list is loaded during construction. A DbError is shown and the grid stays empty.
  refresh();
}

void TFormCKZL::refresh() {
  try {
    DBGridEh1->setData(logic_.list());
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
  // This runs even after a failed load, so the key box always matches whatever the grid holds.
  dbedtckid->setText(DBGridEh1->currentValue(QStringLiteral("ckid")).toString());
}

void TFormCKZL::add() {
  TFormEditCKZL dlg([this](const WarehouseFields& f) { return logic_.add(f); }, this);
  // The list reloads only after a successful add; cancelling leaves it as it was.
  if (dlg.exec() == QDialog::Accepted) refresh();
}

void TFormCKZL::edit() {
  // With no current row nothing happens, not even a message.
  if (!DBGridEh1->hasCurrent()) return;
  auto value = [this](const char* f) { return DBGridEh1->currentValue(QString::fromLatin1(f)); };
  TFormEditCKZL dlg([this](const WarehouseFields& f) { return logic_.edit(f); }, this);
  // The limits are read from the grid cells as doubles; a null cell becomes 0.
  dlg.setFields({value("ckid").toString(), value("ckname").toString(), value("upsl").toDouble(),
                 value("downsl").toDouble(), value("upje").toDouble(), value("downje").toDouble()});
  // The key cannot be changed, because WarehouseLogic::edit finds the row by ckid.
  dlg.edt_ckid->setEnabled(false);
  // The result is ignored and the grid is not reloaded here, so edited values show only after 刷新.
  dlg.exec();
}

void TFormCKZL::remove() {
  if (!DBGridEh1->hasCurrent()) return;
  // The list reloads only when the logic reports a deletion.
  if (logic_.remove(DBGridEh1->currentValue(QStringLiteral("ckid")).toString())) refresh();
}

TFormSelectCK::TFormSelectCK(Session& session, Prompt& prompt, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormSelectCK"));
  setWindowTitle(QStringLiteral("选择仓库"));
  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns(warehouseColumns(false));
  dbedtckid = ui::keyEdit(this, "dbedtckid", true);
  auto* ok = ui::picButton(this, QStringLiteral("确定"), "btn_ok", QStringLiteral("ok.png"));
  auto* cancel =
      ui::picButton(this, QStringLiteral("取消"), "btn_close", QStringLiteral("cancel.png"));
  connect(ok, &QPushButton::clicked, this, &TFormSelectCK::pressOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(DBGridEh1, &DataGrid::currentRowChanged, this, [this] {
    dbedtckid->setText(DBGridEh1->currentValue(QStringLiteral("ckid")).toString());
  });
  connect(DBGridEh1, &DataGrid::activated, this, &TFormSelectCK::pressOk);
  DBGridEh1->view()->installEventFilter(this);
  dbedtckid->installEventFilter(this);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("已选中："), this));
  bottom->addWidget(dbedtckid, 1);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DBGridEh1, 1);
  layout->addLayout(bottom);
  resize(400, 360);
  try {
    // The picker makes a temporary WarehouseLogic just to read the list; it keeps no logic object
    // of its own.
    DBGridEh1->setData(WarehouseLogic(session.db(), prompt).list());
  } catch (const DbError& e) {
    prompt.dbError(e.text());
  }
  dbedtckid->setText(DBGridEh1->currentValue(QStringLiteral("ckid")).toString());
}

std::optional<PickedCode> TFormSelectCK::chosen() const {
  // Both a non-empty key text and a current row are required, so an empty list gives nullopt.
  if (dbedtckid->text().isEmpty() || !DBGridEh1->hasCurrent()) return std::nullopt;
  return PickedCode{dbedtckid->text(),
                    DBGridEh1->currentValue(QStringLiteral("ckname")).toString()};
}

void TFormSelectCK::pressOk() {
  // With nothing chosen the dialog simply stays open, with no message.
  if (chosen()) accept();
}

bool TFormSelectCK::eventFilter(QObject* watched, QEvent* event) {
  // Enter is consumed in the grid view and in the key box. It goes on to pressOk only when the
  // list has rows, so Enter in an empty list does nothing.
  if (ui::isEnter(event)) {
    if (DBGridEh1->data().rowCount() > 0) pressOk();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

TFormEditCKZL::~TFormEditCKZL() {
  // The signals are cut here, before the member widgets are destroyed along with the dialog.
  ui::detachChildren(this);
}

TFormCKZL::~TFormCKZL() {
  ui::detachChildren(this);
}

TFormSelectCK::~TFormSelectCK() {
  ui::detachChildren(this);
}

}  // namespace kelvo
