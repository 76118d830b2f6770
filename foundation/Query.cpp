#include "foundation/Query.h"

#include "foundation/Prompt.h"

namespace kelvo {

QueryStatement queryStatement(const Dialect& d, const QueryDefinition& def, const QueryInput& in) {
  if (def.build) return def.build(d, in);
  QueryStatement st;
  QStringList where = def.where;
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
  if (!where.isEmpty()) st.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
  if (!def.tail.isEmpty()) st.sql += u' ' + def.tail;
  return st;
}

std::optional<QueryStatement> QueryLogic::statement(const DateRange& range, int condition, const QString& op,
                                                    const QString& content, const QHash<QString, QVariant>& values,
                                                    QString* refusal) const {
  const auto term = def_.bar.parse(condition, op, content, refusal);
  if (!term) return std::nullopt;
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
  QString refusal;
  const auto st = statement(range, condition, op, content, values, &refusal);
  if (!st) {
    prompt_.inform(refusal);
    return false;
  }
  try {
    QSqlQuery q = db_.stream(st->sql, st->params);
    rows_ = RowSet::fromQuery(q);
  } catch (const DbError& e) {
    prompt_.dbError(e.text());
    return false;
  }
  return true;
}

}  // namespace kelvo
