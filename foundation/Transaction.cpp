#include "foundation/Transaction.h"

#include "foundation/Db.h"

namespace kelvo {

Transaction::Transaction(Db& db) : db_(db) { db_.begin(); }

Transaction::Transaction(Db& db, const QString& setting) : db_(db) { db_.begin(setting); }

Transaction::~Transaction() {
  if (done_) return;
  try {
    db_.rollback();
  } catch (...) {
    // A failed rollback leaves nothing to do; the connection reports it on next use.
  }
}

void Transaction::commit() {
  done_ = true;
  db_.commit();
}

}  // namespace kelvo
