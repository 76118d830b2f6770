#pragma once
// Realistic data sets for the benchmarks.
#include <QString>
#include <memory>
#include <optional>

#include "foundation/Db.h"

namespace kelvo::bench {

struct CatalogueSize {
  int goods = 100000;
  int extraBarcodes = 20000;
  int purchaseLines = 200000;
  int linesPerBill = 10;
};

// A fresh database with the schema: a file in `folder` for SQLite, or the schema `schema`
// (dropped and created again) on the PostgreSQL server of `pgConnection`.
std::unique_ptr<Db> freshSqlite(const QString& folder);
std::unique_ptr<Db> freshPostgres(const QString& pgConnection, const QString& schema);

// Goods with codes from 100000, EAN-13 barcodes, Chinese names with their pinyin codes,
// categories, vendors; extra barcodes; purchase bills (nine in ten posted) with their lines.
void fillCatalogue(Db& db, const CatalogueSize& size);

// Barcode of goods number i (0-based) and of extra barcode number i, as fillCatalogue makes them.
QString goodsBarcode(int i);
QString extraBarcode(int i);

}  // namespace kelvo::bench
