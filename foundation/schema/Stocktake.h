#pragma once
// The database side of a stocktake: the snapshot taken at registration, the comparison of
// the snapshot with the counts (mysp_pdsjcx and its two variants), and the review that
// applies the differences. Set-based statements inside the caller's transaction.
//
// Counts are the lines of posted entry bills (pdzd.identify 'pdsr', inure 1) of the
// registration, summed per goods; an unposted entry bill counts nothing. The views
// view_pdsjsr and view_pdsjcx (schema) show the same for reports and typed queries.
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "foundation/RowSet.h"

namespace kelvo {
class Db;

// Writes the snapshot of registration dh of warehouse ckid: every goods that is not a
// bundle (a NULL flag counts as no bundle) with the warehouse's quantity (0 without a row),
// the row's cost price (the goods' purchase price without a row) and the retail price.
// Returns the number of goods.
int takeStocktakeSnapshot(Db& db, const QString& dh, const QString& ckid);

// Which snapshot goods the comparison lists.
enum class CountedRows { All, Uncounted, Counted };

// One page of the comparison of registration dh in code order: goods after `after` (null:
// from the first), at most maxRows (all when negative). Columns bm tm pm guige dw cbj sj
// pcsl factsl (NULL when not counted) yksl pccbj pcsj factcbj factsj.
PagedRows::Page stocktakeComparisonPage(Db& db, const QString& dh, CountedRows which, const QVariant& after,
                                        int maxRows);
RowSet stocktakeComparison(Db& db, const QString& dh, CountedRows which);

// Applies the differences of registration dh to warehouse ckid: for every snapshot goods
// (counted goods only when !uncountedAsZero) counted minus snapshot quantity is added to the
// warehouse's row, whose value is recomputed at its cost price; a goods without a row gets
// one at the snapshot cost. Each change is logged ("盘点输入", number dh, time `at`). Rows
// of goods outside the snapshot are not touched. The stock is locked against other writers
// (lockAllStock) only for its change, after the log is written. Returns the number of goods
// changed.
int applyStocktakeDifferences(Db& db, const QString& dh, const QString& ckid, bool uncountedAsZero,
                              const QDateTime& at);

inline const QString kStocktakeLogText = QStringLiteral("盘点输入");

// Whether counts may still go into entry bill `entryDh`: empty while its registration is
// open, else the text for the person (its registration was reviewed, or is gone). Inside a
// transaction `lock` locks the registration's row first, so a review of it either went
// first or waits until the transaction ends.
QString stocktakeEntryRefusal(Db& db, const QString& entryDh, bool lock = false);

inline const QString kStocktakeReviewedRefusal = QStringLiteral("此盘点登记已审核，盘点数据不能再输入或生效");
inline const QString kStocktakeGoneRefusal = QStringLiteral("此盘点登记单已被删除");

}  // namespace kelvo
