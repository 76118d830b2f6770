/*
 * The "报表设置" window lists the stored report templates in a grid and drives ReportTemplates
 * (logic_) to add, edit remarks, delete, design and export them. The grid's current row is the
 * selection every command acts on, and the read-only name field mirrors it through followCurrent.
 * After each change the grid is refilled from logic_.rows() and the selection is set again by
 * report name, compared without regard to case. Modal dialogs run through runDialog and the export
 * target comes from askExportFile, so both can be replaced.
 */
#include "backoffice/ui/TFormReportDesign.h"

#include <QFile>
#include "foundation/ui/FileDialogs.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "backoffice/ui/TFormEditReport.h"
#include "foundation/Prompt.h"
#include "foundation/ReportDefaults.h"
#include "foundation/Session.h"
#include "foundation/ui/DataGrid.h"
#include "foundation/ui/MessageBoxPrompt.h"
#include "foundation/ui/ReportDesigner.h"

namespace kelvo {

TFormReportDesign::TFormReportDesign(Session& session, Prompt& prompt, QWidget* parent)
    : QWidget(parent), session_(session), prompt_(prompt), logic_(session.db(), prompt) {
  setObjectName(QStringLiteral("TFormReportDesign"));
  setWindowTitle(QStringLiteral("报表设置"));
  runDialog = [](QDialog& d) { return d.exec(); };
  askExportFile = [this] {
    return files::saveFileName(this, QStringLiteral("导出报表"), QString(), QStringLiteral("报表文件 (*.frf)"));
  };

  // Helper that makes a named button and connects its click to a member function.
  auto button = [this](const QString& text, const char* name, void (TFormReportDesign::*slot)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  btn_add = button(QStringLiteral("新增"), "btn_add", &TFormReportDesign::addReport);
  btn_edit = button(QStringLiteral("修改"), "btn_edit", &TFormReportDesign::editReport);
  btn_delete = button(QStringLiteral("删除"), "btn_delete", &TFormReportDesign::deleteReport);
  btn_refresh = button(QStringLiteral("刷新"), "btn_refresh", &TFormReportDesign::reload);
  // What the grid's pop-up menu and double-click do, as buttons too.
  auto* btn_design = button(QStringLiteral("编辑报表"), "btn_design", &TFormReportDesign::designReport);
  auto* btn_exportReport = button(QStringLiteral("导出报表"), "btn_exportReport", &TFormReportDesign::exportReport);
  btn_close = new QPushButton(QStringLiteral("退出"), this);
  btn_close->setObjectName(QStringLiteral("btn_close"));
  connect(btn_close, &QPushButton::clicked, this, [this] {
    // Inside the frame the window lives in a sub-window, which closes with it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
  });

  dbedtReportName = new QLineEdit(this);
  dbedtReportName->setObjectName(QStringLiteral("dbedtReportName"));
  dbedtReportName->setReadOnly(true);

  DBGridEh1 = new DataGrid(this);
  DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
  DBGridEh1->setColumns({GridColumn{QStringLiteral("reportname"), QStringLiteral("报表名称"), GridColumn::Format::Text,
                                    GridColumn::Footer::Count, 160},
                         GridColumn{QStringLiteral("remark"), QStringLiteral("备注"), GridColumn::Format::Text,
                                    GridColumn::Footer::None, 0}});
  connect(DBGridEh1, &DataGrid::currentRowChanged, this, [this] { followCurrent(); });
  connect(DBGridEh1, &DataGrid::activated, this, [this](int row) {
    // A double-click opens the designer only on a row that has a name.
    if (!logic_.nameAt(row).isEmpty()) designReport();
  });

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* n1 = PopupMenu1->addAction(QStringLiteral("编辑报表"), this, &TFormReportDesign::designReport);
  n1->setObjectName(QStringLiteral("N1"));
  QAction* n2 = PopupMenu1->addAction(QStringLiteral("导出报表"), this, &TFormReportDesign::exportReport);
  n2->setObjectName(QStringLiteral("N2"));
  DBGridEh1->view()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBGridEh1->view(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu1->popup(DBGridEh1->view()->viewport()->mapToGlobal(p)); });

  auto* top = new QHBoxLayout;
  top->addWidget(btn_add);
  top->addWidget(btn_edit);
  top->addWidget(btn_delete);
  top->addWidget(btn_refresh);
  top->addWidget(btn_design);
  top->addWidget(btn_exportReport);
  top->addWidget(btn_close);
  top->addStretch();
  top->addWidget(new QLabel(QStringLiteral("报表名称："), this));
  top->addWidget(dbedtReportName);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(top);
  lay->addWidget(DBGridEh1, 1);
  // The first load happens last, once the grid and the name field exist.
  reload();
}

int TFormReportDesign::currentRow() const { return DBGridEh1->currentRow(); }

void TFormReportDesign::followCurrent() { dbedtReportName->setText(logic_.nameAt(currentRow())); }

void TFormReportDesign::reload() {
  // The current name is taken before reloading, so the same report can be selected again
  // afterwards. A failed reload keeps the old rows in the grid.
  const QString keep = logic_.nameAt(currentRow());
  try {
    logic_.reload();
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return;
  }
  DBGridEh1->setData(logic_.rows());
  int row = logic_.rows().isEmpty() ? -1 : 0;
  for (int r = 0; r < logic_.rows().rowCount(); ++r)
    if (logic_.nameAt(r).compare(keep, Qt::CaseInsensitive) == 0) row = r;
  if (row >= 0) DBGridEh1->setCurrentRow(row);
  followCurrent();
}

void TFormReportDesign::addReport() {
  // The empty template beside the program; the built-in one when the file is missing.
  QByteArray empty = report::emptyTemplate();
  QFile file(programFile(QStringLiteral("report/Untitled.frf")));
  // The file is read before the dialog opens; a readable file replaces the built-in template.
  if (file.open(QIODevice::ReadOnly)) empty = file.readAll();
  TFormEditReport dlg(logic_, this);
  dlg.setValues({}, {}, true);
  if (runDialog(dlg) != QDialog::Accepted) return;
  // The grid is refilled and the new report selected only when the add succeeds.
  if (logic_.add(dlg.reportName(), dlg.remark(), empty)) {
    const QString added = dlg.reportName();
    DBGridEh1->setData(logic_.rows());
    for (int r = 0; r < logic_.rows().rowCount(); ++r)
      if (logic_.nameAt(r).compare(added, Qt::CaseInsensitive) == 0) DBGridEh1->setCurrentRow(r);
    followCurrent();
  }
}

void TFormReportDesign::editReport() {
  const int row = currentRow();
  // canEdit guards against rows that cannot be edited, for example no current row.
  if (!logic_.canEdit(row)) return;
  TFormEditReport dlg(logic_, this);
  dlg.setValues(logic_.nameAt(row), logic_.remarkAt(row), false);
  if (runDialog(dlg) != QDialog::Accepted) return;
  // Only the remark changes; the name comes from the same row and is passed as the key.
  if (logic_.editRemark(logic_.nameAt(row), dlg.remark())) reload();
}

void TFormReportDesign::deleteReport() {
  if (logic_.remove(currentRow())) {
    DBGridEh1->setData(logic_.rows());
    // After a delete the first row is selected, not the neighbour of the deleted one.
    if (!logic_.rows().isEmpty()) DBGridEh1->setCurrentRow(0);
    followCurrent();
  }
}

void TFormReportDesign::designReport() {
  const int row = currentRow();
  const auto bytes = logic_.forDesign(row);
  // An empty result from forDesign stops here without opening the designer.
  if (!bytes) return;
  const QString name = logic_.nameAt(row);
  QString error;
  auto tmpl = report::parse(*bytes, &error);
  if (!tmpl) {
    // An unreadable template opens as the empty one; it is replaced only if the user saves.
    prompt_.inform(name + QStringLiteral("报表格式无法读取：") + error);
    tmpl = report::Template{};
  }
  // Saving writes through logic_ under the name captured when the designer opened.
  ReportDesigner designer(*tmpl, name, [this, name](const QByteArray& b) { return logic_.saveDesign(name, b); }, this);
  try {
    designer.setRealData(logic_.realData(name));
  } catch (const DbError&) {
    // Preview data is a convenience: the sample stays.
  }
  runDialog(designer);
}

void TFormReportDesign::exportReport() {
  const auto bytes = logic_.forExport(currentRow());
  if (!bytes) return;
  const QString chosen = askExportFile();
  if (chosen.isEmpty()) return;
  QFile out(ReportTemplates::exportFileName(chosen));
  // A failed open and a short write are both reported, with the file name and Qt's error text.
  if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size())
    prompt_.inform(QStringLiteral("导出报表失败：不能写入文件 %1（%2），请换一个位置再导出。").arg(out.fileName(), out.errorString()));
}

}  // namespace kelvo
