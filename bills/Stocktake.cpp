/*
 * Runs the three stocktake windows against the session's database. A registration writes a pddj
 * head and its pddjdetail snapshot in one transaction. An import parses a handheld file, resolves
 * each code to goods and merges the summed counts into the entry bill's pddetail lines.
 * StocktakeQuery lists registrations, pages one registration's comparison rows, reviews it by
 * first claiming the pddj row and then applying the differences, and deletes it. openDetails needs
 * a prior successful refresh, and printData and deleteRegistration rely on the registration that
 * openDetails remembered.
 */
#include "bills/Stocktake.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

#include "bills/StockCount.h"
#include "bills/UnpostedBill.h"
#include "foundation/Audit.h"
#include "foundation/Db.h"
#include "foundation/Dialect.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"
#include "foundation/SheetRead.h"
#include "foundation/Transaction.h"

namespace kelvo {

namespace {

// Trimmed and case-blind, only "1", "true" and "t" count as on; e.g. " TRUE " is on, while "2",
// empty or null are off.
bool flagOn(const QVariant& v) {
  const QString s = v.toString().trimmed().toLower();
  return s == u"1" || s == u"true" || s == u"t";
}

// ":p0, :p1, ..." for a chunk of values, bound in `params`.
QString marks(const QString& prefix, const QStringList& values, Params& params) {
  // E.g. prefix "c" and values {"A","B"} give ":c0, :c1" and append c0=A, c1=B. Names restart at 0
  // on each call, so every statement needs its own Params.
  QStringList out;
  out.reserve(values.size());
  for (int i = 0; i < values.size(); ++i) {
    out << u':' + prefix + QString::number(i);
    params << qMakePair(prefix + QString::number(i), QVariant(values[i]));
  }
  return out.join(QStringLiteral(", "));
}

// After a snapshot or an import has been committed: the lists of the query window are
// planned from the new rows' figures, not from those of the table before them. A failure
// changes nothing that was saved.
void refreshStatistics(Db& db, const QString& table) {
  // The dialect may return no statements, and execQuietly lets a failure pass unreported.
  for (const QString& sql : db.dialect().refreshStatistics(table)) db.execQuietly(sql);
}

constexpr int kChunk = 300;  // values per statement: well under every engine's limit

// The largest count a line may carry: far beyond any shelf, within the columns' range.
const Money kMaxCount = Money::fromUnits(Money::kScale * 10000000000LL);

}  // namespace

RowSet openRegistrations(Db& db) {
  // A null inure counts as open. The left join keeps a registration whose warehouse row is gone,
  // with ckname null.
  QSqlQuery q = db.exec(QStringLiteral("SELECT pddj.dh, pddj.ckid, ckzl.ckname, pddj.c_time FROM pddj "
                                       "LEFT OUTER JOIN ckzl ON pddj.ckid = ckzl.ckid "
                                       "WHERE COALESCE(pddj.inure, 0) = 0 ORDER BY pddj.c_time, pddj.dh"));
  return RowSet::fromQuery(q);
}

// ---- registration ----

StocktakeRegistration::StocktakeRegistration(Session& session, Prompt& prompt) : session_(session), prompt_(prompt) {}

QString StocktakeRegistration::nextNumber() const {
  const QDateTime now = session_.clock().now();
  QTime t = now.time();
  // Tries the current second and then each following one, e.g. 091530 taken gives 091531. After
  // 235959 the time wraps to 000000 while the date part stays the same, and the error is thrown
  // only once all 86400 seconds are taken.
  for (int i = 0; i < 86400; ++i, t = t.addSecs(1)) {
    const QString dh =
        now.date().toString(QStringLiteral("yyyyMMdd")) + session_.MachineNo + t.toString(QStringLiteral("HHmmss"));
    if (!session_.db().first(QStringLiteral("SELECT dh FROM pddj WHERE dh = :dh"), {{"dh", dh}})) return dh;
  }
  throw DbError(QStringLiteral("no free stocktake number"));
}

// The number is only a proposal; registerStocktake takes a new one if it has been taken meanwhile.
void StocktakeRegistration::chooseWarehouse(const PickedCode& ck) {
  ckid_ = ck.code;
  dh_ = nextNumber();
}

bool StocktakeRegistration::openRegistrationExists(const QString& ckid) {
  return session_.db()
      .first(QStringLiteral("SELECT dh FROM pddj WHERE ckid = :ckid AND COALESCE(inure, 0) = 0"), {{"ckid", ckid}})
      .has_value();
}

bool StocktakeRegistration::registerStocktake() {
  const QString ckid = ckid_.trimmed();
  if (ckid.isEmpty()) {
    prompt_.inform(QStringLiteral("请选择仓库"));
    return false;
  }
  // This first check answers at once without a transaction; the decisive check is repeated after
  // the lock.
  if (openRegistrationExists(ckid)) {
    prompt_.inform(kOpenExists);
    return false;
  }
  Db& db = session_.db();
  bool refused = false;
  try {
    Transaction t(db);
    // Two machines registering this warehouse at once: the second waits for the first here
    // and then finds its registration.
    const auto warehouse = db.first(
        QStringLiteral("SELECT ckid FROM ckzl WHERE ckid = :ckid") + db.dialect().lockRowsSuffix(), {{"ckid", ckid}});
    // A missing warehouse ends in the general failure message, because refused is still false.
    if (!warehouse) throw DbError(QStringLiteral("warehouse %1 does not exist").arg(ckid));
    if (openRegistrationExists(ckid)) {
      // Setting refused before throwing makes the catch show kOpenExists instead of the general
      // failure.
      refused = true;
      throw DbError(QStringLiteral("warehouse %1 has an open stocktake").arg(ckid));
    }
    // Another machine may have used the proposed number since chooseWarehouse.
    if (dh_.isEmpty() || db.first(QStringLiteral("SELECT dh FROM pddj WHERE dh = :dh"), {{"dh", dh_}})) dh_ = nextNumber();
    db.exec(QStringLiteral("INSERT INTO pddj (dh, ckid, c_time, CreateID, inure) VALUES (:dh, :ckid, :c_time, :CreateID, 0)"),
            {{"dh", dh_}, {"ckid", ckid}, {"c_time", session_.clock().now()}, {"CreateID", session_.CurrentUserId}});
    // Inside the same transaction, so the registration and its snapshot are committed together or
    // not at all.
    takeStocktakeSnapshot(db, dh_, ckid);
    t.commit();
  } catch (const DbError&) {
    prompt_.inform(refused ? kOpenExists : QStringLiteral("盘点登记失败"));
    return false;
  }
  // Runs only after a successful commit.
  refreshStatistics(db, QStringLiteral("pddjdetail"));
  prompt_.inform(QStringLiteral("盘点登记成功，可以开始盘点了"));
  return true;
}

// ---- handheld file ----

HandheldFile parseHandheldFile(const QByteArray& bytes) {
  HandheldFile out;
  // Splitting on LF and then chopping a trailing CR accepts both CR LF and LF files.
  const QStringList lines = decodeText(bytes).split(u'\n');
  for (int i = 0; i < lines.size(); ++i) {
    QString text = lines[i];
    if (text.endsWith(u'\r')) text.chop(1);
    if (text.trimmed().isEmpty()) continue;
    // Every non-blank line counts, refused ones too; importFile later subtracts the refusals from
    // this number.
    ++out.records;
    // Counts physical lines, including the skipped blank ones, so the number matches what an
    // editor shows.
    const int n = i + 1;
    // Only the first comma splits the line; everything after it is taken as the count.
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0) {
      out.refused << HandheldRefusal{n, QStringLiteral("格式不正确，应为“编码或条码,数量”：") + text.trimmed()};
      continue;
    }
    const QString code = text.left(comma).trimmed();
    const QString count = text.mid(comma + 1).trimmed();
    if (code.isEmpty()) {
      out.refused << HandheldRefusal{n, QStringLiteral("没有编码或条码：") + text.trimmed()};
      continue;
    }
    const auto q = Money::parse(count);
    // Zero is accepted. Text that does not parse, a negative value or a value above kMaxCount is
    // refused.
    if (!q || *q < Money() || *q > kMaxCount) {
      out.refused << HandheldRefusal{n, QStringLiteral("盘点数量不是0或正数：") + text.trimmed()};
      continue;
    }
    out.lines << HandheldLine{n, text.trimmed(), code, *q};
  }
  return out;
}

