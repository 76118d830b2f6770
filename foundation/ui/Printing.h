#pragma once
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

#include "foundation/Report.h"
#include "foundation/ReportRender.h"
#include "foundation/RowSet.h"

class QWidget;
class QComboBox;

namespace kelvo {

class Db;
class Prompt;

// Prints a dataset through the stored template of that name: refuses an unopened or empty
// dataset and a name without a template (messages of preparePrint), else shows the
// preview until the user closes it. Returns true when the preview was shown.
bool PrintReport(QWidget* parent, Db& db, Prompt& prompt, const RowSet& data, const QString& reportName,
                 const QHash<QString, QVariant>& named = {});
// The same with header values and named values ("memo_rmb") besides the lines.
bool PrintReport(QWidget* parent, Db& db, Prompt& prompt, const report::ReportData& data, const QString& reportName);

// Asks for the number of labels ("请输入打印数量  " / "数量  ") and previews that many
// "TMDY" labels of one goods item.
bool PrintGoodsLabels(QWidget* parent, Db& db, Prompt& prompt, const QString& bm);

// Prints page 1 once without preview: raw to the receipt printer when one is named
// ([Set] ReceiptPrinter), else to the system's default printer. For the receipt and the
// drawer kick of the till.
bool PrintWithoutPreview(const report::Template& t, const report::ReportData& data, const QString& receiptPrinter,
                         QString* error = nullptr);

// Replaces the items of the combo box with every warehouse id, when there is any.
void FillWarehouseCombo(Db& db, QComboBox* combo);

// Test seams: what shows a preview and what asks for a text. Reset with nullptr.
using PreviewRunner = std::function<void(const report::Document&, const QString& title, QWidget* parent)>;
void setPreviewRunner(PreviewRunner runner);
using TextAsker = std::function<std::optional<QString>(QWidget* parent, const QString& caption, const QString& label)>;
void setTextAsker(TextAsker asker);

}  // namespace kelvo
