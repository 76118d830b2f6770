/*
 * Runs the till's card search. find passes the typed text to MemberLogic::findAtTill, shows the
 * rows in the grid, and focuses the grid when there are results. Choosing a card, by OK or by a
 * character key in the grid, asks MemberLogic::choose about the current row and accepts only when
 * it returns a card, which is then kept in chosen_. Add and edit open TFormEditVip in the till
 * variant and save through the dialog's own MemberLogic. A successful edit or points conversion
 * runs find again with the same text to refresh the list.
 */
#include "members/ui/TFormFindVIP.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "members/ui/TFormEditVip.h"

namespace kelvo {

TFormFindVIP::TFormFindVIP(Session& session, Prompt& prompt, QWidget* parent)
    : QDialog(parent), session_(session), prompt_(prompt), logic_(session, prompt) {
  setObjectName(QStringLiteral("TFormFindVIP"));
  setWindowTitle(QStringLiteral("查找优惠卡"));
  edt1 = new QLineEdit(this);
  edt1->setObjectName(QStringLiteral("edt1"));
  edt1->setPlaceholderText(QStringLiteral("卡号、姓名或手机"));
  edt1->setToolTip(QStringLiteral("卡号、姓名或手机"));

  auto button = [this](QBoxLayout* bar, const QString& text, const char* name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    bar->addWidget(b);
    return b;
  };
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("请输入查询条件"), this));
  top->addWidget(edt1, 1);
  // The search button and Enter in the text box both run find.
  auto* btn_find = button(top, QStringLiteral("查找"), "btn_find");

  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  // The points column reads "jffs", the name the till search gives the points; only the number
  // column has a footer, a row count.
  DBGridEh1->setColumns({
      {"bh", QStringLiteral("编号"), F::Text, Foot::Count, 90},
      {"vipid", QStringLiteral("卡号"), F::Text, Foot::None, 100},
      {"vipname", QStringLiteral("姓名"), F::Text, Foot::None, 90},
      {"mobile", QStringLiteral("手机"), F::Text, Foot::None, 110},
      {"jffs", QStringLiteral("积分"), F::Money, Foot::None, 70},
      {"balance", QStringLiteral("金额"), F::Money, Foot::None, 0},
  });

  auto* bottom = new QHBoxLayout;
  auto* btn_add = button(bottom, QStringLiteral("增加"), "btn_add");
  auto* btn_edit = button(bottom, QStringLiteral("修改"), "btn_edit");
  auto* btn_jfzje = button(bottom, QStringLiteral("积分转金额"), "btn_jfzje");
  bottom->addStretch();
  auto* btn_ok = button(bottom, QStringLiteral("确定"), "btn_ok");
  btn_ok->setIcon(QIcon(programFile(QStringLiteral("pic/ok.png"))));
  auto* btn_close = button(bottom, QStringLiteral("退出"), "btn_close");
  btn_close->setIcon(QIcon(programFile(QStringLiteral("pic/cancel.png"))));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(DBGridEh1, 1);
  layout->addLayout(bottom);
  resize(600, 400);

  // The filter sits on the grid's inner view, which is what receives key presses.
  DBGridEh1->view()->installEventFilter(this);
  connect(edt1, &QLineEdit::returnPressed, this, &TFormFindVIP::find);
  connect(btn_find, &QPushButton::clicked, this, &TFormFindVIP::find);
  connect(btn_ok, &QPushButton::clicked, this, &TFormFindVIP::choose);
  connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_add, &QPushButton::clicked, this, &TFormFindVIP::addMember);
  connect(btn_edit, &QPushButton::clicked, this, &TFormFindVIP::editMember);
  connect(btn_jfzje, &QPushButton::clicked, this, &TFormFindVIP::convertPoints);
  edt1->setFocus();
}

// The grid's current row is passed as is to choose and convertPoints, which the declarations give
// -1 as meaning no row.
int TFormFindVIP::currentRow() const { return DBGridEh1->currentRow(); }

void TFormFindVIP::find() {
  DBGridEh1->setData(logic_.findAtTill(edt1->text()));
  // Focus moves to the grid only when rows came back, so the next key can choose; with no rows the
  // cursor stays in the text box for a new search.
  if (!DBGridEh1->data().isEmpty()) DBGridEh1->view()->setFocus();
}

bool TFormFindVIP::eventFilter(QObject* o, QEvent* e) {
  // Any character key in the grid (Enter included) chooses, as a scanner or keypad would.
  if (o == DBGridEh1->view() && e->type() == QEvent::KeyPress && !DBGridEh1->data().isEmpty()) {
    const QString text = static_cast<QKeyEvent*>(e)->text();
    // Printable characters and Return choose; keys without text, such as arrows and paging, fall
    // through so the user can still move in the grid. Keys are caught only while the grid has
    // rows.
    if (!text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\r'))) {
      choose();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TFormFindVIP::choose() {
  // chosen_ is replaced each time, so a refused row leaves it empty and the dialog open.
  chosen_ = logic_.choose(DBGridEh1->data(), currentRow());
  if (chosen_) accept();
}

void TFormFindVIP::addMember() {
  TFormEditVip dlg(logic_, session_.db(), prompt_, EditorMode::Add, TFormEditVip::Variant::Till, this);
  // Adding does not refresh the list; a new card shows only after the next find.
  if (dlg.exec() == QDialog::Accepted) logic_.add(dlg.fields());
}

void TFormFindVIP::editMember() {
  const int row = currentRow();
  // Edit does nothing when no row is current.
  if (row < 0) return;
  TFormEditVip dlg(logic_, session_.db(), prompt_, EditorMode::Edit, TFormEditVip::Variant::Till, this);
  const MemberFields stored = MemberFields::fromRow(DBGridEh1->data(), row);
  dlg.setFields(stored);
  if (dlg.exec() != QDialog::Accepted) return;
  MemberFields f = dlg.fields();
  // The update keys on bh, so it is taken from the row that was read, not from the dialog.
  f.bh = stored.bh;
  // When the save succeeds, the list is reloaded with the same search text so the row shows its
  // saved values.
  if (logic_.edit(f)) find();
}

void TFormFindVIP::convertPoints() {
  // The list is reloaded only when the conversion succeeded.
  if (logic_.convertPoints(DBGridEh1->data(), currentRow())) find();
}

}  // namespace kelvo
