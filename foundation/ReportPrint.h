#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "foundation/Report.h"

namespace kelvo {

class Db;
class Prompt;
class AppConfig;

inline const QString kPrintRefused = QStringLiteral("数据集尚未打开或为空，不能打印");
inline const QString kNotDesignedSuffix = QStringLiteral("报表还没设计");
inline const QString kLabelTemplate = QStringLiteral("TMDY");

// The stored template bytes of a name; nullopt when there is no row. A row whose
// ReportFile is empty yields an empty array (the empty template).
std::optional<QByteArray> storedTemplate(Db& db, const QString& reportName);

// A template ready to lay out with its data.
struct PreparedReport {
  QString name;
  report::Template tmpl;
  report::ReportData data;
};

// The checks before any preview: an unopened or empty dataset is refused with
// "数据集尚未打开或为空，不能打印", a missing template with name + "报表还没设计", an
// unreadable template with name + "报表格式无法读取：" + the reason. Database errors throw.
std::optional<PreparedReport> preparePrint(Db& db, Prompt& prompt, const report::ReportData& data,
                                           const QString& reportName);

// Barcode labels of one goods item: "请先选中商品" for an empty code, then askCount (the
// input box; nullopt = cancelled), text + "不是有效的整数", "数量必须大于等于0" for 0 or
// less, the goods row repeated count times, and the "TMDY" template.
std::optional<PreparedReport> prepareGoodsLabels(Db& db, Prompt& prompt, const QString& bm,
                                                 const std::function<std::optional<QString>()>& askCount);

// A template file beside the programs (report/QTSALEREPORT.FRF, report/OPENCASHBOX.FRF).
std::optional<report::Template> loadTemplateFile(const QString& path, QString* error = nullptr);

// Raw output to a receipt printer: [Set] ReceiptPrinter names either a device or file
// ("/dev/usb/lp0", "/dev/ttyS0", anything with a slash) written directly, or a print queue
// given to "lp -d QUEUE -o raw". Empty: no receipt printer (print through the system).
QString receiptPrinter(const AppConfig& config);
bool sendRaw(const QByteArray& bytes, const QString& target, QString* error = nullptr);
// Lays the template out and sends its first page as ESC/POS text (or only the template's
// bytes for a raw template such as the drawer kick).
bool printRaw(const report::Template& t, const report::ReportData& data, const QString& target,
              QString* error = nullptr);

}  // namespace kelvo
