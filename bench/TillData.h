#pragma once
// Data of the till benchmarks beside the catalogue of BenchData: sales history, members,
// offline sales, and databases kept between runs.
#include <QString>
#include <memory>

#include "foundation/Db.h"

namespace kelvo::bench {

// Closed sales of ten lines each in SaleMaster/SaleDetail, spread over a year.
void fillHistory(Db& db, int lines);
// Members with card numbers from 5000000.
void fillMembers(Db& db, int count);
// Paid, not yet uploaded sales in a till's local database: `sales` of `lines` lines over
// `goods` goods codes from 100000.
void fillOfflineSales(Db& local, int sales, int lines, int goods);
// The shop warehouse '02' stocked as a shop's is: a row for 99 goods in 100 (those whose code
// ends in 77 have none, as goods never received), 1,000 of each at the purchase price. Replaces
// the warehouse's rows, so a bench puts stock back with it after an upload.
void fillShopStock(Db& db);

// An existing database: a SQLite file, or the schema `schema` on the PostgreSQL server of
// `pgConnection` ("host=... port=... dbname=... user=..."); nullptr when the schema is missing.
std::unique_ptr<Db> openSqlite(const QString& file, const QString& connectionName);
std::unique_ptr<Db> openPostgres(const QString& pgConnection, const QString& schema, const QString& connectionName);
// The settings of a connection string of that form.
ConnectionSettings postgresSettings(const QString& pgConnection);

// The till benchmarks' main database: `goods` goods, a quarter as many extra barcodes,
// `history` closed sale lines, 20,000 members and warehouse '02' with the shop's stock
// (fillShopStock). Kept in `folder` (SQLite:
// folder/till_<goods>_<history>/bench.db) or schema till_<goods>_<history> (PostgreSQL, server
// of KELVO_BENCH_PG) and made only when missing.
std::unique_ptr<Db> tillDatabase(Engine engine, const QString& folder, int goods, int history);

}  // namespace kelvo::bench
