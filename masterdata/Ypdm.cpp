/*
 * Maintains ypdm, the extra barcodes (fztm) attached to a goods code (bm) held in spzl. refresh
 * loads the list into rows_. add and edit first call chain::refuseMasterDataWrite, then check,
 * then write. If the write throws a DbError, explainOrReport shows the check message for a
 * conflict that has since become visible, and shows the raw error otherwise. remove tests the
 * read-only state and asks for confirmation, but a DbError from its DELETE reaches the caller.
 */
#include "masterdata/Ypdm.h"

#include "masterdata/ChainRole.h"
#include "foundation/Db.h"
#include "foundation/Prompt.h"
#include "foundation/Session.h"

namespace kelvo {

YpdmList::YpdmList(Session& session, Prompt& prompt) : session_(session), prompt_(prompt) {}

void YpdmList::refresh(const QString& search) {
  const QString text = search.trimmed();
  // The LEFT OUTER JOIN keeps an extra barcode whose code has no spzl row; its tm is then null.
  const QString base = QStringLiteral(
      "SELECT ypdm.bmid,ypdm.bm,ypdm.fztm,spzl.tm FROM ypdm LEFT OUTER JOIN spzl ON ypdm.bm = spzl.bm ");
  // An empty search lists every row. Otherwise the search is an exact match on fztm, not a prefix.
  auto q = text.isEmpty() ? session_.db().exec(base + QStringLiteral("ORDER BY ypdm.bmid"))
                          : session_.db().exec(base + QStringLiteral("WHERE ypdm.fztm = :fztm ORDER BY ypdm.bmid"),
                                               {{"fztm", text}});
  rows_ = RowSet::fromQuery(q);
}

bool YpdmList::check(const QString& bmText, const QString& fztmText) {
  Db& db = session_.db();
  const QString bm = bmText.trimmed(), fztm = fztmText.trimmed();
  // The checks run in this order: bm must exist in spzl, fztm must not be empty, fztm must not be
  // any goods' main barcode, and fztm must not already be in ypdm. For edit, that last test also
  // matches the row's own stored fztm.
  if (!db.first(QStringLiteral("SELECT bm FROM spzl WHERE bm = :bm"), {{"bm", bm}})) {
    prompt_.inform(ypdmmsg::kNoSuchCode);
    return false;
  }
  if (fztm.isEmpty()) {
    prompt_.inform(ypdmmsg::kEmpty);
    return false;
  }
  if (db.first(QStringLiteral("SELECT tm FROM spzl WHERE tm = :tm"), {{"tm", fztm}})) {
    prompt_.inform(ypdmmsg::kIsMain);
    return false;
  }
  if (db.first(QStringLiteral("SELECT fztm FROM ypdm WHERE fztm = :fztm"), {{"fztm", fztm}})) {
    prompt_.inform(ypdmmsg::kIsExtra);
    return false;
  }
  return true;
}

// Runs check again after a failed write. If a conflict now shows, check has already displayed its
// message and false is returned. If check passes, or throws a DbError (which is swallowed), the
// original error text is shown instead. The result is false in every case.
bool YpdmList::explainOrReport(const QString& bm, const QString& fztm, const QString& error) {
  try {
    if (!check(bm, fztm)) return false;
  } catch (const DbError&) {
  }
  prompt_.dbError(error);
  return false;
}

bool YpdmList::add(const QString& bm, const QString& fztm) {
  try {
    // This call sits inside the try, so a DbError it raises also ends in explainOrReport.
    chain::refuseMasterDataWrite(session_.db());
    if (!check(bm, fztm)) return false;
    session_.db().exec(QStringLiteral("INSERT INTO ypdm (bm,fztm) VALUES (:bm,:fztm)"),
                       {{"bm", bm.trimmed()}, {"fztm", fztm.trimmed()}});
  } catch (const DbError& e) {
    return explainOrReport(bm, fztm, e.text());
  }
  return true;
}

bool YpdmList::edit(const QVariant& bmid, const QString& bm, const QString& fztm) {
  // A null bmid, or one whose text is empty, means there is no current row to change.
  if (bmid.isNull() || bmid.toString().isEmpty()) {
    prompt_.inform(ypdmmsg::kNoRow);
    return false;
  }
  try {
    chain::refuseMasterDataWrite(session_.db());
    if (!check(bm, fztm)) return false;
    // Only fztm is rewritten. bm is used by check, but the row keeps its goods code.
    session_.db().exec(QStringLiteral("UPDATE ypdm SET fztm = :fztm WHERE bmid = :bmid"),
                       {{"fztm", fztm.trimmed()}, {"bmid", bmid.toLongLong()}});
  } catch (const DbError& e) {
    return explainOrReport(bm, fztm, e.text());
  }
  return true;
}

bool YpdmList::remove(const QVariant& bmid) {
  if (bmid.isNull() || bmid.toString().isEmpty()) return false;
  // Unlike add and edit, remove tests the read-only state directly and shows kKeptByHeadOffice.
  if (chain::masterDataReadOnly(session_.db())) {
    prompt_.inform(chain::kKeptByHeadOffice);
    return false;
  }
  if (!prompt_.confirm(ypdmmsg::kAskDelete)) return false;
  // This DELETE is outside any try, so a DbError from it propagates to the window.
  session_.db().exec(QStringLiteral("DELETE FROM ypdm WHERE bmid = :bmid"), {{"bmid", bmid.toLongLong()}});
  return true;
}

}  // namespace kelvo
