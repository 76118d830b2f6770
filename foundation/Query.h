#pragma once
// The logic of a query window: a statement, the search bar's conditions and a date range.
//
// How to make a query window:
//  1. Declare a QueryDefinition: the SELECT with its joins (no WHERE), the fixed conditions,
//     the date-time column the "从"/"到" days select on, the GROUP BY / ORDER BY tail, and
//     the search bar: each condition caption with the column it compares (Kind::Number for
//     quantities and amounts). Put it in the subsystem's logic, beside its tests.
//  2. In the window (foundation/ui/QueryWindow.h) give it the grid columns (footer sums
//     and counts), the report name for "打印", and the caption.
//  A statement that does not fit the one-SELECT shape (a condition inside a subquery, a
//  HAVING) supplies `build` instead; it gets the checked search term and the range and must
//  bind every value as well (SearchTerm::sqlOn, dateRangeCondition).
//  3. A list that can run long names its page key: the ORDER BY terms, in order, that make
//     each row unique, each with the result column holding it. The window then shows the
//     first page at once and reads the rest a page at a time.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "foundation/DateRange.h"
#include "foundation/Db.h"
#include "foundation/KeyedList.h"
#include "foundation/RowSet.h"
#include "foundation/SearchBar.h"

namespace kelvo {

class Prompt;

struct QueryStatement {
  QString sql;
  Params params;
};

// What "刷新" hands the statement: the checked search, the days, and values of the
// window's own boxes (a warehouse, say), bound by the statement under names it chooses.
struct QueryInput {
  SearchTerm term;
  DateRange range;
  QHash<QString, QVariant> values;
  // A page of a long list: rows after the previous page (a condition on the page key, added
  // to the fixed ones) and at most `limit` of them (-1: all).
  QString pageCondition;
  Params pageParams;
  int limit = -1;
};

// One term of a page key: the expression the statement orders by and the result column
// that holds its value. The terms together are unique and never NULL.
struct PageKeyTerm {
  QString expression;
  QString column;
  bool descending = false;
};

struct QueryDefinition {
  QString select;      // "SELECT ... FROM ... LEFT OUTER JOIN ..." without WHERE
  QStringList where;   // fixed conditions, joined with AND
  QString dateColumn;  // selected by the date range; empty: the window has no days (also with `build`)
  QString tail;        // "GROUP BY ..." or "ORDER BY ...", after the conditions
  SearchBar bar;
  std::function<QueryStatement(const Dialect&, const QueryInput&)> build;  // instead of the above
  // Refuses an input before any SQL runs: the text told to the person, empty to go on.
  std::function<QString(const QueryInput&)> check;
  // The ORDER BY of `tail` as page key terms; empty: the list is read whole. With `build`,
  // the statement must pass the input to queryStatement (or apply its page itself).
  QList<PageKeyTerm> pageKey;
};

// The statement of the definition for the input.
QueryStatement queryStatement(const Dialect& dialect, const QueryDefinition& def, const QueryInput& input);

class QueryLogic {
public:
  QueryLogic(Db& db, Prompt& prompt, QueryDefinition def) : db_(db), prompt_(prompt), def_(std::move(def)) {}
  const QueryDefinition& definition() const { return def_; }

  // The statement of a search as typed: nullopt with the reason in *refusal when the search
  // bar refuses it (then no SQL runs).
  std::optional<QueryStatement> statement(const DateRange& range, int condition, const QString& op,
                                          const QString& content, const QHash<QString, QVariant>& values = {},
                                          QString* refusal = nullptr) const;
  // "刷新": a refusal is told and a database error shown in the error box; the rows stay
  // as they were and false is returned.
  bool refresh(const DateRange& range, int condition, const QString& op, const QString& content,
               const QHash<QString, QVariant>& values = {});
  // "刷新" of a long list: only the first `firstRows` rows are read when the definition has
  // a page key (firstRows < 0: all of them); fetchMore reads the rest.
  bool open(const DateRange& range, int condition, const QString& op, const QString& content,
            const QHash<QString, QVariant>& values, int firstRows);
  bool hasMore() const { return pages_.hasMore(); }
  // Up to maxRows further rows (all that are left when negative), also appended to rows().
  // Throws DbError.
  QList<QVariantList> fetchMore(int maxRows) { return pages_.fetchMore(maxRows); }
  // The rows read so far: the whole list once hasMore() is false.
  const RowSet& rows() const { return pages_.rows(); }
  void close() {
    pages_.close();
    shown_.close();
  }

  // "刷新" of a list with a page key shown on demand: shown() reads the rows around what is
  // shown in the page key's order (or a column's), its count and the sums of `sumColumns`
  // come from one statement. Refusals and errors as refresh(); false when the definition
  // has no page key.
  bool openShown(const DateRange& range, int condition, const QString& op, const QString& content,
                 const QHash<QString, QVariant>& values, const QStringList& sumColumns = {});
  KeyedList& shown() { return shown_; }

private:
  // The search as typed, checked: nullopt after telling the refusal.
  std::optional<QueryInput> checkedInput(const DateRange& range, int condition, const QString& op,
                                         const QString& content, const QHash<QString, QVariant>& values);

  Db& db_;
  Prompt& prompt_;
  QueryDefinition def_;
  PagedRows pages_;
  KeyedList shown_;
};

}  // namespace kelvo
