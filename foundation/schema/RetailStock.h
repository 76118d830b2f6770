#pragma once
#include <QString>
#include <QStringList>

namespace kelvo {
class Db;

// The database's duty for paid front-desk sales: the sale's goods leave the stock of its
// warehouse (bundles by their components) and the movement log gets one "零售" row per
// goods. A few set-based statements inside the caller's transaction (their own when there
// is none): the goods are locked in code order first (lockGoodsForStock), then relative
// updates, so tills posting at once neither lose an update nor deadlock. Throws DbError when
// a sale is not in SaleMaster_temp.
void reduceStockForRetailSale(Db& db, const QString& dh);

// The same for a sale whose header the caller has just marked paid in its own transaction
// (which shows the sale is there): the checkout's few statements, with no check of its own.
void reduceStockForPaidSale(Db& db, const QString& dh);

// The same for several sales at once: each sale keeps its own movement rows, each stock row
// changes once by the sum. Meant for up to a few hundred sales a call.
void reduceStockForRetailSales(Db& db, const QStringList& dhs);

// The same for the offline upload, inside the caller's transaction that has just written
// these sales (their presence is not checked again): each sale keeps its own movement rows;
// the stock takes one change per goods and warehouse, made by one statement in code order
// (rows there change relatively, a missing row starts negative at the purchase price).
void reduceStockForUploadedSales(Db& db, const QStringList& dhs);

}  // namespace kelvo
