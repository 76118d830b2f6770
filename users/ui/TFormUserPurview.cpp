/*
 * Builds the users-and-permissions window: a tree of permission sets on the left and a grid of
 * users on the right, with a button bar above. The set actions appear both on the tree's context
 * menu and as a button row. Each action opens a dialog or calls UserPurviewLogic, and most reload
 * the tree or grid only when the logic call reports success. listed_ remembers which set's users
 * the grid shows, so reloadUsers can refill the same list and restore the row after an add or
 * edit. The constructor loads the tree and lists all users; clicking a tree item lists that set's
 * users.
 */
#include "users/ui/TFormUserPurview.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Printing.h"
#include "users/ui/TFormEditPurview.h"
#include "users/ui/TFormEditUser.h"
#include "users/ui/TFormPurviewSet.h"

namespace kelvo {

TFormUserPurview::TFormUserPurview(Session& session, Prompt& prompt, const QString& initialPassword, QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt), logic_(session, prompt, initialPassword) {
  setObjectName(QStringLiteral("TFormUserPurview"));
  setWindowTitle(QStringLiteral("用户及权限"));

  tv1 = new QTreeWidget(this);
  tv1->setObjectName(QStringLiteral("tv1"));
  tv1->setHeaderHidden(true);
  tv1->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The sets' actions: on the tree's pop-up menu and, for those who never right-click, as
  // buttons above it.
  auto* setBar = new QHBoxLayout;
  setBar->setContentsMargins(0, 0, 0, 0);
  auto addMenu = [this, setBar](const QString& text, const char* name, void (TFormUserPurview::*slot)(),
                                const QString& buttonText) {
    // The action is parented to the tree, so Qt::ActionsContextMenu shows it. The button only
    // triggers that same action, so both paths run one slot.
    auto* a = new QAction(text, tv1);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, slot);
    tv1->addAction(a);
    auto* b = new QPushButton(buttonText, this);
    // Button names drop the first two characters of the action name: "N_addSet" becomes
    // "btn_addSet".
    b->setObjectName(QStringLiteral("btn_") + QString::fromLatin1(name).mid(2));
    b->setAutoDefault(false);
    // The tooltip is the menu text before the '&' mnemonic.
    b->setToolTip(text.section(u'&', 0, 0));
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    setBar->addWidget(b);
  };
  addMenu(QStringLiteral("增加&A"), "N_addSet", &TFormUserPurview::addSet, QStringLiteral("增加组"));
  addMenu(QStringLiteral("修改&E"), "N_editSet", &TFormUserPurview::renameSet, QStringLiteral("改名"));
  addMenu(QStringLiteral("删除&D"), "N_delSet", &TFormUserPurview::deleteSet, QStringLiteral("删除组"));
  addMenu(QStringLiteral("刷新&R"), "N_refreshSets", &TFormUserPurview::loadSets, QStringLiteral("刷新"));
  addMenu(QStringLiteral("权限设置&S"), "N_flags", &TFormUserPurview::editFlags, QStringLiteral("权限设置"));
  setBar->addStretch();

  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  using F = GridColumn::Format;
  DBGridEh1->setColumns({
      {"userid", QStringLiteral("编号"), F::Text, GridColumn::Footer::Count, 80},
      {"username", QStringLiteral("姓名"), F::Text, GridColumn::Footer::None, 90},
      {"sex", QStringLiteral("性别"), F::Text, GridColumn::Footer::None, 50},
      {"mobile", QStringLiteral("手机"), F::Text, GridColumn::Footer::None, 110},
      {"create_time", QStringLiteral("创建时间"), F::DateTime, GridColumn::Footer::None, 150},
      {"create_man", QStringLiteral("创建人编号"), F::Text, GridColumn::Footer::None, 90},
      {"office", QStringLiteral("职位"), F::Text, GridColumn::Footer::None, 80},
      {"birthday", QStringLiteral("生日"), F::Date, GridColumn::Footer::None, 90},
      {"address", QStringLiteral("地址"), F::Text, GridColumn::Footer::None, 160},
      {"remark", QStringLiteral("备注"), F::Text, GridColumn::Footer::None, 0},
  });
  // The grid scrolls; its footer must not make the window as wide as all its columns.
  DBGridEh1->setMinimumSize(240, 160);
  // An activated grid row opens the same editor as the edit button.
  connect(DBGridEh1, &DataGrid::activated, this, &TFormUserPurview::editUser);

