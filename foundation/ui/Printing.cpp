/*
 * Turns a report's template and data into a preview or a direct printout. preparePrint and
 * prepareGoodsLabels fetch the template and data and report refusals through the Prompt;
 * showPreview then lays out the pages and hands them to the installed PreviewRunner, or else runs
 * a modal ReportPreview. The label count for goods labels comes from the installed TextAsker or
 * from an input dialog. Both seams live in function-local statics set by setPreviewRunner and
 * setTextAsker, and an empty function means the real dialog is used.
 */
#include "foundation/ui/Printing.h"

#include <QComboBox>
#include <QInputDialog>
#include <QPrinter>

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/ReportPrint.h"
#include "foundation/ReportRender.h"
#include "foundation/SharedHelpers.h"
#include "foundation/ui/ReportPreview.h"

namespace kelvo {
namespace {

// A function-local static is built on first use, so the seam exists before any setter or print
// call touches it.
PreviewRunner& previewRunner() {
  static PreviewRunner r;
  return r;
}

TextAsker& textAsker() {
  static TextAsker a;
  return a;
}

void showPreview(const PreparedReport& p, QWidget* parent) {
  const report::Document doc = report::layout(p.tmpl, p.data);
  // The template's own title is used when it has one; otherwise the report name becomes the
  // caption.
  const QString title = p.tmpl.title.isEmpty() ? p.name : p.tmpl.title;
  // An installed runner replaces the modal dialog, so the laid-out document can be inspected
  // without exec() blocking.
  if (previewRunner()) {
    previewRunner()(doc, title, parent);
    return;
  }
  ReportPreview preview(doc, title, parent);
  preview.exec();
}

}  // namespace

void setPreviewRunner(PreviewRunner runner) { previewRunner() = std::move(runner); }
void setTextAsker(TextAsker asker) { textAsker() = std::move(asker); }

bool PrintReport(QWidget* parent, Db& db, Prompt& prompt, const report::ReportData& data, const QString& reportName) {
  const auto prepared = preparePrint(db, prompt, data, reportName);
  if (!prepared) return false;
  showPreview(*prepared, parent);
  return true;
}

bool PrintReport(QWidget* parent, Db& db, Prompt& prompt, const RowSet& data, const QString& reportName,
                 const QHash<QString, QVariant>& named) {
  return PrintReport(parent, db, prompt, report::ReportData(data, named), reportName);
}

bool PrintGoodsLabels(QWidget* parent, Db& db, Prompt& prompt, const QString& bm) {
  const QString caption = QStringLiteral("请输入打印数量  ");
  const QString label = QStringLiteral("数量  ");
  const auto prepared = prepareGoodsLabels(db, prompt, bm, [&]() -> std::optional<QString> {
    // The asker or the dialog supplies the count text, and nullopt is what a cancelled dialog
    // yields.
    if (textAsker()) return textAsker()(parent, caption, label);
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, label, QLineEdit::Normal, QString(), &ok);
    if (!ok) return std::nullopt;
    return text;
  });
  if (!prepared) return false;
  showPreview(*prepared, parent);
  return true;
}

bool PrintWithoutPreview(const report::Template& t, const report::ReportData& data, const QString& receiptPrinter,
                         QString* error) {
  // A named receipt printer takes every template raw, and this check comes before the rawOnly
  // check.
  if (!receiptPrinter.isEmpty()) return printRaw(t, data, receiptPrinter, error);
  if (t.rawOnly()) {
    if (error) *error = QStringLiteral("这张单据只能用小票打印机打印：请在前台设置中填写小票打印机");
    return false;
  }
  report::Document doc = report::layout(t, data);
  // Only the first page is kept, and the printer is set to one copy.
  doc.pages = doc.pages.mid(0, 1);
  QPrinter printer(QPrinter::HighResolution);
  printer.setCopyCount(1);
  return report::paintDocument(printer, doc, error);
}

void FillWarehouseCombo(Db& db, QComboBox* combo) {
  const QStringList ids = warehouseCodes(db);
  // With no warehouse codes the combo keeps its old items rather than being emptied.
  if (ids.isEmpty()) return;
  combo->clear();
  combo->addItems(ids);
}

}  // namespace kelvo
