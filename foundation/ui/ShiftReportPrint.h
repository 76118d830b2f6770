#pragma once
// A shift's Z report printed or kept as a file, at the till's handover and from the back
// office's shift query alike.
#include <QString>

namespace kelvo {

// The report on the receipt printer (raw bytes when one is named), else on the system's
// default printer. False with the reason.
bool printShiftReport(const QString& text, const QString& receiptPrinter, QString* error = nullptr);
// The same report as a PDF file.
bool shiftReportPdf(const QString& text, const QString& file, QString* error = nullptr);

}  // namespace kelvo
