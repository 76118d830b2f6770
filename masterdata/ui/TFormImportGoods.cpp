/*
 * Runs the goods import dialog. A file is read into memory, its columns are offered in one combo
 * box per goods field, and the first rows are previewed. The rows are then checked or imported
 * through GoodsImport. file_ holds the opened sheet and result_ holds the last check or import;
 * opening a new file clears result_, and the refused-rows grid and the save button are both driven
 * from result_. Each run goes through withProgress, which supplies a cancellable progress callback
 * and catches exceptions.
 */
#include "masterdata/ui/TFormImportGoods.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/Prompt.h"
#include "foundation/ui/FileDialogs.h"

namespace kelvo {
namespace {

// This count also appears in the preview group's title, so the title and the number of previewed
// rows stay in step.
constexpr int kPreviewRows = 20;

// Turns a zero-based column index into spreadsheet letters, base 26 with no zero digit. 0 gives A
// and 25 gives Z. 27 becomes 28: the last letter is B because (28-1)%26 = 1, the rest is (28-1)/26
// = 1, which gives A, so the result is AB.
QString columnLetter(int c) {
  QString s;
  for (++c; c > 0; c = (c - 1) / 26) s.prepend(QChar(u'A' + (c - 1) % 26));
  return s;
}

// Builds a grid the user cannot edit, with 22-pixel rows and the given object and accessible
// names.
QTableWidget* table(QWidget* parent, const char* name, const QString& accessible) {
  auto* t = new QTableWidget(parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setAccessibleName(accessible);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->verticalHeader()->setDefaultSectionSize(22);
  return t;
}

}  // namespace

TFormImportGoods::TFormImportGoods(Session& session, Prompt& prompt, QWidget* parent)
    : QDialog(parent), session_(session), prompt_(prompt), import_(session, prompt) {
  setObjectName(QStringLiteral("TFormImportGoods"));
  setWindowTitle(QStringLiteral("导入商品"));
  resize(960, 680);

  // 1. The file.
  auto* fileRow = new QHBoxLayout;
  auto* lbl_file = new QLabel(QStringLiteral("文件(&F)"), this);
  edt_file = new QLineEdit(this);
  edt_file->setObjectName(QStringLiteral("edt_file"));
  edt_file->setReadOnly(true);
  lbl_file->setBuddy(edt_file);
  auto* btn_file = new QPushButton(QStringLiteral("选择文件..."), this);
  btn_file->setObjectName(QStringLiteral("btn_file"));
  btn_file->setAutoDefault(false);
  fileRow->addWidget(lbl_file);
  fileRow->addWidget(edt_file, 1);
  fileRow->addWidget(btn_file);
  lbl_info = new QLabel(QStringLiteral("选择 .xlsx 或 .csv 文件（UTF-8 或 GBK）"), this);
  lbl_info->setObjectName(QStringLiteral("lbl_info"));

  // 2. Columns and options.
  grd_map = table(this, "grd_map", QStringLiteral("字段对应"));
  grd_map->setColumnCount(3);
  grd_map->setHorizontalHeaderLabels({QStringLiteral("商品字段"), QStringLiteral("文件中的列"),
                                      QStringLiteral("修改已有商品")});
  // The grid has one row per goods field, indexed by int(f).
  grd_map->setRowCount(kGoodsFieldCount);
  // Combos and checkboxes are appended in iteration order but later looked up by field number
  // (columns_[f], changes_[int(f)]). The two agree only while allGoodsFields() yields the fields
  // in numeric order starting at 0.
  for (GoodsField f : allGoodsFields()) {
    const int r = int(f);
    grd_map->setItem(r, 0, new QTableWidgetItem(goodsFieldTitle(f)));
    auto* combo = new QComboBox(grd_map);
    combo->setObjectName(QStringLiteral("cbb_col%1").arg(r));
    combo->setAccessibleName(goodsFieldTitle(f));
    grd_map->setCellWidget(r, 1, combo);
    columns_ << combo;
    auto* change = new QCheckBox(grd_map);
    change->setObjectName(QStringLiteral("chk_change%1").arg(r));
    change->setAccessibleName(QStringLiteral("修改%1").arg(goodsFieldTitle(f)));
    // The code field's change box starts unchecked and is disabled, so the user can never add Code
    // to updateFields.
    change->setChecked(f != GoodsField::Code);
    change->setEnabled(f != GoodsField::Code);
    grd_map->setCellWidget(r, 2, change);
    changes_ << change;
  }
  grd_map->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  grd_map->setColumnWidth(0, 80);
  grd_map->setMinimumWidth(330);
  grd_map->verticalHeader()->hide();

  chk_header = new QCheckBox(QStringLiteral("第一行是标题(&T)"), this);
  chk_header->setObjectName(QStringLiteral("chk_header"));
  chk_header->setChecked(true);
  chk_update = new QCheckBox(QStringLiteral("更新已有商品(&U)"), this);
  chk_update->setObjectName(QStringLiteral("chk_update"));
  chk_update->setToolTip(QStringLiteral("编码或条码相同的商品只修改勾选的字段；不勾选时这些行被拒绝"));
  chk_create = new QCheckBox(QStringLiteral("自动增加缺少的类别和供应商(&C)"), this);
  chk_create->setObjectName(QStringLiteral("chk_create"));

  grd_preview = table(this, "grd_preview", QStringLiteral("预览"));
  grd_refused = table(this, "grd_refused", QStringLiteral("拒绝的行"));
  grd_refused->setColumnCount(2);
  grd_refused->setHorizontalHeaderLabels({QStringLiteral("行号"), QStringLiteral("原因")});
  grd_refused->horizontalHeader()->setStretchLastSection(true);

  auto* left = new QWidget(this);
  auto* leftBox = new QVBoxLayout(left);
  leftBox->setContentsMargins(0, 0, 0, 0);
  leftBox->addWidget(new QLabel(QStringLiteral("字段对应"), left));
  leftBox->addWidget(grd_map, 1);
  leftBox->addWidget(chk_header);
  leftBox->addWidget(chk_update);
  leftBox->addWidget(chk_create);
  auto* right = new QSplitter(Qt::Vertical, this);
  auto* previewBox = new QGroupBox(QStringLiteral("预览（前 %1 行）").arg(kPreviewRows), right);
  (new QVBoxLayout(previewBox))->addWidget(grd_preview);
  auto* refusedBox = new QGroupBox(QStringLiteral("拒绝的行"), right);
  (new QVBoxLayout(refusedBox))->addWidget(grd_refused);
  right->addWidget(previewBox);
  right->addWidget(refusedBox);
  auto* middle = new QSplitter(Qt::Horizontal, this);
  middle->addWidget(left);
  middle->addWidget(right);
  middle->setStretchFactor(1, 1);

  // 3. Actions.
  auto* buttons = new QHBoxLayout;
  auto button = [this, buttons](const QString& text, const char* name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  btn_check = button(QStringLiteral("检查(&K)"), "btn_check");
  btn_import = button(QStringLiteral("导入(&I)"), "btn_import");
  btn_save = button(QStringLiteral("保存拒绝的行(&S)..."), "btn_save");
  buttons->addStretch();
  auto* btn_close = button(QStringLiteral("关闭"), "btn_close");
  // Check and import wait for a file with rows (see openFile), and saving waits for refused rows
  // (see showRefused).
  for (QPushButton* b : {btn_check, btn_import, btn_save}) b->setEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fileRow);
  layout->addWidget(lbl_info);
  layout->addWidget(middle, 1);
  layout->addLayout(buttons);

  connect(btn_file, &QPushButton::clicked, this, &TFormImportGoods::chooseFile);
  // The header option decides the first data row and the column titles, so both the column choices
  // and the preview are rebuilt.
  connect(chk_header, &QCheckBox::toggled, this, [this] {
    fillColumns();
    fillPreview();
  });
  connect(btn_check, &QPushButton::clicked, this, &TFormImportGoods::checkRows);
  connect(btn_import, &QPushButton::clicked, this, &TFormImportGoods::importRows);
  connect(btn_save, &QPushButton::clicked, this, &TFormImportGoods::chooseRefusedFile);
  // Closing accepts the dialog rather than rejecting it; imported() tells the caller whether
  // anything was written.
  connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormImportGoods::chooseFile() {
  const QString path =
      files::openFileName(this, QStringLiteral("导入商品"), QStringLiteral("表格文件 (*.xlsx *.csv);;所有文件 (*)"));
  // An empty path means the file dialog was cancelled, and nothing changes.
  if (!path.isEmpty()) openFile(path);
}

bool TFormImportGoods::openFile(const QString& path) {
  QString error;
  ImportFile file;
  bool read = false;
  try {
    read = readImportFile(path, &file, &error);
  } catch (...) {
    // The reader says why in its own words; whatever else goes wrong leaves the window as it was.
    error = QStringLiteral("无法读取文件“%1”").arg(QFileInfo(path).fileName());
  }
  // On failure the message is shown, and file_, result_ and every widget keep their previous
  // contents.
  if (!read) {
    prompt_.inform(error);
    return false;
  }
  file_ = std::move(file);
  // A new file makes the last check or import stale, so its refused rows are dropped; showRefused
  // below empties the grid and disables saving.
  result_ = {};
  edt_file->setText(QDir::toNativeSeparators(path));
  QString info = QStringLiteral("共 %1 行").arg(file_.rows.size());
  if (!file_.encoding.isEmpty()) info += QStringLiteral("，编码 %1").arg(file_.encoding);
  lbl_info->setText(info);
  fillColumns();
  fillPreview();
  showRefused();
  // A file with no rows leaves check and import disabled.
  for (QPushButton* b : {btn_check, btn_import}) b->setEnabled(!file_.rows.isEmpty());
  return true;
}

void TFormImportGoods::fillColumns() {
  // value(0) yields an empty row when the file has none.
  const SheetRow header = file_.rows.value(0);
  int width = 0;
  // The columns offered reach as wide as the widest of the first 200 rows; cells beyond that width
  // in later rows get no choice.
  for (const SheetRow& r : file_.rows.mid(0, 200)) width = std::max(width, r.width());
  // Index 0 means the field is not imported, so combo index = column + 1. Column C (index 2) is
  // item 3, and columnMap() subtracts the 1 again.
  QStringList names{QStringLiteral("（不导入）")};
  for (int c = 0; c < width; ++c) {
    const QString title = chk_header->isChecked() ? header[c].trimmed() : QString();
    // With a header, column C titled 售价 reads "C: 售价"; without a header, or with a blank title,
    // only the letter is shown.
    names << (title.isEmpty() ? columnLetter(c) : QStringLiteral("%1: %2").arg(columnLetter(c), title));
  }
  // recogniseHeader proposes a column for each field from the titles, and found.column[f] + 1
  // turns that column into a combo index.
  const ColumnMap found = chk_header->isChecked() ? recogniseHeader(header) : ColumnMap{};
  for (int f = 0; f < kGoodsFieldCount; ++f) {
    columns_[f]->clear();
    columns_[f]->addItems(names);
    columns_[f]->setCurrentIndex(found.column[f] + 1);
  }
}

void TFormImportGoods::fillPreview() {
  // With a header, row 0 is skipped so the preview starts at the first data row.
  const int first = chk_header->isChecked() ? 1 : 0;
  // mid() stops at the end of the list, so a short file previews fewer rows.
  const QList<SheetRow> rows = file_.rows.mid(first, kPreviewRows);
  int width = 0;
  for (const SheetRow& r : rows) width = std::max(width, r.width());
  grd_preview->clear();
  grd_preview->setColumnCount(width);
  grd_preview->setRowCount(int(rows.size()));
  QStringList titles;
  for (int c = 0; c < width; ++c) {
    // Titles are borrowed from the first combo, whose item c + 1 names column c. When the preview
    // is wider than that list, itemText returns an empty string and the plain letter is used.
    const QString t = columns_.isEmpty() ? QString() : columns_.first()->itemText(c + 1);
    titles << (t.isEmpty() ? columnLetter(c) : t);
  }
  grd_preview->setHorizontalHeaderLabels(titles);
  QStringList numbers;
  for (int r = 0; r < rows.size(); ++r) {
    // Row labels come from SheetRow::number(), not from the position in the preview.
    numbers << QString::number(rows[r].number());
    // Only the cells a row holds are set; the rest stay empty after clear().
    for (const auto& [c, text] : rows[r].held()) grd_preview->setItem(r, c, new QTableWidgetItem(text));
  }
  grd_preview->setVerticalHeaderLabels(numbers);
}

ColumnMap TFormImportGoods::columnMap() const {
  ColumnMap map;
  // Combo index 0 (不导入) becomes -1, and index 3 becomes column 2.
  for (int f = 0; f < kGoodsFieldCount; ++f) map.column[f] = columns_[f]->currentIndex() - 1;
  return map;
}

ImportOptions TFormImportGoods::options() const {
  ImportOptions o;
  o.hasHeader = chk_header->isChecked();
  o.updateExisting = chk_update->isChecked();
  o.createMissing = chk_create->isChecked();
  for (GoodsField f : allGoodsFields())
    if (changes_[int(f)]->isChecked()) o.updateFields.insert(f);
  return o;
}

ImportResult TFormImportGoods::withProgress(const std::function<ImportResult(const ImportProgress&)>& work) {
  // The window is modal to this dialog and appears only if the work lasts past 300 ms. Auto close
  // and auto reset are off, so the callback alone decides when it hides.
  QProgressDialog dlg(QStringLiteral("正在检查..."), QStringLiteral("取消"), 0, 100, this);
  dlg.setObjectName(QStringLiteral("dlg_progress"));
  dlg.setWindowModality(Qt::WindowModal);
  dlg.setMinimumDuration(300);
  dlg.setAutoClose(false);
  dlg.setAutoReset(false);
  bool shown = false;
  // This callback is passed to the work with a phase name and counts; it returns false once Cancel
  // has been pressed.
  const ImportProgress progress = [&dlg, &shown](const QString& phase, int done, int total) {
    dlg.setLabelText(QStringLiteral("正在%1：%2 / %3").arg(phase).arg(done).arg(total));
    // The maximum is at least 1, so a phase of zero items still gets a range the bar can show.
    dlg.setMaximum(std::max(total, 1));
    // A phase that is through hides the window: the outcome's message may come next, and the
    // window would otherwise stand over it until the work returns.
    if (shown && done < total && !dlg.isVisible()) dlg.show();
    dlg.setValue(std::min(done, total));
    // This remembers that the window has appeared once, which is what lets a later phase bring it
    // back.
    shown = shown || dlg.isVisible();
    if (done >= total) {
      dlg.reset();  // also stops the timer that would show the window after its minimum duration
      dlg.hide();
    }
    // Lets the window repaint and the Cancel click arrive while the work runs on this thread.
    QApplication::processEvents();
    return !dlg.wasCanceled();
  };
  ImportResult r;
  try {
    // Only std::exception is caught here; any other exception leaves this method.
    r = work(progress);
  } catch (const std::exception& e) {
    // Shown here; the result carries no text so that it is not shown twice.
    r.outcome = ImportResult::Failed;
    prompt_.dbError(QString::fromUtf8(e.what()));
  }
  return r;
}

void TFormImportGoods::checkRows() {
  // columnMap() and options() are read from the widgets as they stand when the work runs.
  result_ = withProgress([this](const ImportProgress& p) { return import_.check(file_, columnMap(), options(), p); });
  showRefused();
  // A failure without text was already shown by withProgress, so it is not reported again here.
  if (result_.outcome == ImportResult::Failed && !result_.error.isEmpty()) {
    if (result_.databaseError) prompt_.dbError(result_.error);
    else prompt_.inform(result_.error);
  } else if (result_.outcome == ImportResult::Done)
    prompt_.inform(QStringLiteral("检查完成：可新增 %1 个，可修改 %2 个，拒绝 %3 行")
                       .arg(result_.added)
                       .arg(result_.updated)
                       .arg(result_.refused.size()));
}

void TFormImportGoods::importRows() {
  result_ = withProgress([this](const ImportProgress& p) { return import_.run(file_, columnMap(), options(), p); });
  // Set only after a run that wrote something, and never cleared, so imported() stays true for the
  // rest of the dialog's life.
  if (result_.outcome == ImportResult::Done && result_.added + result_.updated > 0) imported_ = true;
  showRefused();
}

void TFormImportGoods::showRefused() {
  // Setting the new row count also drops rows left over from a longer earlier list.
  grd_refused->setRowCount(int(result_.refused.size()));
  for (int r = 0; r < result_.refused.size(); ++r) {
    grd_refused->setItem(r, 0, new QTableWidgetItem(QString::number(result_.refused[r].row)));
    grd_refused->setItem(r, 1, new QTableWidgetItem(result_.refused[r].reason));
  }
  btn_save->setEnabled(!result_.refused.isEmpty());
}

void TFormImportGoods::chooseRefusedFile() {
  const QFileInfo source(QDir::fromNativeSeparators(edt_file->text()));
  // Proposes the opened file's base name plus -拒绝.xlsx in the same folder, so goods.csv gives
  // goods-拒绝.xlsx.
  const QString path = files::saveFileName(this, QStringLiteral("保存拒绝的行"),
                                           source.completeBaseName() + QStringLiteral("-拒绝.xlsx"),
                                           QStringLiteral("Excel 工作簿 (*.xlsx);;CSV (*.csv)"), source.absolutePath());
  if (!path.isEmpty()) saveRefused(path);
}

bool TFormImportGoods::saveRefused(const QString& path) {
  QString error;
  // The file's header row goes with the refused rows so the saved sheet keeps the same column
  // titles; without a header, an empty row is passed.
  const SheetRow header = chk_header->isChecked() ? file_.rows.value(0) : SheetRow();
  if (!GoodsImport::saveRefused(path, header, result_.refused, &error)) {
    prompt_.dbError(error);
    return false;
  }
  return true;
}

}  // namespace kelvo
