/*
 * Goods master-data window. The search bar builds a GoodsQuery, list_ opens it, and the DataGrid
 * shows list_.shown(), reading rows on demand, while GoodsRowDelegate colours each row through
 * GoodsList::colourOf. Adding reopens the list on the newest goods. Editing rereads only the
 * edited row. Printing and scale export read the whole list first. Each database call catches
 * DbError and reports it through prompt_, and grid read failures arrive as a signal. Closing the
 * window closes list_.
 */
#include "masterdata/ui/TFormSPZL.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include "foundation/ui/FileDialogs.h"
#include "foundation/ui/JournalLink.h"
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "foundation/ui/OperatorBox.h"
#include "foundation/ui/Printing.h"
#include "foundation/ui/WindowMemory.h"
#include "masterdata/ScaleExport.h"
#include "masterdata/ui/TFormEditSPZL.h"
#include "masterdata/ui/TFormImportGoods.h"

namespace kelvo {
namespace {

// Paints each row in the colour of its goods: red special price, black stopped, yellow
// special price on promotion.
class GoodsRowDelegate : public QStyledItemDelegate {
public:
  GoodsRowDelegate(const DataGrid* grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

protected:
  // grid_->value is indexed by source rows, so the loop maps the index through every proxy model
  // in the chain. Without this, a sorted or filtered view would colour each row by some other
  // goods.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    QModelIndex source = index;
    for (auto* proxy = qobject_cast<const QAbstractProxyModel*>(source.model()); proxy;
         proxy = qobject_cast<const QAbstractProxyModel*>(source.model()))
      source = proxy->mapToSource(source);
    const int row = source.row();
    switch (GoodsList::colourOf(grid_->value(row, QStringLiteral("tj")), grid_->value(row, QStringLiteral("stoped")),
                                grid_->value(row, QStringLiteral("cx")))) {
      // Plain goods keep the style the base class has just set up.
      case GoodsColour::Plain: return;
      case GoodsColour::Special: option->backgroundBrush = QColor(Qt::red); break;
      case GoodsColour::Stopped:
        // Stopped rows take the palette's Shadow colour with white text so the text stays readable
        // on the dark background.
        option->backgroundBrush = option->palette.color(QPalette::Shadow);
        option->palette.setColor(QPalette::Text, Qt::white);
        break;
      case GoodsColour::Promotion: option->backgroundBrush = QColor(Qt::yellow); break;
    }
  }

private:
  const DataGrid* grid_;  // shows the rows: they are read there on demand
};

// A missing picture file leaves the button with its text only.
void setPicture(QAbstractButton* b, const QString& file) {
  const QString path = programFile(file);
  if (QFile::exists(path)) b->setIcon(QIcon(path));
}

}  // namespace

TFormSPZL::TFormSPZL(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt), list_(session, prompt) {
  setObjectName(QStringLiteral("TFormSPZL"));
  setWindowTitle(QStringLiteral("商品资料"));

  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel(QStringLiteral("条件"), this));
  cbb_tiaojian = new QComboBox(this);
  cbb_tiaojian->setObjectName(QStringLiteral("cbb_tiaojian"));
  cbb_tiaojian->addItems(goodsConditions());
  search->addWidget(cbb_tiaojian);
  cbb_gjz = new QComboBox(this);
  cbb_gjz->setObjectName(QStringLiteral("cbb_gjz"));
  ui::setOperators(cbb_gjz, searchOperators());
  search->addWidget(cbb_gjz);
  search->addWidget(new QLabel(QStringLiteral("内容"), this));
  edt_neirong = new QLineEdit(this);
  edt_neirong->setObjectName(QStringLiteral("edt_neirong"));
  search->addWidget(edt_neirong, 1);
  chk_stoped = new QCheckBox(QStringLiteral("包括停用"), this);
  chk_stoped->setObjectName(QStringLiteral("chk_stoped"));
  chk_stoped->setChecked(true);
  search->addWidget(chk_stoped);

