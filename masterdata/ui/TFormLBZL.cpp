/*
 * Provides three category windows over CategoryLogic: a list window that shows the categories as a
 * tree and adds, edits and exports them, the edit dialog it opens for each change, and a picker
 * dialog. Tree items carry each lbid, and the current item's lbid is mirrored into the dbedtlbid
 * box. currentRow() and chosen() look that lbid up in the loaded RowSet, so that box links the
 * tree to the data. The edit dialog saves nothing itself: it passes its fields to the handler it
 * was given and closes only when the handler returns true.
 */
#include "masterdata/ui/TFormLBZL.h"

#include <QCheckBox>
#include "foundation/ui/Keys.h"
#include "foundation/ui/FileDialogs.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "masterdata/ui/FormKit.h"

namespace kelvo {

namespace {
// Fills a tree; each item keeps its lbid.
void fillTree(QTreeWidget* tv, const QList<CategoryNode>& nodes,
              QTreeWidgetItem* parent = nullptr) {
  // Recurses into the children so nested categories hang under their parent item; a null parent
  // puts the item at the top level.
  for (const CategoryNode& n : nodes) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tv);
    item->setText(0, n.text);
    item->setToolTip(0, n.lbid + QLatin1Char(' ') + n.lbname);
    item->setData(0, Qt::UserRole, n.lbid);
    fillTree(tv, n.children, item);
  }
}

// Linear search that returns the first row with this lbid, or -1, which callers treat as nothing
// selected.
int rowOf(const RowSet& list, const QString& lbid) {
  for (int r = 0; r < list.rowCount(); ++r)
    if (list.value(r, QStringLiteral("lbid")).toString() == lbid) return r;
  return -1;
}
}  // namespace

