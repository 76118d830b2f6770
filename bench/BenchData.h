#pragma once
// Realistic data sets for the benchmarks.
#include <QString>
#include <QStringList>
#include <sys/types.h>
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

// The size given as "--goods=N" and "--lines=N" (purchase lines) on the command line, taken
// out of argv, or in KELVO_BENCH_GOODS and KELVO_BENCH_LINES; `defaults` for what is not
// given. Extra barcodes are a fifth of the goods when the goods count is given.
CatalogueSize catalogueSize(int& argc, char** argv, const CatalogueSize& defaults = {});

// A fresh database with the schema: a file in `folder` for SQLite, or the schema `schema`
// (dropped and created again) on the PostgreSQL server of `pgConnection`.
std::unique_ptr<Db> freshSqlite(const QString& folder);
std::unique_ptr<Db> freshPostgres(const QString& pgConnection, const QString& schema);
// The schema `schema` as an earlier run left it (fresh: dropped and made anew, as above).
std::unique_ptr<Db> openPostgres(const QString& pgConnection, const QString& schema, bool fresh);

// A catalogue kept between runs: the SQLite file `folder`/`tag`.db, or the PostgreSQL schema
// `tag`, opened as an earlier run left it when that run finished filling it (a `bench_filled`
// table marks it); otherwise made fresh and `fresh` is set so the caller fills and marks it.
std::unique_ptr<Db> keptSqlite(const QString& folder, const QString& tag, bool& fresh);
std::unique_ptr<Db> keptPostgres(const QString& pgConnection, const QString& tag, bool& fresh);
void markFilled(Db& db);

// Goods with codes from 100000, EAN-13 barcodes, Chinese names with their pinyin codes,
// categories, vendors; extra barcodes; purchase bills (nine in ten posted) with their lines.
void fillCatalogue(Db& db, const CatalogueSize& size);

// Warehouses "01".."NN" (NN = warehouses) and a stock row for every goods in each of them,
// set-based from spzl: quantities from the retail price, the cost price the purchase price
// (one goods in forty costs 0.5 more in the last warehouse, so it shows at two cost prices),
// xj = kcsl * cbj. One goods in fifty is then flagged not kept in stock.
void fillWarehouseStock(Db& db, int warehouses);

// Barcode of goods number i (0-based) and of extra barcode number i, as fillCatalogue makes them.
QString goodsBarcode(int i);
QString extraBarcode(int i);

// This bench program started again as a child process with `args` (argv[0] first): the
// workers of the benches that load a server from many processes. Returns the child's pid.
pid_t spawnSelf(const QStringList& args);

}  // namespace kelvo::bench