  auto button = [this](const QString& text, const char* name, const char* pic = nullptr) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    // With auto-default off, no push button becomes the default, so Return in the content field
    // only triggers find through returnPressed.
    b->setAutoDefault(false);
    if (pic) setPicture(b, QString::fromLatin1(pic));
    return b;
  };
  auto* btn_find = button(QStringLiteral("查找"), "btn_find", "pic/find.png");
  search->addWidget(btn_find);

  auto* bar = new QHBoxLayout;
  auto* btn_add = button(QStringLiteral("增加&A"), "btn_add");
  auto* btn_edit = button(QStringLiteral("修改&C"), "btn_edit");
  auto* btn_excel = button(QStringLiteral("导出&E"), "btn_excel");
  auto* btn_import = button(QStringLiteral("导入商品"), "btn_import");
  auto* btn_print = button(QStringLiteral("打印&R"), "btn_print");
  auto* btn_barcode = button(QStringLiteral("打印条码"), "btn_barcode");
  auto* btn_dzc = new QToolButton(this);
  btn_dzc->setObjectName(QStringLiteral("btn_dzc"));
  btn_dzc->setText(QStringLiteral("电子秤"));
  // InstantPopup opens the maker menu on the first click. N1 and N2 are connected further down to
  // ScaleMake::One and ScaleMake::Two.
  btn_dzc->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(btn_dzc);
  QAction* N1 = menu->addAction(QStringLiteral("寺冈电子秤"));
  N1->setObjectName(QStringLiteral("N1"));
  QAction* N2 = menu->addAction(QStringLiteral("大华电子秤"));
  N2->setObjectName(QStringLiteral("N2"));
  btn_dzc->setMenu(menu);
  auto* btn_close = button(QStringLiteral("退出"), "btn_close", "pic/close.png");
  for (QWidget* w : std::initializer_list<QWidget*>{btn_add, btn_edit, btn_excel, btn_import, btn_print, btn_barcode, btn_dzc})
    bar->addWidget(w);
  auto* note = new QLabel(QStringLiteral("提示：红色是特价，黑色是停用"), this);
  note->setObjectName(QStringLiteral("lbl_note"));
  bar->addSpacing(16);
  bar->addWidget(note);
  bar->addStretch();
  bar->addWidget(btn_close);

  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  DBGridEh1->setColumns({
      {"bm", QStringLiteral("编码"), F::Text, Foot::Count, 80},
      {"tm", QStringLiteral("条码"), F::Text, Foot::None, 110},
      {"pm", QStringLiteral("名称"), F::Text, Foot::None, 160},
      {"dw", QStringLiteral("单位"), F::Text, Foot::None, 45},
      {"lastjhdate", QStringLiteral("最后进货日期"), F::DateTime, Foot::None, 140},
      {"guige", QStringLiteral("规格"), F::Text, Foot::None, 70},
      {"jj", QStringLiteral("进价"), F::Money, Foot::None, 65},
      {"sj", QStringLiteral("售价"), F::Money, Foot::None, 65},
      {"hyj", QStringLiteral("会员价"), F::Money, Foot::None, 65},
      {"pfj", QStringLiteral("批发价"), F::Money, Foot::None, 65},
      {"lbid", QStringLiteral("类别编号"), F::Text, Foot::None, 70},
      {"tj", QStringLiteral("特价"), F::Flag, Foot::None, 40},
      {"vid", QStringLiteral("供应商"), F::Text, Foot::None, 60},
      {"stoped", QStringLiteral("停用"), F::Flag, Foot::None, 40},
      {"nokc", QStringLiteral("不计库存"), F::Flag, Foot::None, 60},
      {"sz", QStringLiteral("散装"), F::Flag, Foot::None, 40},
      {"sx", QStringLiteral("库存上限"), F::Quantity, Foot::None, 65},
      {"xx", QStringLiteral("库存下限"), F::Quantity, Foot::None, 65},
      {"ctime", QStringLiteral("创建时间"), F::DateTime, Foot::None, 140},
      {"c_userid", QStringLiteral("创建人编号"), F::Text, Foot::None, 75},
      {"lut", QStringLiteral("最后修改时间"), F::DateTime, Foot::None, 140},
      {"luu", QStringLiteral("最后修改人"), F::Text, Foot::None, 75},
      {"cg", QStringLiteral("采购"), F::Text, Foot::None, 60},
  });
  // The delegate is parented to the view, so it is deleted along with the view.
  DBGridEh1->view()->setItemDelegate(new GoodsRowDelegate(DBGridEh1, DBGridEh1->view()));
  DBGridEh1->view()->setSelectionBehavior(QAbstractItemView::SelectRows);

  // The grid is bound to the list's shown rows and reads them from there, not from its own RowSet.
  DBGridEh1->setList(&list_.shown());
  // Ordered by name (its own index) the list has its marks at once: made between events
  // beforehand.
  list_.shown().setMarkAhead({QStringLiteral("pm")});
  // Errors in on-demand reads come in as this signal and not as DbError exceptions, so they are
  // reported here.
  connect(DBGridEh1, &DataGrid::readFailed, this, [this](const QString& text) { prompt_.dbError(text); });

  // This hidden, read-only field follows the current row's code. It is updated on
  // currentRowChanged and after each showRows.
  dbedt_bm = new QLineEdit(this);
  dbedt_bm->setObjectName(QStringLiteral("dbedt_bm"));
  dbedt_bm->setReadOnly(true);
  dbedt_bm->hide();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(search);
  layout->addLayout(bar);
  layout->addWidget(DBGridEh1, 1);

  connect(cbb_tiaojian, &QComboBox::currentIndexChanged, this, &TFormSPZL::conditionChanged);
  connect(btn_find, &QPushButton::clicked, this, &TFormSPZL::find);
  connect(edt_neirong, &QLineEdit::returnPressed, this, &TFormSPZL::find);
  connect(btn_add, &QPushButton::clicked, this, &TFormSPZL::addGoods);
  connect(btn_edit, &QPushButton::clicked, this, &TFormSPZL::editGoods);
  connect(DBGridEh1, &DataGrid::activated, this, &TFormSPZL::editGoods);
  connect(btn_excel, &QPushButton::clicked, this, &TFormSPZL::exportList);
  connect(btn_import, &QPushButton::clicked, this, &TFormSPZL::importGoods);
  connect(btn_print, &QPushButton::clicked, this, &TFormSPZL::printList);
  connect(btn_barcode, &QPushButton::clicked, this, &TFormSPZL::printBarcode);
  connect(N1, &QAction::triggered, this, [this] { exportScale(ScaleMake::One); });
  connect(N2, &QAction::triggered, this, [this] { exportScale(ScaleMake::Two); });
  connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
  connect(DBGridEh1, &DataGrid::currentRowChanged, this,
          [this] { dbedt_bm->setText(DBGridEh1->currentValue("bm").toString()); });
  pm_goods = new QMenu(this);
  pm_goods->setObjectName(QStringLiteral("pm_goods"));
  QAction* movements = pm_goods->addAction(QStringLiteral("商品进出记录"));
  movements->setObjectName(QStringLiteral("N_spjcjl"));
  connect(movements, &QAction::triggered, this, [this] {
    // Does nothing unless a movement-log opener has been set. The code is passed even when it is
    // empty.
    if (openMovementLog) openMovementLog(DBGridEh1->currentValue("bm").toString());
  });
  if (ui::hasJournalOpener()) {
    QAction* journal = pm_goods->addAction(QStringLiteral("操作日志"));
    journal->setObjectName(QStringLiteral("N_czrz"));
    connect(journal, &QAction::triggered, this, [this] {
      const QString bm = DBGridEh1->currentValue("bm").toString();
      // The journal opens only for a row that has a code.
      if (!bm.isEmpty()) ui::openJournal(bm);
    });
  }
  DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The menu appears only when at least one of its actions can do something. The point is in
    // viewport coordinates, so it is mapped from the viewport.
    if (openMovementLog || ui::hasJournalOpener()) pm_goods->popup(DBGridEh1->view()->viewport()->mapToGlobal(at));
  });
  ui::rememberSearch(this, cbb_tiaojian, cbb_gjz, edt_neirong);
  // Sets the enable state of the operator and content fields to match whichever condition is
  // current at this point.
  conditionChanged();
  // It opens on every goods in code order, read on demand as "查找" reads it.
  find();
}