  auto* bar = new QHBoxLayout;
  auto button = [this, bar](const QString& text, const char* name, void (TFormUserPurview::*slot)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    bar->addWidget(b);
    return b;
  };
  button(QStringLiteral("新增"), "btn_add", &TFormUserPurview::addUser);
  button(QStringLiteral("修改"), "btn_edit", &TFormUserPurview::editUser);
  button(QStringLiteral("删除"), "btn_del", &TFormUserPurview::deleteUser);
  button(QStringLiteral("打印"), "btn_print", &TFormUserPurview::printUsers);
  button(QStringLiteral("导出"), "btn_export", &TFormUserPurview::exportUsers);
  button(QStringLiteral("刷新"), "btn_refresh", &TFormUserPurview::showAllUsers);
  auto* exit = new QPushButton(QStringLiteral("退出"), this);
  exit->setObjectName(QStringLiteral("btn_exit"));
  exit->setAutoDefault(false);
  connect(exit, &QPushButton::clicked, this, &QWidget::close);
  bar->addStretch();
  bar->addWidget(exit);

  auto* sets = new QWidget(this);
  auto* setsLayout = new QVBoxLayout(sets);
  setsLayout->setContentsMargins(0, 0, 0, 0);
  setsLayout->addLayout(setBar);
  setsLayout->addWidget(tv1, 1);
  auto* split = new QSplitter(this);
  split->addWidget(sets);
  split->addWidget(DBGridEh1);
  split->setStretchFactor(1, 1);
  // The widths start at 300 and 620. Stretch factor 1 on the grid gives it all the extra width
  // when the window is resized.
  split->setSizes({300, 620});
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(split, 1);

  connect(tv1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    // Each item carries its set id in its UserRole data.
    if (item) showUsers(item->data(0, Qt::UserRole).toString());
  });
  loadSets();
  showAllUsers();
}

void TFormUserPurview::loadSets() {
  // The current set id is saved before clear(), so the same set can be selected again after the
  // reload.
  const QString keep = currentSet();
  tv1->clear();
  const QList<PurviewSet> sets = logic_.sets();
  QHash<QString, QTreeWidgetItem*> items;
  for (const PurviewSet& s : sets) {
    auto* item = new QTreeWidgetItem(QStringList{s.text()});
    item->setData(0, Qt::UserRole, s.id);
    // Keys are lower-cased so that a ppid matches its parent's id regardless of case.
    items.insert(s.id.toLower(), item);
  }
  for (const PurviewSet& s : sets) {
    QTreeWidgetItem* item = items.value(s.id.toLower());
    QTreeWidgetItem* parent = s.ppid.isEmpty() ? nullptr : items.value(s.ppid.toLower());
    // A parent that is missing, the set itself or one of its own children puts it at the top.
    for (QTreeWidgetItem* p = parent; p; p = p->parent())
      if (p == item) parent = nullptr;
    // Items are attached in list order, so the loop above sees only links made so far. For
    // example, take A with ppid B and B with ppid A. A goes under B first; then B's candidate
    // parent A has B above it, so B goes to the top.
    if (parent) parent->addChild(item);
    else tv1->addTopLevelItem(item);
  }
  tv1->expandAll();
  QTreeWidgetItem* current = items.value(keep.toLower());
  // If the kept set is gone, the first top-level set becomes current. An empty tree leaves no
  // current item.
  if (!current && tv1->topLevelItemCount() > 0) current = tv1->topLevelItem(0);
  tv1->setCurrentItem(current);
}

