/*
 * Builds the permission-set dialog with one check box per flag. The back office tab groups the
 * boxes by menu and the front desk tab lists them in one column. Each box is kept in boxes_ under
 * its column name. setFlags ticks the boxes from a SetFlags value, and backOffice() and
 * frontDesk() read them back through read(), walking the same flag lists the constructor used.
 */
#include "users/ui/TFormPurviewSet.h"

#include <QCheckBox>
#include <algorithm>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/ui/MessageBoxPrompt.h"

namespace kelvo {

TFormPurviewSet::TFormPurviewSet(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormPurviewSet"));
  setWindowTitle(QStringLiteral("权限资料设置"));
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("pgc1"));

  auto makeBox = [this](const FlagBox& b, QWidget* parent) {
    auto* c = new QCheckBox(b.caption, parent);
    c->setObjectName(QStringLiteral("chk_") + b.column);
    // boxes_ is keyed by column name, so a duplicate column replaces the earlier pointer.
    boxes_.insert(b.column, c);
    return c;
  };

  // "后台": one group box per menu, each put into the shortest of four columns.
  auto* back = new QWidget;
  back->setObjectName(QStringLiteral("ts_back"));
  auto* columns = new QHBoxLayout(back);
  QList<QVBoxLayout*> column;
  QList<int> height;
  for (int i = 0; i < 4; ++i) {
    column << new QVBoxLayout;
    height << 0;
    columns->addLayout(column.last(), 1);
  }
  QList<QString> groups;
  QHash<QString, QList<FlagBox>> byGroup;
  for (const FlagBox& b : backOfficeFlagBoxes()) {
    // groups records menus in first-seen order, because iterating a QHash gives no stable order.
    if (!byGroup.contains(b.group)) groups << b.group;
    byGroup[b.group] << b;
  }
  for (const QString& g : groups) {
    const auto& list = byGroup[g];
    auto* box = new QGroupBox(g, back);
    auto* inner = new QGridLayout(box);
    inner->setVerticalSpacing(4);
    // A menu with more than six flags lays its boxes out two per row. For example, 7 flags fill 4
    // rows.
    const int perRow = list.size() > 6 ? 2 : 1;
    for (int i = 0; i < list.size(); ++i) inner->addWidget(makeBox(list[i], box), i / perRow, i % perRow);
    // Greedy balancing puts each group box under the column with the smallest estimated height,
    // taking the first such column on a tie.
    const int shortest = int(std::min_element(height.begin(), height.end()) - height.begin());
    column[shortest]->addWidget(box);
    // The estimate adds the box's row count plus 2. For example, 7 flags at 2 per row give
    // (7+2-1)/2 = 4 rows, so the column grows by 6.
    height[shortest] += (list.size() + perRow - 1) / perRow + 2;
  }
  for (QVBoxLayout* c : column) c->addStretch(1);

  // "前台".
  auto* front = new QWidget;
  front->setObjectName(QStringLiteral("ts_front"));
  auto* frontLayout = new QVBoxLayout(front);
  for (const FlagBox& b : frontDeskFlagBoxes()) frontLayout->addWidget(makeBox(b, front));
  frontLayout->addStretch();

  tabs_->addTab(back, QStringLiteral("后台"));
  tabs_->addTab(front, QStringLiteral("前台"));
  tabs_->setCurrentIndex(0);

  auto* btn_ok = new QPushButton(QIcon(programFile(QStringLiteral("pic/ok.png"))), QStringLiteral("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  auto* btn_cancel =
      new QPushButton(QIcon(programFile(QStringLiteral("pic/cancel.png"))), QStringLiteral("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  for (QPushButton* b : {btn_ok, btn_cancel}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addLayout(buttons);
  connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormPurviewSet::setFlags(const SetFlags& flags) {
  // A column absent from flags.backOffice yields value()'s default and leaves its box unchecked.
  for (const FlagBox& b : backOfficeFlagBoxes()) boxes_[b.column]->setChecked(flags.backOffice.value(b.column));
  for (const FlagBox& b : frontDeskFlagBoxes())
    boxes_[b.column]->setChecked(flags.frontDesk && flags.frontDesk->value(b.column));
}

Flags TFormPurviewSet::read(const QList<FlagBox>& list) const {
  Flags f;
  // Every listed column gets an entry, checked or not, so the result holds one entry per distinct
  // column in list.
  for (const FlagBox& b : list) f.insert(b.column, boxes_.value(b.column)->isChecked());
  return f;
}

Flags TFormPurviewSet::backOffice() const { return read(backOfficeFlagBoxes()); }
Flags TFormPurviewSet::frontDesk() const { return read(frontDeskFlagBoxes()); }

}  // namespace kelvo
