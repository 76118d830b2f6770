/*
 * Runs the back-office card list: a toolbar, a search row and a grid. find sends the chosen
 * condition, operator, typed value and include-stopped flag to MemberLogic::search and replaces
 * the grid only when a RowSet comes back. Add and edit open TFormEditVip in the back-office
 * variant. Batch add asks for a card type before the range dialog, and add points asks for a text
 * through askPoints_ and hands it to MemberLogic::addPoints. Every action shares one MemberLogic,
 * except batch creation, which builds its own.
 */
#include "members/ui/TFormVIP.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "members/ui/TFormjfzjejl.h"
#include "foundation/Session.h"
#include "foundation/ui/Busy.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "foundation/ui/Printing.h"
#include "foundation/ui/WindowMemory.h"
#include "foundation/ui/OperatorBox.h"
#include "members/ui/TFormEditVip.h"
#include "members/ui/TFormPlAddVip.h"
#include "members/ui/TFormselectyhktype.h"

namespace kelvo {

TFormVIP::TFormVIP(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt), logic_(session, prompt) {
  setObjectName(QStringLiteral("TFormVIP"));
  setWindowTitle(QStringLiteral("优惠卡资料"));

  // The icon is optional; buttons are not auto-default, so Enter in the value box runs only find.
  auto button = [this](QBoxLayout* bar, const QString& text, const char* name, const char* picture = nullptr) {
    auto* b = new QPushButton(text, this);
    if (picture) b->setIcon(QIcon(programFile(QString::fromLatin1(picture))));
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    bar->addWidget(b);
    return b;
  };
  auto* bar = new QHBoxLayout;
  auto* btn_add = button(bar, QStringLiteral("新增"), "btn_add", "pic/add.png");
  auto* btn_edit = button(bar, QStringLiteral("修改"), "btn_edit", "pic/edit.png");
  auto* btn_pladd = button(bar, QStringLiteral("批量增加"), "btn_pladd");
  auto* btn_AddJf = button(bar, QStringLiteral("增加积分"), "btn_AddJf");
  btn_jfzjejl = button(bar, QStringLiteral("积分转金额记录"), "btn_jfzjejl");
  auto* btn_excel = button(bar, QStringLiteral("导出"), "btn_excel", "pic/excel.png");
  auto* btn_print = button(bar, QStringLiteral("打印"), "btn_print", "pic/print.png");
  bar->addStretch();
  auto* btn_close = button(bar, QStringLiteral("退出"), "btn_close", "pic/close.png");

  cbb_tiaojian = new QComboBox(this);
  cbb_tiaojian->setObjectName(QStringLiteral("cbb_tiaojian"));
  cbb_tiaojian->addItems(MemberLogic::conditions());
  cbb_gjz = new QComboBox(this);
  cbb_gjz->setObjectName(QStringLiteral("cbb_gjz"));
  ui::setOperators(cbb_gjz, MemberLogic::operators());
  edt_neirong = new QLineEdit(this);
  edt_neirong->setObjectName(QStringLiteral("edt_neirong"));
  chk_stoped = new QCheckBox(QStringLiteral("包括停用"), this);
  chk_stoped->setObjectName(QStringLiteral("chk_stoped"));
  // Stopped cards are included by default; they are shaded in the grid.
  chk_stoped->setChecked(true);
  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel(QStringLiteral("条件"), this));
  search->addWidget(cbb_tiaojian);
  search->addWidget(cbb_gjz);
  search->addWidget(new QLabel(QStringLiteral("内容"), this));
  search->addWidget(edt_neirong, 1);
  search->addWidget(chk_stoped);
  auto* btn_find = button(search, QStringLiteral("查找"), "btn_find", "pic/find.png");
  search->addStretch();

  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  DBGridEh1->setColumns({
      {"bh", QStringLiteral("编号"), F::Text, Foot::Count, 90},
      {"vipid", QStringLiteral("卡号"), F::Text, Foot::None, 90},
      {"vipname", QStringLiteral("姓名"), F::Text, Foot::None, 80},
      {"yhktypeid", QStringLiteral("类别"), F::Text, Foot::None, 45},
      {"sex", QStringLiteral("性别"), F::Text, Foot::None, 40},
      {"tel", QStringLiteral("固话"), F::Text, Foot::None, 90},
      {"mobile", QStringLiteral("手机"), F::Text, Foot::None, 100},
      {"birthday", QStringLiteral("生日"), F::Date, Foot::None, 85},
      {"address", QStringLiteral("地址"), F::Text, Foot::None, 170},
      {"remark", QStringLiteral("备注"), F::Text, Foot::None, 80},
      {"stoped", QStringLiteral("停用"), F::Flag, Foot::None, 40},
      {"createid", QStringLiteral("创建人编号"), F::Text, Foot::None, 80},
      {"ctime", QStringLiteral("创建时间"), F::DateTime, Foot::None, 140},
      {"jf", QStringLiteral("积分"), F::Money, Foot::None, 70},
      {"balance", QStringLiteral("余额"), F::Money, Foot::None, 80},
  });
  // Stopped cards in the system's dark shadow colour.
  DBGridEh1->setRowBackground([](const RowSet& rows, int row) { return rows.value(row, "stoped").toInt() != 0; },
                              QApplication::palette().color(QPalette::Dark));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addLayout(search);
  layout->addWidget(DBGridEh1, 1);

