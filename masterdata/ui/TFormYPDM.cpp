/*
 * Provides the screen for goods' extra barcodes and its edit dialog, both working through one
 * YpdmList. The list widget loads rows filtered by the extra-barcode box, and a hidden line edit
 * mirrors the bmid of the grid's current row; editRow and deleteRow take that text as their sign
 * that a row is chosen. The edit dialog is in add mode for a null bmid and in edit mode otherwise,
 * and closes only when the list reports a successful save.
 */
#include "masterdata/ui/TFormYPDM.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/ui/DataGrid.h"

namespace kelvo {

TFormEditYPDM::TFormEditYPDM(YpdmList& list, const QVariant& bmid, const QString& bm, const QString& fztm,
                             QWidget* parent)
    : QDialog(parent), list_(list), bmid_(bmid) {
  setObjectName(QStringLiteral("TFormEditYPDM"));
  setWindowTitle(QStringLiteral("编辑一品多码"));
  edt_bm = new QLineEdit(bm, this);
  edt_bm->setObjectName(QStringLiteral("edt_bm"));
  edt_fztm = new QLineEdit(fztm, this);
  edt_fztm->setObjectName(QStringLiteral("edt_fztm"));
  // Editing an existing row keeps its goods code fixed; only the extra barcode may change.
  if (!bmid.isNull()) edt_bm->setEnabled(false);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("编    码："), edt_bm);
  form->addRow(QStringLiteral("辅助条码："), edt_fztm);
  auto* btn_OK = new QPushButton(QStringLiteral("确定"), this);
  btn_OK->setObjectName(QStringLiteral("btn_OK"));
  auto* btn_CANCEL = new QPushButton(QStringLiteral("取消"), this);
  btn_CANCEL->setObjectName(QStringLiteral("btn_CANCEL"));
  btn_CANCEL->setAutoDefault(false);
  btn_OK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_OK);
  buttons->addWidget(btn_CANCEL);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(btn_OK, &QPushButton::clicked, this, &TFormEditYPDM::ok);
  connect(btn_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
  (bmid.isNull() ? edt_bm : edt_fztm)->setFocus();
}

// Add or edit is chosen by whether a bmid was given; on false the dialog stays open so the entries
// can be corrected.
void TFormEditYPDM::ok() {
  const bool saved = bmid_.isNull() ? list_.add(edt_bm->text(), edt_fztm->text())
                                    : list_.edit(bmid_, edt_bm->text(), edt_fztm->text());
  if (saved) accept();
}

TFormYPDM::TFormYPDM(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent), prompt_(prompt), list_(session, prompt) {
  setObjectName(QStringLiteral("TFormYPDM"));
  setWindowTitle(QStringLiteral("一品多码"));
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("按辅助条码查找"), this));
  edt_fztm = new QLineEdit(this);
  edt_fztm->setObjectName(QStringLiteral("edt_fztm"));
  bar->addWidget(edt_fztm);
  // Every bar button is made non-auto-default and appended in order, so the stretch added before
  // btn_close pushes that one to the right end.
  auto button = [this, bar](const QString& text, const char* name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    bar->addWidget(b);
    return b;
  };
  auto* btn_refresh = button(QStringLiteral("刷新"), "btn_refresh");
  auto* btn_add = button(QStringLiteral("增加"), "btn_add");
  auto* btn_edit = button(QStringLiteral("修改"), "btn_edit");
  auto* btn_del = button(QStringLiteral("删除"), "btn_del");
  bar->addStretch();
  auto* btn_close = button(QStringLiteral("退出"), "btn_close");

  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  using F = GridColumn::Format;
  DBGridEh1->setColumns({{"bm", QStringLiteral("编码"), F::Text, GridColumn::Footer::Count, 100},
                         {"tm", QStringLiteral("主条码"), F::Text, GridColumn::Footer::None, 150},
                         {"fztm", QStringLiteral("辅助条码"), F::Text, GridColumn::Footer::None, 150}});
  // Hidden holder of the current row's bmid; an empty text means no row is chosen.
  dbedt1 = new QLineEdit(this);
  dbedt1->setObjectName(QStringLiteral("dbedt1"));
  dbedt1->hide();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(DBGridEh1, 1);

  connect(btn_refresh, &QPushButton::clicked, this, &TFormYPDM::refresh);
  connect(edt_fztm, &QLineEdit::returnPressed, this, &TFormYPDM::refresh);
  connect(btn_add, &QPushButton::clicked, this, &TFormYPDM::addRow);
  connect(btn_edit, &QPushButton::clicked, this, &TFormYPDM::editRow);
  connect(btn_del, &QPushButton::clicked, this, &TFormYPDM::deleteRow);
  connect(btn_close, &QPushButton::clicked, this, &QWidget::close);
  // Ignored until the first successful refresh, so row changes while the grid is empty or being
  // set up leave the mirror alone.
  connect(DBGridEh1, &DataGrid::currentRowChanged, this, [this] {
    if (loaded_) dbedt1->setText(DBGridEh1->currentValue("bmid").toString());
  });
}

void TFormYPDM::refresh() {
  // On a database error the message is shown and the grid, the mirror and loaded_ keep their old
  // state.
  try {
    list_.refresh(edt_fztm->text());
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return;
  }
  loaded_ = true;
  DBGridEh1->setData(list_.rows());
  if (list_.rows().rowCount() > 0) DBGridEh1->setCurrentRow(0);
  // Set directly after loading, so the mirror matches the new data even if no row-change signal
  // fired.
  dbedt1->setText(DBGridEh1->currentValue("bmid").toString());
}

void TFormYPDM::addRow() {
  // Null bmid and empty texts open the dialog in add mode with focus on the code box; the grid is
  // not reloaded here.
  TFormEditYPDM dlg(list_, {}, {}, {}, this);
  dlg.exec();
}

void TFormYPDM::editRow() {
  // Nothing loaded or no current row: tell the user instead of opening an empty editor.
  if (dbedt1->text().isEmpty()) {
    prompt_.inform(ypdmmsg::kNoRow);
    return;
  }
  TFormEditYPDM dlg(list_, DBGridEh1->currentValue("bmid"), DBGridEh1->currentValue("bm").toString(),
                    DBGridEh1->currentValue("fztm").toString(), this);
  dlg.exec();
}

void TFormYPDM::deleteRow() {
  // Deletes by the mirrored bmid with no confirmation; with nothing chosen it returns silently,
  // and a database error is only reported.
  if (dbedt1->text().isEmpty()) return;
  try {
    list_.remove(dbedt1->text());
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
  }
}

}  // namespace kelvo