StocktakeImport::StocktakeImport(Session& session, Prompt& prompt) : session_(session), prompt_(prompt) {}

bool StocktakeImport::mayImport(const BillHeader& bill) {
  if (bill.dh.trimmed().isEmpty()) {
    prompt_.inform(kNoBill);
    return false;
  }
  const auto r = session_.db().first(QStringLiteral("SELECT inure FROM pdzd WHERE dh = :dh"), {{"dh", bill.dh}});
  // Refuses when the window's copy is posted, when the pdzd row is missing, or when the database
  // has inure on. A row that exists gets kPosted; a missing one gets kNoBill.
  if (bill.posted || !r || flagOn(r->value(0))) {
    prompt_.inform(r ? kPosted : kNoBill);
    return false;
  }
  if (const QString refusal = stocktakeEntryRefusal(session_.db(), bill.dh); !refusal.isEmpty()) {
    prompt_.inform(refusal);
    return false;
  }
  return true;
}

bool StocktakeImport::importFile(const BillHeader& bill, const QByteArray& bytes,
                                 const std::function<void(int, int)>& progress) {
  if (!mayImport(bill)) return false;
  HandheldFile file = parseHandheldFile(bytes);
  // A file whose lines were all refused still has records, so it goes on to the refusal summary
  // rather than this message.
  if (file.records == 0) {
    prompt_.inform(kUnreadable);
    return false;
  }
  Db& db = session_.db();

  // Every code of the file resolved at once: by goods code, then by barcode.
  struct Goods {
    QString bm;
    bool bundle = false;
  };
  // Keys are case-folded while codes keeps the first spelling seen, so "ab" and "AB" are looked up
  // once.
  QHash<QString, Goods> goods;  // by the file's code without case
  QStringList codes;
  for (const HandheldLine& l : file.lines) {
    const QString key = l.code.toCaseFolded();
    if (!goods.contains(key)) {
      goods.insert(key, {});
      codes << l.code;
    }
  }
  // Queries only the codes that are still unresolved, in chunks of kChunk, so the second pass sees
  // only codes that matched no goods code.
  auto resolve = [&](const QString& column) {
    QStringList open;
    for (const QString& c : codes)
      if (goods.value(c.toCaseFolded()).bm.isEmpty()) open << c;
    for (qsizetype at = 0; at < open.size(); at += kChunk) {
      Params p;
      const QString in = marks(QStringLiteral("c"), open.mid(at, kChunk), p);
      QSqlQuery q = db.exec(QStringLiteral("SELECT %1, bm, db FROM spzl WHERE %1 IN (%2) ORDER BY bm").arg(column, in), p);
      while (q.next()) {
        Goods& g = goods[q.value(0).toString().toCaseFolded()];
        // The first row wins, and rows come ordered by bm, so a code matching several goods takes
        // the one whose bm sorts first.
        if (g.bm.isEmpty()) g = {q.value(1).toString(), flagOn(q.value(2))};
      }
    }
  };
  resolve(QStringLiteral("bm"));
  // The barcode pass runs second, so a goods code takes precedence over an equal barcode.
  resolve(QStringLiteral("tm"));

  // Per goods: the quantity summed and the first line that named it.
  struct Count {
    int line;
    QString bm;
    Money quantity;
  };
  QList<Count> counts;
  QHash<QString, int> countOf;  // bm without case -> index in counts
  QList<HandheldRefusal> refused = file.refused;
  for (int i = 0; i < file.lines.size(); ++i) {
    const HandheldLine& l = file.lines[i];
    // Reports every 500th line and the last one, giving the file line number and the count of
    // non-blank lines.
    if (progress && (i % 500 == 0 || i + 1 == file.lines.size())) progress(l.line, file.records);
    const Goods g = goods.value(l.code.toCaseFolded());
    if (g.bm.isEmpty()) {
      refused << HandheldRefusal{l.line, QStringLiteral("没找到相关的资料：") + l.text};
      continue;
    }
    if (g.bundle) {
      refused << HandheldRefusal{l.line, QStringLiteral("打包商品不可盘点，请清点打包商品的详细商品：") + l.text};
      continue;
    }
    // Merged by the resolved goods, not by the file's code; e.g. a goods code line of 2 and a
    // barcode line of 3 for the same goods become one count of 5 carrying the earlier line number.
    const QString key = g.bm.toCaseFolded();
    if (const auto it = countOf.constFind(key); it != countOf.constEnd()) {
      counts[*it].quantity += l.quantity;
    } else {
      countOf.insert(key, counts.size());
      counts << Count{l.line, g.bm, l.quantity};
    }
  }

  if (!refused.isEmpty()) {
    // Refusals by form and by goods come from separate lists, so they are sorted into file order;
    // only the first 30 are listed, then an ellipsis.
    std::sort(refused.begin(), refused.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
    QStringList shown;
    for (int i = 0; i < refused.size() && i < 30; ++i)
      shown << QStringLiteral("第%1行：%2").arg(refused[i].line).arg(refused[i].reason);
    if (refused.size() > 30) shown << QStringLiteral("……");
    const QString summary = QStringLiteral("文件中有%1行不能导入：\n").arg(refused.size()) + shown.join(u'\n');
    if (counts.isEmpty()) {
      prompt_.inform(summary + QStringLiteral("\n\n没有导入任何数据。"));
      return false;
    }
    // Counts lines, not goods; e.g. 100 non-blank lines with 7 refused asks about 93 lines, even
    // if some of them name the same goods.
    const int good = file.records - refused.size();
    if (!prompt_.confirm(summary + QStringLiteral("\n\n是否只导入其余%1行？（选“否”则不导入任何数据）").arg(good)))
      return false;
  }

  // One short transaction, nobody asked anything inside it.
  bool posted = false;
  QString closed;
  try {
    Transaction t(db);
    // The entry bill claimed unposted until the counts are in.
    if (!UnpostedBill(db, stocktakeEntry(), bill.dh).claim()) {
      // The flag makes the catch show kPosted.
      posted = true;
      throw DbError(QStringLiteral("entry bill %1 is posted or gone").arg(bill.dh));
    }
    // Reviewed while the file was checked: the counts would count for nothing.
    closed = stocktakeEntryRefusal(db, bill.dh, true);
    // A non-empty refusal is kept in closed, so the catch shows that text.
    if (!closed.isEmpty()) throw DbError(QStringLiteral("stocktake of entry bill %1 is closed").arg(bill.dh));
    const auto head = db.first(QStringLiteral("SELECT pddjdh FROM pdzd WHERE dh = :dh"), {{"dh", bill.dh}});
    // Empty when the entry bill's head row is missing.
    const QString registration = head ? head->value(0).toString() : QString();
    const Dialect& d = db.dialect();
    db.exec(d.createTransactionTable(QStringLiteral("stocktake_import"),
                                     QStringLiteral("n %1, bm %2, q %3").arg(d.integerType(), d.textType(), d.decimalType())));
    // Clears rows the work table may still hold from an earlier import in the same connection.
    db.exec(QStringLiteral("DELETE FROM stocktake_import"));
    for (qsizetype at = 0; at < counts.size(); at += kChunk) {
      QStringList rows;
      Params p;
      for (qsizetype i = at; i < counts.size() && i < at + kChunk; ++i) {
        const QString k = QString::number(i - at);
        rows << QStringLiteral("(:n%1, :b%1, :q%1)").arg(k);
        // The names n0, b0, q0 ... restart with each chunk, matching the fresh Params.
        p << qMakePair(u'n' + k, QVariant(counts[i].line)) << qMakePair(u'b' + k, QVariant(counts[i].bm))
          << qMakePair(u'q' + k, db.money(counts[i].quantity));
      }
      db.exec(QStringLiteral("INSERT INTO stocktake_import (n, bm, q) VALUES ") + rows.join(QStringLiteral(", ")), p);
    }
    // A goods already on the bill: the count is added to its line.
    db.exec(QStringLiteral("UPDATE pddetail SET FactSL = COALESCE(pddetail.FactSL, 0) + t.q FROM stocktake_import t "
                           "WHERE pddetail.dh = :dh AND pddetail.bm = t.bm"),
            {{"dh", bill.dh}});
    // A new line: the cost of this registration's snapshot, the goods' retail price.
    db.exec(QStringLiteral("INSERT INTO pddetail (dh, bm, FactSL, cbj, sj) "
                           "SELECT :dh, t.bm, t.q, (SELECT MAX(j.cbj) FROM pddjdetail j WHERE %1 = %2 AND %3 = %4), s.sj "
                           "FROM stocktake_import t JOIN spzl s ON s.bm = t.bm "
                           "WHERE NOT EXISTS (SELECT 1 FROM pddetail e WHERE e.dh = :dh2 AND e.bm = t.bm) ORDER BY t.n")
                .arg(d.sortKeyWithoutCase(QStringLiteral("j.dh")), d.sortKeyWithoutCase(QStringLiteral(":reg")),
                     d.sortKeyWithoutCase(QStringLiteral("j.bm")), d.sortKeyWithoutCase(QStringLiteral("t.bm"))),
            {{"dh", bill.dh}, {"reg", registration}, {"dh2", bill.dh}});
    // Only when the dialect supplies a statement for emptying the table.
    if (const QString empty = d.emptyTransactionTable(QStringLiteral("stocktake_import")); !empty.isEmpty()) db.exec(empty);
    t.commit();
  } catch (const DbError&) {
    // A posted or gone bill is reported first, then a closed stocktake, and any other database
    // error as kFailed.
    prompt_.inform(posted ? kPosted : !closed.isEmpty() ? closed : kFailed);
    return false;
  }
  // Statistics are refreshed after the commit, so a failure here leaves the imported counts in
  // place.
  refreshStatistics(db, QStringLiteral("pddetail"));
  refreshStatistics(db, QStringLiteral("pdzd"));
  prompt_.inform(kDone);
  return true;
}

// ---- query and review ----

StocktakeQuery::StocktakeQuery(Session& session, Prompt& prompt) : session_(session), prompt_(prompt) {}

Db& StocktakeQuery::db() { return session_.db(); }

// The snapshot's rows are found through their index's case-blind key.
QString StocktakeQuery::key(const char* e) { return db().dialect().sortKeyWithoutCase(QLatin1String(e)); }

bool StocktakeQuery::refresh(const DateRange& days, bool includeReviewed) {
  const DateCondition when = dateRangeCondition(QStringLiteral("pddj.c_time"), days);
  QStringList where;
  // An empty date condition adds no filter, so every creation date is listed.
  if (!when.sql.isEmpty()) where << when.sql;
  if (!includeReviewed) where << QStringLiteral("COALESCE(pddj.inure, 0) = 0");
  const QString sql =
      QStringLiteral("SELECT pddj.dh, pddj.ckid, ckzl.ckname, pddj.inure, pddj.c_time, pddj.CreateID AS c_userid, "
                     "pddj.inureid, pddj.inuretime FROM pddj LEFT OUTER JOIN ckzl ON pddj.ckid = ckzl.ckid%1 "
                     "ORDER BY pddj.c_time, pddj.dh")
          .arg(where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
  try {
    // On an error registrations_ keeps its previous rows.
    QSqlQuery q = db().exec(sql, when.params);
    registrations_ = RowSet::fromQuery(q);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

bool StocktakeQuery::openDetails(const QString& dh, CountedRows which, int firstRows) {
  // Needs a successful refresh that found rows, and a registration number.
  if (!registrations_.isOpen() || registrations_.isEmpty() || dh.trimmed().isEmpty()) {
    prompt_.inform(kChooseFirst);
    return false;
  }
  try {
    // dh is captured by value, so later fetchMore pages keep reading this registration even if the
    // caller's string changes.
    details_.open([db = &db(), dh, which](const QVariant& after, int maxRows) {
      return stocktakeComparisonPage(*db, dh, which, after, maxRows);
    }, firstRows);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  // Set only when the first page opened; printData and deleteRegistration use it.
  detailsDh_ = dh;
  return true;
}

void StocktakeQuery::closeDetails() {
  details_.close();
  detailsDh_.clear();
}

bool StocktakeQuery::mayReview(const QString& dh) {
  if (dh.trimmed().isEmpty()) {
    prompt_.inform(QStringLiteral("请先选择要审核的单据"));
    return false;
  }
  // The database's state, not the list's: another window may have reviewed it meanwhile.
  const auto r = db().first(QStringLiteral("SELECT inure FROM pddj WHERE dh = :dh"), {{"dh", dh}});
  if (!r) {
    prompt_.inform(QStringLiteral("此盘点登记单已被删除"));
    return false;
  }
  if (flagOn(r->value(0))) {
    prompt_.inform(kReviewed);
    return false;
  }
  // Counts only the entry bills of kind 'pdsr' that are not yet posted.
  const int unposted = db().scalar(QStringLiteral("SELECT COUNT(*) FROM pdzd WHERE pddjdh = :dh AND identify = 'pdsr' "
                                                  "AND COALESCE(inure, 0) = 0"),
                                   {{"dh", dh}})
                           .toInt();
  if (unposted > 0 &&
      !prompt_.confirm(QStringLiteral("此盘点登记还有%1张未生效的盘点数据输入单，它们的盘点数量不计入审核。\n确定要继续审核吗？")
                           .arg(unposted)))
    return false;
  // Counts goods that were counted for this registration but have no snapshot row. Codes and
  // numbers are compared through the dialect's case-blind keys, so "a01" matches "A01".
  const int outside =
      db().scalar(QStringLiteral("SELECT COUNT(*) FROM view_pdsjcx v WHERE v.pddjdh = :dh AND NOT EXISTS "
                                 "(SELECT 1 FROM pddjdetail p WHERE %1 = %2 AND %3 = %4)")
                      .arg(key("p.dh"), key(":dh2"), key("p.bm"), key("v.bm")),
                  {{"dh", dh}, {"dh2", dh}})
          .toInt();
  if (outside > 0 &&
      !prompt_.confirm(QStringLiteral("有%1种已盘点的商品不在盘点登记的商品中（登记后新增的商品或打包商品），审核不处理它们。\n"
                                      "确定要继续审核吗？")
                           .arg(outside)))
    return false;
  return true;
}

bool StocktakeQuery::review(const QString& dh, Mode mode) {
  bool reviewed = false;
  try {
    Transaction t(db());
    // Claimed first: a second window reviewing the same registration changes nothing.
    const int n = db().execAffected(QStringLiteral("UPDATE pddj SET inure = 1, inureid = :inureid, inuretime = :inuretime "
                                                   "WHERE dh = :dh AND COALESCE(inure, 0) = 0"),
                                    {{"inureid", session_.CurrentUserId}, {"inuretime", session_.clock().now()}, {"dh", dh}});
    if (n != 1) {
      // Tells the two cases apart: a row that still exists means it was reviewed, and it gets
      // kReviewed; a missing row gets the general failure message.
      reviewed = db().first(QStringLiteral("SELECT dh FROM pddj WHERE dh = :dh"), {{"dh", dh}}).has_value();
      throw DbError(QStringLiteral("stocktake %1 is reviewed or gone").arg(dh));
    }
    const QString ckid = db().scalar(QStringLiteral("SELECT ckid FROM pddj WHERE dh = :dh"), {{"dh", dh}}).toString().trimmed();
    // Throwing rolls back the claim above, so the registration stays open.
    if (ckid.isEmpty()) throw DbError(QStringLiteral("stocktake %1 has no warehouse").arg(dh));
    // Direct passes true and IgnoreUncounted passes false. The count returned goes into the audit
    // record.
    const int changed =
        applyStocktakeDifferences(db(), dh, ckid, mode == Mode::Direct, session_.clock().now());
    audit::record(session_, db(),
                  {audit::action::StocktakeReviewed, dh, {}, QString::number(changed)});
    // The claim, the stock changes and the audit row are committed together.
    t.commit();
  } catch (const DbError&) {
    prompt_.inform(reviewed ? kReviewed : QStringLiteral("审核失败，请重新操作"));
    return false;
  }
  prompt_.inform(QStringLiteral("审核成功"));
  return true;
}

bool StocktakeQuery::deleteRegistration(const QString& dh) {
  if (dh.trimmed().isEmpty()) {
    prompt_.inform(kChooseFirst);
    return false;
  }
  if (!prompt_.confirm(QStringLiteral("你确定要删除这张盘点登记单吗"))) return false;
  if (!prompt_.confirm(QStringLiteral("此操作会删除相关的盘点数据输入单(包括已生效和未生效)，确定要继续吗"))) return false;
  try {
    Transaction t(db());
    // Runs before the pdzd rows are deleted, because the subquery finds these lines through those
    // rows.
    db().exec(QStringLiteral("DELETE FROM pddetail WHERE dh IN (SELECT dh FROM pdzd WHERE pddjdh = :dh AND identify = 'pdsr')"),
              {{"dh", dh}});
    // The entry bills go too: a header left behind would take counts for nothing.
    db().exec(QStringLiteral("DELETE FROM pdzd WHERE pddjdh = :dh AND identify = 'pdsr'"), {{"dh", dh}});
    db().exec(QStringLiteral("DELETE FROM pddj WHERE dh = :dh"), {{"dh", dh}});
    // Matched through the case-blind key.
    db().exec(QStringLiteral("DELETE FROM pddjdetail WHERE %1 = %2").arg(key("dh"), key(":dh")), {{"dh", dh}});
    t.commit();
  } catch (const DbError&) {
    prompt_.inform(QStringLiteral("删除失败，请重新操作"));
    return false;
  }
  // The details being shown belong to the deleted registration, compared without case, so they are
  // closed.
  if (detailsDh_.compare(dh, Qt::CaseInsensitive) == 0) closeDetails();
  prompt_.inform(QStringLiteral("删除成功"));
  return true;
}

std::optional<report::ReportData> StocktakeQuery::printData() {
  // Reads every remaining page first, so the printout holds all rows and not just those fetched so
  // far.
  if (details_.hasMore()) details_.fetchMore(-1);
  const RowSet& rows = details_.rows();
  if (!rows.isOpen() || rows.isEmpty()) {
    prompt_.inform(QStringLiteral("数据集尚未打开或为空，不能打印"));
    return std::nullopt;
  }
  report::ReportData data(rows);
  const auto head = db().first(QStringLiteral("SELECT pddj.*, ckzl.ckname, u.username FROM pddj "
                                              "LEFT OUTER JOIN ckzl ON pddj.ckid = ckzl.ckid "
                                              "LEFT OUTER JOIN usertable u ON pddj.CreateID = u.userid WHERE pddj.dh = :dh"),
                               {{"dh", detailsDh_}});
  // Without a pddj row, for example after a delete by another window, the report is built without
  // a header.
  if (head) data.setMaster(*head);
  return data;
}

}  // namespace kelvo