  // The condition combo drives whether the operator and value can be used.
  connect(cbb_tiaojian, &QComboBox::currentIndexChanged, this, &TFormVIP::conditionChanged);
  connect(edt_neirong, &QLineEdit::returnPressed, this, &TFormVIP::find);
  connect(btn_find, &QPushButton::clicked, this, &TFormVIP::find);
  connect(btn_add, &QPushButton::clicked, this, &TFormVIP::addMember);
  connect(btn_edit, &QPushButton::clicked, this, &TFormVIP::editMember);
  connect(btn_excel, &QPushButton::clicked, this, &TFormVIP::exportList);
  connect(btn_print, &QPushButton::clicked, this, &TFormVIP::printList);
  connect(btn_pladd, &QPushButton::clicked, this, &TFormVIP::batchAdd);
  connect(btn_AddJf, &QPushButton::clicked, this, &TFormVIP::addPoints);
  connect(btn_jfzjejl, &QPushButton::clicked, this, [this] {
    TFormjfzjejl dlg(session_, prompt_, this);
    dlg.exec();
  });
  connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
  // conditionChanged runs after rememberSearch, so the enabled state matches whichever condition
  // is current at that point.
  ui::rememberSearch(this, cbb_tiaojian, cbb_gjz, edt_neirong);
  conditionChanged();

  // askPoints_ returns nullopt when the input box is cancelled and the text as typed, possibly
  // empty, on OK; MemberLogic::addPoints does the checking.
  askPoints_ = [](QWidget* parent) -> std::optional<QString> {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, QStringLiteral("请输入积分  "), QStringLiteral("积分  "),
                                               QLineEdit::Normal, QString(), &ok);
    if (!ok) return std::nullopt;
    return text;
  };
}

void TFormVIP::conditionChanged() {
  // Index 0, the first of conditions(), disables the operator and value; any other condition
  // enables both.
  const bool on = cbb_tiaojian->currentIndex() > 0;
  cbb_gjz->setEnabled(on);
  edt_neirong->setEnabled(on);
}

void TFormVIP::find() {
  const auto rows =
      logic_.search(cbb_tiaojian->currentText(), ui::chosenOperator(cbb_gjz), edt_neirong->text(), chk_stoped->isChecked());
  // When search refused the input it has already shown a message, and the previous list stays in
  // the grid.
  if (!rows) return;
  searched_ = true;
  DBGridEh1->setData(*rows);
}

// A grid that was never filled or came back empty counts as having no rows.
bool TFormVIP::listHasRows() const { return DBGridEh1->data().isOpen() && !DBGridEh1->data().isEmpty(); }

void TFormVIP::addMember() {
  TFormEditVip dlg(logic_, session_.db(), prompt_, EditorMode::Add, TFormEditVip::Variant::BackOffice, this);
  // The list is not refreshed after adding; the new card appears on the next find.
  if (dlg.exec() == QDialog::Accepted) logic_.add(dlg.fields());
}

void TFormVIP::editMember() {
  // Edit needs a filled grid and a current row, otherwise it does nothing.
  if (!listHasRows() || !DBGridEh1->hasCurrent()) return;
  TFormEditVip dlg(logic_, session_.db(), prompt_, EditorMode::Edit, TFormEditVip::Variant::BackOffice, this);
  dlg.setFields(MemberFields::fromRow(DBGridEh1->data(), DBGridEh1->currentRow()));
  if (dlg.exec() != QDialog::Accepted) return;
  MemberFields f = dlg.fields();
  // The update keys on bh, so it comes from the grid's current row rather than the dialog.
  f.bh = DBGridEh1->currentValue(QStringLiteral("bh")).toString();
  if (logic_.edit(f)) find();  // show the saved row as it now is
}

void TFormVIP::exportList() { DBGridEh1->exportWithDialog(prompt_); }

// The grid's current rows are printed as the report named "VIP".
void TFormVIP::printList() { PrintReport(this, session_.db(), prompt_, DBGridEh1->data(), QStringLiteral("VIP")); }

void TFormVIP::batchAdd() {
  // Cancelling the type picker stops before the range dialog opens.
  const auto type = TFormselectyhktype::pick(session_.db(), prompt_, this);
  if (!type) return;
  TFormPlAddVip dlg(logic_, this);
  if (dlg.exec() != QDialog::Accepted) return;
  ui::BusyCursor busy;  // while the rows go in
  // The rows are created through a separate MemberLogic built from the same session and prompt;
  // the list is not refreshed afterwards.
  MemberLogic(session_, prompt_).createBatch(dlg.startText(), dlg.endText(), type->id);
}

void TFormVIP::addPoints() {
  // A current row is required; its bh names the card that receives the points.
  if (!listHasRows() || !DBGridEh1->hasCurrent()) return;
  const QString bh = DBGridEh1->currentValue(QStringLiteral("bh")).toString();
  const auto text = askPoints_(this);
  // Cancelling the input box adds nothing; the list is not refreshed after adding, as the success
  // message asks the user to refresh.
  if (!text) return;
  logic_.addPoints(bh, *text);
}

}  // namespace kelvo
