#pragma once
#include <QString>

namespace kelvo {

class Db;

// Rolls back unless committed. A guard opened inside another joins it: only the outermost
// one talks to the database, and an inner one left without commit dooms the whole.
class Transaction {
public:
  explicit Transaction(Db& db);
  // Also makes `setting` (a Dialect's, e.g. planOnceForAllValues) hold for the rest of the
  // transaction, sent with its beginning when this guard begins it.
  Transaction(Db& db, const QString& setting);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();  // throws DbError when the commit fails or an inner guard rolled back

private:
  Db& db_;
  bool done_ = false;
};

}  // namespace kelvo