QString TFormUserPurview::currentSet() const {
  const QTreeWidgetItem* item = tv1->currentItem();
  return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void TFormUserPurview::showUsers(const QString& purviewid) {
  listed_ = purviewid;
  DBGridEh1->setData(logic_.users(purviewid));
}

void TFormUserPurview::showAllUsers() { showUsers({}); }

void TFormUserPurview::reloadUsers() {
  // The row index is restored, not the user. If the refreshed list is shorter than that index, no
  // row is set.
  const int row = DBGridEh1->currentRow();
  showUsers(listed_);
  if (row >= 0 && row < DBGridEh1->data().rowCount()) DBGridEh1->setCurrentRow(row);
}

void TFormUserPurview::addSet() {
  TFormEditPurview dlg([this](const QString& id, const QString& name) { return logic_.checkNewSet(id, name); }, this);
  if (dlg.exec() != QDialog::Accepted) return;
  // checkNewSet serves as the dialog's check, and the tree reloads only when addSet succeeds.
  if (logic_.addSet(dlg.id(), dlg.name())) loadSets();
}

void TFormUserPurview::renameSet() {
  const QTreeWidgetItem* item = tv1->currentItem();
  if (!item) return;
  const QString id = currentSet();
  QString name;
  // The current name is found by exact id. If nothing matches, the dialog opens with an empty
  // name.
  for (const PurviewSet& s : logic_.sets())
    if (s.id == id) name = s.name;
  // The check ignores the id and passes only the new name to checkSetName.
  TFormEditPurview dlg([this](const QString&, const QString& n) { return logic_.checkSetName(n); }, this);
  dlg.setValues(id, name, true);
  if (dlg.exec() != QDialog::Accepted) return;
  if (logic_.renameSet(id, dlg.name())) loadSets();
}

void TFormUserPurview::deleteSet() {
  const QString id = currentSet();
  if (id.isEmpty()) return;
  // The tree is reloaded after deleteSet without looking at any result.
  logic_.deleteSet(id);
  loadSets();
}

void TFormUserPurview::editFlags() {
  const QString id = currentSet();
  if (id.isEmpty()) return;
  const auto flags = logic_.setFlags(id);
  // An empty result from setFlags means no dialog opens.
  if (!flags) return;
  TFormPurviewSet dlg(this);
  dlg.setFlags(*flags);
  if (dlg.exec() != QDialog::Accepted) return;
  logic_.saveSetFlags(id, dlg.backOffice(), dlg.frontDesk());
}

void TFormUserPurview::addUser() {
  TFormEditUser dlg([this](const UserFields& f) { return logic_.checkUser(f, true); }, this);
  dlg.setFields({}, false);
  if (dlg.exec() != QDialog::Accepted) return;
  // The new user goes into the tree's current set, or gets an empty set id when no set is current.
  if (logic_.addUser(dlg.fields(), currentSet())) reloadUsers();
}

void TFormUserPurview::editUser() {
  // Both the edit button and grid activation reach here, so the missing-row case is checked first.
  if (!DBGridEh1->hasCurrent()) {
    prompt_.inform(UserPurviewLogic::kSelectUser);
    return;
  }
  TFormEditUser dlg([this](const UserFields& f) { return logic_.checkUser(f, false); }, this);
  // The form is filled from the grid's current row through userFromRow, not read again from the
  // database.
  dlg.setFields(UserPurviewLogic::userFromRow(DBGridEh1->data(), DBGridEh1->currentRow()), true);
  if (dlg.exec() != QDialog::Accepted) return;
  if (logic_.editUser(dlg.fields())) reloadUsers();
}

void TFormUserPurview::deleteUser() {
  // With no current row, an empty id goes to deleteUser. After a successful delete the grid lists
  // all users, not the set in listed_.
  const QString id = DBGridEh1->hasCurrent() ? DBGridEh1->currentValue(QStringLiteral("userid")).toString() : QString();
  if (logic_.deleteUser(id)) showAllUsers();
}

void TFormUserPurview::printUsers() {
  // Prints the rows the grid now holds, whichever set is listed, as the report named USERTABLE.
  PrintReport(this, session_.db(), prompt_, DBGridEh1->data(), QStringLiteral("USERTABLE"));
}

void TFormUserPurview::exportUsers() { DBGridEh1->exportWithDialog(prompt_); }

}  // namespace kelvo