void TFormSPZL::conditionChanged() {
  // Condition index 0 is treated as matching all goods, so the operator and content fields have no
  // use and are disabled.
  const bool all = cbb_tiaojian->currentIndex() == 0;
  cbb_gjz->setEnabled(!all);
  edt_neirong->setEnabled(!all);
}

// The operator and content are read even when they are disabled. When open returns false, the grid
// keeps the rows it was already showing.
void TFormSPZL::find() {
  GoodsQuery q;
  q.condition = cbb_tiaojian->currentText();
  q.op = ui::chosenOperator(cbb_gjz);
  q.content = edt_neirong->text();
  q.includeStopped = chk_stoped->isChecked();
  try {
    if (!list_.open(q)) return;
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return;
  }
  showRows();
}

void TFormSPZL::showRows() {
  // Tells the grid that the list it reads has changed, then syncs the hidden code field with the
  // new current row.
  DBGridEh1->listChanged();
  dbedt_bm->setText(DBGridEh1->currentValue("bm").toString());
}

// Passes the block size and the block limit to the on-demand list that the grid reads.
void TFormSPZL::setPaging(int blockRows, int maxBlocks) {
  list_.shown().setBlockRows(blockRows);
  list_.shown().setMaxBlocks(maxBlocks);
}

void TFormSPZL::addGoods() {
  // Add mode starts with an empty code. Once the dialog is accepted, the list is reopened on the
  // newest goods and the current search results are replaced.
  TFormEditSPZL dlg(session_, prompt_, GoodsEditor::Mode::Add, {}, this);
  if (dlg.exec() != QDialog::Accepted) return;
  try {
    list_.openNewest();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return;
  }
  showRows();
}