TFormEditLBZL::TFormEditLBZL(OkHandler onOk, QWidget* parent)
    : QDialog(parent), onOk_(std::move(onOk)) {
  setObjectName(QStringLiteral("TFormEditLBZL"));
  setWindowTitle(QStringLiteral("编辑类别资料"));
  edt_lbid = new QLineEdit(this);
  edt_lbid->setObjectName(QStringLiteral("edt_lbid"));
  edt_lbname = new QLineEdit(this);
  edt_lbname->setObjectName(QStringLiteral("edt_lbname"));
  chk_stoped = new QCheckBox(QStringLiteral("停用&S"), this);
  chk_stoped->setObjectName(QStringLiteral("chk_stoped"));
  btn_ok = ui::picButton(this, QStringLiteral("确定"), "btn_ok", QStringLiteral("ok.png"));
  btn_CANCEL =
      ui::picButton(this, QStringLiteral("取消"), "btn_CANCEL", QStringLiteral("cancel.png"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("编号"), edt_lbid);
  form->addRow(QStringLiteral("名称"), edt_lbname);
  form->addRow(QString(), chk_stoped);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_CANCEL);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  edt_lbid->installEventFilter(this);
  edt_lbname->installEventFilter(this);
  // clicked fires only on user clicks, not on setChecked, so edit() can preset the box without
  // rewriting the name.
  connect(chk_stoped, &QCheckBox::clicked, this, [this](bool on) {
    edt_lbname->setText(CategoryLogic::nameForStopped(edt_lbname->text(), on));
  });
  connect(btn_ok, &QPushButton::clicked, this, &TFormEditLBZL::pressOk);
  connect(btn_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormEditLBZL::pressOk() {
  // A false result from the handler keeps the dialog open with the input as typed.
  if (onOk_(edt_lbid->text(), edt_lbname->text(), chk_stoped->isChecked())) accept();
}

bool TFormEditLBZL::eventFilter(QObject* watched, QEvent* event) {
  // Enter in the id box moves to the name; Enter in the name box, the only other watched widget,
  // confirms. Either way the key is consumed and goes no further.
  if (ui::isEnter(event)) {
    if (watched == edt_lbid)
      edt_lbname->setFocus();
    else
      pressOk();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

TFormLBZL::TFormLBZL(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt), logic_(session.db(), prompt) {
  setObjectName(QStringLiteral("TFormLBZL"));
  setWindowTitle(QStringLiteral("类别资料"));
  auto* bar = new QHBoxLayout;
  auto button = [&](const QString& text, const char* name, const QString& pic,
                    void (TFormLBZL::*slot)()) {
    auto* b = ui::picButton(this, text, name, pic);
    connect(b, &QPushButton::clicked, this, slot);
    bar->addWidget(b);
  };
  button(QStringLiteral("新增大类"), "btn_add", QStringLiteral("add.png"), &TFormLBZL::addMajor);
  button(QStringLiteral("新增小类"), "btn_addx", QStringLiteral("add.png"), &TFormLBZL::addMinor);
  button(QStringLiteral("修改"), "btn_edit", QStringLiteral("edit.png"), &TFormLBZL::edit);
  button(QStringLiteral("刷新"), "btn_refresh", QStringLiteral("refresh.png"), &TFormLBZL::refresh);
  button(QStringLiteral("导出文本"), "btn_excel", QStringLiteral("excel.png"),
         &TFormLBZL::exportText);
  chk_stoped = new QCheckBox(QStringLiteral("包括停用"), this);
  chk_stoped->setObjectName(QStringLiteral("chk_stoped"));
  // Stopped categories are listed by default, and toggling the box reloads.
  chk_stoped->setChecked(true);
  connect(chk_stoped, &QCheckBox::clicked, this, &TFormLBZL::refresh);
  bar->addWidget(chk_stoped);
  bar->addStretch();
  auto* close =
      ui::picButton(this, QStringLiteral("退出"), "btn_close", QStringLiteral("close.png"));
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  bar->addWidget(close);

  tv1 = new QTreeWidget(this);
  tv1->setObjectName(QStringLiteral("tv1"));
  tv1->setHeaderHidden(true);
  tv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // This box mirrors the current item's lbid, and currentRow() reads it, so it must follow every
  // change of current item.
  dbedtlbid = ui::keyEdit(this, "dbedtlbid", false);
  connect(tv1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    dbedtlbid->setText(item ? item->data(0, Qt::UserRole).toString() : QString());
  });
  connect(tv1, &QTreeWidget::itemDoubleClicked, this, [this] { edit(); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(tv1, 1);
  layout->addWidget(dbedtlbid);
  refresh();
}

void TFormLBZL::refresh() {
  // Saved first because rebuilding the tree changes the current item and, with it, dbedtlbid.
  const QString keep = dbedtlbid->text();
  try {
    list_ = logic_.list(chk_stoped->isChecked());
  } catch (const DbError& e) {
    // A failed load leaves an empty list, after the message.
    list_ = RowSet();
    prompt_.dbError(e.text());
  }
  tv1->clear();
  // Item text comes from the lbidname column here.
  fillTree(tv1, CategoryLogic::tree(list_, QStringLiteral("lbidname")));
  tv1->expandAll();
  setCurrentId(keep);
  // When the old id is gone, or there was none, the first top-level item is selected.
  if (!tv1->currentItem() && tv1->topLevelItemCount() > 0)
    tv1->setCurrentItem(tv1->topLevelItem(0));
}

void TFormLBZL::setCurrentId(const QString& lbid) {
  if (lbid.isEmpty()) return;
  // Walks every item depth-first, nested ones included. The first match wins, and an unknown id
  // leaves the selection as it is.
  for (QTreeWidgetItemIterator it(tv1); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toString() == lbid) {
      tv1->setCurrentItem(*it);
      return;
    }
}

int TFormLBZL::currentRow() const {
  return rowOf(list_, dbedtlbid->text());
}

bool TFormLBZL::runDialog(TFormEditLBZL& dlg) {
  return dlg.exec() == QDialog::Accepted;
}

void TFormLBZL::addMajor() {
  // The stop flag is ignored for a new major category, and its box is hidden below.
  TFormEditLBZL dlg(
      [this](const QString& id, const QString& name, bool) { return logic_.addMajor(id, name); },
      this);
  dlg.chk_stoped->hide();
  if (runDialog(dlg)) {
    refresh();
    // refresh() first restores the old selection; the typed id, trimmed, then moves the selection
    // to the new category if it is found.
    setCurrentId(dlg.edt_lbid->text().trimmed());
  }
}

void TFormLBZL::addMinor() {
  const int row = currentRow();
  // mayAddMinor decides from the list and the current row whether a minor category may be added
  // here.
  if (!logic_.mayAddMinor(list_, row)) return;
  // The parent is fixed when the dialog opens and captured by value.
  const QString parent = list_.value(row, QStringLiteral("lbid")).toString();
  TFormEditLBZL dlg([this, parent](const QString& id, const QString& name,
                                   bool) { return logic_.addMinor(parent, id, name); },
                    this);
  dlg.chk_stoped->hide();
  if (runDialog(dlg)) {
    refresh();
    setCurrentId(dlg.edt_lbid->text().trimmed());
  }
}

void TFormLBZL::edit() {
  const int row = currentRow();
  // With nothing loaded or nothing selected, only the message is shown.
  if (!list_.isOpen() || list_.isEmpty() || row < 0) {
    prompt_.inform(CategoryLogic::kNoData);
    return;
  }
  TFormEditLBZL dlg([this](const QString& id, const QString& name,
                           bool stoped) { return logic_.edit(id, name, stoped); },
                    this);
  dlg.edt_lbid->setText(list_.value(row, QStringLiteral("lbid")).toString());
  // The id is shown but locked, so the handler receives the stored id.
  dlg.edt_lbid->setEnabled(false);
  dlg.edt_lbname->setText(list_.value(row, QStringLiteral("lbname")).toString());
  // Any nonzero stoped value ticks the box.
  dlg.chk_stoped->setChecked(list_.value(row, QStringLiteral("stoped")).toInt() != 0);
  if (runDialog(dlg)) refresh();
}

void TFormLBZL::exportText() {
  if (!list_.isOpen() || list_.isEmpty()) {
    prompt_.inform(CategoryLogic::kNoData);
    return;
  }
  const QString path = files::saveFileName(this, QString(), QString(), QStringLiteral("记事本格式 (*.txt)"));
  // An empty path means the save dialog was cancelled.
  if (path.isEmpty()) return;
  logic_.exportText(list_, path);
}

TFormSelectLB::TFormSelectLB(Session& session, Prompt& prompt, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFormSelectLB"));
  setWindowTitle(QStringLiteral("选择类别"));
  tv1 = new QTreeWidget(this);
  tv1->setObjectName(QStringLiteral("tv1"));
  tv1->setHeaderHidden(true);
  tv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tv1->installEventFilter(this);
  dbedtlbid = ui::keyEdit(this, "dbedtlbid", true);
  auto* ok = ui::picButton(this, QStringLiteral("确定"), "btn_ok", QStringLiteral("ok.png"));
  auto* cancel =
      ui::picButton(this, QStringLiteral("取消"), "btn_cancel", QStringLiteral("cancel.png"));
  connect(ok, &QPushButton::clicked, this, [this] {
    if (chosen()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(tv1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    dbedtlbid->setText(item ? item->data(0, Qt::UserRole).toString() : QString());
  });
  connect(tv1, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (chosen()) accept();
  });

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("已选中："), this));
  bottom->addWidget(dbedtlbid, 1);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tv1, 1);
  layout->addLayout(bottom);
  resize(360, 460);

  try {
    // The logic object is temporary and prompt is not kept. On a database error, list_ keeps its
    // default value.
    list_ = CategoryLogic(session.db(), prompt).pickerList();
  } catch (const DbError& e) {
    prompt.dbError(e.text());
  }
  // Here the items show only lbname.
  fillTree(tv1, CategoryLogic::tree(list_, QStringLiteral("lbname")));
  tv1->expandAll();
  if (tv1->topLevelItemCount() > 0) tv1->setCurrentItem(tv1->topLevelItem(0));
}

std::optional<PickedCode> TFormSelectLB::chosen() const {
  // Returns nullopt when the box's lbid is not in the list; OK, double-click and Enter accept only
  // when a value is returned.
  const int row = rowOf(list_, dbedtlbid->text());
  if (row < 0) return std::nullopt;
  return PickedCode{list_.value(row, QStringLiteral("lbid")).toString(),
                    list_.value(row, QStringLiteral("lbname")).toString()};
}

bool TFormSelectLB::eventFilter(QObject* watched, QEvent* event) {
  // Enter on the tree is consumed even when nothing is chosen, so it goes no further.
  if (watched == tv1 && ui::isEnter(event)) {
    if (chosen()) accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

TFormEditLBZL::~TFormEditLBZL() {
  ui::detachChildren(this);
}

TFormLBZL::~TFormLBZL() {
  ui::detachChildren(this);
}

TFormSelectLB::~TFormSelectLB() {
  ui::detachChildren(this);
}

}  // namespace kelvo
