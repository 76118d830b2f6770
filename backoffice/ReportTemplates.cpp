/*
 * Keeps the list of report templates stored in the report table and changes it: add, edit a
 * remark, delete, load a template for the designer or for export, and save a design. Each
 * successful add, remark edit or delete rereads the list with reload(), and rows are addressed by
 * index into that list, checked with validRow. realData builds the data a report is previewed
 * with, from fixed statements chosen by the report's name only: a few catalogue lists, the last
 * finished sale, or the latest bill of a kind with its total in words.
 */
#include "backoffice/ReportTemplates.h"

#include <QDateTime>
#include <QSqlRecord>

#include "foundation/BillLines.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/NumberText.h"
#include "foundation/Prompt.h"
#include "foundation/ReportPrint.h"

namespace kelvo {

void ReportTemplates::reload() {
  // Not caught here: a read failure goes to the caller, also from add, editRemark and remove,
  // which call it after their own try.
  QSqlQuery q = db_.exec(QStringLiteral("SELECT ReportName, Remark FROM report ORDER BY ReportName"));
  rows_ = RowSet::fromQuery(q);
}

QString ReportTemplates::nameAt(int row) const { return rows_.value(row, QStringLiteral("reportname")).toString(); }
QString ReportTemplates::remarkAt(int row) const { return rows_.value(row, QStringLiteral("remark")).toString(); }

bool ReportTemplates::acceptName(const QString& name) {
  if (!name.trimmed().isEmpty()) return true;
  prompt_.inform(QStringLiteral("报表名称不能为空"));
  return false;
}

bool ReportTemplates::add(const QString& name, const QString& remark, const QByteArray& emptyTemplate) {
  if (!acceptName(name)) return false;
  try {
    // Name and remark are stored trimmed; the new template holds the empty design the caller
    // passes.
    db_.exec(QStringLiteral("INSERT INTO report (ReportName, ReportFile, Remark) VALUES (:ReportName, :ReportFile, :Remark)"),
             {{"ReportName", name.trimmed()}, {"ReportFile", emptyTemplate}, {"Remark", remark.trimmed()}});
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  reload();
  return true;
}

bool ReportTemplates::canEdit(int row) {
  if (validRow(row)) return true;
  prompt_.inform(kSelectFirst);
  return false;
}

bool ReportTemplates::editRemark(const QString& name, const QString& remark) {
  try {
    // The name is matched as given, so it must equal the stored, trimmed name.
    db_.exec(QStringLiteral("UPDATE report SET Remark = :Remark WHERE ReportName = :ReportName"),
             {{"Remark", remark.trimmed()}, {"ReportName", name}});
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  reload();
  return true;
}

bool ReportTemplates::remove(int row) {
  if (!validRow(row)) {
    prompt_.inform(kSelectFirst);
    return false;
  }
  if (!prompt_.confirm(QStringLiteral("你确定要删除这个报表吗？"))) return false;
  try {
    db_.exec(QStringLiteral("DELETE FROM report WHERE ReportName = :ReportName"), {{"ReportName", nameAt(row)}});
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  reload();
  return true;
}

std::optional<QByteArray> ReportTemplates::forDesign(int row) {
  if (!validRow(row)) {
    prompt_.inform(QStringLiteral("结录集还没打开，不能编辑！"));
    return std::nullopt;
  }
  // An invalid row gives nullopt after a message; a row whose template is not found gives an empty
  // byte array instead.
  return storedTemplate(db_, nameAt(row)).value_or(QByteArray());
}

// No reload: the list shows only names and remarks, which this does not change.
bool ReportTemplates::saveDesign(const QString& name, const QByteArray& bytes) {
  try {
    db_.exec(QStringLiteral("UPDATE report SET ReportFile = :reportfile WHERE ReportName = :reportname"),
             {{"reportfile", bytes}, {"reportname", name}});
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

std::optional<QByteArray> ReportTemplates::forExport(int row) {
  if (!validRow(row)) {
    prompt_.inform(kPrintRefused);
    return std::nullopt;
  }
  return storedTemplate(db_, nameAt(row)).value_or(QByteArray());
}

QString ReportTemplates::exportFileName(const QString& chosen) {
  // "sales" becomes "sales.frf"; "SALES.FRF" is kept as it is, the suffix being compared without
  // case.
  return chosen.endsWith(QStringLiteral(".frf"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".frf");
}

namespace {

// One kind of bill: the report names that print it, its header table, the kind of its lines and
// the line column summed for the total in words.
struct BillSource {
  const char* names;  // report names, blank separated
  const char* header;
  BillLineKind lines;
  const char* totalField;
};

// Fixed statements: the report name only picks one of them.
const BillSource kBills[] = {
    {"CGJH CGTH", "cgjhzd", BillLineKind::PurchaseReceipt, "xj"},
    {"PFCH PFCH2 PFTH", "pfchzd", BillLineKind::WholesaleShipment, "xj"},
    {"CKDB", "dbzd", BillLineKind::Transfer, "jjxj"},
    {"ZYGL BFGL", "zybfzd", BillLineKind::SelfUse, "xj"},
    {"SJTZ", "sjtzzd", BillLineKind::PriceAdjustment, ""},
};

// Lists previewed with a small sample, cut off by each LIMIT; USERTABLE has no limit.
const struct {
  const char* name;
  const char* sql;
} kLists[] = {
    {"SPZL", "SELECT * FROM spzl ORDER BY bm LIMIT 100"},
    {"TMDY", "SELECT * FROM spzl ORDER BY bm LIMIT 3"},
    {"BQDY", "SELECT * FROM spzl ORDER BY bm LIMIT 24"},
    {"VENDOR", "SELECT * FROM vendor ORDER BY vid LIMIT 100"},
    {"CLIENT", "SELECT * FROM client ORDER BY cid LIMIT 100"},
    {"USERTABLE", "SELECT u.*, p.p_name FROM usertable u LEFT OUTER JOIN purview p ON u.purviewid = p.purviewid "
                  "ORDER BY u.userid"},
    {"VIP", "SELECT v.*, t.yhktypename FROM vip v LEFT OUTER JOIN yhktype t ON v.yhktypeid = t.yhktypeid "
            "ORDER BY v.vipid LIMIT 100"},
    {"STOCK", "SELECT st.ckid, st.bm, s.tm, s.pm, s.dw, st.kcsl, st.cbj, st.xj FROM stock st "
              "LEFT OUTER JOIN spzl s ON st.bm = s.bm ORDER BY st.ckid, st.bm LIMIT 100"},
};

}  // namespace

std::optional<report::ReportData> ReportTemplates::realData(const QString& reportName) {
  // Matching ignores case and outer blanks: " cgjh" is looked up as "CGJH".
  const QString name = reportName.trimmed().toUpper();
  for (const auto& l : kLists) {
    if (name != QString::fromLatin1(l.name)) continue;
    QSqlQuery q = db_.exec(QString::fromLatin1(l.sql));
    report::ReportData d(RowSet::fromQuery(q));
    // A list with no rows gives nullopt.
    if (d.detail.isEmpty()) return std::nullopt;
    return d;
  }
  if (name == u"QTSALEREPORT") {
    // The latest sale with js = 1 by xstime; its lines are joined to the catalogue for name,
    // barcode and unit.
    const auto head = db_.first(QStringLiteral("SELECT * FROM salemaster_temp WHERE js = 1 ORDER BY xstime DESC LIMIT 1"));
    if (!head) return std::nullopt;
    QSqlQuery q = db_.exec(QStringLiteral("SELECT st.*, s.pm, s.tm, s.dw FROM saledetail_temp st LEFT OUTER JOIN spzl s "
                                          "ON st.bm = s.bm WHERE st.dh = :dh ORDER BY st.saleid"),
                           {{"dh", head->value("dh")}});
    report::ReportData d(RowSet::fromQuery(q));
    d.setMaster(*head);
    d.setNamed(QStringLiteral("memo_machineid"), QStringLiteral("01"));
    return d;
  }
  for (const BillSource& b : kBills) {
    // The blank-separated names are split and matched whole, so "PFCH2" selects the wholesale
    // entry without clashing with "PFCH".
    if (!QString::fromLatin1(b.names).split(u' ').contains(name)) continue;
    const QString table = QString::fromLatin1(b.header);
    // The bill created last (by ctime) in that header table; an empty table gives nullopt.
    const auto dh = db_.first(QStringLiteral("SELECT dh FROM %1 ORDER BY ctime DESC LIMIT 1").arg(table));
    if (!dh) return std::nullopt;
    report::ReportData d(billLines(db_, b.lines, dh->value(0).toString()));
    if (const auto head = billPrintHeader(db_, table, dh->value(0).toString())) d.setMaster(*head);
    double total = 0;
    const int col = d.detail.columnIndex(QString::fromLatin1(b.totalField));
    // When the detail has no column of that name (col < 0) the loop does not run and the total
    // stays 0; totals 12.5 and 3 give "15.50" for AmountInWords.
    for (int r = 0; col >= 0 && r < d.detail.rowCount(); ++r) total += d.detail.value(r, col).toDouble();
    d.setNamed(QStringLiteral("memo_rmb"), AmountInWords(QString::number(total, 'f', 2)));
    return d;
  }
  // Any other name has no preview data.
  return std::nullopt;
}

}  // namespace kelvo
