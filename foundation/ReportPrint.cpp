/*
 * Turns a report name and its data into a parsed template ready for preview, and sends receipt
 * output either straight to a device file or through the lp command. preparePrint is the common
 * gate: it refuses empty data, fetches the stored bytes with storedTemplate, parses them, and only
 * then returns a PreparedReport. prepareGoodsLabels builds its own rows and ends in the same gate.
 * Each refusal is shown through the Prompt and yields nullopt, so callers only check for a value.
 * printRaw lays the template out through the render code and hands the resulting ESC/POS bytes to
 * sendRaw.
 */
#include "foundation/ReportPrint.h"

#include <QFile>
#include <QProcess>

#include "foundation/AppConfig.h"
#include "foundation/Db.h"
#include "foundation/Log.h"
#include "foundation/Prompt.h"
#include "foundation/ReportRender.h"

namespace kelvo {

// db.first gives no record only when no row matches; a matching row with a NULL or empty
// ReportFile converts to an empty array, which callers can tell apart from nullopt.
std::optional<QByteArray> storedTemplate(Db& db, const QString& reportName) {
  const auto rec = db.first(QStringLiteral("SELECT ReportFile FROM report WHERE ReportName = :name"),
                            {{"name", reportName}});
  if (!rec) return std::nullopt;
  return rec->value(0).toByteArray();
}

std::optional<PreparedReport> preparePrint(Db& db, Prompt& prompt, const report::ReportData& data,
                                           const QString& reportName) {
  // The data check runs before any database access, so an empty dataset is refused even when the
  // template is also missing.
  if (!data.detail.isOpen() || data.detail.isEmpty()) {
    prompt.inform(kPrintRefused);
    return std::nullopt;
  }
  const auto bytes = storedTemplate(db, reportName);
  if (!bytes) {
    prompt.inform(reportName + kNotDesignedSuffix);
    return std::nullopt;
  }
  QString error;
  auto tmpl = report::parse(*bytes, &error);
  if (!tmpl) {
    prompt.inform(reportName + QStringLiteral("报表格式无法读取：") + error);
    return std::nullopt;
  }
  // out.data is a member of the result, so the name set below changes only this prepared copy,
  // never the caller's const data.
  PreparedReport out{reportName, std::move(*tmpl), data};
  // Lets a template print the report name as [reportname].
  out.data.setNamed(QStringLiteral("reportname"), reportName);
  return out;
}

std::optional<PreparedReport> prepareGoodsLabels(Db& db, Prompt& prompt, const QString& bm,
                                                 const std::function<std::optional<QString>()>& askCount) {
  if (bm.trimmed().isEmpty()) {
    prompt.inform(QStringLiteral("请先选中商品"));
    return std::nullopt;
  }
  // The input box is asked for only after the code check passes; nullopt means cancelled and ends
  // without any message.
  const std::optional<QString> text = askCount();
  if (!text) return std::nullopt;
  bool ok = false;
  // Surrounding spaces are ignored; text such as "3.5" or "abc" fails toInt and is reported back
  // with the text itself.
  const int count = text->trimmed().toInt(&ok);
  if (!ok) {
    prompt.inform(*text + QStringLiteral("不是有效的整数"));
    return std::nullopt;
  }
  if (count <= 0) {
    prompt.inform(QStringLiteral("数量必须大于等于0"));
    return std::nullopt;
  }
  // The rows are built here rather than in a shared work table, so two batches started in
  // the same second cannot collide.
  QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM spzl WHERE bm = :bm"), {{"bm", bm}});
  // The goods columns are kept even when no row matches, so template fields still resolve to
  // columns.
  const RowSet goods = RowSet::fromQuery(q);
  RowSet rows(goods.columns(), {});
  // With no match, rows stays empty and preparePrint refuses it as an empty dataset; otherwise the
  // first match is repeated, e.g. a count of 3 gives three identical label rows.
  if (!goods.isEmpty())
    for (int i = 0; i < count; ++i) rows.append(goods.rows().first());
  return preparePrint(db, prompt, report::ReportData(rows), kLabelTemplate);
}

std::optional<report::Template> loadTemplateFile(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    // The operating system's reason goes only to the log; the user message names the path.
    qCWarning(logUi).noquote() << "template" << path << f.errorString();
    if (error) *error = QStringLiteral("无法读取报表模板 %1：请检查程序的 report 文件夹").arg(path);
    return std::nullopt;
  }
  // Parse errors reach the caller through error unchanged.
  return report::parse(f.readAll(), error);
}

QString receiptPrinter(const AppConfig& config) {
  // Trimming makes a value of only spaces count as no receipt printer.
  return config.ini().value(QStringLiteral("Set"), QStringLiteral("ReceiptPrinter")).trimmed();
}

bool sendRaw(const QByteArray& bytes, const QString& target, QString* error) {
  if (target.isEmpty()) {
    if (error) *error = QStringLiteral("没有设置小票打印机：请在前台设置中填写小票打印机");
    return false;
  }
  // Any slash or backslash marks a path that is written directly; a name without one is taken as
  // an lp queue.
  if (target.contains(u'/') || target.contains(u'\\')) {
    QFile dev(target);
    // Append leaves an existing file's contents in place, and Unbuffered makes write hand the
    // bytes on at once, so a short write is seen here.
    if (!dev.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
      qCWarning(logUi).noquote() << "receipt printer" << target << dev.errorString();
      if (error) *error = QStringLiteral("无法打开小票打印机 %1：请检查打印机是否连接、是否有权限使用该端口").arg(target);
      return false;
    }
    if (dev.write(bytes) != bytes.size()) {
      qCWarning(logUi).noquote() << "receipt printer" << target << dev.errorString();
      if (error) *error = QStringLiteral("小票没有完整送到打印机 %1：请检查打印机后重新打印").arg(target);
      return false;
    }
    return true;
  }
  QProcess lp;
  // The raw option passes the bytes to the queue without filtering, so the printer commands inside
  // reach the printer.
  lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), target, QStringLiteral("-o"), QStringLiteral("raw")});
  // Five seconds to start; this fails, for example, when lp cannot be found.
  if (!lp.waitForStarted(5000)) {
    qCWarning(logUi).noquote() << "lp" << lp.errorString();
    if (error) *error = QStringLiteral("无法启动系统打印命令 lp：请安装并设置系统打印服务（CUPS）");
    return false;
  }
  lp.write(bytes);
  // Closing stdin marks the end of data; without it lp keeps waiting for input and the wait below
  // runs out.
  lp.closeWriteChannel();
  // Success needs lp to finish within 15 s with a normal exit and exit code 0; lp's stderr goes
  // only to the log.
  if (!lp.waitForFinished(15000) || lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
    qCWarning(logUi).noquote() << "lp -d" << target << QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
    if (error) *error = QStringLiteral("打印队列 %1 没有接受小票：请检查打印机名称和状态").arg(target);
    return false;
  }
  return true;
}

bool printRaw(const report::Template& t, const report::ReportData& data, const QString& target, QString* error) {
  report::Document doc = report::layout(t, data);
  // Only the first page is sent; any later pages are dropped.
  if (doc.pages.size() > 1) doc.pages = doc.pages.mid(0, 1);
  return sendRaw(report::escposBytes(t, doc), target, error);
}

}  // namespace kelvo
