#pragma once
// The till's goods entry through the engines' own C interfaces (sqlite3, libpq): the same
// statements as the sale screen logic, prepared once, on the same database. The floor the
// till benches hold the software's own entry against.
#include <memory>
#include <string>
#include <vector>

#include "foundation/Db.h"

namespace kelvo::bench {

class DirectEntry {
public:
  // A connection of its own to the database `db` works on (the same SQLite file; on
  // PostgreSQL the server of KELVO_BENCH_PG and the schema `db` has in its search path).
  // Null with the reason on standard error when it cannot connect or prepare.
  static std::unique_ptr<DirectEntry> open(Db& db);
  virtual ~DirectEntry() = default;

  // On: every committed line waits for the disk (SQLite synchronous=FULL, PostgreSQL
  // synchronous_commit=on); off: no line does.
  virtual void setFlush(bool on) = 0;

  // One goods entry as the sale screen makes it: the look-up (code, barcode, extra barcode), the
  // header on a sale's first line (its number checked first), the line (committed on its own,
  // only into a sale not paid), the lines added since the last one read.
  void enter(const std::string& code, const std::string& dh, bool first, const std::string& now,
             const std::string& money);

protected:
  // Runs statement `i` with text values and fetches every value of every row; the rows read.
  // Keeps the first value of the last row in last_.
  virtual int run(int i, const std::vector<std::string>& values) = 0;
  std::string last_;

private:
  std::string lastLine_ = "0";
};

// "ratio of medians a, of 99th percentiles b" of two series of milliseconds.
struct Ratio {
  double median = 0, p99 = 0;
};
Ratio ratio(QList<double> ours, QList<double> floor);
double median(QList<double> ms);
double p99(QList<double> ms);

}  // namespace kelvo::bench
