#pragma once
#include <QString>

namespace kelvo {
class Db;

// The database's duty for paid front-desk sales: the sale's goods leave the stock of its
// warehouse (bundles by their components) and the movement log gets one "零售" row per
// goods. Runs inside the caller's transaction; relative updates in a fixed order by goods
// code, so tills posting at once neither lose an update nor deadlock.
void reduceStockForRetailSale(Db& db, const QString& dh);

}  // namespace kelvo
