#include "foundation/BillLines.h"

#include <cmath>

#include "foundation/Db.h"
#include "foundation/schema/Schema.h"

namespace kelvo {
namespace {

QString statement(BillLineKind kind) {
  switch (kind) {
    case BillLineKind::PurchaseReceipt:
      return QStringLiteral(
          "SELECT c.bm, s.tm, s.pm, s.guige, s.dw, s.sj, c.sl, c.jj, c.xj, s.sj * c.sl AS sjxj "
          "FROM cgjhdetail c LEFT OUTER JOIN spzl s ON c.bm = s.bm WHERE c.dh = :dh ORDER BY c.jhid");
    case BillLineKind::PurchaseReturn:
      return QStringLiteral(
          "SELECT c.bm, s.tm, s.pm, s.guige, s.dw, s.sj, c.sl, c.jj, c.xj "
          "FROM cgjhdetail c LEFT OUTER JOIN spzl s ON c.bm = s.bm WHERE c.dh = :dh ORDER BY c.jhid");
    case BillLineKind::Transfer:
      return QStringLiteral(
          "SELECT d.bm, s.tm, s.pm, s.guige, s.dw, d.sl, d.jj, d.sj, d.sl * d.jj AS jjxj, d.sl * d.sj AS sjxj "
          "FROM dbdetail d LEFT OUTER JOIN spzl s ON d.bm = s.bm WHERE d.dh = :dh ORDER BY d.dbid");
    case BillLineKind::StockChange:
      return QStringLiteral(
          "SELECT p.bm, s.tm, s.pm, s.guige, s.dw, s.jj, s.sj, p.pcsl, p.factsl, p.factsl - p.pcsl AS yksl "
          "FROM pddetail p LEFT OUTER JOIN spzl s ON p.bm = s.bm WHERE p.dh = :dh ORDER BY p.pdid");
    case BillLineKind::SelfUse:
    case BillLineKind::Scrap:
      return QStringLiteral(
          "SELECT z.bm, s.tm, s.pm, s.guige, s.dw, z.sl, z.jj, z.sj, z.sl * z.jj AS xj "
          "FROM zybfdetail z LEFT OUTER JOIN spzl s ON z.bm = s.bm WHERE z.dh = :dh ORDER BY z.zybfid");
    case BillLineKind::WholesaleShipment:
    case BillLineKind::WholesaleReturn:
      return QStringLiteral(
          "SELECT p.bm, s.tm, s.pm, s.guige, s.dw, p.sj, p.sl, p.jj, p.xj "
          "FROM pfchdetail p LEFT OUTER JOIN spzl s ON p.bm = s.bm WHERE p.dh = :dh ORDER BY p.pfid");
    case BillLineKind::Bundle:
      return QStringLiteral(
          "SELECT d.bm, s.tm, s.pm, s.guige, s.dw, d.sl, s.jj, s.sj, s.hyj, s.pfj, d.sl * s.jj AS jjxj, "
          "d.sl * s.sj AS sjxj, d.sl * s.hyj AS hyjxj, d.sl * s.pfj AS pfjxj "
          "FROM dabaodetail d LEFT OUTER JOIN spzl s ON d.bm = s.bm WHERE d.dh = :dh");
    case BillLineKind::StocktakeEntry:
      // The columns of the stocktake entry view: the line with the goods' names.
      return QStringLiteral(
          "SELECT p.pdid, p.dh, p.bm, s.tm, s.pm, s.guige, s.dw, p.pcsl, p.factsl, p.cbj, p.sj "
          "FROM pddetail p LEFT OUTER JOIN spzl s ON p.bm = s.bm WHERE p.dh = :dh ORDER BY p.pdid");
    case BillLineKind::PriceAdjustment:
    case BillLineKind::Promotion:
      return QStringLiteral(
          "SELECT t.bm, s.tm, s.pm, s.dw, s.guige, t.jj, t.sj, t.hyj, t.pfj, t.newsj, t.newhyj, t.newpfj "
          "FROM sjtzdetail t LEFT OUTER JOIN spzl s ON t.bm = s.bm WHERE t.dh = :dh");
  }
  return {};
}

}  // namespace

std::optional<QSqlRecord> billPrintHeader(Db& db, const QString& headerTable, const QString& dh) {
  // The table must be one of the schema's: its name is the only text joined into the SQL.
  const schema::Table* t = schema::table(headerTable);
  if (!t) return std::nullopt;
  QString columns = QStringLiteral("h.*");
  QString joins;
  if (t->column(QStringLiteral("vid"))) {
    columns += QStringLiteral(", p.*");
    joins += QStringLiteral(" LEFT OUTER JOIN vendor p ON h.vid = p.vid");
  } else if (t->column(QStringLiteral("cid"))) {
    columns += QStringLiteral(", p.*");
    joins += QStringLiteral(" LEFT OUTER JOIN client p ON h.cid = p.cid");
  }
  if (t->column(QStringLiteral("ckid"))) {
    columns += QStringLiteral(", ck.ckname");
    joins += QStringLiteral(" LEFT OUTER JOIN ckzl ck ON h.ckid = ck.ckid");
  }
  return db.first(QStringLiteral("SELECT %1, ut1.username, ut2.username AS inurename FROM %2 h%3 "
                                 "LEFT OUTER JOIN usertable ut1 ON h.createid = ut1.userid "
                                 "LEFT OUTER JOIN usertable ut2 ON h.inureid = ut2.userid WHERE h.dh = :dh")
                      .arg(columns, t->name, joins),
                  {{"dh", dh}});
}

QString marginText(const QVariant& retail, const QVariant& price) {
  if (retail.isNull() || price.isNull()) return {};
  const double sj = retail.toDouble();
  if (sj == 0) return {};
  const double pct = std::round((sj - price.toDouble()) / sj * 100 * 100) / 100;
  QString text = QString::number(pct, 'f', 2).left(5);
  if (text.endsWith(u'.')) text.chop(1);
  return text + u'%';
}

RowSet billLines(Db& db, BillLineKind kind, const QString& dh) {
  QSqlQuery q = db.exec(statement(kind), {{"dh", dh}});
  RowSet rows = RowSet::fromQuery(q);
  if (kind != BillLineKind::PurchaseReceipt) return rows;
  // The margin is text and engines print numbers differently, so it is made here.
  QStringList cols = rows.columns();
  cols << QStringLiteral("bfb");
  RowSet out(cols, {});
  const int sj = rows.columnIndex(QStringLiteral("sj"));
  const int jj = rows.columnIndex(QStringLiteral("jj"));
  for (QVariantList r : rows.rows()) {
    r << marginText(r[sj], r[jj]);
    out.append(std::move(r));
  }
  return out;
}

int currentLineAfterRefresh(BillLineKind kind, const RowSet& lines) {
  if (lines.isEmpty()) return -1;
  return kind == BillLineKind::Bundle ? 0 : lines.rowCount() - 1;
}

}  // namespace kelvo
