/*
 * Builds two label dialogs that share one column set and one button helper. TFormTMDY looks up the
 * typed code through BarcodeLabels and shows what it found. It prints a "TMDY" report of the rows
 * labelRows builds from the code and the count box. TFormBQDY adds each looked-up code to its
 * ShelfLabels collection, redisplays the whole collection and prints it as a "BQDY" report. In
 * both dialogs the "..." button fills the code box from the goods picker, and database errors are
 * shown through the prompt instead of ending the dialog.
 */
#include "masterdata/ui/TFormTMDY.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/Printing.h"
#include "masterdata/ui/Pickers.h"

namespace kelvo {
namespace {

// Both dialogs show these columns; the code column's footer counts the rows.
QList<GridColumn> labelColumns() {
  using F = GridColumn::Format;
  using Foot = GridColumn::Footer;
  return {{"bm", QStringLiteral("编码"), F::Text, Foot::Count, 80},
          {"tm", QStringLiteral("条码"), F::Text, Foot::None, 120},
          {"pm", QStringLiteral("名称"), F::Text, Foot::None, 160},
          {"guige", QStringLiteral("规格"), F::Text, Foot::None, 70},
          {"dw", QStringLiteral("单位"), F::Text, Foot::None, 50},
          {"sj", QStringLiteral("售价"), F::Money, Foot::None, 70},
          {"hyj", QStringLiteral("会员价"), F::Money, Foot::None, 70}};
}

// Auto-default is off, so no button becomes the dialog's default and Enter in the code box is left
// to its returnPressed handler.
QPushButton* makeButton(QWidget* parent, const QString& text, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TFormTMDY::TFormTMDY(Session& session, Prompt& prompt, QWidget* parent)
    : QDialog(parent), session_(session), prompt_(prompt), labels_(session, prompt) {
  setObjectName(QStringLiteral("TFormTMDY"));
  setWindowTitle(QStringLiteral("条码打印"));
  edt_CODE = new QLineEdit(this);
  edt_CODE->setObjectName(QStringLiteral("edt_CODE"));
  auto* btn_addGoods = makeButton(this, QStringLiteral("..."), "btn_addGoods");
  btn_addGoods->setMaximumWidth(28);
  auto* btn_FIND = makeButton(this, QStringLiteral("查找"), "btn_FIND");
  // The print count starts at 1; its text is passed as it stands to labelRows.
  edt_GS = new QLineEdit(QStringLiteral("1"), this);
  edt_GS->setObjectName(QStringLiteral("edt_GS"));
  edt_GS->setMaximumWidth(70);
  auto* btn_PRINT = makeButton(this, QStringLiteral("打印"), "btn_PRINT");
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("输入条码："), this));
  bar->addWidget(edt_CODE, 1);
  bar->addWidget(btn_addGoods);
  bar->addWidget(btn_FIND);
  bar->addWidget(new QLabel(QStringLiteral("打印个数："), this));
  bar->addWidget(edt_GS);
  bar->addWidget(btn_PRINT);
  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns(labelColumns());
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(DBGridEh1, 1);
  resize(760, 420);

  // Enter searches only for a non-blank code, while the find button searches whatever is typed.
  connect(edt_CODE, &QLineEdit::returnPressed, this, [this] {
    if (!edt_CODE->text().trimmed().isEmpty()) find();
  });
  connect(btn_FIND, &QPushButton::clicked, this, &TFormTMDY::find);
  connect(btn_PRINT, &QPushButton::clicked, this, &TFormTMDY::print);
  connect(btn_addGoods, &QPushButton::clicked, this, &TFormTMDY::pickGoods);
}

void TFormTMDY::find() {
  try {
    // On a DbError the grid keeps the previous result.
    labels_.find(edt_CODE->text());
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return;
  }
  DBGridEh1->setData(labels_.found());
}

void TFormTMDY::print() {
  try {
    // When labelRows returns nothing, no report is opened. The rows come from the code box's
    // current text, which may differ from what the grid shows.
    if (auto rows = labels_.labelRows(edt_CODE->text(), edt_GS->text()))
      PrintReport(this, session_.db(), prompt_, *rows, QStringLiteral("TMDY"));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

void TFormTMDY::pickGoods() {
  // The picked goods only fill the box; the lookup waits for Enter or the find button.
  if (auto g = kelvo::pickGoods(this, session_, prompt_, QStringLiteral("tmdy"))) {
    edt_CODE->setText(g->bm);
    edt_CODE->setFocus();
  }
}

TFormBQDY::TFormBQDY(Session& session, Prompt& prompt, QWidget* parent)
    : QDialog(parent), session_(session), prompt_(prompt), labels_(session, prompt) {
  setObjectName(QStringLiteral("TFormBQDY"));
  setWindowTitle(QStringLiteral("标签打印"));
  edt_CODE = new QLineEdit(this);
  edt_CODE->setObjectName(QStringLiteral("edt_CODE"));
  auto* btn_addGoods = makeButton(this, QStringLiteral("..."), "btn_addGoods");
  btn_addGoods->setMaximumWidth(28);
  auto* btn_FIND = makeButton(this, QStringLiteral("查找"), "btn_FIND");
  auto* btn_PRINT = makeButton(this, QStringLiteral("打印"), "btn_PRINT");
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("输入条码："), this));
  bar->addWidget(edt_CODE, 1);
  bar->addWidget(btn_addGoods);
  bar->addWidget(btn_FIND);
  bar->addWidget(btn_PRINT);
  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns(labelColumns());
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(DBGridEh1, 1);
  resize(760, 420);
  // The grid starts on whatever the collection already holds.
  DBGridEh1->setData(labels_.collected());

  connect(edt_CODE, &QLineEdit::returnPressed, this, [this] {
    if (!edt_CODE->text().trimmed().isEmpty()) find();
  });
  connect(btn_FIND, &QPushButton::clicked, this, &TFormBQDY::find);
  connect(btn_PRINT, &QPushButton::clicked, this, &TFormBQDY::print);
  connect(btn_addGoods, &QPushButton::clicked, this, &TFormBQDY::pickGoods);
}

void TFormBQDY::find() {
  try {
    // After a successful lookup the grid is reloaded with the whole collection, not just this
    // code.
    labels_.add(edt_CODE->text());
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return;
  }
  DBGridEh1->setData(labels_.collected());
}

void TFormBQDY::print() {
  try {
    // Every collected row goes into one report; the code box is not read here.
    PrintReport(this, session_.db(), prompt_, labels_.collected(), QStringLiteral("BQDY"));
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

void TFormBQDY::pickGoods() {
  // Uses the same "tmdy" picker kind as the barcode dialog.
  if (auto g = kelvo::pickGoods(this, session_, prompt_, QStringLiteral("tmdy"))) {
    edt_CODE->setText(g->bm);
    edt_CODE->setFocus();
  }
}

}  // namespace kelvo
