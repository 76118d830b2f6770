#include "foundation/PinyinReindex.h"

#include <QList>
#include <QPair>
#include <QSqlQuery>

#include "foundation/Db.h"
#include "foundation/Pinyin.h"
#include "foundation/Transaction.h"

namespace kelvo {

ReindexResult reindexPinyin(Db& db) {
  Transaction tx(db);
  ReindexResult result;

  // Read everything before writing: SQLite must not update a table under an open cursor.
  QList<QPair<QString, QString>> updates;  // bm, new py
  {
    QSqlQuery q = db.exec(QStringLiteral("SELECT bm, pm, py FROM spzl"));
    while (q.next()) {
      ++result.rows;
      const QString code = PinyinCode(q.value(1).toString(), PinyinKeepAllSingle, 255);
      // A NULL py counts as empty, so a row without a name is not rewritten on every run.
      if (q.value(2).toString() != code) updates.append({q.value(0).toString(), code});
    }
  }

  Prepared update(db, QStringLiteral("UPDATE spzl SET py = :py WHERE bm = :bm"));
  for (const auto& [bm, py] : updates)
    update.run({{QStringLiteral("py"), py}, {QStringLiteral("bm"), bm}});
  result.changed = static_cast<int>(updates.size());

  tx.commit();
  return result;
}

}  // namespace kelvo
