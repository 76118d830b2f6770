#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "foundation/RowSet.h"
#include "masterdata/Pickers.h"

namespace kelvo {

class Db;

// One of the twelve grid columns of "单据浏览" as the kind shows it.
struct BrowserColumn {
  QString field;
  QString title;
  bool visible = true;
  int width = 0;  // 0: the grid's choice
};

// "单据浏览": the header query of each bill kind, its columns and its date range.
class BillBrowserLogic {
 public:
  static inline const QString kNotOpen = QStringLiteral("数据集尚未打开");

  // Kinds with a header query: jh th db kcbg pdsr zy bf pfch pfth sjtz cxtj dabao.
  static bool knows(const QString& billKind);
  // The header query (parameters :date1, :date2 and, when withDh, :dh); nullopt for a
  // kind without one.
  static std::optional<QString> headerSql(const QString& billKind, bool withDh);
  // The grid's twelve columns adapted to the kind.
  static QList<BrowserColumn> columns(const QString& billKind);
  // The first and the last day of the month of `today`.
  static QPair<QDate, QDate> monthRange(const QDate& today);
  // The bounds bound to :date1 and :date2: the start of `from`, the end (23:59:59.999) of `to`.
  static QPair<QDateTime, QDateTime> bounds(const QDate& from, const QDate& to);

  // "刷新": the kind's bills created in the range, or the one numbered `dh` (when not
  // blank) within it. A closed row set for a kind without a query.
  static RowSet refresh(Db& db, const QString& billKind, const QDate& from, const QDate& to,
                        const QString& dh);
  static PickedBill billAt(const RowSet& rows, int row);
};

}  // namespace kelvo