void TFormSPZL::editGoods() {
  // The row is captured before the dialog opens, so the reread afterwards targets the same row.
  // canEditShown decides whether that row can be edited at all.
  const int row = DBGridEh1->currentRow();
  if (!list_.canEditShown(row)) return;
  TFormEditSPZL dlg(session_, prompt_, GoodsEditor::Mode::Edit, DBGridEh1->currentValue("bm").toString(), this);
  if (dlg.exec() != QDialog::Accepted) return;
  // The row shows what was saved; it keeps its place until the next search.
  try {
    // Only when reread reports success is that single row redrawn.
    if (list_.shown().reread(row)) DBGridEh1->listRowChanged(row);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

void TFormSPZL::exportList() { DBGridEh1->exportWithDialog(prompt_); }

void TFormSPZL::importGoods() {
  TFormImportGoods dlg(session_, prompt_, this);
  dlg.exec();
  // The import runs the current search again, but only when something was actually imported.
  if (dlg.imported()) find();
}

void TFormSPZL::printList() {
  try {
    // The report lays out every page before it shows: it gets the whole list.
    PrintReport(this, session_.db(), prompt_, list_.shown().readAll(), QStringLiteral("SPZL"));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

void TFormSPZL::printBarcode() {
  try {
    PrintGoodsLabels(this, session_.db(), prompt_, DBGridEh1->currentValue("bm").toString());
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

// The whole list is read before the export check and the file prompt, so a read failure stops the
// export before the user picks a file. An empty file name means the dialog was cancelled. A failed
// write reports its error text through dbError.
void TFormSPZL::exportScale(ScaleMake make) {
  RowSet all;
  try {
    all = list_.shown().readAll();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return;
  }
  if (!scaleExportAllowed(prompt_, all)) return;
  const QString chosen = files::saveFileName(this, QStringLiteral("导出"));
  if (chosen.isEmpty()) return;
  QString error;
  if (!writeScaleFile(chosen, all, make, &error)) prompt_.dbError(error);
}

void TFormSPZL::closeEvent(QCloseEvent* e) {
  // The goods list is closed before the base class handles the close event.
  list_.close();
  QWidget::closeEvent(e);
}

}  // namespace kelvo
