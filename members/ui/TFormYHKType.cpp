/*
 * Shows the card types in a grid, with buttons to add, edit, refresh and close, all backed by a
 * CardTypeLogic built on the session's database and the prompt. The grid is reread from
 * logic_.list() each time the window is shown, after every add, and after an edit only when
 * logic_.edit reports success. Add and edit both open TFormEditYHKType: add passes false and edit
 * passes true, and edit also preloads the current row's values.
 */
#include "members/ui/TFormYHKType.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "members/ui/TFormEditYHKType.h"

namespace kelvo {

TFormYHKType::TFormYHKType(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent), prompt_(prompt), logic_(session.db(), prompt) {
  setObjectName(QStringLiteral("TFormYHKType"));
  setWindowTitle(QStringLiteral("优惠卡类别"));

  auto* bar = new QHBoxLayout;
  // Builds one toolbar button and appends it to the bar. The object name lets callers find the
  // button with findChild, and autoDefault is switched off so the button never becomes the default
  // that Enter presses.
  auto button = [this, bar](const QString& text, const char* name, const char* picture) {
    auto* b = new QPushButton(QIcon(programFile(QString::fromLatin1(picture))), text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    bar->addWidget(b);
    return b;
  };
  auto* btn_add = button(QStringLiteral("新增"), "btn_add", "pic/add.png");
  auto* btn_edit = button(QStringLiteral("修改"), "btn_edit", "pic/edit.png");
  auto* btn_refresh = button(QStringLiteral("刷新"), "btn_refresh", "pic/refresh.png");
  // The stretch keeps 退出 apart from the other buttons, at the right end of the bar.
  bar->addStretch();
  auto* btn_close = button(QStringLiteral("退出"), "btn_close", "pic/close.png");

  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  DBGridEh1->setColumns({
      {"yhktypeid", QStringLiteral("编号"), F::Text, Foot::Count, 80},
      {"yhktypename", QStringLiteral("名称"), F::Text, Foot::None, 120},
      {"type", QStringLiteral("类型"), F::Integer, Foot::None, 50},
      {"zkl", QStringLiteral("折扣率"), F::Money, Foot::None, 60},
      {"jf", QStringLiteral("可否积分"), F::Flag, Foot::None, 70},
      {"jfzje", QStringLiteral("积分转金额"), F::Flag, Foot::None, 80},
      {"qzjf", QStringLiteral("转换分数"), F::Money, Foot::None, 70},
      {"zhje", QStringLiteral("转换金额"), F::Money, Foot::None, 70},
      {"bz", QStringLiteral("备注"), F::Text, Foot::None, 0},
  });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  // Stretch factor 1 gives the grid all the height the button bar does not take.
  layout->addWidget(DBGridEh1, 1);

  connect(btn_add, &QPushButton::clicked, this, &TFormYHKType::addType);
  connect(btn_edit, &QPushButton::clicked, this, &TFormYHKType::editType);
  connect(btn_refresh, &QPushButton::clicked, this, &TFormYHKType::refresh);
  connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
}

void TFormYHKType::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The base showEvent runs first, then the list is reread, so every reopening of the window shows
  // the current table.
  refresh();
}

void TFormYHKType::refresh() { DBGridEh1->setData(logic_.list()); }

void TFormYHKType::addType() {
  TFormEditYHKType dlg(logic_, false, this);
  // The grid is refreshed even when the dialog is cancelled, and the result of add is not checked
  // before refreshing.
  if (dlg.exec() == QDialog::Accepted) logic_.add(dlg.type());
  refresh();
}

void TFormYHKType::editType() {
  // Both guards return silently. canEdit receives the whole row set, and without a current row
  // there is nothing to edit.
  if (!logic_.canEdit(DBGridEh1->data()) || !DBGridEh1->hasCurrent()) return;
  // The row is captured before the dialog opens, so its id stays tied to the row that was selected
  // when editing began.
  const CardType stored = CardType::fromRow(DBGridEh1->data(), DBGridEh1->currentRow());
  TFormEditYHKType dlg(logic_, true, this);
  dlg.setType(stored);
  if (dlg.exec() != QDialog::Accepted) return;
  CardType t = dlg.type();
  t.id = stored.id;  // the current row's code, whatever the box shows
  // When edit returns false the grid keeps its old rows.
  if (logic_.edit(t)) refresh();
}

}  // namespace kelvo
