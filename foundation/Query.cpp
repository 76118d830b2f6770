/*
 * Builds and runs the SQL of a query window from a QueryDefinition and the search the person
 * typed. queryStatement assembles one statement: the definition's fixed conditions, a page
 * condition, the date range and the search term are joined with AND, then the tail and a LIMIT
 * follow. QueryLogic parses and checks the search first, then either hands the statement to the
 * KeyedList or gives PagedRows a reader. That reader reruns queryStatement for each page, adding
 * the keyset condition that pageAfter builds from the previous page's last key values. Refusals
 * and DbError go to the Prompt, and the call then returns false.
 */
#include "foundation/Query.h"

#include "foundation/Prompt.h"

namespace kelvo {

QueryStatement queryStatement(const Dialect& d, const QueryDefinition& def, const QueryInput& in) {
  // A custom build replaces everything below, page condition and limit included; it gets the whole
  // input so it can apply them itself.
  if (def.build) return def.build(d, in);
  QueryStatement st;
  // A copy, so the page, date and search conditions are added without touching the definition.
  QStringList where = def.where;
  if (!in.pageCondition.isEmpty()) {
    where << in.pageCondition;
    st.params << in.pageParams;
  }
  if (!def.dateColumn.isEmpty()) {
    const DateCondition dates = dateRangeCondition(def.dateColumn, in.range);
    if (!dates.sql.isEmpty()) where << dates.sql;
    st.params << dates.params;
  }
  if (in.term.active()) {
    where << in.term.sql(d);
    st.params << in.term.params();
  }
  st.sql = def.select;
  // Example: fixed {"d.ok = 1"} plus an active term gives "SELECT ... WHERE d.ok = 1 AND <term
  // sql>"; with no conditions at all no WHERE is written.
  if (!where.isEmpty()) st.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
  // The tail comes after the conditions because GROUP BY and ORDER BY must follow WHERE, and LIMIT
  // must follow them.
  if (!def.tail.isEmpty()) st.sql += u' ' + def.tail;
  // -1 means every row; 0 is written as LIMIT 0.
  if (in.limit >= 0) st.sql += QStringLiteral(" LIMIT ") + QString::number(in.limit);
  return st;
}

namespace {

// Rows after `last` in the order of the key: (k1 > :a) OR (k1 = :a AND k2 > :b) OR ..., with
// the first term's bound said once more on its own so that an index on it is used. Every use
// of a value has a name of its own.
void pageAfter(const QList<PageKeyTerm>& key, const QVariantList& last, QueryInput& in) {
  // One counter for all binds, so repeated uses of a key value get distinct names pk0, pk1, ... in
  // the order bind is called.
  int uses = 0;
  auto bind = [&](int term) {
    const QString name = QStringLiteral("pk%1").arg(uses++);
    // last.value(term) yields a null QVariant when the previous page gave fewer values than the
    // key has terms.
    in.pageParams << qMakePair(name, last.value(term));
    return u':' + name;
  };
  // A descending term reverses the comparison, so "after" always means later in the list's order.
  auto after = [](const PageKeyTerm& k, bool orEqual) {
    return k.descending ? (orEqual ? QStringLiteral(" <= ") : QStringLiteral(" < "))
                        : (orEqual ? QStringLiteral(" >= ") : QStringLiteral(" > "));
  };
  QStringList any;
  // Trace for key (a asc, b desc) and last (5, 9): the loop gives "(a > :pk0)" and "(a = :pk1 AND
  // b < :pk2)", binding 5, 5, 9.
  for (int i = 0; i < key.size(); ++i) {
    QStringList all;
    for (int j = 0; j < i; ++j) all << key[j].expression + QStringLiteral(" = ") + bind(j);
    all << key[i].expression + after(key[i], false) + bind(i);
    any << u'(' + all.join(QStringLiteral(" AND ")) + u')';
  }
  // Continuing the trace: "a >= :pk3 AND ((a > :pk0) OR (a = :pk1 AND b < :pk2))". key.first()
  // needs a non-empty key; open only calls this when the key is non-empty.
  in.pageCondition = key.first().expression + after(key.first(), true) + bind(0) + QStringLiteral(" AND (") +
                     any.join(QStringLiteral(" OR ")) + u')';
}

}  // namespace

std::optional<QueryStatement> QueryLogic::statement(const DateRange& range, int condition, const QString& op,
                                                    const QString& content, const QHash<QString, QVariant>& values,
                                                    QString* refusal) const {
  // parse writes its own reason into *refusal; a check's text below replaces it.
  const auto term = def_.bar.parse(condition, op, content, refusal);
  if (!term) return std::nullopt;
  // The page fields keep their defaults, so this statement has no page condition and no LIMIT.
  QueryInput input{*term, range, values};
  if (def_.check) {
    const QString why = def_.check(input);
    if (!why.isEmpty()) {
      if (refusal) *refusal = why;
      return std::nullopt;
    }
  }
  return queryStatement(db_.dialect(), def_, input);
}

bool QueryLogic::refresh(const DateRange& range, int condition, const QString& op, const QString& content,
                         const QHash<QString, QVariant>& values) {
  // firstRows -1 reads the whole list at once.
  return open(range, condition, op, content, values, -1);
}

std::optional<QueryInput> QueryLogic::checkedInput(const DateRange& range, int condition, const QString& op,
                                                   const QString& content, const QHash<QString, QVariant>& values) {
  QString refusal;
  const auto term = def_.bar.parse(condition, op, content, &refusal);
  QueryInput input;
  if (term) {
    input = QueryInput{*term, range, values};
    // The check runs only on a term that parsed; its text, when not empty, becomes the refusal.
    if (def_.check) refusal = def_.check(input);
  }
  // On a parse failure refusal holds the parser's reason, and on a check failure the check's;
  // either is told before returning.
  if (!term || !refusal.isEmpty()) {
    prompt_.inform(refusal);
    return std::nullopt;
  }
  return input;
}

bool QueryLogic::openShown(const DateRange& range, int condition, const QString& op, const QString& content,
                           const QHash<QString, QVariant>& values, const QStringList& sumColumns) {
  // The KeyedList orders by the key, so a definition without one is refused before the search is
  // even parsed.
  if (def_.pageKey.isEmpty()) return false;
  const auto input = checkedInput(range, condition, op, content, values);
  if (!input) return false;
  // The statement without its order: the list orders it by the key (or a column) itself.
  const QueryStatement st = queryStatement(db_.dialect(), def_, *input);
  ListSource source{withoutOrder(st.sql), st.params, {}};
  // Only each term's result column and direction go to the list, not its SQL expression.
  for (const PageKeyTerm& k : def_.pageKey) source.key << ListSource::KeyTerm{k.column, k.descending};
  try {
    shown_.open(db_, std::move(source), sumColumns);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

bool QueryLogic::open(const DateRange& range, int condition, const QString& op, const QString& content,
                      const QHash<QString, QVariant>& values, int firstRows) {
  const auto checked = checkedInput(range, condition, op, content, values);
  if (!checked) return false;
  const QueryInput input = *checked;
  // def_, input and key are captured by value so that later pages use the search as it was when
  // opened; db_ is captured by address.
  const QList<PageKeyTerm> key = def_.pageKey;
  PagedRows::Reader reader = [db = &db_, def = def_, input, key](const QVariant& after, int maxRows) {
    QueryInput in = input;
    if (!key.isEmpty()) {
      // A null `after` means the first page, which has no page condition.
      if (!after.isNull()) pageAfter(key, after.toList(), in);
      // Without a key the limit stays -1 and the whole list is read in one go, whatever maxRows
      // asks.
      in.limit = maxRows;
    }
    const QueryStatement st = queryStatement(db->dialect(), def, in);
    QSqlQuery q = db->stream(st.sql, st.params);
    PagedRows::Page page;
    page.rows = RowSet::fromQuery(q);
    // Example: maxRows 100 and 100 rows back is not the end, so one more read follows and may
    // return nothing; 37 rows back ends the list.
    page.end = key.isEmpty() || maxRows < 0 || page.rows.rowCount() < maxRows;
    if (!key.isEmpty() && !page.rows.isEmpty()) {
      QVariantList last;
      // The last row's key values, in key order, become the next `after`, which pageAfter reads by
      // term index.
      for (const PageKeyTerm& k : key) last << page.rows.value(page.rows.rowCount() - 1, k.column);
      page.last = last;
    }
    return page;
  };
  try {
    // Without a key the first read takes everything.
    pages_.open(std::move(reader), key.isEmpty() ? -1 : firstRows);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

}  // namespace kelvo
