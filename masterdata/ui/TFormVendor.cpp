/*
 * Provides the supplier and client screens: one implementation serves both roles, and PartnerKind
 * chooses captions, object names and table field names. TFormPartnerList searches through
 * PartnerLogic and shows the rows with stopped partners shaded. For new and changed entries it
 * opens a TFormEditPartner, which passes its fields to an OK handler and closes only when that
 * handler returns true; the list then shows just that partner. TFormSelectVid is the partner
 * picker for a bill kind. It searches as the person types and accepts only a current row that has
 * a code.
 */
#include "masterdata/ui/TFormVendor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/ui/Keys.h"
#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Printing.h"
#include "foundation/ui/WindowMemory.h"
#include "foundation/ui/OperatorBox.h"
#include "masterdata/ui/FormKit.h"

namespace kelvo {

TFormEditPartner::TFormEditPartner(PartnerKind kind, OkHandler onOk, QWidget* parent)
    : QDialog(parent), kind_(kind), onOk_(std::move(onOk)) {
  // The kind decides the captions and object names; the layout is otherwise the same for both.
  const bool vendor = kind == PartnerKind::Vendor;
  setObjectName(vendor ? QStringLiteral("TFormEditVendor") : QStringLiteral("TFormEditClient"));
  setWindowTitle(vendor ? QStringLiteral("编辑供应商资料") : QStringLiteral("编辑客户资料"));
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  edt_id = edit("edt_id");
  edt_name = edit("edt_name");
  edt_addr = edit("edt_addr");
  edt_tel = edit("edt_tel");
  edt_fax = edit("edt_fax");
  edt_man = edit("edt_man");
  edt_remark = edit("edt_remark");
  chk_stoped = new QCheckBox(QStringLiteral("停用"), this);
  chk_stoped->setObjectName(QStringLiteral("chk_stoped"));
  auto* ok = ui::picButton(this, QStringLiteral("确定"), "btn_ok", QStringLiteral("ok.png"));
  auto* cancel =
      ui::picButton(this, QStringLiteral("取消"), "btn_cancel", QStringLiteral("cancel.png"));

  auto* form = new QFormLayout;
  form->addRow(vendor ? QStringLiteral("供应商编号") : QStringLiteral("客户编号"), edt_id);
  form->addRow(vendor ? QStringLiteral("供应商名称") : QStringLiteral("客户名称"), edt_name);
  form->addRow(QStringLiteral("地址"), edt_addr);
  form->addRow(QStringLiteral("电话"), edt_tel);
  form->addRow(QStringLiteral("传真"), edt_fax);
  form->addRow(QStringLiteral("联系人"), edt_man);
  form->addRow(QStringLiteral("备注"), edt_remark);
  form->addRow(QString(), chk_stoped);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // Only the width is set; the dialog keeps its current height.
  resize(380, height());

  // The vendor dialog walks with Enter; the client dialog leaves Enter alone.
  if (vendor)
    for (QLineEdit* e : {edt_id, edt_name, edt_addr, edt_tel, edt_fax, edt_man, edt_remark})
      e->installEventFilter(this);
  connect(ok, &QPushButton::clicked, this, &TFormEditPartner::pressOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The order of the braced values must match PartnerFields' members: id, name, addr, tel, fax, man,
// remark, then the stopped flag.
PartnerFields TFormEditPartner::fields() const {
  return {edt_id->text(),  edt_name->text(), edt_addr->text(),   edt_tel->text(),
          edt_fax->text(), edt_man->text(),  edt_remark->text(), chk_stoped->isChecked()};
}

void TFormEditPartner::setFields(const PartnerFields& f) {
  edt_id->setText(f.id);
  edt_name->setText(f.name);
  edt_addr->setText(f.addr);
  edt_tel->setText(f.tel);
  edt_fax->setText(f.fax);
  edt_man->setText(f.man);
  edt_remark->setText(f.remark);
  chk_stoped->setChecked(f.stoped);
}

void TFormEditPartner::pressOk() {
  // When the handler returns false, the dialog stays open with what was typed.
  if (onOk_(fields())) accept();
}

bool TFormEditPartner::eventFilter(QObject* watched, QEvent* event) {
  // Enter in a field moves focus to the next field in this order. Enter in remark, the last field,
  // presses OK instead, so order.at(i + 1) never runs past the end. Enter is consumed either way,
  // and a watched object outside the list (index -1) just swallows it.
  if (ui::isEnter(event)) {
    const QList<QLineEdit*> order{edt_id,  edt_name, edt_addr,  edt_tel,
                                  edt_fax, edt_man,  edt_remark};
    const int i = order.indexOf(static_cast<QLineEdit*>(watched));
    if (watched == edt_remark)
      pressOk();
    else if (i >= 0)
      order.at(i + 1)->setFocus();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// These constructors only fix the kind, so callers can create a vendor or client dialog by type.
TFormEditVendor::TFormEditVendor(OkHandler onOk, QWidget* parent)
    : TFormEditPartner(PartnerKind::Vendor, std::move(onOk), parent) {}
TFormEditClient::TFormEditClient(OkHandler onOk, QWidget* parent)
    : TFormEditPartner(PartnerKind::Client, std::move(onOk), parent) {}

TFormPartnerList::TFormPartnerList(PartnerKind kind, Session& session, Prompt& prompt,
                                   QWidget* parent)
    : QWidget(parent),
      session_(session),
      prompt_(prompt),
      kind_(kind),
      logic_(session.db(), prompt, kind) {
  const bool vendor = kind == PartnerKind::Vendor;
  setObjectName(vendor ? QStringLiteral("TFormVendor") : QStringLiteral("TFormClient"));
  setWindowTitle(vendor ? QStringLiteral("供应商资料") : QStringLiteral("客户资料"));

  cbb_tiaojian = new QComboBox(this);
  cbb_tiaojian->setObjectName(QStringLiteral("cbb_tiaojian"));
  cbb_tiaojian->addItems(partnerConditions());
  cbb_gjz = new QComboBox(this);
  cbb_gjz->setObjectName(QStringLiteral("cbb_gjz"));
  ui::setOperators(cbb_gjz, partnerOperators());
  edt_neirong = new QLineEdit(this);
  edt_neirong->setObjectName(QStringLiteral("edt_neirong"));
  chk_stoped = new QCheckBox(QStringLiteral("包括停用"), this);
  chk_stoped->setObjectName(QStringLiteral("chk_stoped"));
  // Stopped partners are included by default.
  chk_stoped->setChecked(true);
  // Condition index 0 searches everything, so the operator and content boxes are disabled then; it
  // runs once now to match the starting index.
  auto enableContent = [this] {
    const bool all = cbb_tiaojian->currentIndex() == 0;
    cbb_gjz->setEnabled(!all);
    edt_neirong->setEnabled(!all);
  };
  connect(cbb_tiaojian, &QComboBox::currentIndexChanged, this, enableContent);
  enableContent();

  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel(QStringLiteral("条件"), this));
  search->addWidget(cbb_tiaojian);
  search->addWidget(cbb_gjz);
  search->addWidget(new QLabel(QStringLiteral("内容"), this));
  search->addWidget(edt_neirong, 1);
  search->addWidget(chk_stoped);

  auto* bar = new QHBoxLayout;
  // The lambda captures bar by reference and is used only while the constructor runs.
  auto button = [&](const QString& text, const char* name, const QString& pic,
                    void (TFormPartnerList::*slot)()) {
    auto* b = ui::picButton(this, text, name, pic);
    connect(b, &QPushButton::clicked, this, slot);
    bar->addWidget(b);
  };
  button(QStringLiteral("查找"), "btn_find", QStringLiteral("find.png"), &TFormPartnerList::find);
  // The vendor and client buttons differ only in the case of their object names.
  button(QStringLiteral("新建&A"), vendor ? "btn_ADD" : "btn_add", QStringLiteral("add.png"),
         &TFormPartnerList::add);
  button(QStringLiteral("修改&C"), vendor ? "btn_EDIT" : "btn_edit", QStringLiteral("edit.png"),
         &TFormPartnerList::edit);
  button(QStringLiteral("导出&E"), vendor ? "btn_EXCEL" : "btn_excel", QStringLiteral("excel.png"),
         &TFormPartnerList::exportList);
  button(QStringLiteral("打印&R"), "btn_PRINT", QStringLiteral("print.png"),
         &TFormPartnerList::print);
  bar->addStretch();
  auto* close =
      ui::picButton(this, QStringLiteral("退出"), "btn_close", QStringLiteral("close.png"));
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  bar->addWidget(close);

  using F = GridColumn::Format;
  // The id, name and address field names vary with the kind, so those columns read them from
  // logic_.names(); tel, fax, man, stoped and remark are the same for both.
  const PartnerTable& t = logic_.names();
  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns({
      {t.id, QStringLiteral("编号"), F::Text,
       vendor ? GridColumn::Footer::Count : GridColumn::Footer::None, 80},
      {t.name, vendor ? QStringLiteral("供应商名称") : QStringLiteral("客户名称"), F::Text,
       GridColumn::Footer::None, 180},
      {"tel", QStringLiteral("电话"), F::Text, GridColumn::Footer::None, 110},
      {"fax", QStringLiteral("传真"), F::Text, GridColumn::Footer::None, 110},
      {"man", QStringLiteral("联系人"), F::Text, GridColumn::Footer::None, 80},
      {"stoped", QStringLiteral("停用"), F::Flag, GridColumn::Footer::None, 50},
      {t.addr, QStringLiteral("地址"), F::Text, GridColumn::Footer::None, 200},
      {"remark", QStringLiteral("备注"), F::Text, GridColumn::Footer::None, 0},
  });
  // Rows whose stoped value is nonzero are drawn in the palette's Dark color.
  DBGridEh1->setRowBackground(
      [](const RowSet& rows, int row) {
        return rows.value(row, QStringLiteral("stoped")).toInt() != 0;
      },
      QApplication::palette().color(QPalette::Dark));
  dbedt_id = ui::keyEdit(this, vendor ? "dbedt_vid" : "dbedt_cid", false);
  // dbedt_id follows the current row's code, read through the kind's id field name.
  connect(DBGridEh1, &DataGrid::currentRowChanged, this,
          [this] { dbedt_id->setText(DBGridEh1->currentValue(logic_.names().id).toString()); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addLayout(search);
  layout->addWidget(DBGridEh1, 1);
  layout->addWidget(dbedt_id);
  // The list opens already searched, using the condition controls as they stand after
  // rememberSearch.
  ui::rememberSearch(this, cbb_tiaojian, cbb_gjz, edt_neirong);
  find();
}

void TFormPartnerList::showRows(RowSet rows) {
  DBGridEh1->setData(std::move(rows));
  // dbedt_id is set here as well, from whichever row is current after the data swap.
  dbedt_id->setText(DBGridEh1->currentValue(logic_.names().id).toString());
}

void TFormPartnerList::find() {
  // The condition is passed as its text, and the operator as ui::chosenOperator reads it from
  // cbb_gjz.
  showRows(logic_.search(cbb_tiaojian->currentText(), ui::chosenOperator(cbb_gjz), edt_neirong->text(),
                         chk_stoped->isChecked()));
}

void TFormPartnerList::add() {
  // logic_.add decides whether the new-partner dialog may close.
  auto onOk = [this](const PartnerFields& f) { return logic_.add(f); };
  std::unique_ptr<TFormEditPartner> dlg;
  if (kind_ == PartnerKind::Vendor)
    dlg = std::make_unique<TFormEditVendor>(onOk, this);
  else
    dlg = std::make_unique<TFormEditClient>(onOk, this);
  // A new partner is entered without the stopped box, so its fields carry an unchecked flag.
  dlg->chk_stoped->hide();
  if (dlg->exec() != QDialog::Accepted) return;
  try {
    // After a save, the grid holds only the new partner, looked up by the code typed in the
    // dialog; the earlier search result is replaced.
    showRows(logic_.one(dlg->edt_id->text()));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

void TFormPartnerList::edit() {
  // Both checks inform and return before any dialog opens.
  if (!DBGridEh1->data().isOpen()) {
    prompt_.inform(PartnerLogic::kNotOpenEdit);
    return;
  }
  if (!DBGridEh1->hasCurrent()) {
    prompt_.inform(PartnerLogic::kNothingSelected);
    return;
  }
  const PartnerTable& t = logic_.names();
  auto value = [this](const QString& f) { return DBGridEh1->currentValue(f).toString(); };
  const QString id = value(t.id);
  // The id is captured from the grid and forced back into the fields, so the save always targets
  // the row that was current, whatever the dialog holds.
  auto onOk = [this, id](PartnerFields f) {
    f.id = id;  // the number never changes
    return logic_.edit(f);
  };
  std::unique_ptr<TFormEditPartner> dlg;
  if (kind_ == PartnerKind::Vendor)
    dlg = std::make_unique<TFormEditVendor>(onOk, this);
  else
    dlg = std::make_unique<TFormEditClient>(onOk, this);
  // The dialog starts from the current row; the stopped flag is true when that row's stoped value
  // is nonzero.
  dlg->setFields({id, value(t.name), value(t.addr), value("tel"), value("fax"), value("man"),
                  value("remark"), DBGridEh1->currentValue("stoped").toInt() != 0});
  // The code box is also disabled, so the code cannot be changed in the dialog.
  dlg->edt_id->setEnabled(false);
  if (dlg->exec() != QDialog::Accepted) return;
  try {
    showRows(logic_.one(id));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

void TFormPartnerList::exportList() {
  // The export covers the grid's current rows through the grid's own file dialog.
  DBGridEh1->exportWithDialog(prompt_);
}

void TFormPartnerList::print() {
  // Prints the rows now in the grid, using the report named for the kind.
  PrintReport(this, session_.db(), prompt_, DBGridEh1->data(), logic_.names().report);
}

TFormVendor::TFormVendor(Session& session, Prompt& prompt, QWidget* parent)
    : TFormPartnerList(PartnerKind::Vendor, session, prompt, parent) {}
TFormClient::TFormClient(Session& session, Prompt& prompt, QWidget* parent)
    : TFormPartnerList(PartnerKind::Client, session, prompt, parent) {}

TFormSelectVid::TFormSelectVid(Session& session, Prompt& prompt, const QString& billKind,
                               QWidget* parent)
    : QDialog(parent), session_(session), prompt_(prompt), kind_(partnerKindOf(billKind)) {
  setObjectName(QStringLiteral("TFormSelectVid"));
  setWindowTitle(kind_ == PartnerKind::Client ? QStringLiteral("选择客户")
                                              : QStringLiteral("选择供应商"));
  edt_tiaojian = new QLineEdit(this);
  edt_tiaojian->setObjectName(QStringLiteral("edt_tiaojian"));
  auto* find = ui::picButton(this, QStringLiteral("搜索"), "btn_find", QStringLiteral("find.png"));
  // partnerKindOf may find no kind for the bill kind. The columns then fall back to the vid and
  // vname fields, and search leaves the grid empty.
  const QString id = kind_ ? partnerTable(*kind_).id : QStringLiteral("vid");
  const QString name = kind_ ? partnerTable(*kind_).name : QStringLiteral("vname");
  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns(
      {{id, QStringLiteral("编号"), GridColumn::Format::Text, GridColumn::Footer::None, 90},
       {name, QStringLiteral("名称"), GridColumn::Format::Text, GridColumn::Footer::None, 220}});
  dbedtvid = ui::keyEdit(this, "dbedtvid", true);
  auto* ok = ui::picButton(this, QStringLiteral("确定"), "btn_ok", QStringLiteral("ok.png"));
  auto* cancel =
      ui::picButton(this, QStringLiteral("取消"), "btn_cancel", QStringLiteral("cancel.png"));

  connect(find, &QPushButton::clicked, this, &TFormSelectVid::search);
  connect(ok, &QPushButton::clicked, this, &TFormSelectVid::pressOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(DBGridEh1, &DataGrid::currentRowChanged, this,
          [this, id] { dbedtvid->setText(DBGridEh1->currentValue(id).toString()); });
  // Activation always picks here, in every mode.
  connect(DBGridEh1, &DataGrid::activated, this, &TFormSelectVid::pressOk);
  edt_tiaojian->installEventFilter(this);
  DBGridEh1->view()->installEventFilter(this);
  // Enter in the chosen-code box also picks, through eventFilter.
  dbedtvid->installEventFilter(this);
  // The list follows the typing, once the typing pauses.
  typing_ = new QTimer(this);
  typing_->setSingleShot(true);
  typing_->setInterval(300);
  connect(typing_, &QTimer::timeout, this, &TFormSelectVid::search);
  connect(edt_tiaojian, &QLineEdit::textEdited, typing_, qOverload<>(&QTimer::start));

  auto* top = new QHBoxLayout;
  auto* searchCaption = new QLabel(QStringLiteral("请输入名称或编号："), this);
  searchCaption->setBuddy(edt_tiaojian);
  top->addWidget(searchCaption);
  top->addWidget(edt_tiaojian, 1);
  top->addWidget(find);
  auto* bottom = new QHBoxLayout;
  auto* chosenCaption = new QLabel(QStringLiteral("已选中"), this);
  chosenCaption->setBuddy(dbedtvid);
  bottom->addWidget(chosenCaption);
  bottom->addWidget(dbedtvid, 1);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(DBGridEh1, 1);
  layout->addLayout(bottom);
  resize(420, 400);
  // It opens on every partner that is not stopped, in code order (a search for nothing).
  search();
}

void TFormSelectVid::search() {
  // Stopping the timer keeps a pending delayed search from repeating the one run now.
  typing_->stop();
  // Without a kind nothing is searched, and chosen() always yields nothing.
  if (!kind_) return;
  try {
    DBGridEh1->setData(PartnerLogic::pickerSearch(session_.db(), *kind_, edt_tiaojian->text()));
    // Updated only after a successful search, so it stays matched to the rows the grid still holds
    // after a DbError.
    searchedText_ = edt_tiaojian->text();
    // The first row is current: Enter picks it.
    if (DBGridEh1->data().rowCount() > 0) DBGridEh1->setCurrentRow(0);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
  // Set after a failure too, so the chosen code follows the grid's current row.
  dbedtvid->setText(DBGridEh1->currentValue(partnerTable(*kind_).id).toString());
}

std::optional<PickedCode> TFormSelectVid::chosen() const {
  // A pick needs a kind, a non-empty code and a current row; the name comes from the same row.
  if (!kind_ || dbedtvid->text().isEmpty() || !DBGridEh1->hasCurrent()) return std::nullopt;
  return PickedCode{dbedtvid->text(),
                    DBGridEh1->currentValue(partnerTable(*kind_).name).toString()};
}

void TFormSelectVid::pressOk() {
  if (chosen()) accept();
}

bool TFormSelectVid::eventFilter(QObject* watched, QEvent* event) {
  const bool hasRows = DBGridEh1->data().rowCount() > 0;
  if (watched == edt_tiaojian) {
    // A running timer means the rows are older than the text, so Enter then searches rather than
    // picks.
    if (ui::isEnter(event)) {
      // Enter on the rows of what is typed picks the current one; otherwise it searches.
      if (hasRows && searchedText_ == edt_tiaojian->text() && !typing_->isActive()) pressOk();
      else search();
      return true;
    }
    if (ui::isKeyPress(event, Qt::Key_Down) && hasRows) {
      DBGridEh1->view()->setFocus();
      return true;
    }
  } else if (ui::isEnter(event)) {
    if (hasRows) pressOk();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

TFormEditPartner::~TFormEditPartner() {
  ui::detachChildren(this);
}

TFormPartnerList::~TFormPartnerList() {
  ui::detachChildren(this);
}

TFormSelectVid::~TFormSelectVid() {
  ui::detachChildren(this);
}

}  // namespace kelvo
