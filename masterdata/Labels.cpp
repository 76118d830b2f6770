/*
 * Looks up goods in spzl by code or barcode for the two label windows. BarcodeLabels queries
 * afresh on each find and print, while ShelfLabels collects one matched goods per successful add
 * into a row set held in memory.
 */
#include "masterdata/Labels.h"

#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"

namespace kelvo {

// Both placeholders get the same trimmed text, so a goods matches by either its bm or its tm, and
// several rows can come back.
RowSet goodsByCodeOrBarcode(Session& session, const QString& code) {
  auto q = session.db().exec(QStringLiteral("SELECT * FROM spzl WHERE bm = :bm OR tm = :tm ORDER BY bm"),
                             {{"bm", code.trimmed()}, {"tm", code.trimmed()}});
  return RowSet::fromQuery(q);
}

BarcodeLabels::BarcodeLabels(Session& session, Prompt& prompt) : session_(session), prompt_(prompt) {}

void BarcodeLabels::find(const QString& code) { found_ = goodsByCodeOrBarcode(session_, code); }

std::optional<RowSet> BarcodeLabels::labelRows(const QString& code, const QString& countText) {
  bool ok = false;
  const int count = countText.trimmed().toInt(&ok);
  if (!ok) {
    prompt_.inform(countText + QStringLiteral("不是有效的整数"));
    return std::nullopt;
  }
  const RowSet goods = goodsByCodeOrBarcode(session_, code);
  RowSet out(goods.columns(), {});
  // The whole goods list is repeated once per copy: a count of 2 with goods A and B gives A, B, A,
  // B, and a count of 0 or less leaves only the columns.
  for (int i = 0; i < count; ++i)
    for (const QVariantList& row : goods.rows()) out.append(row);
  return out;
}

ShelfLabels::ShelfLabels(Session& session, Prompt& prompt) : session_(session), prompt_(prompt) {
  // The never-true condition returns no rows but carries spzl's columns, so later appends have a
  // shape to fit.
  auto q = session_.db().exec(QStringLiteral("SELECT * FROM spzl WHERE 1 = 0"));
  collected_ = RowSet::fromQuery(q);
}

bool ShelfLabels::add(const QString& code) {
  const RowSet goods = goodsByCodeOrBarcode(session_, code);
  if (goods.rowCount() != 1) return false;
  collected_.append(goods.rows().first());
  return true;
}

}  // namespace kelvo
