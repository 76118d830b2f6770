#include "bills/BillRegistry.h"

#include "bills/Bundle.h"
#include "bills/Pricing.h"
#include "bills/PurchaseReceipt.h"
#include "bills/PurchaseReturn.h"
#include "bills/SelfUseScrap.h"
#include "bills/StockCount.h"
#include "bills/Transfer.h"
#include "bills/Wholesale.h"
#include "foundation/Db.h"
#include "masterdata/BillKinds.h"

namespace kelvo {

namespace {

// One line per bill kind. Where two kinds share a dialog kind code ("db": transfer and
// bundle lines), the first one answers for the dialogs.
const BillType& (*const kKinds[])() = {
    purchaseReceipt, purchaseReturn, wholesaleShipment, wholesaleReturn, selfUse,   scrap,
    warehouseTransfer, stockChange,  stocktakeEntry,    priceAdjustment, promotion, goodsBundle,
};

const BillType* byLineKind(BillLineKind kind) {
  for (const BillType* t : billTypes())
    if (t->lineKind == kind) return t;
  return nullptr;
}

}  // namespace

const QList<const BillType*>& billTypes() {
  static const QList<const BillType*> all = [] {
    QList<const BillType*> l;
    for (auto k : kKinds) l << &k();
    return l;
  }();
  return all;
}

const BillType* billType(const QString& kind) {
  const QString k = kind.trimmed().toLower();
  for (const BillType* t : billTypes())
    if (t->kind == k) return t;
  return nullptr;
}

const BillType* billTypeForBrowse(const QString& browseKind) {
  const QString k = browseKind.trimmed().toLower();
  for (const BillType* t : billTypes())
    if (t->browserKind() == k) return t;
  return nullptr;
}

RowSet billLines(Db& db, const BillType& type, const QString& dh) {
  if (type.lineQuery.isEmpty()) return RowSet();
  QSqlQuery q = db.exec(type.lineQuery, {{"dh", dh}});
  RowSet rows = RowSet::fromQuery(q);
  if (!type.marginColumn) return rows;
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

// The line lists of foundation/BillLines.h, from the declarations.
RowSet billLines(Db& db, BillLineKind kind, const QString& dh) {
  const BillType* t = byLineKind(kind);
  return t ? billLines(db, *t, dh) : RowSet();
}

// What the shared pickers of masterdata/BillKinds.h ask, from the declarations.
bool billKindTakesBundles(const QString& kind) {
  const BillType* t = billType(kind);
  return t && t->entry.bundleRefusal.isEmpty();
}

std::optional<PartnerKind> billKindPartner(const QString& kind) {
  if (const BillType* t = billType(kind)) {
    if (t->partner == BillPartner::Vendor) return PartnerKind::Vendor;
    if (t->partner == BillPartner::Client) return PartnerKind::Client;
  }
  return std::nullopt;
}

int currentLineAfterRefresh(BillLineKind kind, const RowSet& lines) {
  if (lines.isEmpty()) return -1;
  const BillType* t = byLineKind(kind);
  return t && t->firstLineCurrent ? 0 : lines.rowCount() - 1;
}

}  // namespace kelvo
